#include "textcheck/char_table_check.h"

#include <cstdio>
#include <cstring>

#include "textcheck/report.h"

namespace {

// What an editor that saves as UTF-8 may put in front of the first row.
const char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

}  // namespace

void check_char_table(const CharTableLoad& load) {
  if (load.replacement_overlong) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 1,
                   "the replacement row is longer than 256 bytes: textpatch keeps its first 256 "
                   "and reads no lookup row, so it converts nothing");
    return;
  }
  if (load.lookup_overlong) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 2,
                   "the lookup row is longer than 256 bytes: textpatch ignores the bytes after "
                   "the first 256");
  }
  const std::size_t lookup_length = std::strlen(char_table.lookup);
  const std::size_t replacement_length = std::strlen(char_table.replacement);
  const bool byte_order_mark = std::strncmp(char_table.replacement, UTF8_BYTE_ORDER_MARK, 3) == 0;
  if (byte_order_mark) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 1,
                   "the replacement row begins with a UTF-8 byte order mark: the rows then pair "
                   "the wrong bytes, three places apart; save the file without it");
  }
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
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 2,
                   "the lookup row has %zu bytes, the replacement row only %zu: textpatch turns "
                   "the bytes from position %zu on into zero bytes, which cut the text short",
                   lookup_length, replacement_length, replacement_length + 1);
  }
}

void check_unconverted_bytes(std::string_view raw_text, const std::string& path,
                             std::int32_t line) {
  bool seen[256] = {};
  std::string listed;
  int count = 0;
  for (const char c : raw_text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && !seen[byte] && !char_table_converts(byte)) {
      seen[byte] = true;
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
