// The character table: which bytes of a translated text are replaced, and by what.
#ifndef GAME_CHAR_TABLE_H_
#define GAME_CHAR_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_layer.h"
#include "text/byte_scan.h"

// The table file that a run reads, in the working folder.
constexpr char CHAR_TABLE_FILE_NAME[] = "pltab.txt";

constexpr std::array<unsigned char, 256> unchanged_bytes() {
  std::array<unsigned char, 256> bytes{};
  for (int value = 0; value < 256; ++value) {
    bytes[static_cast<std::size_t>(value)] = static_cast<unsigned char>(value);
  }
  return bytes;
}

// The table as read: each row is NUL-terminated and zero after its line's
// end. The empty rows of a table not yet read change nothing.
struct CharTable {
  char replacement[257] = {};
  char lookup[257] = {};
  // What each byte value becomes, worked out from the rows once per read.
  std::array<unsigned char, 256> converted = unchanged_bytes();
  // Whether the table changes a byte below 0x80. Unless it does, only bytes
  // from 0x80 up change: an ASCII text is passed over after one test, and a
  // translation that has one such byte mostly has many.
  bool changes_ascii = false;
};

// What reading the table file found, beyond the rows themselves.
struct CharTableLoad {
  bool opened;
  bool replacement_overlong;  // more than 256 bytes: the rest and the lookup row are not read
  bool lookup_overlong;       // more than 256 bytes: the rest is ignored
};

// Reads the table file's first line into the replacement row and its second
// into the lookup row, through files, printing nothing. The table is left as
// it was when the file can't be opened.
CharTableLoad read_char_table(CharTable& table, const FileLayer& files, const std::string& path);

// Whether the byte occurs in the lookup row, so that remap_text converts it.
bool char_table_converts(const CharTable& table, unsigned char byte);

// Replaces each byte of text found in the lookup row by the replacement row's
// byte at the same position; the first position found decides.
void remap_text(const CharTable& table, std::string& text);

void remap_each_byte(const CharTable& table, char* text, std::size_t size);

inline void remap_bytes(const CharTable& table, char* text, std::size_t size) {
  if (table.changes_ascii || has_upper_byte(text, text + size)) {
    remap_each_byte(table, text, size);
  }
}

#endif  // GAME_CHAR_TABLE_H_
