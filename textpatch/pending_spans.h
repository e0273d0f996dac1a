// The regions that the group being gathered will write, and which of them a
// new slot meets. Slots mostly come in the order of their positions; then a
// check costs one comparison.
#ifndef TEXTPATCH_PENDING_SPANS_H_
#define TEXTPATCH_PENDING_SPANS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "journal/journal_reader.h"

// The spans never meet each other: a slot that meets one joins it.
struct PendingSpans {
  std::vector<JournalRegion> regions;  // [0, in_order) sorted by key, the rest as added
  std::size_t in_order = 0;
};

// Whether [key, end) meets a span anywhere; what meets_pending_span hands on.
bool meets_pending_span_anywhere(const PendingSpans& spans, std::uint64_t key, std::uint64_t end);

inline bool meets_pending_span(const PendingSpans& spans, std::uint64_t key, std::uint64_t end) {
  const std::vector<JournalRegion>& regions = spans.regions;
  if (regions.empty()) {
    return false;
  }
  const JournalRegion& last = regions.back();
  if (spans.in_order == regions.size() && key >= last.key) {
    // Sorted and disjoint: no span before the last reaches past its start.
    return last.key + last.length > key;
  }
  return meets_pending_span_anywhere(spans, key, end);
}

// Adds [key, key + length) to the spans, joined with those it meets.
void add_pending_span(PendingSpans& spans, std::uint64_t key, std::uint32_t length);

// Sorts every span by key and joins those that meet.
void sort_pending_spans(PendingSpans& spans);

void clear_pending_spans(PendingSpans& spans);

#endif  // TEXTPATCH_PENDING_SPANS_H_
