/*
 * Compares part files with the bytes that a run would leave in them. first_difference makes a
 * slot's bytes piece by piece and checks the ranges that no later slot writes over;
 * report_differing_slots turns the results, one for each slot in the ledger's order, into error
 * lines.
 */
#include "textcheck/slot_verify.h"

#include <algorithm>

#include "game/archive_directory.h"
#include "textcheck/report.h"

std::uint64_t first_difference(const FileLayer& files, FileHandle part_file,
                               std::string_view translated_text, const SlotPlan& plan,
                               const SlotImage& image, const ByteRange* kept,
                               const ByteRange* kept_end, unsigned char* held) {
  SlotBytes bytes = {translated_text, plan.slot_length};
  while (kept != kept_end) {
    // Taken before the call below, which moves bytes.made on past the new piece.
    const std::uint64_t piece_start = plan.position + bytes.made;
    const std::size_t piece = next_slot_piece(plan, bytes, image);
    if (piece == 0) {
      break;
    }
    const std::uint64_t piece_end = piece_start + piece;
    for (; kept != kept_end && kept->start < piece_end; ++kept) {
      // A range may begin in an earlier piece or end in a later one, so it is cut to this piece:
      // of the range 5 to 20 and a piece from 8 to 16, bytes 8 to 15 are compared.
      const std::uint64_t start = std::max(kept->start, piece_start);
      const std::uint64_t end = std::min(kept->end, piece_end);
      const auto size = static_cast<std::size_t>(end - start);
      const std::int64_t got = files.read_at(part_file, start, held, size);
      // A failed or short read leaves the rest of held unfilled; the first byte missing there
      // counts as the difference.
      const std::size_t valid = got > 0 ? static_cast<std::size_t>(got) : 0;
      const unsigned char* wanted = image.bytes + (start - piece_start);
      for (std::size_t i = 0; i < size; ++i) {
        if (i >= valid || held[i] != wanted[i]) {
          return start + i;
        }
      }
      if (kept->end > piece_end) {
        break;  // the range goes on in the next piece
      }
    }
  }
  return NO_DIFFERENCE;
}

std::uint64_t report_differing_slots(const SlotLedger& ledger,
                                     const std::vector<std::uint64_t>& first_differences,
                                     const std::vector<std::string>& paths) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < first_differences.size(); ++i) {
    if (first_differences[i] == NO_DIFFERENCE) {
      continue;
    }
    ++count;
    const LedgerSlot& slot = ledger.slots[i];
    report_problem(Severity::Error, paths[slot.file], slot.line,
                   "slot %08X %08X does not hold the translation: %s differs at byte %llX",
                   slot.string_offset, ledger_slot_length(slot), part_file_name(slot.part).c_str(),
                   static_cast<unsigned long long>(first_differences[i]));
  }
  return count;
}
