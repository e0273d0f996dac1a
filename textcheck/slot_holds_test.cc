#include "textcheck/slot_holds.h"

#include <gtest/gtest.h>

#include <string>

#include "game/char_table.h"

namespace {

std::string game_slot(const std::string& text, std::size_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  bytes.resize(length, '\0');
  return bytes;
}

TEST(GameTextOf, TakesOnlyTheWayTheGameWritesItsTexts) {
  const struct {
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
    EXPECT_EQ(game_text_of(c.bytes, text), c.game_text) << shown_as_written(c.bytes);
    if (c.game_text) {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(WhatSlotHolds, ComparesTheEnglishTextAsWrittenAndConverted) {
  EXPECT_EQ(what_slot_holds(game_slot("Open\ndoor", 16), "Open{0A}door", false, "x"),
            SlotHolds::English);
  EXPECT_EQ(what_slot_holds(game_slot("Open\ndoor", 16), "Open{0A}door", true, "x"),
            SlotHolds::Other);
  EXPECT_EQ(what_slot_holds(game_slot("Otworz", 16), "Open", false, "Otworz"),
            SlotHolds::Translation);
  EXPECT_EQ(what_slot_holds(game_slot("Close", 16), "Open", false, "Otworz"), SlotHolds::Other);
  EXPECT_EQ(what_slot_holds(std::string(16, 'x'), "Open", false, "Otworz"), SlotHolds::NoText);
}

TEST(ShownAsWritten, EscapesControlBytesAndBracesAndCutsAt24Characters) {
  EXPECT_EQ(shown_as_written("a\nb{c"), "a{0A}b{7B}c");
  EXPECT_EQ(shown_as_written(std::string(24, 'x')), std::string(24, 'x'));
  EXPECT_EQ(shown_as_written(std::string(25, 'x')), std::string(24, 'x') + "...");
  EXPECT_EQ(shown_as_written(std::string(22, 'x') + "\n"), std::string(22, 'x') + "...")
      << "an escape is never cut in two";
  EXPECT_EQ(first_bytes_in_hex(std::string("\x30\x0D\x41\x00\x00", 5)), "30 0D 41 00");
}

}  // namespace
