#include "textpatch/record_reader.h"

#include <algorithm>
#include <cstring>

#include "textpatch/char_table.h"

std::int32_t lines_read = 0;

namespace {

const char ENG_TEXT_MARKER[] = "[EngText]";
const char RUS_TEXT_MARKER[] = "[RusText]";
const char STRING_ID_MARKER[] = "[String_ID]";
const char RECORD_END_MARKER[] = "[>>>]";

std::string pending_line;
bool line_pending = false;

// The sections of the record being read; kept from record to record so that
// their memory is taken once, not per record.
struct Sections {
  std::string english;
  std::string translation;
  std::string string_id;
  std::string record_end;
};
Sections sections;

// The section's text with its marker cut off.
void assign_without_marker(std::string& out, const std::string& section, const char* marker) {
  out.assign(section, std::min(section.size(), std::strlen(marker)), std::string::npos);
}

}  // namespace

bool read_until_marker(std::istream& stream, std::string& out, const char* marker) {
  const std::size_t marker_length = std::strlen(marker);
  int lines_taken = 0;
  while (!stream.eof()) {
    ++lines_taken;
    if (!line_pending) {
      std::getline(stream, pending_line);
      pending_line += '\n';
      ++lines_read;
    }
    line_pending = false;
    if (lines_taken > 1 && pending_line.compare(0, marker_length, marker) == 0) {
      line_pending = true;
      out.pop_back();
      return true;
    }
    out += pending_line;
  }
  return false;
}

bool read_record(std::istream& stream, std::string& translated_text, std::string& string_id_line,
                 bool remap, RecordLines* lines) {
  RecordLines found = {0, 0};
  translated_text.clear();
  sections.english.clear();
  sections.translation.clear();
  sections.string_id.clear();
  sections.record_end.clear();
  bool whole = read_until_marker(stream, sections.english, RUS_TEXT_MARKER);
  if (whole) {
    found.translation = lines_read;
    whole = read_until_marker(stream, sections.translation, STRING_ID_MARKER);
  }
  if (whole) {
    found.string_id = lines_read;
    whole = read_until_marker(stream, sections.string_id, RECORD_END_MARKER);
  }
  if (lines != nullptr) {
    *lines = found;
  }
  if (!whole) {
    return false;
  }
  // The record is whole whether its end section stops at the next record or at
  // the end of the file.
  read_until_marker(stream, sections.record_end, ENG_TEXT_MARKER);
  // The English text and the record end are dropped.
  assign_without_marker(translated_text, sections.translation, RUS_TEXT_MARKER);
  assign_without_marker(string_id_line, sections.string_id, STRING_ID_MARKER);
  if (remap) {
    remap_text(translated_text);
  }
  return true;
}

bool record_reader_holds_line() {
  return line_pending;
}

RecordReaderState save_record_reader() {
  return {pending_line, line_pending, lines_read};
}

void restore_record_reader(const RecordReaderState& state) {
  pending_line = state.pending_line;
  line_pending = state.line_pending;
  lines_read = state.lines_read;
}

void reset_record_reader() {
  pending_line.clear();
  line_pending = false;
  lines_read = 0;
}
