// Reads base files record by record.
//
// A record is four sections, each opened by its marker line: "[EngText]",
// "[RusText]", "[String_ID]" and "[>>>]". The reader holds the marker line at
// which a section stopped for the next call, across base files too.
#ifndef TEXTPATCH_RECORD_READER_H_
#define TEXTPATCH_RECORD_READER_H_

#include <cstdint>
#include <istream>
#include <string>

// Lines read from base files since the start of the run; never reset.
extern std::int32_t lines_read;

// Appends the lines of one section to out, each but the last followed by a LF.
// Gives true when it stopped at a line that begins with marker (that line is
// held for the next call), false when the stream reached its end.
bool read_until_marker(std::istream& stream, std::string& out, const char* marker);

// Where a record's markers stand: the values of lines_read when its
// "[RusText]" and "[String_ID]" lines were read, 0 for a marker not reached.
struct RecordLines {
  std::int32_t translation;
  std::int32_t string_id;
};

// Reads one whole record: its translation, passed through the character table
// when remap is set, and its string id line. Gives false when the stream ends
// before the record's "[RusText]", "[String_ID]" or "[>>>]" line. Fills lines
// when given, also for a record that the stream cuts off.
bool read_record(std::istream& stream, std::string& translated_text, std::string& string_id_line,
                 bool remap, RecordLines* lines = nullptr);

// Forgets the held line and the count, as at the start of a run.
void reset_record_reader();

// Whether the last call stopped at a marker line that the next call takes first.
bool record_reader_holds_line();

// The held line, its flag and the count, so that a read of its own can be
// undone and the run's reader goes on as if it had not happened.
struct RecordReaderState {
  std::string pending_line;
  bool line_pending;
  std::int32_t lines_read;
};
RecordReaderState save_record_reader();
void restore_record_reader(const RecordReaderState& state);

#endif  // TEXTPATCH_RECORD_READER_H_
