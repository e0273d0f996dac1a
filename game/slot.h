// The slot of one record: what textpatch writes for it, and whether it may;
// and the game's frame around a slot's text, read back.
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
constexpr std::uint32_t SLOT_TEXT_AT = 2;  // behind SLOT_MARK and CARRIAGE_RETURN

// How far the bytes of a slot, from its first on, are read as the game frames
// its texts: SLOT_MARK and CARRIAGE_RETURN, then bytes none of which is 0x00,
// the last of them the CARRIAGE_RETURN that closes the text, then only 0x00 to
// the slot's end. The text may hold CARRIAGE_RETURN itself: which one closes
// it is known only at the first 0x00, or at the slot's end.
struct SlotFrame {
  enum class Stage : unsigned char { Mark, Text, Fill, Broken };
  Stage stage = Stage::Mark;
  char last_byte = 0;           // the last byte of the mark and the text taken
  std::uint64_t taken = 0;      // bytes of the slot given to the frame
  std::uint64_t fill_at = 0;    // of Fill: the first 0x00, behind the closing CARRIAGE_RETURN
  std::uint64_t broken_at = 0;  // of Broken: the byte that breaks the frame
};

// The bytes of a piece, from..to, that are bytes of the text or its closing
// CARRIAGE_RETURN.
struct SlotTextRun {
  std::size_t from;
  std::size_t to;
};

// Takes the slot's next bytes and gives those of them that belong to the
// text: one run, since a piece holds at most one of each part of the frame.
SlotTextRun read_slot_frame(SlotFrame& frame, std::string_view piece);

// Whether the last byte taken is a CARRIAGE_RETURN behind the mark: the text
// closes there if the slot ends or its zero fill begins right behind it.
inline bool slot_text_may_close(const SlotFrame& frame) {
  return frame.stage == SlotFrame::Stage::Text && frame.taken > SLOT_TEXT_AT &&
         frame.last_byte == static_cast<char>(CARRIAGE_RETURN);
}

// Whether the bytes taken, as the whole slot, hold a text in the frame, and
// the text's size.
inline bool slot_frame_text(const SlotFrame& frame, std::uint64_t& text_size) {
  if (frame.stage == SlotFrame::Stage::Fill) {
    text_size = frame.fill_at - SLOT_FRAME_SIZE;
    return true;
  }
  if (slot_text_may_close(frame)) {
    text_size = frame.taken - SLOT_FRAME_SIZE;
    return true;
  }
  return false;
}

// The frame's steps one at a time, for a reader that finds the frame's bytes
// itself. A frame whose mark has been found:
inline SlotFrame slot_frame_after_mark() {
  return {SlotFrame::Stage::Text, static_cast<char>(CARRIAGE_RETURN), SLOT_TEXT_AT, 0, 0};
}

// Takes bytes of the text, none of them 0x00, in the Text stage.
inline void take_slot_text(SlotFrame& frame, const char* bytes, std::size_t count) {
  if (count > 0) {
    frame.last_byte = bytes[count - 1];
    frame.taken += count;
  }
}

// Takes the first 0x00 behind the mark, in the Text stage.
inline void take_slot_zero(SlotFrame& frame) {
  if (slot_text_may_close(frame)) {
    frame.stage = SlotFrame::Stage::Fill;
    frame.fill_at = frame.taken;
  } else {
    frame.stage = SlotFrame::Stage::Broken;
    frame.broken_at = frame.taken;
  }
  ++frame.taken;
}

// How many of the bytes, from the first on, are 0x00: zero fill, compared a
// block at a time.
std::size_t zero_fill_size(const char* bytes, std::size_t size);

// The text of a slot that holds one in the frame, its bytes all at hand.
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
