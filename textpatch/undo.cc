#include "textpatch/undo.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/durable_file.h"
#include "textpatch/archive_directory.h"
#include "textpatch/run_driver.h"
#include "textpatch/undo_journal.h"

namespace {

struct GivenBack {
  std::uint64_t bytes = 0;
  std::uint64_t slots = 0;
};

// Gives the region back unless something else changed it since; false when
// the region stays in the journal.
bool give_back(FileHandle journal, FileHandle part_file, const JournalRegion& region,
               GivenBack& given) {
  JournalRecord record;
  std::vector<unsigned char> now(region.length);
  const std::uint64_t position = region_position(region.key);
  if (!read_record_at(journal, region, record) ||
      read_file_at(part_file, position, now.data(), now.size()) !=
          static_cast<std::int64_t>(now.size())) {
    return false;
  }
  if (changed_by_another(record, now.data())) {
    std::printf("Slot %08" PRIX64
                " of file %s was changed since textpatch wrote it: left as it is\n",
                position, part_file_name(region_part(region.key)).c_str());
    return false;
  }
  if (now != record.originals) {
    if (write_file_at(part_file, position, record.originals.data(), region.length) !=
        static_cast<std::int64_t>(region.length)) {
      std::printf("Can't write file %s\n", part_file_name(region_part(region.key)).c_str());
      return false;
    }
    count_for_test_stop(false);
  }
  given.bytes += region.length;
  ++given.slots;
  return true;
}

int undo_journal(FileHandle journal) {
  JournalContents contents = read_journal(journal, true);
  if (contents.state == JournalState::Damaged) {
    std::printf("textpatch.undo is damaged: nothing was given back\n");
    close_file(journal);
    return -1;
  }
  if (contents.regions.empty()) {
    close_file(journal);
    std::printf("Nothing to undo\n");
    return remove_file(JOURNAL_FILE_NAME) ? 0 : -1;
  }
  GivenBack given;
  std::vector<JournalRegion> kept;
  std::map<std::uint32_t, FileHandle> part_files;
  for (const JournalRegion& region : contents.regions) {
    const std::uint32_t part = region_part(region.key);
    auto found = part_files.find(part);
    if (found == part_files.end()) {
      const FileHandle part_file = open_existing_file(part_file_name(part), FileAccess::ReadWrite);
      if (part_file == INVALID_FILE_HANDLE) {
        std::printf("Can't open file %s\n", part_file_name(part).c_str());
      }
      found = part_files.emplace(part, part_file).first;
    }
    if (found->second == INVALID_FILE_HANDLE || !give_back(journal, found->second, region, given)) {
      kept.push_back(region);
    }
  }
  for (const auto& part_file : part_files) {
    if (part_file.second != INVALID_FILE_HANDLE) {
      close_file(part_file.second);
    }
  }
  bool journal_settled = true;
  if (kept.empty()) {
    close_file(journal);
    journal_settled = remove_file(JOURNAL_FILE_NAME);
  } else {
    journal_settled = rewrite_journal(journal, kept);
  }
  if (!journal_settled) {
    std::printf("Can't write file %s\n", JOURNAL_FILE_NAME);
  }
  std::printf("Gave back %" PRIu64 " bytes in %" PRIu64 " slots\n", given.bytes, given.slots);
  return kept.empty() && journal_settled ? 0 : -1;
}

}  // namespace

int run_undo() {
  FileHandle lock = INVALID_FILE_HANDLE;
  if (!take_game_folder(lock)) {
    return -1;
  }
  const FileHandle journal = open_existing_file(JOURNAL_FILE_NAME, FileAccess::ReadWrite);
  int exit_code = 0;
  if (journal == INVALID_FILE_HANDLE) {
    std::printf("Nothing to undo\n");
  } else {
    exit_code = undo_journal(journal);
  }
  close_file(lock);
  return exit_code;
}
