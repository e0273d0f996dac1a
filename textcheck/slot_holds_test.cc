/*
 * Checks the judging of slots and the printing of differences, mostly through tables of cases.
 * game_slot builds a well-formed slot, and scan_in_pieces feeds it through a fresh scan in chosen
 * piece sizes, so that the same verdict is expected however the bytes are divided. One test holds
 * the scan against game_text_of on a full set of short slots.
 */
#include "textcheck/slot_holds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/char_table.h"
#include "game/slot.h"
#include "testing/test_folder.h"

namespace {

// length must be at least the text's size plus 3, or resize cuts the text or its closing 0x0D. At
// exactly that size, as with "Exit" and 7, there is no zero fill.
std::string game_slot(const std::string& text, std::size_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  bytes.resize(length, '\0');
  return bytes;
}

// A table that converts nothing.
const CharTable NO_TABLE;

// Scans the slot in pieces of the given size.
SlotFinding scan_in_pieces(const std::string& slot, const SlotTexts& texts, std::size_t piece) {
  SlotScan scan;
  // piece must not be 0, or the loop never ends. substr shortens the last piece where the slot
  // runs out.
  for (std::size_t at = 0; at < slot.size(); at += piece) {
    scan_slot_bytes(scan, texts, std::string_view(slot).substr(at, piece));
  }
  return finish_slot_scan(scan, texts);
}

TEST(WhatSlotHolds, ComparesTheEnglishTextAsWrittenAndConverted) {
  EXPECT_EQ(what_slot_holds(NO_TABLE, game_slot("Open\ndoor", 16), "Open{0A}door", false, "x"),
            SlotHolds::English);
  // With the English text left out, only the translation "x" remains to compare with.
  EXPECT_EQ(what_slot_holds(NO_TABLE, game_slot("Open\ndoor", 16), "Open{0A}door", true, "x"),
            SlotHolds::Other);
  EXPECT_EQ(what_slot_holds(NO_TABLE, game_slot("Otworz", 16), "Open", false, "Otworz"),
            SlotHolds::Translation);
  EXPECT_EQ(what_slot_holds(NO_TABLE, game_slot("Close", 16), "Open", false, "Otworz"),
            SlotHolds::Other);
  EXPECT_EQ(what_slot_holds(NO_TABLE, std::string(16, 'x'), "Open", false, "Otworz"),
            SlotHolds::NoText);
}

TEST(WhatSlotHolds, TakesAnyCodeAbove7FWhereTheEnglishTextHoldsALetterTheTableConverts) {
  TestFolder folder;
  write_file_bytes(folder.file("pltab.txt"), "\xB9\xEA\n\xA5\xCA\n");
  CharTable table;
  ASSERT_TRUE(read_char_table(table, system_files(), folder.file("pltab.txt")).opened);
  // The table converts 0xA5 and 0xCA, so a held byte of 0x80 or more matches them, while h, 0x68,
  // does not. It leaves a alone, so b in its place is a difference.
  const struct {
    const char* what;
    std::string held;
    std::string english;
    SlotHolds holds;
  } cases[] = {
      {"the game's code of the letter is not the table's", "Za\xF3\xB3", "Za\xA5\xCA",
       SlotHolds::English},
      {"as the table converts it", "Za\xB9\xEA", "Za\xA5\xCA", SlotHolds::English},
      {"a letter the table does not convert", "Zb\xF3\xB3", "Za\xA5\xCA", SlotHolds::Other},
      {"a plain ASCII letter where the table converts", "Za\xF3h", "Za\xA5\xCA", SlotHolds::Other},
      {"one byte more", "Za\xF3\xB3!", "Za\xA5\xCA", SlotHolds::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(what_slot_holds(table, game_slot(c.held, 16), c.english, false, "x"), c.holds)
        << c.what;
  }
}

TEST(SlotScan, JudgesWholeTextsOfAnyLengthInPiecesOfAnySize) {
  const std::string long_text(70 * 1024, 'a');
  // With its three frame bytes this text fills 65536 bytes exactly. In pieces of 65536 the zero
  // fill, and the stray byte 50 bytes into it, thus arrive in the second piece.
  const std::string text_65533(65533, 'b');
  std::string text_then_byte = game_slot(text_65533, 65536 + 100);
  text_then_byte[65536 + 50] = 'x';
  // Literals that hold zero bytes give their length, since they would otherwise end at the first
  // zero. The one with "Exit" is split because its E would be read as a further digit of \x0D.
  const struct {
    const char* what;
    std::string slot;
    std::string english;
    SlotHolds holds;
    std::uint64_t text_size;
  } cases[] = {
      {"a text of 70 KiB, its English text", game_slot(long_text, 80 * 1024), long_text,
       SlotHolds::English, long_text.size()},
      {"a text of 70 KiB, one byte differs at its end", game_slot(long_text + "b", 80 * 1024),
       long_text + "c", SlotHolds::Other, long_text.size() + 1},
      {"65533 bytes of text fill the first 64 KiB, then zero fill",
       game_slot(text_65533, 65536 + 100), text_65533, SlotHolds::English, 65533},
      {"the same, a byte in the zero fill", text_then_byte, text_65533, SlotHolds::NoText, 0},
      {"a text that runs to the slot's end", game_slot("Exit", 7), "Exit", SlotHolds::English, 4},
      {"no closing 0x0D",
       std::string("\x30\x0D"
                   "Exit\0\0",
                   8),
       "Exit", SlotHolds::NoText, 0},
      {"an empty text", game_slot("", 8), "", SlotHolds::English, 0},
      {"no text at all: 30 0D 00", std::string("\x30\x0D\0\0", 4), "", SlotHolds::NoText, 0},
  };
  for (const auto& c : cases) {
    const SlotTexts texts = slot_texts(NO_TABLE, c.english, false, "translation");
    // Pieces of 1 part all bytes of the frame from each other; the first piece of 3 ends one byte
    // into the text.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
      if (piece == 1 && c.slot.size() > 100000) {
        continue;
      }
      const SlotFinding finding = scan_in_pieces(c.slot, texts, piece);
      EXPECT_EQ(finding.holds, c.holds) << c.what << ", pieces of " << piece;
      EXPECT_EQ(finding.text_size, c.text_size) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(SlotScan, ReadsTheGamesFrameAsGameTextOfDoesInPiecesOfAnySize) {
  // Every slot of up to 7 bytes made of the bytes that make or break a frame.
  const char alphabet[] = {'\0', '\x0D', '\x30', 'A'};
  const SlotTexts texts = slot_texts(NO_TABLE, "A", false, "x");
  std::vector<std::string> slots = {""};
  // slots grows in order of length while it is walked, so the walk stops at the first slot of 7
  // bytes, with 1 + 4 + 16 and so on up to 16384, in all 21845 slots. An index stays good when
  // push_back moves the elements.
  for (std::size_t i = 0; i < slots.size() && slots[i].size() < 7; ++i) {
    for (const char byte : alphabet) {
      slots.push_back(slots[i] + byte);
    }
  }
  for (const std::string& slot : slots) {
    std::string_view text;
    const bool game_text = game_text_of(slot, text);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
      const SlotFinding finding = scan_in_pieces(slot, texts, piece);
      EXPECT_EQ(finding.holds != SlotHolds::NoText, game_text) << testing::PrintToString(slot);
      if (game_text) {
        EXPECT_EQ(finding.text_size, text.size()) << testing::PrintToString(slot);
        // The alphabet has no x, so a framed text is either the English "A" or Other, never the
        // translation.
        EXPECT_EQ(finding.holds == SlotHolds::English, text == "A") << testing::PrintToString(slot);
      }
    }
  }
}

TEST(SlotScan, FindsWhereTheTextHeldFirstDiffersFromTheEnglishText) {
  // For "Hell" against "Hello" the closing 0x0D stands where the o is expected, which gives 4.
  const struct {
    std::string held;
    std::string english;
    std::uint64_t difference;
  } cases[] = {
      {"Bye", "Hello", 0},      {"Hello world", "Hello", 5}, {"Hell", "Hello", 4},
      {"Hello\rX", "Hello", 5}, {"Hel", "Hel\rlo", 3},       {"Hallo", "Hello", 1},
  };
  for (const auto& c : cases) {
    const SlotTexts texts = slot_texts(NO_TABLE, c.english, false, "x");
    SlotScan scan;
    scan_slot_bytes(scan, texts, game_slot(c.held, 32));
    const SlotFinding finding = finish_slot_scan(scan, texts);
    EXPECT_EQ(finding.holds, SlotHolds::Other) << c.held;
    EXPECT_EQ(finding.difference, c.difference) << c.held;
  }
}

TEST(ShownAround, ShowsATextFromAFewCharactersBeforeItsDifferenceAsWritten) {
  // In the long fox text the window starts at 8: "k brown " comes before the difference, then 16
  // characters up to the t of "the". In the last case 14 y leave room for 2 characters, so {0A},
  // which needs 4, is left out whole.
  const struct {
    std::string text;
    std::uint64_t difference;
    std::string shown;
  } cases[] = {
      {"Bye", 0, "Bye"},
      {"The quick brown fox jumps over the lazy dog", 16, "...k brown fox jumps over t..."},
      {"The quick brown fox", 4, "The quick brown fox"},
      {"a\nb{c", 1, "a{0A}b{7B}c"},
      {"Hello", 5, "Hello"},
      {"0123456789abcdef0123456789", 9, "...123456789abcdef012345678..."},
      {"0123456789" + std::string(20, '\n'), 10, "...23456789{0A}{0A}{0A}{0A}..."},
      {std::string(3, 'x') + std::string(14, 'y') + "\n" + "z", 3,
       std::string(3, 'x') + std::string(14, 'y') + "..."},
  };
  for (const auto& c : cases) {
    const std::uint64_t from = shown_from(c.difference);
    const std::string window = c.text.substr(static_cast<std::size_t>(from),
                                             shown_window_size(c.difference, c.text.size()));
    EXPECT_EQ(shown_around(window, from, c.difference, c.text.size()), c.shown) << c.text;
  }
}

}  // namespace
