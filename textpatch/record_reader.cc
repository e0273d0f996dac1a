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

// Moves on to the section that the line, the line_number-th of the file,
// begins. Gives true when the line begins the next record instead: the record
// is read, and the line is held for the next.
bool begin_next_section(BaseFile& file, RecordSections& sections, const TextLine& line,
                        std::int32_t line_number) {
  switch (sections.section) {
    case ENGLISH:
      // From the translation's marker line on, the record stays in the buffer.
      file.keep_from = line.position;
      sections.translation = {line.position + sizeof RUS_TEXT_MARKER - 1, line.position + line.size,
                              line_number};
      break;
    case TRANSLATION:
      sections.string_id = {line.position + sizeof STRING_ID_MARKER - 1, line.position + line.size,
                            line_number};
      break;
    case STRING_ID:
      break;
    case RECORD_END:
      line_pending = true;
      return true;
  }
  sections.section = static_cast<Section>(sections.section + 1);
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

// Gathers the whole lines of the buffer from lines_begin up to lines_end, both
// offsets of line starts; the LF before lines_end is left out.
inline void gather_whole_lines(RecordSections& sections, const TextLines& lines,
                               std::size_t lines_begin, std::size_t lines_end) {
  if (lines_begin < lines_end) {
    gather_into_section(sections, lines, lines.buffer + lines_begin, lines.buffer + lines_end - 1);
  }
}

// Reads the lines that lie whole in the buffer while the record goes on;
// gives true once it is read. A section's lines are only counted as they
// pass; its text is gathered when it ends or the whole lines run out. Its
// state stays in locals, as gathering writes bytes that could otherwise be
// any of it.
bool read_sections_in_buffer(BaseFile& file, RecordSections& sections) {
  TextLines& lines = file.lines;
  const char* const buffer = lines.buffer;
  std::size_t begin = lines.next;  // the line looked at
  std::size_t section_lines_begin = begin;
  const std::int32_t line_count_before = file.line_count;
  std::int32_t line_count = line_count_before;
  Section section = sections.section;
  bool record_read = false;
  LineFeedScan scan = start_line_feed_scan(lines, begin);
  std::size_t end = 0;
  while (next_line_feed(scan, end)) {
    ++line_count;
    // The bytes behind those read are zeros: a line that begins there is no marker.
    if (buffer[begin] == '[' && ends_section_at(section, buffer + begin)) {
      gather_whole_lines(sections, lines, section_lines_begin, begin);
      // The CR of a CR LF pair goes with the line end.
      const std::size_t size = end - begin - (end > begin && buffer[end - 1] == '\r' ? 1 : 0);
      const TextLine line = {lines.buffer + begin, size, lines.buffer_position + begin};
      begin = end + 1;
      if (begin_next_section(file, sections, line, line_count)) {
        record_read = true;
        break;
      }
      section = sections.section;
      section_lines_begin = begin;
      continue;
    }
    begin = end + 1;
  }
  if (!record_read) {
    gather_whole_lines(sections, lines, section_lines_begin, begin);
  }
  lines.next = begin;
  file.line_count = line_count;
  lines_read += line_count - line_count_before;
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
