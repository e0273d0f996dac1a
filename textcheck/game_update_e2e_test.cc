// Generated game updates, checked against what the generator knows: an
// archive of version 1 is patched, then its entries are replaced by those of
// version 2, whose texts moved, grew, shrank, changed, vanished, stand twice,
// fill their slots or sit inside other texts, with textpatch.undo of the run
// on version 1 still there. textcheck --renumber must then renumber a record
// only onto a slot of version 2 that holds exactly its English text, with a
// length inside that slot, or the record's own length where zero bytes run up
// to it. GAME_UPDATE_SEEDS sets how many updates run (40 unless given).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/test_folder.h"

namespace {

const std::string TEXTCHECK = TEXTCHECK_PROGRAM;
const std::string TEXTPATCH = TEXTPATCH_PROGRAM;

// A text of the game in its slot, by its offset in the entry.
struct GameSlot {
  std::uint32_t offset;
  std::uint32_t length;
  std::string text;
};

// The texts a game holds: several stand twice, two end with a line whose
// last character is the digit 0 followed by a line that is a text of its own.
const char* const TEXTS[] = {"Yes",
                             "No",
                             "OK",
                             "Load game",
                             "Save game",
                             "Open the door",
                             "coins",
                             "points",
                             "Prize: 100\rcoins",
                             "Score: 10\rpoints",
                             "Back",
                             "Quit",
                             "Line one\rLine two"};

constexpr std::uint32_t ENTRY_SIZE = 2048;  // entry 0 from sector 1, entry 1 from sector 2

struct Update {
  std::vector<GameSlot> before;  // version 1, which the base file names
  std::vector<GameSlot> after;   // version 2
  std::string before_data;
  std::string after_data;
};

std::string framed(const std::string& text, std::uint32_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  bytes.resize(length, '\0');
  return bytes;
}

// Lays the texts out one after the other, some filling their slots, with
// little-endian words of the game's data between some of them.
std::string lay_out(std::vector<GameSlot>& slots, std::uint32_t start, std::mt19937& random) {
  std::string data(start, '\0');
  for (GameSlot& slot : slots) {
    if (random() % 3 == 0) {
      data += word(static_cast<std::uint32_t>(random() % 0x300));
    }
    const auto least = static_cast<std::uint32_t>(slot.text.size() + 3);
    if (slot.length < least) {
      slot.length = least + static_cast<std::uint32_t>(random() % 3 == 0 ? 0 : random() % 9);
    }
    slot.offset = static_cast<std::uint32_t>(data.size());
    data += framed(slot.text, slot.length);
  }
  data += word(0x100);
  return data;
}

Update make_update(unsigned seed) {
  std::mt19937 random(seed);
  Update update;
  const std::size_t count = 8 + random() % 7;
  for (std::size_t i = 0; i < count; ++i) {
    const bool known = random() % 3 != 0;
    update.before.push_back({0, 0,
                             known ? std::string(TEXTS[random() % (sizeof TEXTS / sizeof TEXTS[0])])
                                   : "Text " + std::to_string(seed) + "." + std::to_string(i)});
  }
  update.before_data = lay_out(update.before, 0x10, random);
  for (const GameSlot& slot : update.before) {
    GameSlot changed = {0, slot.length, slot.text};
    switch (random() % 8) {
      case 0:
        continue;  // gone
      case 1:
        changed.text += " now";
        break;
      case 2:
        changed.length = changed.length + 1 + random() % 8;  // grown
        break;
      case 3:
        changed.length = 0;  // as short as the text allows, or filled
        break;
      case 4:
        update.after.push_back({0, 0, "New " + std::to_string(random() % 1000)});
        break;
      case 5:
        update.after.push_back(changed);  // twice
        break;
      default:
        break;
    }
    update.after.push_back(changed);
  }
  update.after_data =
      lay_out(update.after, static_cast<std::uint32_t>(0x10 + 4 * (random() % 8)), random);
  return update;
}

// The base file of version 1: each text's record, a {0D} for each line break.
std::string base_file_of(const std::vector<GameSlot>& slots) {
  std::string base_file;
  int number = 0;
  for (const GameSlot& slot : slots) {
    std::string english;
    for (const char c : slot.text) {
      english += c == '\r' ? std::string("{0D}") : std::string(1, c);
    }
    char numbers[20];
    std::snprintf(numbers, sizeof numbers, "%08X %08X", slot.offset, slot.length);
    base_file += "[EngText]" + english + "\n[RusText]T" + std::to_string(number++) +
                 "\n[String_ID]" + numbers + "\n[>>>]\n";
  }
  return base_file;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> numbers_of(const std::string& base_file) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> numbers;
  const std::string marker = "[String_ID]";
  for (std::size_t at = base_file.find(marker); at != std::string::npos;
       at = base_file.find(marker, at + 1)) {
    unsigned offset = 0;
    unsigned length = 0;
    if (std::sscanf(base_file.c_str() + at + marker.size(), "%8x %8x", &offset, &length) == 2) {
      numbers.emplace_back(offset, length);
    }
  }
  return numbers;
}

// Whether version 2 supports the numbers for a record of the text whose own
// length was own_length.
bool supported(const Update& update, const std::string& text, std::uint32_t own_length,
               std::uint32_t offset, std::uint32_t length) {
  const auto least = static_cast<std::uint32_t>(text.size() + 3);
  for (const GameSlot& slot : update.after) {
    if (slot.offset != offset || slot.text != text || length < least) {
      continue;
    }
    if (length <= slot.length) {
      return true;
    }
    const std::string& data = update.after_data;
    if (length == own_length && offset + length <= ENTRY_SIZE) {
      const std::string behind = offset + length <= data.size()
                                     ? data.substr(offset + least, length - least)
                                     : std::string(length - least, '\0');
      return behind.find_first_not_of('\0') == std::string::npos;
    }
  }
  return false;
}

int seeds() {
  const char* given = std::getenv("GAME_UPDATE_SEEDS");
  return given != nullptr ? std::atoi(given) : 40;
}

TEST(GameUpdate, RenumberOffersOnlyNumbersThatVersion2Supports) {
  int renumbered = 0;
  int records = 0;
  int held_once = 0;
  for (int seed = 1; seed <= seeds(); ++seed) {
    const Update update = make_update(static_cast<unsigned>(seed));
    ASSERT_LE(update.before_data.size(), ENTRY_SIZE);
    ASSERT_LE(update.after_data.size(), ENTRY_SIZE);
    Archive archive;
    archive.put_original("bigfile.000", 2048, std::string(ENTRY_SIZE, '\0'));
    archive.put_original("bigfile.000", 2048, update.before_data);
    const std::string base_file = base_file_of(update.before);
    archive.add_base_files({{"r\\00000000.bse", base_file}});
    const std::string folder = archive.folder().path();
    ASSERT_EQ(run_program(TEXTPATCH, {}, folder).exit_code, 0) << "seed " << seed;
    ASSERT_TRUE(file_exists(archive.folder().file("textpatch.undo")));
    // The update replaces the part file: the entry holds version 2 only.
    std::string part = read_file_bytes(archive.folder().file("bigfile.000"));
    std::string after = update.after_data;
    after.resize(ENTRY_SIZE, '\0');
    part.replace(2048, ENTRY_SIZE, after);
    write_file_bytes(archive.folder().file("bigfile.000"), part);

    TestFolder copies;
    const ProgramResult result = run_program(TEXTCHECK, {"--renumber", copies.path()}, folder);
    // An error is an overdraft: a translation longer than a text that fills its slot.
    ASSERT_LE(result.exit_code, 1) << "seed " << seed << "\n" << result.output;
    const auto old_numbers = numbers_of(base_file);
    const std::string copy_path = copies.file("r/00000000.bse");
    const auto new_numbers =
        file_exists(copy_path) ? numbers_of(read_file_bytes(copy_path)) : old_numbers;
    ASSERT_EQ(new_numbers.size(), old_numbers.size()) << "seed " << seed;
    std::map<std::uint32_t, std::set<std::pair<std::uint32_t, std::uint32_t>>> onto;
    for (std::size_t i = 0; i < old_numbers.size(); ++i) {
      const GameSlot& slot = update.before[i];
      ++records;
      int places = 0;
      for (const GameSlot& now : update.after) {
        places += now.text == slot.text ? 1 : 0;
      }
      held_once += places == 1 ? 1 : 0;
      if (new_numbers[i] == old_numbers[i]) {
        continue;
      }
      ++renumbered;
      EXPECT_TRUE(
          supported(update, slot.text, slot.length, new_numbers[i].first, new_numbers[i].second))
          << "seed " << seed << ": \"" << slot.text << "\" renumbered to " << std::hex
          << new_numbers[i].first << " " << new_numbers[i].second << "\n"
          << result.output;
      onto[new_numbers[i].first].insert(old_numbers[i]);
    }
    for (const auto& slot : onto) {
      EXPECT_EQ(slot.second.size(), 1u)
          << "seed " << seed << ": slots of different numbers renumbered onto " << std::hex
          << slot.first;
    }
  }
  std::printf("%d updates: %d records, %d of them held once by version 2, %d renumbered\n", seeds(),
              records, held_once, renumbered);
  EXPECT_GT(renumbered, records / 4) << "the updates renumber a fair share";
}

}  // namespace
