// Every slot that a run would write, in the order it writes them: which of
// them overlap, and what a later slot leaves of an earlier one.
#ifndef TEXTCHECK_SLOT_LEDGER_H_
#define TEXTCHECK_SLOT_LEDGER_H_

#include <cstdint>
#include <vector>

struct LedgerSlot {
  std::uint32_t part;
  std::uint64_t start;  // in the part file
  std::uint64_t end;    // one past the last byte
  std::uint32_t file;   // the caller's number for the base file
  std::int32_t line;
  std::uint32_t string_offset;
  std::uint32_t slot_length;
};

// Bytes of a slot that the part file does not hold as the slot would leave them.
struct Difference {
  std::uint32_t slot;  // index in the ledger
  std::uint64_t start;
  std::uint64_t end;
};

struct Overlap {
  std::uint32_t earlier;
  std::uint32_t later;
};

struct SlotLedger {
  std::vector<LedgerSlot> slots;
  std::vector<Difference> differences;  // in slot order
};

// Gives the index of the slot added.
std::uint32_t add_slot(SlotLedger& ledger, const LedgerSlot& slot);
// Ranges of the same slot must come in ascending order.
void add_difference(SlotLedger& ledger, std::uint32_t slot, std::uint64_t start, std::uint64_t end);

// Each pair of overlapping slots once, ordered by the later slot, then the earlier.
std::vector<Overlap> find_overlaps(const SlotLedger& ledger);

struct SlotDifference {
  std::uint32_t slot;
  std::uint64_t first_byte;  // position in the part file
};

// The slots whose bytes the part file does not hold, leaving out bytes that a
// later overlapping slot writes over; each with its first such byte, in slot order.
std::vector<SlotDifference> find_differing_slots(const SlotLedger& ledger,
                                                 const std::vector<Overlap>& overlaps);

#endif  // TEXTCHECK_SLOT_LEDGER_H_
