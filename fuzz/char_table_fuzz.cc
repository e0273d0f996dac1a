// Character tables of any bytes, checked against the rule written out plainly:
// each byte found in the lookup row takes the replacement row's byte there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "game/char_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The last separator splits the input, so the table itself may contain one. Without a separator
  // the whole input serves as both table and text.
  const std::size_t split = input.rfind("\n--\n");
  const std::string table = split == std::string::npos ? input : input.substr(0, split);
  const std::string text = split == std::string::npos ? input : input.substr(split + 4);
  const auto path = fuzz_folder() / "pltab.txt";
  write_fuzz_file(path, table);
  CharTable char_table;
  if (!read_char_table(char_table, system_files(), path.string()).opened) {
    std::abort();
  }
  std::string remapped = text;
  remap_text(char_table, remapped);
  if (remapped.size() != text.size()) {
    std::abort();
  }
  const std::size_t lookup_length = std::strlen(char_table.lookup);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The extra 1 takes in the terminating zero, so a zero byte in the text is found too and gets
    // the replacement at that index. For a byte that occurs twice in the lookup row, the first
    // place counts.
    const void* found = std::memchr(char_table.lookup, text[i], lookup_length + 1);
    const char expected =
        found != nullptr
            ? char_table.replacement[static_cast<const char*>(found) - char_table.lookup]
            : text[i];
    if (remapped[i] != expected) {
      std::abort();
    }
  }
  return 0;
}
