#include "game/char_table.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "text/byte_scan.h"
#include "text/text_file.h"

CharTable char_table;
bool char_table_changes_ascii = false;

namespace {

constexpr std::array<unsigned char, 256> unchanged_bytes() {
  std::array<unsigned char, 256> bytes{};
  for (int value = 0; value < 256; ++value) {
    bytes[static_cast<std::size_t>(value)] = static_cast<unsigned char>(value);
  }
  return bytes;
}

// What each byte value becomes, worked out from the rows once per load; the
// empty rows of the start change nothing.
std::array<unsigned char, 256> remapped_byte = unchanged_bytes();

void derive_remapped_bytes() {
  for (int value = 0; value < 256; ++value) {
    // A NUL byte finds the lookup row's own terminator, at the row's length.
    const char* found = std::strchr(char_table.lookup, static_cast<char>(value));
    remapped_byte[static_cast<std::size_t>(value)] =
        found != nullptr
            ? static_cast<unsigned char>(char_table.replacement[found - char_table.lookup])
            : static_cast<unsigned char>(value);
  }
  char_table_changes_ascii = false;
  for (int value = 0; value < 0x80; ++value) {
    char_table_changes_ascii =
        char_table_changes_ascii || remapped_byte[static_cast<std::size_t>(value)] != value;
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

CharTableLoad read_char_table(const FileLayer& files, const std::string& path) {
  CharTableLoad load = {false, false, false};
  TextLines table_file;
  if (!open_text_lines(table_file, files, path)) {
    return load;
  }
  load.opened = true;
  std::memset(char_table.replacement, 0, sizeof char_table.replacement);
  std::memset(char_table.lookup, 0, sizeof char_table.lookup);
  load.replacement_overlong =
      !copy_row(char_table.replacement, read_text_line(table_file, KEEP_NOTHING));
  // The lookup row is not read after an overlong first line, nor after a
  // first line that the file ends with.
  if (!load.replacement_overlong && !table_file.ended) {
    load.lookup_overlong = !copy_row(char_table.lookup, read_text_line(table_file, KEEP_NOTHING));
  }
  derive_remapped_bytes();
  return load;
}

bool char_table_converts(unsigned char byte) {
  return byte != 0 && std::strchr(char_table.lookup, static_cast<char>(byte)) != nullptr;
}

void remap_text(std::string& text) {
  remap_bytes(text.data(), text.size());
}

// Out of line: the test before it, inlined where texts are read, mostly
// passes a text over.
void remap_each_byte(char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>(remapped_byte[static_cast<unsigned char>(text[i])]);
  }
}
