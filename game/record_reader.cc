#include "game/record_reader.h"

#include <cassert>
#include <cstring>
#include <type_traits>

#include "game/char_table.h"

namespace {

constexpr const std::string_view* MARKERS = RECORD_MARKERS;

// Whether the line that begins at line begins with the marker that ends the
// section; the bytes from line on as long as the marker must be readable. A
// marker holds no LF, so one that matches lies whole in the line. The marker
// is compared in two loads that may overlap, so that the test is a few
// instructions wherever it is made.
template <RecordSection SECTION>
bool line_ends_section(const char* line) {
  constexpr std::string_view MARKER = MARKERS[next_section(SECTION)];
  constexpr std::size_t SIZE = MARKER.size();
  static_assert(SIZE >= 4 && SIZE <= 16, "a marker is compared in two loads");
  using Part = std::conditional_t<SIZE >= 8, std::uint64_t, std::uint32_t>;
  const auto part_at = [](const char* bytes, std::size_t at) {
    Part part;
    std::memcpy(&part, bytes + at, sizeof part);
    return part;
  };
  return part_at(line, 0) == part_at(MARKER.data(), 0) &&
         part_at(line, SIZE - sizeof(Part)) == part_at(MARKER.data(), SIZE - sizeof(Part));
}

// Whether a line read alone ends the section.
bool line_ends_section(RecordSection section, const TextLine& line) {
  // Markers hold no zero byte: none matches into the zeros behind a short line.
  char start[16] = {};
  std::memcpy(start, line.data, line.size < sizeof start ? line.size : sizeof start);
  switch (section) {
    case ENGLISH_SECTION:
      return line_ends_section<ENGLISH_SECTION>(start);
    case TRANSLATION_SECTION:
      return line_ends_section<TRANSLATION_SECTION>(start);
    case STRING_ID_SECTION:
      return line_ends_section<STRING_ID_SECTION>(start);
    case RECORD_END_SECTION:
      return line_ends_section<RECORD_END_SECTION>(start);
  }
  return false;
}

// Where the marker lines of a record lie in the buffer, each by the section
// it begins, and their numbers in the file, counted from 1.
struct MarkerLines {
  char* line[4];
  std::int32_t number[4];
};

// How far reading one record line by line has come: the section it is in,
// where the marker lines of the sections begun so far lie, and the lines it
// took.
struct RecordWalk {
  RecordSection section;
  bool record_read;          // the next record's first line is met
  bool stopped_at_marker;    // the last line taken ends its section
  std::int32_t lines_taken;  // read from the file in this call
  // Where the marker lines begin in the buffer, which may move as more is read.
  std::size_t marker_line[4];
  std::int32_t marker_line_number[4];
};

// The line at marker_line in the buffer, the line_number-th of the file and
// the walk's last line taken, ends the section ENDED: the walk moves on to the
// next section, or, at the next record's line, is done.
template <RecordSection ENDED>
void end_section(BaseFile& file, RecordWalk& walk, std::size_t marker_line,
                 std::int32_t line_number) {
  constexpr RecordSection BEGUN = next_section(ENDED);
  walk.stopped_at_marker = true;
  if constexpr (BEGUN == ENGLISH_SECTION) {
    walk.record_read = true;
  } else {
    if constexpr (BEGUN == TRANSLATION_SECTION) {
      // From the translation's marker line on, the record stays in the buffer.
      file.keep_from = file.lines.buffer_position + marker_line;
    }
    walk.section = BEGUN;
    walk.marker_line[BEGUN] = marker_line;
    walk.marker_line_number[BEGUN] = line_number;
  }
}

// The whole lines of the buffer, walked through from line start to line start.
struct LineWalk {
  char* begin;              // the line looked at
  const char* end;          // of the bytes read
  std::int32_t line_count;  // of the lines passed
};

// Passes the lines up to the first that ends the section, and it, and counts
// them; sets marker_line to where that line begins. False when the bytes read
// end first: begin is then the first line not whole in them. Inlined at each
// section, so that the walk stays in registers.
template <RecordSection SECTION>
[[gnu::always_inline]] inline bool pass_marker_line(LineWalk& walk, char*& marker_line) {
  // Lines are looked at a step at a time, up to a step past the bytes read:
  // the zeroed step behind them shows neither a LF nor a marker.
  for (;;) {
    if (*walk.begin == '[' && line_ends_section<SECTION>(walk.begin)) {
      // A marker line mostly holds the marker alone. Its bytes are no zeros:
      // they lie before the zeroed step behind the bytes read.
      const char* after_marker = walk.begin + MARKERS[next_section(SECTION)].size();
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

// Passes the marker lines of the sections in their order, from the English
// section's end on, as long as the bytes read hold them whole: puts where
// each lies, and its number after first_number lines, at found. Gives how
// many sections it ended; 4 when it reached the next record's first line.
[[gnu::always_inline]] inline int pass_marker_lines(LineWalk& walk, std::int32_t first_number,
                                                    MarkerLines& found) {
  if (!pass_marker_line<ENGLISH_SECTION>(walk, found.line[TRANSLATION_SECTION])) {
    return 0;
  }
  found.number[TRANSLATION_SECTION] = first_number + walk.line_count;
  if (!pass_marker_line<TRANSLATION_SECTION>(walk, found.line[STRING_ID_SECTION])) {
    return 1;
  }
  found.number[STRING_ID_SECTION] = first_number + walk.line_count;
  if (!pass_marker_line<STRING_ID_SECTION>(walk, found.line[RECORD_END_SECTION])) {
    return 2;
  }
  found.number[RECORD_END_SECTION] = first_number + walk.line_count;
  char* next_record_line = nullptr;
  return pass_marker_line<RECORD_END_SECTION>(walk, next_record_line) ? 4 : 3;
}

// Reads the record's lines one at a time, up to the next record's first line
// or the end of the file.
void walk_lines_one_by_one(BaseFile& file, RecordWalk& walk) {
  TextLines& lines = file.lines;
  while (!walk.record_read && !lines.ended) {
    const std::uint64_t buffer_position = lines.buffer_position;
    const TextLine line = read_text_line(lines, file.keep_from);
    // A read that makes room drops bytes before the record from the buffer.
    for (int section = TRANSLATION_SECTION; section <= walk.section; ++section) {
      walk.marker_line[section] -=
          static_cast<std::size_t>(lines.buffer_position - buffer_position);
    }
    ++walk.lines_taken;
    walk.stopped_at_marker = false;
    if (!line_ends_section(walk.section, line)) {
      continue;
    }
    const std::int32_t line_number = file.line_count + walk.lines_taken;
    const auto marker_line = static_cast<std::size_t>(line.data - lines.buffer);
    switch (walk.section) {
      case ENGLISH_SECTION:
        end_section<ENGLISH_SECTION>(file, walk, marker_line, line_number);
        break;
      case TRANSLATION_SECTION:
        end_section<TRANSLATION_SECTION>(file, walk, marker_line, line_number);
        break;
      case STRING_ID_SECTION:
        end_section<STRING_ID_SECTION>(file, walk, marker_line, line_number);
        break;
      case RECORD_END_SECTION:
        end_section<RECORD_END_SECTION>(file, walk, marker_line, line_number);
        break;
    }
  }
}

// The text of a section: the rest of its marker line after the marker, then
// each further line after a LF, up to the LF before the next marker line.
[[gnu::always_inline]] inline std::string_view section_text(const TextLines& lines,
                                                            const MarkerLines& found,
                                                            RecordSection section) {
  char* const text = found.line[section] + MARKERS[section].size();
  const RecordSection next = next_section(section);
  char* const end = found.line[next] - 1;
  const bool one_line = found.number[next] - found.number[section] == 1;
  return {text, static_cast<std::size_t>(text_mode_end(lines, text, end, one_line) - text)};
}

// Settles a read that took lines_taken lines and reached the section: the
// reader's count and held line, and the record's texts when it is whole.
[[gnu::always_inline]] inline bool finish_record(RecordReader& reader, BaseFile& file,
                                                 RecordSection reached, const MarkerLines& found,
                                                 std::int32_t lines_taken, bool stopped_at_marker,
                                                 BaseFileRecord& record, bool convert) {
  reader.lines_read += lines_taken;
  file.line_count += lines_taken;
  // A read that stops at a marker line, also one with which the file ends,
  // leaves it to the next read.
  reader.line_held = stopped_at_marker;
  record.translation_line_number =
      reached >= TRANSLATION_SECTION ? found.number[TRANSLATION_SECTION] : 0;
  record.string_id_line_number = reached >= STRING_ID_SECTION ? found.number[STRING_ID_SECTION] : 0;
  // The record is whole once its "[>>>]" line is read, whether its end section
  // then stops at the next record or at the end of the file.
  if (reached != RECORD_END_SECTION) {
    return false;
  }
  record.translated_text = section_text(file.lines, found, TRANSLATION_SECTION);
  record.string_id_line = section_text(file.lines, found, STRING_ID_SECTION);
  if (convert) {
    remap_bytes(*reader.char_table, const_cast<char*>(record.translated_text.data()),
                record.translated_text.size());
  }
  return true;
}

// Settles a read that went line by line.
bool finish_walk(RecordReader& reader, BaseFile& file, const RecordWalk& walk,
                 BaseFileRecord& record, bool convert) {
  MarkerLines found = {};
  for (int section = TRANSLATION_SECTION; section <= walk.section; ++section) {
    found.line[section] = file.lines.buffer + walk.marker_line[section];
    found.number[section] = walk.marker_line_number[section];
  }
  return finish_record(reader, file, walk.section, found, walk.lines_taken, walk.stopped_at_marker,
                       record, convert);
}

}  // namespace

BaseFile::~BaseFile() {
  close_base_file(*this);
}

bool open_base_file(BaseFile& file, const FileLayer& files, const std::string& path,
                    std::size_t buffer_size) {
  close_base_file(file);
  file.line_count = 0;
  file.keep_from = KEEP_NOTHING;
  return open_text_lines(file.lines, files, path, buffer_size);
}

bool rewind_base_file(BaseFile& file) {
  file.line_count = 0;
  file.keep_from = KEEP_NOTHING;
  return rewind_text_lines(file.lines);
}

bool read_record(RecordReader& reader, BaseFile& file, BaseFileRecord& record, bool convert) {
  record.translated_text = {};
  TextLines& lines = file.lines;
  if (lines.ended) {
    return false;
  }
  // The English section begins with the held line, else with the next line;
  // its text is dropped, and so is the record end's: nothing of them is kept.
  file.keep_from = KEEP_NOTHING;
  std::int32_t lines_taken = 0;
  if (!reader.line_held) {
    read_text_line(lines, KEEP_NOTHING);
    lines_taken = 1;
  }
  if (!lines.ended) {
    // The lines that the bytes read hold whole are passed first, a step at a
    // time: the zeroed step behind the bytes read ends the pass.
    assert(step_behind_is_zero(lines));
    LineWalk in_buffer = {lines.buffer + lines.next, lines.buffer + lines.filled, 0};
    MarkerLines found;
    const int sections_ended = pass_marker_lines(in_buffer, file.line_count + lines_taken, found);
    if (sections_ended == 4) {
      lines.next = static_cast<std::size_t>(in_buffer.begin - lines.buffer);
      return finish_record(reader, file, RECORD_END_SECTION, found,
                           lines_taken + in_buffer.line_count, true, record, convert);
    }
    if (sections_ended == 3 && lines.file_ended) {
      // The record ends the file: what follows its "[>>>]" line holds no LF.
      lines.next = static_cast<std::size_t>(in_buffer.begin - lines.buffer);
      const bool stopped_at_marker = line_ends_section(RECORD_END_SECTION, take_last_line(lines));
      return finish_record(reader, file, RECORD_END_SECTION, found,
                           lines_taken + in_buffer.line_count + 1, stopped_at_marker, record,
                           convert);
    }
  }
  RecordWalk walk = {};
  walk.lines_taken = lines_taken;
  walk_lines_one_by_one(file, walk);
  return finish_walk(reader, file, walk, record, convert);
}

void close_base_file(BaseFile& file) {
  close_text_lines(file.lines);
}
