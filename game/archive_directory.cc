/*
 * Reads the directory at the head of bigfile.000 into one block of bytes, finds in it the sector
 * where a base file begins, and turns a sector into a part file's name and a byte offset there. A
 * load comes first: it fills the ArchiveDirectory that the lookups then read in place, and until
 * one succeeds they give -1. The sector arithmetic needs only the sector number.
 */
#include "game/archive_directory.h"

#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "game/base_file_list.h"
#include "platform/file_io.h"

namespace {

bool read_exactly(const FileLayer& files, FileHandle file, void* buffer, std::uint64_t size) {
  return files.read_at(file, 0, buffer, static_cast<std::size_t>(size)) ==
         static_cast<std::int64_t>(size);
}

// Reads the whole directory; false when the file can't give it.
bool read_directory(ArchiveDirectory& directory, const FileLayer& files, FileHandle file) {
  std::uint32_t entry_count = 0;
  if (!read_exactly(files, file, &entry_count, sizeof entry_count)) {
    return false;
  }
  // Worked out in 64 bits, as a count of 0xFFFFFFFF gives 85899345904 bytes, which 32 bits would
  // wrap. A count of 3 gives 64.
  const std::uint64_t image_size = 16ull * entry_count + 4ull * entry_count + 4;
  const std::int64_t file_size = files.size(file);
  // Checked before the memory is asked for, so a false count can't claim more than the file holds.
  // The negative size is tested first, since the cast would make it huge.
  if (file_size < 0 || image_size > static_cast<std::uint64_t>(file_size) ||
      image_size > std::numeric_limits<std::size_t>::max()) {
    return false;
  }
  std::vector<unsigned char> image;
  try {
    image.resize(static_cast<std::size_t>(image_size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!read_exactly(files, file, image.data(), image_size)) {
    return false;
  }
  // Set only after the last read, so a failure leaves the directory as the caller cleared it.
  directory.entry_count = entry_count;
  directory.image = std::move(image);
  return true;
}

// The share rules refuse our open while another program writes the file, as
// a textpatch in a folder that shares the part files through links does; an
// open with no claim still gets through then.
bool used_by_another_program(const FileLayer& files, const char* name) {
  const FileHandle file = files.open_for_reading(name);
  if (file == INVALID_FILE_HANDLE) {
    return false;
  }
  const bool regular = files.is_regular(file);
  files.close(file);
  return regular;
}

}  // namespace

DirectoryLoad read_archive_directory(ArchiveDirectory& directory, const FileLayer& files,
                                     DirectoryOpen how) {
  directory = ArchiveDirectory();
  FileHandle file = how == DirectoryOpen::AsTheRun
                        ? files.open_existing(DIRECTORY_FILE_NAME, FileAccess::Read)
                        : files.open_for_reading(DIRECTORY_FILE_NAME);
  if (file != INVALID_FILE_HANDLE && !files.is_regular(file)) {
    files.close(file);
    file = INVALID_FILE_HANDLE;
  }
  if (file == INVALID_FILE_HANDLE) {
    return used_by_another_program(files, DIRECTORY_FILE_NAME) ? DirectoryLoad::InUse
                                                               : DirectoryLoad::CantOpen;
  }
  const bool loaded = read_directory(directory, files, file);
  files.close(file);
  return loaded ? DirectoryLoad::Loaded : DirectoryLoad::CantRead;
}

// The result has 64 bits, so sector 0xFFFFFFFF stays apart from -1.
std::int64_t entry_first_sector(const ArchiveDirectory& directory, std::uint32_t index) {
  if (directory.image.empty() || index >= directory.entry_count) {
    return -1;
  }
  return directory_entries(directory)[index].first_sector;
}

std::int64_t base_file_first_sector(const ArchiveDirectory& directory, const std::string& name) {
  std::uint32_t index = 0;
  if (!read_base_file_index(name, index)) {
    return -1;
  }
  return entry_first_sector(directory, index);
}

std::uint32_t part_of_sector(std::uint32_t sector) {
  return sector / SECTORS_PER_PART;
}

std::string part_file_name(std::uint32_t part) {
  // "bigfile.%03u", formatted by hand: it is asked for once a base file.
  char digits[10];
  std::size_t count = 0;
  // Digits come lowest first and are added back to front: part 7 gives 7, 0, 0 and so 007, while
  // 1000 keeps its four. Ten places hold the largest 32-bit part.
  do {
    digits[count++] = static_cast<char>('0' + part % 10);
    part /= 10;
  } while (part > 0 || count < 3);
  std::string name = "bigfile.";
  while (count > 0) {
    name += digits[--count];
  }
  return name;
}

std::uint64_t sector_byte_offset(std::uint32_t sector) {
  // Sector 76801 is sector 1 of part 1, so it begins at byte 2048.
  const std::uint32_t sector_in_part = sector - part_of_sector(sector) * SECTORS_PER_PART;
  return static_cast<std::uint64_t>(sector_in_part) * SECTOR_SIZE;
}
