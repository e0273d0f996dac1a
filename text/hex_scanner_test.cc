/*
 * Compares scan_hex with the C library's sscanf over a table of inputs and widths, then checks it
 * alone where C libraries differ. Both helpers give a Scan, so results are compared field by
 * field. The value starts as 0xDEADBEEF, so that a failed read that stores something shows.
 */
#include "text/hex_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// consumed counts from the input's start, skipped blanks included; it is 0 when a failed read
// leaves the input whole.
struct Scan {
  bool read;
  std::uint32_t value;
  std::size_t consumed;
};

Scan scan_with_ours(const std::string& input, int width) {
  std::string_view rest(input);
  std::uint32_t value = 0xDEADBEEF;
  const bool read = scan_hex(rest, width, value);
  return {read, value, input.size() - rest.size()};
}

Scan scan_with_c_library(const std::string& input, int width) {
  // Width 8 makes "%8X%n". The %n stores how many characters were read and adds nothing to
  // sscanf's result, so a good read gives 1.
  const std::string format = "%" + std::to_string(width) + "X%n";
  unsigned value = 0xDEADBEEF;
  int consumed = 0;
  const bool read = std::sscanf(input.c_str(), format.c_str(), &value, &consumed) == 1;
  return {read, read ? value : 0xDEADBEEFu, read ? static_cast<std::size_t>(consumed) : 0};
}

TEST(HexScanner, ReadsAsTheCLibraryDoes) {
  const char* inputs[] = {"1a",       "1A}",       "  \t\n41)", "+1a",       "-1",
                          "-0x5",     "0x1A",      "0X1a",      "0a}",       "123456789",
                          "FFFFFFFF", "fFfFfFfF1", "00000340 ", "7",         "g1",
                          "",         " ",         "-",         "+",         "}",
                          "0",        "00",        "-8000000",  "0x0000001", "x1"};
  for (int width : {1, 2, 8}) {
    for (const char* input : inputs) {
      const std::string_view text(input);
      // Only a prefix at the very front is left out: "-0x5" stays, since width 2 ends after its 0
      // and both read zero.
      if (width == 2 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        continue;  // the width ends after the prefix: see below
      }
      const Scan ours = scan_with_ours(input, width);
      const Scan theirs = scan_with_c_library(input, width);
      EXPECT_EQ(ours.read, theirs.read) << '"' << input << "\" width " << width;
      if (ours.read && theirs.read) {
        EXPECT_EQ(ours.value, theirs.value) << '"' << input << "\" width " << width;
        EXPECT_EQ(ours.consumed, theirs.consumed) << '"' << input << "\" width " << width;
      }
    }
  }
}

// C libraries differ on a prefix with no digit after it; ours reads nothing,
// as the C standard has it, and stores nothing.
TEST(HexScanner, PrefixWithoutDigitsReadsNothing) {
  for (const char* input : {"0x", "0xg", "+0x", "-0X}"}) {
    const Scan ours = scan_with_ours(input, 8);
    EXPECT_FALSE(ours.read) << input;
    EXPECT_EQ(ours.value, 0xDEADBEEF) << input;
  }
  EXPECT_FALSE(scan_with_ours("0x5", 2).read) << "the width ends after the prefix";
}

TEST(HexScanner, LeavesWhatFollowsForTheNextRead) {
  std::string_view rest("\n000001A4 00000020 trailing");
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  // This read skips the LF and the next one the space between the numbers. The space after
  // 00000020 stays in rest, as blanks are dropped only before a number.
  ASSERT_TRUE(scan_hex(rest, 8, first));
  ASSERT_TRUE(scan_hex(rest, 8, second));
  EXPECT_EQ(first, 0x1A4u);
  EXPECT_EQ(second, 0x20u);
  EXPECT_EQ(rest, " trailing");
}

}  // namespace
