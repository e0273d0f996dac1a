#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Search = const char* (*)(const char*, const char*);

struct SearchCase {
  const char* what;
  std::string bytes;
  std::size_t begin;
  std::size_t end;
  std::size_t found;  // an offset into bytes; end when none
};

// Each search of every way this build has, at every length around a step of
// sixteen bytes: a hit in a whole step, in the overlapping last step, right
// before the range's end, and bytes just outside the range left alone.
void expect_finds(Search search, const SearchCase& c) {
  const char* data = c.bytes.data();
  EXPECT_EQ(search(data + c.begin, data + c.end) - data, static_cast<std::ptrdiff_t>(c.found))
      << c.what;
}

std::string filler(std::size_t size) {
  return std::string(size, 'a');
}

std::vector<SearchCase> brace_cases() {
  std::vector<SearchCase> cases = {
      {"empty", "", 0, 0, 0},
      {"none, short", "abc", 0, 3, 3},
      {"brace", "ab{c", 0, 4, 2},
      {"zero byte", std::string("ab\0c", 4), 0, 4, 2},
      {"first of both", std::string("x\0y{", 4), 0, 4, 1},
      {"brace just past the end", "abc{", 0, 3, 3},
  };
  for (std::size_t size : {15u, 16u, 17u, 31u, 32u, 33u, 40u}) {
    for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
      std::string bytes = "{" + filler(size) + "{";
      bytes[1 + at] = '{';
      cases.push_back({"brace in a longer range", bytes, 1, 1 + size, 1 + at});
    }
    cases.push_back({"none in a longer range, braces around it", "{" + filler(size) + "{", 1,
                     1 + size, 1 + size});
  }
  return cases;
}

// Ranges of every length up to past four steps, with an upper byte in each
// place, or none but just outside the range.
TEST(ByteScan, TellsWhetherARangeHasAnUpperByte) {
  for (std::size_t size = 0; size <= 80; ++size) {
    const std::string bytes = "\xFF" + filler(size) + "\x80";
    const char* begin = bytes.data() + 1;
    EXPECT_FALSE(byte_scan_portable::has_upper_byte(begin, begin + size)) << size;
    EXPECT_FALSE(has_upper_byte(begin, begin + size)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      for (const char upper : {'\x80', '\xFF'}) {
        std::string with = bytes;
        with[1 + at] = upper;
        const char* with_begin = with.data() + 1;
        EXPECT_TRUE(byte_scan_portable::has_upper_byte(with_begin, with_begin + size)) << size;
        EXPECT_TRUE(has_upper_byte(with_begin, with_begin + size)) << size << " " << at;
      }
    }
  }
}

TEST(ByteScan, FindsTheFirstBraceOrZeroByte) {
  for (const SearchCase& c : brace_cases()) {
    expect_finds(byte_scan_portable::find_brace_or_zero, c);
    expect_finds(find_brace_or_zero, c);
  }
}

// A brace or a zero byte in each place of a step, beside bytes one bit away
// from either: the step is copied whole and the mask marks that place alone.
TEST(ByteScan, CopiesAStepMarkingItsBracesAndZeroBytes) {
  using CopyStep = unsigned (*)(char*, const char*);
  for (const CopyStep copy_step : {CopyStep{byte_scan_portable::copy_step_marking_braces_or_zeros},
                                   CopyStep{copy_step_marking_braces_or_zeros}}) {
    for (std::size_t at = 0; at < BYTE_STEP; ++at) {
      for (const char marked : {'{', '\0'}) {
        // 'z' and 0x01 are a bit away from '{' and zero, 0xFB and 0x80 the high bit.
        std::string step = "za\x01\x80\xFBy\x7F;s[q}z\x02~\x01";
        step[at] = marked;
        std::string copy(BYTE_STEP, '\xEE');
        EXPECT_EQ(copy_step(copy.data(), step.data()), 1u << at) << at;
        EXPECT_EQ(copy, step) << at;
      }
    }
  }
}

// Every byte of a step, LF or not, in each position, with bytes around a LF
// that differ from it in one bit or in the high bit only.
TEST(ByteScan, MarksTheLineFeedsOfAStep) {
  const char others[] = {'\x0B', '\x08', '\x8A', '\x00', '\xFF', '\r'};
  for (std::size_t at = 0; at < BYTE_STEP; ++at) {
    for (char other : others) {
      std::string step(BYTE_STEP, other);
      step[at] = '\n';
      step[BYTE_STEP - 1 - at] = '\n';
      const unsigned expected = 1u << at | 1u << (BYTE_STEP - 1 - at);
      EXPECT_EQ(byte_scan_portable::line_feed_step_mask(step.data()), expected) << at;
      EXPECT_EQ(line_feed_step_mask(step.data()), expected) << at;
    }
  }
  const std::string none(BYTE_STEP, '\x8A');
  EXPECT_EQ(byte_scan_portable::line_feed_step_mask(none.data()), 0u);
  EXPECT_EQ(line_feed_step_mask(none.data()), 0u);
  const std::string all(BYTE_STEP, '\n');
  EXPECT_EQ(byte_scan_portable::line_feed_step_mask(all.data()), 0xFFFFu);
  EXPECT_EQ(line_feed_step_mask(all.data()), 0xFFFFu);
}

struct HexCase {
  const char* digits;  // eight bytes
  bool read;
  std::uint32_t value;
};

// Every digit and letter of either case in every place, and each kind of byte
// next to the digits' ranges that must stop the read.
TEST(ByteScan, ReadsTwoNumbersOfEightHexDigits) {
  std::vector<HexCase> cases = {
      {"00000000", true, 0},
      {"FFFFFFFF", true, 0xFFFFFFFF},
      {"ffffffff", true, 0xFFFFFFFF},
      {"01234567", true, 0x01234567},
      {"89ABCDEF", true, 0x89ABCDEF},
      {"89abcdef", true, 0x89ABCDEF},
      {"0000003F", true, 0x3F},
      {"DeadBeef", true, 0xDEADBEEF},
      {"/0000000", false, 0},
      {"0000000:", false, 0},
      {"000@0000", false, 0},
      {"0000G000", false, 0},
      {"000`0000", false, 0},
      {"00000g00", false, 0},
      {"0000 000", false, 0},
      {"0000000\xB0", false, 0},
      {"\xC1\x30\x30\x30\x30\x30\x30\x30", false, 0},
  };
  // Each case as the first number and as the second, the other one read.
  const HexCase other = {"0A1b2C3d", true, 0x0A1B2C3D};
  for (const HexCase& c : cases) {
    for (auto read : {byte_scan_portable::read_two_hex_numbers, read_two_hex_numbers}) {
      for (bool first : {true, false}) {
        std::uint32_t values[2] = {};
        EXPECT_EQ(read(first ? c.digits : other.digits, first ? other.digits : c.digits, values),
                  c.read)
            << c.digits;
        if (c.read) {
          EXPECT_EQ(values[first ? 0 : 1], c.value) << c.digits;
          EXPECT_EQ(values[first ? 1 : 0], other.value) << c.digits;
        }
      }
    }
  }
}

}  // namespace
