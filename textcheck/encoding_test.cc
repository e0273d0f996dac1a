#include "textcheck/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text in UTF-16, each letter below 0x100 as two bytes, the zero one
// second or first.
std::string utf16(const std::string& text, bool zero_second) {
  std::string bytes;
  for (const char c : text) {
    bytes += zero_second ? std::string(1, c) + '\0' : '\0' + std::string(1, c);
  }
  return bytes;
}

TEST(LooksLikeUtf16, TakesAByteOrderMarkOrZeroBytesOnOneSide) {
  const std::string record = "[EngText]Open\r\n[RusText]Otw\xF3rz\r\n";
  EXPECT_TRUE(looks_like_utf16(utf16(record, true)));
  EXPECT_TRUE(looks_like_utf16(utf16(record, false)));
  EXPECT_TRUE(looks_like_utf16("\xFF\xFE"));
  EXPECT_TRUE(looks_like_utf16("\xFE\xFF"));
  EXPECT_TRUE(looks_like_utf16("\xFF\xFE" + utf16("\r\n", true)));
  // Polish letters of UTF-16 hold no zero byte: half the pairs are enough.
  EXPECT_TRUE(looks_like_utf16(std::string("\x05\x01\x42\x01", 4) + utf16("ab", true)));

  EXPECT_FALSE(looks_like_utf16(record));
  EXPECT_FALSE(looks_like_utf16(""));
  EXPECT_FALSE(looks_like_utf16(std::string("a\0", 2)));
  EXPECT_FALSE(looks_like_utf16(std::string("[EngText]\n[RusText]x\0y\n[String_ID]10 8\n", 40)))
      << "a zero byte in a translation";
}

TEST(ReadsAsUtf8, NeedsEveryByteFrom0x80UpInAWellFormedSequence) {
  const struct {
    std::vector<std::string> pieces;
    bool utf8;
  } cases[] = {
      {{"Otw\xC3\xB3rz \xE2\x80\x9EZ\xC5\x82y\xE2\x80\x9D"}, true},
      {{"\xED\x9F\xBF \xF4\x8F\xBF\xBF"}, true},  // the last before the surrogates, U+10FFFF
      // Sequences split between pieces.
      {{"gr\xC4", "\x99"}, true},
      {{"\xF0", "\x9F\x98", "\x80"}, true},
      {{"Open"}, false},
      {{"\xC3\xB3", "\xC3"}, false},  // cut off at the end
      {{"\xC3\xB3\xC3x"}, false},
      {{"\xC3\xB3\xB3"}, false},
      {{"\xC1\xBF"}, false},  // overlong
      {{"\xE0\x9F\xBF"}, false},
      {{"\xF0\x8F\xBF\xBF"}, false},
      {{"\xED\xA0\x80"}, false},      // a surrogate
      {{"\xF4\x90\x80\x80"}, false},  // beyond U+10FFFF
      {{"\xF5\x80\x80\x80"}, false},
  };
  for (const auto& c : cases) {
    Utf8Reading reading;
    for (const std::string& piece : c.pieces) {
      read_utf8(reading, piece);
    }
    EXPECT_EQ(reads_as_utf8(reading), c.utf8) << ::testing::PrintToString(c.pieces);
  }
}

}  // namespace
