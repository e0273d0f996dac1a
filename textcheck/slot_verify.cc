#include "textcheck/slot_verify.h"

#include "textcheck/report.h"
#include "textpatch/archive_directory.h"

void compare_slot(SlotLedger& ledger, std::uint32_t slot, FileHandle part_file,
                  std::string_view translated_text, const SlotPlan& plan, const SlotImage& image,
                  unsigned char* held) {
  SlotBytes bytes = {translated_text, plan.slot_length};
  for (;;) {
    const std::uint64_t done = bytes.made;
    const std::size_t piece = next_slot_piece(plan, bytes, image);
    if (piece == 0) {
      break;
    }
    const std::int64_t got = read_file_at(part_file, plan.position + done, held, piece);
    const std::size_t valid = got > 0 ? static_cast<std::size_t>(got) : 0;
    for (std::size_t i = 0; i < piece; ++i) {
      if (i >= valid || held[i] != image.bytes[i]) {
        add_difference(ledger, slot, plan.position + done + i, plan.position + done + i + 1);
      }
    }
  }
}

std::uint64_t report_differing_slots(const SlotLedger& ledger, const std::vector<Overlap>& overlaps,
                                     const std::vector<std::string>& paths) {
  std::uint64_t count = 0;
  for (const SlotDifference& difference : find_differing_slots(ledger, overlaps)) {
    ++count;
    const LedgerSlot& slot = ledger.slots[difference.slot];
    report_problem(Severity::Error, paths[slot.file], slot.line,
                   "slot %08X %08X does not hold the translation: %s differs at byte %llX",
                   slot.string_offset, slot.slot_length, part_file_name(slot.part).c_str(),
                   static_cast<unsigned long long>(difference.first_byte));
  }
  return count;
}
