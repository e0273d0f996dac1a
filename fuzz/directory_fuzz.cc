// bigfile.000 of any bytes: the directory loads whole or not at all, and no
// entry outside the loaded table is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "game/archive_directory.h"

// Writes the input as bigfile.000, loads it with read_archive_directory and aborts when a rule
// breaks. After Loaded, the image must equal the input's first 4 + 20 * count bytes; otherwise it
// must be empty. Up to 64 entries are compared with the raw bytes, and index count must give -1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  silence_standard_output();
  static const bool entered = [] {
    std::filesystem::current_path(fuzz_folder());
    return true;
  }();
  (void)entered;
  write_fuzz_file("bigfile.000", std::string(reinterpret_cast<const char*>(data), size));
  ArchiveDirectory directory;
  if (read_archive_directory(directory, system_files()) == DirectoryLoad::Loaded) {
    const std::uint32_t count = directory.entry_count;
    // The size is tested before memcmp, which could otherwise read past the input.
    if (4 + 20ull * count > size || directory.image.size() != 4 + 20ull * count ||
        std::memcmp(directory.image.data(), data, 4 + 20ull * count) != 0) {
      std::abort();
    }
    for (std::uint32_t index = 0; index < count && index < 64; ++index) {
      std::uint32_t expected;
      // With two entries, entry 0's word lies at byte 16 and entry 1's at 32.
      std::memcpy(&expected, data + 8 + 4ull * count + 16ull * index, sizeof expected);
      if (entry_first_sector(directory, index) != expected) {
        std::abort();
      }
    }
    if (entry_first_sector(directory, count) != -1) {
      std::abort();
    }
  } else if (!directory.image.empty()) {
    std::abort();
  }
  return 0;
}
