#include "textpatch/record_reader.h"

#include <cstring>
#include <type_traits>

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
// that matches lies whole in the line. The marker is compared in two loads
// that may overlap, so that the test is a few instructions wherever it is made.
template <std::size_t N>
bool line_begins_with(const char* line, const char (&marker)[N]) {
  constexpr std::size_t SIZE = N - 1;
  static_assert(SIZE >= 4 && SIZE <= 16, "a marker is compared in two loads");
  using Part = std::conditional_t<SIZE >= 8, std::uint64_t, std::uint32_t>;
  const auto part_at = [](const char* bytes, std::size_t at) {
    Part part;
    std::memcpy(&part, bytes + at, sizeof part);
    return part;
  };
  return part_at(line, 0) == part_at(marker, 0) &&
         part_at(line, SIZE - sizeof(Part)) == part_at(marker, SIZE - sizeof(Part));
}

// Whether the line ends the section: only that section's end marker counts.
bool ends_section(Section section, const TextLine& line) {
  // Markers hold no zero byte: none matches into the zeros behind a short line.
  char start[sizeof STRING_ID_MARKER] = {};
  std::memcpy(start, line.data, line.size < sizeof start ? line.size : sizeof start);
  switch (section) {
    case ENGLISH:
      return line_begins_with(start, RUS_TEXT_MARKER);
    case TRANSLATION:
      return line_begins_with(start, STRING_ID_MARKER);
    case STRING_ID:
      return line_begins_with(start, RECORD_END_MARKER);
    case RECORD_END:
      return line_begins_with(start, ENG_TEXT_MARKER);
  }
  return false;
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

// Where reading a record stands, and the texts of its sections so far.
struct RecordSections {
  Section section;
  SectionText translation;
  SectionText string_id;
};

// The line begins the next record: it is held for it.
void end_record() {
  line_pending = true;
}

// Moves on to the section that the line, the line_number-th of the file,
// begins; the text of the translation and of the string id begins with the
// rest of it. Gives true when the line begins the next record instead: the
// record is read.
bool begin_next_section(BaseFile& file, RecordSections& sections, const TextLine& line,
                        std::int32_t line_number) {
  switch (sections.section) {
    case ENGLISH:
      // From the translation's marker line on, the record stays in the buffer.
      file.keep_from = line.position;
      sections.translation = {line.position + sizeof RUS_TEXT_MARKER - 1, line.position + line.size,
                              line_number};
      sections.section = TRANSLATION;
      break;
    case TRANSLATION:
      sections.string_id = {line.position + sizeof STRING_ID_MARKER - 1, line.position + line.size,
                            line_number};
      sections.section = STRING_ID;
      break;
    case STRING_ID:
      sections.section = RECORD_END;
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

// Puts a line at the end of a section's text, after a LF, moving it up to
// there where a CR lay between it and the line before. A line read alone has
// lost the CR of its own CR LF pair, and holds no other.
void gather(const TextLines& lines, SectionText& text, const TextLine& line) {
  char* end = text_at(lines, text.end);
  *end = '\n';
  if (line.data != end + 1) {
    std::memmove(end + 1, line.data, line.size);
  }
  text.end += 1 + line.size;
}

// Keeps a line of the translation or the string id; the other sections'
// lines are dropped.
void gather_into_section(RecordSections& sections, const TextLines& lines, const TextLine& line) {
  if (sections.section == TRANSLATION) {
    gather(lines, sections.translation, line);
  } else if (sections.section == STRING_ID) {
    gather(lines, sections.string_id, line);
  }
}

// Takes the CR of each CR LF pair out of a text that ends before a LF, in
// place; gives where it then ends. A text of one line can only have one
// before its end.
inline char* drop_carriage_returns(char* text, char* text_end, bool one_line) {
  if (one_line) {
    return text_end - (text_end > text && text_end[-1] == '\r' ? 1 : 0);
  }
  return move_lines(text, text, text_end);
}

// The whole lines of the buffer, walked through from line start to line start.
struct LineWalk {
  char* begin;              // the line looked at
  const char* end;          // of the bytes read
  std::int32_t line_count;  // of the lines passed
};

// Passes the lines up to the first that begins with the marker, and it, and
// counts them; sets marker_line to where that line begins. False when the bytes
// read end first: begin is then the first line not whole in them. Inlined at
// each section, so that the walk stays in registers.
template <std::size_t N>
[[gnu::always_inline]] inline bool pass_marker_line(LineWalk& walk, const char (&marker)[N],
                                                    char*& marker_line) {
  for (;;) {
    if (*walk.begin == '[' && line_begins_with(walk.begin, marker)) {
      // A marker line mostly holds the marker alone. Its bytes are no zeros:
      // they lie before the zeroed step behind the bytes read.
      const char* after_marker = walk.begin + N - 1;
      const char* line_end =
          *after_marker == '\n' ? after_marker : find_line_feed_in_steps(after_marker, walk.end);
      if (line_end == nullptr) {
        return false;
      }
      ++walk.line_count;
      marker_line = walk.begin;
      walk.begin = const_cast<char*>(line_end) + 1;
      return true;
    }
    const char* line_end = find_line_feed_in_steps(walk.begin, walk.end);
    if (line_end == nullptr) {
      return false;
    }
    ++walk.line_count;
    walk.begin = const_cast<char*>(line_end) + 1;
  }
}

// Reads a record that lies whole in the bytes read, from the second line of
// its English section on. Its lines are only counted as they pass, and its
// texts are taken where they lie: each runs from behind its marker to the LF
// before the next marker line, its lines already joined by their LFs, less
// the CR of each CR LF pair. Gives false, with nothing read, when the bytes
// read end first, unless the file ends with them after the record's "[>>>]"
// line.
bool read_record_in_buffer(BaseFile& file, BaseFileRecord& record) {
  TextLines& lines = file.lines;
  LineWalk walk = {lines.buffer + lines.next, lines.buffer + lines.filled, 0};
  // The record's marker lines, and the count of lines up to each and with it.
  char* translation_marker = nullptr;
  char* string_id_marker = nullptr;
  char* record_end_marker = nullptr;
  char* next_record_marker = nullptr;
  if (!pass_marker_line(walk, RUS_TEXT_MARKER, translation_marker)) {
    return false;
  }
  const std::int32_t translation_line = walk.line_count;
  if (!pass_marker_line(walk, STRING_ID_MARKER, string_id_marker)) {
    return false;
  }
  const std::int32_t string_id_line = walk.line_count;
  if (!pass_marker_line(walk, RECORD_END_MARKER, record_end_marker)) {
    return false;
  }
  const std::int32_t record_end_line = walk.line_count;
  bool next_record_begins = pass_marker_line(walk, ENG_TEXT_MARKER, next_record_marker);
  if (!next_record_begins) {
    if (!lines.file_ended) {
      return false;
    }
    // The bytes after the last LF are the file's last line, read as its end.
    // It may be shorter than the marker; zeros follow the bytes read.
    ++walk.line_count;
    next_record_begins = line_begins_with(walk.begin, ENG_TEXT_MARKER);
    walk.begin = lines.buffer + lines.filled;
    lines.ended = true;
  }
  char* const translation = translation_marker + sizeof RUS_TEXT_MARKER - 1;
  char* translation_end = string_id_marker - 1;
  char* const string_id = string_id_marker + sizeof STRING_ID_MARKER - 1;
  char* string_id_end = record_end_marker - 1;
  if (lines.carriage_returns_read) {
    translation_end =
        drop_carriage_returns(translation, translation_end, string_id_line - translation_line == 1);
    string_id_end =
        drop_carriage_returns(string_id, string_id_end, record_end_line - string_id_line == 1);
  }
  record.translated_text = {translation, static_cast<std::size_t>(translation_end - translation)};
  record.string_id_line = {string_id, static_cast<std::size_t>(string_id_end - string_id)};
  record.translation_line_number = file.line_count + translation_line;
  record.string_id_line_number = file.line_count + string_id_line;
  lines.next = static_cast<std::size_t>(walk.begin - lines.buffer);
  lines_read += walk.line_count;
  file.line_count += walk.line_count;
  if (next_record_begins) {
    end_record();
  }
  return true;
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
  if (!lines.ended && read_record_in_buffer(file, record)) {
    if (remap) {
      remap_bytes(const_cast<char*>(record.translated_text.data()), record.translated_text.size());
    }
    return true;
  }
  // A record that runs past the bytes read, or to the end of the file, is
  // read line by line.
  RecordSections record_sections = {};
  bool record_read = false;
  while (!record_read && !lines.ended) {
    const TextLine line = read_line(file);
    if (!ends_section(record_sections.section, line)) {
      gather_into_section(record_sections, lines, line);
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
