/*
 * Checks two steps of patching with tables of cases: decoding a translation into the bytes of its
 * slot, and reading the two numbers of a string id line. The decoding tests go through decode,
 * which adds the closing 0x0D itself and says whether it fitted; the parsing test calls
 * parse_string_id directly. A failed row does not end its table, so the rows behind it are still
 * checked.
 */
#include "textpatch/string_patcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (int value : values) {
    result += static_cast<char>(value);
  }
  return result;
}

struct Decoded {
  std::string slot;
  bool fits;
};

Decoded decode(const std::string& text, std::uint32_t slot_length) {
  std::vector<unsigned char> slot(slot_length, 0);
  // end is the index where the closing 0x0D belongs. For abc in a slot of 6 it is 5, and 5 + 1 <=
  // 6 fits; one more character would need index 6, outside the slot.
  const std::uint64_t end = decode_text_into_slot(text, slot.data(), slot_length);
  const bool fits = end + 1 <= slot_length;
  if (fits) {
    slot[static_cast<std::size_t>(end)] = 0x0D;
  }
  return {std::string(slot.begin(), slot.end()), fits};
}

TEST(DecodeTextIntoSlot, BuildsTheSlot) {
  const struct {
    const char* what;
    std::string text;
    std::uint32_t slot_length;
    std::string slot;  // when the text fits
  } cases[] = {
      {"worked example", "\nHi{0A}Ok", 12,
       bytes({0x30, 0x0D, 0x0A, 0x48, 0x69, 0x0A, 0x4F, 0x6B, 0x0D, 0, 0, 0})},
      {"empty text, smallest slot", "", 4, bytes({0x30, 0x0D, 0x0D, 0})},
      {"exactly full", "abc", 6, bytes({0x30, 0x0D, 'a', 'b', 'c', 0x0D})},
      {"escape gives zero byte, goes on", "a{00}b", 7, bytes({0x30, 0x0D, 'a', 0, 'b', 0x0D, 0})},
      {"zero byte ends the text", std::string("a\0b", 3), 6, bytes({0x30, 0x0D, 'a', 0x0D, 0, 0})},
      {"lower-case digits", "{0a}", 4, bytes({0x30, 0x0D, 0x0A, 0x0D})},
      {"closing character not looked at", "{41)B", 6, bytes({0x30, 0x0D, 'A', 'B', 0x0D, 0})},
      {"escape without digits", "{zz}a", 6, bytes({0x30, 0x0D, 0, 'a', 0x0D, 0})},
      {"one digit", "{4}}a", 6, bytes({0x30, 0x0D, 4, 'a', 0x0D, 0})},
      {"escape cut by the text's end", "a{4", 6, bytes({0x30, 0x0D, 'a', 4, 0x0D, 0})},
      {"lone brace at the end", "a{", 6, bytes({0x30, 0x0D, 'a', 0, 0x0D, 0})},
      {"digits not read past a zero byte",
       std::string("{4\0"
                   "1}",
                   5),
       6, bytes({0x30, 0x0D, 4, 0x0D, 0, 0})},
      {"high bytes", "\xE9\xFF", 5, bytes({0x30, 0x0D, 0xE9, 0xFF, 0x0D})},
  };
  for (const auto& c : cases) {
    const Decoded decoded = decode(c.text, c.slot_length);
    EXPECT_TRUE(decoded.fits) << c.what;
    EXPECT_EQ(decoded.slot, c.slot) << c.what;
  }
}

TEST(DecodeTextIntoSlot, TextsThatNeedMoreThanTheSlotOverdraw) {
  // The rows count decoded bytes: {00}{00} is two bytes, and a slot of 4 holds one beside its
  // three frame bytes. A slot of 3 holds the frame alone, a slot of 2 not even that.
  const struct {
    std::string text;
    std::uint32_t slot_length;
  } cases[] = {
      {"abcd", 6},        // one byte more than fits
      {"\nABCD{0A}", 8},  // six bytes where five fit
      {"{00}{00}", 4},   {"a", 3}, {"", 2},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decode(c.text, c.slot_length).fits) << c.text << " in " << c.slot_length;
  }
}

TEST(ParseStringId, ReadsTwoHexadecimalNumbers) {
  // A number takes at most eight digits, so 1234567890 splits into 12345678 and 90 with no blank
  // between. The zero byte in the last row isn't a blank and ends the reading.
  const struct {
    std::string line;
    bool valid;
    std::uint32_t offset;
    std::uint32_t length;
  } cases[] = {
      {"000001A4 00000020", true, 0x1A4, 0x20},
      {"\n00000340 0000000c", true, 0x340, 0xC},
      {"1a4 20 and a remark", true, 0x1A4, 0x20},
      {"1a4\n20", true, 0x1A4, 0x20},
      {"FFFFFFFF FFFFFFFF", true, 0xFFFFFFFF, 0xFFFFFFFF},
      {"1234567890", true, 0x12345678, 0x90},
      {"000001A4", false, 0, 0},
      {"000001A4 zz", false, 0, 0},
      {"", false, 0, 0},
      {"\n", false, 0, 0},
      {std::string("1\0 2", 4), false, 0, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    EXPECT_EQ(parse_string_id(c.line, offset, length), c.valid) << testing::PrintToString(c.line);
    // The numbers are compared only for a valid line, so a failed parse may leave anything in
    // them.
    if (c.valid) {
      EXPECT_EQ(offset, c.offset) << c.line;
      EXPECT_EQ(length, c.length) << c.line;
    }
  }
}

}  // namespace
