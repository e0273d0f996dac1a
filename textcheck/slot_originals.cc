#include "textcheck/slot_originals.h"

#include <algorithm>
#include <cstring>

#include "game/slot.h"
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

namespace {

// A slot's bytes are kept up to this many; a longer slot's further bytes are
// read in pieces of this size and only looked at.
constexpr std::size_t SLOT_BYTES_KEPT = 64 * 1024;

// The bytes from position on, fewer at the part file's end, as they were
// before textpatch first wrote there.
std::string originals_at(const SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                         std::uint64_t position, std::size_t length) {
  std::string bytes(length, '\0');
  const std::int64_t read = read_file_at(part_file, position, bytes.data(), bytes.size());
  bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
  if (originals.contents.state != JournalState::Read) {
    return bytes;
  }
  const std::vector<JournalRegion>& regions = originals.contents.regions;
  const std::uint64_t slot_end = position + bytes.size();
  const RegionRange meeting = regions_meeting(
      regions.data(), regions.size(), region_key(part, position), region_key(part, slot_end));
  JournalRecord record;
  for (std::size_t i = meeting.first; i < meeting.last; ++i) {
    if (!read_record_at(system_files(), originals.journal, regions[i], record)) {
      continue;
    }
    const std::uint64_t start = region_position(regions[i].key);
    const std::uint64_t from = std::max(start, position);
    const std::uint64_t to = std::min(start + record.originals.size(), slot_end);
    std::memcpy(&bytes[static_cast<std::size_t>(from - position)],
                record.originals.data() + (from - start), static_cast<std::size_t>(to - from));
  }
  return bytes;
}

}  // namespace

std::string slot_originals(const SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, std::uint32_t length) {
  std::string kept = originals_at(originals, part_file, part, position,
                                  std::min<std::size_t>(length, SLOT_BYTES_KEPT));
  if (kept.size() < SLOT_BYTES_KEPT || kept.size() == length) {
    return kept;
  }
  // The bytes after those kept are looked at for what the slot holds: zero
  // bytes after the text's end, or the end of a text that began in them.
  std::size_t zero_at = kept.find('\0', 2);
  bool text_ended = zero_at != std::string::npos;
  bool bytes_after_fill = text_ended && kept.find_first_not_of('\0', zero_at) != std::string::npos;
  char last_text_byte = kept.back();
  for (std::uint64_t at = kept.size(); at < length && !bytes_after_fill;) {
    const std::string piece = originals_at(
        originals, part_file, part, position + at,
        static_cast<std::size_t>(std::min<std::uint64_t>(length - at, SLOT_BYTES_KEPT)));
    if (piece.empty()) {
      break;
    }
    for (const char byte : piece) {
      if (!text_ended && byte != '\0') {
        last_text_byte = byte;
      } else if (!text_ended) {
        text_ended = true;
      } else if (byte != '\0') {
        bytes_after_fill = true;
        break;
      }
    }
    at += piece.size();
  }
  // In place of the rest: nothing where it is zero fill, and where the text
  // runs on past the bytes kept, its end, a 0x0D or some other byte.
  if (bytes_after_fill) {
    return kept + '\x01';
  }
  if (zero_at == std::string::npos) {
    const char carriage_return = static_cast<char>(CARRIAGE_RETURN);
    kept += last_text_byte == carriage_return ? carriage_return : '\x01';
  }
  return kept;
}
