#include "textcheck/slot_ledger.h"

#include <algorithm>
#include <numeric>

std::uint32_t add_slot(SlotLedger& ledger, const LedgerSlot& slot) {
  ledger.slots.push_back(slot);
  return static_cast<std::uint32_t>(ledger.slots.size() - 1);
}

void add_difference(SlotLedger& ledger, std::uint32_t slot, std::uint64_t start,
                    std::uint64_t end) {
  if (!ledger.differences.empty()) {
    Difference& last = ledger.differences.back();
    if (last.slot == slot && last.end == start) {
      last.end = end;
      return;
    }
  }
  ledger.differences.push_back({slot, start, end});
}

std::vector<Overlap> find_overlaps(const SlotLedger& ledger) {
  const std::vector<LedgerSlot>& slots = ledger.slots;
  std::vector<std::uint32_t> by_place(slots.size());
  std::iota(by_place.begin(), by_place.end(), 0u);
  std::sort(by_place.begin(), by_place.end(), [&slots](std::uint32_t a, std::uint32_t b) {
    return slots[a].part != slots[b].part ? slots[a].part < slots[b].part
                                          : slots[a].start < slots[b].start;
  });
  std::vector<Overlap> overlaps;
  // The slots met so far in this part file that reach past the current start.
  std::vector<std::uint32_t> open;
  for (std::size_t i = 0; i < by_place.size(); ++i) {
    const LedgerSlot& slot = slots[by_place[i]];
    if (i > 0 && slots[by_place[i - 1]].part != slot.part) {
      open.clear();
    }
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](std::uint32_t other) { return slots[other].end <= slot.start; }),
               open.end());
    for (const std::uint32_t other : open) {
      overlaps.push_back({std::min(other, by_place[i]), std::max(other, by_place[i])});
    }
    open.push_back(by_place[i]);
  }
  std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& a, const Overlap& b) {
    return a.later != b.later ? a.later < b.later : a.earlier < b.earlier;
  });
  return overlaps;
}

std::vector<SlotDifference> find_differing_slots(const SlotLedger& ledger,
                                                 const std::vector<Overlap>& overlaps) {
  std::vector<std::vector<std::uint32_t>> written_over(ledger.slots.size());
  for (const Overlap& overlap : overlaps) {
    written_over[overlap.earlier].push_back(overlap.later);
  }
  std::vector<SlotDifference> differing;
  for (const Difference& difference : ledger.differences) {
    if (!differing.empty() && differing.back().slot == difference.slot) {
      continue;
    }
    // The first byte of the range that no later slot covers.
    std::uint64_t position = difference.start;
    bool moved = true;
    while (moved && position < difference.end) {
      moved = false;
      for (const std::uint32_t later : written_over[difference.slot]) {
        const LedgerSlot& cover = ledger.slots[later];
        if (cover.start <= position && position < cover.end) {
          position = cover.end;
          moved = true;
        }
      }
    }
    if (position < difference.end) {
      differing.push_back({difference.slot, position});
    }
  }
  return differing;
}
