// --verify: whether the part files already hold the slots a run would write.
#ifndef TEXTCHECK_SLOT_VERIFY_H_
#define TEXTCHECK_SLOT_VERIFY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/slot.h"
#include "platform/file_io.h"
#include "textcheck/slot_ledger.h"

// What --verify finds of a slot that the part file holds as the run leaves it.
constexpr std::uint64_t NO_DIFFERENCE = UINT64_MAX;

// Where the part file first differs from the bytes that the run leaves of the
// slot: those of the ranges [kept, kept_end), the slot's bytes that no later
// slot writes over. NO_DIFFERENCE when it holds them. held takes the part
// file's bytes, as many at a time as the image holds.
std::uint64_t first_difference(const FileLayer& files, FileHandle part_file,
                               std::string_view translated_text, const SlotPlan& plan,
                               const SlotImage& image, const ByteRange* kept,
                               const ByteRange* kept_end, unsigned char* held);

// Reports each slot that differs, in slot order, by its first differing
// byte; paths are by the ledger's file number. Gives how many.
std::uint64_t report_differing_slots(const SlotLedger& ledger,
                                     const std::vector<std::uint64_t>& first_differences,
                                     const std::vector<std::string>& paths);

#endif  // TEXTCHECK_SLOT_VERIFY_H_
