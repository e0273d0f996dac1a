/*
 * Opens part files on demand and keeps their handles by part number, so that reads, writes and
 * flushes of a part share one handle. Writes mark their part in unflushed, a flush clears the
 * marks, and closing empties both maps.
 */
#include "textpatch/part_files.h"

#include "game/archive_directory.h"

FileHandle part_file_of_any(PartFiles& parts, std::uint32_t part) {
  const auto found = parts.open.find(part);
  FileHandle part_file = INVALID_FILE_HANDLE;
  if (found != parts.open.end()) {
    part_file = found->second;
  } else {
    part_file = parts.files->open_existing(part_file_name(part), FileAccess::ReadWrite);
    // A failed open is stored too, so later calls find INVALID_FILE_HANDLE and don't try again.
    parts.open[part] = part_file;
  }
  parts.last_part = part;
  parts.last_file = part_file;
  return part_file;
}

bool write_part(PartFiles& parts, std::uint32_t part, FileHandle part_file, std::uint64_t position,
                const unsigned char* bytes, std::size_t size) {
  // Marked before the write, since one that falls short may still have changed the file.
  parts.unflushed[part] = true;
  return parts.files->write_at(part_file, position, bytes, size) == static_cast<std::int64_t>(size);
}

std::int64_t flush_part_files(PartFiles& parts) {
  for (auto& written : parts.unflushed) {
    if (written.second) {
      if (!parts.files->flush(parts.open[written.first])) {
        // The mark stays set, so the next flush tries this part again.
        return written.first;
      }
      written.second = false;
    }
  }
  return -1;
}

void close_part_files(PartFiles& parts) {
  for (const auto& part_file : parts.open) {
    if (part_file.second != INVALID_FILE_HANDLE) {
      parts.files->close(part_file.second);
    }
  }
  parts.open.clear();
  parts.unflushed.clear();
  // Otherwise part_file_of would go on giving the closed handle for last_part.
  parts.last_file = INVALID_FILE_HANDLE;
}

bool read_part_bytes(void* context, std::uint32_t part, std::uint64_t position,
                     unsigned char* buffer, std::size_t size) {
  PartFiles& parts = *static_cast<PartFiles*>(context);
  const FileHandle part_file = part_file_of(parts, part);
  return part_file != INVALID_FILE_HANDLE &&
         parts.files->read_at(part_file, position, buffer, size) == static_cast<std::int64_t>(size);
}
