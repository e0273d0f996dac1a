// The --list table: one CSV row for each slot, as the run would treat it.
#ifndef TEXTCHECK_SLOT_LIST_H_
#define TEXTCHECK_SLOT_LIST_H_

#include <cstdint>
#include <string>

#include "game/slot.h"

void print_slot_list_head();

// The row of one slot: where it lies, how much of it the text uses, and what
// the run does with it, and what the slot held before the run wrote there:
// holds is empty for a slot that the run does not write.
void list_slot(const std::string& path, std::int32_t line, const std::string& part_name,
               const SlotPlan& plan, std::uint64_t bytes_used, const char* holds);

#endif  // TEXTCHECK_SLOT_LIST_H_
