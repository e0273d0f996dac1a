/*
 * Checks slots as they are planned, decoded, made in pieces and read back, against bytes spelled
 * out by hand and against plain_slot and plain_slot_frame as a second reckoning. The helper decode
 * takes a text through plan_slot with an image and without one, then through make_slot_bytes in
 * one piece and byte by byte, and expects these to agree. Tests of a slot's place call plan_slot
 * directly, with a room laid out for the case. Slots longer than the image are made only in the
 * last test, through next_slot_piece.
 */
#include "game/slot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/plain_slot.h"
#include "game/archive_directory.h"

namespace {

// Takes numbers because slots hold zero bytes, at which a string made from a plain literal would
// end.
std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (int value : values) {
    result += static_cast<char>(value);
  }
  return result;
}

struct Decoded {
  std::string slot;
  bool fits;
};

// An image too small for any slot: slots are planned without decoding into it.
const SlotImage NO_IMAGE = {nullptr, 0};

std::string string_id(std::uint32_t offset, std::uint32_t length) {
  char line[32];
  std::snprintf(line, sizeof line, "%08X %08X", offset, length);
  return line;
}

// The slot's bytes made in pieces of the given size.
std::string make_slot(const std::string& text, std::uint32_t slot_length, std::size_t piece) {
  SlotBytes bytes = {text, slot_length};
  std::string slot;
  std::vector<unsigned char> out(piece);
  while (const std::size_t made = make_slot_bytes(bytes, out.data(), piece)) {
    slot.append(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(made));
  }
  return slot;
}

// The slot as textpatch would write it into a part file with room for it,
// made in one piece and a byte at a time alike.
Decoded decode(const std::string& text, std::uint32_t slot_length) {
  // Part 1 has no directory and 4 GiB exceeds the longest slot length, 0xFFFFFFFF, so from offset
  // 0 only the slot's length and the fit of the text decide.
  const PartFileRoom room = {1, 0x100000000ull, 0, 0};
  std::vector<unsigned char> image_bytes(SLOT_IMAGE_SIZE);
  const SlotImage image = {image_bytes.data(), image_bytes.size()};
  const SlotPlan plan = plan_slot(text, string_id(0, slot_length), room, image);
  // A slot too long for the image is planned without it, to the same fate.
  EXPECT_EQ(plan_slot(text, string_id(0, slot_length), room, NO_IMAGE).fate, plan.fate);
  if (plan.fate != SlotFate::ToWrite) {
    return {"", false};
  }
  // Callers must keep slot_length within SLOT_IMAGE_SIZE: a longer slot is not made in the image,
  // yet the string below takes slot_length bytes from that buffer whatever this check finds.
  EXPECT_TRUE(plan.made_in_image);
  const std::string slot(reinterpret_cast<const char*>(image_bytes.data()), slot_length);
  EXPECT_EQ(make_slot(text, slot_length, slot_length), slot) << "made in one piece";
  EXPECT_EQ(make_slot(text, slot_length, 1), slot) << "made a byte at a time";
  return {slot, true};
}

// In the worked example the text decodes to 6 bytes, the frame adds 3, and three zero bytes fill
// the slot of 12. The cases also keep two zero bytes apart: one from the escape {00} is stored and
// decoding goes on, while a raw one ends the text.
TEST(PlanSlot, BuildsTheSlot) {
  const struct {
    const char* what;
    std::string text;
    std::uint32_t slot_length;
    std::string slot;  // when the text fits
  } cases[] = {
      {"worked example", "\nHi{0A}Ok", 12,
       bytes({0x30, 0x0D, 0x0A, 0x48, 0x69, 0x0A, 0x4F, 0x6B, 0x0D, 0, 0, 0})},
      {"empty text, smallest slot", "", 4, bytes({0x30, 0x0D, 0x0D, 0})},
      {"exactly full", "abc", 6, bytes({0x30, 0x0D, 'a', 'b', 'c', 0x0D})},
      {"escape gives zero byte, goes on", "a{00}b", 7, bytes({0x30, 0x0D, 'a', 0, 'b', 0x0D, 0})},
      {"zero byte ends the text", std::string("a\0b", 3), 6, bytes({0x30, 0x0D, 'a', 0x0D, 0, 0})},
      {"lower-case digits", "{0a}", 4, bytes({0x30, 0x0D, 0x0A, 0x0D})},
      {"closing character not looked at", "{41)B", 6, bytes({0x30, 0x0D, 'A', 'B', 0x0D, 0})},
      {"escape without digits", "{zz}a", 6, bytes({0x30, 0x0D, 0, 'a', 0x0D, 0})},
      {"one digit", "{4}}a", 6, bytes({0x30, 0x0D, 4, 'a', 0x0D, 0})},
      {"escape cut by the text's end", "a{4", 6, bytes({0x30, 0x0D, 'a', 4, 0x0D, 0})},
      {"lone brace at the end", "a{", 6, bytes({0x30, 0x0D, 'a', 0, 0x0D, 0})},
      {"digits not read past a zero byte",
       std::string("{4\0"
                   "1}",
                   5),
       6, bytes({0x30, 0x0D, 4, 0x0D, 0, 0})},
      {"high bytes", "\xE9\xFF", 5, bytes({0x30, 0x0D, 0xE9, 0xFF, 0x0D})},
  };
  for (const auto& c : cases) {
    const Decoded decoded = decode(c.text, c.slot_length);
    EXPECT_TRUE(decoded.fits) << c.what;
    EXPECT_EQ(decoded.slot, c.slot) << c.what;
  }
}

TEST(PlanSlot, DecodesEscapesAnywhereInTextsOfAnyLength) {
  // Each insert at every place in texts up to and past four steps, with
  // the text's characters before and after it.
  const struct {
    std::string insert;
    std::string decoded;
    // Set where the insert holds a raw zero byte. In {41 and a zero byte, the zero stands where
    // the closing brace would, and must still end the text instead of being skipped.
    bool ends_text;
  } inserts[] = {
      {"{4A}", "J", false},
      {"{4a}{00}", std::string("J\0", 2), false},
      {"{41{", "A", false},  // the closing character is not looked at
      {"{41B", "A", false},  // not even when it is a digit
      {"{0A5", "\n", false},
      {std::string("{41\0", 4), "A", true},
      {std::string("\0", 1), "", true},
      {"{zz}", std::string("\0", 1), false},
  };
  for (const auto& insert : inserts) {
    for (std::size_t size = 0; size <= 70; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        std::string plain;
        for (std::size_t i = 0; i < size; ++i) {
          // The letters a to f are digits too, so a closing character read again would show: {41{
          // before ab must give Aab, not A and the byte 0xAB.
          plain += static_cast<char>('a' + i % 26);
        }
        const std::string text = plain.substr(0, at) + insert.insert + plain.substr(at);
        const std::string expected =
            plain.substr(0, at) + insert.decoded + (insert.ends_text ? "" : plain.substr(at));
        // The frame takes 3 bytes, so one to three are left for zero fill. The insert {4A} alone
        // gives J, length 5 and the slot 30 0D 4A 0D 00.
        const auto slot_length = static_cast<std::uint32_t>(expected.size() + 4 + at % 3);
        std::string slot = bytes({0x30, 0x0D}) + expected + bytes({0x0D});
        slot.resize(slot_length);
        const Decoded decoded = decode(text, slot_length);
        EXPECT_TRUE(decoded.fits) << text;
        EXPECT_EQ(decoded.slot, slot) << text;
      }
    }
  }
}

TEST(PlanSlot, EveryRouteMakesThePlainSlot) {
  // Texts of braces, digits, zero bytes and other characters, on either side
  // of the lengths at which the decoding changes its way.
  const char ALPHABET[] = {'a', '{', '{', '4', 'b', 'F', '}', '\0', ' ', '-', 'x', '0'};
  std::uint32_t seed = 7;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    // The product wraps at 32 bits. The lowest bits of such a generator repeat after few steps, so
    // eight are shifted out before the remainder is taken.
    return (seed >> 8) % bound;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string text(next(100), 'a');
    for (char& c : text) {
      c = ALPHABET[next(sizeof ALPHABET)];
    }
    const auto size = static_cast<std::uint32_t>(text.size());
    // A text without escapes or zero bytes needs size + 3, so size + 2 is one short and size + 9
    // leaves six bytes of fill. An escape turns four characters into one byte, which lets some
    // texts fit in size / 2 + 4.
    for (const std::uint32_t slot_length : {4u, size / 2 + 4, size + 2, size + 3, size + 9}) {
      // The count below knows nothing of short slots: an empty text gives size + 3 = 3, where 0 +
      // 3 <= 3 holds though such a slot is never written.
      if (slot_length < SMALLEST_SLOT) {
        continue;
      }
      std::string plain;
      const bool fits = plain_slot(text, slot_length, plain);
      const Decoded decoded = decode(text, slot_length);
      ASSERT_EQ(decoded.fits, fits) << testing::PrintToString(text) << " in " << slot_length;
      ASSERT_EQ(decoded.slot, plain) << testing::PrintToString(text) << " in " << slot_length;
      ASSERT_EQ(decode_text(text, nullptr, SIZE_MAX) + SLOT_FRAME_SIZE <= slot_length, fits)
          << testing::PrintToString(text);
    }
  }
}

// {00}{00} decodes to two bytes where a slot of 4 has room for 4 - 3 = 1: zero bytes from escapes
// count like any others.
TEST(PlanSlot, TextsThatNeedMoreThanTheSlotOverdraw) {
  const struct {
    std::string text;
    std::uint32_t slot_length;
  } cases[] = {
      {"abcd", 6},        // one byte more than fits
      {"\nABCD{0A}", 8},  // six bytes where five fit
      {"{00}{00}", 4},
  };
  const PartFileRoom room = {1, 0x100000000ull, 0, 0};
  std::vector<unsigned char> image_bytes(SLOT_IMAGE_SIZE);
  const SlotImage image = {image_bytes.data(), image_bytes.size()};
  for (const auto& c : cases) {
    // Told by decoding into the image and by counting alike.
    for (const SlotImage& given : {image, NO_IMAGE}) {
      EXPECT_EQ(plan_slot(c.text, string_id(0, c.slot_length), room, given).fate,
                SlotFate::Overdraft)
          << c.text << " in " << c.slot_length;
    }
  }
}

// Where a case breaks two rules, the fate is that of the rule checked first. String ids are
// hexadecimal: 284 is 644, the first byte behind the directory, and D 4 ends at 0xD + 4 = 0x11,
// one past a part file of 0x10 bytes.
TEST(PlanSlot, DecidesInTheRunsOrder) {
  const struct {
    const char* what;
    std::string text;
    std::string string_id;
    PartFileRoom room;
    SlotFate fate;
    // The entry's position plus the string offset, in 64 bits: in the last case 0x95F8000 +
    // 0xFFFFFFFF gives 0x1095F7FFF, which 32 bits would cut to 0x95F7FFF.
    std::uint64_t position;
  } cases[] = {
      {"no second number", "a", "10", {0, 0, 0, 644}, SlotFate::BadStringId, 0},
      {"short before outside", "a", "10 3", {1, 0, 0, 0}, SlotFate::Short, 0x10},
      {"short slots are never written, even empty texts",
       "",
       "10 0",
       {1, 99, 0, 0},
       SlotFate::Short,
       0x10},
      {"overdraft before outside", "abcd", "10 6", {1, 0, 0, 0}, SlotFate::Overdraft, 0x10},
      {"overdraft before directory", "abcd", "0 6", {0, 9999, 0, 644}, SlotFate::Overdraft, 0},
      {"ends exactly at the end", "a", "C 4", {1, 0x10, 0, 0}, SlotFate::ToWrite, 0xC},
      {"one byte past the end", "a", "D 4", {1, 0x10, 0, 0}, SlotFate::Outside, 0xD},
      {"starts past the end", "a", "FFFFFFFF 4", {1, 0x10, 0, 0}, SlotFate::Outside, 0xFFFFFFFF},
      {"a huge slot past the end costs nothing",
       "a",
       "0 FFFFFFFF",
       {1, 0x10, 0, 0},
       SlotFate::Outside,
       0},
      {"not a regular file", "a", "0 4", {1, 0, 0, 0}, SlotFate::Outside, 0},
      {"entry position counts", "a", "10 4", {1, 0x18, 8, 0}, SlotFate::Outside, 0x18},
      {"last directory byte", "a", "283 4", {0, 9999, 0, 644}, SlotFate::OverDirectory, 0x283},
      {"first byte after the directory", "a", "284 4", {0, 9999, 0, 644}, SlotFate::ToWrite, 0x284},
      {"directory wins over outside", "a", "0 4", {0, 0, 0, 644}, SlotFate::OverDirectory, 0},
      {"above 4 GiB",
       "a",
       "FFFFFFFF 4",
       {1, 0x1095F8004ull, 0x95F8000, 0},
       SlotFate::ToWrite,
       0x1095F7FFFull},
  };
  for (const auto& c : cases) {
    const SlotPlan plan = plan_slot(c.text, c.string_id, c.room, NO_IMAGE);
    EXPECT_EQ(plan.fate, c.fate) << c.what;
    EXPECT_EQ(plan.position, c.position) << c.what;
  }
}

// length must be at least the text's size plus 3, or resize cuts off the closing 0x0D: Exit needs
// 7.
std::string game_slot(const std::string& text, std::size_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  bytes.resize(length, '\0');
  return bytes;
}

TEST(GameTextOf, TakesOnlyTheWayTheGameWritesItsTexts) {
  const struct {
    // Literals are split behind \x0D because a hexadecimal escape takes in all digits that follow,
    // and the E of Exit is one. Explicit sizes keep zero bytes in the string.
    std::string bytes;
    bool game_text;
    std::string text;
  } cases[] = {
      {game_slot("Exit", 12), true, "Exit"},
      {game_slot("", 4), true, ""},
      {game_slot("a\rb", 8), true, "a\rb"},
      {std::string("\x30\x0D"
                   "Exit\x0D",
                   7),
       true, "Exit"},  // no zero fill
      {std::string("\x30\x0D"
                   "Exit",
                   6),
       false, ""},  // no closing 0x0D
      {std::string("\x31\x0D"
                   "Exit\x0D\0",
                   8),
       false, ""},  // another first byte
      {std::string("\x30\x0D\0"
                   "Exit\x0D",
                   8),
       false, ""},  // a zero byte in the text
      {std::string("\x30\x0D"
                   "Ex\x0D\0t\0",
                   8),
       false, ""},                                  // bytes behind the zero fill
      {std::string("\x30\x0D\0\0", 4), false, ""},  // no closing 0x0D
      {std::string("\0\0\0\0\0\0", 6), false, ""},
  };
  for (const auto& c : cases) {
    std::string_view text;
    EXPECT_EQ(game_text_of(c.bytes, text), c.game_text) << c.text << " in " << c.bytes.size();
    if (c.game_text) {
      EXPECT_EQ(text, c.text);
    }
  }
}

// Pieces of different sizes cut the frame at different places, so its state has to carry over
// between calls. The mark's own 0x0D closes no text: slot_text_may_close asks for more than 2
// bytes taken, so a slot of only the mark holds none.
TEST(SlotFrame, ReadsThePartsOfTheFrameInPiecesOfAnySize) {
  const struct {
    const char* what;
    std::string slot;
  } cases[] = {
      {"a text in its slot", game_slot("Exit", 12)},
      {"a text that fills its slot", game_slot("Exit", 7)},
      {"a text that holds 0x0D and 0x30 0x0D", game_slot("a\r0\rb", 12)},
      {"an empty text", game_slot("", 4)},
      {"an empty text, then zero fill", game_slot("", 9)},
      {"no closing 0x0D before the zero fill", std::string("\x30\x0D"
                                                           "Exit\0\0",
                                                           8)},
      {"no closing 0x0D at the slot's end",
       "\x30\x0D"
       "Exit"},
      {"a zero byte right behind the mark", std::string("\x30\x0D\0\0", 4)},
      {"a byte in the zero fill", game_slot("Exit", 12).replace(9, 1, "x")},
      {"0x0D as the last byte of the zero fill", game_slot("Exit", 12).replace(11, 1, "\x0D")},
      {"zero fill of whole blocks", game_slot("Hi", 10000)},
      {"a byte in a block of the zero fill", game_slot("Hi", 10000).replace(3000, 1, "x")},
      {"a byte behind the blocks", game_slot("Hi", 10000).replace(8200, 1, "x")},
      {"a byte at the end of a long zero fill", game_slot("Hi", 10000).replace(9999, 1, "x")},
      {"only the mark", "\x30\x0D"},
      {"half the mark", "\x30"},
      {"no bytes", ""},
      {"zero bytes", std::string(6, '\0')},
      {"another first byte",
       "\x31\x0D"
       "Exit\x0D"},
      {"another second byte",
       "\x30\x0A"
       "Exit\x0D"},
      {"0x30 twice",
       "\x30\x30\x0D"
       "Exit\x0D"},
  };
  for (const auto& c : cases) {
    const PlainSlotFrame plain = plain_slot_frame(c.slot);
    // For the empty slot the last size is 0; the loop below would not advance by it, but with no
    // bytes it is never entered.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, c.slot.size()}) {
      const std::string where = std::string(c.what) + ", pieces of " + std::to_string(piece);
      SlotFrame frame;
      std::string text;
      for (std::size_t at = 0; at < c.slot.size(); at += piece) {
        const std::string_view bytes = std::string_view(c.slot).substr(at, piece);
        const SlotTextRun run = read_slot_frame(frame, bytes);
        // Asserted before the run is cut out: with from above to the count would wrap, and substr
        // throws when from lies past the piece.
        ASSERT_LE(run.from, run.to) << where;
        ASSERT_LE(run.to, bytes.size()) << where;
        text += bytes.substr(run.from, run.to - run.from);
      }
      EXPECT_EQ(frame.taken, c.slot.size()) << where;
      EXPECT_EQ(frame.stage, plain.stage) << where;
      EXPECT_EQ(text, plain.text) << where;
      if (plain.stage == SlotFrame::Stage::Fill) {
        EXPECT_EQ(frame.fill_at, plain.fill_at) << where;
      }
      if (plain.stage == SlotFrame::Stage::Broken) {
        EXPECT_EQ(frame.broken_at, plain.broken_at) << where;
      }
      std::uint64_t text_size = 0;
      EXPECT_EQ(slot_frame_text(frame, text_size), plain.holds_text) << where;
      if (plain.holds_text) {
        // plain.text ends in the closing 0x0D, which text_size leaves out. For Exit in a slot of
        // 12 it has 5 bytes, the fill begins at 7 and the size is 7 - 3 = 4.
        EXPECT_EQ(text_size, plain.text.size() - 1) << where;
      }
    }
  }
}

TEST(EntryRoom, KeepsTheDirectoryOutOfBigfile000Only) {
  ArchiveDirectory directory;
  directory.image.resize(644);
  const PartFileRoom first = entry_room(directory, 7, 9999);
  EXPECT_EQ(first.part, 0u);
  EXPECT_EQ(first.entry_position, 7u * SECTOR_SIZE);
  EXPECT_EQ(first.directory_end, 644u);
  // One sector past two whole parts is in part 2, and its position counts from the start of that
  // part file.
  const PartFileRoom third = entry_room(directory, 2 * SECTORS_PER_PART + 1, 9999);
  EXPECT_EQ(third.part, 2u);
  EXPECT_EQ(third.entry_position, SECTOR_SIZE);
  EXPECT_EQ(third.directory_end, 0u);
  EXPECT_EQ(plan_slot("a", "0 4", third, NO_IMAGE).fate, SlotFate::ToWrite);
}

TEST(DecodeText, CountsWithoutStoringAndStopsAtTheLimit) {
  EXPECT_EQ(decode_text("ab{0A}c", nullptr, 100), 4u);
  EXPECT_EQ(decode_text(std::string("ab\0c", 4), nullptr, 100), 2u);
  unsigned char out[2] = {};
  // out holds just the limit, so a third byte would land behind it. The text decodes to 4 bytes,
  // and {41} counts as one of them.
  EXPECT_EQ(decode_text("x{41}yz", out, 2), 2u);
  EXPECT_EQ(out[1], 'A');
}

// A number ends at its eighth digit at the latest: 1234567890 reads as 0x12345678 and 0x90 with
// nothing between them, and the ninth digit of 9ABCDEF01 is dropped. A zero byte ends the line, so
// the 2 behind it is not read.
TEST(ParseStringId, ReadsTwoHexadecimalNumbers) {
  const struct {
    std::string line;
    bool valid;
    std::uint32_t offset;
    std::uint32_t length;
  } cases[] = {
      {"000001A4 00000020", true, 0x1A4, 0x20},
      {"\n00000340 0000000c", true, 0x340, 0xC},
      {"1a4 20 and a remark", true, 0x1A4, 0x20},
      {"1a4\n20", true, 0x1A4, 0x20},
      {"FFFFFFFF FFFFFFFF", true, 0xFFFFFFFF, 0xFFFFFFFF},
      {"1234567890", true, 0x12345678, 0x90},
      // Every digit of both numbers read, and none past the eighth.
      {"12345678 9ABCDEF01", true, 0x12345678, 0x9ABCDEF0},
      {"00000340 0000000C5", true, 0x340, 0xC},
      {"  7654321F ABCDEF98 x", true, 0x7654321F, 0xABCDEF98},
      {"000001A4", false, 0, 0},
      {"000001A4 zz", false, 0, 0},
      {"", false, 0, 0},
      {"\n", false, 0, 0},
      {std::string("1\0 2", 4), false, 0, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    EXPECT_EQ(parse_string_id(c.line, offset, length), c.valid) << testing::PrintToString(c.line);
    if (c.valid) {
      EXPECT_EQ(offset, c.offset) << c.line;
      EXPECT_EQ(length, c.length) << c.line;
    }
  }
}

}  // namespace

TEST(SlotPieces, GiveTheTextAndZeroFillOfAnyLength) {
  const PartFileRoom room = {1, 0x30000, 0, 0};
  // A text that runs over a piece: its escapes and its closing 0x0D fall on
  // either side of the piece's end.
  const std::string long_text = std::string(0xFFFC, 'x') + "{41}{42}y";
  const struct {
    std::string text;
    // long_text decodes to 0xFFFC + 3 = 0xFFFF bytes, starting at 2, so the byte of {42} is the
    // image's last, at 0xFFFF, and y and the closing 0x0D come at 0x10000 and 0x10001. For hi,
    // 0x10000 is the longest slot that fits in the image.
    std::uint32_t slot_length;
  } cases[] = {{"hi", 6},           {"hi", 0x10000},      {"hi", 0x10001},
               {"hi", 0x25003},     {long_text, 0x10005}, {long_text, 0x10006},
               {long_text, 0x25003}};
  for (const auto& c : cases) {
    // Made in the image where the slot fits in it, else in pieces.
    std::vector<unsigned char> image_bytes(SLOT_IMAGE_SIZE);
    const SlotImage image = {image_bytes.data(), image_bytes.size()};
    const SlotPlan plan = plan_slot(c.text, string_id(3, c.slot_length), room, image);
    ASSERT_EQ(plan.fate, SlotFate::ToWrite);
    EXPECT_EQ(plan.made_in_image, c.slot_length <= SLOT_IMAGE_SIZE);
    std::string made;
    SlotBytes slot = {c.text, plan.slot_length};
    // Each piece is put over the one before, so it has to be copied out before the next call. A
    // slot made by plan_slot comes whole from the first.
    while (const std::size_t piece = next_slot_piece(plan, slot, image)) {
      EXPECT_LE(piece, SLOT_IMAGE_SIZE);
      made.append(reinterpret_cast<const char*>(image.bytes), piece);
    }
    std::string expected = "\x30\x0D" + c.text + "\x0D";
    // long_text needs its escapes decoded by hand; hi has none, so the line above already holds
    // its text.
    if (c.text.size() > 2) {
      expected = "\x30\x0D" + std::string(0xFFFC, 'x') + "ABy\x0D";
    }
    expected.resize(c.slot_length, '\0');
    EXPECT_EQ(made, expected) << c.slot_length;
  }
}
