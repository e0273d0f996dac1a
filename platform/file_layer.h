// Every file operation of the programs: the opens, reads, writes and flushes
// of the journal, the part files and the files read, the names made, replaced
// and removed beside them, and the folder's lock. Each program's main passes
// system_files(); a test passes a layer that logs each operation and builds
// the disks that a power cut may leave behind.
//
// What the system keeps, and what a test layer must keep no more than:
//   - flush makes the file's bytes and size last;
//   - of the writes since a file's last flush, each 4 KiB page holds what it
//     held after any one of them, or before them all;
//   - a name made by create or open_or_create lasts once flush_folder_of is
//     called for it; replace and remove make their change last before they
//     return.
#ifndef PLATFORM_FILE_LAYER_H_
#define PLATFORM_FILE_LAYER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_io.h"

struct FileLayer {
  FileHandle (*open_existing)(const std::string& path, FileAccess access);
  FileHandle (*open_for_reading)(const std::string& path);
  WriteAccess (*write_access)(const std::string& path);
  FileHandle (*open_or_create)(const std::string& path);
  FileHandle (*create)(const std::string& path);
  bool (*name_exists)(const std::string& path);
  bool (*is_regular)(FileHandle file);
  std::int64_t (*read_at)(FileHandle file, std::uint64_t position, void* buffer, std::size_t size);
  std::int64_t (*write_at)(FileHandle file, std::uint64_t position, const void* buffer,
                           std::size_t size);
  std::int64_t (*size)(FileHandle file);
  bool (*set_size)(FileHandle file, std::uint64_t size);
  bool (*flush)(FileHandle file);
  bool (*flush_folder_of)(const std::string& path);
  bool (*replace)(const std::string& from, const std::string& to);
  bool (*remove)(const std::string& path);
  void (*close)(FileHandle file);
  FileHandle (*open_lock)(const std::string& path);
  bool (*lock_at_once)(FileHandle file);
};

// The operating system's files, through platform/file_io.h and platform/durable_file.h.
const FileLayer& system_files();

#endif  // PLATFORM_FILE_LAYER_H_
