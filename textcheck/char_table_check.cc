/*
 * Finds out why the character table would leave letters of a translation unconverted, and words
 * the warnings. check_char_table judges the table alone, by the lengths of its two rows, which are
 * zero-terminated and paired by position. For a base file, scan_letters gathers the bytes of its
 * translations line by line, and report_letters weighs them and notes in LettersExplained what it
 * has warned of. check_unconverted_bytes reads that note to leave out what is already explained,
 * so it has to run after report_letters.
 */
#include "textcheck/char_table_check.h"

#include <cstdio>
#include <cstring>

#include "text/byte_scan.h"
#include "textcheck/encoding.h"
#include "textcheck/report.h"

namespace {

// strchr also finds the terminator of the row, so a zero byte is ruled out first; otherwise it
// would count as standing in every row.
bool in_replacement_row(const CharTable& table, unsigned char byte) {
  return byte != 0 && std::strchr(table.replacement, static_cast<char>(byte)) != nullptr;
}

// A UTF-8 file explains all its bytes, but swapped rows explain only those in the replacement row:
// a byte that stands in neither row is still reported.
bool is_explained(const LettersExplained& explained, const CharTable& table, unsigned char byte) {
  return explained.file_saved_as_utf8 ||
         (explained.rows_swapped && in_replacement_row(table, byte));
}

}  // namespace

void check_char_table(const CharTable& table, const CharTableLoad& load) {
  if (load.replacement_overlong) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 1,
                   "the replacement row is longer than 256 bytes: textpatch keeps its first 256 "
                   "and reads no lookup row, so it converts nothing");
    // No lookup row was read in this case, so going on would also report it as missing, a second
    // error from the same cause.
    return;
  }
  if (load.lookup_overlong) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 2,
                   "the lookup row is longer than 256 bytes: textpatch ignores the bytes after "
                   "the first 256");
  }
  const std::size_t lookup_length = std::strlen(table.lookup);
  const std::size_t replacement_length = std::strlen(table.replacement);
  const bool byte_order_mark =
      std::string_view(table.replacement).substr(0, UTF8_BYTE_ORDER_MARK.size()) ==
      UTF8_BYTE_ORDER_MARK;
  if (byte_order_mark) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 1,
                   "the replacement row begins with a UTF-8 byte order mark: the rows then pair "
                   "the wrong bytes, three places apart; save the file without it");
  }
  // The empty lookup row is tested first, or it would pass for a replacement row that is merely
  // too long. A byte order mark makes that row three bytes longer by itself, so the warning about
  // its length is left out once the mark is reported.
  if (lookup_length == 0) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 0,
                   "the lookup row (the second line) is missing or empty: textpatch converts "
                   "nothing");
  } else if (replacement_length > lookup_length && !byte_order_mark) {
    report_problem(Severity::Warning, CHAR_TABLE_FILE_NAME, 1,
                   "the replacement row has %zu bytes, the lookup row only %zu: the rows should "
                   "be equally long, each byte above the one it replaces",
                   replacement_length, lookup_length);
  } else if (lookup_length > replacement_length) {
    // Positions count from 1: with 5 lookup bytes and 3 replacement bytes, those from position 4
    // on have no partner.
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 2,
                   "the lookup row has %zu bytes, the replacement row only %zu: textpatch turns "
                   "the bytes from position %zu on into zero bytes, which cut the text short",
                   lookup_length, replacement_length, replacement_length + 1);
  }
}

void scan_letters(LetterScan& scan, std::string_view text) {
  // A line skipped here leaves its ASCII bytes out of held, which does no harm: held is consulted
  // from 0x80 up only.
  if (!has_upper_byte(text.data(), text.data() + text.size())) {
    return;
  }
  for (const char c : text) {
    // The cast keeps the index in 0 to 255: where char is signed, a byte such as 0xC5 would be
    // negative.
    scan.held[static_cast<unsigned char>(c)] = true;
  }
  read_utf8(scan.utf8, text);
  read_utf8(scan.utf8, "\n");  // the line end, which cuts off a sequence begun before it
}

// Well-formed UTF-8 is not enough: some byte held must also be one that the table leaves alone.
// With a table that converts 0xB3 but not 0xC3, a translation holding the pair C3 B3 gives true
// because of 0xC3.
bool saved_as_utf8(const CharTable& table, const LetterScan& scan) {
  if (!reads_as_utf8(scan.utf8)) {
    return false;
  }
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (scan.held[byte] && !char_table_converts(table, static_cast<unsigned char>(byte))) {
      return true;
    }
  }
  return false;
}

// The letters that the table leaves as they are must all stand in the
// replacement row, and outnumber those it converts: with the rows the right
// way round, most letters of a translation are converted, and one that is not
// stands in the replacement row only by chance. Punctuation, such as the „
// that the replacement row may hold for the game's font, counts neither way.
bool rows_look_swapped(const CharTable& table, const LetterScan& scan) {
  // Both counts are of different byte values, not of occurrences: a letter used a hundred times
  // weighs as much as one used once.
  int in_row = 0;
  int converted = 0;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const auto value = static_cast<unsigned char>(byte);
    if (!scan.held[byte] || !may_be_letter(value)) {
      continue;
    }
    if (char_table_converts(table, value)) {
      ++converted;
    } else if (in_replacement_row(table, value)) {
      ++in_row;
    } else {
      // A letter in neither row would stay unconverted after a swap too, so a single one settles
      // the answer.
      return false;
    }
  }
  // Without letters both counts are 0 and the answer is false. An empty lookup row is no swap
  // either: check_char_table reports it as missing.
  return in_row > converted && table.lookup[0] != '\0';
}

void report_letters(LettersExplained& explained, const CharTable& table, const LetterScan& scan,
                    bool /*utf8_byte_order_mark*/, const std::string& path) {
  // Assigned anew for each base file, unlike rows_swapped, which once set stays set and keeps the
  // second warning from coming again.
  explained.file_saved_as_utf8 = saved_as_utf8(table, scan);
  if (explained.file_saved_as_utf8) {
    report_problem(Severity::Warning, path, 0,
                   "the file is saved as UTF-8, in which the letters of your language are two or "
                   "more bytes each: the character table does not convert them, and textpatch "
                   "writes them as they stand; save it as plain text in the code page of %s",
                   CHAR_TABLE_FILE_NAME);
    // The bytes of a UTF-8 file are parts of sequences, not letters of the table's code page, so
    // they are no evidence about the rows.
    return;
  }
  if (!explained.rows_swapped && rows_look_swapped(table, scan)) {
    explained.rows_swapped = true;
    report_problem(Severity::Warning, CHAR_TABLE_FILE_NAME, 0,
                   "the rows look swapped: the letters of the translations in %s stand in the "
                   "replacement row (the first line), not in the lookup row (the second), so "
                   "textpatch writes them as they stand; swap the two lines",
                   path.c_str());
  }
}

void check_unconverted_bytes(const LettersExplained& explained, const CharTable& table,
                             std::string_view raw_text, const std::string& path,
                             std::int32_t line) {
  // Only bytes from 0x80 up are listed: a text without one has nothing to list.
  if (!has_upper_byte(raw_text.data(), raw_text.data() + raw_text.size())) {
    return;
  }
  // Each byte value is listed once, in the order first met: C5 82 C5 gives " 0xC5 0x82" and a
  // count of 2.
  bool seen[256] = {};
  std::string listed;
  int count = 0;
  for (const char c : raw_text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && !seen[byte] && !char_table_converts(table, byte) &&
        !is_explained(explained, table, byte)) {
      seen[byte] = true;
      // An entry takes five characters and the terminator. Its leading space parts it from the
      // word or entry before it, which is why the message has none there.
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X", byte);
      listed += hex;
      ++count;
    }
  }
  if (count > 0) {
    report_problem(
        Severity::Warning, path, line,
        "the character table does not convert the %s%s: textpatch writes %s as it stands",
        count == 1 ? "byte" : "bytes", listed.c_str(), count == 1 ? "it" : "them");
  }
}
