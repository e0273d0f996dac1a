#include "textpatch/pending_spans.h"

#include <algorithm>

namespace {

// Spans added out of order are searched one by one, up to this many; then
// they are sorted in with the others.
constexpr std::size_t UNSORTED_LIMIT = 64;

bool key_before(const JournalRegion& a, const JournalRegion& b) {
  return a.key < b.key;
}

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

void add_pending_span(PendingSpans& spans, const JournalRegion& region) {
  std::vector<JournalRegion>& regions = spans.regions;
  const bool in_order =
      spans.in_order == regions.size() && (regions.empty() || region.key >= regions.back().key);
  regions.push_back(region);
  if (in_order) {
    ++spans.in_order;
  } else if (regions.size() - spans.in_order > UNSORTED_LIMIT) {
    sort_pending_spans(spans);
  }
}

void sort_pending_spans(PendingSpans& spans) {
  const auto sorted_end = spans.regions.begin() + static_cast<std::ptrdiff_t>(spans.in_order);
  std::sort(sorted_end, spans.regions.end(), key_before);
  std::inplace_merge(spans.regions.begin(), sorted_end, spans.regions.end(), key_before);
  spans.in_order = spans.regions.size();
}

void clear_pending_spans(PendingSpans& spans) {
  spans.regions.clear();
  spans.in_order = 0;
}
