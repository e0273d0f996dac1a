#include "textpatch/journaled_writer.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cinttypes>

#include "game/archive_directory.h"
#include "journal/journal_compaction.h"
#include "journal/test_stop.h"

namespace {

constexpr std::size_t GROUP_WRITES = 32768;
// Enough for the slots of a base file or several.
constexpr std::size_t WINDOW_BYTES = 16 << 10;

// The run stops with line as its last message. Of the gathered messages only
// those before the group's first write are printed: the base files after it
// did not have all their writes.
void stop_run(JournaledWriter& writer, const char* format, ...) {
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

void stop_for_damage(JournaledWriter& writer, const JournalContents& contents) {
  stop_run(writer,
           "textpatch.undo is damaged at byte %" PRIu64 ": %" PRIu64
           " slots have no originals there\n"
           "Nothing was written; textpatch --undo --salvage gives back what it can\n",
           contents.damaged_at, contents.slots_lost);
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
  JournalContents contents = read_journal(files, writer.journal, false);
  if (contents.state == JournalState::Damaged ||
      !settle_torn_end(files, writer.journal, contents, read_part_bytes, &writer.parts)) {
    stop_for_damage(writer, contents);
    return false;
  }
  if (contents.whole_end != contents.file_size &&
      (!files.set_size(writer.journal, contents.whole_end) || !files.flush(writer.journal))) {
    stop_run(writer, "Can't write file textpatch.undo\n");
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

void merge_new_regions(JournaledWriter& writer) {
  auto& regions = writer.regions;
  regions.erase(std::remove_if(regions.begin(), regions.end(),
                               [](const JournalRegion& r) { return r.length == 0; }),
                regions.end());
  sort_pending_spans(writer.gathered.pending);
  const auto& fresh = writer.gathered.pending.regions;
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
    stop_run(writer, "Can't write file %s\n",
             part_file_name(static_cast<std::uint32_t>(failed)).c_str());
    return false;
  }
  return true;
}

bool write_journal(JournaledWriter& writer, const void* bytes, std::size_t size, bool flush) {
  const FileLayer& files = *writer.files;
  if (files.write_at(writer.journal, writer.journal_end, bytes, size) !=
          static_cast<std::int64_t>(size) ||
      (flush && !files.flush(writer.journal))) {
    stop_run(writer, "Can't write file textpatch.undo\n");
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
      stop_run(writer, "Can't write file textpatch.undo\n");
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
  count_for_test_stop(true);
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
    std::printf("Can't open file %s\n", JOURNAL_FILE_NAME);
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

// The slot's bytes differ from now, what its part file holds: its record and
// its write join the group. Kept out of line, so that a slot that already
// holds its bytes costs no more than its read and compare.
[[gnu::noinline]] void record_and_gather_write(JournaledWriter& writer, std::uint32_t part,
                                               FileHandle part_file, std::uint64_t position,
                                               const unsigned char* now, const unsigned char* bytes,
                                               std::size_t size, std::uint64_t slot) {
  const std::uint64_t key = region_key(part, position);
  const std::uint64_t end = key + size;
  PendingWrite write = {part_file, part,
                        position,  writer.gathered.slot_bytes.size(),
                        size,      writer.gathered.output.size(),
                        slot,      false};

  if (!read_journal_once(writer)) {
    return;
  }
  // The record covers the slot and every region it meets: their originals stay.
  // Slots mostly follow each other: the search starts where the last one's ended.
  const RegionRange meeting =
      regions_meeting(writer.regions.data(), writer.regions.size(), key, end, &writer.region_hint);
  std::uint64_t union_key = key;
  std::uint64_t union_end = end;
  if (meeting.first < meeting.last) {
    union_key = std::min(union_key, writer.regions[meeting.first].key);
    const JournalRegion& last = writer.regions[meeting.last - 1];
    union_end = std::max(union_end, last.key + last.length);
  }
  const std::uint64_t union_position = region_position(union_key);
  const auto union_size = static_cast<std::size_t>(union_end - union_key);
  const unsigned char* before = now;
  if (union_size != size) {
    if (!read_part(writer, part_file, union_position, writer.before, union_size)) {
      write.failed = true;
      writer.gathered.writes.push_back(write);
      return;
    }
    before = writer.before.data();
  }
  const unsigned char* originals = before;
  if (meeting.first < meeting.last) {
    writer.originals.assign(before, before + union_size);
    originals = writer.originals.data();
  }
  for (std::size_t i = meeting.first; i < meeting.last; ++i) {
    JournalRegion& region = writer.regions[i];
    // A replaced region lies inside a span of the group, which was flushed above.
    assert(region.length != 0);
    if (!read_record_at(*writer.files, writer.journal, region, writer.record)) {
      stop_run(writer, "textpatch.undo is damaged at byte %" PRIu64 ": the run stops here\n",
               std::uint64_t{region.record} * 8);
      return;
    }
    const std::size_t at = static_cast<std::size_t>(region.key - union_key);
    if (textpatch_owns(writer.contents, writer.record, before + at)) {
      std::memcpy(writer.originals.data() + at, writer.record.originals.data(), region.length);
    }
    writer.replaced_bytes += record_size(region.length);
    region.length = 0;
  }
  std::uint64_t hash_left = 0;
  if (union_size == size) {
    hash_left = bytes_hash(bytes, size);
  } else {
    writer.left.assign(before, before + union_size);
    std::memcpy(writer.left.data() + (key - union_key), bytes, size);
    hash_left = bytes_hash(writer.left.data(), union_size);
  }
  const RecordHeader header = {ORIGINALS,
                               writer.group + 1,
                               part,
                               union_position,
                               static_cast<std::uint32_t>(union_size),
                               hash_left,
                               bytes_hash(before, union_size)};
  const PartWindow& window = writer.window;
  const std::uint64_t window_key = region_key(window.part, window.start);
  if (window.part_file == part_file && union_key < window_key + window.filled &&
      union_end > window_key) {
    writer.window.unwritten_part_file = INVALID_FILE_HANDLE;
  }
  if (writer.gathered.records.empty()) {
    // Room for the group's GROUP_START, written when the group goes out.
    writer.gathered.records.resize(RECORD_HEADER_SIZE);
  }
  add_pending_span(
      writer.gathered.pending,
      {union_key, static_cast<std::uint32_t>(union_size),
       static_cast<std::uint32_t>((writer.journal_end + writer.gathered.records.size()) / 8)});
  append_record(writer.gathered.records, header, originals);
  writer.gathered.slot_bytes.insert(writer.gathered.slot_bytes.end(), bytes, bytes + size);
  writer.gathered.writes.push_back(write);
  if (writer.gathered.slot_bytes.size() + writer.gathered.records.size() >= writer.group_bytes ||
      writer.gathered.writes.size() >= GROUP_WRITES) {
    flush_journaled_writes(writer);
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
  if (size <= WINDOW_BYTES) {
    window.bytes.resize(WINDOW_BYTES);
    const std::int64_t got =
        writer.files->read_at(part_file, position, window.bytes.data(), WINDOW_BYTES);
    window.part = part;
    window.part_file = part_file;
    window.start = position;
    window.filled = got > 0 ? static_cast<std::size_t>(got) : 0;
    const std::uint64_t key = region_key(part, position);
    window.unwritten_part_file =
        meets_pending_span(writer.gathered.pending, key, key + window.filled) ? INVALID_FILE_HANDLE
                                                                              : part_file;
    if (window.filled >= size) {
      return window.bytes.data();
    }
  }
  return read_part(writer, part_file, position, writer.now, size) ? writer.now.data() : nullptr;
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
  if (meets_pending_span(writer.gathered.pending, key, key + size)) {
    // The part file must hold the group's earlier writes before it is read.
    flush_journaled_writes(writer);
  }
  const unsigned char* now = part_bytes_now(writer, part, part_file, position, size);
  if (now == nullptr) {
    writer.gathered.writes.push_back({part_file, part, position, writer.gathered.slot_bytes.size(),
                                      size, writer.gathered.output.size(), slot, true});
    return;
  }
  if (std::memcmp(now, bytes, size) != 0) {
    record_and_gather_write(writer, part, part_file, position, now, bytes, size, slot);
  }
}

void flush_journaled_writes(JournaledWriter& writer) {
  if (writer.stopped) {
    return;
  }
  if (writer.gathered.records.size() > RECORD_HEADER_SIZE) {
    ++writer.group;
    if (!append_group_to_journal(writer)) {
      return;
    }
  }
  std::size_t printed = 0;
  for (const PendingWrite& write : writer.gathered.writes) {
    bool written = false;
    if (!write.failed && write.slot != writer.gathered.last_failed_slot) {
      written = write_part(writer.parts, write.part, write.part_file, write.position,
                           writer.gathered.slot_bytes.data() + write.bytes_at, write.size);
      count_for_test_stop(false);
    }
    if (!written && write.slot != writer.gathered.last_failed_slot) {
      writer.gathered.last_failed_slot = write.slot;
      writer.all_written = false;
      std::fwrite(writer.gathered.output.data() + printed, 1, write.output_at - printed, stdout);
      printed = write.output_at;
      std::printf("Can't write file %s\n", part_file_name(write.part).c_str());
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
  writer.gathered.writes.clear();
  writer.gathered.output.clear();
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
  if (writer.journal == INVALID_FILE_HANDLE) {
    return writer.all_written;
  }
  // Only a run that ended may be compacted: the new journal would end it.
  if (run_ended && writer.journal_read && writer.replaced_bytes != 0) {
    writer.contents.file_size = writer.journal_end;
    if (!rewrite_journal(*writer.files, writer.journal, writer.contents, writer.regions)) {
      std::printf("Can't write file textpatch.undo\n");
      writer.all_written = false;
    }
  } else {
    writer.files->close(writer.journal);
  }
  writer.journal = INVALID_FILE_HANDLE;
  return writer.all_written;
}
