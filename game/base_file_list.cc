#include "game/base_file_list.h"

#include <algorithm>
#include <iterator>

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

namespace {

constexpr bool runs_ascend_apart() {
  for (std::size_t i = 1; i < sizeof BASE_FILE_RUNS / sizeof BASE_FILE_RUNS[0]; ++i) {
    if (BASE_FILE_RUNS[i].first_index <=
        BASE_FILE_RUNS[i - 1].first_index + BASE_FILE_RUNS[i - 1].length) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_listed_base_file(std::uint32_t index) {
  // The only run that can hold the index is the last one that begins at or
  // before it, as the runs ascend and lie apart.
  static_assert(runs_ascend_apart(), "the runs ascend and lie apart");
  const BaseFileRun* after = std::upper_bound(
      std::begin(BASE_FILE_RUNS), std::end(BASE_FILE_RUNS), index,
      [](std::uint32_t wanted, const BaseFileRun& run) { return wanted < run.first_index; });
  return after != std::begin(BASE_FILE_RUNS) &&
         index - (after - 1)->first_index < (after - 1)->length;
}
