/*
 * Checks is_blank on all 256 byte values, and the hex digit functions on both cases and on
 * characters next to their ranges.
 */
#include "text/characters.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(CharactersTest, BlanksAreTheCLocaleSpaces) {
  for (int c = 0; c < 256; ++c) {
    // isspace counts only below 0x80; every byte from there up must be no blank.
    EXPECT_EQ(is_blank(static_cast<char>(c)), c < 0x80 && std::isspace(c) != 0) << c;
  }
}

TEST(CharactersTest, HexDigitsOfEitherCase) {
  const char* digits = "0123456789abcdef";
  const char* upper = "0123456789ABCDEF";
  for (unsigned value = 0; value < 16; ++value) {
    EXPECT_EQ(hex_digit_value(digits[value]), value);
    EXPECT_EQ(hex_digit_value(upper[value]), value);
  }
  for (const char other : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC1', '\xE1'}) {
    EXPECT_FALSE(is_hex_digit(other)) << static_cast<int>(other);
  }
}
