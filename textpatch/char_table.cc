/*
 * Swaps bytes of a text by a table of two rows: a byte found in the lookup row becomes the one at
 * the same place in the replacement row.
 */
#include "textpatch/char_table.h"

#include <cstdio>
#include <cstring>

#include "platform/text_file.h"

CharTable char_table;

std::int32_t load_char_table(const std::string& path) {
  TextInputFile table_file(path);
  if (!table_file) {
    std::printf("Can't open char_tab file %s\n", path.c_str());
    return -1;
  }
  std::memset(char_table.replacement, 0, sizeof char_table.replacement);
  std::memset(char_table.lookup, 0, sizeof char_table.lookup);
  // The replacements come first in the file, the bytes to look for second.
  table_file.getline(char_table.replacement, sizeof char_table.replacement);
  table_file.getline(char_table.lookup, sizeof char_table.lookup);
  return 1;
}

void remap_text(std::string& text) {
  for (char& byte : text) {
    // A NUL byte finds the lookup row's own terminator, at the row's length.
    const char* found = std::strchr(char_table.lookup, byte);
    if (found != nullptr) {
      // With lookup "abc" and replacement "xyz", 'b' is found at 1 and becomes 'y'.
      byte = char_table.replacement[found - char_table.lookup];
    }
  }
}
