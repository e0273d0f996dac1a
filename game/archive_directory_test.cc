/*
 * Builds small directory files word by word, loads them through system_files and checks the
 * entries, the reasons for a failed load and the sector arithmetic. The fixture's load writes the
 * file when given one, then reads it from inside the test folder into directory_, which the tests
 * look at afterwards.
 */
#include "game/archive_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "testing/test_folder.h"
#include "testing/working_folder.h"

namespace {

// Lowest byte first, whatever the machine's own order: 76800 gives 00 2C 01 00.
std::string word(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  return bytes;
}

std::string directory_with(const std::vector<std::uint32_t>& first_sectors) {
  const auto count = static_cast<std::uint32_t>(first_sectors.size());
  std::string bytes = word(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The filler words differ from the sectors, so a lookup that takes the wrong word shows up.
    bytes += word(0xAAAA0000 + i);
  }
  for (std::uint32_t sector : first_sectors) {
    bytes += word(0x11111111) + word(sector) + word(0x33333333) + word(0x44444444);
  }
  return bytes;
}

class ArchiveDirectoryTest : public testing::Test {
 protected:
  DirectoryLoad load(const std::string* directory_file) {
    if (directory_file != nullptr) {
      write_file_bytes(folder_.file("bigfile.000"), *directory_file);
    }
    // The directory is opened by its bare name, so the working folder decides which file is read.
    ScopedWorkingFolder inside(folder_.path());
    return read_archive_directory(directory_, system_files());
  }

  TestFolder folder_;
  ArchiveDirectory directory_;
};

TEST_F(ArchiveDirectoryTest, LoadsEntriesWhereTheyLie) {
  const std::string file = directory_with({7, 76800, 0xFFFFFFFF}) + "archive data after it";
  ASSERT_EQ(load(&file), DirectoryLoad::Loaded);
  EXPECT_EQ(directory_.entry_count, 3u);
  EXPECT_EQ(directory_.image.size(), 4u + 12 + 48);
  // Entry 2 lies past the count, three table words and two entries: 4 + 12 + 32 = 48.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&directory_entries(directory_)[2]) -
                directory_.image.data(),
            48);
  EXPECT_EQ(entry_first_sector(directory_, 0), 7);
  EXPECT_EQ(entry_first_sector(directory_, 1), 76800);
  EXPECT_EQ(entry_first_sector(directory_, 2), 0xFFFFFFFF);
  EXPECT_EQ(entry_first_sector(directory_, 3), -1);
  // The handle is closed: the file can be opened for writing again.
  write_file_bytes(folder_.file("bigfile.000"), "");
}

TEST_F(ArchiveDirectoryTest, EmptyDirectoryHasNoEntries) {
  const std::string file = word(0);
  ASSERT_EQ(load(&file), DirectoryLoad::Loaded);
  // The image isn't empty here, so the index check alone refuses entry 0.
  EXPECT_EQ(directory_.image.size(), 4u);
  EXPECT_EQ(entry_first_sector(directory_, 0), -1);
}

TEST_F(ArchiveDirectoryTest, TellsWhyItLoadsNoDirectory) {
  const std::string whole = directory_with({1, 2, 3});
  const std::string short_by_one = whole.substr(0, whole.size() - 1);
  const std::string huge_count = word(0xFFFFFFFF) + std::string(64, '\0');
  // The string ends at the literal's zero byte, so the file holds one byte of the four that the
  // count needs.
  const std::string too_short_for_count = "\x01\x00";
  const struct {
    const char* what;
    const std::string* file;
    DirectoryLoad load;
  } cases[] = {
      {"missing", nullptr, DirectoryLoad::CantOpen},
      {"empty", &too_short_for_count, DirectoryLoad::CantRead},
      {"one byte short", &short_by_one, DirectoryLoad::CantRead},
      {"count beyond the file", &huge_count, DirectoryLoad::CantRead},
  };
  // The missing file has to come first, as the later cases leave a bigfile.000 in the same folder.
  for (const auto& c : cases) {
    EXPECT_EQ(load(c.file), c.load) << c.what;
    EXPECT_TRUE(directory_.image.empty()) << c.what;
    EXPECT_EQ(entry_first_sector(directory_, 0), -1) << c.what;
  }
}

TEST(PartAddressing, SectorsFallIntoPartFiles) {
  const struct {
    std::uint32_t sector;
    const char* part_file;
    std::uint64_t offset;
  } cases[] = {
      {0, "bigfile.000", 0},
      {1, "bigfile.000", 2048},
      {76799, "bigfile.000", 157284352},
      {76800, "bigfile.001", 0},
      {153601, "bigfile.002", 2048},
      {76800 * 12 + 5, "bigfile.012", 5 * 2048},
      {76800u * 1000, "bigfile.1000", 0},
      {0xFFFFFFFF, "bigfile.55924", 8386560},
  };
  // For the largest sector, 4294967295 = 55924 * 76800 + 4095, and 4095 * 2048 = 8386560.
  for (const auto& c : cases) {
    EXPECT_EQ(part_file_name(part_of_sector(c.sector)), c.part_file) << c.sector;
    EXPECT_EQ(sector_byte_offset(c.sector), c.offset) << c.sector;
  }
  EXPECT_EQ(sector_byte_offset(76799) + 0xFFFFFFFFull, 4452251647ull);
}

}  // namespace
