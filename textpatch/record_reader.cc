#include "textpatch/record_reader.h"

#include <cstring>

#include "textpatch/char_table.h"

std::int32_t lines_read = 0;

namespace {

constexpr std::string_view ENG_TEXT_MARKER = "[EngText]";
constexpr std::string_view RUS_TEXT_MARKER = "[RusText]";
constexpr std::string_view STRING_ID_MARKER = "[String_ID]";
constexpr std::string_view RECORD_END_MARKER = "[>>>]";

// The marker line at which the last section stopped; the next section begins
// with it. It stays in its file's buffer, and is copied out only when that file
// is closed while the line is held.
struct HeldLine {
  const BaseFile* file;  // null: the line is in carried_line
  std::uint64_t position;
  std::size_t size;
  std::int32_t line_number;
};
HeldLine held_line = {nullptr, 0, 0, 0};
std::string carried_line;
bool line_pending = false;

// A section's text, gathered in place in the buffer.
struct SectionText {
  std::uint64_t begin;
  std::uint64_t end;
  std::int32_t line_number;  // of the section's marker line
};

void carry_held_line() {
  carried_line.assign(text_at(held_line.file->lines, held_line.position), held_line.size);
  held_line.file = nullptr;
}

TextLine take_line(BaseFile& file, std::int32_t& line_number) {
  if (line_pending) {
    line_number = held_line.line_number;
    if (held_line.file == &file) {
      return {text_at(file.lines, held_line.position), held_line.size, held_line.position};
    }
    if (held_line.file != nullptr) {
      carry_held_line();
    }
    return {carried_line.data(), carried_line.size(), KEEP_NOTHING};
  }
  const TextLine line = read_text_line(file.lines, file.keep_from);
  ++lines_read;
  line_number = ++file.line_count;
  return line;
}

bool begins_with(const TextLine& line, std::string_view marker) {
  return line.size >= marker.size() && std::memcmp(line.data, marker.data(), marker.size()) == 0;
}

// Takes the lines of one section, up to the first later line that begins with
// marker, which is held for the next call; gives false when the file ended
// first. The first line is never tested. With text, the section is gathered:
// its first line less cut characters, then for each further line a LF and the
// line, moved up behind the one before where a CR lay between them.
bool read_section(BaseFile& file, std::string_view marker, SectionText* text, std::size_t cut) {
  bool first = true;
  while (!file.lines.ended) {
    std::int32_t line_number = 0;
    const TextLine line = take_line(file, line_number);
    line_pending = false;
    if (!first && begins_with(line, marker)) {
      line_pending = true;
      held_line = {&file, line.position, line.size, line_number};
      return true;
    }
    if (text != nullptr) {
      if (first) {
        *text = {line.position + cut, line.position + line.size, line_number};
      } else {
        char* end = text_at(file.lines, text->end);
        *end = '\n';
        if (line.data != end + 1) {
          std::memmove(end + 1, line.data, line.size);
        }
        text->end += 1 + line.size;
      }
    }
    first = false;
  }
  return false;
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
  // The English text and the record end are dropped, so nothing of them is kept.
  file.keep_from = KEEP_NOTHING;
  if (!read_section(file, RUS_TEXT_MARKER, nullptr, 0)) {
    return false;
  }
  // The translation and the string id section each begin with the marker line
  // just held, read from this file; from it on, the record stays in the buffer.
  file.keep_from = held_line.position;
  SectionText translation = {};
  SectionText string_id = {};
  if (!read_section(file, STRING_ID_MARKER, &translation, RUS_TEXT_MARKER.size()) ||
      !read_section(file, RECORD_END_MARKER, &string_id, STRING_ID_MARKER.size())) {
    return false;
  }
  // The record is whole whether its end section stops at the next record or at
  // the end of the file.
  read_section(file, ENG_TEXT_MARKER, nullptr, 0);
  record.translated_text = section_view(file, translation);
  record.string_id_line = section_view(file, string_id);
  record.translation_line_number = translation.line_number;
  record.string_id_line_number = string_id.line_number;
  if (remap) {
    remap_bytes(text_at(file.lines, translation.begin), record.translated_text.size());
  }
  return true;
}

void close_base_file(BaseFile& file) {
  if (line_pending && held_line.file == &file) {
    carry_held_line();
  }
  close_text_lines(file.lines);
}

void reset_record_reader() {
  held_line = {nullptr, 0, 0, 0};
  carried_line.clear();
  line_pending = false;
  lines_read = 0;
}
