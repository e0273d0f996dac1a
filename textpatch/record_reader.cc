#include "textpatch/record_reader.h"

#include <cstring>

#include "textpatch/char_table.h"

std::int32_t lines_read = 0;

namespace {

constexpr char ENG_TEXT_MARKER[] = "[EngText]";
constexpr char RUS_TEXT_MARKER[] = "[RusText]";
constexpr char STRING_ID_MARKER[] = "[String_ID]";
constexpr char RECORD_END_MARKER[] = "[>>>]";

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

// Whether the line that begins at line begins with the marker; the bytes from
// line on as long as the marker must be readable. A marker holds no LF, so one
// that matches lies whole in the line.
template <std::size_t N>
bool line_begins_with(const char* line, const char (&marker)[N]) {
  return std::memcmp(line, marker, N - 1) == 0;
}

// Whether the line that begins at line ends the section: only that section's
// end marker counts. The bytes from line on as long as the longest marker must
// be readable.
inline bool ends_section_at(Section section, const char* line) {
  switch (section) {
    case ENGLISH:
      return line_begins_with(line, RUS_TEXT_MARKER);
    case TRANSLATION:
      return line_begins_with(line, STRING_ID_MARKER);
    case STRING_ID:
      return line_begins_with(line, RECORD_END_MARKER);
    case RECORD_END:
      return line_begins_with(line, ENG_TEXT_MARKER);
  }
  return false;
}

// As ends_section_at, for a line of any length.
bool ends_section(Section section, const TextLine& line) {
  // Markers hold no zero byte: none matches into the zeros behind a short line.
  char start[sizeof STRING_ID_MARKER] = {};
  std::memcpy(start, line.data, line.size < sizeof start ? line.size : sizeof start);
  return ends_section_at(section, start);
}

// Puts lines at out, moving them up: the bytes from lines_begin up to
// lines_end, less the CR of each CR LF pair among them, where the byte at
// lines_end counts as their next. Gives where they then end.
char* move_lines(char* out, const char* lines_begin, const char* lines_end) {
  const char* at = lines_begin;
  for (;;) {
    const void* carriage_return = std::memchr(at, '\r', static_cast<std::size_t>(lines_end - at));
    const char* run_end =
        carriage_return != nullptr ? static_cast<const char*>(carriage_return) : lines_end;
    const auto run = static_cast<std::size_t>(run_end - at);
    if (out != at) {
      std::memmove(out, at, run);
    }
    out += run;
    if (run_end == lines_end) {
      return out;
    }
    if (run_end[1] != '\n') {
      *out++ = '\r';
    }
    at = run_end + 1;
  }
}

// Puts lines behind a section's text, which ends at text_end, after a LF, as
// move_lines puts them. Gives where the text then ends. Lines without CRs that
// follow the text right away stay as they are.
inline char* gather(char* text_end, const char* lines_begin, const char* lines_end,
                    bool carriage_returns) {
  *text_end = '\n';
  if (!carriage_returns && text_end + 1 == lines_begin) {
    return const_cast<char*>(lines_end);
  }
  return move_lines(text_end + 1, lines_begin, lines_end);
}

// Where reading a record stands, and the texts of its sections so far.
struct RecordSections {
  Section section;
  SectionText translation;
  SectionText string_id;
};

// Each section that a marker line begins, the line_number-th of the file; the
// text of the translation and of the string id begins with the rest of it.
void begin_translation(BaseFile& file, RecordSections& sections, const TextLine& line,
                       std::int32_t line_number) {
  // From the translation's marker line on, the record stays in the buffer.
  file.keep_from = line.position;
  sections.translation = {line.position + sizeof RUS_TEXT_MARKER - 1, line.position + line.size,
                          line_number};
  sections.section = TRANSLATION;
}

void begin_string_id(RecordSections& sections, const TextLine& line, std::int32_t line_number) {
  sections.string_id = {line.position + sizeof STRING_ID_MARKER - 1, line.position + line.size,
                        line_number};
  sections.section = STRING_ID;
}

void begin_record_end(RecordSections& sections) {
  sections.section = RECORD_END;
}

// The line begins the next record: it is held for it.
void end_record() {
  line_pending = true;
}

// Moves on to the section that the line begins. Gives true when the line
// begins the next record instead: the record is read.
bool begin_next_section(BaseFile& file, RecordSections& sections, const TextLine& line,
                        std::int32_t line_number) {
  switch (sections.section) {
    case ENGLISH:
      begin_translation(file, sections, line, line_number);
      break;
    case TRANSLATION:
      begin_string_id(sections, line, line_number);
      break;
    case STRING_ID:
      begin_record_end(sections);
      break;
    case RECORD_END:
      end_record();
      return true;
  }
  return false;
}

std::string_view section_view(const BaseFile& file, const SectionText& text) {
  return {text_at(file.lines, text.begin), static_cast<std::size_t>(text.end - text.begin)};
}

// Gathers lines, as gather does, into a section's text.
inline void gather_into(SectionText& text, const TextLines& lines, const char* lines_begin,
                        const char* lines_end) {
  const char* gathered_to =
      gather(text_at(lines, text.end), lines_begin, lines_end, lines.carriage_returns_read);
  text.end = lines.buffer_position + static_cast<std::size_t>(gathered_to - lines.buffer);
}

// Gathers lines, as gather does, into the text of the section being read, if
// it is kept.
inline void gather_into_section(RecordSections& sections, const TextLines& lines,
                                const char* lines_begin, const char* lines_end) {
  if (sections.section == TRANSLATION) {
    gather_into(sections.translation, lines, lines_begin, lines_end);
  } else if (sections.section == STRING_ID) {
    gather_into(sections.string_id, lines, lines_begin, lines_end);
  }
}

// The whole lines of the buffer, walked through from line start to line start.
struct LineWalk {
  const char* buffer;
  LineFeedScan line_feeds;
  std::size_t begin;  // the line looked at
  std::int32_t line_count;
};

// Passes the lines up to the first that begins with the marker, and counts
// them and it; sets line_end to its LF and leaves begin at it. False when the
// bytes read end first: begin is then the first line not whole in them.
// Inlined at each section, so that the walk stays in registers.
template <std::size_t N>
[[gnu::always_inline]] inline bool pass_to_marker_line(LineWalk& walk, const char (&marker)[N],
                                                       std::size_t& line_end) {
  for (;;) {
    if (!next_line_feed(walk.line_feeds, line_end)) {
      return false;
    }
    ++walk.line_count;
    if (walk.buffer[walk.begin] == '[' && line_begins_with(walk.buffer + walk.begin, marker)) {
      return true;
    }
    walk.begin = line_end + 1;
  }
}

// The marker line that begins at the walk's line and ends at the LF at
// line_end; the walk goes on after it.
TextLine take_marker_line(LineWalk& walk, const TextLines& lines, std::size_t line_end) {
  const std::size_t begin = walk.begin;
  walk.begin = line_end + 1;
  return whole_line(lines, begin, line_end);
}

// Passes the lines of a kept section up to its end marker line, as
// pass_to_marker_line does, and gathers them into the section's text.
template <std::size_t N>
bool gather_to_marker_line(LineWalk& walk, const TextLines& lines, const char (&marker)[N],
                           SectionText& text, std::size_t& line_end) {
  const std::size_t lines_begin = walk.begin;
  const bool found = pass_to_marker_line(walk, marker, line_end);
  if (lines_begin < walk.begin) {
    // The LF before the line the walk stopped at is left out.
    gather_into(text, lines, lines.buffer + lines_begin, lines.buffer + walk.begin - 1);
  }
  return found;
}

// Reads the lines that lie whole in the buffer while the record goes on,
// section after section; gives true once it is read. A section's lines are
// only counted as they pass; its text is gathered when it ends or the whole
// lines run out.
bool read_sections_in_buffer(BaseFile& file, RecordSections& sections) {
  TextLines& lines = file.lines;
  LineWalk walk = {lines.buffer, start_line_feed_scan(lines, lines.next), lines.next,
                   file.line_count};
  std::size_t line_end = 0;
  bool record_read = false;
  switch (sections.section) {
    case ENGLISH:
      if (!pass_to_marker_line(walk, RUS_TEXT_MARKER, line_end)) {
        break;
      }
      begin_translation(file, sections, take_marker_line(walk, lines, line_end), walk.line_count);
      [[fallthrough]];
    case TRANSLATION:
      if (!gather_to_marker_line(walk, lines, STRING_ID_MARKER, sections.translation, line_end)) {
        break;
      }
      begin_string_id(sections, take_marker_line(walk, lines, line_end), walk.line_count);
      [[fallthrough]];
    case STRING_ID:
      if (!gather_to_marker_line(walk, lines, RECORD_END_MARKER, sections.string_id, line_end)) {
        break;
      }
      take_marker_line(walk, lines, line_end);
      begin_record_end(sections);
      [[fallthrough]];
    case RECORD_END:
      if (!pass_to_marker_line(walk, ENG_TEXT_MARKER, line_end)) {
        break;
      }
      take_marker_line(walk, lines, line_end);
      end_record();
      record_read = true;
  }
  lines.next = walk.begin;
  lines_read += walk.line_count - file.line_count;
  file.line_count = walk.line_count;
  return record_read;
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
  RecordSections record_sections = {};
  bool record_read = false;
  while (!record_read && !lines.ended) {
    if (read_sections_in_buffer(file, record_sections)) {
      break;
    }
    // A line that runs past the bytes read, or the last line of the file.
    const TextLine line = read_line(file);
    if (!ends_section(record_sections.section, line)) {
      gather_into_section(record_sections, lines, line.data, line.data + line.size);
      continue;
    }
    record_read = begin_next_section(file, record_sections, line, file.line_count);
    if (lines.ended) {
      // The file ended with that line: the next section takes no line, and
      // the line stays held.
      line_pending = true;
    }
  }
  const SectionText& translation = record_sections.translation;
  const SectionText& string_id = record_sections.string_id;
  record.translation_line_number = translation.line_number;
  record.string_id_line_number = string_id.line_number;
  // The record is whole once its "[>>>]" line is read, whether its end section
  // then stops at the next record or at the end of the file.
  if (record_sections.section < RECORD_END) {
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
