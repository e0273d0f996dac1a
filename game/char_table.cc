#include "game/char_table.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "text/byte_scan.h"
#include "text/text_file.h"

namespace {

void derive_converted_bytes(CharTable& table) {
  for (int value = 0; value < 256; ++value) {
    // A NUL byte finds the lookup row's own terminator, at the row's length.
    const char* found = std::strchr(table.lookup, static_cast<char>(value));
    table.converted[static_cast<std::size_t>(value)] =
        found != nullptr ? static_cast<unsigned char>(table.replacement[found - table.lookup])
                         : static_cast<unsigned char>(value);
  }
  table.changes_ascii = false;
  for (int value = 0; value < 0x80; ++value) {
    table.changes_ascii =
        table.changes_ascii || table.converted[static_cast<std::size_t>(value)] != value;
  }
}

// Copies a line into a row; false when it is longer than a row holds, and
// only the row's length of it is copied.
bool copy_row(char (&row)[257], const TextLine& line) {
  const std::size_t room = sizeof row - 1;
  std::memcpy(row, line.data, line.size < room ? line.size : room);
  return line.size <= room;
}

}  // namespace

CharTableLoad read_char_table(CharTable& table, const FileLayer& files, const std::string& path) {
  CharTableLoad load = {false, false, false};
  TextLines table_file;
  if (!open_text_lines(table_file, files, path)) {
    return load;
  }
  load.opened = true;
  table = CharTable();
  load.replacement_overlong =
      !copy_row(table.replacement, read_text_line(table_file, KEEP_NOTHING));
  // The lookup row is not read after an overlong first line, nor after a
  // first line that the file ends with.
  if (!load.replacement_overlong && !table_file.ended) {
    load.lookup_overlong = !copy_row(table.lookup, read_text_line(table_file, KEEP_NOTHING));
  }
  derive_converted_bytes(table);
  return load;
}

bool char_table_converts(const CharTable& table, unsigned char byte) {
  return byte != 0 && std::strchr(table.lookup, static_cast<char>(byte)) != nullptr;
}

void remap_text(const CharTable& table, std::string& text) {
  remap_bytes(table, text.data(), text.size());
}

// Out of line: the test before it, inlined where texts are read, mostly
// passes a text over.
void remap_each_byte(const CharTable& table, char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>(table.converted[static_cast<unsigned char>(text[i])]);
  }
}
