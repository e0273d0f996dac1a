// Bytes of a part file read ahead of the slots that follow, so that a slot
// that already holds its bytes costs a compare and no read of its own.
#ifndef TEXTPATCH_PART_WINDOW_H_
#define TEXTPATCH_PART_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_io.h"

// Bytes of a part file read ahead of the slots that follow: most slots of a
// base file lie close together. It holds what the part file holds, as it is
// dropped at every group's writes.
struct PartWindow {
  std::uint32_t part = 0;
  FileHandle part_file = INVALID_FILE_HANDLE;
  // part_file while no write of the group being gathered lies in the window:
  // the window then also holds what each of its slots holds before its own
  // write. INVALID_FILE_HANDLE otherwise.
  FileHandle unwritten_part_file = INVALID_FILE_HANDLE;
  std::uint64_t start = 0;
  std::size_t filled = 0;
  std::vector<unsigned char> bytes;
};

// Whether the window holds [position, position + size) of the part file, at
// window.bytes.data() + (position - window.start).
inline bool window_holds(const PartWindow& window, FileHandle window_part_file,
                         FileHandle part_file, std::uint64_t position, std::size_t size) {
  // A position before the window's start wraps around to far past its end.
  return part_file == window_part_file && size <= window.filled &&
         position - window.start <= window.filled - size;
}

#endif  // TEXTPATCH_PART_WINDOW_H_
