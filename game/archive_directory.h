// The archive directory at the start of bigfile.000, and the addressing of
// sectors across the part files "bigfile.%03d".
//
// Layout, all words 32-bit little-endian: the entry count N, a table of N words,
// then N entries of 16 bytes; an entry's second word is its first sector.
#ifndef GAME_ARCHIVE_DIRECTORY_H_
#define GAME_ARCHIVE_DIRECTORY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_layer.h"

// bigfile.000, which holds the directory and is part file 0.
constexpr char DIRECTORY_FILE_NAME[] = "bigfile.000";

constexpr std::uint32_t SECTOR_SIZE = 2048;
constexpr std::uint32_t SECTORS_PER_PART = 76800;

struct DirectoryEntry {
  std::uint32_t first_word;
  std::uint32_t first_sector;
  std::uint32_t third_word;
  std::uint32_t fourth_word;
};
static_assert(sizeof(DirectoryEntry) == 16, "entries are used where they lie in the image");

// The directory as bigfile.000 holds it: the entry count, the table and the
// entries. Empty until it is read.
struct ArchiveDirectory {
  std::uint32_t entry_count = 0;
  std::vector<unsigned char> image;
};

// The entries, where they lie in the image.
inline const DirectoryEntry* directory_entries(const ArchiveDirectory& directory) {
  return reinterpret_cast<const DirectoryEntry*>(directory.image.data() + 4 +
                                                 4ull * directory.entry_count);
}

// InUse: the file can't be opened as the run opens it, but read with no
// claim: another program writes it.
enum class DirectoryLoad { Loaded, CantOpen, InUse, CantRead };

// How bigfile.000 is opened to read the directory: as the run opens it, so
// that no other program writes it meanwhile, or with no claim on it at all,
// as a reader that must never keep a run from the file.
enum class DirectoryOpen { AsTheRun, WithNoClaim };

// Loads the directory from bigfile.000 through files, printing nothing; it
// stays empty unless Loaded.
DirectoryLoad read_archive_directory(ArchiveDirectory& directory, const FileLayer& files,
                                     DirectoryOpen how = DirectoryOpen::AsTheRun);

// The first sector of the entry with the given index, or -1 when the
// directory has no such entry.
std::int64_t entry_first_sector(const ArchiveDirectory& directory, std::uint32_t index);

// The first sector of the entry that a base-file name such as r\00000012.bse
// points to, or -1 when the directory has no such entry.
std::int64_t base_file_first_sector(const ArchiveDirectory& directory, const std::string& name);

std::uint32_t part_of_sector(std::uint32_t sector);
std::string part_file_name(std::uint32_t part);
// Where the sector begins inside its part file.
std::uint64_t sector_byte_offset(std::uint32_t sector);

#endif  // GAME_ARCHIVE_DIRECTORY_H_
