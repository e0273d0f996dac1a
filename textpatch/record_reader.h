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

// Reads one whole record: its translation, passed through the character table
// when remap is set, and its string id line. Gives false when the stream ends
// before the record's "[RusText]", "[String_ID]" or "[>>>]" line.
bool read_record(std::istream& stream, std::string& translated_text, std::string& string_id_line,
                 bool remap);

// Forgets the held line and the count, as at the start of a run.
void reset_record_reader();

#endif  // TEXTPATCH_RECORD_READER_H_
