/*
 * Checks which records come out of small base files and how many lines are counted on the way.
 * Each test writes its bytes to a file in a test folder, opens it as a stream and compares the
 * translation, the string id and lines_read. The held marker line and the count live outside the
 * stream, so they carry over from one file to the next until reset_record_reader is called; some
 * tests rely on that.
 */
#include "textpatch/record_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/text_file.h"
#include "testing/test_folder.h"
#include "textpatch/char_table.h"

namespace {

struct Record {
  std::string text;
  std::string string_id;
  bool operator==(const Record& other) const {
    return text == other.text && string_id == other.string_id;
  }
};

// Found by GoogleTest through the type's namespace; PrintToString shows line feeds as escapes, so
// a text that begins with one can be told apart in a failure message.
void PrintTo(const Record& record, std::ostream* out) {
  *out << testing::PrintToString(record.text) << " / " << testing::PrintToString(record.string_id);
}

class RecordReaderTest : public testing::Test {
 protected:
  // The reader's state is global and would otherwise leak from one test into the next.
  void SetUp() override { reset_record_reader(); }

  // The running number gives each file of a test its own name, so opening a second one doesn't
  // overwrite the first.
  std::unique_ptr<TextInputFile> open_base_file(const std::string& bytes) {
    const std::string path = folder_.file("b" + std::to_string(files_++) + ".bse");
    write_file_bytes(path, bytes);
    return std::make_unique<TextInputFile>(path);
  }

  // Reads records as the patcher does: while the stream is not at its end.
  std::vector<Record> read_all(const std::string& bytes) {
    auto stream = open_base_file(bytes);
    std::vector<Record> records;
    while (!stream->eof()) {
      Record record;
      if (!read_record(*stream, record.text, record.string_id, false)) {
        // A record that the file cuts off is not added, so a case expects whole records only.
        break;
      }
      records.push_back(record);
    }
    return records;
  }

  TestFolder folder_;
  int files_ = 0;
};

TEST_F(RecordReaderTest, WorkedExample) {
  auto stream = open_base_file(
      "[EngText]Open the door\n[RusText]Otkroi dver\n[String_ID]000001A4 00000020\n[>>>]\n"
      "[EngText]Close the door\n[RusText]\nZakroi\ndver\n[String_ID]000001C4 00000018\n[>>>]\n");
  Record record;
  ASSERT_TRUE(read_record(*stream, record.text, record.string_id, false));
  EXPECT_EQ(record, (Record{"Otkroi dver", "000001A4 00000020"}));
  // The record's four lines and the next "[EngText]" line, at which its end section stopped.
  EXPECT_EQ(lines_read, 5);
  EXPECT_FALSE(stream->eof());

  Record second;
  ASSERT_TRUE(read_record(*stream, second.text, second.string_id, false));
  EXPECT_EQ(second, (Record{"\nZakroi\ndver", "000001C4 00000018"}));
  // Five more lines up to "[>>>]", as the first marker was already counted, and one empty read
  // behind the last LF: 5 + 5 + 1 = 11.
  EXPECT_EQ(lines_read, 11);
  EXPECT_TRUE(stream->eof());

  // At the end of the stream a call clears the text, but leaves the string id and the count as
  // they were.
  Record after_end{"stale", "kept"};
  EXPECT_FALSE(read_record(*stream, after_end.text, after_end.string_id, false));
  EXPECT_EQ(after_end, (Record{"", "kept"}));
  EXPECT_EQ(lines_read, 11);
}

TEST_F(RecordReaderTest, SectionsAndMarkers) {
  // A marker counts only at the start of a line, in its exact case, and when it is the one that
  // ends the current section; elsewhere it is kept as text. A file's first line is taken as the
  // English section's opening without being compared, so in the case that begins with "[RusText]"
  // everything up to the next "[RusText]" line is dropped.
  const struct {
    const char* what;
    std::string file;
    std::vector<Record> records;
  } cases[] = {
      {"empty file", "", {}},
      {"text after markers", "[EngText]e\n[RusText]t\n[String_ID]1 4\n[>>>]\n", {{"t", "1 4"}}},
      {"ids on the next line",
       "[EngText]\n[RusText]\nt\n[String_ID]\n1 4\n[>>>]",
       {{"\nt", "\n1 4"}}},
      {"blank line before the id",
       "[EngText]\n[RusText]t\n\n[String_ID]1 4\n[>>>]\n",
       {{"t\n", "1 4"}}},
      {"other markers are text",
       "[EngText]\n[RusText]a\n[EngText]b\n[>>>]c\n[String_ID]1 4\n[>>>]\n",
       {{"a\n[EngText]b\n[>>>]c", "1 4"}}},
      {"blank before marker, other case",
       "[EngText]\n[RusText]a\n [String_ID]x\n[string_id]y\n[String_ID]1 4\n[>>>]\n",
       {{"a\n [String_ID]x\n[string_id]y", "1 4"}}},
      {"last record without its end",
       "[EngText]\n[RusText]a\n[String_ID]1 4\n[>>>]\n"
       "[EngText]\n[RusText]b\n[String_ID]2 4\n",
       {{"a", "1 4"}}},
      {"first line begins with [RusText]",
       "[RusText]lost\n[String_ID]1 4\n[>>>]\n[EngText]\n[RusText]kept\n[String_ID]2 4\n[>>>]\n",
       {{"kept", "2 4"}}},
      {"first section shorter than its marker",
       "ab\n[RusText]t\n[String_ID]1 4\n[>>>]\n",
       {{"t", "1 4"}}},
      {"CR LF and end of text",
       "[EngText]\r\n[RusText]t\r\n[String_ID]1 4\r\n[>>>]\r\n\x1A[EngText]",
       {{"t", "1 4"}}},
  };
  for (const auto& c : cases) {
    // The case whose file ends in "[>>>]" without a LF leaves a held line, which the next case
    // would otherwise begin with.
    reset_record_reader();
    EXPECT_EQ(read_all(c.file), c.records) << c.what;
  }
}

TEST_F(RecordReaderTest, EmptyFileCountsOneLine) {
  auto stream = open_base_file("");
  Record record{"stale", ""};
  EXPECT_FALSE(read_record(*stream, record.text, record.string_id, false));
  EXPECT_EQ(record.text, "");
  EXPECT_EQ(lines_read, 1);
}

TEST_F(RecordReaderTest, CountGoesOnAcrossFiles) {
  const std::string record = "[EngText]\n[RusText]t\n[String_ID]1 4\n[>>>]\n";
  read_all(record);
  EXPECT_EQ(lines_read, 5) << "four lines and the empty read at the end";
  read_all(record + record);
  // Eight lines and the empty read at the end, on top of the 5 before.
  EXPECT_EQ(lines_read, 14);
}

TEST_F(RecordReaderTest, EndMarkerWithoutLineFeedIsHeldForTheNextFile) {
  EXPECT_EQ(read_all("[EngText]\n[RusText]a\n[String_ID]1 4\n[>>>]"),
            (std::vector<Record>{{"a", "1 4"}}));
  // There is no empty read here, as the stream ended with the "[>>>]" line itself.
  EXPECT_EQ(lines_read, 4);
  // The held [>>>] line opens the next file's first English section.
  EXPECT_EQ(read_all("[EngText]\n[RusText]b\n[String_ID]2 4\n[>>>]\n"),
            (std::vector<Record>{{"b", "2 4"}}));
  // The held line is not counted again: the second file adds its four lines and the empty read.
  // Its own "[EngText]" line is dropped as text of the section already open.
  EXPECT_EQ(lines_read, 9);
}

// The table maps t to T. The same letter stands in the translation and in the string id, which
// shows that only the translation is remapped.
TEST_F(RecordReaderTest, RemapsOnlyWhenAsked) {
  TestFolder folder;
  write_file_bytes(folder.file("pltab.txt"), "T\nt\n");
  ASSERT_EQ(load_char_table(folder.file("pltab.txt")), 1);
  auto stream = open_base_file("[EngText]t\n[RusText]t\n[String_ID]t\n[>>>]\n");
  Record record;
  ASSERT_TRUE(read_record(*stream, record.text, record.string_id, true));
  EXPECT_EQ(record, (Record{"T", "t"}));
}

}  // namespace
