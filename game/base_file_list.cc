#include "game/base_file_list.h"

#include "text/byte_scan.h"
#include "text/hex_scanner.h"

std::string in_base_file_folder(std::string_view file_name) {
  std::string name = BASE_FILE_FOLDER;
  name += '\\';
  name += file_name;
  return name;
}

bool read_base_file_index(std::string_view name, std::uint32_t& index) {
  name.remove_prefix(name.size() < 2 ? name.size() : 2);
  // The list's names have the eight digits that the scan would read.
  return (name.size() >= 8 && read_eight_hex_digits(name.data(), index)) ||
         scan_hex(name, 8, index);
}

bool is_listed_base_file(std::uint32_t index) {
  for (const BaseFileRun& run : BASE_FILE_RUNS) {
    if (index - run.first_index < run.length) {
      return true;
    }
  }
  return false;
}
