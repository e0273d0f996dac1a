#include "textpatch/journaled_writer.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/durable_file.h"
#include "textpatch/archive_directory.h"
#include "textpatch/standard_output.h"

namespace {

// A group of about this size keeps a full-size run to a handful of flushes
// and its memory small.
constexpr std::size_t GROUP_BYTES = 2 << 20;
constexpr std::size_t GROUP_WRITES = 32768;
// Enough for the slots of a base file or several.
constexpr std::size_t WINDOW_BYTES = 16 << 10;

[[noreturn]] void stop_run(JournaledWriter& writer, const char* line) {
  journaled_print(writer, "%s", line);
  std::fwrite(writer.output.data(), 1, writer.output.size(), stdout);
  standard_output_lost("textpatch");
  std::exit(-1);
}

bool read_part(FileHandle part_file, std::uint64_t position, std::vector<unsigned char>& out,
               std::size_t size) {
  if (out.size() < size) {
    out.resize(size);
  }
  return read_file_at(part_file, position, out.data(), size) == static_cast<std::int64_t>(size);
}

void read_journal_once(JournaledWriter& writer) {
  if (writer.journal_read) {
    return;
  }
  writer.journal_read = true;
  if (writer.journal == INVALID_FILE_HANDLE) {
    return;
  }
  JournalContents contents = read_journal(writer.journal, false);
  if (contents.state == JournalState::Damaged) {
    stop_run(writer, "textpatch.undo is damaged: nothing was written\n");
  }
  writer.regions = std::move(contents.regions);
  writer.journal_end = contents.whole_end;
  writer.torn_bytes = contents.file_size - contents.whole_end;
  writer.group = contents.last_group;
  writer.replaced_bytes = contents.replaced_bytes;
}

void merge_new_regions(JournaledWriter& writer) {
  auto& regions = writer.regions;
  regions.erase(std::remove_if(regions.begin(), regions.end(),
                               [](const JournalRegion& r) { return r.length == 0; }),
                regions.end());
  sort_pending_spans(writer.pending);
  const auto& fresh = writer.pending.regions;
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
  clear_pending_spans(writer.pending);
  writer.region_hint = 0;
}

void append_group_to_journal(JournaledWriter& writer) {
  if (writer.journal == INVALID_FILE_HANDLE) {
    writer.journal = open_or_create_file(JOURNAL_FILE_NAME);
    if (writer.journal == INVALID_FILE_HANDLE || file_size64(writer.journal) != 0) {
      stop_run(writer, "Can't write file textpatch.undo\n");
    }
  }
  append_record(writer.records, {GROUP_END, writer.group, 0, 0, 0, 0, 0}, nullptr);
  if (write_file_at(writer.journal, writer.journal_end, writer.records.data(),
                    writer.records.size()) != static_cast<std::int64_t>(writer.records.size()) ||
      !flush_file_data(writer.journal)) {
    stop_run(writer, "Can't write file textpatch.undo\n");
  }
  count_for_test_stop(true);
  writer.journal_end += writer.records.size();
}

}  // namespace

void open_journaled_writer(JournaledWriter& writer) {
  writer.journal = open_existing_file(JOURNAL_FILE_NAME, FileAccess::ReadWrite);
}

FileHandle journaled_part_file(JournaledWriter& writer, std::uint32_t part) {
  const auto found = writer.part_files.find(part);
  if (found != writer.part_files.end()) {
    return found->second;
  }
  const FileHandle part_file = open_existing_file(part_file_name(part), FileAccess::ReadWrite);
  if (part_file != INVALID_FILE_HANDLE) {
    writer.part_files[part] = part_file;
  }
  return part_file;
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
  if (writer.writes.empty()) {
    std::fwrite(text, 1, size, stdout);
  } else {
    writer.output.append(text, size);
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
  PendingWrite write = {
      part_file, part, position, writer.slot_bytes.size(), size, writer.output.size(), slot, false};

  read_journal_once(writer);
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
    if (!read_part(part_file, union_position, writer.before, union_size)) {
      write.failed = true;
      writer.writes.push_back(write);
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
    if (!read_record_at(writer.journal, region, writer.record)) {
      stop_run(writer, "textpatch.undo is damaged: the run stops here\n");
    }
    const std::size_t at = static_cast<std::size_t>(region.key - union_key);
    if (!changed_by_another(writer.record, before + at)) {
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
  add_pending_span(writer.pending,
                   {union_key, static_cast<std::uint32_t>(union_size),
                    static_cast<std::uint32_t>((writer.journal_end + writer.records.size()) / 8)});
  append_record(writer.records, header, originals);
  writer.slot_bytes.insert(writer.slot_bytes.end(), bytes, bytes + size);
  writer.writes.push_back(write);
  if (writer.slot_bytes.size() + writer.records.size() >= GROUP_BYTES ||
      writer.writes.size() >= GROUP_WRITES) {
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
    const std::int64_t got = read_file_at(part_file, position, window.bytes.data(), WINDOW_BYTES);
    window.part = part;
    window.part_file = part_file;
    window.start = position;
    window.filled = got > 0 ? static_cast<std::size_t>(got) : 0;
    const std::uint64_t key = region_key(part, position);
    window.unwritten_part_file = meets_pending_span(writer.pending, key, key + window.filled)
                                     ? INVALID_FILE_HANDLE
                                     : part_file;
    if (window.filled >= size) {
      return window.bytes.data();
    }
  }
  return read_part(part_file, position, writer.now, size) ? writer.now.data() : nullptr;
}

}  // namespace

void journaled_write_any(JournaledWriter& writer, std::uint32_t part, FileHandle part_file,
                         std::uint64_t position, const unsigned char* bytes, std::size_t size,
                         std::uint64_t slot) {
  if (slot == 0) {
    slot = ++writer.slots_named;
  }
  const std::uint64_t key = region_key(part, position);
  if (meets_pending_span(writer.pending, key, key + size)) {
    // The part file must hold the group's earlier writes before it is read.
    flush_journaled_writes(writer);
  }
  const unsigned char* now = part_bytes_now(writer, part, part_file, position, size);
  if (now == nullptr) {
    writer.writes.push_back({part_file, part, position, writer.slot_bytes.size(), size,
                             writer.output.size(), slot, true});
    return;
  }
  if (std::memcmp(now, bytes, size) != 0) {
    record_and_gather_write(writer, part, part_file, position, now, bytes, size, slot);
  }
}

void flush_journaled_writes(JournaledWriter& writer) {
  if (!writer.records.empty()) {
    ++writer.group;
    append_group_to_journal(writer);
  }
  std::size_t printed = 0;
  for (const PendingWrite& write : writer.writes) {
    bool written = false;
    if (!write.failed && write.slot != writer.last_failed_slot) {
      written =
          write_file_at(write.part_file, write.position, writer.slot_bytes.data() + write.bytes_at,
                        write.size) == static_cast<std::int64_t>(write.size);
      count_for_test_stop(false);
    }
    if (!written && write.slot != writer.last_failed_slot) {
      writer.last_failed_slot = write.slot;
      writer.all_written = false;
      std::fwrite(writer.output.data() + printed, 1, write.output_at - printed, stdout);
      printed = write.output_at;
      std::printf("Can't write file %s\n", part_file_name(write.part).c_str());
    }
  }
  std::fwrite(writer.output.data() + printed, 1, writer.output.size() - printed, stdout);
  if (!writer.writes.empty()) {
    writer.window.filled = 0;
  }
  merge_new_regions(writer);
  writer.records.clear();
  writer.slot_bytes.clear();
  writer.writes.clear();
  writer.output.clear();
}

bool finish_journaled_writer(JournaledWriter& writer) {
  flush_journaled_writes(writer);
  for (const auto& part_file : writer.part_files) {
    close_file(part_file.second);
  }
  writer.part_files.clear();
  writer.window = PartWindow();
  if (writer.journal == INVALID_FILE_HANDLE) {
    return writer.all_written;
  }
  if (writer.journal_read && (writer.replaced_bytes != 0 || writer.torn_bytes != 0)) {
    if (!rewrite_journal(writer.journal, writer.regions)) {
      std::printf("Can't write file textpatch.undo\n");
      writer.all_written = false;
    }
  } else {
    close_file(writer.journal);
  }
  writer.journal = INVALID_FILE_HANDLE;
  return writer.all_written;
}
