// The journal reader written out plainly, for comparison: the whole file held
// as bytes, every checksum computed bit by bit, every number put together a
// byte at a time, the stretches gathered first and judged afterwards, the
// regions sorted and merged in a second pass.
#ifndef FUZZ_PLAIN_JOURNAL_READER_H_
#define FUZZ_PLAIN_JOURNAL_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Decodes a journal held in a string into a PlainJournal. plain_read_journal walks the bytes in
// multiples of 8, taking a record when plain_whole accepts it alone and plain_in_order accepts it
// after the PlainState built so far. Bytes not taken are gathered into stretches, each with a copy
// of the state before it. Once the scan ends, the stretches are judged as a missing marker, a torn
// group or damage. The regions are merged last, because a torn group's regions must be taken out
// first.
constexpr std::uint32_t PLAIN_MAGIC = 0x4A525054;
constexpr std::uint32_t PLAIN_ORIGINALS = 1;
constexpr std::uint32_t PLAIN_GROUP_END = 2;
constexpr std::uint32_t PLAIN_GROUP_START = 3;
constexpr std::uint32_t PLAIN_RUN_END = 4;
constexpr std::uint32_t PLAIN_UNDO_BEGUN = 5;
constexpr std::uint32_t PLAIN_NONE = 0;  // prev before the first record
constexpr std::uint64_t PLAIN_HEADER = 48;

// CRC-32 in its reflected form, starting from all ones and complemented at the end. The record's
// own checksum field cannot be part of its sum, so it is fed as four zero bytes.
inline std::uint32_t plain_crc32(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = at; i < at + size; ++i) {
    // The crc field, bytes 28 to 31 of the record, counts as zero.
    const bool crc_field = i >= at + 28 && i < at + 32;
    crc ^= crc_field ? 0u : static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return ~crc;
}

// Little-endian whatever the host: the highest byte is shifted in first, so the bytes 01 02 give
// 0x0201. The caller must keep at + count within the bytes.
inline std::uint64_t plain_number(const std::string& bytes, std::uint64_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::uint64_t>(i)]);
  }
  return value;
}

// Originals are padded to a multiple of 8, which keeps each following record aligned: lengths 1
// and 8 both give 56, length 9 gives 64.
inline std::uint64_t plain_record_size(std::uint64_t length) {
  return PLAIN_HEADER + (length + 7) / 8 * 8;
}

struct PlainHeader {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint32_t group;
  std::uint32_t part;
  std::uint64_t position;
  std::uint32_t length;
  std::uint32_t crc;
};

// The header at at; at + 48 must lie within the bytes.
inline PlainHeader plain_header(const std::string& bytes, std::uint64_t at) {
  PlainHeader header;
  header.magic = static_cast<std::uint32_t>(plain_number(bytes, at, 4));
  header.kind = static_cast<std::uint32_t>(plain_number(bytes, at + 4, 4));
  header.group = static_cast<std::uint32_t>(plain_number(bytes, at + 8, 4));
  header.part = static_cast<std::uint32_t>(plain_number(bytes, at + 12, 4));
  header.position = plain_number(bytes, at + 16, 8);
  header.length = static_cast<std::uint32_t>(plain_number(bytes, at + 24, 4));
  header.crc = static_cast<std::uint32_t>(plain_number(bytes, at + 28, 4));
  return header;
}

// Whole but for the checksum.
inline bool plain_well_formed(const std::string& bytes, std::uint64_t at) {
  const std::uint64_t size = bytes.size();
  // Must come first, since plain_header reads without testing bounds.
  if (at + PLAIN_HEADER > size) {
    return false;
  }
  const PlainHeader header = plain_header(bytes, at);
  if (header.magic != PLAIN_MAGIC) {
    return false;
  }
  switch (header.kind) {
    // The record has to end within the file, padding included, because plain_whole then sums all
    // of it.
    case PLAIN_ORIGINALS:
      return header.length > 0 && header.position + header.length < (std::uint64_t{1} << 48) &&
             header.part < (1u << 16) && at + plain_record_size(header.length) <= size;
    case PLAIN_GROUP_START:
      return header.length == 0 && (header.part == 0 || header.part == 1) &&
             header.position < (std::uint64_t{1} << 48);
    case PLAIN_GROUP_END:
    case PLAIN_RUN_END:
    case PLAIN_UNDO_BEGUN:
      return header.length == 0 && header.part == 0 && header.position == 0;
    default:
      return false;
  }
}

// The checksum is computed only over a well-formed record, as the size to sum comes from its
// length field. It takes in the padding and the header bytes that plain_header does not decode.
inline bool plain_whole(const std::string& bytes, std::uint64_t at) {
  if (!plain_well_formed(bytes, at)) {
    return false;
  }
  const PlainHeader header = plain_header(bytes, at);
  const std::uint64_t size =
      header.kind == PLAIN_ORIGINALS ? plain_record_size(header.length) : PLAIN_HEADER;
  return plain_crc32(bytes, at, size) == header.crc;
}

// Whether every offset that holds a record whole but for its checksum holds a
// right checksum too: then no reading can depend on which checksums it tests.
inline bool plain_checksums_all_right(const std::string& bytes) {
  // Steps of 8 reach each offset at which the scan could try a record.
  for (std::uint64_t at = 0; at < bytes.size(); at += 8) {
    if (plain_well_formed(bytes, at) && !plain_whole(bytes, at)) {
      return false;
    }
  }
  return true;
}

// What the scan knows from the records taken so far. last_group is 0 until a group is seen, and
// end means something only while end_known is set: a GROUP_START sets it, an ORIGINALS record of a
// higher group clears it.
struct PlainState {
  std::uint32_t last_group = 0;  // L
  std::uint32_t prev = PLAIN_NONE;
  bool end_known = false;
  std::uint64_t end = 0;  // E
};

// Only judges and leaves the state alone, so the scan can try one offset after another against the
// same state.
inline bool plain_in_order(const PlainState& state, const PlainHeader& header, std::uint64_t at) {
  const std::uint32_t last = state.last_group;
  if (header.group == 0) {
    return false;
  }
  // Inside the announced bytes only the group's own ORIGINALS may stand. A GROUP_START at 0 with
  // position 56 puts the end at 48 + 56 = 104, so a marker at 48 is refused.
  if (state.end_known && at < state.end &&
      !(header.kind == PLAIN_ORIGINALS && header.group == last)) {
    return false;
  }
  switch (header.kind) {
    case PLAIN_GROUP_START:
      // Group numbers must rise but may skip: 3 may follow 1.
      return header.group > last;
    case PLAIN_ORIGINALS:
      if (header.group < last) {
        return false;
      }
      if (header.group == last) {
        // A closing record ends its group, so further originals need a higher group number.
        if (state.prev == PLAIN_GROUP_END || state.prev == PLAIN_RUN_END ||
            state.prev == PLAIN_UNDO_BEGUN) {
          return false;
        }
        if (state.end_known && at + plain_record_size(header.length) > state.end) {
          return false;
        }
      }
      return true;
    default:  // GROUP_END, RUN_END, UNDO_BEGUN
      if (last == 0 || header.group != last) {
        return false;
      }
      // With the end at 104, GROUP_END is taken at 104 and nowhere else; RUN_END and UNDO_BEGUN
      // may also stand later.
      if (header.kind == PLAIN_GROUP_END && state.end_known && at != state.end) {
        return false;
      }
      return true;
  }
}

struct PlainRegion {
  std::uint64_t key;
  std::uint32_t length;
  std::uint32_t record;  // offset / 8
  std::uint32_t group;
};

struct PlainTaken {
  std::uint64_t at;
  std::uint32_t kind;
  std::uint32_t group;
};

// A run of bytes the scan could not take, with the state as it was just before. It is empty, with
// start equal to end, when the file merely stops short of the announced records.
struct PlainStretch {
  std::uint64_t start;
  std::uint64_t end;
  PlainState state;
};

struct PlainJournal {
  bool damaged = false;
  std::vector<PlainRegion> regions;
  std::uint64_t file_size = 0;
  // The file size, unless a missing marker at the very end or a torn group moves it back.
  std::uint64_t whole_end = 0;
  std::uint64_t replaced_bytes = 0;
  std::uint32_t last_group = 0;
  bool run_finished = true;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cut_runs;  // first and last group
  std::uint32_t undo_begun_through = 0;
  // 0 means no torn group, since no record of group 0 is taken.
  std::uint32_t torn_group = 0;
  std::uint64_t torn_at = 0;
  std::vector<PlainRegion> torn_regions;
  std::uint64_t damaged_at = 0;
  std::uint64_t slots_lost = 0;
  bool any_stretch = false;  // marker-only ones too
};

inline PlainJournal plain_read_journal(const std::string& bytes) {
  PlainJournal journal;
  const std::uint64_t size = bytes.size();
  journal.file_size = size;

  // The scan: the records taken, the regions, the stretches.
  PlainState state;
  bool run_open = false;
  std::uint32_t run_first = 0;
  std::vector<PlainTaken> taken;
  std::vector<PlainRegion> regions;
  std::vector<PlainStretch> stretches;
  std::uint64_t at = 0;
  while (at < size) {
    // plain_whole has to pass first: it proves that a header can be read at this offset.
    if (plain_whole(bytes, at) && plain_in_order(state, plain_header(bytes, at), at)) {
      const PlainHeader header = plain_header(bytes, at);
      taken.push_back({at, header.kind, header.group});
      if (header.kind == PLAIN_GROUP_START) {
        // A start with part 1 cuts off a run still open. With groups 1 and 2 open, such a start
        // for group 3 records the cut run 1-2, so this must happen before last_group changes.
        if (header.part == 1 && run_open) {
          journal.cut_runs.push_back({run_first, state.last_group});
          run_open = false;
        }
        if (!run_open) {
          run_first = header.group;
        }
        state.last_group = header.group;
        state.end_known = true;
        state.end = at + PLAIN_HEADER + header.position;
        run_open = true;
      } else if (header.kind == PLAIN_ORIGINALS) {
        // A group that begins without a GROUP_START has no announced end, and the old one must not
        // be applied to it.
        if (header.group > state.last_group) {
          state.last_group = header.group;
          state.end_known = false;
        }
        if (!run_open) {
          run_first = header.group;
        }
        run_open = true;
        const std::uint64_t key = std::uint64_t{header.part} << 48 | header.position;
        regions.push_back({key, header.length, static_cast<std::uint32_t>(at / 8), header.group});
      } else if (header.kind == PLAIN_RUN_END) {
        // GROUP_END has no branch here because it leaves the run open: a run may span several
        // groups.
        run_open = false;
      } else if (header.kind == PLAIN_UNDO_BEGUN) {
        journal.undo_begun_through = header.group;
        run_open = false;
      }
      state.prev = header.kind;
      at += header.kind == PLAIN_ORIGINALS ? plain_record_size(header.length) : PLAIN_HEADER;
      continue;
    }
    PlainStretch stretch;
    stretch.start = at;
    stretch.state = state;
    do {
      at += 8;
    } while (at < size &&
             !(plain_whole(bytes, at) && plain_in_order(state, plain_header(bytes, at), at)));
    // The steps of 8 can overshoot: in a file of 52 bytes, a stretch from 48 moves at to 56 but
    // ends at 52.
    stretch.end = std::min(at, size);
    stretches.push_back(stretch);
  }
  // A file that ends before the records its last GROUP_START announced.
  if ((state.prev == PLAIN_GROUP_START || state.prev == PLAIN_ORIGINALS) && state.end_known &&
      size < state.end) {
    stretches.push_back({size, size, state});
  }
  if (run_open) {
    journal.cut_runs.push_back({run_first, state.last_group});
    journal.run_finished = false;
  }
  journal.last_group = state.last_group;
  // Noted before the marker-only stretches are set aside, so those count as well.
  journal.any_stretch = !stretches.empty();

  // The stretches: set aside the marker-only ones, then torn or damaged.
  journal.whole_end = size;
  std::vector<PlainStretch> lossy;
  std::vector<std::uint64_t> groups;  // c of each, up to 2^32
  bool among_flushed_records = false;
  for (const PlainStretch& stretch : stretches) {
    const PlainState& at_start = stretch.state;
    const bool after_records =
        at_start.prev == PLAIN_GROUP_START || at_start.prev == PLAIN_ORIGINALS;
    // All announced records are there and at most the 48 bytes of one marker are unreadable, so no
    // originals are lost. With the end at 104, a stretch from 104 to 152 qualifies and one to 160
    // does not.
    const bool marker_only = after_records && at_start.end_known && stretch.start >= at_start.end &&
                             stretch.end - at_start.end <= PLAIN_HEADER;
    if (marker_only) {
      if (stretch.end == size) {
        journal.whole_end = stretch.start;
      }
      continue;
    }
    lossy.push_back(stretch);
    const bool among_records =
        after_records && (!at_start.end_known || stretch.start < at_start.end);
    // Past the announced records, or after a closing record, the loss is put down to the next
    // group. The sum is made in 64 bits so that it cannot wrap to group 0.
    groups.push_back(among_records ? at_start.last_group : std::uint64_t{at_start.last_group} + 1);
    // The file reaches past the end of the records the stretch lies among.
    among_flushed_records =
        among_flushed_records || (among_records && at_start.end_known && size > at_start.end);
  }
  if (!lossy.empty()) {
    const std::uint64_t c = groups[0];
    const std::uint64_t first_start = lossy[0].start;
    // Torn means that every loss belongs to the one group c and that nothing taken after the first
    // loss closes a group or belongs to a later one. Otherwise the journal is damaged.
    bool torn = c <= 0xFFFFFFFFu && !among_flushed_records;
    for (const std::uint64_t group : groups) {
      torn = torn && group == c;
    }
    for (const PlainTaken& record : taken) {
      const bool closes = record.kind == PLAIN_GROUP_END || record.kind == PLAIN_RUN_END ||
                          record.kind == PLAIN_UNDO_BEGUN;
      if (record.at > first_start && (record.group > c || closes)) {
        torn = false;
      }
    }
    if (torn) {
      journal.torn_group = static_cast<std::uint32_t>(c);
      journal.torn_at = first_start;
      // The whole group is given up, not just its tail: if its first record lies at 400 and the
      // loss at 504, torn_at becomes 400. The records are in file order, so the first match is the
      // earliest.
      for (const PlainTaken& record : taken) {
        if (record.group == c) {
          journal.torn_at = std::min(journal.torn_at, record.at);
          break;
        }
      }
      std::vector<PlainRegion> kept;
      for (const PlainRegion& region : regions) {
        if (std::uint64_t{region.record} * 8 >= journal.torn_at) {
          journal.torn_regions.push_back(region);
        } else {
          kept.push_back(region);
        }
      }
      regions = kept;
      // Raises the number when the loss was put down to the next group, of which no record may
      // have been taken.
      journal.last_group = std::max(journal.last_group, journal.torn_group);
      journal.whole_end = journal.torn_at;
    } else {
      journal.damaged = true;
      journal.damaged_at = first_start;
      for (const PlainStretch& stretch : lossy) {
        std::uint64_t slots = 0;
        for (std::uint64_t o = stretch.start; o < stretch.end && o + 8 <= size; o += 8) {
          // Counts the places that still begin like an ORIGINALS record, whole or not. A stretch
          // without one counts as one lost slot, even when it is empty.
          if (plain_number(bytes, o, 4) == PLAIN_MAGIC &&
              plain_number(bytes, o + 4, 4) == PLAIN_ORIGINALS) {
            ++slots;
          }
        }
        journal.slots_lost += std::max<std::uint64_t>(slots, 1);
      }
    }
  }

  // The regions: in each set that meets, from the latest record to the
  // earliest, a record whose bytes no later one covers is given back, one
  // whose bytes later ones cover all is replaced, and one covered in part is
  // damage.
  std::sort(regions.begin(), regions.end(), [](const PlainRegion& x, const PlainRegion& y) {
    return x.key != y.key ? x.key < y.key : x.record < y.record;
  });
  for (std::size_t first = 0; first < regions.size();) {
    std::uint64_t set_end = regions[first].key + regions[first].length;
    std::size_t next = first + 1;
    // Regions that only touch do not meet: 0-9 and 5-19 form a set, and one starting at 20 begins
    // the next. The maximum below is needed because an early long region can reach past later
    // ones.
    while (next < regions.size() && regions[next].key < set_end) {
      set_end = std::max(set_end, regions[next].key + regions[next].length);
      ++next;
    }
    // A copy, since the loop still needs regions in key order while the set is worked through from
    // the latest record back.
    std::vector<PlainRegion> set(regions.begin() + static_cast<std::ptrdiff_t>(first),
                                 regions.begin() + static_cast<std::ptrdiff_t>(next));
    std::sort(set.begin(), set.end(),
              [](const PlainRegion& x, const PlainRegion& y) { return x.record > y.record; });
    const std::uint64_t set_key = regions[first].key;
    // One flag for each byte from set_key on. The set has no gaps, so this is never larger than
    // its lengths added up.
    std::vector<bool> covered(static_cast<std::size_t>(set_end - set_key), false);
    std::vector<PlainRegion> given;
    for (const PlainRegion& region : set) {
      std::uint64_t covered_bytes = 0;
      for (std::uint64_t i = 0; i < region.length; ++i) {
        const auto byte = static_cast<std::size_t>(region.key - set_key + i);
        covered_bytes += covered[byte] ? 1 : 0;
        // Marked whatever becomes of the region, so earlier records are measured against every
        // later one. If a record holds bytes 0-9, a later one over 0-9 replaces it, while a later
        // one over 5-9 covers 5 of 10 and means damage.
        covered[byte] = true;
      }
      if (covered_bytes == 0) {
        given.push_back(region);
      } else if (covered_bytes == region.length) {
        journal.replaced_bytes += plain_record_size(region.length);
      } else if (!journal.damaged) {
        // Only the first damage is kept, so damage found in the stretches is not overwritten here.
        // The loss is counted as the whole set.
        journal.damaged = true;
        journal.damaged_at = std::uint64_t{region.record} * 8;
        journal.slots_lost = next - first;
      }
    }
    // Regions given back share no byte, and the sets come in rising key order, so the final list
    // is sorted and disjoint.
    std::sort(given.begin(), given.end(),
              [](const PlainRegion& x, const PlainRegion& y) { return x.key < y.key; });
    journal.regions.insert(journal.regions.end(), given.begin(), given.end());
    first = next;
  }
  return journal;
}

#endif  // FUZZ_PLAIN_JOURNAL_READER_H_
