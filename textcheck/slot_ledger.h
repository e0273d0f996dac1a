// Every slot that a run would write, in the order it writes them: which of
// them overlap, and what a later slot leaves of an earlier one. Both answers
// take time and memory in proportion to the slots, however they overlap.
#ifndef TEXTCHECK_SLOT_LEDGER_H_
#define TEXTCHECK_SLOT_LEDGER_H_

#include <cstdint>
#include <deque>
#include <vector>

// A slot as the ledger keeps it: a game has hundreds of thousands of them.
struct LedgerSlot {
  std::uint64_t start;  // in the part file
  std::uint32_t length;
  std::uint16_t part;  // a part file number, which is below 2^16
  std::uint16_t file;  // the caller's number for the base file, one of the list's
  std::int32_t line;
  std::uint32_t string_offset;
};

inline std::uint32_t ledger_slot_length(const LedgerSlot& slot) {
  return slot.length;
}

inline std::uint64_t ledger_slot_end(const LedgerSlot& slot) {
  return slot.start + slot.length;
}

// A slot as the check finds it.
struct SlotToAdd {
  std::uint64_t start;
  std::uint64_t end;  // one past the last byte
  std::uint32_t part;
  std::uint32_t file;
  std::int32_t line;
  std::uint32_t string_offset;
};

struct SlotLedger {
  // Grows in pieces, never moving what it holds: a game has hundreds of
  // thousands of slots, and a copy on each doubling would touch every page
  // of them again.
  std::deque<LedgerSlot> slots;
};

// Gives the index of the slot added.
std::uint32_t add_slot(SlotLedger& ledger, const SlotToAdd& slot);

// A slot that shares bytes with slots written before it.
struct SlotOverlaps {
  std::uint32_t slot;           // index in the ledger
  std::uint32_t first_earlier;  // the first slot written before it that it overlaps
  std::uint32_t earlier_count;  // how many slots written before it it overlaps
};

// Every slot that overlaps earlier ones, in slot order.
std::vector<SlotOverlaps> find_overlaps(const SlotLedger& ledger);

struct ByteRange {
  std::uint64_t start;
  std::uint64_t end;
};

// The bytes of each slot that no later slot writes over: what the run leaves
// of it. Slot i's ranges, in ascending order, are
// ranges[first[i]] up to ranges[first[i + 1]].
struct LastWrites {
  std::vector<std::uint32_t> first;
  std::vector<ByteRange> ranges;
};

LastWrites find_last_writes(const SlotLedger& ledger);

#endif  // TEXTCHECK_SLOT_LEDGER_H_
