/*
 * Gives the bytes that places in the part files held before textpatch wrote there.
 * open_slot_originals reads the journal and sets up the state in SlotOriginals; read_originals
 * then takes the part file's bytes and lays over them the journal's records of those regions whose
 * bytes are still textpatch's. scan_slot_originals feeds a slot through it piece by piece. The
 * windows, the region hint and the owners found so far stay in SlotOriginals between calls, which
 * is why reads in the run's order are cheap. close_slot_originals gives the journal back.
 */
#include "textcheck/slot_originals.h"

#include <algorithm>
#include <cstring>

#include "game/archive_directory.h"
#include "platform/durable_file.h"
#include "platform/file_layer.h"

namespace {

// Reads part file bytes to settle a torn end, each part file opened for
// reading, with no claim on it, as long as the read takes.
bool read_part_for_settling(void* context, std::uint32_t part, std::uint64_t position,
                            unsigned char* buffer, std::size_t size) {
  const FileLayer& files = *static_cast<SlotOriginals*>(context)->files;
  const FileHandle part_file = files.open_for_reading(part_file_name(part));
  if (part_file == INVALID_FILE_HANDLE) {
    return false;
  }
  // A short read counts as a failure: the caller gets all size bytes or none.
  const bool read =
      files.read_at(part_file, position, buffer, size) == static_cast<std::int64_t>(size);
  files.close(part_file);
  return read;
}

// Whether the region's bytes now are textpatch's, judged as the run and the
// undo judge them: the whole region at once.
bool region_is_textpatchs(SlotOriginals& originals, FileHandle part_file, std::uint32_t part) {
  const JournalRecord& record = originals.record;
  const std::uint32_t length = record.header.length;
  const std::uint64_t position = record.header.position;
  const unsigned char* now =
      part_bytes_in_window(originals.window, *originals.files, part, part_file, position, length);
  // The window did not supply the region, so it is read directly, into a buffer that is kept for
  // the next such region.
  if (now == nullptr) {
    originals.now.resize(length);
    if (originals.files->read_at(part_file, position, originals.now.data(), length) !=
        static_cast<std::int64_t>(length)) {
      return false;
    }
    now = originals.now.data();
  }
  return textpatch_owns(originals.contents, record, now);
}

}  // namespace

OriginalsJournal open_slot_originals(SlotOriginals& originals, const FileLayer& files,
                                     const std::string& journal_path) {
  // Set before anything can fail, since close_slot_originals and read_part_for_settling both go
  // through it.
  originals.files = &files;
  if (!files.name_exists(journal_path)) {
    return OriginalsJournal::None;
  }
  originals.journal = files.open_for_reading(journal_path);
  if (originals.journal == INVALID_FILE_HANDLE || !files.is_regular(originals.journal)) {
    close_slot_originals(originals);
    return OriginalsJournal::CantOpen;
  }
  originals.contents =
      read_settled_journal(files, originals.journal, false, read_part_for_settling, &originals);
  if (originals.contents.state == JournalState::Damaged) {
    // Nothing more is read from it: the state keeps the originals those of
    // the part files, and the contents keep where the damage begins.
    files.close(originals.journal);
    originals.journal = INVALID_FILE_HANDLE;
    originals.contents.regions.clear();
    return OriginalsJournal::Damaged;
  }
  // Runs parallel to the regions; read_originals fills it in as it meets them.
  originals.owners.assign(originals.contents.regions.size(), RegionOwner::Unknown);
  // Records mostly lie in the order the check reads them: a window costs a
  // read for about a thousand slots.
  originals.journal_window.emplace(files, originals.journal, originals.contents.file_size);
  return OriginalsJournal::Read;
}

void close_slot_originals(SlotOriginals& originals) {
  // The window reads through the journal's handle, so it goes before the handle is closed.
  originals.journal_window.reset();
  if (originals.journal != INVALID_FILE_HANDLE) {
    originals.files->close(originals.journal);
    originals.journal = INVALID_FILE_HANDLE;
  }
  // From here on read_originals gives the part file's bytes as they are.
  originals.contents.state = JournalState::Missing;
  originals.window = PartWindow();
}

std::size_t read_originals(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, char* out, std::size_t size) {
  const FileLayer& files = *originals.files;
  std::size_t count = size;
  const unsigned char* held =
      part_bytes_in_window(originals.window, files, part, part_file, position, size);
  if (held != nullptr) {
    std::memcpy(out, held, size);
  } else {
    const std::int64_t read = files.read_at(part_file, position, out, size);
    count = read < 0 ? 0 : static_cast<std::size_t>(read);
  }
  if (originals.contents.state != JournalState::Read) {
    return count;
  }
  const std::vector<JournalRegion>& regions = originals.contents.regions;
  // Reckoned from the bytes read, not from those asked for, so that the journal fills in nothing
  // past the part file's end.
  const std::uint64_t end = position + count;
  const RegionRange meeting =
      regions_meeting(regions.data(), regions.size(), region_key(part, position),
                      region_key(part, end), &originals.region_hint);
  const JournalRecord& record = originals.record;
  for (std::size_t i = meeting.first; i < meeting.last; ++i) {
    // The owner is looked at first, so a region already found to be something else's costs no read
    // of its record. Where a record can't be read, the part file's bytes stay in out.
    if (originals.owners[i] == RegionOwner::SomethingElse ||
        !read_record_through(*originals.journal_window, files, originals.journal, regions[i],
                             originals.record)) {
      continue;
    }
    if (originals.owners[i] == RegionOwner::Unknown) {
      // Judged once for each region and remembered, as it takes the region's whole length and not
      // just the bytes that this read meets.
      originals.owners[i] = region_is_textpatchs(originals, part_file, part)
                                ? RegionOwner::Textpatch
                                : RegionOwner::SomethingElse;
      if (originals.owners[i] == RegionOwner::SomethingElse) {
        continue;
      }
    }
    const std::uint64_t start = region_position(regions[i].key);
    // The region is cut to what this read covers. For a read of 8 bytes at 8 and a region of 6
    // bytes at 6, from is 8 and to is 12: four bytes go from offset 2 of the record to the start
    // of out.
    const std::uint64_t from = std::max(start, position);
    const std::uint64_t to = std::min(start + record.originals.size(), end);
    if (from < to) {
      std::memcpy(out + (from - position), record.originals.data() + (from - start),
                  static_cast<std::size_t>(to - from));
    }
  }
  return count;
}

std::string slot_originals(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, std::uint32_t length) {
  std::string bytes(length, '\0');
  // Cuts the string to the bytes read, so a read past the part file's end gives a shorter one.
  bytes.resize(read_originals(originals, part_file, part, position, bytes.data(), bytes.size()));
  return bytes;
}

SlotFinding scan_slot_originals(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                                std::uint64_t position, std::uint32_t length,
                                const SlotTexts& texts, char* buffer, std::size_t room) {
  SlotScan scan;
  for (std::uint64_t at = 0; at < length && !slot_scan_settled(scan);) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length - at, room));
    const std::size_t read =
        read_originals(originals, part_file, part, position + at, buffer, wanted);
    // Nothing read means that the part file ends here or can't be read. Without the break, at
    // would stand still and the loop would not end.
    if (read == 0) {
      break;
    }
    scan_slot_bytes(scan, texts, {buffer, read});
    at += read;
  }
  return finish_slot_scan(scan, texts);
}
