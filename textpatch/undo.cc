#include "textpatch/undo.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/archive_directory.h"
#include "journal/folder_lock.h"
#include "journal/journal_compaction.h"
#include "journal/journal_reader.h"
#include "textpatch/messages.h"
#include "textpatch/part_files.h"
#include "textpatch/run_driver.h"

namespace {

// What the undo does with a region, judged before anything is written.
enum class RegionFate : unsigned char {
  HoldsOriginals,  // nothing to write
  GiveBack,
  Changed,      // something else changed it since textpatch wrote it
  Unreachable,  // its part file can't be opened or read there
};

struct Undo {
  const FileLayer& files;
  const UndoOptions& options;
  FileHandle journal;
  JournalContents contents;
  PartFiles parts;
  std::vector<RegionFate> fates;
  std::uint64_t changed = 0;
  std::uint64_t unreachable = 0;
  std::uint64_t given_bytes = 0;
  std::uint64_t given_slots = 0;
};

std::string slot_name(const JournalRegion& region) {
  return message_line(SLOT_OF_PART_FILE, region_position(region.key),
                      part_file_name(region_part(region.key)).c_str());
}

RegionFate judge_region(Undo& undo, const JournalRegion& region, JournalRecord& record,
                        std::vector<unsigned char>& now, std::set<std::uint32_t>& said) {
  const std::uint32_t part = region_part(region.key);
  const FileHandle part_file = part_file_of(undo.parts, part);
  if (part_file == INVALID_FILE_HANDLE) {
    if (said.insert(part).second) {
      std::printf(CANT_OPEN_FILE, part_file_name(part).c_str());
    }
    return RegionFate::Unreachable;
  }
  if (!read_record_at(undo.files, undo.journal, region, record)) {
    std::printf(CANT_READ_RECORD, slot_name(region).c_str());
    return RegionFate::Unreachable;
  }
  now.resize(region.length);
  if (undo.files.read_at(part_file, region_position(region.key), now.data(), now.size()) !=
      static_cast<std::int64_t>(now.size())) {
    std::printf(SLOT_PAST_END, slot_name(region).c_str());
    return RegionFate::Unreachable;
  }
  if (now == record.originals) {
    return RegionFate::HoldsOriginals;
  }
  // A salvage trusts no region whose bytes the journal does not know.
  if (undo.options.salvage && undo.contents.state == JournalState::Damaged) {
    const std::uint64_t hash = bytes_hash(now.data(), now.size());
    if (hash == record.header.hash_left || hash == record.header.hash_before) {
      return RegionFate::GiveBack;
    }
  } else if (textpatch_owns(undo.contents, record, now.data())) {
    return RegionFate::GiveBack;
  }
  std::printf(SLOT_CHANGED, slot_name(region).c_str());
  return RegionFate::Changed;
}

void judge_regions(Undo& undo) {
  JournalRecord record;
  std::vector<unsigned char> now;
  std::set<std::uint32_t> said;
  undo.fates.clear();
  undo.changed = 0;
  undo.unreachable = 0;
  undo.given_bytes = 0;
  undo.given_slots = 0;
  undo.fates.reserve(undo.contents.regions.size());
  for (const JournalRegion& region : undo.contents.regions) {
    const RegionFate fate = judge_region(undo, region, record, now, said);
    undo.fates.push_back(fate);
    if (fate == RegionFate::Changed) {
      ++undo.changed;
    } else if (fate == RegionFate::Unreachable) {
      ++undo.unreachable;
    } else {
      undo.given_bytes += region.length;
      ++undo.given_slots;
    }
  }
}

// From here on every region of the journal may hold a torn write of the undo's own.
bool mark_undo_begun(Undo& undo) {
  const JournalContents& contents = undo.contents;
  std::string marker;
  append_record(marker, {UNDO_BEGUN, contents.last_whole_group, 0, 0, 0, 0, 0}, nullptr);
  return (contents.whole_end == contents.file_size ||
          undo.files.set_size(undo.journal, contents.whole_end)) &&
         undo.files.write_at(undo.journal, contents.whole_end, marker.data(), marker.size()) ==
             static_cast<std::int64_t>(marker.size()) &&
         undo.files.flush(undo.journal);
}

// Writes the originals back and flushes them; false, having said so, when a
// write failed.
bool give_back(Undo& undo) {
  JournalRecord record;
  for (std::size_t i = 0; i < undo.contents.regions.size(); ++i) {
    if (undo.fates[i] != RegionFate::GiveBack) {
      continue;
    }
    const JournalRegion& region = undo.contents.regions[i];
    const std::uint32_t part = region_part(region.key);
    if (!read_record_at(undo.files, undo.journal, region, record)) {
      std::printf(CANT_READ_RECORD, slot_name(region).c_str());
      return false;
    }
    if (!write_part(undo.parts, part, part_file_of(undo.parts, part), region_position(region.key),
                    record.originals.data(), region.length)) {
      std::printf(CANT_WRITE_FILE, part_file_name(part).c_str());
      return false;
    }
  }
  const std::int64_t failed = flush_part_files(undo.parts);
  if (failed >= 0) {
    std::printf(CANT_WRITE_FILE, part_file_name(static_cast<std::uint32_t>(failed)).c_str());
    return false;
  }
  return true;
}

// A salvage keeps the damaged journal as it is before it changes anything,
// so that a second salvage after a power cut starts from the same bytes.
bool keep_damaged_copy(Undo& undo) {
  const FileLayer& files = undo.files;
  const FileHandle copy = files.create(DAMAGED_JOURNAL_FILE_NAME);
  if (copy == INVALID_FILE_HANDLE) {
    return false;
  }
  constexpr std::size_t PIECE = 1 << 20;
  std::vector<unsigned char> piece(PIECE);
  bool whole = true;
  for (std::uint64_t at = 0; whole && at < undo.contents.file_size; at += PIECE) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(PIECE, undo.contents.file_size - at));
    whole =
        files.read_at(undo.journal, at, piece.data(), want) == static_cast<std::int64_t>(want) &&
        files.write_at(copy, at, piece.data(), want) == static_cast<std::int64_t>(want);
  }
  whole = whole && files.flush(copy);
  files.close(copy);
  return whole && files.flush_folder_of(DAMAGED_JOURNAL_FILE_NAME);
}

// Writes the journal anew with only the regions the undo gives back or that
// hold their originals, and reads it again. What is left as it is leaves the
// journal before anything is written, so that an undo cut short and taken
// again never gives back over a slot the first one left.
bool keep_only_regions_given_back(Undo& undo) {
  std::vector<JournalRegion> kept = undo.contents.regions;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (undo.fates[i] != RegionFate::GiveBack && undo.fates[i] != RegionFate::HoldsOriginals) {
      kept[i].length = 0;
    }
  }
  const bool rewritten = rewrite_journal(undo.files, undo.journal, undo.contents, kept);
  undo.journal = undo.files.open_existing(JOURNAL_FILE_NAME, FileAccess::ReadWrite);
  if (!rewritten || undo.journal == INVALID_FILE_HANDLE) {
    return false;
  }
  undo.contents = read_journal(undo.files, undo.journal, true);
  if (undo.contents.state == JournalState::Damaged) {
    return false;
  }
  judge_regions(undo);
  return undo.changed == 0 && undo.unreachable == 0;
}

int undo_journal(Undo& undo) {
  undo.contents =
      read_settled_journal(undo.files, undo.journal, true, read_part_bytes, &undo.parts);
  const bool damaged = undo.contents.state == JournalState::Damaged;
  if (damaged) {
    std::printf(JOURNAL_DAMAGED, undo.contents.damaged_at, undo.contents.slots_lost);
    if (!undo.options.salvage) {
      std::printf(NOTHING_GIVEN_BACK_DAMAGED);
      return -1;
    }
  }
  judge_regions(undo);
  const bool salvage = undo.options.salvage && damaged;
  if (!salvage && (undo.unreachable != 0 || (undo.changed != 0 && !undo.options.keep_changed))) {
    if (undo.unreachable != 0) {
      std::printf(NOTHING_GIVEN_BACK);
    } else {
      std::printf(NOTHING_GIVEN_BACK_BUT_CHANGED);
    }
    return -1;
  }
  const bool nothing = undo.contents.regions.empty();
  const std::uint64_t not_given_back = undo.contents.slots_lost + undo.changed + undo.unreachable;
  if (salvage && !keep_damaged_copy(undo)) {
    std::printf(CANT_WRITE_FILE, DAMAGED_JOURNAL_FILE_NAME);
    std::printf(NOTHING_GIVEN_BACK);
    return -1;
  }
  if ((salvage || undo.changed != 0) && !keep_only_regions_given_back(undo)) {
    std::printf(CANT_WRITE_FILE, JOURNAL_FILE_NAME);
    std::printf(NOTHING_GIVEN_BACK);
    return -1;
  }
  bool writes = false;
  for (const RegionFate fate : undo.fates) {
    writes = writes || fate == RegionFate::GiveBack;
  }
  if (writes && !mark_undo_begun(undo)) {
    std::printf(CANT_WRITE_FILE, JOURNAL_FILE_NAME);
    std::printf(NOTHING_GIVEN_BACK);
    return -1;
  }
  if (writes && !give_back(undo)) {
    std::printf(NOT_EVERYTHING_GIVEN_BACK);
    return -1;
  }
  undo.files.close(undo.journal);
  undo.journal = INVALID_FILE_HANDLE;
  if (nothing) {
    std::printf(NOTHING_TO_UNDO);
  }
  if (!undo.files.remove(JOURNAL_FILE_NAME)) {
    std::printf(CANT_WRITE_FILE, JOURNAL_FILE_NAME);
    return -1;
  }
  // A compaction cut short may have left its new journal, which nothing needs now.
  if (undo.files.name_exists(NEW_JOURNAL_FILE_NAME)) {
    undo.files.remove(NEW_JOURNAL_FILE_NAME);
  }
  if (!nothing) {
    std::printf(GAVE_BACK, undo.given_bytes, undo.given_slots);
  }
  if (salvage) {
    std::printf(SALVAGE_LEFT_SLOTS, not_given_back);
    return -1;
  }
  // A salvage cut short after it wrote the journal anew is finished here:
  // what it could not give back is in its copy of the damaged journal.
  if (undo.options.salvage && undo.files.name_exists(DAMAGED_JOURNAL_FILE_NAME)) {
    std::printf(SALVAGE_COPY_KEPT, DAMAGED_JOURNAL_FILE_NAME);
    return -1;
  }
  return 0;
}

}  // namespace

int run_undo(const FileLayer& files, const UndoOptions& options) {
  // Before the lock: an undo started in the wrong folder leaves nothing behind.
  if (!in_game_folder(files, GameFolderCheck::Undo)) {
    return -1;
  }
  FileHandle lock = INVALID_FILE_HANDLE;
  if (!take_game_folder(files, lock)) {
    return -1;
  }
  int exit_code = 0;
  if (!files.name_exists(JOURNAL_FILE_NAME)) {
    std::printf(NOTHING_TO_UNDO);
  } else {
    Undo undo = {files, options, files.open_existing(JOURNAL_FILE_NAME, FileAccess::ReadWrite),
                 {},    {},      {}};
    undo.parts.files = &files;
    if (undo.journal != INVALID_FILE_HANDLE && !files.is_regular(undo.journal)) {
      files.close(undo.journal);
      undo.journal = INVALID_FILE_HANDLE;
    }
    if (undo.journal == INVALID_FILE_HANDLE) {
      std::printf(CANT_OPEN_FILE, JOURNAL_FILE_NAME);
      exit_code = -1;
    } else {
      exit_code = undo_journal(undo);
      if (undo.journal != INVALID_FILE_HANDLE) {
        files.close(undo.journal);
      }
    }
    close_part_files(undo.parts);
  }
  files.close(lock);
  return exit_code;
}
