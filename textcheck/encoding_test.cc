#include "textcheck/encoding.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(Utf8SequenceSize, TakesOnlyWholeSequencesOfTwoToFourBytes) {
  const struct {
    std::string text;
    std::size_t size;
  } cases[] = {
      {"\xC3\xB3", 2},          // ó
      {"\xC4\x85x", 2},         // ą
      {"\xE2\x80\x9E", 3},      // „
      {"\xF0\x9F\x98\x80", 4},  // an emoji
      {"\xF3", 0},              // ó of Windows-1250 alone
      {"\xF3\xB3z", 0},         // ół of Windows-1250: a lead of four bytes, one follows
      {"\xB9", 0},              // ą of Windows-1250: no lead byte
      {"\xC0\x80", 0},          // an overlong zero
      {"\xC3x", 0},
      {"\xE2\x80", 0},
      {"\xF5\x80\x80\x80", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_sequence_size(c.text, 0), c.size) << c.text;
  }
}

}  // namespace
