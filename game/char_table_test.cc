/*
 * Checks the character table by writing small table files to a test folder and loading them
 * through the system's file layer. One test compares converted texts over a list of cases; the
 * others look at the rows themselves, for the length limit and a missing file. These load into one
 * table repeatedly, so they also show what a later load does to earlier rows.
 */
#include "game/char_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/test_folder.h"

namespace {

std::string remapped(const std::string& table_file, const std::string& text) {
  TestFolder folder;
  write_file_bytes(folder.file("pltab.txt"), table_file);
  CharTable table;
  EXPECT_TRUE(read_char_table(table, system_files(), folder.file("pltab.txt")).opened);
  std::string result = text;
  remap_text(table, result);
  return result;
}

// The length is passed because a string built from the pointer alone would end at the first zero
// byte.
std::string nul(const char* bytes, std::size_t length) {
  return std::string(bytes, length);
}

TEST(CharTable, RemapsThroughTheLoadedRows) {
  const std::string long_row(300, 'q');
  std::string table_with_nul_in_lookup = "AB\n";
  table_with_nul_in_lookup += nul("a\0b\n", 4);
  // With rows "yz" and "xy", x becomes y and y becomes z, so "xy" gives "yz": a converted byte is
  // not looked up again. A NUL is found at the lookup row's length, 2 for "xy", where "abc" holds
  // c.
  const struct {
    const char* what;
    std::string table_file;
    std::string text;
    std::string expected;
  } cases[] = {
      {"example", "abc\nxyz\n", "xyzzy!", "abccb!"},
      {"equal rows", "abc\nabc\n", "abcabc", "abcabc"},
      {"empty file", "", "anything", "anything"},
      {"one line", "abc", "xyz", "xyz"},
      {"first position decides", "ab\nxx\n", "x", "a"},
      {"case counts", "Z\nz\n", "zZ", "ZZ"},
      {"no chains", "yz\nxy\n", "xy", "yz"},
      {"lookup longer", "a\nxy\n", "xy", nul("a\0", 2)},
      {"NUL finds row's end", "abc\nxy\n", nul("\0", 1), "c"},
      {"NUL past short row", "a\nxy\n", nul("\0", 1), nul("\0", 1)},
      {"NUL ends lookup row", table_with_nul_in_lookup, "ab", "Ab"},
      {"CR LF line ends", "abc\r\nxyz\r\n", "xyz\r", "abc\r"},
      {"high bytes", "\xE1\xE2\n\xC1\xC2\n", "\xC1\xC2\xC3", "\xE1\xE2\xC3"},
      {"overlong first line", long_row + "\nq\n", "q", "q"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remapped(c.table_file, c.text), c.expected) << c.what;
  }
}

TEST(CharTable, RowsHoldAtMost256Bytes) {
  TestFolder folder;
  CharTable char_table;
  std::string first(300, 'a');
  // Index 255 is the last byte a row holds and 256 the first one dropped, so Y must survive and Z
  // must not.
  first[255] = 'Y';
  first[256] = 'Z';
  write_file_bytes(folder.file("pltab.txt"), first + "\nxyz\n");
  ASSERT_TRUE(read_char_table(char_table, system_files(), folder.file("pltab.txt")).opened);
  EXPECT_EQ(std::strlen(char_table.replacement), 256u);
  EXPECT_EQ(char_table.replacement[255], 'Y');
  EXPECT_STREQ(char_table.lookup, "") << "the second line is not read";

  std::string second(300, 'b');
  second[255] = 'Y';
  write_file_bytes(folder.file("pltab.txt"), "abc\n" + second + "\n");
  ASSERT_TRUE(read_char_table(char_table, system_files(), folder.file("pltab.txt")).opened);
  EXPECT_STREQ(char_table.replacement, "abc");
  EXPECT_EQ(std::strlen(char_table.lookup), 256u);
  EXPECT_EQ(char_table.lookup[255], 'Y');

  write_file_bytes(folder.file("pltab.txt"), std::string(256, 'c') + "\nxyz\n");
  ASSERT_TRUE(read_char_table(char_table, system_files(), folder.file("pltab.txt")).opened);
  EXPECT_STREQ(char_table.lookup, "xyz") << "a row of exactly 256 bytes is whole";
}

TEST(CharTable, MissingFileIsReportedAndKeepsTheRows) {
  TestFolder folder;
  CharTable char_table;
  write_file_bytes(folder.file("pltab.txt"), "abc\nxyz\n");
  ASSERT_TRUE(read_char_table(char_table, system_files(), folder.file("pltab.txt")).opened);
  // The failed open returns before the table is reset, so the rows loaded above remain.
  EXPECT_FALSE(read_char_table(char_table, system_files(), folder.file("absent.txt")).opened);
  EXPECT_STREQ(char_table.lookup, "xyz");
}

}  // namespace
