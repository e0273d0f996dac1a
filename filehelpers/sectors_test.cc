/*
 * Checks rounding and padding on, just before and just after sector boundaries of 2048 bytes.
 */
#include "filehelpers/sectors.h"

#include <gtest/gtest.h>

#include "testing/test_folder.h"

namespace {

TEST(Sectors, RoundsUpToWholeSectors) {
  // 0xFFFFF800 is the last multiple that fits in 32 bits; 0xFFFFF801 needs 2047 more, which makes
  // 2^32 and wraps to 0.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 0}, {1, 2048}, {2048, 2048}, {2049, 4096}, {0xFFFFF800, 0xFFFFF800}, {0xFFFFF801, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(round_up_to_sector(c.first), c.second) << c.first;
  }
}

TEST(Sectors, PadsAStreamToTheNextBoundary) {
  const std::pair<std::size_t, std::uint32_t> cases[] = {{0, 0}, {1, 2047}, {4095, 1}, {4096, 0}};
  for (const auto& c : cases) {
    TestFolder folder;
    const std::string path = folder.file("padded");
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    std::fwrite(std::string(c.first, 'x').data(), 1, c.first, stream);
    EXPECT_EQ(pad_stream_to_sector(stream), c.second) << c.first;
    std::fclose(stream);
    EXPECT_EQ(read_file_bytes(path), std::string(c.first, 'x') + std::string(c.second, '\0'))
        << c.first;
  }
}

TEST(Sectors, PadsAHandleToTheNextBoundary) {
  TestFolder folder;
  const std::string path = folder.file("padded");
  write_file_bytes(path, std::string(6000, 'x'));
  const FileHandle file = open_existing_file(path, FileAccess::ReadWrite);
  ASSERT_NE(file, INVALID_FILE_HANDLE);
  // The position lies inside the file: 5000 is 904 past a boundary, so 1144 zeros follow up to
  // 6144. They replace the last 1000 bytes and lengthen the file by 144.
  seek64(file, 5000, FILE_BEGIN);
  pad_handle_to_sector(file);
  EXPECT_EQ(seek64(file, 0, FILE_CURRENT), 6144);
  pad_handle_to_sector(file);
  EXPECT_EQ(seek64(file, 0, FILE_CURRENT), 6144) << "already on a boundary";
  close_file(file);
  EXPECT_EQ(read_file_bytes(path), std::string(5000, 'x') + std::string(1144, '\0'));
}

}  // namespace
