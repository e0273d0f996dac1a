#include "textcheck/char_table_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

CharTable char_table_of(const char* replacement, const char* lookup) {
  CharTable table;
  std::strcpy(table.replacement, replacement);
  std::strcpy(table.lookup, lookup);
  return table;
}

LetterScan scanned(const std::vector<std::string>& lines) {
  LetterScan scan;
  for (const std::string& line : lines) {
    scan_letters(scan, line);
  }
  return scan;
}

// The game's font has ą ę ł ó ś of Windows-1250 at 0x80 to 0x84.
constexpr char FONT_BYTES[] = "\x80\x81\x82\x83\x84";
constexpr char POLISH_LETTERS[] = "\xB9\xEA\xB3\xF3\x9C";

TEST(SavedAsUtf8, NeedsEveryLetterOfTheTranslationsInAWellFormedSequence) {
  const struct {
    std::vector<std::string> lines;
    bool utf8;
  } cases[] = {
      {{"Otw\xC3\xB3rz", "\xE2\x80\x9EZ\xC5\x82y\xE2\x80\x9D"}, true},
      // Windows-1251 "Ві" and Windows-1250 "ÓŁ" read as UTF-8, though few
      // letters around them stand alone.
      {{"\xC2\xB3", "\xC2\xB3\xED"}, false},
      {{"\xAF\xD3\xA3W", "M\xD3\xA3"}, false},
      {{"Z\xC5\x82y \xC5", "\x82"}, false},  // a sequence cut by the line end
  };
  const CharTable table = char_table_of(FONT_BYTES, POLISH_LETTERS);
  for (const auto& c : cases) {
    EXPECT_EQ(saved_as_utf8(table, scanned(c.lines)), c.utf8) << ::testing::PrintToString(c.lines);
  }
}

TEST(RowsLookSwapped, TakesLettersAndNotPunctuationForEvidence) {
  const struct {
    const char* replacement;
    const char* lookup;
    std::string line;
    bool swapped;
  } cases[] = {
      {POLISH_LETTERS, FONT_BYTES, "Otw\xF3rz", true},
      {POLISH_LETTERS, FONT_BYTES, "\x84Otw\xF3rz\x94", true},
      // The rows the right way round: the font's byte 0x84 is also the „ of
      // Windows-1250.
      {FONT_BYTES, POLISH_LETTERS, "\x84Tak\"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows_look_swapped(char_table_of(c.replacement, c.lookup), scanned({c.line})),
              c.swapped)
        << c.line;
  }
}

}  // namespace
