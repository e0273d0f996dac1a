// The base files that a run works through, in the order it takes them.
#ifndef GAME_BASE_FILE_LIST_H_
#define GAME_BASE_FILE_LIST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The folder of the game folder that holds the base files.
constexpr char BASE_FILE_FOLDER[] = "r";

// A file of that folder by its name, as the list writes its names: r\NAME.
std::string in_base_file_folder(std::string_view file_name);

// A name such as r\0000012A.bse: the folder r and the directory index in
// eight uppercase hexadecimal digits.
struct BaseFileName {
  char text[15];
};

struct BaseFileRun {
  std::uint32_t first_index;
  std::uint32_t length;
};

constexpr BaseFileRun BASE_FILE_RUNS[] = {
#include "game/base_file_runs.inc"
};

constexpr std::size_t base_file_count() {
  std::size_t count = 0;
  for (const BaseFileRun& run : BASE_FILE_RUNS) {
    count += run.length;
  }
  return count;
}

constexpr BaseFileName base_file_name(std::uint32_t index) {
  constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  BaseFileName name = {"r\\00000000.bse"};
  for (int digit = 0; digit < 8; ++digit) {
    name.text[9 - digit] = HEX_DIGITS[(index >> (4 * digit)) & 0xF];
  }
  return name;
}

// The names of all runs, one after another, closed by an empty name.
constexpr std::array<BaseFileName, base_file_count() + 1> expand_base_file_runs() {
  std::array<BaseFileName, base_file_count() + 1> names{};
  std::size_t next = 0;
  for (const BaseFileRun& run : BASE_FILE_RUNS) {
    for (std::uint32_t i = 0; i < run.length; ++i) {
      names[next++] = base_file_name(run.first_index + i);
    }
  }
  return names;
}

constexpr std::array<BaseFileName, base_file_count() + 1> BASE_FILE_LIST = expand_base_file_runs();

// Reads the directory index from a base-file name, from its third character
// on, as "%08X" reads it; false when no digit is read.
bool read_base_file_index(std::string_view name, std::uint32_t& index);

// Whether a base file with the index is in the list.
bool is_listed_base_file(std::uint32_t index);

#endif  // GAME_BASE_FILE_LIST_H_
