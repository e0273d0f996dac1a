/*
 * Tests the search for held texts on byte strings laid out as slots, comparing results printed as
 * short strings. The scan alone runs through held_texts, on data cut into pieces of different
 * sizes, and is held against hand-written results and against plain_held_texts, a second and
 * simpler reading of the same rule. The full search runs through places_of, which puts the data in
 * a file, so that reading, key lookup and byte comparison take part. Printed offsets are those of
 * a text's 0x30, and sizes leave out the frame bytes.
 */
#include "textcheck/english_texts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/char_table.h"
#include "platform/file_layer.h"
#include "testing/test_folder.h"

namespace {

// The frame takes three bytes besides the text, so length must be at least the text's size plus 3,
// or resize cuts off the closing 0x0D. "Load game" in 12 bytes fills its slot and leaves no zero
// byte; "Hello" in 16 leaves eight.
std::string game_slot(const std::string& text, std::size_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  bytes.resize(length, '\0');
  return bytes;
}

// A table that converts nothing.
const CharTable NO_TABLE;

// The held texts of the data, read in pieces of the size given, as
// "offset+size " each.
std::string held_texts(const std::string& data, std::size_t piece) {
  const TextByteClasses classes = text_byte_classes(NO_TABLE);
  HeldTextScan scan;
  std::string shown;
  const auto show = [&scan, &shown]() {
    for (const HeldText& held : scan.ended) {
      shown += std::to_string(held.offset) + "+" + std::to_string(held.size) + " ";
    }
    // The scan only appends to ended, so without this a text would be shown again after the next
    // piece.
    scan.ended.clear();
  };
  for (std::size_t at = 0; at < data.size(); at += piece) {
    scan_held_texts(scan, classes, std::string_view(data).substr(at, piece));
    show();
  }
  // A text still open at the data's end is ended only here, so show has to run once more.
  finish_held_texts(scan);
  show();
  return shown;
}

// In "Prize: 100\rcoins" the last digit and the line break are themselves 0x30 0x0D, but they lie
// inside a held text and begin none. In the case with no zero between texts, no 0x0D of the second
// text is followed by an end, so the zero byte ends it at its last 0x0D, after "B\rx0\rC": six
// bytes.
TEST(HeldTexts, ReadsTheDataAsARowOfTextsInPiecesOfAnySize) {
  const struct {
    const char* what;
    std::string data;
    std::string held;
  } cases[] = {
      {"texts in their slots", game_slot("Hello", 16) + game_slot("Bye", 8), "0+5 16+3 "},
      {"a text that fills its slot, then the next",
       game_slot("Load game", 12) + game_slot("Yes", 8), "0+9 12+3 "},
      {"a text that fills its slot, then other data",
       game_slot("Load game", 12) + std::string("\x01\x00\x00\x00", 4), "0+9 "},
      {"a text of two lines, the second after a digit 0",
       game_slot("Prize: 100\rcoins", 24) + game_slot("coins", 8), "0+16 24+5 "},
      {"an empty text", game_slot("", 4) + game_slot("A", 4), "0+0 4+1 "},
      {"a frame with no closing byte before the zero", std::string("\x81\x30\x0D\x82\x00", 5), ""},
      {"a text at the data's end",
       std::string("\x00\x30\x0D"
                   "Tail\x0D",
                   8),
       "1+4 "},
      {"data between texts with no zero",
       game_slot("A", 3 + 1) + std::string("\x30\x0D"
                                           "B\rx0\rC\r\x01\x00",
                                           11),
       "0+1 4+6 "},
      {"30 0D pairs", std::string("\x30\x0D\x30\x0D\x30\x0D\x30\x0D\x00", 9), "0+1 4+1 "},
  };
  for (const auto& c : cases) {
    // Pieces of one byte split every pair of 0x30 0x0D, so the scan must carry its state from call
    // to call; the last size gives the data whole.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, c.data.size()}) {
      EXPECT_EQ(held_texts(c.data, piece), c.held) << c.what << ", pieces of " << piece;
    }
  }
}

// The held texts of data by the rule as the header states it, read whole.
std::string plain_held_texts(const std::string& data) {
  std::string shown;
  const std::size_t n = data.size();
  const auto text_starts = [&data, n](std::size_t at) {
    return at + 1 < n && data[at] == '\x30' && data[at + 1] == '\x0D';
  };
  for (std::size_t at = 0; at < n;) {
    if (!text_starts(at)) {
      ++at;
      continue;
    }
    // For both positions n means none found, as no byte lies there.
    std::size_t end = n;
    std::size_t last_closing = n;
    for (std::size_t k = at + 2; k < n && data[k] != '\0'; ++k) {
      if (data[k] != '\x0D') {
        continue;
      }
      if (k + 1 == n || data[k + 1] == '\0' || text_starts(k + 1)) {
        end = k;
        break;
      }
      last_closing = k;
    }
    if (end == n) {
      end = last_closing;
    }
    // With no 0x0D before the zero byte or the data's end, no other text can begin there either,
    // so stepping on by one byte finds the same texts as skipping the whole run.
    if (end == n) {
      ++at;
      continue;
    }
    shown += std::to_string(at) + "+" + std::to_string(end - at - 2) + " ";
    at = end + 1;
  }
  return shown;
}

TEST(HeldTexts, ReadInPiecesAsTheRuleReadsTheWholeData) {
  std::mt19937 random(20261218);
  // Few distinct bytes, half of them with a role in the frame, make openings, closings and broken
  // frames frequent even in data under 120 bytes.
  const char bytes[] = {'\0', '\x0D', '\x30', 'a', 'b', '\x81'};
  for (int round = 0; round < 3000; ++round) {
    std::string data(random() % 120, '\0');
    for (char& byte : data) {
      byte = bytes[random() % sizeof bytes];
    }
    const std::size_t piece = 1 + random() % 16;
    EXPECT_EQ(held_texts(data, piece), plain_held_texts(data))
        << "round " << round << ", pieces of " << piece;
  }
}

// The places of each text in data, as "count@first+size".
std::vector<std::string> places_of(const std::string& data, const std::vector<SoughtText>& sought,
                                   const std::vector<std::uint64_t>& taken = {},
                                   const CharTable& table = NO_TABLE) {
  // Only bigfile.000 is written to the folder, no undo file, so the expected places can be worked
  // out from data alone.
  TestFolder folder;
  write_file_bytes(folder.file("bigfile.000"), data);
  const FileHandle file = open_existing_file(folder.file("bigfile.000"), FileAccess::Read);
  SlotOriginals originals;
  open_slot_originals(originals, system_files(), folder.file("textpatch.undo"));
  // These point into sought, which outlives the call; places come back in the same order.
  std::vector<const SoughtText*> looked_for;
  for (const SoughtText& text : sought) {
    looked_for.push_back(&text);
  }
  const std::vector<TextPlaces> places = find_english_texts(
      text_byte_classes(table), originals, file, 0, 0, data.size(), looked_for, taken);
  close_slot_originals(originals);
  close_file(file);
  std::vector<std::string> shown;
  for (const TextPlaces& place : places) {
    shown.push_back(std::to_string(place.count) + "@" + std::to_string(place.first) + "+" +
                    std::to_string(place.first_size));
  }
  return shown;
}

// With both forms alike, the search keeps a single key for the text.
SoughtText plain(const std::string& text) {
  return {text, text};
}

// The slots begin at 0, 6, 22, 30 and 54. "coins" stands only inside the longer text and "Hell"
// only as part of "Hello", so neither is found.
TEST(FindEnglishTexts, CountsEachHeldTextThatIsTheTextByteForByte) {
  const std::string data = game_slot("Yes", 6) + game_slot("Hello", 16) + game_slot("Yes", 8) +
                           game_slot("Prize: 100\rcoins", 24) + game_slot("Hello", 10);
  EXPECT_EQ(places_of(data, {plain("Yes"), plain("Hello"), plain("coins"), plain("Hell")}),
            (std::vector<std::string>{"2@0+3", "2@6+5", "0@0+0", "0@0+0"}));
  EXPECT_EQ(places_of(data, {plain("Yes")}, {0}), std::vector<std::string>{"1@22+3"})
      << "a place another slot of the file holds";
}

// The Thue-Morse word of 2^11 letters and its complement have the same
// polynomial hash modulo 2^64 for any base.
std::string thue_morse(bool complement) {
  std::string word;
  for (unsigned i = 0; i < 2048; ++i) {
    // The parity of the set bits picks the letter: the word begins "abba", its complement "baab".
    word += ((__builtin_popcount(i) & 1) != 0) != complement ? 'b' : 'a';
  }
  return word;
}

TEST(FindEnglishTexts, TakesNoTextWhoseHashAloneMatches) {
  const TextByteClasses classes = text_byte_classes(NO_TABLE);
  const std::string text = thue_morse(false);
  const std::string other = thue_morse(true);
  // Unless the keys are equal, the search passes the other word over by its key and the byte
  // comparison goes untested.
  ASSERT_EQ(text_key(classes, text), text_key(classes, other));
  // Pieces end inside the text too.
  const std::string data =
      std::string(0x100000 - 100, '\0') + game_slot(other, 2060) + game_slot(text, 2060);
  // The other word's slot begins 100 bytes before the first piece of 0x100000 bytes ends, so it is
  // read again after the scan and turned down there. The sought word lies whole in the second
  // piece and is compared in place.
  EXPECT_EQ(places_of(data, {plain(text)}),
            std::vector<std::string>{"1@" + std::to_string(0x100000 - 100 + 2060) + "+2048"});
}

TEST(FindEnglishTexts, FindsALetterTheTableConvertsUnderAnyCodeAbove7FButNoPlainLetter) {
  TestFolder folder;
  write_file_bytes(folder.file("pltab.txt"), "\x82\n\xE9\n");
  CharTable table;
  ASSERT_TRUE(read_char_table(table, system_files(), folder.file("pltab.txt")).opened);
  // The 0x90 of the third case is in neither form, but bytes from 0x80 up share one class, so its
  // key matches and the byte comparison decides. The "h" of "Josh" keeps a class of its own, and
  // the key already differs.
  const SoughtText jose = {"Jos\xE9", "Jos\x82"};
  const struct {
    const char* what;
    std::string held;
    std::string places;
  } cases[] = {
      {"as written", "Jos\xE9", "1@0+4"},
      {"as the table converts it", "Jos\x82", "1@0+4"},
      {"under the game's older code", "Jos\x90", "1@0+4"},
      {"a plain letter", "Josh", "0@0+0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(places_of(game_slot(c.held, 8), {jose}, {}, table),
              std::vector<std::string>{c.places})
        << c.what;
  }
}

}  // namespace
