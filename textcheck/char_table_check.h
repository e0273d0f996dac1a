// What the character table makes of a translation: findings on the table
// itself, and on the bytes of a text that it leaves as they are.
#ifndef TEXTCHECK_CHAR_TABLE_CHECK_H_
#define TEXTCHECK_CHAR_TABLE_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "game/char_table.h"

// Reports rows that are overlong, missing, or that turn bytes into zero bytes.
void check_char_table(const CharTableLoad& load);

// The letters from 0x80 up of a base file's translations, gathered before its
// records are checked, so that one warning can say why the table converts
// none of them: the file is saved as UTF-8, or the table's rows are swapped.
struct LetterScan {
  // The bytes from 0x80 up that the translations hold, and those of them that
  // stand in UTF-8 sequences of two to four bytes.
  bool held[256] = {};
  bool held_in_utf8[256] = {};
  // UTF-8 sequences, and bytes from 0x80 up that lie in none.
  std::uint64_t utf8_letters = 0;
  std::uint64_t bytes_outside_utf8 = 0;
};

// Takes the text of a translation's line, as read.
void scan_letters(LetterScan& scan, std::string_view text);

// Says once for the base file when it is saved as UTF-8, and once for the run
// when the letters of its translations stand in the replacement row rather
// than the lookup row; check_unconverted_bytes then leaves out the bytes that
// the warning explains, for this file or for the rest of the run.
void report_letters(const LetterScan& scan, bool utf8_byte_order_mark, const std::string& path);

// Reports the bytes from 0x80 up of a text, as read, that the table does not
// convert, but for those that report_letters explained.
void check_unconverted_bytes(std::string_view raw_text, const std::string& path, std::int32_t line);

#endif  // TEXTCHECK_CHAR_TABLE_CHECK_H_
