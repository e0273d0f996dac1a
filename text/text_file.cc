#include "text/text_file.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char END_OF_TEXT = 0x1A;

}  // namespace

char* drop_pair_carriage_returns(char* begin, char* end) {
  char* out = begin;
  const char* at = begin;
  for (;;) {
    const void* carriage_return = std::memchr(at, '\r', static_cast<std::size_t>(end - at));
    const char* run_end =
        carriage_return != nullptr ? static_cast<const char*>(carriage_return) : end;
    const auto run = static_cast<std::size_t>(run_end - at);
    if (out != at) {
      std::memmove(out, at, run);
    }
    out += run;
    if (run_end == end) {
      return out;
    }
    if (run_end + 1 != end && run_end[1] != '\n') {
      *out++ = '\r';
    }
    at = run_end + 1;
  }
}

TextLines::~TextLines() {
  close_text_lines(*this);
  std::free(buffer);
}

bool open_text_lines(TextLines& lines, const FileLayer& files, const std::string& path,
                     std::size_t buffer_size) {
  close_text_lines(lines);
  const FileHandle file = files.open_for_reading(path);
  if (file == INVALID_FILE_HANDLE) {
    return false;
  }
  if (!files.is_regular(file)) {
    files.close(file);
    return false;
  }
  // The buffer of the last file read through this object serves the next one.
  if (lines.capacity != buffer_size) {
    std::free(lines.buffer);
    lines.capacity = 0;
    lines.buffer = buffer_size <= SIZE_MAX - BYTE_STEP
                       ? static_cast<char*>(std::malloc(buffer_size + BYTE_STEP))
                       : nullptr;
    if (lines.buffer == nullptr) {
      files.close(file);
      return false;
    }
    lines.capacity = buffer_size;
  }
  // Nothing is read yet: the step behind the bytes read is zeroed, as after
  // each read.
  std::memset(lines.buffer, 0, BYTE_STEP);
  lines.files = &files;
  lines.file = file;
  lines.file_ended = false;
  lines.carriage_returns_read = false;
  lines.ended = false;
  return true;
}

void close_text_lines(TextLines& lines) {
  if (lines.file != INVALID_FILE_HANDLE) {
    lines.files->close(lines.file);
    lines.file = INVALID_FILE_HANDLE;
  }
  lines.buffer_position = 0;
  lines.next = 0;
  lines.filled = 0;
  lines.file_ended = true;
  lines.ended = true;
}

bool rewind_text_lines(TextLines& lines) {
  // Bytes are only ever dropped from the buffer's front, which moves its
  // position on: at position 0, with the file ended, it holds every byte.
  if (lines.file == INVALID_FILE_HANDLE || lines.buffer_position != 0 || !lines.file_ended) {
    return false;
  }
  lines.next = 0;
  lines.ended = false;
  return true;
}

namespace {

// Makes room and reads the next bytes of the file behind those the buffer
// holds. Bytes before the line being read and before keep_from are dropped;
// gives how many, by which every offset into the buffer moves down.
std::size_t read_more(TextLines& lines, std::uint64_t keep_from) {
  std::size_t drop = lines.next;
  if (keep_from < lines.buffer_position + drop) {
    drop = keep_from <= lines.buffer_position
               ? 0
               : static_cast<std::size_t>(keep_from - lines.buffer_position);
  }
  if (drop > 0) {
    std::memmove(lines.buffer, lines.buffer + drop, lines.filled - drop);
    lines.filled -= drop;
    lines.next -= drop;
    lines.buffer_position += drop;
  }
  if (lines.filled == lines.capacity) {
    // A line longer than the buffer. When no room for it can be had, the
    // file ends here, as a failed read ends it.
    char* grown =
        lines.capacity <= (SIZE_MAX - BYTE_STEP) / 2
            ? static_cast<char*>(std::realloc(lines.buffer, lines.capacity * 2 + BYTE_STEP))
            : nullptr;
    if (grown == nullptr) {
      lines.file_ended = true;
      return drop;
    }
    lines.buffer = grown;
    lines.capacity *= 2;
  }
  const std::size_t wanted = lines.capacity - lines.filled;
  const std::int64_t got = lines.files->read_at(lines.file, lines.buffer_position + lines.filled,
                                                lines.buffer + lines.filled, wanted);
  std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
  if (count < wanted) {
    lines.file_ended = true;
  }
  // Nothing from an end-of-text byte on is read.
  const void* end_of_text = std::memchr(lines.buffer + lines.filled, END_OF_TEXT, count);
  if (end_of_text != nullptr) {
    count = static_cast<std::size_t>(static_cast<const char*>(end_of_text) -
                                     (lines.buffer + lines.filled));
    lines.file_ended = true;
  }
  if (!lines.carriage_returns_read) {
    lines.carriage_returns_read = std::memchr(lines.buffer + lines.filled, '\r', count) != nullptr;
  }
  lines.filled += count;
  // A step read that begins before filled reads up to a step behind it:
  // those bytes are set, whatever they held.
  std::memset(lines.buffer + lines.filled, 0, BYTE_STEP);
  return drop;
}

}  // namespace

TextLine read_text_line_with_more_bytes(TextLines& lines, std::uint64_t keep_from) {
  std::size_t searched = lines.next;
  for (;;) {
    const void* line_feed = lines.filled > searched ? std::memchr(lines.buffer + searched, '\n',
                                                                  lines.filled - searched)
                                                    : nullptr;
    if (line_feed != nullptr) {
      const auto end = static_cast<std::size_t>(static_cast<const char*>(line_feed) - lines.buffer);
      const TextLine line = whole_line(lines, lines.next, end);
      lines.next = end + 1;
      return line;
    }
    if (lines.file_ended) {
      return take_last_line(lines);
    }
    const std::size_t searched_up_to = lines.filled;
    searched = searched_up_to - read_more(lines, keep_from);
  }
}
