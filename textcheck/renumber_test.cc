/*
 * Checks renumbered_base_file on texts built from small records. One test runs a table of number
 * forms with both kinds of line end; the other renumbers two of three records among bytes that
 * have to stay as they are.
 */
#include "textcheck/renumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record takes four lines with its marker on the third, and the marker lines given in the tests
// are counted from that.
std::string record(const std::string& string_id, const std::string& line_end) {
  return "[EngText]a" + line_end + "[RusText]b" + line_end + "[String_ID]" + string_id + line_end +
         "[>>>]" + line_end;
}

TEST(RenumberedBaseFile, RewritesOnlyTheDigitsOfTheNumbersInTheirWidthAndCase) {
  // The new length is 10 in every case, while new_offset is 1A0 unless a case gives its own. Where
  // renumbered equals line, the record is expected to be left alone.
  const struct {
    const char* what;
    std::string line;  // the string id after its marker
    std::uint32_t offset;
    std::uint32_t length;
    std::string renumbered;
    std::uint32_t new_offset = 0x1A0;
  } cases[] = {
      {"the usual form", "00000010 00000008", 0x10, 8, "000001A0 00000010"},
      {"lower case", "0000001a 00000008", 0x1A, 8, "000001a0 00000010"},
      {"digits but no letters, then lower case", "10 0000000b", 0x10, 0xB, "1a0 00000010"},
      {"blanks and a tab around short numbers", "  10 \t 8  ", 0x10, 8, "  1A0 \t 10  "},
      {"the numbers on the next line", "\n 10 8", 0x10, 8, "\n 1A0 10"},
      {"0x in front", "0x10 0X8", 0x10, 8, "0x1A0 0X10"},
      {"a number that takes more digits than the width leaves to 0x", "0x000010 8", 0x10, 8,
       "12345678 10", 0x12345678},
      {"a minus sign", "-1 8", 0xFFFFFFFF, 8, "1A0 10"},
      {"an overlong number, read as the run reads it", "0000000010 00000008", 0, 0x10,
       "000001A010 00000008"},
      {"numbers that are not the record's", "00000020 00000008", 0x10, 8, "00000020 00000008"},
  };
  for (const std::string line_end : {"\n", "\r\n"}) {
    for (const auto& c : cases) {
      const std::string before = record("00000000 00000004", line_end) + record(c.line, line_end);
      // Starts at a value no count can have, so the check fails if the function does not set it.
      int renumbered = -1;
      const std::string after =
          renumbered_base_file(before, {{7, c.offset, c.length, c.new_offset, 0x10}}, renumbered);
      EXPECT_EQ(after, record("00000000 00000004", line_end) + record(c.renumbered, line_end))
          << c.what;
      EXPECT_EQ(renumbered, c.renumbered == c.line ? 0 : 1) << c.what;
    }
  }
}

TEST(RenumberedBaseFile, RenumbersSeveralRecordsAndKeepsEveryOtherByte) {
  const std::string before = "junk\r\n" + record("10 8", "\n") + record("20 8", "\r\n") +
                             record("30 8", "\n") + "\x1A trailing";
  int renumbered = 0;
  const std::string after =
      renumbered_base_file(before, {{4, 0x10, 8, 0x110, 8}, {12, 0x30, 8, 0x130, 9}}, renumbered);
  EXPECT_EQ(after, "junk\r\n" + record("110 8", "\n") + record("20 8", "\r\n") +
                       record("130 9", "\n") + "\x1A trailing");
  EXPECT_EQ(renumbered, 2);
}

}  // namespace
