#include "textpatch/record_reader.h"

#include <cstring>

#include "textpatch/char_table.h"

std::int32_t lines_read = 0;

namespace {

const char ENG_TEXT_MARKER[] = "[EngText]";
const char RUS_TEXT_MARKER[] = "[RusText]";
const char STRING_ID_MARKER[] = "[String_ID]";
const char RECORD_END_MARKER[] = "[>>>]";

// Whether the last section stopped at a marker line, which the next section
// then begins with instead of reading. That next section is always a record's
// English section, whose text is dropped, so only the fact is kept, not the
// line: it holds across base files too.
bool line_pending = false;

// A section's text, gathered in place in the buffer.
struct SectionText {
  std::uint64_t begin;
  std::uint64_t end;
  std::int32_t line_number;  // of the section's marker line
};

TextLine read_line(BaseFile& file) {
  ++lines_read;
  ++file.line_count;
  return read_text_line(file.lines, file.keep_from);
}

// The sections of a record in their order; each ends before the first later
// line that begins with the next one's marker.
enum Section { ENGLISH, TRANSLATION, STRING_ID, RECORD_END };

template <std::size_t N>
bool begins_with(const TextLine& line, const char (&marker)[N]) {
  return line.size >= N - 1 && std::memcmp(line.data, marker, N - 1) == 0;
}

// Whether the line ends the section: only that section's end marker counts.
bool ends_section(Section section, const TextLine& line) {
  if (line.size == 0 || line.data[0] != '[') {
    return false;
  }
  switch (section) {
    case ENGLISH:
      return begins_with(line, RUS_TEXT_MARKER);
    case TRANSLATION:
      return begins_with(line, STRING_ID_MARKER);
    case STRING_ID:
      return begins_with(line, RECORD_END_MARKER);
    case RECORD_END:
      return begins_with(line, ENG_TEXT_MARKER);
  }
  return false;
}

// Puts a line at the end of a section's text, after a LF, moving it up to
// there where a CR lay between it and the line before.
void gather(const TextLines& lines, SectionText& text, const TextLine& line) {
  char* end = text_at(lines, text.end);
  *end = '\n';
  if (line.data != end + 1) {
    std::memmove(end + 1, line.data, line.size);
  }
  text.end += 1 + line.size;
}

// Keeps a line of the translation or the string id; the other sections' lines
// are dropped.
void gather_into(Section section, const TextLines& lines, SectionText& translation,
                 SectionText& string_id, const TextLine& line) {
  if (section == TRANSLATION) {
    gather(lines, translation, line);
  } else if (section == STRING_ID) {
    gather(lines, string_id, line);
  }
}

std::string_view section_view(const BaseFile& file, const SectionText& text) {
  return {text_at(file.lines, text.begin), static_cast<std::size_t>(text.end - text.begin)};
}

}  // namespace

BaseFile::~BaseFile() {
  close_base_file(*this);
}

bool open_base_file(BaseFile& file, const std::string& path, std::size_t buffer_size) {
  close_base_file(file);
  file.line_count = 0;
  file.keep_from = KEEP_NOTHING;
  return open_text_lines(file.lines, path, buffer_size);
}

bool read_record(BaseFile& file, BaseFileRecord& record, bool remap) {
  record.translated_text = {};
  TextLines& lines = file.lines;
  if (lines.ended) {
    return false;
  }
  // The English section begins with the held line, else with the next line;
  // its text is dropped, and so is the record end's: nothing of them is kept.
  file.keep_from = KEEP_NOTHING;
  if (line_pending) {
    line_pending = false;
  } else {
    read_line(file);
  }
  Section section = ENGLISH;
  SectionText translation = {};
  SectionText string_id = {};
  while (!lines.ended) {
    // The lines that lie whole in the buffer, on local copies of the state.
    char* const buffer = lines.buffer;
    const std::size_t filled = lines.filled;
    std::size_t next = lines.next;
    TextLine line = {};
    bool section_ended = false;
    while (next < filled) {
      const void* line_feed = std::memchr(buffer + next, '\n', filled - next);
      if (line_feed == nullptr) {
        break;
      }
      const auto end = static_cast<std::size_t>(static_cast<const char*>(line_feed) - buffer);
      line = whole_line(lines, next, end);
      next = end + 1;
      ++lines_read;
      ++file.line_count;
      if (ends_section(section, line)) {
        section_ended = true;
        break;
      }
      gather_into(section, lines, translation, string_id, line);
    }
    lines.next = next;
    if (!section_ended) {
      // A line that runs past the bytes read, or the last line of the file.
      line = read_line(file);
      if (!ends_section(section, line)) {
        gather_into(section, lines, translation, string_id, line);
        continue;
      }
    }
    // The line begins the next section, and is held for it.
    if (section == RECORD_END) {
      line_pending = true;
      break;
    }
    if (section == ENGLISH) {
      // From the translation's marker line on, the record stays in the buffer.
      file.keep_from = line.position;
      translation = {line.position + sizeof RUS_TEXT_MARKER - 1, line.position + line.size,
                     file.line_count};
    } else if (section == TRANSLATION) {
      string_id = {line.position + sizeof STRING_ID_MARKER - 1, line.position + line.size,
                   file.line_count};
    }
    section = static_cast<Section>(section + 1);
    if (lines.ended) {
      // The file ended with that line: the next section takes no line, and
      // the line stays held.
      line_pending = true;
      break;
    }
  }
  record.translation_line_number = translation.line_number;
  record.string_id_line_number = string_id.line_number;
  // The record is whole once its "[>>>]" line is read, whether its end section
  // then stops at the next record or at the end of the file.
  if (section < RECORD_END) {
    return false;
  }
  record.translated_text = section_view(file, translation);
  record.string_id_line = section_view(file, string_id);
  if (remap) {
    remap_bytes(text_at(lines, translation.begin), record.translated_text.size());
  }
  return true;
}

void close_base_file(BaseFile& file) {
  close_text_lines(file.lines);
}

void reset_record_reader() {
  line_pending = false;
  lines_read = 0;
}

bool record_reader_holds_line() {
  return line_pending;
}

RecordReaderState save_record_reader() {
  return {line_pending, lines_read};
}

void restore_record_reader(const RecordReaderState& state) {
  line_pending = state.line_pending;
  lines_read = state.lines_read;
}
