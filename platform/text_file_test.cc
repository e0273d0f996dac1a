/*
 * Writes raw bytes to a file in a test folder and compares them with what TextInputFile gives
 * back.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <iterator>

#include "testing/test_folder.h"

namespace {

std::string read_as_text(const std::string& raw) {
  TestFolder folder;
  write_file_bytes(folder.file("t.txt"), raw);
  TextInputFile in(folder.file("t.txt"));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TextFile, ReadsAsWindowsTextStreamsDo) {
  // Both members are std::string so that the case with a null byte keeps its 3 bytes.
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb", "a\rb"},
      {"a\r", "a\r"},
      {"\r\r\n", "\r\n"},
      {"\r\n\r\n", "\n\n"},
      {"a\nb", "a\nb"},
      {"ab\x1A"
       "cd\r\n",
       "ab"},
      {"\x1A", ""},
      {"a\r\x1A\n", "a\r"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_as_text(c.raw), c.text) << testing::PrintToString(c.raw);
  }
}

TEST(TextFile, JoinsCrLfAcrossItsReadChunks) {
  // Chunks are 16384 bytes: a CR at 16383 ends the first and one at 32767 the second, each with
  // its LF in the next chunk. At 16382 the pair closes a chunk, and at 16384 it opens one.
  for (std::size_t cr_at : {16382u, 16383u, 16384u, 32767u}) {
    std::string raw(cr_at, 'x');
    // The last CR has no byte after it and must stay.
    raw += "\r\ny\r";
    std::string text(cr_at, 'x');
    text += "\ny\r";
    EXPECT_EQ(read_as_text(raw), text) << cr_at;
  }
}

TEST(TextFile, LineReadsSetEndOfFileAsTheReaderExpects) {
  TestFolder folder;
  write_file_bytes(folder.file("t.txt"), "one\r\ntwo\n");
  TextInputFile in(folder.file("t.txt"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "one");
  std::getline(in, line);
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(in.eof()) << "the last LF is read, the end is not yet met";
  // This read finds no byte at all, so it empties line and sets the end-of-file state.
  std::getline(in, line);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(in.eof());
}

TEST(TextFile, MissingFileLeavesTheStreamFailed) {
  TestFolder folder;
  TextInputFile in(folder.file("absent.txt"));
  EXPECT_TRUE(in.fail());
  // Opening for reading must not create the file.
  EXPECT_FALSE(file_exists(folder.file("absent.txt")));
}

}  // namespace
