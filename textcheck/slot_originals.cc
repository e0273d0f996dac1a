#include "textcheck/slot_originals.h"

#include <algorithm>
#include <cstring>

#include "platform/file_layer.h"

void open_slot_originals(SlotOriginals& originals, const std::string& journal_path) {
  originals.journal = open_file_for_reading(journal_path);
  if (originals.journal == INVALID_FILE_HANDLE) {
    return;
  }
  if (!is_regular_file(originals.journal)) {
    close_slot_originals(originals);
    return;
  }
  originals.contents = read_journal(system_files(), originals.journal, false);
}

void close_slot_originals(SlotOriginals& originals) {
  if (originals.journal != INVALID_FILE_HANDLE) {
    close_file(originals.journal);
    originals.journal = INVALID_FILE_HANDLE;
  }
}

std::size_t read_originals(const SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, char* out, std::size_t size) {
  const std::int64_t read = read_file_at(part_file, position, out, size);
  const std::size_t count = read < 0 ? 0 : static_cast<std::size_t>(read);
  if (originals.contents.state != JournalState::Read) {
    return count;
  }
  const std::vector<JournalRegion>& regions = originals.contents.regions;
  const std::uint64_t end = position + count;
  const RegionRange meeting = regions_meeting(regions.data(), regions.size(),
                                              region_key(part, position), region_key(part, end));
  JournalRecord record;
  for (std::size_t i = meeting.first; i < meeting.last; ++i) {
    if (!read_record_at(system_files(), originals.journal, regions[i], record)) {
      continue;
    }
    const std::uint64_t start = region_position(regions[i].key);
    const std::uint64_t from = std::max(start, position);
    const std::uint64_t to = std::min(start + record.originals.size(), end);
    if (from < to) {
      std::memcpy(out + (from - position), record.originals.data() + (from - start),
                  static_cast<std::size_t>(to - from));
    }
  }
  return count;
}

std::string slot_originals(const SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, std::uint32_t length) {
  std::string bytes(length, '\0');
  bytes.resize(read_originals(originals, part_file, part, position, bytes.data(), bytes.size()));
  return bytes;
}

SlotFinding scan_slot_originals(const SlotOriginals& originals, FileHandle part_file,
                                std::uint32_t part, std::uint64_t position, std::uint32_t length,
                                const SlotTexts& texts, char* buffer, std::size_t room) {
  SlotScan scan;
  for (std::uint64_t at = 0; at < length && !slot_scan_settled(scan);) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length - at, room));
    const std::size_t read =
        read_originals(originals, part_file, part, position + at, buffer, wanted);
    if (read == 0) {
      break;
    }
    scan_slot_bytes(scan, texts, {buffer, read});
    at += read;
  }
  return finish_slot_scan(scan, texts);
}
