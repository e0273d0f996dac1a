/*
 * Pins the byte swaps to fixed values and runs the pattern search over a table of small strings.
 */
#include "filehelpers/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Bytes, SwapsByteOrder) {
  EXPECT_EQ(swap_bytes32(0x78563412), 0x12345678u);
  EXPECT_EQ(swap_bytes32(0xFF000001), 0x010000FFu);
  EXPECT_EQ(swap_bytes16(0x3412), 0x1234);
  EXPECT_EQ(swap_bytes16(0xFF01), 0x01FF);
}

// Passes the strings' own lengths, so zero bytes inside them take part in the search.
std::int32_t find(const std::string& buffer, const std::string& pattern) {
  return find_bytes(reinterpret_cast<const unsigned char*>(buffer.data()),
                    static_cast<std::uint32_t>(buffer.size()),
                    reinterpret_cast<const unsigned char*>(pattern.data()),
                    static_cast<std::uint32_t>(pattern.size()));
}

TEST(Bytes, FindsTheFirstOccurrence) {
  // In "aaab" the pattern "aab" fails at its third byte, and the search must go on from offset 1,
  // not from behind the bytes that matched.
  const struct {
    std::string buffer;
    std::string pattern;
    std::int32_t found;
  } cases[] = {
      {"aab", "ab", 1},
      {"xyzab", "ab", 3},
      {"abab", "ab", 0},
      {"aaab", "aab", 1},
      {"ab", "abc", -1},
      {"abc", "abd", -1},
      {std::string("\0\xFF\0", 3), std::string("\xFF\0", 2), 1},
      {"abc", "", 0},
      {"", "", 0},
      {"", "a", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.buffer, c.pattern), c.found) << c.buffer << " / " << c.pattern;
  }
}

}  // namespace
