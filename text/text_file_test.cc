/*
 * Holds the line reader to what a Windows text stream would give, mostly by writing bytes to a
 * scratch file and comparing the lines read back. Two ways of splitting a file meet here: lines_of
 * drains it through open_text_lines and read_text_line, while stream_lines_of works out the same
 * list from the raw bytes with getline, so that neither shares the other's handling of CR LF and
 * 0x1A. Buffers of a few bytes make lines outgrow the buffer; the default size has room for each
 * of these files.
 */
#include "text/text_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "testing/test_folder.h"

namespace {

// The lines of a file as the line reader gives them, each with whether it was the last.
std::vector<std::pair<std::string, bool>> lines_of(const std::string& path,
                                                   std::size_t buffer_size) {
  TextLines lines;
  EXPECT_TRUE(open_text_lines(lines, system_files(), path, buffer_size));
  std::vector<std::pair<std::string, bool>> taken;
  // The read that sets ended still gives a line, so the line is taken before the flag is tested:
  // an empty file yields one empty line marked as last.
  while (!lines.ended) {
    const TextLine line = read_text_line(lines, KEEP_NOTHING);
    taken.emplace_back(std::string(line.data, line.size), lines.ended);
  }
  return taken;
}

// The file's text as its lines give it, rejoined by their LFs.
std::string read_as_text(const std::string& raw, std::size_t buffer_size = 0x10000) {
  TestFolder folder;
  write_file_bytes(folder.file("t.txt"), raw);
  std::string text;
  for (const auto& line : lines_of(folder.file("t.txt"), buffer_size)) {
    // A line that ended at a LF gets it back, the last one does not: "a\nb" gives "a" and "b", and
    // stays without a LF at its end.
    text += line.first + (line.second ? "" : "\n");
  }
  return text;
}

TEST(TextFile, ReadsAsWindowsTextStreamsDo) {
  // In "\r\r\n" one CR stays, and so does a CR before 0x1A, as the LF behind that byte is no
  // longer text. The literal is split after \x1A because the escape would otherwise take c and d
  // as further hexadecimal digits.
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

// The lines that getline takes from the text that a Windows text stream
// reads from the bytes: CR LF as LF, nothing from 0x1A on.
std::vector<std::pair<std::string, bool>> stream_lines_of(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size() && raw[i] != '\x1A'; ++i) {
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) {
      text += raw[i];
    }
  }
  std::istringstream in(text);
  std::vector<std::pair<std::string, bool>> taken;
  std::string line;
  // getline sets eof only when it runs out of bytes before a LF: after "a\n" a second call empties
  // line and sets it, which gives the empty last line that the reader gives too.
  while (!in.eof()) {
    std::getline(in, line);
    taken.emplace_back(line, in.eof());
  }
  return taken;
}

TEST(TextFile, LineReaderTakesTheLinesThatTheStreamGives) {
  const std::string files[] = {
      "",
      "\n",
      "a",
      "a\r\nb\r\n",
      "a\rb\r",
      "\r\r\n\r",
      "one\ntwo\nthree",
      "ab\x1A"
      "cd\r\n",
      "a\r\x1A\n",
      std::string("a\0b\r\n\0", 7),
      std::string(300, 'x') + "\r\n\r\n" + std::string(200, 'y') + "\r",
  };
  TestFolder folder;
  for (const std::string& raw : files) {
    write_file_bytes(folder.file("t.txt"), raw);
    const auto expected = stream_lines_of(raw);
    // The longest line has 300 bytes before its CR LF, so the buffer must grow for it at each size
    // but the last.
    for (const std::size_t buffer_size : {1u, 2u, 3u, 5u, 64u, 0x10000u}) {
      EXPECT_EQ(lines_of(folder.file("t.txt"), buffer_size), expected)
          << testing::PrintToString(raw) << ", buffer " << buffer_size;
    }
  }
}

TEST(TextFile, LineReaderKeepsWhatItIsAskedToKeep) {
  TestFolder folder;
  std::string raw;
  for (int i = 0; i < 50; ++i) {
    raw += "line " + std::to_string(i) + "\r\n";
  }
  write_file_bytes(folder.file("t.txt"), raw);
  TextLines lines;
  ASSERT_TRUE(open_text_lines(lines, system_files(), folder.file("t.txt"), 4));
  read_text_line(lines, KEEP_NOTHING);
  TextLine kept = read_text_line(lines, KEEP_NOTHING);
  kept.data[0] = 'L';  // kept lines may be changed where they lie
  for (int i = 2; i < 50; ++i) {
    // Naming kept.position in each read holds all bytes from offset 8 on, the start of the second
    // line, though the buffer began with room for four.
    const TextLine line = read_text_line(lines, kept.position);
    EXPECT_EQ(std::string(line.data, line.size), "line " + std::to_string(i)) << i;
  }
  // The line is looked up again by its file position, because kept.data may point to where the
  // bytes lay before the buffer made room.
  EXPECT_EQ(std::string(text_at(lines, kept.position), kept.size), "Line 1");
}

TEST(TextFile, LineReaderOpensOnlyRegularFiles) {
  TestFolder folder;
  TextLines lines;
  EXPECT_FALSE(open_text_lines(lines, system_files(), folder.file("absent.txt")));
  EXPECT_FALSE(file_exists(folder.file("absent.txt")));
  EXPECT_FALSE(open_text_lines(lines, system_files(), folder.path()));
  // A failed open leaves ended set, so a loop that reads until ended stops at once.
  EXPECT_TRUE(lines.ended);
}

TEST(TextFile, JoinsCrLfAcrossItsReadChunks) {
  // With 15 x's the CR is byte 15, the last that fits in a buffer of 16, and its LF is byte 16;
  // with 31 the same happens one buffer further on. The CR after y has no LF and must stay.
  for (std::size_t cr_at : {14u, 15u, 16u, 31u}) {
    std::string raw(cr_at, 'x');
    raw += "\r\ny\r";
    std::string text(cr_at, 'x');
    text += "\ny\r";
    EXPECT_EQ(read_as_text(raw, 16), text) << cr_at;
  }
}

TEST(TextFile, LineReadsSetEndOfFileAsTheReaderExpects) {
  TestFolder folder;
  write_file_bytes(folder.file("t.txt"), "one\r\ntwo\n");
  TextLines lines;
  ASSERT_TRUE(open_text_lines(lines, system_files(), folder.file("t.txt")));
  TextLine line = read_text_line(lines, KEEP_NOTHING);
  EXPECT_EQ(std::string(line.data, line.size), "one");
  line = read_text_line(lines, KEEP_NOTHING);
  EXPECT_EQ(std::string(line.data, line.size), "two");
  EXPECT_FALSE(lines.ended) << "the last LF is read, the end is not yet met";
  // Nothing follows the last LF, so this read gives an empty line and sets ended; a blank line
  // within the file would leave ended false.
  line = read_text_line(lines, KEEP_NOTHING);
  EXPECT_EQ(line.size, 0u);
  EXPECT_TRUE(lines.ended);
}

TEST(TextFile, TextOfWholeLinesLosesTheCrOfEachPair) {
  const struct {
    std::string text;  // up to a LF that follows it
    std::string read;
  } cases[] = {
      {"a\r\nb\r", "a\nb"}, {"a\rb\r\r\n\r", "a\rb\r\n"},
      {"\r", ""},           {"\r\r", "\r"},
      {"ab", "ab"},         {"", ""},
  };
  for (const auto& c : cases) {
    // The byte at end counts as a LF, so the text is given one there, outside the size passed on:
    // the last CR of "\r\r" then belongs to a pair and goes.
    std::string text = c.text + "\n";
    char* end = drop_pair_carriage_returns(text.data(), text.data() + c.text.size());
    EXPECT_EQ(std::string(text.data(), end), c.read) << testing::PrintToString(c.text);
  }
}

}  // namespace

TEST(TextFile, GoesBackToTheStartOnlyWhenTheBufferHoldsTheWholeFile) {
  TestFolder folder;
  write_file_bytes(folder.file("t.txt"), "one\r\ntwo\rthree\nfour\x1A after the end");
  // The file has 34 bytes: 64 hold it whole, 4 do not.
  for (const std::size_t buffer_size : {std::size_t{4}, std::size_t{64}}) {
    TextLines lines;
    ASSERT_TRUE(open_text_lines(lines, system_files(), folder.file("t.txt"), buffer_size));
    if (buffer_size == 4) {
      // The first line, longer than the buffer, grows it: it holds the file's
      // start, and not yet its end.
      read_text_line(lines, KEEP_NOTHING);
      EXPECT_FALSE(rewind_text_lines(lines));
    }
    std::vector<std::string> first;
    while (!lines.ended) {
      const TextLine line = read_text_line(lines, KEEP_NOTHING);
      first.emplace_back(line.data, line.size);
    }
    const bool whole = buffer_size == 64;
    ASSERT_EQ(rewind_text_lines(lines), whole) << buffer_size;
    if (!whole) {
      continue;
    }
    std::vector<std::string> again;
    // This loop runs only if going back also cleared ended; otherwise again would stay empty and
    // differ from first.
    while (!lines.ended) {
      const TextLine line = read_text_line(lines, KEEP_NOTHING);
      again.emplace_back(line.data, line.size);
    }
    EXPECT_EQ(again, first);
    EXPECT_EQ(first, (std::vector<std::string>{"one", "two\rthree", "four"}));
  }
}
