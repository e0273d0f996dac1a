#include "textcheck/slot_originals.h"

#include <algorithm>

void open_slot_originals(SlotOriginals& originals) {
  originals.journal = open_file_for_reading(JOURNAL_FILE_NAME);
  if (originals.journal == INVALID_FILE_HANDLE) {
    return;
  }
  if (!is_regular_file(originals.journal)) {
    close_slot_originals(originals);
    return;
  }
  originals.contents = read_journal(originals.journal, false);
}

void close_slot_originals(SlotOriginals& originals) {
  if (originals.journal != INVALID_FILE_HANDLE) {
    close_file(originals.journal);
    originals.journal = INVALID_FILE_HANDLE;
  }
}

std::string slot_originals(const SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, std::uint32_t length) {
  std::string bytes(length, '\0');
  const std::int64_t read = read_file_at(part_file, position, bytes.data(), bytes.size());
  bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
  if (originals.contents.state != JournalState::Read) {
    return bytes;
  }
  // The regions are disjoint and sorted: the one before the slot's start may
  // reach into it, the later ones up to the slot's end begin inside it.
  const std::vector<JournalRegion>& regions = originals.contents.regions;
  const std::uint64_t slot_key = region_key(part, position);
  auto region =
      std::upper_bound(regions.begin(), regions.end(), slot_key,
                       [](std::uint64_t key, const JournalRegion& r) { return key < r.key; });
  if (region != regions.begin()) {
    --region;
  }
  const std::uint64_t slot_end = position + bytes.size();
  for (; region != regions.end() && region->key < region_key(part, slot_end); ++region) {
    const std::uint64_t start = region_position(region->key);
    if (region_part(region->key) != part || region->length == 0 ||
        start + region->length <= position) {
      continue;
    }
    JournalRecord record;
    if (!read_record_at(originals.journal, *region, record)) {
      continue;
    }
    const std::uint64_t from = std::max(start, position);
    const std::uint64_t to = std::min(start + record.originals.size(), slot_end);
    for (std::uint64_t at = from; at < to; ++at) {
      bytes[static_cast<std::size_t>(at - position)] =
          static_cast<char>(record.originals[static_cast<std::size_t>(at - start)]);
    }
  }
  return bytes;
}
