// The slot of one record: what textpatch writes for it, and whether it may.
//
// A slot of L bytes receives 0x30, 0x0D, the decoded text, 0x0D and zero fill,
// exactly L bytes. A text that needs more than L - 3 bytes is an overdraft;
// slots shorter than 4 bytes are never written; a slot is written only where all
// of it lies inside its part file and, in bigfile.000, clear of the directory.
#ifndef GAME_SLOT_H_
#define GAME_SLOT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/archive_directory.h"
#include "platform/file_io.h"
#include "platform/file_layer.h"

constexpr std::uint32_t SMALLEST_SLOT = 4;
// A slot holds SLOT_MARK and CARRIAGE_RETURN in front of its text,
// CARRIAGE_RETURN behind it, then zero bytes.
constexpr unsigned char SLOT_MARK = 0x30;
constexpr unsigned char CARRIAGE_RETURN = 0x0D;
constexpr std::uint32_t SLOT_FRAME_SIZE = 3;

// The text of a slot that holds one as the game writes its texts, in the
// frame above: SLOT_MARK and CARRIAGE_RETURN, then bytes none of which is 0x00,
// the last of them CARRIAGE_RETURN, then only 0x00 to the slot's end. False for
// any other bytes.
bool game_text_of(std::string_view slot_bytes, std::string_view& text);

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
  // The bytes at the part file's start that hold the archive directory, which
  // no slot may begin in: the directory's size in bigfile.000, else 0.
  std::uint64_t directory_end;
};

// The room of the entry that begins at first_sector, in its part file of the
// given size.
PartFileRoom entry_room(const ArchiveDirectory& directory, std::uint32_t first_sector,
                        std::uint64_t part_file_size);

// The room a part file offers: its size when it is a regular file, else none.
std::uint64_t part_file_room(const FileLayer& files, FileHandle part_file);

enum class SlotFate {
  BadStringId,    // the string id line does not hold two numbers
  Short,          // shorter than 4 bytes: never written
  Overdraft,      // the text does not fit
  OverDirectory,  // would overwrite the archive directory in bigfile.000
  Outside,        // runs past the end of its part file
  ToWrite,        // the text fits and the slot lies where it may be written
};

struct SlotPlan {
  SlotFate fate;
  std::uint32_t string_offset;
  std::uint32_t slot_length;
  std::uint64_t position;  // in the part file
  bool overlong_number;    // a number of the string id line has more digits than are read
  bool made_in_image;      // the slot's bytes are made in the image given to plan_slot
};

// Room for the bytes of a whole slot. A slot that fits in it is decoded once,
// while it is planned, and written or compared from there.
struct SlotImage {
  unsigned char* bytes;
  std::size_t size;
};

// The size of image that textpatch and textcheck give: slots up to it go out
// in one write.
constexpr std::size_t SLOT_IMAGE_SIZE = 0x10000;

// Decides what textpatch does with one record, in the order the run checks:
// the string id, the slot's length, the fit of the text, the slot's place.
// A slot whose text fits and that fits in the image is made there whole.
SlotPlan plan_slot(std::string_view translated_text, std::string_view string_id_line,
                   const PartFileRoom& room, const SlotImage& image);

// Where the slot lies against its part file and the directory.
SlotFate place_slot(const PartFileRoom& room, std::uint64_t position, std::uint32_t slot_length);

// The bytes of a slot whose text fits, made in pieces of any size, so that no
// slot needs memory of its own length.
struct SlotBytes {
  std::string_view translated_text;
  std::uint32_t slot_length;
  std::size_t text_at = 0;   // where decoding goes on
  std::uint64_t made = 0;    // bytes of the slot made so far
  bool text_closed = false;  // the 0x0D behind the text is made
};

// Puts the slot's next bytes at out, as many as room takes; gives how many,
// 0 once the whole slot is made.
std::size_t make_slot_bytes(SlotBytes& slot, unsigned char* out, std::size_t room);

// The slot's next piece, in the image: the whole slot at once when plan_slot
// made it there, else as much as the image takes. Gives its size, 0 once the
// whole slot is given.
std::size_t next_slot_piece(const SlotPlan& plan, SlotBytes& slot, const SlotImage& image);

#endif  // GAME_SLOT_H_
