// The slot of one record: what textpatch writes for it, and whether it may.
//
// A slot of L bytes receives 0x30, 0x0D, the decoded text, 0x0D and zero fill,
// exactly L bytes. A text that needs more than L - 3 bytes is an overdraft;
// slots shorter than 4 bytes are never written; a slot is written only where all
// of it lies inside its part file and, in bigfile.000, clear of the directory.
#ifndef TEXTPATCH_SLOT_H_
#define TEXTPATCH_SLOT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

constexpr std::uint32_t SMALLEST_SLOT = 4;
// 0x30 and 0x0D in front of the text, 0x0D behind it.
constexpr std::uint32_t SLOT_FRAME_SIZE = 3;

// Reads the string offset and the slot length, "%08X %08X"; false unless both
// are read. Sets overlong, when given, if a number has more digits than are read.
bool parse_string_id(std::string_view string_id_line, std::uint32_t& string_offset,
                     std::uint32_t& slot_length, bool* overlong = nullptr);

// What decoding a whole text met that the translator probably did not mean.
struct TextNotes {
  // Escapes whose brace is not followed by two hexadecimal digits, and the
  // bytes the first of them give.
  std::size_t odd_escapes;
  unsigned char odd_escape_bytes[8];
  bool zero_byte;  // a zero byte ends the text before its end
};

// Decodes the text up to its first zero byte, {XX} escapes giving the byte XX,
// and stores at most limit bytes at out, stopping there. Gives the number of
// bytes stored; with out null, only counts them. Fills notes when given.
std::size_t decode_text(std::string_view translated_text, unsigned char* out, std::size_t limit,
                        TextNotes* notes = nullptr);

// The part file that holds an entry's data, as it was when it was opened.
struct PartFileRoom {
  std::uint32_t part;
  std::uint64_t size;  // 0 when it is not a regular file: nothing fits in it
  std::uint64_t entry_position;
};

// The room a part file offers: its size when it is a regular file, else none.
std::uint64_t part_file_room(FileHandle part_file);

enum class SlotFate {
  BadStringId,    // the string id line does not hold two numbers
  Short,          // shorter than 4 bytes: never written
  Overdraft,      // the text does not fit
  OverDirectory,  // would overwrite the archive directory in bigfile.000
  Outside,        // runs past the end of its part file
  Written,
};

struct SlotPlan {
  SlotFate fate;
  std::uint32_t string_offset;
  std::uint32_t slot_length;
  std::uint64_t position;  // in the part file
  bool overlong_number;    // a number of the string id line has more digits than are read
};

// Decides what textpatch does with one record, in the order the run checks:
// the string id, the slot's length, the fit of the text, the slot's place.
// When the slot is to be written, head holds its bytes up to the closing 0x0D;
// the rest of the slot is zero.
SlotPlan plan_slot(std::string_view translated_text, std::string_view string_id_line,
                   const PartFileRoom& room, std::vector<unsigned char>& head);

// Where the slot lies against its part file and the directory.
SlotFate place_slot(const PartFileRoom& room, std::uint64_t position, std::uint32_t slot_length);

// Writes the head and then zero fill up to slot_length, without a buffer of the
// slot's size. Gives false when the slot could not be written whole.
bool write_slot(FileHandle part_file, std::uint64_t position,
                const std::vector<unsigned char>& head, std::uint32_t slot_length);

#endif  // TEXTPATCH_SLOT_H_
