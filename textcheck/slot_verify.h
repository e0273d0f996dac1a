// --verify: whether the part files already hold the slots a run would write.
#ifndef TEXTCHECK_SLOT_VERIFY_H_
#define TEXTCHECK_SLOT_VERIFY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "textcheck/slot_ledger.h"
#include "textpatch/slot.h"

// Compares the slot's place in the part file with the bytes the run would
// leave there, and puts the bytes that differ into the ledger. held takes
// the part file's bytes, as many at a time as the image holds.
void compare_slot(SlotLedger& ledger, std::uint32_t slot, FileHandle part_file,
                  std::string_view translated_text, const SlotPlan& plan, const SlotImage& image,
                  unsigned char* held);

// Reports each slot that the part file does not hold, leaving out bytes that a
// later overlapping slot writes over; paths are by the ledger's file number.
// Gives how many.
std::uint64_t report_differing_slots(const SlotLedger& ledger, const std::vector<Overlap>& overlaps,
                                     const std::vector<std::string>& paths);

#endif  // TEXTCHECK_SLOT_VERIFY_H_
