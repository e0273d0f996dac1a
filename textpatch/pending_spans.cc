/*
 * Collects byte ranges and tells whether a new one overlaps them. Ranges arriving in key order
 * extend a sorted, disjoint front; others wait in an unsorted tail behind it, with in_order as the
 * border. A query searches both, and a tail that outgrows its limit is merged into the front.
 */
#include "textpatch/pending_spans.h"

#include <algorithm>

namespace {

// Spans added out of order are searched one by one, up to this many; then
// they are sorted in with the others.
constexpr std::size_t UNSORTED_LIMIT = 64;

bool key_before(const JournalRegion& a, const JournalRegion& b) {
  return a.key < b.key;
}

// Ends are exclusive: a region at 10 of length 5 meets [14, 20) but not [15, 20).
bool meets(const JournalRegion& region, std::uint64_t key, std::uint64_t end) {
  return region.key < end && region.key + region.length > key;
}

}  // namespace

bool meets_pending_span_anywhere(const PendingSpans& spans, std::uint64_t key, std::uint64_t end) {
  const RegionRange sorted_meeting =
      regions_meeting(spans.regions.data(), spans.in_order, key, end);
  if (sorted_meeting.first < sorted_meeting.last) {
    return true;
  }
  return std::any_of(spans.regions.begin() + static_cast<std::ptrdiff_t>(spans.in_order),
                     spans.regions.end(),
                     [&](const JournalRegion& region) { return meets(region, key, end); });
}

void add_pending_span(PendingSpans& spans, std::uint64_t key, std::uint32_t length) {
  std::vector<JournalRegion>& regions = spans.regions;
  // While there is a tail, even a span with the highest key goes into it, since only the front may
  // be extended in place.
  const bool in_order =
      spans.in_order == regions.size() && (regions.empty() || key >= regions.back().key);
  if (in_order && !regions.empty() && regions.back().key + regions.back().length > key) {
    // Sorted and disjoint: of the spans before, only the last can reach key.
    JournalRegion& last = regions.back();
    // The new span may lie inside the last: adding 105 with length 5 to [100, 120) keeps the end
    // at 120.
    const std::uint64_t end = std::max(last.key + last.length, key + length);
    last.length = static_cast<std::uint32_t>(end - last.key);
    return;
  }
  regions.push_back({key, length, 0});
  if (in_order) {
    ++spans.in_order;
  } else if (regions.size() - spans.in_order > UNSORTED_LIMIT) {
    sort_pending_spans(spans);
  }
}

void sort_pending_spans(PendingSpans& spans) {
  std::vector<JournalRegion>& regions = spans.regions;
  const auto sorted_end = regions.begin() + static_cast<std::ptrdiff_t>(spans.in_order);
  std::sort(sorted_end, regions.end(), key_before);
  std::inplace_merge(regions.begin(), sorted_end, regions.end(), key_before);
  // Compacts in place; joined never passes i, so no unread region is overwritten. [0, 10), [5, 8),
  // [8, 12), [12, 14) become [0, 12) and [12, 14): spans that only touch stay apart.
  std::size_t joined = 0;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (joined > 0 && regions[joined - 1].key + regions[joined - 1].length > regions[i].key) {
      JournalRegion& last = regions[joined - 1];
      const std::uint64_t end =
          std::max(last.key + last.length, regions[i].key + regions[i].length);
      last.length = static_cast<std::uint32_t>(end - last.key);
    } else {
      regions[joined++] = regions[i];
    }
  }
  regions.resize(joined);
  spans.in_order = joined;
}

void clear_pending_spans(PendingSpans& spans) {
  spans.regions.clear();
  // Must go back to 0 with the regions, as it serves as an offset into them.
  spans.in_order = 0;
}
