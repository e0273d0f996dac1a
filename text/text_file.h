// Text files read the way Windows text streams read them, on every system:
// a CR LF pair reads as one LF (any other CR stays), and a byte 0x1A ends the
// file. A failed read counts as the end of the file.
#ifndef TEXT_TEXT_FILE_H_
#define TEXT_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "platform/file_layer.h"
#include "text/byte_scan.h"

// A text file taken line by line: the file comes in through one buffer in
// large reads, and each line is left where it lies in it.
struct TextLines {
  TextLines() = default;
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  ~TextLines();

  const FileLayer* files = nullptr;
  FileHandle file = INVALID_FILE_HANDLE;
  // capacity bytes, and room for a step's read behind them.
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::uint64_t buffer_position = 0;  // where buffer[0] lies in the file
  std::size_t next = 0;               // where the next line begins in the buffer
  std::size_t filled = 0;
  bool file_ended = false;             // the file gives no more bytes
  bool carriage_returns_read = false;  // some byte read since the open is a CR
  // Set by the read that met the end of the file, as a stream's end-of-file state.
  bool ended = false;
};

// Reads of a file start with a buffer of this size; it grows for longer lines.
constexpr std::size_t TEXT_LINES_BUFFER_SIZE = 0x10000;

// Opens a regular file through files, for reading with no claim on it; a
// folder, FIFO, socket or device opens as a missing file. The open never waits.
bool open_text_lines(TextLines& lines, const FileLayer& files, const std::string& path,
                     std::size_t buffer_size = TEXT_LINES_BUFFER_SIZE);
void close_text_lines(TextLines& lines);

// Goes back to the first line without a read when the buffer holds the whole
// file, as it does for a file that ended within the first read and whose
// lines were only read: false otherwise, and nothing changes.
bool rewind_text_lines(TextLines& lines);

// One line, without its LF. Its bytes stay valid, and may be changed in place,
// until a later read needs the room; the caller keeps them by naming a file
// position from which every byte read is to be kept.
struct TextLine {
  char* data;
  std::size_t size;
  std::uint64_t position;  // of the line's first byte in the file
};

constexpr std::uint64_t KEEP_NOTHING = UINT64_MAX;

// Takes the bytes after the last LF as the file's last line, once the file
// gives no more bytes: the read that meets the end gives them, an empty line
// when there are none, and sets ended.
inline TextLine take_last_line(TextLines& lines) {
  const TextLine line = {lines.buffer + lines.next, lines.filled - lines.next,
                         lines.buffer_position + lines.next};
  lines.next = lines.filled;
  lines.ended = true;
  return line;
}

// Reads the next line: up to a LF, or up to the end of the file, which sets
// ended; a read at the end gives an empty line. Bytes from keep_from on, and
// those of the lines after it, stay in the buffer.
TextLine read_text_line_with_more_bytes(TextLines& lines, std::uint64_t keep_from);

// Where a line that ends before a LF at end ends once the CR of its CR LF pair
// goes with the line end: a single line can hold no other such CR.
inline const char* line_end_without_pair_cr(const char* begin, const char* end) {
  return end - (end > begin && end[-1] == '\r' ? 1 : 0);
}

// The same for text of whole lines, in place: each CR right before a LF among
// them goes, the byte at end counting as a LF. Gives where the text then ends.
char* drop_pair_carriage_returns(char* begin, char* end);

// The text from begin up to a LF at end, as read in text mode, in place; with
// one_line, the caller knows that it holds no LF. Texts of a file in which no
// CR was read are left as they are.
inline char* text_mode_end(const TextLines& lines, char* begin, char* end, bool one_line) {
  if (!lines.carriage_returns_read) {
    return end;
  }
  return one_line ? const_cast<char*>(line_end_without_pair_cr(begin, end))
                  : drop_pair_carriage_returns(begin, end);
}

// The line from begin up to the LF at end, both offsets into the buffer.
inline TextLine whole_line(const TextLines& lines, std::size_t begin, std::size_t end) {
  const char* data = lines.buffer + begin;
  const auto size =
      static_cast<std::size_t>(line_end_without_pair_cr(data, lines.buffer + end) - data);
  return {lines.buffer + begin, size, lines.buffer_position + begin};
}

inline TextLine read_text_line(TextLines& lines, std::uint64_t keep_from) {
  const std::size_t begin = lines.next;
  const void* line_feed = lines.filled > begin
                              ? std::memchr(lines.buffer + begin, '\n', lines.filled - begin)
                              : nullptr;
  if (line_feed == nullptr) {
    return read_text_line_with_more_bytes(lines, keep_from);
  }
  const auto end = static_cast<std::size_t>(static_cast<const char*>(line_feed) - lines.buffer);
  lines.next = end + 1;
  return whole_line(lines, begin, end);
}

// The first LF from at on in the bytes read, which end at end, or null when
// they hold none: looked for a step at a time, so that a short line costs one.
// The zeroed step behind the bytes read shows no LF.
inline const char* find_line_feed_in_steps(const char* at, const char* end) {
  // The first step is read even where at is end: it is all zeros then.
  do {
    const unsigned bits = line_feed_step_mask(at);
    if (bits != 0) {
      return at + static_cast<unsigned>(__builtin_ctz(bits));
    }
    at += BYTE_STEP;
  } while (at < end);
  return nullptr;
}

// Whether the step behind the bytes read is zeroed, as every read leaves it:
// the stepwise searches rely on it.
inline bool step_behind_is_zero(const TextLines& lines) {
  static constexpr char ZEROS[BYTE_STEP] = {};
  return std::memcmp(lines.buffer + lines.filled, ZEROS, BYTE_STEP) == 0;
}

// The byte at a file position that the buffer still holds.
inline char* text_at(const TextLines& lines, std::uint64_t position) {
  return lines.buffer + (position - lines.buffer_position);
}

#endif  // TEXT_TEXT_FILE_H_
