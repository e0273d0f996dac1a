/*
 * Ties a base file to its place in the archive: the directory gives the entry's first sector,
 * which decides both the part file the caller's callback opens and the room measured there. Each
 * step needs the one before it, so a failure returns at once and leaves the later fields as they
 * were.
 */
#include "game/base_file_walk.h"

BaseFileOpening open_walked_base_file(WalkedBaseFile& file, const std::string& name,
                                      const ArchiveDirectory& directory, const FileLayer& files,
                                      PartFileOpener open_part, void* context) {
  if (!open_base_file(file.base_file, files, name)) {
    return BaseFileOpening::Unread;
  }
  return open_walked_entry(file, name, directory, files, open_part, context);
}

BaseFileOpening open_walked_entry(WalkedBaseFile& file, const std::string& name,
                                  const ArchiveDirectory& directory, const FileLayer& files,
                                  PartFileOpener open_part, void* context) {
  const std::int64_t first_sector = base_file_first_sector(directory, name);
  if (first_sector < 0) {
    return BaseFileOpening::NoEntry;
  }
  // A negative sector means no entry, so the cast to unsigned must follow that test.
  const auto sector = static_cast<std::uint32_t>(first_sector);
  file.part = part_of_sector(sector);
  file.part_file = open_part(context, file.part);
  if (file.part_file == INVALID_FILE_HANDLE) {
    return BaseFileOpening::PartFileUnopened;
  }
  file.room = entry_room(directory, sector, part_file_room(files, file.part_file));
  return BaseFileOpening::Opened;
}
