/*
 * Runs the copies on real files in temporary folders and compares what arrives byte by byte. Sizes
 * are chosen just past a chunk boundary, so that a copy needs more than one round. The handle
 * copies go through copy_handles, which also captures what they print; the stream copies are also
 * run on two threads at once.
 */
#include "filehelpers/copying.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/run_program.h"
#include "testing/test_folder.h"

namespace {

// The i / 4093 term keeps chunks apart. With i * 31 alone the bytes repeat every 256, so all 64
// KiB chunks would be equal and a repeated or swapped one would go unnoticed. With it, byte 0 is 0
// and byte 0x10000 is 16.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 31 + i / 4093) & 0xFF);
  }
  return bytes;
}

TEST(StreamLength, CountsWhatTheSystemHoldsAndKeepsThePosition) {
  TestFolder folder;
  const std::string path = folder.file("f");
  write_file_bytes(path, std::string(1234, 'x'));
  std::FILE* stream = std::fopen(path.c_str(), "r+b");
  std::fseek(stream, 10, SEEK_SET);
  EXPECT_EQ(stream_length(stream), 1234);
  EXPECT_EQ(std::ftell(stream), 10);
  // At the end of the file the 8 new bytes would make it 1242 long once flushed; until then the
  // system still holds 1234.
  std::fseek(stream, 0, SEEK_END);
  std::fputs("buffered", stream);
  EXPECT_EQ(stream_length(stream), 1234) << "bytes in the stream's buffer are not counted";
  std::fclose(stream);
}

TEST(CopyStreamBytes, CopiesAndStopsAtAShortSource) {
  // 0x20001 bytes take two full chunks and one of a single byte; 200 from a source of 100 ends at
  // the short read.
  const struct {
    std::size_t source_size;
    std::uint32_t count;
    std::size_t copied;
  } cases[] = {{0x30000, 0x20001, 0x20001}, {100, 200, 100}, {100, 0, 0}};
  for (const auto& c : cases) {
    TestFolder folder;
    const std::string source_bytes = pattern(c.source_size);
    write_file_bytes(folder.file("source"), source_bytes);
    std::FILE* source = std::fopen(folder.file("source").c_str(), "rb");
    std::FILE* destination = std::fopen(folder.file("destination").c_str(), "wb");
    copy_stream_bytes(source, destination, c.count);
    // Closing flushes the destination, which has to happen before it is read back.
    std::fclose(source);
    std::fclose(destination);
    EXPECT_TRUE(read_file_bytes(folder.file("destination")) == source_bytes.substr(0, c.copied))
        << c.count;
  }
}

TEST(CopyStreamBytes, CopiesOnTwoThreadsAtOnceKeepEachOnesBytes) {
  // Many chunks each way, started together and in several rounds, so that the
  // two copies overlap for most of their run.
  constexpr std::uint32_t SIZE = 0x400000;
  TestFolder folder;
  const std::string names[] = {"first", "second"};
  std::string sources[2];
  for (int i = 0; i < 2; ++i) {
    sources[i] = pattern(SIZE);
    for (char& byte : sources[i]) {
      // The XOR makes the two sources differ at every position, so a byte that strays from one
      // copy into the other is always seen.
      byte = static_cast<char>(byte ^ (i == 0 ? 0x00 : 0xA5));
    }
    write_file_bytes(folder.file(names[i]), sources[i]);
  }
  for (int round = 0; round < 5; ++round) {
    // A start gate: each thread counts itself off once its files are open, then yields until the
    // other has done so too.
    std::atomic<int> waiting{2};
    auto copy_one = [&](int i) {
      std::FILE* source = std::fopen(folder.file(names[i]).c_str(), "rb");
      std::FILE* destination = std::fopen(folder.file(names[i] + ".copy").c_str(), "wb");
      --waiting;
      while (waiting > 0) {
        std::this_thread::yield();
      }
      copy_stream_bytes(source, destination, SIZE);
      std::fclose(source);
      std::fclose(destination);
    };
    std::thread other(copy_one, 1);
    copy_one(0);
    // Both copies must be finished before the files are compared, and the thread joined before a
    // failed ASSERT_TRUE returns from the test.
    other.join();
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(read_file_bytes(folder.file(names[i] + ".copy")) == sources[i])
          << names[i] << " in round " << round;
    }
  }
}

// The outcome of one handle copy; written stays empty when the caller named the destination.
struct HandleCopy {
  std::int64_t result;
  std::string output;
  std::string written;
};

HandleCopy copy_handles(const std::string& source_bytes, std::int64_t count,
                        const std::string& destination_path = "") {
  TestFolder folder;
  write_file_bytes(folder.file("source"), source_bytes);
  const std::string destination =
      destination_path.empty() ? folder.file("destination") : destination_path;
  // open_existing_file needs a file to open, so the test's own destination is created empty first.
  if (destination_path.empty()) {
    write_file_bytes(destination, "");
  }
  const FileHandle from = open_existing_file(folder.file("source"), FileAccess::Read);
  const FileHandle to = open_existing_file(destination, FileAccess::ReadWrite);
  testing::internal::CaptureStdout();
  const std::int64_t result = copy_handle_bytes(from, to, count);
  // Pushes out the text still in stdout's buffer while the capture is on.
  std::fflush(stdout);
  HandleCopy copy{result, testing::internal::GetCapturedStdout(), ""};
  close_file(from);
  close_file(to);
  // A destination given by the caller may be a device, which is not read back.
  if (destination_path.empty()) {
    copy.written = read_file_bytes(destination);
  }
  return copy;
}

TEST(CopyHandleBytes, CopiesInChunksOf64MiB) {
  // One byte more than a chunk makes the loop run a second time.
  const std::string source = pattern(HANDLE_COPY_CHUNK + 1);
  const HandleCopy whole = copy_handles(source, HANDLE_COPY_CHUNK + 1);
  EXPECT_EQ(whole.result, 1);
  EXPECT_EQ(whole.output, "");
  EXPECT_TRUE(whole.written == source);

  // Neither count enters the copy loop, so the result is success with nothing written.
  for (std::int64_t nothing : {0, -5}) {
    const HandleCopy none = copy_handles("abc", nothing);
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.written, "");
  }
}

TEST(CopyHandleBytes, ShortSourceLeavesTheEarlierChunksWritten) {
  const std::string source = pattern(HANDLE_COPY_CHUNK + 10);
  // The first chunk is copied whole. The second asks for 20 bytes and gets 10, which fails the
  // copy before any of them is written.
  const HandleCopy copy = copy_handles(source, HANDLE_COPY_CHUNK + 20);
  EXPECT_EQ(copy.result, 0);
  EXPECT_EQ(copy.output, "Error reading from file in Copy...\n");
  EXPECT_EQ(copy.written.size(), static_cast<std::size_t>(HANDLE_COPY_CHUNK));
  EXPECT_TRUE(copy.written == source.substr(0, HANDLE_COPY_CHUNK));
}

TEST(CopyHandleBytes, ReportsAFailedWrite) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a device that refuses every write";
  }
  // The three bytes are read without trouble, so the failure comes from the write.
  const HandleCopy copy = copy_handles("abc", 3, "/dev/full");
  EXPECT_EQ(copy.result, 0);
  EXPECT_EQ(copy.output, "Error writing to file in Copy...\n");
}

}  // namespace
