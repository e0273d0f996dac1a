/*
 * Runs the opening, reading, writing and seeking functions on real files, each test in a
 * TestFolder of its own. Contents are set up and checked through helpers outside the tested
 * functions, and handles are closed before the contents are read back. Positions above 4 GiB are
 * reached by writing a byte or two far past the end, and only short ranges of such files are read
 * again.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_folder.h"

namespace {

TEST(FileIo, OpensOnlyFilesThatExist) {
  TestFolder folder;
  for (FileAccess access : {FileAccess::Read, FileAccess::ReadWrite}) {
    EXPECT_EQ(open_existing_file(folder.file("absent"), access), INVALID_FILE_HANDLE);
  }
  // The failed ReadWrite open must not have left an empty file behind.
  EXPECT_FALSE(file_exists(folder.file("absent")));
}

TEST(FileIo, TellsWriteAccessWithoutClaimingTheFile) {
  TestFolder folder;
  write_file_bytes(folder.file("f"), "x");
  std::filesystem::create_directory(folder.file("folder"));
  EXPECT_EQ(write_access_of(folder.file("f")), WriteAccess::Granted);
  EXPECT_EQ(write_access_of(folder.file("absent")), WriteAccess::Refused);
  EXPECT_EQ(write_access_of(folder.file("folder")), WriteAccess::Refused);
  // Asking takes nothing that a writer needs, also while a reader with no
  // claim holds the file.
  const FileHandle reader = open_file_for_reading(folder.file("f"));
  ASSERT_NE(reader, INVALID_FILE_HANDLE);
  // The reader came from open_file_for_reading, which makes no claim, so the writer can still take
  // the file for itself.
  const FileHandle writer = open_existing_file(folder.file("f"), FileAccess::ReadWrite);
  EXPECT_NE(writer, INVALID_FILE_HANDLE);
  close_file(writer);
  close_file(reader);
}

TEST(FileIo, ReadsWritesAndSeeksFromEachPoint) {
  TestFolder folder;
  write_file_bytes(folder.file("f"), "0123456789");
  const FileHandle file = open_existing_file(folder.file("f"), FileAccess::ReadWrite);
  ASSERT_NE(file, INVALID_FILE_HANDLE);
  EXPECT_EQ(seek64(file, 4, FILE_BEGIN), 4);
  EXPECT_EQ(write_file(file, "ab", 2), 2);
  // The write began at 4 and moved the position on by its 2 bytes, so a move by 0 reports 6.
  EXPECT_EQ(seek64(file, 0, FILE_CURRENT), 6);
  EXPECT_EQ(seek64(file, -3, FILE_END), 7);
  char tail[8] = {};
  // From position 7 only 3 of the 10 bytes are left, so the read of 8 comes back short. The zeros
  // already in tail then end the string.
  EXPECT_EQ(read_file(file, tail, sizeof tail), 3);
  EXPECT_STREQ(tail, "789");
  // A position before the start of the file is refused.
  EXPECT_EQ(seek64(file, -1, FILE_BEGIN), -1);
  EXPECT_EQ(file_size64(file), 10);
  close_file(file);
  EXPECT_EQ(read_file_bytes(folder.file("f")), "0123ab6789");
}

TEST(FileIo, WritesAtAPosition) {
  TestFolder folder;
  write_file_bytes(folder.file("f"), "0123456789");
  const FileHandle file = open_existing_file(folder.file("f"), FileAccess::ReadWrite);
  ASSERT_NE(file, INVALID_FILE_HANDLE);
  // Four bytes at 8 replace the last two and add two more, which makes the file 12 bytes long.
  EXPECT_EQ(write_file_at(file, 8, "abcd", 4), 4);
  // An offset cut to 32 bits would be 2 and put the Z over the "2" near the start; the check of
  // the first 12 bytes would show it.
  EXPECT_EQ(write_file_at(file, 0x100000002, "Z", 1), 1);
  EXPECT_EQ(file_size64(file), 0x100000003);
  close_file(file);
  EXPECT_EQ(read_file_range(folder.file("f"), 0, 12), "01234567abcd");
  // The gap between the old end and the Z was never written and reads as zero bytes.
  EXPECT_EQ(read_file_range(folder.file("f"), 0x100000001, 2), std::string("\0Z", 2));
}

TEST(FileIo, ReachesPositionsAbove4GiB) {
  TestFolder folder;
  write_file_bytes(folder.file("big"), "");
  const FileHandle file = open_existing_file(folder.file("big"), FileAccess::ReadWrite);
  ASSERT_NE(file, INVALID_FILE_HANDLE);
  // 0xFFFFFFFF is also the low half by which SetFilePointer reports a failure, so this position
  // must not be taken for one.
  EXPECT_EQ(seek64(file, 0xFFFFFFFF, FILE_BEGIN), 0xFFFFFFFF);
  const std::int64_t far = 0x100000000 + 0x1234;
  EXPECT_EQ(seek64(file, far, FILE_BEGIN), far);
  EXPECT_EQ(write_file(file, "Z", 1), 1);
  EXPECT_EQ(file_size64(file), far + 1);
  close_file(file);
  EXPECT_EQ(read_file_range(folder.file("big"), static_cast<std::uint64_t>(far) - 1, 2),
            std::string("\0Z", 2));
}

TEST(FileIo, KeepsWritersAwayFromOpenFiles) {
  TestFolder folder;
  write_file_bytes(folder.file("f"), "x");
  const std::string path = folder.file("f");

  const FileHandle reader = open_existing_file(path, FileAccess::Read);
  ASSERT_NE(reader, INVALID_FILE_HANDLE);
  const FileHandle second_reader = open_existing_file(path, FileAccess::Read);
  EXPECT_NE(second_reader, INVALID_FILE_HANDLE) << "readers share";
  // A reader is still open, and a writer needs the file without other claims.
  EXPECT_EQ(open_existing_file(path, FileAccess::ReadWrite), INVALID_FILE_HANDLE);
  close_file(second_reader);
  close_file(reader);

  const FileHandle writer = open_existing_file(path, FileAccess::ReadWrite);
  ASSERT_NE(writer, INVALID_FILE_HANDLE);
  EXPECT_EQ(open_existing_file(path, FileAccess::ReadWrite), INVALID_FILE_HANDLE);
  EXPECT_EQ(open_existing_file(path, FileAccess::Read), INVALID_FILE_HANDLE);
  close_file(writer);

  const FileHandle after = open_existing_file(path, FileAccess::ReadWrite);
  EXPECT_NE(after, INVALID_FILE_HANDLE) << "closing gives the file free again";
  close_file(after);
}

}  // namespace
