// The record reader written out plainly, for comparison: the whole file turned
// into text first, then read line by line from a string stream, each section
// gathered into a string of its own, the markers cut off afterwards.
#ifndef FUZZ_PLAIN_RECORD_READER_H_
#define FUZZ_PLAIN_RECORD_READER_H_

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "game/char_table.h"

struct PlainRecord {
  std::string translated_text;
  std::string string_id_line;
  std::int32_t translation_line_number = 0;
  std::int32_t string_id_line_number = 0;
};

// The reader's state for a whole run.
struct PlainReader {
  std::string pending_line;
  bool line_pending = false;
  std::int32_t lines_read = 0;
};

// One base file being read.
struct PlainFile {
  std::istringstream stream;
  std::int32_t line_count = 0;
  std::int32_t pending_line_number = 0;
};

// What a Windows text stream reads from the bytes: CR LF as LF, nothing from 0x1A on.
inline std::string plain_text_of(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      continue;
    }
    text += bytes[i];
  }
  return text;
}

inline void plain_open(PlainFile& file, const std::string& bytes) {
  file.stream.str(plain_text_of(bytes));
  file.stream.clear();
  file.line_count = 0;
}

// Appends the lines of one section to out; true when it stopped at a line that
// begins with marker, which is then held. The first line taken is not tested.
inline bool plain_read_until_marker(PlainReader& reader, PlainFile& file, std::string& out,
                                    std::int32_t& first_line_number, const char* marker) {
  int lines_taken = 0;
  while (!file.stream.eof()) {
    ++lines_taken;
    std::int32_t line_number = reader.line_pending ? file.pending_line_number : 0;
    if (!reader.line_pending) {
      std::getline(file.stream, reader.pending_line);
      reader.pending_line += '\n';
      ++reader.lines_read;
      line_number = ++file.line_count;
    }
    reader.line_pending = false;
    if (lines_taken > 1 && reader.pending_line.compare(0, std::strlen(marker), marker) == 0) {
      reader.line_pending = true;
      file.pending_line_number = line_number;
      out.pop_back();
      return true;
    }
    if (lines_taken == 1) {
      first_line_number = line_number;
    }
    out += reader.pending_line;
  }
  return false;
}

inline bool plain_read_record(PlainReader& reader, PlainFile& file, PlainRecord& record,
                              const CharTable& table) {
  record.translated_text.clear();
  std::string english;
  std::string translation;
  std::string string_id;
  std::string record_end;
  std::int32_t english_line = 0;
  std::int32_t end_line = 0;
  std::int32_t translation_line = 0;
  std::int32_t string_id_line = 0;
  // A section's marker line is the line at which the section before it stopped.
  if (!plain_read_until_marker(reader, file, english, english_line, "[RusText]")) {
    return false;
  }
  record.translation_line_number = file.pending_line_number;
  if (!plain_read_until_marker(reader, file, translation, translation_line, "[String_ID]")) {
    return false;
  }
  record.string_id_line_number = file.pending_line_number;
  if (!plain_read_until_marker(reader, file, string_id, string_id_line, "[>>>]")) {
    return false;
  }
  plain_read_until_marker(reader, file, record_end, end_line, "[EngText]");
  record.translated_text = translation.substr(9);
  record.string_id_line = string_id.substr(11);
  // Each byte found in the lookup row, its terminator included, takes the
  // replacement row's byte at the same position.
  const std::size_t lookup_length = std::strlen(table.lookup);
  for (char& byte : record.translated_text) {
    const void* found = std::memchr(table.lookup, byte, lookup_length + 1);
    if (found != nullptr) {
      byte = table.replacement[static_cast<const char*>(found) - table.lookup];
    }
  }
  return true;
}

#endif  // FUZZ_PLAIN_RECORD_READER_H_
