#include "textcheck/english_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string game_slot(const std::string& text, std::size_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  bytes.resize(length, '\0');
  return bytes;
}

std::vector<HeldText> index_in_pieces(const std::string& data, std::size_t piece) {
  TextIndexScan scan;
  for (std::size_t at = 0; at < data.size(); at += piece) {
    index_text_bytes(scan, std::string_view(data).substr(at, piece));
  }
  return finish_text_index(scan);
}

std::string places_of(const std::vector<HeldText>& index, const std::string& text,
                      const std::string& converted, std::uint32_t slot_length) {
  const TextKey forms[2] = {text_key(text), text_key(converted)};
  std::string shown;
  for (const TextPlace& place : find_text(index, forms, slot_length)) {
    shown += std::to_string(place.offset) + "+" + std::to_string(place.length) + " ";
  }
  return shown;
}

TEST(EnglishTexts, FindsEachTextOfTheDataWithItsZeroFillInPiecesOfAnySize) {
  // Data that is no text, then texts as the game holds them: one standing
  // twice, one holding 30 0D in itself, and frames that hold no text.
  const std::string data = std::string("\x81\x30\x0D\x82", 4) + game_slot("Hello", 16) +  // 4
                           game_slot("Bye", 8) +                                          // 20
                           game_slot("A0\rB", 12) +                                       // 28
                           game_slot("Hello", 10) +                                       // 40
                           std::string("\x30\x0D\x00\x01", 4) +                           // 50
                           std::string(
                               "\x30\x0D"
                               "Tail\x0D",
                               7);  // 54
  const struct {
    std::string text;
    std::string converted;
    std::uint32_t slot_length;
    std::string places;
  } cases[] = {
      {"Hello", "Hello", 16, "4+16 40+10 "},
      {"Hello", "Hello", 9, "4+9 40+9 "},
      {"Hello", "Hello", 7, "4+16 40+10 "},
      {"Hello", "Hello", 40, "4+16 40+10 "},
      {"Bye", "Bye", 8, "20+8 "},
      {"A0\rB", "A0\rB", 12, "28+12 "},
      {"B", "B", 4, "31+4 "},
      {"bye", "Bye", 8, "20+8 "},
      {"", "", 4, ""},
      {"Tail", "Tail", 7, ""},
      {"Hell", "Hell", 16, ""},
  };
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, data.size()}) {
    const std::vector<HeldText> index = index_in_pieces(data, piece);
    for (const auto& c : cases) {
      EXPECT_EQ(places_of(index, c.text, c.converted, c.slot_length), c.places)
          << c.text << " in a slot of " << c.slot_length << ", pieces of " << piece;
    }
  }
}

}  // namespace
