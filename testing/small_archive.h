// A small archive in a temporary folder, as the end-to-end tests of the
// programs build it: a directory of 0x20 entries in bigfile.000, the entries'
// data in bigfile.000 and bigfile.001, a character table, and base files.
#ifndef TESTING_SMALL_ARCHIVE_H_
#define TESTING_SMALL_ARCHIVE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/test_folder.h"

constexpr std::uint32_t ENTRY_COUNT = 0x20;
// The directory takes 4 + 32 * 4 + 32 * 16 = 644 of these 16384 bytes, so it fits at the start of
// the first part.
constexpr std::uint32_t PART_SIZE = 8 * 2048;

// Lowest byte first, whatever the machine's own order: 0x12345678 gives 78 56 34 12.
inline std::string word(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  return bytes;
}

// Zero bytes are kept, where a string made from a plain literal would stop at the first one.
inline std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (int value : values) {
    result += static_cast<char>(value);
  }
  return result;
}

// Where the entries' data begins: most in bigfile.000, some in bigfile.001.
inline std::map<std::uint32_t, std::uint32_t> default_first_sectors() {
  return {{0x00, 1}, {0x01, 2}, {0x02, 76801}, {0x03, 76802}, {0x04, 3},
          {0x05, 4}, {0x0E, 5}, {0x0F, 6},     {0x12, 7}};
}

// Lays out the count, then one word for each entry, then four words for each. An entry missing
// from first_sectors gets 0 as its first sector, and keys from ENTRY_COUNT up are ignored.
inline std::string directory_bytes(const std::map<std::uint32_t, std::uint32_t>& first_sectors) {
  std::string directory = word(ENTRY_COUNT);
  for (std::uint32_t i = 0; i < ENTRY_COUNT; ++i) {
    directory += word(0xC0DE0000 + i);
  }
  for (std::uint32_t i = 0; i < ENTRY_COUNT; ++i) {
    const auto found = first_sectors.find(i);
    directory += word(i) + word(found == first_sectors.end() ? 0 : found->second) + word(0xFEED) +
                 word(0xBEEF);
  }
  return directory;
}

// Archive data that no slot write leaves as it was.
inline std::string filler(std::uint32_t size, int seed) {
  std::string data(size, '\0');
  for (std::uint32_t i = 0; i < size; ++i) {
    // The top bit is set in every byte, so filler holds no zero and no ASCII. Parts made with
    // seeds 0 and 1 differ at each position: they begin with 0x80 and 0x81.
    data[i] = static_cast<char>(0x80 | ((i * 7 + static_cast<std::uint32_t>(seed)) & 0x7F));
  }
  return data;
}

inline std::string disk_name(const std::string& base_file_name) {
  std::string name = base_file_name;
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The position counts from the start of the named part file, not of the whole archive.
struct SlotWrite {
  std::string part_file;
  std::uint64_t position;
  std::string bytes;
};

// Keeps the part files twice: on disk in folder_, where a run changes them, and in parts_ as they
// were before it. A test changes originals through put_original so that the two stay in step.
class Archive {
 public:
  explicit Archive(
      const std::map<std::uint32_t, std::uint32_t>& first_sectors = default_first_sectors()) {
    std::string part0 = filler(PART_SIZE, 0);
    const std::string directory = directory_bytes(first_sectors);
    part0.replace(0, directory.size(), directory);
    parts_["bigfile.000"] = part0;
    parts_["bigfile.001"] = filler(PART_SIZE, 1);
    for (const auto& part : parts_) {
      write_file_bytes(folder_.file(part.first), part.second);
    }
    write_char_table("abc\nabc\n");
  }

  void write_char_table(const std::string& table) {
    write_file_bytes(folder_.file("pltab.txt"), table);
  }
  void remove(const std::string& name) { std::filesystem::remove(folder_.file(name)); }

  void add_base_files(const std::map<std::string, std::string>& base_files) {
    for (const auto& base_file : base_files) {
      write_file_bytes(folder_.file(disk_name(base_file.first)), base_file.second);
    }
  }

  // Every part file holds its bytes from before the run with exactly these writes.
  void expect_parts_hold(const std::vector<SlotWrite>& writes, const std::string& what) const {
    std::map<std::string, std::string> expected = parts_;
    for (const SlotWrite& write : writes) {
      // A name not in parts_ starts out empty, so a part that the run creates can be expected too:
      // 5 bytes at position 100 make 105 bytes, the first 100 zero. Writes apply in order, and a
      // later one wins where they overlap.
      std::string& part = expected[write.part_file];
      const auto position = static_cast<std::size_t>(write.position);
      if (part.size() < position + write.bytes.size()) {
        part.resize(position + write.bytes.size(), '\0');
      }
      part.replace(position, write.bytes.size(), write.bytes);
    }
    for (const auto& part : expected) {
      const std::string actual = read_file_bytes(folder_.file(part.first));
      // Sizes are compared first, which keeps the index below in range for both strings. A failed
      // ASSERT leaves only this function; the calling test goes on.
      ASSERT_EQ(actual.size(), part.second.size()) << part.first << " in " << what;
      for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i], part.second[i]) << part.first << " at " << i << " in " << what;
      }
    }
  }

  // Puts bytes into a part file as if the game had always held them there.
  void put_original(const std::string& part_file, std::uint64_t position,
                    const std::string& bytes) {
    std::string& part = parts_[part_file];
    // The position must not lie past the part's end, or replace throws; bytes that run over the
    // end lengthen the part.
    part.replace(static_cast<std::size_t>(position), bytes.size(), bytes);
    write_file_bytes(folder_.file(part_file), part);
  }

  const TestFolder& folder() const { return folder_; }

 private:
  TestFolder folder_;
  std::map<std::string, std::string> parts_;
};

inline std::string slot(const std::string& text, std::size_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  // Pads with zeros or cuts to the exact length: slot("ab", 8) gives 30 0D 61 62 0D 00 00 00. Text
  // longer than length - 3 loses its end and the closing 0D.
  bytes.resize(length, '\0');
  return bytes;
}

inline std::string record(const std::string& translation, const std::string& string_id) {
  return "[EngText]\n[RusText]" + translation + "\n[String_ID]" + string_id + "\n[>>>]\n";
}

#endif  // TESTING_SMALL_ARCHIVE_H_
