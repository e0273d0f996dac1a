#include "textpatch/pending_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

bool meets_any(const std::vector<JournalRegion>& added, std::uint64_t key, std::uint64_t end) {
  return std::any_of(added.begin(), added.end(), [&](const JournalRegion& region) {
    return region.key < end && region.key + region.length > key;
  });
}

// Disjoint spans of 1 to 8 bytes with gaps, every 16 bytes, in two part files.
std::vector<JournalRegion> disjoint_spans(std::mt19937& random, std::size_t count) {
  std::vector<JournalRegion> spans;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t key = region_key(static_cast<std::uint32_t>(i % 2), 16 * (i / 2) + 4);
    spans.push_back(
        {key, static_cast<std::uint32_t>(1 + random() % 8), static_cast<std::uint32_t>(i)});
  }
  return spans;
}

TEST(PendingSpans, TellsWhetherASlotMeetsOneInAnyOrderOfAdding) {
  std::mt19937 random(7);
  // Spans in the order of their keys, then shuffled in runs of several
  // lengths, so that both the sorted part and the unsorted rest are searched.
  for (const std::size_t shuffled_run : {0u, 3u, 40u, 200u, 1000u}) {
    std::vector<JournalRegion> spans = disjoint_spans(random, 1000);
    std::sort(spans.begin(), spans.end(),
              [](const JournalRegion& a, const JournalRegion& b) { return a.key < b.key; });
    for (std::size_t at = 0; shuffled_run > 1 && at < spans.size(); at += shuffled_run) {
      std::shuffle(
          spans.begin() + static_cast<std::ptrdiff_t>(at),
          spans.begin() + static_cast<std::ptrdiff_t>(std::min(at + shuffled_run, spans.size())),
          random);
    }
    PendingSpans pending;
    std::vector<JournalRegion> added;
    for (const JournalRegion& span : spans) {
      add_pending_span(pending, span);
      added.push_back(span);
      for (int query = 0; query < 20; ++query) {
        const std::uint64_t key =
            region_key(random() % 2, random() % (16 * (spans.size() / 2) + 32));
        const std::uint64_t end = key + 1 + random() % 40;
        ASSERT_EQ(meets_pending_span(pending, key, end), meets_any(added, key, end))
            << "run " << shuffled_run << ", " << added.size() << " spans, [" << key << ", " << end
            << ")";
      }
    }
    sort_pending_spans(pending);
    std::vector<JournalRegion> sorted = added;
    std::sort(sorted.begin(), sorted.end(),
              [](const JournalRegion& a, const JournalRegion& b) { return a.key < b.key; });
    ASSERT_EQ(pending.regions.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      EXPECT_EQ(pending.regions[i].key, sorted[i].key);
      EXPECT_EQ(pending.regions[i].record, sorted[i].record);
    }
    clear_pending_spans(pending);
    EXPECT_FALSE(meets_pending_span(pending, 0, ~std::uint64_t{0}));
  }
}

}  // namespace
