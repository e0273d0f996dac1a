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

// Spans of 1 to 24 bytes every 16 bytes, in two part files: some with gaps
// between them, some meeting the next.
std::vector<JournalRegion> some_spans(std::mt19937& random, std::size_t count) {
  std::vector<JournalRegion> spans;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t key = region_key(static_cast<std::uint32_t>(i % 2), 16 * (i / 2) + 4);
    spans.push_back(
        {key, static_cast<std::uint32_t>(1 + random() % 24), static_cast<std::uint32_t>(i)});
  }
  return spans;
}

TEST(PendingSpans, TellsWhetherASlotMeetsOneInAnyOrderOfAdding) {
  std::mt19937 random(7);
  // Spans in the order of their keys, then shuffled in runs of several
  // lengths, so that both the sorted part and the unsorted rest are searched.
  for (const std::size_t shuffled_run : {0u, 3u, 40u, 200u, 1000u}) {
    std::vector<JournalRegion> spans = some_spans(random, 1000);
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
      add_pending_span(pending, span.key, span.length);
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
    // Sorted, apart, and covering every byte that was added and no other.
    for (std::size_t i = 1; i < pending.regions.size(); ++i) {
      ASSERT_LE(pending.regions[i - 1].key + pending.regions[i - 1].length, pending.regions[i].key)
          << i;
    }
    for (std::uint32_t part = 0; part < 2; ++part) {
      for (std::uint64_t position = 0; position < 16 * (spans.size() / 2) + 32; ++position) {
        const std::uint64_t key = region_key(part, position);
        ASSERT_EQ(meets_pending_span(pending, key, key + 1), meets_any(added, key, key + 1))
            << "run " << shuffled_run << ", byte " << key;
      }
    }
    clear_pending_spans(pending);
    EXPECT_FALSE(meets_pending_span(pending, 0, ~std::uint64_t{0}));
  }
}

}  // namespace
