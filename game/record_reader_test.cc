/*
 * Checks how read_record cuts a file of marked sections into translated texts and string ids, and
 * what the reader carries from one call to the next. Each test writes bytes to a new file, opens
 * it and compares the records, line numbers or running line count. The reader holds a line it has
 * read ahead and keeps counting lines when a file is done, so the order of reads matters. Tests
 * that repeat their cases over several buffer sizes reset the reader before each run.
 */
#include "game/record_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/char_table.h"
#include "testing/test_folder.h"

namespace {

// An owning copy of the two texts of a record, so that whole vectors of records can be compared
// with EXPECT_EQ after further reads.
struct Record {
  std::string text;
  std::string string_id;
  bool operator==(const Record& other) const {
    return text == other.text && string_id == other.string_id;
  }
};

// Takes a record as read_record gives it; its texts live only until the next read.
bool read_one(RecordReader& reader, BaseFile& file, Record& record, bool remap) {
  BaseFileRecord read;
  // Seeds the id with the caller's value: a read past the end clears the text but leaves the id
  // alone, and the last test in WorkedExample sees "kept" come back.
  read.string_id_line = record.string_id;
  const bool whole = read_record(reader, file, read, remap);
  record.text = std::string(read.translated_text);
  record.string_id = std::string(read.string_id_line);
  return whole;
}

// Buffers from a few bytes, which refill and grow within every line, to the usual size.
const std::size_t BUFFER_SIZES[] = {1, 2, 3, 7, 16, TEXT_LINES_BUFFER_SIZE};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Record's namespace.
// PrintToString escapes line feeds and carriage returns, which would be hard to tell apart in a
// failure message.
void PrintTo(const Record& record, std::ostream* out) {
  *out << testing::PrintToString(record.text) << " / " << testing::PrintToString(record.string_id);
}

// GoogleTest builds a new fixture for each test, so reader_ starts fresh there, but within a test
// it stays the same across read_all calls.
class RecordReaderTest : public testing::Test {
 protected:
  // Returns void because ASSERT_TRUE needs that; a failed open leaves only this function.
  void open(BaseFile& file, const std::string& bytes,
            std::size_t buffer_size = TEXT_LINES_BUFFER_SIZE) {
    // A new name for each call, b0.bse, then b1.bse, keeps a later file from overwriting an
    // earlier one.
    const std::string path = folder_.file("b" + std::to_string(files_++) + ".bse");
    write_file_bytes(path, bytes);
    ASSERT_TRUE(open_base_file(file, system_files(), path, buffer_size));
  }

  // Reads records as the patcher does: while the file is not at its end.
  std::vector<Record> read_all(const std::string& bytes,
                               std::size_t buffer_size = TEXT_LINES_BUFFER_SIZE) {
    BaseFile file;
    open(file, bytes, buffer_size);
    std::vector<Record> records;
    while (!base_file_ended(file)) {
      Record record;
      // A false result means the record had no proper end, so what was read of it is dropped.
      if (!read_one(reader_, file, record, false)) {
        break;
      }
      records.push_back(record);
    }
    return records;
  }

  RecordReader reader_;
  TestFolder folder_;
  int files_ = 0;
};

TEST_F(RecordReaderTest, WorkedExample) {
  BaseFile file;
  open(file,
       "[EngText]Open the door\n[RusText]Otkroi dver\n[String_ID]000001A4 00000020\n[>>>]\n"
       "[EngText]Close the door\n[RusText]\nZakroi\ndver\n[String_ID]000001C4 00000018\n[>>>]\n");
  BaseFileRecord record;
  ASSERT_TRUE(read_record(reader_, file, record, false));
  EXPECT_EQ(record.translated_text, "Otkroi dver");
  EXPECT_EQ(record.string_id_line, "000001A4 00000020");
  EXPECT_EQ(record.translation_line_number, 2);
  EXPECT_EQ(record.string_id_line_number, 3);
  // Four lines make up the record; the fifth is the next [EngText] line, read ahead and held.
  EXPECT_EQ(reader_.lines_read, 5);
  EXPECT_FALSE(base_file_ended(file));

  ASSERT_TRUE(read_record(reader_, file, record, false));
  // The marker line has no text of its own, but its line feed still counts as part of the section.
  EXPECT_EQ(record.translated_text, "\nZakroi\ndver");
  EXPECT_EQ(record.string_id_line, "000001C4 00000018");
  EXPECT_EQ(record.translation_line_number, 6);
  EXPECT_EQ(record.string_id_line_number, 9);
  EXPECT_EQ(reader_.lines_read, 11);
  EXPECT_TRUE(base_file_ended(file));

  Record after_end{"stale", "kept"};
  EXPECT_FALSE(read_one(reader_, file, after_end, false));
  EXPECT_EQ(after_end, (Record{"", "kept"}));
  EXPECT_EQ(reader_.lines_read, 11);
}

TEST_F(RecordReaderTest, LineNumbersCountLineFeedsOnly) {
  for (const std::size_t buffer_size : BUFFER_SIZES) {
    // The line numbers expected below are absolute, so the count must start from zero for each
    // buffer size.
    reader_ = {};
    BaseFile file;
    // A lone CR ends no line; a CR LF pair ends one.
    open(file,
         "[EngText]a\rb\r\n\r\n[RusText]x\ry\r\nz\r\n[String_ID]\r\n1 4\r\n[>>>]\r\n"
         "[EngText]\n[RusText]t\n[String_ID]2 4\n[>>>]",
         buffer_size);
    BaseFileRecord record;
    ASSERT_TRUE(read_record(reader_, file, record, false)) << buffer_size;
    // The lone CR stays in the text, while the CR LF inside the section comes out as a single line
    // feed.
    EXPECT_EQ(record.translated_text, "x\ry\nz");
    EXPECT_EQ(record.string_id_line, "\n1 4");
    EXPECT_EQ(record.translation_line_number, 3) << buffer_size;
    EXPECT_EQ(record.string_id_line_number, 5) << buffer_size;
    ASSERT_TRUE(read_record(reader_, file, record, false)) << buffer_size;
    EXPECT_EQ(record.translated_text, "t");
    EXPECT_EQ(record.translation_line_number, 9) << buffer_size;
    EXPECT_EQ(record.string_id_line_number, 10) << buffer_size;
  }
}

TEST_F(RecordReaderTest, SectionsAndMarkers) {
  // With a fresh reader a file's first line is not tested as a marker. In the case that begins
  // with [RusText], the English section therefore runs on to "[RusText]kept", swallowing the first
  // record's id and end marker, and only the second record comes out.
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
    for (const std::size_t buffer_size : BUFFER_SIZES) {
      // A line held from the run before would otherwise open this run's first English section.
      reader_ = {};
      EXPECT_EQ(read_all(c.file, buffer_size), c.records) << c.what << ", buffer " << buffer_size;
    }
  }
}

TEST_F(RecordReaderTest, EmptyFileCountsOneLine) {
  BaseFile file;
  open(file, "");
  Record record{"stale", ""};
  EXPECT_FALSE(read_one(reader_, file, record, false));
  EXPECT_EQ(record.text, "");
  // The one read that finds no bytes counts as a line too.
  EXPECT_EQ(reader_.lines_read, 1);
}

TEST_F(RecordReaderTest, CountGoesOnAcrossFiles) {
  const std::string record = "[EngText]\n[RusText]t\n[String_ID]1 4\n[>>>]\n";
  read_all(record);
  EXPECT_EQ(reader_.lines_read, 5) << "four lines and the empty read at the end";
  read_all(record + record);
  // The 5 from before, eight lines and one more empty read: 5 + 8 + 1 = 14.
  EXPECT_EQ(reader_.lines_read, 14);
}

TEST_F(RecordReaderTest, EndMarkerWithoutLineFeedIsHeldForTheNextFile) {
  EXPECT_EQ(read_all("[EngText]\n[RusText]a\n[String_ID]1 4\n[>>>]"),
            (std::vector<Record>{{"a", "1 4"}}));
  // The file ends right at [>>>], so no empty read follows, unlike the 5 for the same four lines
  // closed by a line feed.
  EXPECT_EQ(reader_.lines_read, 4);
  // The held [>>>] line opens the next file's first English section.
  EXPECT_EQ(read_all("[EngText]\n[RusText]b\n[String_ID]2 4\n[>>>]\n"),
            (std::vector<Record>{{"b", "2 4"}}));
  // Four more lines and the empty read: 4 + 4 + 1 = 9.
  EXPECT_EQ(reader_.lines_read, 9);
}

TEST_F(RecordReaderTest, FileEndingAtAMarkerLineHoldsItForTheNextFile) {
  const std::string record = "[EngText]\n[RusText]a\n[String_ID]1 4\n[>>>]\n";
  // Both endings stop inside the second record, one in its text and one in its id, so only the
  // first record is whole.
  for (const char* last_line : {"[EngText]\n[RusText]b", "[EngText]\n[RusText]b\n[String_ID]2 4"}) {
    reader_ = {};
    EXPECT_EQ(read_all(record + last_line), (std::vector<Record>{{"a", "1 4"}})) << last_line;
    // The held line opens the next file's English section, so its first line is
    // tested as a marker.
    EXPECT_EQ(read_all("[RusText]kept\n[String_ID]3 4\n[>>>]\n"),
              (std::vector<Record>{{"kept", "3 4"}}))
        << last_line;
  }
}

TEST_F(RecordReaderTest, LineHeldWhenAFileIsClosedEarlyOpensTheNextFile) {
  BaseFile first;
  open(first, "[EngText]\n[RusText]a\n[String_ID]1 4\n[>>>]\n[EngText]rest\n[RusText]b\n");
  Record record;
  ASSERT_TRUE(read_one(reader_, first, record, false));
  // The held line belongs to reader_, not to the file, so closing the file does not drop it.
  close_base_file(first);
  // The held [EngText] line goes first, so the next file's first line is
  // tested as a marker and its record is not lost.
  EXPECT_EQ(read_all("[RusText]kept\n[String_ID]2 4\n[>>>]\n"),
            (std::vector<Record>{{"kept", "2 4"}}));
}

TEST_F(RecordReaderTest, OneBaseFileObjectReadsOneFileAfterAnother) {
  BaseFile file;
  open(file, "[EngText]\n[RusText]a\n[String_ID]1 4\n[>>>]\n[EngText]\n[RusText]b\n");
  Record record;
  ASSERT_TRUE(read_one(reader_, file, record, false));
  close_base_file(file);
  // Nothing of the first file's bytes, left in the buffer, is read again.
  open(file, "[RusText]kept\n[String_ID]2 4\n[>>>]\n");
  ASSERT_TRUE(read_one(reader_, file, record, false));
  EXPECT_EQ(record, (Record{"kept", "2 4"}));
  // Five reads from the first file, counting the held [EngText] line, then three lines and the
  // empty read from the second.
  EXPECT_EQ(reader_.lines_read, 9);
}

TEST_F(RecordReaderTest, RemapsOnlyWhenAsked) {
  TestFolder folder;
  write_file_bytes(folder.file("pltab.txt"), "T\nt\n");
  CharTable table;
  ASSERT_TRUE(read_char_table(table, system_files(), folder.file("pltab.txt")).opened);
  // The reader keeps only a pointer, so the table must outlive the reads that remap.
  reader_.char_table = &table;
  BaseFile file;
  open(file, "[EngText]t\n[RusText]t\n[String_ID]t\n[>>>]\n");
  Record record;
  ASSERT_TRUE(read_one(reader_, file, record, true));
  // The same letter stands in both sections: it is remapped in the translated text, while the id
  // keeps its bytes.
  EXPECT_EQ(record, (Record{"T", "t"}));
}

}  // namespace
