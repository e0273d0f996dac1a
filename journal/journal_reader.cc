#include "journal/journal_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>

#include "journal/window_reader.h"

namespace {

constexpr std::size_t CRC_PIECE = 1 << 16;
constexpr std::uint64_t NO_CHECK = std::numeric_limits<std::uint64_t>::max();
// Past this many, the list of regions grows as it is filled.
constexpr std::uint64_t REGIONS_RESERVED_AT_MOST = std::uint64_t{1} << 22;

bool is_marker(std::uint32_t kind) {
  return kind == GROUP_END || kind == RUN_END || kind == UNDO_BEGUN;
}

bool inside_group(std::uint32_t kind) {
  return kind == GROUP_START || kind == ORIGINALS;
}

// Whatever does not read as a whole record in order: a torn end or damage.
struct Stretch {
  std::uint64_t from;
  std::uint64_t to;
  bool marker_only;        // where a group's GROUP_END stands: no originals are lost
  std::uint64_t group;     // the group whose records it may hold; 2^32 is none
  std::uint64_t group_at;  // where that group's records begin, as far as known
  std::uint64_t slots;     // records of originals that seem to begin in it, at least 1
  // Among a group's records while the file reaches past their announced end:
  // those records were flushed before anything was written after them.
  bool among_flushed_records;
  // The last group whose records all lie before the group it belongs to.
  std::uint32_t whole_group;
};

// What the scan has taken so far, but for the lists.
struct ScanScalars {
  std::uint64_t at = 0;
  std::uint32_t last_group = 0;
  std::uint32_t prev_kind = 0;  // 0: nothing taken yet
  bool extent_known = false;
  std::uint64_t extent_end = 0;  // of last_group's records, from its GROUP_START
  bool run_open = false;
  std::uint32_t run_first = 0;     // the open run's first group
  std::uint64_t group_at = 0;      // where last_group's first record stands
  std::uint32_t group_before = 0;  // the last group before last_group began
  std::uint32_t undo_begun_through = 0;
  bool damage_seen = false;       // a stretch that may hold originals was found
  std::uint32_t group_after = 0;  // the highest group taken after the first such
  bool marker_after = false;      // a GROUP_END, RUN_END or UNDO_BEGUN taken after it
};

// What the scan has taken so far. The lists only grow: a snapshot keeps their
// sizes beside a copy of the rest.
struct ScanState : ScanScalars {
  std::vector<Stretch> stretches;
  std::vector<JournalRegion> regions;
  std::vector<GroupRange> cut_runs;
};

struct Snapshot {
  ScanScalars scalars;
  std::size_t stretches;
  std::size_t regions;
  std::size_t cut_runs;
};

Snapshot take_snapshot(const ScanState& state) {
  return {state, state.stretches.size(), state.regions.size(), state.cut_runs.size()};
}

void restore_snapshot(ScanState& state, const Snapshot& snapshot) {
  static_cast<ScanScalars&>(state) = snapshot.scalars;
  state.stretches.resize(snapshot.stretches);
  state.regions.resize(snapshot.regions);
  state.cut_runs.resize(snapshot.cut_runs);
}

class Scanner {
 public:
  Scanner(const FileLayer& files, FileHandle journal, std::uint64_t size)
      : files_(files), journal_(journal), size_(size), reader_(files, journal, size) {}

  // Scans from state.at to the end; the checksums of the records from
  // check_from on, and of every record tried at the end of a stretch, are
  // tested. Keeps a snapshot of the state where the last group began.
  void scan(ScanState& state, std::uint64_t check_from) {
    last_group_start_ = take_snapshot(state);
    while (state.at < size_) {
      RecordHeader header;
      if (whole_in_order(state, state.at, state.at >= check_from, header)) {
        take(state, header);
        continue;
      }
      const std::uint64_t from = state.at;
      std::uint64_t to = from + 8;
      while (to < size_ && !whole_in_order(state, to, true, header)) {
        to += 8;
      }
      add_stretch(state, from, std::min(to, size_));
      state.at = to;
    }
  }

  const Snapshot& last_group_start() const { return last_group_start_; }

  // A file that ends before the records its last GROUP_START announced ends
  // in an empty stretch.
  void finish(ScanState& state) {
    if (inside_group(state.prev_kind) && state.extent_known && size_ < state.extent_end) {
      add_stretch(state, size_, size_);
    }
  }

 private:
  bool whole_in_order(const ScanState& state, std::uint64_t at, bool check, RecordHeader& header) {
    if (size_ - at < RECORD_HEADER_SIZE) {
      return false;
    }
    const unsigned char* head = reader_.at(at, RECORD_HEADER_SIZE);
    if (head == nullptr || !plausible_header(head, at, size_)) {
      return false;
    }
    header = decode_header(head);
    const std::uint32_t crc = stored_crc(head);
    return in_order(state, header, at) && (!check || crc_right(at, header.length, crc));
  }

  static bool in_order(const ScanState& state, const RecordHeader& header, std::uint64_t at) {
    if (header.group == 0) {
      return false;
    }
    const std::uint64_t size = record_size(header.length);
    if (state.extent_known && at < state.extent_end) {
      return header.kind == ORIGINALS && header.group == state.last_group &&
             size <= state.extent_end - at;
    }
    switch (header.kind) {
      case GROUP_START:
        return header.group > state.last_group;
      case ORIGINALS:
        return header.group > state.last_group ||
               (header.group == state.last_group && !is_marker(state.prev_kind) &&
                !state.extent_known);
      case GROUP_END:
        return state.last_group > 0 && header.group == state.last_group &&
               (!state.extent_known || at == state.extent_end);
      default:
        return state.last_group > 0 && header.group == state.last_group;
    }
  }

  bool crc_right(std::uint64_t at, std::uint32_t length, std::uint32_t stored) {
    const std::uint64_t size = record_size(length);
    if (size <= READ_WINDOW) {
      const unsigned char* whole = reader_.at(at, static_cast<std::size_t>(size));
      return whole != nullptr && record_crc(whole, static_cast<std::size_t>(size)) == stored;
    }
    std::vector<unsigned char> piece(CRC_PIECE);
    if (files_.read_at(journal_, at, piece.data(), RECORD_HEADER_SIZE) !=
        static_cast<std::int64_t>(RECORD_HEADER_SIZE)) {
      return false;
    }
    std::uint32_t crc = record_crc(piece.data(), RECORD_HEADER_SIZE);
    for (std::uint64_t done = RECORD_HEADER_SIZE; done < size;) {
      const std::size_t want =
          size - done < CRC_PIECE ? static_cast<std::size_t>(size - done) : CRC_PIECE;
      if (files_.read_at(journal_, at + done, piece.data(), want) !=
          static_cast<std::int64_t>(want)) {
        return false;
      }
      crc = crc32(crc, piece.data(), want);
      done += want;
    }
    return crc == stored;
  }

  void take(ScanState& state, const RecordHeader& header) {
    const std::uint64_t at = state.at;
    const bool new_group = header.group > state.last_group;
    if (new_group) {
      last_group_start_ = take_snapshot(state);
    }
    switch (header.kind) {
      case GROUP_START:
        if (header.part == BEGINS_RUN && state.run_open) {
          state.cut_runs.push_back({state.run_first, state.last_group});
          state.run_open = false;
        }
        open_run(state, header.group);
        state.extent_known = true;
        state.extent_end = at + RECORD_HEADER_SIZE + header.position;
        break;
      case ORIGINALS:
        if (new_group) {
          state.extent_known = false;
        }
        open_run(state, header.group);
        state.regions.push_back({region_key(header.part, header.position), header.length,
                                 static_cast<std::uint32_t>(at / 8)});
        break;
      case RUN_END:
        state.run_open = false;
        break;
      case UNDO_BEGUN:
        state.undo_begun_through = header.group;
        state.run_open = false;
        break;
      default:
        break;
    }
    if (new_group) {
      state.group_before = state.last_group;
      state.last_group = header.group;
      state.group_at = at;
    }
    if (state.damage_seen) {
      state.group_after = std::max(state.group_after, header.group);
      state.marker_after = state.marker_after || is_marker(header.kind);
    }
    state.prev_kind = header.kind;
    state.at = at + record_size(header.length);
  }

  static void open_run(ScanState& state, std::uint32_t group) {
    if (!state.run_open) {
      state.run_open = true;
      state.run_first = group;
    }
  }

  void add_stretch(ScanState& state, std::uint64_t from, std::uint64_t to) {
    const bool in_group = inside_group(state.prev_kind);
    Stretch stretch = {from,           to, false, state.last_group,
                       state.group_at, 0,  false, state.group_before};
    if (in_group && state.extent_known && from >= state.extent_end &&
        to - state.extent_end <= RECORD_HEADER_SIZE) {
      stretch.marker_only = true;
    } else if (!in_group || (state.extent_known && from >= state.extent_end)) {
      stretch.group = std::uint64_t{state.last_group} + 1;
      stretch.group_at = from;
      stretch.whole_group = state.last_group;
    } else {
      stretch.among_flushed_records = state.extent_known && size_ > state.extent_end;
    }
    if (!stretch.marker_only) {
      for (std::uint64_t at = from; at < to && size_ - at >= 8; at += 8) {
        const unsigned char* head = reader_.at(at, 8);
        if (head != nullptr && std::memcmp(head, RECORD_MAGIC_BYTES, 4) == 0 &&
            head[4] == ORIGINALS && head[5] == 0 && head[6] == 0 && head[7] == 0) {
          ++stretch.slots;
        }
      }
      stretch.slots = std::max<std::uint64_t>(stretch.slots, 1);
      state.damage_seen = true;
    }
    state.stretches.push_back(stretch);
  }

  static constexpr unsigned char RECORD_MAGIC_BYTES[4] = {
      RECORD_MAGIC & 0xFF, (RECORD_MAGIC >> 8) & 0xFF, (RECORD_MAGIC >> 16) & 0xFF,
      RECORD_MAGIC >> 24};

  const FileLayer& files_;
  FileHandle journal_;
  std::uint64_t size_;
  WindowReader reader_;
  Snapshot last_group_start_;
};

// The bytes of [key, end) that the painted spans cover; then paints them too.
// The spans are disjoint, each by its start.
std::uint64_t cover(std::map<std::uint64_t, std::uint64_t>& painted, std::uint64_t key,
                    std::uint64_t end) {
  std::uint64_t covered = 0;
  std::uint64_t new_key = key;
  std::uint64_t new_end = end;
  auto it = painted.upper_bound(key);
  if (it != painted.begin() && std::prev(it)->second > key) {
    --it;
  }
  while (it != painted.end() && it->first < end) {
    covered += std::min(end, it->second) - std::max(key, it->first);
    new_key = std::min(new_key, it->first);
    new_end = std::max(new_end, it->second);
    it = painted.erase(it);
  }
  // Spans that only touch are joined too, so that the map stays small.
  if (it != painted.end() && it->first == new_end) {
    new_end = it->second;
    painted.erase(it);
  }
  painted[new_key] = new_end;
  return covered;
}

// Of each set of meeting regions, from the latest record to the earliest: a
// record whose bytes no later one covers is given back, one whose bytes later
// ones cover all is replaced. A run never leaves a record that later ones
// cover in part: that is damage.
void keep_latest_records(JournalContents& contents) {
  std::vector<JournalRegion>& regions = contents.regions;
  const auto by_key_then_record = [](const JournalRegion& a, const JournalRegion& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  };
  // Regions come in the order of their records, which is mostly the order of
  // their places: a run writes its slots so.
  if (!std::is_sorted(regions.begin(), regions.end(), by_key_then_record)) {
    std::sort(regions.begin(), regions.end(), by_key_then_record);
  }
  std::size_t kept = 0;
  std::vector<JournalRegion> set;
  std::map<std::uint64_t, std::uint64_t> painted;
  for (std::size_t i = 0; i < regions.size();) {
    std::uint64_t end = regions[i].key + regions[i].length;
    std::size_t j = i + 1;
    for (; j < regions.size() && regions[j].key < end; ++j) {
      end = std::max(end, regions[j].key + regions[j].length);
    }
    if (j == i + 1) {
      regions[kept++] = regions[i++];
      continue;
    }
    set.assign(regions.begin() + static_cast<std::ptrdiff_t>(i),
               regions.begin() + static_cast<std::ptrdiff_t>(j));
    std::sort(set.begin(), set.end(),
              [](const JournalRegion& a, const JournalRegion& b) { return a.record > b.record; });
    painted.clear();
    const std::size_t set_first = kept;
    for (const JournalRegion& region : set) {
      const std::uint64_t covered = cover(painted, region.key, region.key + region.length);
      if (covered == 0) {
        regions[kept++] = region;
      } else if (covered == region.length) {
        contents.replaced_bytes += record_size(region.length);
      } else if (contents.state != JournalState::Damaged) {
        contents.state = JournalState::Damaged;
        contents.damaged_at = std::uint64_t{region.record} * 8;
        contents.slots_lost = j - i;
      }
    }
    std::sort(regions.begin() + static_cast<std::ptrdiff_t>(set_first),
              regions.begin() + static_cast<std::ptrdiff_t>(kept),
              [](const JournalRegion& a, const JournalRegion& b) { return a.key < b.key; });
    i = j;
  }
  regions.resize(kept);
}

// Judges the stretches: none that may hold originals, a torn end, or damage.
void judge_stretches(JournalContents& contents, const ScanState& state) {
  contents.whole_end = contents.file_size;
  const Stretch* first = nullptr;
  std::uint64_t slots = 0;
  bool one_group = true;
  bool flushed_records_lost = false;
  for (const Stretch& stretch : state.stretches) {
    if (stretch.marker_only) {
      if (stretch.to == contents.file_size) {
        contents.whole_end = stretch.from;
      }
      continue;
    }
    if (first == nullptr) {
      first = &stretch;
    }
    one_group = one_group && stretch.group == first->group;
    flushed_records_lost = flushed_records_lost || stretch.among_flushed_records;
    slots += stretch.slots;
  }
  if (first == nullptr) {
    return;
  }
  contents.damaged_at = first->from;
  contents.slots_lost = slots;
  const std::uint64_t group = first->group;
  const bool torn = one_group && !flushed_records_lost &&
                    group <= std::numeric_limits<std::uint32_t>::max() &&
                    state.group_after <= group && !state.marker_after;
  if (!torn) {
    contents.state = JournalState::Damaged;
    return;
  }
  contents.torn_group = static_cast<std::uint32_t>(group);
  contents.torn_at = std::min(first->from, first->group_at);
  contents.last_whole_group = first->whole_group;
  contents.whole_end = contents.torn_at;
  contents.last_group = std::max(contents.last_group, contents.torn_group);
  const auto torn_from = static_cast<std::uint32_t>(contents.torn_at / 8);
  const auto split = std::stable_partition(
      contents.regions.begin(), contents.regions.end(),
      [torn_from](const JournalRegion& region) { return region.record < torn_from; });
  contents.torn_regions.assign(split, contents.regions.end());
  contents.regions.erase(split, contents.regions.end());
}

}  // namespace

RegionRange regions_meeting(const JournalRegion* regions, std::size_t count, std::uint64_t key,
                            std::uint64_t end, std::size_t* hint) {
  std::size_t first = hint != nullptr ? *hint : count + 1;
  // The next slot mostly begins where the region after the last one does, or
  // a region or two further on.
  for (int step = 0; step < 4 && first < count && regions[first].key <= key; ++step) {
    ++first;
  }
  if (first > count || (first > 0 && regions[first - 1].key > key) ||
      (first < count && regions[first].key <= key)) {
    first =
        static_cast<std::size_t>(std::upper_bound(regions, regions + count, key,
                                                  [](std::uint64_t k, const JournalRegion& region) {
                                                    return k < region.key;
                                                  }) -
                                 regions);
  }
  if (hint != nullptr) {
    *hint = first;
  }
  // Only the region before the first above key can reach past key.
  if (first > 0 && regions[first - 1].key + regions[first - 1].length > key) {
    --first;
  }
  std::size_t last = first;
  while (last < count && regions[last].key < end) {
    ++last;
  }
  return {first, last};
}

JournalContents read_journal(const FileLayer& files, FileHandle journal, bool check_every_record) {
  JournalContents contents;
  const std::int64_t size = files.size(journal);
  if (size < 0) {
    contents.state = JournalState::Damaged;
    return contents;
  }
  contents.state = JournalState::Read;
  contents.file_size = static_cast<std::uint64_t>(size);
  Scanner scanner(files, journal, contents.file_size);
  ScanState state;
  // Each region is a record of at least record_size(1) bytes. Room for that
  // many costs address space, not memory, until it is filled, and spares the
  // copies of a growing list, each of which touches every page again.
  state.regions.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(contents.file_size / record_size(1), REGIONS_RESERVED_AT_MOST)));
  if (check_every_record) {
    scanner.scan(state, 0);
  } else {
    // The last group's records may be torn without their headers showing
    // it: the scan is taken again from where that group begins, checksums on.
    scanner.scan(state, NO_CHECK);
    const Snapshot start = scanner.last_group_start();
    restore_snapshot(state, start);
    scanner.scan(state, start.scalars.at);
  }
  scanner.finish(state);
  if (state.run_open) {
    state.cut_runs.push_back({state.run_first, state.last_group});
  }
  contents.run_finished = !state.run_open;
  contents.last_group = state.last_group;
  contents.last_whole_group = state.last_group;
  contents.undo_begun_through = state.undo_begun_through;
  contents.cut_runs = std::move(state.cut_runs);
  contents.regions = std::move(state.regions);
  judge_stretches(contents, state);
  keep_latest_records(contents);
  return contents;
}

bool may_hold_torn_write(const JournalContents& contents, std::uint32_t group) {
  return group <= contents.undo_begun_through || in_cut_run(contents, group);
}

bool in_cut_run(const JournalContents& contents, std::uint32_t group) {
  const auto run = std::upper_bound(
      contents.cut_runs.begin(), contents.cut_runs.end(), group,
      [](std::uint32_t number, const GroupRange& range) { return number < range.first; });
  return run != contents.cut_runs.begin() && group <= (run - 1)->last;
}

namespace {

// The record that begins at bytes, size bytes of the journal, when it is the
// region's whole record with its checksum right.
bool decode_record_of(const JournalRegion& region, const unsigned char* bytes, std::size_t size,
                      JournalRecord& record) {
  if (!plausible_header(bytes, 0, size) || record_crc(bytes, size) != stored_crc(bytes)) {
    return false;
  }
  record.header = decode_header(bytes);
  if (record.header.kind != ORIGINALS || record.header.length != region.length ||
      region_key(record.header.part, record.header.position) != region.key) {
    return false;
  }
  const unsigned char* originals = bytes + RECORD_HEADER_SIZE;
  record.originals.assign(originals, originals + region.length);
  return true;
}

}  // namespace

bool read_record_at(const FileLayer& files, FileHandle journal, const JournalRegion& region,
                    JournalRecord& record) {
  const std::uint64_t at = std::uint64_t{region.record} * 8;
  const auto size = static_cast<std::size_t>(record_size(region.length));
  std::vector<unsigned char> bytes(size);
  return files.read_at(journal, at, bytes.data(), size) == static_cast<std::int64_t>(size) &&
         decode_record_of(region, bytes.data(), size, record);
}

bool read_record_through(WindowReader& window, const FileLayer& files, FileHandle journal,
                         const JournalRegion& region, JournalRecord& record) {
  const auto size = static_cast<std::size_t>(record_size(region.length));
  const unsigned char* bytes = window.at(std::uint64_t{region.record} * 8, size);
  if (bytes == nullptr) {
    // More than a window, or bytes the window can't read.
    return read_record_at(files, journal, region, record);
  }
  return decode_record_of(region, bytes, size, record);
}

namespace {

// Whether a whole region that meets the torn one may hold a torn write of
// textpatch's own: then the torn region's bytes may be there because that
// earlier write was lost and an earlier run had left the same ones.
bool meets_torn_write_region(const FileLayer& files, FileHandle journal,
                             const JournalContents& contents, const JournalRegion& torn,
                             JournalRecord& record) {
  const RegionRange meeting = regions_meeting(contents.regions.data(), contents.regions.size(),
                                              torn.key, torn.key + torn.length);
  for (std::size_t i = meeting.first; i < meeting.last; ++i) {
    if (!read_record_at(files, journal, contents.regions[i], record) ||
        may_hold_torn_write(contents, record.header.group)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool settle_torn_end(const FileLayer& files, FileHandle journal, JournalContents& contents,
                     PartBytesReader read_part, void* context) {
  if (contents.torn_group == 0) {
    return true;
  }
  JournalRecord record;
  JournalRecord earlier;
  std::vector<unsigned char> now;
  bool written = false;
  // Only a write that was the group's first over its bytes proves anything:
  // its hash_before is what they held before the group. A later one may
  // leave what the group found there, when an earlier write of the group
  // changed them and it changes them back.
  std::map<std::uint64_t, std::uint64_t> earlier_writes;
  for (const JournalRegion& region : contents.torn_regions) {
    if (cover(earlier_writes, region.key, region.key + region.length) != 0 ||
        !read_record_at(files, journal, region, record)) {
      continue;
    }
    now.resize(region.length);
    if (read_part(context, region_part(region.key), region_position(region.key), now.data(),
                  now.size()) &&
        !is_rest(record.header) && bytes_hash(now.data(), now.size()) == record.header.hash_left &&
        !meets_torn_write_region(files, journal, contents, region, earlier)) {
      written = true;
      break;
    }
  }
  if (!written) {
    return true;
  }
  contents.state = JournalState::Damaged;
  contents.torn_group = 0;
  contents.whole_end = contents.file_size;
  contents.last_whole_group = contents.last_group;
  contents.regions.insert(contents.regions.end(), contents.torn_regions.begin(),
                          contents.torn_regions.end());
  contents.torn_regions.clear();
  keep_latest_records(contents);
  return false;
}

JournalContents read_settled_journal(const FileLayer& files, FileHandle journal,
                                     bool check_every_record, PartBytesReader read_part,
                                     void* context) {
  JournalContents contents = read_journal(files, journal, check_every_record);
  if (contents.state != JournalState::Damaged) {
    settle_torn_end(files, journal, contents, read_part, context);
  }
  return contents;
}

bool record_may_hold_torn_write(const JournalContents& contents, const RecordHeader& header) {
  // An undo may have written any region; a run only those it wrote, which
  // the rest of a region it did not write is not.
  return header.group <= contents.undo_begun_through ||
         (!is_unwritten_rest(header) && in_cut_run(contents, header.group));
}

bool textpatch_owns(const JournalContents& contents, const JournalRecord& record,
                    const unsigned char* now) {
  const std::uint32_t length = record.header.length;
  const std::uint64_t hash = bytes_hash(now, length);
  return hash == record.header.hash_left || hash == record.header.hash_before ||
         std::memcmp(now, record.originals.data(), length) == 0 ||
         record_may_hold_torn_write(contents, record.header);
}
