// Writes a full-size synthetic archive for timing textpatch: every base file of
// the list with its records, pltab.txt, a directory whose entries spread over
// several sparse part files, and plan.bin, the slot writes that a run makes,
// for the floor program.
//
//   make_bench_archive FOLDER [RECORDS_PER_FILE] [LAYOUT] [SLOTS] [ENTRY_KIB]
//
// LAYOUT lf (the default): LF line ends, every marker alone on its line, the
// translation of 8 to 47 characters on the lines after it. LAYOUT crlf: CR LF
// line ends, each text on its marker's line (four lines a record), translations
// of 13 to 200 characters.
//
// SLOTS empty (the default): the part files hold only zero bytes, no slot a
// text of the game. SLOTS texts: every slot holds its record's English text as
// the game holds its texts, 0x30 0x0D, the text, 0x0D, zero fill; the English
// texts carry their record's number and 10 to 59 random characters. SLOTS
// moved: the same game, but every text stands MOVED_BY bytes further into its
// entry than the base files' numbers say. SLOTS script and script-moved: as
// texts and moved, but the rest of each entry's data holds little-endian words
// below 0x300, as a game's scripts hold numbers beside their texts: zero bytes
// everywhere, and a word right behind each slot. ENTRY_KIB: the data of each
// entry, 64 KiB unless given (a multiple of 2).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/archive_directory.h"
#include "game/base_file_list.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t ENTRY_COUNT = 0x2F57;
constexpr std::uint32_t FIRST_DATA_SECTOR = 128;  // after the directory
constexpr std::uint32_t MOVED_BY = 0x20;

std::uint32_t random_state = 12345;
std::uint32_t next_random() {
  random_state = random_state * 1103515245u + 12345u;
  return random_state >> 8;
}

void put_word(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

void put_u64(std::string& out, std::uint64_t value) {
  put_word(out, static_cast<std::uint32_t>(value));
  put_word(out, static_cast<std::uint32_t>(value >> 32));
}

// A translation and the bytes it decodes to, before the character table
// (which maps only bytes that the generator never writes).
struct Text {
  std::string written;
  std::string decoded;
};

const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ.,!?";

// The lf layout's translation: 8 to 47 pieces, some on lines of their own.
Text random_text() {
  Text text;
  const std::uint32_t length = 8 + next_random() % 40;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (next_random() % 29 == 0) {
      text.written += "{0A}";
      text.decoded += '\n';
    } else if (next_random() % 37 == 0) {
      text.written += '\n';
      text.decoded += '\n';
    } else {
      const char c = LETTERS[next_random() % (sizeof LETTERS - 1)];
      text.written += c;
      text.decoded += c;
    }
  }
  return text;
}

// The crlf layout's translation: 13 to 200 characters on one line.
Text random_line_text() {
  Text text;
  const std::uint32_t length = 13 + next_random() % 188;
  while (text.written.size() < length) {
    if (next_random() % 29 == 0 && text.written.size() + 4 <= length) {
      text.written += "{0A}";
      text.decoded += '\n';
    } else {
      const char c = LETTERS[next_random() % (sizeof LETTERS - 1)];
      text.written += c;
      text.decoded += c;
    }
  }
  return text;
}

// An English text of SLOTS texts and moved, on one line: the record's number
// keeps the texts of one entry apart.
std::string random_english(int record) {
  std::string text = "English text " + std::to_string(record) + ": ";
  const std::uint32_t length = 10 + next_random() % 50;
  for (std::uint32_t i = 0; i < length; ++i) {
    text += LETTERS[next_random() % (sizeof LETTERS - 1)];
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_bench_archive FOLDER [RECORDS_PER_FILE] [LAYOUT] [SLOTS]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const int records_per_file = argc > 2 ? std::atoi(argv[2]) : 30;
  const std::string layout = argc > 3 ? argv[3] : "lf";
  if (layout != "lf" && layout != "crlf") {
    std::fprintf(stderr, "make_bench_archive: LAYOUT is lf or crlf\n");
    return 2;
  }
  const bool crlf = layout == "crlf";
  const std::string slots_hold = argc > 4 ? argv[4] : "empty";
  if (slots_hold != "empty" && slots_hold != "texts" && slots_hold != "moved" &&
      slots_hold != "script" && slots_hold != "script-moved") {
    std::fprintf(stderr,
                 "make_bench_archive: SLOTS is empty, texts, moved, script or script-moved\n");
    return 2;
  }
  const bool with_texts = slots_hold != "empty";
  const bool script = slots_hold.rfind("script", 0) == 0;
  const std::uint32_t moved_by =
      slots_hold == "moved" || slots_hold == "script-moved" ? MOVED_BY : 0;
  const std::uint32_t sectors_per_entry =
      argc > 5 ? static_cast<std::uint32_t>(std::atoi(argv[5])) / 2 : 32;
  if (sectors_per_entry == 0) {
    std::fprintf(stderr, "make_bench_archive: ENTRY_KIB is a multiple of 2\n");
    return 2;
  }
  fs::create_directories(folder / "r");

  std::vector<std::uint32_t> first_sectors(ENTRY_COUNT, 0);
  std::uint32_t next_sector = FIRST_DATA_SECTOR;
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    const std::uint32_t index =
        static_cast<std::uint32_t>(std::strtoul(name->text + 2, nullptr, 16));
    first_sectors[index] = next_sector;
    next_sector += sectors_per_entry;
  }

  std::string directory;
  put_word(directory, ENTRY_COUNT);
  for (std::uint32_t i = 0; i < ENTRY_COUNT; ++i) {
    put_word(directory, i);
  }
  for (std::uint32_t i = 0; i < ENTRY_COUNT; ++i) {
    put_word(directory, i);
    put_word(directory, first_sectors[i]);
    put_word(directory, 0);
    put_word(directory, 0);
  }
  std::ofstream(folder / "bigfile.000", std::ios::binary) << directory;
  const std::uint32_t last_part = part_of_sector(next_sector);
  for (std::uint32_t part = 0; part <= last_part; ++part) {
    const fs::path path = folder / part_file_name(part);
    if (!fs::exists(path)) {
      std::ofstream(path, std::ios::binary);
    }
    fs::resize_file(path, std::uint64_t{SECTORS_PER_PART} * SECTOR_SIZE);
  }
  std::ofstream(folder / "pltab.txt", std::ios::binary) << "\xA5\xA6\xA7\n\xB9\xBA\xBB\n";
  std::vector<std::fstream> part_files;
  for (std::uint32_t part = 0; with_texts && part <= last_part; ++part) {
    part_files.emplace_back(folder / part_file_name(part),
                            std::ios::in | std::ios::out | std::ios::binary);
  }

  std::string plan;
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    const std::uint32_t index =
        static_cast<std::uint32_t>(std::strtoul(name->text + 2, nullptr, 16));
    const std::uint32_t sector = first_sectors[index];
    std::string base_file;
    std::string slots;
    std::uint32_t offset = 0;
    std::string entry_data;  // from the entry's start up to its last text
    if (script) {
      while (entry_data.size() < std::uint64_t{sectors_per_entry} * SECTOR_SIZE) {
        put_word(entry_data, next_random() % 0x300);
      }
    }
    for (int record = 0; record < records_per_file; ++record) {
      const Text text = crlf ? random_line_text() : random_text();
      const std::string english =
          with_texts ? random_english(record) : "English text number " + std::to_string(record);
      // 30 0D, the line feed after a bare marker line, the text, 0D, then fill:
      // a text held by the game has at least one zero byte of it, which ends
      // the text where the next slot follows at once.
      const std::string head = crlf ? "\x30\x0D" : "\x30\x0D\n";
      const std::size_t longer = std::max(text.decoded.size(), with_texts ? english.size() : 0);
      const std::uint32_t slot_length = static_cast<std::uint32_t>(head.size() + longer) + 1 +
                                        (with_texts ? 1 : 0) + next_random() % 16;
      char string_id[32];
      std::snprintf(string_id, sizeof string_id, "%08X %08X", offset, slot_length);
      if (crlf) {
        base_file += "[EngText]" + english + "\r\n[RusText]" + text.written + "\r\n[String_ID]" +
                     string_id + "\r\n[>>>]\r\n";
      } else {
        base_file += "[EngText]\n" + english + "\n[RusText]\n" + text.written + "\n[String_ID]\n" +
                     string_id + "\n[>>>]\n";
      }
      if (with_texts) {
        std::string held = head + english + "\x0D";
        held.resize(slot_length, '\0');
        if (entry_data.size() < offset + moved_by + slot_length) {
          entry_data.resize(offset + moved_by + slot_length, '\0');
        }
        entry_data.replace(offset + moved_by, slot_length, held);
      }
      std::string slot = head + text.decoded + "\x0D";
      slot.resize(slot_length, '\0');
      put_u64(slots, sector_byte_offset(sector) + offset);
      put_word(slots, slot_length);
      slots += slot;
      offset += slot_length + next_random() % 64;
    }
    if (with_texts) {
      std::fstream& part_file = part_files[part_of_sector(sector)];
      part_file.seekp(static_cast<std::streamoff>(sector_byte_offset(sector)));
      part_file.write(entry_data.data(), static_cast<std::streamsize>(entry_data.size()));
    }
    std::string path_name = name->text;
    path_name[1] = '/';
    std::ofstream(folder / path_name, std::ios::binary) << base_file;
    put_word(plan, static_cast<std::uint32_t>(path_name.size()));
    plan += name->text;
    put_word(plan, part_of_sector(sector));
    put_word(plan, static_cast<std::uint32_t>(records_per_file));
    plan += slots;
  }
  std::ofstream(folder / "plan.bin", std::ios::binary) << plan;
  return 0;
}
