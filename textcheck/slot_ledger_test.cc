#include "textcheck/slot_ledger.h"

#include <gtest/gtest.h>

namespace {

SlotLedger ledger_of(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                     std::uint32_t part = 0) {
  SlotLedger ledger;
  for (const auto& range : ranges) {
    add_slot(ledger, {part, range.first, range.second, 0, 1, 0, 0});
  }
  return ledger;
}

TEST(FindOverlaps, FindsEachOverlappingPairOnceByTheLaterSlot) {
  // Slots in the order a run writes them; only shared bytes count as overlap.
  SlotLedger ledger = ledger_of({{100, 110}, {0, 10}, {10, 20}, {5, 12}, {105, 106}, {0, 200}});
  add_slot(ledger, {1, 0, 10, 0, 1, 0, 0});  // another part file
  const std::vector<Overlap> overlaps = find_overlaps(ledger);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {1, 3}, {2, 3}, {0, 4}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
  ASSERT_EQ(overlaps.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(overlaps[i].earlier, expected[i].first) << i;
    EXPECT_EQ(overlaps[i].later, expected[i].second) << i;
  }
}

TEST(FindDifferingSlots, LeavesOutBytesThatALaterSlotWritesOver) {
  SlotLedger ledger = ledger_of({{0, 20}, {5, 10}, {12, 14}, {30, 40}});
  add_difference(ledger, 0, 5, 6);
  add_difference(ledger, 0, 6, 7);   // joins the range before
  add_difference(ledger, 0, 9, 13);  // covered by slots 1 and 2 but for byte 10 and 11
  add_difference(ledger, 1, 7, 8);
  add_difference(ledger, 2, 12, 13);
  const std::vector<SlotDifference> differing = find_differing_slots(ledger, find_overlaps(ledger));
  ASSERT_EQ(differing.size(), 3u);
  EXPECT_EQ(differing[0].slot, 0u);
  EXPECT_EQ(differing[0].first_byte, 10u);
  EXPECT_EQ(differing[1].slot, 1u);
  EXPECT_EQ(differing[1].first_byte, 7u);
  EXPECT_EQ(differing[2].slot, 2u);
  EXPECT_EQ(differing[2].first_byte, 12u);
}

}  // namespace
