#include "textpatch/journaled_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/archive_directory.h"
#include "journal/journal_compaction.h"
#include "textpatch/messages.h"

namespace {

constexpr std::size_t GROUP_WRITES = 32768;
// A full group waits for the end of its base file, up to this many times its size.
constexpr std::size_t OVERFULL = 4;
// Enough for the slots of a base file or several.

// The run stops with line as its last message. Of the gathered messages only
// those before the group's first write are printed: the base files after it
// did not have all their writes.
[[gnu::format(printf, 2, 3)]] void stop_run(JournaledWriter& writer, const char* format, ...) {
  if (writer.stopped) {
    return;
  }
  std::size_t shown = writer.gathered.output.size();
  for (const PendingWrite& write : writer.gathered.writes) {
    if (!write.failed) {
      shown = write.output_at;
      break;
    }
  }
  std::fwrite(writer.gathered.output.data(), 1, shown, stdout);
  std::va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  writer.stopped = true;
  writer.all_written = false;
  writer.gathered.output.clear();
  writer.gathered.writes.clear();
  writer.gathered.records.clear();
  writer.gathered.slot_bytes.clear();
  writer.gathered.before_bytes.clear();
  writer.fresh.clear();
  clear_pending_spans(writer.gathered.pending);
}

bool read_part(JournaledWriter& writer, FileHandle part_file, std::uint64_t position,
               std::vector<unsigned char>& out, std::size_t size) {
  if (out.size() < size) {
    out.resize(size);
  }
  return writer.files->read_at(part_file, position, out.data(), size) ==
         static_cast<std::int64_t>(size);
}

// Reads the journal at the first slot that changes; a torn end is cut off
// before the run's first group goes where it began.
bool read_journal_once(JournaledWriter& writer) {
  if (writer.journal_read) {
    return !writer.stopped;
  }
  writer.journal_read = true;
  if (writer.journal == INVALID_FILE_HANDLE) {
    return true;
  }
  const FileLayer& files = *writer.files;
  JournalContents contents =
      read_settled_journal(files, writer.journal, false, read_part_bytes, &writer.parts);
  if (contents.state == JournalState::Damaged) {
    stop_run(writer, "%s%s",
             message_line(JOURNAL_DAMAGED, contents.damaged_at, contents.slots_lost).c_str(),
             NOTHING_WRITTEN);
    return false;
  }
  if (contents.whole_end != contents.file_size &&
      (!files.set_size(writer.journal, contents.whole_end) || !files.flush(writer.journal))) {
    stop_run(writer, CANT_WRITE_FILE, JOURNAL_FILE_NAME);
    return false;
  }
  writer.regions = std::move(contents.regions);
  writer.journal_end = contents.whole_end;
  writer.group = contents.last_group;
  writer.replaced_bytes = contents.replaced_bytes;
  contents.torn_regions.clear();
  writer.contents = std::move(contents);
  return true;
}

// The group's records join the regions; those they replaced leave.
void merge_new_regions(JournaledWriter& writer) {
  auto& regions = writer.regions;
  regions.erase(std::remove_if(regions.begin(), regions.end(),
                               [](const JournalRegion& r) { return r.length == 0; }),
                regions.end());
  auto& fresh = writer.fresh;
  fresh.erase(std::remove_if(fresh.begin(), fresh.end(),
                             [](const JournalRegion& r) { return r.length == 0; }),
              fresh.end());
  const auto by_key = [](const JournalRegion& a, const JournalRegion& b) { return a.key < b.key; };
  // The group's records mostly come in the order of their positions.
  if (!std::is_sorted(fresh.begin(), fresh.end(), by_key)) {
    std::sort(fresh.begin(), fresh.end(), by_key);
  }
  std::size_t old_end = regions.size();
  std::size_t fresh_end = fresh.size();
  regions.resize(old_end + fresh_end);
  for (std::size_t out = regions.size(); fresh_end > 0;) {
    if (old_end > 0 && regions[old_end - 1].key > fresh[fresh_end - 1].key) {
      regions[--out] = regions[--old_end];
    } else {
      regions[--out] = fresh[--fresh_end];
    }
  }
  fresh.clear();
  clear_pending_spans(writer.gathered.pending);
  writer.region_hint = 0;
}

// The part files hold every write of the run before its RUN_END reaches the
// disk: until then the journal counts any region of the run as one that may
// hold a torn write, also where a later record's hash of what its region held
// just before counts on an earlier group's write.
bool flush_run_writes(JournaledWriter& writer) {
  const std::int64_t failed = flush_part_files(writer.parts);
  if (failed >= 0) {
    stop_run(writer, CANT_WRITE_FILE, part_file_name(static_cast<std::uint32_t>(failed)).c_str());
    return false;
  }
  return true;
}

bool write_journal(JournaledWriter& writer, const void* bytes, std::size_t size, bool flush) {
  const FileLayer& files = *writer.files;
  if (files.write_at(writer.journal, writer.journal_end, bytes, size) !=
          static_cast<std::int64_t>(size) ||
      (flush && !files.flush(writer.journal))) {
    stop_run(writer, CANT_WRITE_FILE, JOURNAL_FILE_NAME);
    return false;
  }
  writer.journal_end += size;
  return true;
}

bool append_group_to_journal(JournaledWriter& writer) {
  const FileLayer& files = *writer.files;
  if (writer.journal == INVALID_FILE_HANDLE) {
    writer.journal = files.open_or_create(JOURNAL_FILE_NAME);
    if (writer.journal == INVALID_FILE_HANDLE || files.size(writer.journal) != 0 ||
        !files.flush_folder_of(JOURNAL_FILE_NAME)) {
      stop_run(writer, CANT_WRITE_FILE, JOURNAL_FILE_NAME);
      return false;
    }
  }
  auto* start = reinterpret_cast<unsigned char*>(&writer.gathered.records[0]);
  const RecordHeader group_start = {GROUP_START,
                                    writer.group,
                                    writer.group_written ? 0 : BEGINS_RUN,
                                    writer.gathered.records.size() - RECORD_HEADER_SIZE,
                                    0,
                                    0,
                                    0};
  encode_header(start, group_start);
  store_crc(start, crc32(0, start, RECORD_HEADER_SIZE));
  if (!write_journal(writer, writer.gathered.records.data(), writer.gathered.records.size(),
                     true)) {
    return false;
  }
  writer.group_written = true;
  std::string end;
  append_record(end, {GROUP_END, writer.group, 0, 0, 0, 0, 0}, nullptr);
  return write_journal(writer, end.data(), end.size(), false);
}

}  // namespace

bool open_journaled_writer(JournaledWriter& writer, const FileLayer& files,
                           std::size_t group_bytes) {
  writer.files = &files;
  writer.parts.files = &files;
  writer.group_bytes = group_bytes;
  if (!files.name_exists(JOURNAL_FILE_NAME)) {
    return true;
  }
  writer.journal = files.open_existing(JOURNAL_FILE_NAME, FileAccess::ReadWrite);
  if (writer.journal == INVALID_FILE_HANDLE || !files.is_regular(writer.journal)) {
    if (writer.journal != INVALID_FILE_HANDLE) {
      files.close(writer.journal);
      writer.journal = INVALID_FILE_HANDLE;
    }
    std::printf(CANT_OPEN_FILE, JOURNAL_FILE_NAME);
    return false;
  }
  return true;
}

FileHandle journaled_part_file(JournaledWriter& writer, std::uint32_t part) {
  return part_file_of(writer.parts, part);
}

void journaled_print(JournaledWriter& writer, const char* format, ...) {
  char line[512];
  std::va_list arguments;
  va_start(arguments, format);
  const int size = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (size < 0) {
    return;
  }
  if (static_cast<std::size_t>(size) < sizeof line) {
    journaled_put(writer, line, static_cast<std::size_t>(size));
    return;
  }
  std::string longer(static_cast<std::size_t>(size) + 1, '\0');
  va_start(arguments, format);
  std::vsnprintf(&longer[0], longer.size(), format, arguments);
  va_end(arguments);
  journaled_put(writer, longer.data(), static_cast<std::size_t>(size));
}

void journaled_put(JournaledWriter& writer, const char* text, std::size_t size) {
  if (writer.stopped) {
    return;
  }
  if (writer.gathered.writes.empty()) {
    std::fwrite(text, 1, size, stdout);
  } else {
    writer.gathered.output.append(text, size);
  }
}

namespace {

// The write joins the group. now is what the part file holds there, or null
// when a write of the group meets the slot. Kept out of line, so that a slot
// that already holds its bytes costs no more than its read and compare.
[[gnu::noinline]] void gather_write(JournaledWriter& writer, std::uint32_t part,
                                    FileHandle part_file, std::uint64_t position,
                                    const unsigned char* now, const unsigned char* bytes,
                                    std::size_t size, std::uint64_t slot) {
  if (!read_journal_once(writer)) {
    return;
  }
  GatheredGroup& group = writer.gathered;
  PendingWrite write = {
      part_file, part,     position, group.slot_bytes.size(), size, group.output.size(), slot,
      false,     NOT_READ, false};
  if (now != nullptr) {
    write.before_at = group.before_bytes.size();
    group.before_bytes.append(reinterpret_cast<const char*>(now), size);
  }
  const std::uint64_t key = region_key(part, position);
  PartWindow& window = writer.window;
  const std::uint64_t window_key = region_key(window.part, window.start);
  if (window.part_file == part_file && key < window_key + window.filled &&
      key + size > window_key) {
    writer.unwritten_window_file = INVALID_FILE_HANDLE;
  }
  add_pending_span(group.pending, key, static_cast<std::uint32_t>(size));
  group.slot_bytes.append(reinterpret_cast<const char*>(bytes), size);
  group.writes.push_back(write);
  // About the memory the group takes when it goes out: the slots' bytes, what
  // they held before, their records (originals, a header and padding a
  // write) and the writes themselves.
  const std::size_t gathered =
      group.slot_bytes.size() + group.before_bytes.size() + group.slot_bytes.size() +
      (RECORD_HEADER_SIZE + 8 + sizeof(PendingWrite)) * group.writes.size();
  if (gathered >= writer.group_bytes || group.writes.size() >= GROUP_WRITES) {
    writer.group_full = true;
  }
  if (gathered >= OVERFULL * writer.group_bytes || group.writes.size() >= OVERFULL * GROUP_WRITES) {
    writer.group_overfull = true;
  }
}

// What the part file holds at [position, position + size): from the window,
// read anew where it does not hold them, or else read alone; null when they
// can't be read.
const unsigned char* part_bytes_now(JournaledWriter& writer, std::uint32_t part,
                                    FileHandle part_file, std::uint64_t position,
                                    std::size_t size) {
  PartWindow& window = writer.window;
  if (window_holds(window, window.part_file, part_file, position, size)) {
    return window.bytes.data() + (position - window.start);
  }
  if (size <= PART_WINDOW_BYTES) {
    const bool held = fill_part_window(window, *writer.files, part, part_file, position, size);
    const std::uint64_t key = region_key(part, position);
    writer.unwritten_window_file =
        meets_pending_span(writer.gathered.pending, key, key + window.filled) ? INVALID_FILE_HANDLE
                                                                              : part_file;
    if (held) {
      return window.bytes.data();
    }
  }
  return read_part(writer, part_file, position, writer.now, size) ? writer.now.data() : nullptr;
}

// Whether the slot will hold its bytes once the group's earlier writes are
// made: what the part file holds, with those writes laid over it in turn.
// A slot that can't be read goes on to the group, which finds that out.
bool holds_after_group(JournaledWriter& writer, FileHandle part_file, std::uint64_t position,
                       const unsigned char* bytes, std::size_t size) {
  if (!read_part(writer, part_file, position, writer.now, size)) {
    return false;
  }
  const GatheredGroup& group = writer.gathered;
  for (const PendingWrite& write : group.writes) {
    if (write.failed || write.part_file != part_file || write.position >= position + size ||
        write.position + write.size <= position) {
      continue;
    }
    const std::uint64_t from = std::max(position, write.position);
    const std::uint64_t to = std::min(position + size, write.position + write.size);
    std::memcpy(writer.now.data() + (from - position),
                slot_bytes_of(group, write) + (from - write.position),
                static_cast<std::size_t>(to - from));
  }
  return std::memcmp(writer.now.data(), bytes, size) == 0;
}

}  // namespace

void journaled_write_any(JournaledWriter& writer, std::uint32_t part, FileHandle part_file,
                         std::uint64_t position, const unsigned char* bytes, std::size_t size,
                         std::uint64_t slot) {
  if (writer.stopped) {
    return;
  }
  if (slot == 0) {
    slot = ++writer.slots_named;
  }
  const std::uint64_t key = region_key(part, position);
  const bool meets_group = meets_pending_span(writer.gathered.pending, key, key + size);
  if (writer.group_overfull && !meets_group) {
    flush_journaled_writes(writer);
  }
  if (meets_group) {
    if (!holds_after_group(writer, part_file, position, bytes, size)) {
      gather_write(writer, part, part_file, position, nullptr, bytes, size, slot);
    }
    return;
  }
  const unsigned char* now = part_bytes_now(writer, part, part_file, position, size);
  if (now == nullptr) {
    writer.gathered.writes.push_back({part_file, part, position, writer.gathered.slot_bytes.size(),
                                      size, writer.gathered.output.size(), slot, true, NOT_READ,
                                      false});
    return;
  }
  if (std::memcmp(now, bytes, size) != 0) {
    gather_write(writer, part, part_file, position, now, bytes, size, slot);
  }
}

namespace {

std::uint64_t write_key(const PendingWrite& write) {
  return region_key(write.part, write.position);
}

// A span of a part file as the group's earlier writes leave it.
struct SpanImage {
  const unsigned char* bytes;
  std::uint64_t key;  // of bytes[0]

  const unsigned char* at(std::uint64_t byte_key) const { return bytes + (byte_key - key); }
};

// Appends a record of the group going out and its region to fresh.
void append_fresh_record(JournaledWriter& writer, std::uint64_t key, std::size_t size,
                         const unsigned char* originals, std::uint64_t hash_left,
                         std::uint64_t hash_before) {
  std::string& records = writer.gathered.records;
  const auto record = static_cast<std::uint32_t>((writer.journal_end + records.size()) / 8);
  append_record(records,
                {ORIGINALS, writer.group + 1, region_part(key), region_position(key),
                 static_cast<std::uint32_t>(size), hash_left, hash_before},
                originals);
  writer.fresh.push_back({key, static_cast<std::uint32_t>(size), record});
}

// Whose bytes a region that a write meets holds.
enum class RegionOwner {
  ThisRun,        // written by this run: a write of it may have torn them
  EarlierRun,     // what textpatch left, and the like
  SomethingElse,  // changed since textpatch wrote them
};

// A region that something else changed keeps that mark in what is left of it
// after a write: no bytes hash to this, as far as 64 bits can tell.
constexpr std::uint64_t CHANGED_REST = 0x5A17C4A9ED000000;

// The region [region_start, +length) with its originals meets the write
// [key, end), whose originals so far are in writer.originals: they take the
// region's where textpatch owns the region, and the rest of the region
// outside the write gets a record of its own.
void take_over_region(JournaledWriter& writer, const SpanImage& image, std::uint64_t key,
                      std::uint64_t end, std::uint64_t region_start, std::uint32_t length,
                      const unsigned char* region_originals, RegionOwner owner) {
  const bool owned = owner != RegionOwner::SomethingElse;
  const std::uint64_t region_end = region_start + length;
  if (owned) {
    const std::uint64_t from = std::max(key, region_start);
    const std::uint64_t to = std::min(end, region_end);
    std::memcpy(writer.originals.data() + (from - key), region_originals + (from - region_start),
                static_cast<std::size_t>(to - from));
  }
  const std::uint64_t pieces[2][2] = {{region_start, std::min(key, region_end)},
                                      {std::max(end, region_start), region_end}};
  for (const auto& piece : pieces) {
    if (piece[0] >= piece[1]) {
      continue;
    }
    const auto size = static_cast<std::size_t>(piece[1] - piece[0]);
    // Equal hashes: a rest that this run did not write, which no torn write of
    // the run can reach. The rest of a region this run wrote may hold one.
    std::uint64_t hash_left = bytes_hash(image.at(piece[0]), size);
    std::uint64_t hash_before = hash_left;
    if (owner == RegionOwner::SomethingElse) {
      hash_left ^= CHANGED_REST;
      hash_before = hash_left;
    } else if (owner == RegionOwner::ThisRun) {
      hash_before = ~hash_left;
    }
    append_fresh_record(writer, piece[0], size, region_originals + (piece[0] - region_start),
                        hash_left, hash_before);
  }
}

bool meets(const JournalRegion& region, std::uint64_t key, std::uint64_t end) {
  return region.length != 0 && region.key < end && region.key + region.length > key;
}

// The record of one write, made while image holds its span as the group's
// earlier writes leave it. Records of this group from fresh_from on may meet
// it. False when the run stopped.
bool plan_write_record(JournaledWriter& writer, const PendingWrite& write, const SpanImage& image,
                       std::size_t fresh_from) {
  const std::uint64_t key = write_key(write);
  const std::uint64_t end = key + write.size;
  const unsigned char* before = image.at(key);
  const unsigned char* originals = before;
  const RegionRange meeting =
      regions_meeting(writer.regions.data(), writer.regions.size(), key, end, &writer.region_hint);
  bool met = false;
  for (std::size_t i = meeting.first; i < meeting.last; ++i) {
    JournalRegion& region = writer.regions[i];
    if (region.length == 0) {
      continue;
    }
    if (!met) {
      writer.originals.assign(before, before + write.size);
      originals = writer.originals.data();
      met = true;
    }
    if (!read_record_at(*writer.files, writer.journal, region, writer.record)) {
      stop_run(writer, RUN_STOPS_AT_DAMAGE, std::uint64_t{region.record} * 8);
      return false;
    }
    // A region this run wrote is its own, whatever it holds: a write of the
    // run may have failed there, in part or whole.
    RegionOwner owner = RegionOwner::SomethingElse;
    if (writer.record.header.group > writer.contents.last_group) {
      owner = RegionOwner::ThisRun;
    } else if (textpatch_owns(writer.contents, writer.record, image.at(region.key))) {
      owner = RegionOwner::EarlierRun;
    }
    take_over_region(writer, image, key, end, region.key, region.length,
                     writer.record.originals.data(), owner);
    writer.replaced_bytes += record_size(region.length);
    region.length = 0;
  }
  // Records of this group that the write meets: the group just wrote them.
  for (std::size_t i = fresh_from; i < writer.fresh.size(); ++i) {
    const JournalRegion region = writer.fresh[i];
    if (!meets(region, key, end)) {
      continue;
    }
    if (!met) {
      writer.originals.assign(before, before + write.size);
      originals = writer.originals.data();
      met = true;
    }
    const auto at = static_cast<std::size_t>(std::uint64_t{region.record} * 8 - writer.journal_end);
    const auto* record =
        reinterpret_cast<const unsigned char*>(writer.gathered.records.data() + at);
    // A copy: the records grow, and may move, as the rest is appended.
    const std::vector<unsigned char> region_originals(record + RECORD_HEADER_SIZE,
                                                      record + RECORD_HEADER_SIZE + region.length);
    // No write of the group has met the record since it was made, so the
    // image holds its bytes as then: a rest keeps what it was.
    const RecordHeader header = decode_header(record);
    const std::uint64_t now = bytes_hash(image.at(region.key), region.length);
    RegionOwner owner = RegionOwner::ThisRun;
    if (is_unwritten_rest(header)) {
      owner = header.hash_left == now ? RegionOwner::EarlierRun : RegionOwner::SomethingElse;
    }
    writer.fresh[i].length = 0;
    take_over_region(writer, image, key, end, region.key, region.length, region_originals.data(),
                     owner);
    writer.replaced_bytes += record_size(region.length);
  }
  const unsigned char* bytes = slot_bytes_of(writer.gathered, write);
  append_fresh_record(writer, key, write.size, originals, bytes_hash(bytes, write.size),
                      bytes_hash(before, write.size));
  return true;
}

// Sorts indices of the group's writes by key, those of the same key in the
// order they came.
void sort_by_key(const GatheredGroup& group, std::vector<std::size_t>& indices) {
  const auto by_key = [&group](std::size_t a, std::size_t b) {
    return write_key(group.writes[a]) < write_key(group.writes[b]);
  };
  // Slots mostly come in the order of their positions.
  if (!std::is_sorted(indices.begin(), indices.end(), by_key)) {
    std::stable_sort(indices.begin(), indices.end(), by_key);
  }
}

// The span of a write with the journal's regions it meets.
struct Reach {
  std::uint64_t from;
  std::uint64_t to;
  bool meets_regions;
};

// hint is kept for the next write in the order of keys.
Reach reach_of(const JournaledWriter& writer, const PendingWrite& write, std::size_t& hint) {
  const std::uint64_t key = write_key(write);
  Reach reach = {key, key + write.size, false};
  const RegionRange meeting =
      regions_meeting(writer.regions.data(), writer.regions.size(), key, reach.to, &hint);
  for (std::size_t i = meeting.first; i < meeting.last; ++i) {
    const JournalRegion& region = writer.regions[i];
    if (region.length != 0) {
      reach.from = std::min(reach.from, region.key);
      reach.to = std::max(reach.to, region.key + region.length);
      reach.meets_regions = true;
    }
  }
  return reach;
}

// Marks the writes of each set that overlap, one another or through others,
// and leave the bytes they cover as the image holds them. members are in the
// order of gathering.
void drop_writes_that_change_nothing(JournaledWriter& writer,
                                     const std::vector<std::size_t>& members,
                                     std::uint64_t image_key) {
  GatheredGroup& group = writer.gathered;
  std::vector<std::size_t> by_key = members;
  sort_by_key(group, by_key);
  std::vector<unsigned char> after;
  for (std::size_t first = 0; first < by_key.size();) {
    const PendingWrite& lead = group.writes[by_key[first]];
    const std::uint64_t from = write_key(lead);
    std::uint64_t to = from + lead.size;
    std::size_t next = first + 1;
    for (; next < by_key.size() && write_key(group.writes[by_key[next]]) < to; ++next) {
      const PendingWrite& write = group.writes[by_key[next]];
      to = std::max(to, write_key(write) + write.size);
    }
    if (next - first > 1) {
      const unsigned char* before = writer.image.data() + (from - image_key);
      after.assign(before, before + (to - from));
      std::vector<std::size_t> set(by_key.begin() + static_cast<std::ptrdiff_t>(first),
                                   by_key.begin() + static_cast<std::ptrdiff_t>(next));
      std::sort(set.begin(), set.end());
      for (const std::size_t i : set) {
        const PendingWrite& write = group.writes[i];
        std::memcpy(after.data() + (write_key(write) - from), slot_bytes_of(group, write),
                    write.size);
      }
      if (std::memcmp(after.data(), before, after.size()) == 0) {
        for (const std::size_t i : set) {
          group.writes[i].changes_nothing = true;
        }
      }
    }
    first = next;
  }
}

// Makes the group's records. Writes that meet, directly or through a region
// of the journal, are taken together over one span of their part file; when
// they leave it as it was, they are dropped with no record.
void plan_group(JournaledWriter& writer) {
  GatheredGroup& group = writer.gathered;
  std::vector<std::size_t> order;
  order.reserve(group.writes.size());
  for (std::size_t i = 0; i < group.writes.size(); ++i) {
    if (!group.writes[i].failed) {
      order.push_back(i);
    }
  }
  sort_by_key(group, order);
  group.records.assign(RECORD_HEADER_SIZE, '\0');
  std::vector<std::size_t> members;
  std::size_t hint = 0;
  Reach next_reach = {0, 0, false};
  if (!order.empty()) {
    next_reach = reach_of(writer, group.writes[order[0]], hint);
  }
  for (std::size_t first = 0; first < order.size() && !writer.stopped;) {
    Reach span = next_reach;
    std::size_t next = first + 1;
    for (; next < order.size(); ++next) {
      next_reach = reach_of(writer, group.writes[order[next]], hint);
      if (next_reach.from >= span.to) {
        break;
      }
      span.to = std::max(span.to, next_reach.to);
      span.meets_regions = span.meets_regions || next_reach.meets_regions;
    }
    const auto span_size = static_cast<std::size_t>(span.to - span.from);
    if (next == first + 1) {
      const PendingWrite& write = group.writes[order[first]];
      first = next;
      if (write.before_at != NOT_READ && !span.meets_regions) {
        // A slot alone, that met nothing: it differs from what was read for it.
        // Nothing of the journal or the group to take over: the record is the slot's.
        const auto* before =
            reinterpret_cast<const unsigned char*>(group.before_bytes.data() + write.before_at);
        append_fresh_record(writer, span.from, write.size, before,
                            bytes_hash(slot_bytes_of(group, write), write.size),
                            bytes_hash(before, write.size));
        continue;
      }
      members.assign(1, order[first - 1]);
    } else {
      members.assign(order.begin() + static_cast<std::ptrdiff_t>(first),
                     order.begin() + static_cast<std::ptrdiff_t>(next));
      first = next;
      std::sort(members.begin(), members.end());  // in the order of gathering
    }
    const PendingWrite& lead = group.writes[members.front()];
    writer.image.resize(span_size);
    if (writer.files->read_at(lead.part_file, region_position(span.from), writer.image.data(),
                              span_size) != static_cast<std::int64_t>(span_size)) {
      for (const std::size_t i : members) {
        group.writes[i].failed = true;
      }
      continue;
    }
    // Writes that overlap and together leave their bytes as they were need
    // no record: a rerun over overlapping slots writes nothing.
    drop_writes_that_change_nothing(writer, members, span.from);
    members.erase(
        std::remove_if(members.begin(), members.end(),
                       [&group](std::size_t i) { return group.writes[i].changes_nothing; }),
        members.end());
    const SpanImage image = {writer.image.data(), span.from};
    const std::size_t fresh_from = writer.fresh.size();
    for (const std::size_t i : members) {
      const PendingWrite& write = group.writes[i];
      if (!plan_write_record(writer, write, image, fresh_from)) {
        return;
      }
      std::memcpy(writer.image.data() + (write_key(write) - span.from), slot_bytes_of(group, write),
                  write.size);
    }
  }
}

}  // namespace

void flush_journaled_writes(JournaledWriter& writer) {
  if (writer.stopped) {
    return;
  }
  writer.group_full = false;
  writer.group_overfull = false;
  if (!writer.gathered.writes.empty()) {
    plan_group(writer);
    if (writer.stopped) {
      return;
    }
  }
  if (writer.gathered.records.size() > RECORD_HEADER_SIZE) {
    ++writer.group;
    if (!append_group_to_journal(writer)) {
      return;
    }
  }
  std::size_t printed = 0;
  for (const PendingWrite& write : writer.gathered.writes) {
    if (write.changes_nothing) {
      continue;
    }
    bool written = false;
    if (!write.failed && write.slot != writer.gathered.last_failed_slot) {
      written = write_part(writer.parts, write.part, write.part_file, write.position,
                           slot_bytes_of(writer.gathered, write), write.size);
    }
    if (!written && write.slot != writer.gathered.last_failed_slot) {
      writer.gathered.last_failed_slot = write.slot;
      writer.all_written = false;
      std::fwrite(writer.gathered.output.data() + printed, 1, write.output_at - printed, stdout);
      printed = write.output_at;
      std::printf(CANT_WRITE_FILE, part_file_name(write.part).c_str());
    }
  }
  std::fwrite(writer.gathered.output.data() + printed, 1, writer.gathered.output.size() - printed,
              stdout);
  if (!writer.gathered.writes.empty()) {
    writer.window.filled = 0;
  }
  merge_new_regions(writer);
  writer.gathered.records.clear();
  writer.gathered.slot_bytes.clear();
  writer.gathered.before_bytes.clear();
  writer.gathered.writes.clear();
  writer.gathered.output.clear();
}

void end_journaled_base_file(JournaledWriter& writer) {
  if (writer.group_full) {
    flush_journaled_writes(writer);
  }
}

void stop_journaled_writer(JournaledWriter& writer, const char* line) {
  stop_run(writer, "%s", line);
}

bool finish_journaled_writer(JournaledWriter& writer) {
  flush_journaled_writes(writer);
  // A slot write that failed may have written part of the slot: without its
  // RUN_END the run's regions stay ones that may hold a torn write of
  // textpatch's own, for the undo and for every later run.
  if (!writer.stopped && writer.group_written && flush_run_writes(writer) && writer.all_written) {
    std::string end;
    append_record(end, {RUN_END, writer.group, 0, 0, 0, 0, 0}, nullptr);
    write_journal(writer, end.data(), end.size(), true);
  }
  const bool run_ended = !writer.stopped && writer.all_written;
  close_part_files(writer.parts);
  writer.window = PartWindow();
  writer.unwritten_window_file = INVALID_FILE_HANDLE;
  if (writer.journal == INVALID_FILE_HANDLE) {
    return writer.all_written;
  }
  // Only a run that ended may be compacted: the new journal would end it.
  if (run_ended && writer.journal_read && writer.replaced_bytes != 0) {
    writer.contents.file_size = writer.journal_end;
    if (!rewrite_journal(*writer.files, writer.journal, writer.contents, writer.regions)) {
      std::printf(CANT_WRITE_FILE, JOURNAL_FILE_NAME);
      writer.all_written = false;
    }
  } else {
    writer.files->close(writer.journal);
  }
  writer.journal = INVALID_FILE_HANDLE;
  return writer.all_written;
}
