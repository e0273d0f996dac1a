// Base files of any bytes, several in a row so that the reader's held line and
// count carry over, read as the patcher reads them and compared with the plain
// reader record by record: texts, line numbers, count and end of file alike.
// The buffer starts small, so that lines run past it and make it refill and grow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "fuzz/plain_record_reader.h"
#include "game/char_table.h"
#include "game/record_reader.h"
#include "game/slot.h"

namespace {

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t buffer_size = 1 + size % 41;
  // A table that converts ASCII bytes, the brace among them, or one that
  // converts only the upper half.
  const auto table_path = fuzz_folder() / "pltab.txt";
  write_fuzz_file(table_path, size / 41 % 2 != 0 ? "xy}\xC0\n{Ab\xF0\n" : "\xA5\xA6\n\xB9\xFF\n");
  CharTable table;
  check(read_char_table(table, system_files(), table_path.string()).opened);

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

  RecordReader reader;
  reader.char_table = &table;
  PlainReader plain;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto path = fuzz_folder() / ("base" + std::to_string(i) + ".bse");
    write_fuzz_file(path, files[i]);
    BaseFile base_file;
    check(open_base_file(base_file, system_files(), path.string(), buffer_size));
    PlainFile plain_file;
    plain_open(plain_file, files[i]);
    while (!base_file_ended(base_file)) {
      check(!plain_file.stream.eof());
      BaseFileRecord record;
      PlainRecord expected;
      const bool whole = read_record(reader, base_file, record, true);
      check(whole == plain_read_record(plain, plain_file, expected, table));
      check(reader.lines_read == plain.lines_read);
      check(reader.line_held == plain.line_pending);
      check(base_file_ended(base_file) == plain_file.stream.eof());
      check(record.translated_text == expected.translated_text);
      // Where a cut-off record's markers stand counts too.
      check(record.translation_line_number == expected.translation_line_number);
      check(record.string_id_line_number == expected.string_id_line_number);
      if (!whole) {
        break;
      }
      check(record.string_id_line == expected.string_id_line);
      const PartFileRoom room = {1, 0x100000000ull, 0, 0};
      const SlotPlan plan =
          plan_slot(record.translated_text, record.string_id_line, room, {nullptr, 0});
      if (plan.fate == SlotFate::BadStringId) {
        break;
      }
      if (plan.fate == SlotFate::ToWrite && plan.slot_length <= 0x10000) {
        // The text and its frame fit in the slot.
        std::vector<unsigned char> slot(plan.slot_length);
        SlotBytes bytes = {record.translated_text, plan.slot_length};
        check(make_slot_bytes(bytes, slot.data(), slot.size()) == plan.slot_length);
        check(bytes.text_closed);
      }
    }
    check(base_file_ended(base_file) == plain_file.stream.eof());
    close_base_file(base_file);
  }
  return 0;
}
