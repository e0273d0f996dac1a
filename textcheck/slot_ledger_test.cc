/*
 * Tests the two questions asked of a ledger: which earlier slots a slot overlaps, and which of its
 * bytes last. A slot's index in the ledger is its place in the write order, so the order of the
 * add_slot calls decides the expected answers. Two tests use ledgers small enough to work out by
 * hand; the third works out both answers afresh for random ledgers by the plain definition and
 * compares.
 */
#include "textcheck/slot_ledger.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Range i becomes slot i. The ranges are half open, so {0, 10} and {10, 20} touch but share no
// byte.
SlotLedger ledger_of(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                     std::uint32_t part = 0) {
  SlotLedger ledger;
  for (const auto& range : ranges) {
    add_slot(ledger, {range.first, range.second, part, 0, 1, 0});
  }
  return ledger;
}

TEST(FindOverlaps, NamesTheFirstEarlierSlotAndCountsThemAll) {
  // Slots in the order a run writes them; only shared bytes count as overlap.
  SlotLedger ledger = ledger_of({{100, 110}, {0, 10}, {10, 20}, {5, 12}, {105, 106}, {0, 200}});
  add_slot(ledger, {0, 10, 1, 0, 1, 0});  // another part file
  const std::vector<SlotOverlaps> overlaps = find_overlaps(ledger);
  // Slot 3, bytes 5 to 11, meets slots 1 and 2; slot 4 lies within slot 0; slot 5 covers all five
  // before it. Slot 6 has the bytes of slot 1 in another part file and so has no entry.
  const std::vector<SlotOverlaps> expected = {{3, 1, 2}, {4, 0, 1}, {5, 0, 5}};
  ASSERT_EQ(overlaps.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(overlaps[i].slot, expected[i].slot) << i;
    EXPECT_EQ(overlaps[i].first_earlier, expected[i].first_earlier) << i;
    EXPECT_EQ(overlaps[i].earlier_count, expected[i].earlier_count) << i;
  }
}

TEST(FindLastWrites, LeavesOutBytesThatALaterSlotWritesOver) {
  SlotLedger ledger = ledger_of({{0, 20}, {5, 10}, {12, 14}, {30, 40}, {8, 13}});
  add_slot(ledger, {0, 20, 1, 0, 1, 0});  // another part file covers nothing here
  const LastWrites last = find_last_writes(ledger);
  // Slots 1, 2 and 4 together cover bytes 5 to 13 of slot 0, which leaves it two ranges, 0 to 4
  // and 14 to 19. Slot 4 takes bytes 8 and 9 from slot 1 and byte 12 from slot 2.
  const std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> expected = {
      {{0, 5}, {14, 20}}, {{5, 8}}, {{13, 14}}, {{30, 40}}, {{8, 13}}, {{0, 20}}};
  // One entry more than there are slots, so that first[slot + 1] also ends the last slot's ranges.
  ASSERT_EQ(last.first.size(), expected.size() + 1);
  for (std::size_t slot = 0; slot < expected.size(); ++slot) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::uint32_t i = last.first[slot]; i < last.first[slot + 1]; ++i) {
      ranges.emplace_back(last.ranges[i].start, last.ranges[i].end);
    }
    EXPECT_EQ(ranges, expected[slot]) << slot;
  }
}

// Both answers against the byte-by-byte rule, over many small random ledgers.
TEST(SlotLedger, AgreesWithTheRuleByteByByte) {
  // The fixed seed gives the same ledgers in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    SlotLedger ledger;
    const int slot_count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < slot_count; ++i) {
      // Starts stay below 30 and lengths between 1 and 8, so slots collide often and no end passes
      // 37, well within the 64 bytes of kept.
      const std::uint64_t start = random() % 30;
      add_slot(ledger, {start, start + 1 + random() % 8, static_cast<std::uint32_t>(random() % 2),
                        0, 1, 0});
    }
    const std::deque<LedgerSlot>& slots = ledger.slots;
    const auto shares_bytes = [](const LedgerSlot& a, const LedgerSlot& b) {
      return a.part == b.part && a.start < ledger_slot_end(b) && b.start < ledger_slot_end(a);
    };
    std::vector<SlotOverlaps> expected_overlaps;
    for (std::uint32_t later = 0; later < slots.size(); ++later) {
      std::uint32_t count = 0;
      std::uint32_t first = 0;
      // Counts down, so the last match stored in first is the lowest index.
      for (std::uint32_t earlier = later; earlier-- > 0;) {
        if (shares_bytes(slots[earlier], slots[later])) {
          ++count;
          first = earlier;
        }
      }
      if (count > 0) {
        expected_overlaps.push_back({later, first, count});
      }
    }
    const std::vector<SlotOverlaps> overlaps = find_overlaps(ledger);
    ASSERT_EQ(overlaps.size(), expected_overlaps.size()) << round;
    for (std::size_t i = 0; i < overlaps.size(); ++i) {
      EXPECT_EQ(overlaps[i].slot, expected_overlaps[i].slot) << round;
      EXPECT_EQ(overlaps[i].first_earlier, expected_overlaps[i].first_earlier) << round;
      EXPECT_EQ(overlaps[i].earlier_count, expected_overlaps[i].earlier_count) << round;
    }

    const LastWrites last = find_last_writes(ledger);
    for (std::uint32_t slot = 0; slot < slots.size(); ++slot) {
      std::vector<bool> kept(64);
      std::uint64_t previous_end = 0;
      for (std::uint32_t i = last.first[slot]; i < last.first[slot + 1]; ++i) {
        const ByteRange range = last.ranges[i];
        EXPECT_LT(range.start, range.end) << round;
        // Strictly less: two ranges that touch would have to be one.
        EXPECT_TRUE(i == last.first[slot] || previous_end < range.start) << "ascending, apart";
        previous_end = range.end;
        for (std::uint64_t byte = range.start; byte < range.end; ++byte) {
          kept[static_cast<std::size_t>(byte)] = true;
        }
      }
      for (std::uint64_t byte = 0; byte < kept.size(); ++byte) {
        bool last_writer = slots[slot].start <= byte && byte < ledger_slot_end(slots[slot]);
        for (std::uint32_t later = slot + 1; later < slots.size(); ++later) {
          if (slots[later].part == slots[slot].part && slots[later].start <= byte &&
              byte < ledger_slot_end(slots[later])) {
            last_writer = false;
          }
        }
        EXPECT_EQ(kept[static_cast<std::size_t>(byte)], last_writer)
            << round << " slot " << slot << " byte " << byte;
      }
    }
  }
}

}  // namespace
