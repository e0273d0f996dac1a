// What the character table makes of a translation: findings on the table
// itself, and on the bytes of a text that it leaves as they are.
#ifndef TEXTCHECK_CHAR_TABLE_CHECK_H_
#define TEXTCHECK_CHAR_TABLE_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "game/char_table.h"
#include "textcheck/encoding.h"

// Reports rows that are overlong, missing, or that turn bytes into zero bytes.
void check_char_table(const CharTable& table, const CharTableLoad& load);

// The letters from 0x80 up of a base file's translations, gathered before its
// records are checked, so that one warning can say why the table converts
// none of them: the file is saved as UTF-8, or the table's rows are swapped.
struct LetterScan {
  bool held[256] = {};  // the bytes that the translations hold
  Utf8Reading utf8;
};

// Takes the text of a translation's line, as read, without its line end.
void scan_letters(LetterScan& scan, std::string_view text);

// Whether the translations are UTF-8 whose letters the table does not convert.
bool saved_as_utf8(const CharTable& table, const LetterScan& scan);

// Whether the letters that the table leaves as they are stand in the
// replacement row rather than the lookup row.
bool rows_look_swapped(const CharTable& table, const LetterScan& scan);

// What report_letters explained: the letters of the base file being checked,
// saved as UTF-8; the letters of the replacement row, for the rest of the run.
struct LettersExplained {
  bool file_saved_as_utf8 = false;
  bool rows_swapped = false;
};

// Says once for the base file when it is saved as UTF-8, and once for the run
// when its rows look swapped; check_unconverted_bytes then leaves out the
// bytes that the warning explains, for this file or for the rest of the run.
// A byte order mark tells no more than the letters do: an editor that saves
// UTF-8 writes each of them as a well-formed sequence.
void report_letters(LettersExplained& explained, const CharTable& table, const LetterScan& scan,
                    bool utf8_byte_order_mark, const std::string& path);

// Reports the bytes from 0x80 up of a text, as read, that the table does not
// convert, but for those that report_letters explained.
void check_unconverted_bytes(const LettersExplained& explained, const CharTable& table,
                             std::string_view raw_text, const std::string& path, std::int32_t line);

#endif  // TEXTCHECK_CHAR_TABLE_CHECK_H_
