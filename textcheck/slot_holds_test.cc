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
