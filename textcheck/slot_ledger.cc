#include "textcheck/slot_ledger.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>
#include <utility>

#include "game/archive_directory.h"
#include "game/base_file_list.h"

namespace {

// A byte's place in the archive: part file, then position. Slots of different
// part files never overlap, and in this order no slot spans two of them.
using Place = std::pair<std::uint32_t, std::uint64_t>;

Place start_of(const LedgerSlot& slot) {
  return {slot.part, slot.start};
}

Place end_of(const LedgerSlot& slot) {
  return {slot.part, ledger_slot_end(slot)};
}

// Counts places as they are added, and tells how many of them lie below a place.
class PlaceCounter {
 public:
  explicit PlaceCounter(std::vector<Place> places) : sorted_(std::move(places)) {
    std::sort(sorted_.begin(), sorted_.end());
    counts_.assign(sorted_.size() + 1, 0);
  }

  // place must be one of the places the counter was made with.
  void add(const Place& place) {
    for (std::size_t i = rank(place) + 1; i < counts_.size(); i += i & (~i + 1)) {
      ++counts_[i];
    }
  }

  std::uint32_t count_below(const Place& place) const {
    std::uint32_t count = 0;
    for (std::size_t i = rank(place); i > 0; i -= i & (~i + 1)) {
      count += counts_[i];
    }
    return count;
  }

 private:
  std::size_t rank(const Place& place) const {
    return static_cast<std::size_t>(std::lower_bound(sorted_.begin(), sorted_.end(), place) -
                                    sorted_.begin());
  }

  std::vector<Place> sorted_;
  std::vector<std::uint32_t> counts_;  // a Fenwick tree over sorted_
};

// The slots not yet claimed by an earlier overlapping slot, in the order of
// their starts, with the greatest end below each node of a segment tree.
// An unclaimed slot's leaf holds its end; a claimed one's holds {0, 0}, which
// no slot's start lies below.
class OpenSlots {
 public:
  explicit OpenSlots(const std::deque<LedgerSlot>& slots) : slots_(slots) {
    by_start_.resize(slots.size());
    std::iota(by_start_.begin(), by_start_.end(), 0u);
    std::sort(by_start_.begin(), by_start_.end(), [&slots](std::uint32_t a, std::uint32_t b) {
      return start_of(slots[a]) < start_of(slots[b]);
    });
    rank_.resize(slots.size());
    for (std::size_t i = 0; i < by_start_.size(); ++i) {
      rank_[by_start_[i]] = static_cast<std::uint32_t>(i);
    }
    while (leaves_ < slots.size()) {
      leaves_ *= 2;
    }
    greatest_end_.assign(2 * leaves_, Place{0, 0});
    for (std::size_t i = 0; i < by_start_.size(); ++i) {
      greatest_end_[leaves_ + i] = end_of(slots[by_start_[i]]);
    }
    for (std::size_t node = leaves_ - 1; node > 0; --node) {
      greatest_end_[node] = std::max(greatest_end_[2 * node], greatest_end_[2 * node + 1]);
    }
  }

  void close(std::uint32_t slot) {
    std::size_t node = leaves_ + rank_[slot];
    greatest_end_[node] = {0, 0};
    for (node /= 2; node > 0; node /= 2) {
      greatest_end_[node] = std::max(greatest_end_[2 * node], greatest_end_[2 * node + 1]);
    }
  }

  // Closes every open slot that overlaps slot and gives each to claim.
  template <typename Claim>
  void close_overlapping(std::uint32_t slot, Claim claim) {
    const LedgerSlot& range = slots_[slot];
    // The open slots that start before range ends are the first `starting` by start.
    const auto starting =
        static_cast<std::size_t>(std::lower_bound(by_start_.begin(), by_start_.end(), end_of(range),
                                                  [this](std::uint32_t other, const Place& place) {
                                                    return start_of(slots_[other]) < place;
                                                  }) -
                                 by_start_.begin());
    close_ending_after(1, 0, leaves_, starting, start_of(range), claim);
  }

 private:
  template <typename Claim>
  void close_ending_after(std::size_t node, std::size_t low, std::size_t high, std::size_t starting,
                          const Place& place, Claim& claim) {
    if (low >= starting || !(place < greatest_end_[node])) {
      return;
    }
    if (high - low == 1) {
      const std::uint32_t other = by_start_[low];
      close(other);
      claim(other);
      return;
    }
    const std::size_t middle = low + (high - low) / 2;
    close_ending_after(2 * node, low, middle, starting, place, claim);
    close_ending_after(2 * node + 1, middle, high, starting, place, claim);
  }

  const std::deque<LedgerSlot>& slots_;
  std::vector<std::uint32_t> by_start_;
  std::vector<std::uint32_t> rank_;
  std::size_t leaves_ = 1;
  std::vector<Place> greatest_end_;
};

// Whether two slots share a byte: with the slots taken by their start, one
// that starts before the furthest end of those before it in its part file.
bool any_slots_overlap(const std::deque<LedgerSlot>& slots) {
  const auto starts_before = [](const LedgerSlot& a, const LedgerSlot& b) {
    return start_of(a) < start_of(b);
  };
  Place furthest_end = {0, 0};
  const auto overlaps_one_before = [&furthest_end](const LedgerSlot& slot) {
    if (start_of(slot) < furthest_end) {
      return true;
    }
    furthest_end = std::max(furthest_end, end_of(slot));
    return false;
  };
  // A run mostly writes its slots in the order of their places: then they
  // are taken as they stand, with no list of their order.
  if (std::is_sorted(slots.begin(), slots.end(), starts_before)) {
    return std::any_of(slots.begin(), slots.end(), overlaps_one_before);
  }
  std::vector<std::uint32_t> order(slots.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return starts_before(slots[a], slots[b]); });
  return std::any_of(order.begin(), order.end(),
                     [&](std::uint32_t i) { return overlaps_one_before(slots[i]); });
}

}  // namespace

std::uint32_t add_slot(SlotLedger& ledger, const SlotToAdd& slot) {
  static_assert(sizeof(LedgerSlot) == 24, "a ledger slot packs its fields");
  static_assert(UINT32_MAX / SECTORS_PER_PART < 0x10000, "a part file number fits 16 bits");
  static_assert(base_file_count() <= 0x10000, "a base file's number fits 16 bits");
  ledger.slots.push_back({slot.start, static_cast<std::uint32_t>(slot.end - slot.start),
                          static_cast<std::uint16_t>(slot.part),
                          static_cast<std::uint16_t>(slot.file), slot.line, slot.string_offset});
  return static_cast<std::uint32_t>(ledger.slots.size() - 1);
}

std::vector<SlotOverlaps> find_overlaps(const SlotLedger& ledger) {
  const std::deque<LedgerSlot>& slots = ledger.slots;
  // Most translations place no two slots on the same bytes.
  if (!any_slots_overlap(slots)) {
    return {};
  }
  std::vector<Place> starts;
  std::vector<Place> ends;
  for (const LedgerSlot& slot : slots) {
    starts.push_back(start_of(slot));
    ends.push_back(end_of(slot));
  }
  // An earlier slot overlaps a later one when it starts before the later one
  // ends and does not end before the later one starts.
  PlaceCounter earlier_starts(starts);
  PlaceCounter earlier_ends(ends);
  std::vector<std::uint32_t> counts(slots.size());
  for (std::uint32_t i = 0; i < slots.size(); ++i) {
    const LedgerSlot& slot = slots[i];
    counts[i] = earlier_starts.count_below(end_of(slot)) -
                earlier_ends.count_below({slot.part, slot.start + 1});
    earlier_starts.add(start_of(slot));
    earlier_ends.add(end_of(slot));
  }
  // Each slot in write order claims the later slots it overlaps that no slot
  // before it claimed: it is their first earlier slot.
  std::vector<std::uint32_t> first_earlier(slots.size());
  OpenSlots open(slots);
  for (std::uint32_t i = 0; i < slots.size(); ++i) {
    open.close(i);
    open.close_overlapping(i, [&](std::uint32_t later) { first_earlier[later] = i; });
  }
  std::vector<SlotOverlaps> overlaps;
  for (std::uint32_t i = 0; i < slots.size(); ++i) {
    if (counts[i] > 0) {
      overlaps.push_back({i, first_earlier[i], counts[i]});
    }
  }
  return overlaps;
}

LastWrites find_last_writes(const SlotLedger& ledger) {
  const std::deque<LedgerSlot>& slots = ledger.slots;
  // The bytes that slots after the current one write, as disjoint ranges by start.
  std::map<Place, std::uint64_t> written_later;
  std::vector<ByteRange> backwards;  // the slots' ranges, the last slot's first
  std::vector<std::uint32_t> counts(slots.size());
  for (std::size_t i = slots.size(); i-- > 0;) {
    const LedgerSlot& slot = slots[i];
    auto covered = written_later.upper_bound(start_of(slot));
    if (covered != written_later.begin() && std::prev(covered)->first.first == slot.part &&
        std::prev(covered)->second >= slot.start) {
      --covered;
    }
    std::uint64_t start = slot.start;
    std::uint64_t end = ledger_slot_end(slot);
    std::uint64_t uncovered_from = slot.start;
    const std::size_t before = backwards.size();
    // Takes in every range that touches the slot, so the ranges stay disjoint.
    while (covered != written_later.end() && covered->first.first == slot.part &&
           covered->first.second <= ledger_slot_end(slot)) {
      if (covered->first.second > uncovered_from) {
        backwards.push_back({uncovered_from, covered->first.second});
      }
      uncovered_from = std::max(uncovered_from, covered->second);
      start = std::min(start, covered->first.second);
      end = std::max(end, covered->second);
      covered = written_later.erase(covered);
    }
    if (uncovered_from < ledger_slot_end(slot)) {
      backwards.push_back({uncovered_from, ledger_slot_end(slot)});
    }
    counts[i] = static_cast<std::uint32_t>(backwards.size() - before);
    written_later[{slot.part, start}] = end;
  }
  LastWrites last;
  last.first.resize(slots.size() + 1);
  last.ranges.reserve(backwards.size());
  std::size_t taken_from_end = backwards.size();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Slot i's ranges lie in backwards just before those of the slots before it.
    last.first[i] = static_cast<std::uint32_t>(last.ranges.size());
    taken_from_end -= counts[i];
    last.ranges.insert(last.ranges.end(),
                       backwards.begin() + static_cast<std::ptrdiff_t>(taken_from_end),
                       backwards.begin() + static_cast<std::ptrdiff_t>(taken_from_end + counts[i]));
  }
  last.first[slots.size()] = static_cast<std::uint32_t>(last.ranges.size());
  return last;
}
