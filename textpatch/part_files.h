// The part files that a run or an undo writes, each opened once, and which of
// them hold writes that are not yet flushed to the disk.
#ifndef TEXTPATCH_PART_FILES_H_
#define TEXTPATCH_PART_FILES_H_

#include <cstddef>
#include <cstdint>
#include <map>

#include "platform/file_layer.h"

struct PartFiles {
  const FileLayer* files = nullptr;
  std::map<std::uint32_t, FileHandle> open;  // INVALID_FILE_HANDLE: could not be opened
  std::map<std::uint32_t, bool> unflushed;
  // The part file asked for last, as most base files follow one another in one.
  std::uint32_t last_part = 0;
  FileHandle last_file = INVALID_FILE_HANDLE;
};

// part_file_of, for a part other than the last one asked for.
FileHandle part_file_of_any(PartFiles& parts, std::uint32_t part);

// The part file, opened for reading and writing at its first use; gives
// INVALID_FILE_HANDLE when it can't be opened, then and at every later use.
inline FileHandle part_file_of(PartFiles& parts, std::uint32_t part) {
  if (part == parts.last_part && parts.last_file != INVALID_FILE_HANDLE) {
    return parts.last_file;
  }
  return part_file_of_any(parts, part);
}

// Writes and notes the part file as holding writes that are not yet flushed.
bool write_part(PartFiles& parts, std::uint32_t part, FileHandle part_file, std::uint64_t position,
                const unsigned char* bytes, std::size_t size);

// Flushes every part file written since the last flush; gives the first that
// failed, or -1 when all are on the disk.
std::int64_t flush_part_files(PartFiles& parts);

void close_part_files(PartFiles& parts);

// Reads size bytes at position of the part; a PartBytesReader whose context is
// the PartFiles.
bool read_part_bytes(void* parts, std::uint32_t part, std::uint64_t position, unsigned char* buffer,
                     std::size_t size);

#endif  // TEXTPATCH_PART_FILES_H_
