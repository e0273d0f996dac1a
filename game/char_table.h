// The character table: which bytes of a translated text are replaced, and by what.
#ifndef GAME_CHAR_TABLE_H_
#define GAME_CHAR_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_layer.h"
#include "text/byte_scan.h"

// The table file that a run reads, in the working folder.
constexpr char CHAR_TABLE_FILE_NAME[] = "pltab.txt";

// Each row is NUL-terminated and zero after its line's end.
struct CharTable {
  char replacement[257];
  char lookup[257];
};

extern CharTable char_table;

// What reading the table file found, beyond the rows themselves.
struct CharTableLoad {
  bool opened;
  bool replacement_overlong;  // more than 256 bytes: the rest and the lookup row are not read
  bool lookup_overlong;       // more than 256 bytes: the rest is ignored
};

// Reads the table file's first line into the replacement row and its second
// into the lookup row, through files, printing nothing.
CharTableLoad read_char_table(const FileLayer& files, const std::string& path);

// Whether the byte occurs in the lookup row, so that remap_text converts it.
bool char_table_converts(unsigned char byte);

// Replaces each byte of text found in the lookup row by the replacement row's
// byte at the same position; the first position found decides.
void remap_text(std::string& text);

// Whether the table changes a byte below 0x80. Unless it does, only bytes from
// 0x80 up change: an ASCII text is passed over after one test, and a
// translation that has one such byte mostly has many.
extern bool char_table_changes_ascii;
void remap_each_byte(char* text, std::size_t size);

inline void remap_bytes(char* text, std::size_t size) {
  if (char_table_changes_ascii || has_upper_byte(text, text + size)) {
    remap_each_byte(text, size);
  }
}

#endif  // GAME_CHAR_TABLE_H_
