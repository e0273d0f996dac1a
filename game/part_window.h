// Bytes of a part file read ahead of the slots that follow: most slots of a
// base file lie close together, so one read serves them all. textpatch
// compares the slots it would write with it, textcheck reads what they hold.
#ifndef GAME_PART_WINDOW_H_
#define GAME_PART_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_layer.h"

constexpr std::size_t PART_WINDOW_BYTES = 16 << 10;

struct PartWindow {
  std::uint32_t part = 0;
  FileHandle part_file = INVALID_FILE_HANDLE;
  std::uint64_t start = 0;
  std::size_t filled = 0;
  std::vector<unsigned char> bytes;
};

// Whether the window, read from window_part_file, holds [position, position +
// size) of part_file, at window.bytes.data() + (position - window.start).
inline bool window_holds(const PartWindow& window, FileHandle window_part_file,
                         FileHandle part_file, std::uint64_t position, std::size_t size) {
  // A position before the window's start wraps around to far past its end.
  return part_file == window_part_file && size <= window.filled &&
         position - window.start <= window.filled - size;
}

// Reads the window anew from position on; gives whether it then holds size
// bytes there. Bytes that can't be read leave it empty.
bool fill_part_window(PartWindow& window, const FileLayer& files, std::uint32_t part,
                      FileHandle part_file, std::uint64_t position, std::size_t size);

// [position, position + size) of the part file: from the window, read anew
// where it does not hold them; null when they are more than a window or
// can't be read, which the caller reads alone.
inline const unsigned char* part_bytes_in_window(PartWindow& window, const FileLayer& files,
                                                 std::uint32_t part, FileHandle part_file,
                                                 std::uint64_t position, std::size_t size) {
  if (window_holds(window, window.part_file, part_file, position, size)) {
    return window.bytes.data() + (position - window.start);
  }
  if (size <= PART_WINDOW_BYTES &&
      fill_part_window(window, files, part, part_file, position, size)) {
    return window.bytes.data();
  }
  return nullptr;
}

#endif  // GAME_PART_WINDOW_H_
