#include "textpatch/record_reader.h"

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

void cut_marker(std::string& section, const char* marker) {
  section.erase(0, std::strlen(marker));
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
                 bool remap) {
  translated_text.clear();
  std::string english;
  std::string translation;
  std::string string_id;
  std::string record_end;
  if (!read_until_marker(stream, english, RUS_TEXT_MARKER) ||
      !read_until_marker(stream, translation, STRING_ID_MARKER) ||
      !read_until_marker(stream, string_id, RECORD_END_MARKER)) {
    return false;
  }
  // The record is whole whether its end section stops at the next record or at
  // the end of the file.
  read_until_marker(stream, record_end, ENG_TEXT_MARKER);
  cut_marker(string_id, STRING_ID_MARKER);
  cut_marker(english, ENG_TEXT_MARKER);
  cut_marker(translation, RUS_TEXT_MARKER);
  translated_text = std::move(translation);
  string_id_line = std::move(string_id);
  if (remap) {
    remap_text(translated_text);
  }
  return true;
}

void reset_record_reader() {
  pending_line.clear();
  line_pending = false;
  lines_read = 0;
}
