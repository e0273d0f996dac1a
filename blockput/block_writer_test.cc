/*
 * Checks argument parsing and block copying directly, without starting the program. Each spelling
 * of a number goes through the parser and its fields are compared one at a time. The copy runs
 * between two real files: a helper writes the source, copies, closes both streams and hands back
 * the result together with the destination's bytes.
 */
#include "blockput/block_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_folder.h"

namespace {

TEST(ParseHexArgument, ReadsEverySpelling) {
  const struct {
    const char* text;
    bool read;
    bool too_large;
    bool negative;
    std::uint32_t value;
  } cases[] = {
      {"1a0", true, false, false, 0x1A0},
      {"1A0", true, false, false, 0x1A0},
      {"0x1A0", true, false, false, 0x1A0},
      {"0X1a0", true, false, false, 0x1A0},
      {"+1a0", true, false, false, 0x1A0},
      {"1a0L", true, false, false, 0x1A0},
      {"1a0zz", true, false, false, 0x1A0},
      {"  \t1a0", true, false, false, 0x1A0},
      {"0", true, false, false, 0},
      {"00x5", true, false, false, 0},
      {"000000001A0", true, false, false, 0x1A0},
      {"0x00000000FFFFFFFF", true, false, false, 0xFFFFFFFF},
      {"123456789", true, true, false, 0x23456789},
      {"100000000", true, true, false, 0},
      {"fedcba9876543210", true, true, false, 0x76543210},
      {"-1", true, false, true, 0xFFFFFFFF},
      {"-0x10", true, false, true, 0xFFFFFFF0},
      {"-0", true, false, true, 0},
      {"", false, false, false, 0},
      {"x", false, false, false, 0},
      {"0x", false, false, false, 0},
      {"0xg", false, false, false, 0},
      {"-", false, false, true, 0},
      {"+", false, false, false, 0},
      {"zz", false, false, false, 0},
  };
  for (const auto& c : cases) {
    const HexArgument argument = parse_hex_argument(c.text);
    EXPECT_EQ(argument.read, c.read) << '"' << c.text << '"';
    // Without a digit the value is not to be used, so only read is compared. For "123456789" the
    // ninth digit finds 0x12345678 with its top four bits in use: too_large is set, the 1 is
    // shifted out and 0x23456789 stays.
    if (c.read) {
      EXPECT_EQ(argument.too_large, c.too_large) << c.text;
      EXPECT_EQ(argument.negative, c.negative) << c.text;
      EXPECT_EQ(argument.value, c.value) << c.text;
    }
  }
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 1.
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  }
  return bytes;
}

struct CopyOutcome {
  CopyResult result;
  std::string written;
};

CopyOutcome copy(const std::string& source_bytes, std::uint32_t count) {
  TestFolder folder;
  write_file_bytes(folder.file("source"), source_bytes);
  std::FILE* source = std::fopen(folder.file("source").c_str(), "rb");
  std::FILE* destination = std::fopen(folder.file("destination").c_str(), "wb");
  const CopyResult result = copy_block(source, destination, count);
  std::fclose(source);
  // Closing flushes the stream's buffer, so this must come before the destination is read back.
  std::fclose(destination);
  return {result, read_file_bytes(folder.file("destination"))};
}

TEST(CopyBlock, MovesChunksOf65535Bytes) {
  const std::string block = pattern(0x20000);
  // 0x20000 is 131072 bytes: two chunks of 65535 and one of 2.
  const CopyOutcome whole = copy(block, 0x20000);
  EXPECT_EQ(whole.result, CopyResult::Copied);
  EXPECT_TRUE(whole.written == block);

  // One byte short of the third chunk of two bytes: the first two chunks are
  // written, the third is not, and nothing unread is written.
  const CopyOutcome short_source = copy(block.substr(0, 2 * 65535 + 1), 0x20000);
  EXPECT_EQ(short_source.result, CopyResult::ReadFailed);
  EXPECT_EQ(short_source.written.size(), 2u * 65535);
  EXPECT_TRUE(short_source.written == block.substr(0, 2 * 65535));

  EXPECT_EQ(copy(block, 0).written, "");
}

}  // namespace
