// Base files of any bytes, several in a row so that the reader's held line and
// count carry over, read and turned into slots as the patcher does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "platform/text_file.h"
#include "textpatch/record_reader.h"
#include "textpatch/slot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string separator = "\n%%%%\n";
  std::vector<std::string> files;
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find(separator, start);
    files.push_back(
        input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos || files.size() == 4) {
      break;
    }
    start = end + separator.size();
  }

  reset_record_reader();
  std::int32_t last_count = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto path = fuzz_folder() / ("base" + std::to_string(i) + ".bse");
    write_fuzz_file(path, files[i]);
    TextInputFile base_file(path.string());
    while (!base_file.eof()) {
      std::string text;
      std::string string_id;
      if (!read_record(base_file, text, string_id, true)) {
        break;
      }
      const PartFileRoom room = {1, 0x100000000ull, 0};
      std::vector<unsigned char> head;
      const SlotPlan plan = plan_slot(text, string_id, room, head);
      if (plan.fate == SlotFate::BadStringId) {
        break;
      }
      if (plan.fate == SlotFate::Written && head.size() > plan.slot_length) {
        std::abort();
      }
    }
    if (lines_read < last_count) {
      std::abort();
    }
    last_count = lines_read;
  }
  return 0;
}
