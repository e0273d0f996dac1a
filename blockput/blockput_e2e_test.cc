// Runs the built blockput on real files and checks the whole mother file after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "testing/run_program.h"
#include "testing/test_folder.h"

namespace {

// The program to start, also passed as an argument where timeout or a shell starts it.
const std::string BLOCKPUT = BLOCKPUT_PROGRAM;
const char USAGE[] = "Usage:blockput mother_file inserted_file from_pos(HEX) [FileLen(HEX)]\n";

std::string pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The seed shifts all bytes by 13 a step, so two patterns differ at the same index: byte 0 is
    // 13 for seed 1 and 26 for seed 2.
    bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 13 + i / 256) & 0xFF);
  }
  return bytes;
}

// The mother file after writing count bytes of inserted at position.
std::string written_into(std::string mother, const std::string& inserted, std::size_t position,
                         std::size_t count) {
  // A block that starts past the end leaves a gap that reads as zero bytes. With 1000 bytes,
  // position 0x500 and count 0x10, the file grows to 1296 bytes and bytes 1000 to 1279 are zero.
  if (mother.size() < position + count) {
    mother.resize(position + count, '\0');
  }
  mother.replace(position, count, inserted.substr(0, count));
  return mother;
}

struct BlockputCase {
  const char* what;
  std::vector<std::string> args;  // after the two file names
  std::string output;
  int exit_code;
  std::size_t position;  // where the block lands when the run writes
  std::size_t count;
};

// The sizes fix the numbers in the cases below: 1000 is 3e8, the position right at the end, and
// 100 is 64, the longest length the inserted file can serve.
const std::string MOTHER = pattern(1000, 1);
const std::string INSERTED = pattern(100, 2);

// GoogleTest builds a new fixture object for each test, so each has a folder_ of its own. The
// program runs with that folder as its working folder, which is why the cases can use bare file
// names.
class BlockputRun : public testing::Test {
 protected:
  ProgramResult run(const std::vector<std::string>& args) {
    return run_program(BLOCKPUT, args, folder_.path());
  }
  void write(const std::string& name, const std::string& bytes) {
    write_file_bytes(folder_.file(name), bytes);
  }
  std::string mother_after() { return read_file_bytes(folder_.file("mother")); }

  TestFolder folder_;
};

TEST_F(BlockputRun, WritesTheBlockWhereItsArgumentsSay) {
  // Several rows hold numbers that would pass if only the 32-bit value were looked at. "-FFFFFFFF"
  // wraps to 1 and "1000000010" keeps 0x10, so the negative and too_large flags have to refuse
  // them. "80000000" is one above the largest position. "65" is 101 bytes, one more than the
  // inserted file has, while "-65" must fail as a bad length before it is compared with the file.
  const BlockputCase cases[] = {
      {"whole file", {"1a0"}, "", 0, 0x1A0, 100},
      {"prefix and case", {"0X1a0"}, "", 0, 0x1A0, 100},
      {"trailing letters", {"1a0zz"}, "", 0, 0x1A0, 100},
      {"plus sign and L", {"+1a0L"}, "", 0, 0x1A0, 100},
      {"no digit", {"zz"}, "Bad position zz\n", -1, 0, 0},
      {"lone prefix", {"0x"}, "Bad position 0x\n", -1, 0, 0},
      {"empty position", {""}, "Bad position \n", -1, 0, 0},
      {"lone minus sign", {"-"}, "Bad position -\n", -1, 0, 0},
      {"minus zero is zero", {"-0"}, "", 0, 0, 100},
      {"minus zero with prefix", {"-0x0"}, "", 0, 0, 100},
      {"leading zeros don't count", {"000000001A0"}, "", 0, 0x1A0, 100},
      {"position beyond 32 bits", {"1000000010"}, "Bad position 1000000010\n", -1, 0, 0},
      {"first bytes", {"10", "20"}, "", 0, 0x10, 0x20},
      {"length of 0", {"10", "0"}, "", 0, 0x10, 0},
      {"length of minus 0", {"10", "-0"}, "", 0, 0x10, 0},
      {"length with leading zeros", {"10", "0x0000000020"}, "", 0, 0x10, 0x20},
      {"length without digit", {"10", "zz"}, "Bad length zz\n", -1, 0, 0},
      {"length of a lone prefix", {"10", "0x"}, "Bad length 0x\n", -1, 0, 0},
      {"length beyond 32 bits", {"10", "100000020"}, "Bad length 100000020\n", -1, 0, 0},
      {"bad position before bad length", {"zz", "zz"}, "Bad position zz\n", -1, 0, 0},
      {"bad length before too short", {"10", "-65"}, "Bad length -65\n", -1, 0, 0},
      {"length of exactly the file", {"10", "64"}, "", 0, 0x10, 100},
      {"appended at the end", {"3e8"}, "", 0, 1000, 100},
      {"grows past the end", {"500", "10"}, "", 0, 0x500, 0x10},
      {"ends at the last byte", {"384"}, "", 0, 900, 100},
      {"further arguments", {"10", "20", "extra", "more"}, "", 0, 0x10, 0x20},
      {"negative position", {"-10"}, "Bad position -10\n", -1, 0, 0},
      {"negative wrapping to small", {"-FFFFFFFF"}, "Bad position -FFFFFFFF\n", -1, 0, 0},
      {"position beyond 31 bits", {"80000000"}, "Bad position 80000000\n", -1, 0, 0},
      {"length beyond the file", {"10", "65"}, "File inserted is too short\n", -1, 0, 0},
      {"negative length", {"10", "-1"}, "Bad length -1\n", -1, 0, 0},
  };
  for (const auto& c : cases) {
    // A row that succeeds changes the mother file, and may make it longer, so both files are
    // written anew for each row.
    write("mother", MOTHER);
    write("inserted", INSERTED);
    // The file names fill the first two arguments; a row's own arguments start at the position.
    std::vector<std::string> args = {"mother", "inserted"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = run(args);
    EXPECT_EQ(result.output, console_text(c.output)) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    // Refusals have to come before the first write: a run that fails here must leave the mother
    // file as it was, byte for byte.
    const std::string expected =
        c.exit_code == 0 ? written_into(MOTHER, INSERTED, c.position, c.count) : MOTHER;
    EXPECT_TRUE(mother_after() == expected) << c.what;
  }
}

TEST_F(BlockputRun, RefusesMissingArgumentsAndFiles) {
  write("mother", MOTHER);
  write("inserted", INSERTED);
  // Fewer than three arguments give the usage text. The mother file is opened first, so when both
  // files are missing the message names the mother file.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"no arguments", {}, USAGE},
      {"two arguments", {"mother", "inserted"}, USAGE},
      {"no mother file", {"absent", "inserted", "0"}, "Can't open input file absent\n"},
      {"no files at all", {"absent", "also-absent", "0"}, "Can't open input file absent\n"},
      {"no inserted file", {"mother", "absent", "0"}, "Can't open file absent\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.output, console_text(c.output)) << c.what;
    EXPECT_EQ(result.exit_code, -1) << c.what;
    // The mother file must exist already. Opening it in a mode that creates files would leave an
    // empty "absent" behind.
    EXPECT_FALSE(file_exists(folder_.file("absent"))) << c.what;
    EXPECT_TRUE(mother_after() == MOTHER) << c.what;
  }
}

TEST_F(BlockputRun, RefusesToInsertAFileIntoItself) {
  write("mother", MOTHER);
  // A hard link is a second name for the same file and no path comparison can tell, so the program
  // has to compare the open files themselves.
  std::filesystem::create_hard_link(folder_.file("mother"), folder_.file("hard"));
  const std::string absolute = folder_.file("mother");
  struct SelfCase {
    const char* what;
    std::vector<std::string> args;
    std::string output;
  };
  // The "zz" row shows the order of the checks: the files are compared before the position is
  // judged. It is a vector because the symbolic link rows are added only where links can be made.
  std::vector<SelfCase> cases = {
      {"same name", {"mother", "mother", "10"}, "Can't insert file mother into itself\n"},
      {"second name", {"mother", "./mother", "10"}, "Can't insert file ./mother into itself\n"},
      {"absolute name",
       {"mother", absolute, "0"},
       "Can't insert file " + absolute + " into itself\n"},
      {"hard link", {"mother", "hard", "10"}, "Can't insert file hard into itself\n"},
      {"before the position", {"mother", "hard", "zz"}, "Can't insert file hard into itself\n"},
  };
  // Windows lets only some users make symbolic links.
  std::error_code no_link;
  // The target is relative to the link's own folder, so "mother" is enough. The overload with an
  // error code reports a refusal instead of throwing, and the test goes on with its other rows.
  std::filesystem::create_symlink("mother", folder_.file("soft"), no_link);
  if (!no_link) {
    cases.push_back(
        {"symbolic link", {"mother", "soft", "10"}, "Can't insert file soft into itself\n"});
    cases.push_back(
        {"mother by its link", {"soft", "mother", "10"}, "Can't insert file mother into itself\n"});
  } else {
    std::printf("No symbolic link here (%s); its cases are left out\n", no_link.message().c_str());
  }
  for (const auto& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.output, console_text(c.output)) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    EXPECT_EQ(result.exit_code, -1) << c.what;
    // If the copy were let through, "10" would put the file's 1000 bytes at 0x10 and make it 1016
    // bytes long.
    EXPECT_TRUE(mother_after() == MOTHER) << c.what;
  }
}

TEST_F(BlockputRun, RefusesAFolderAsInsertedFile) {
  write("mother", MOTHER);
  std::filesystem::create_directory(folder_.file("folder"));
  const ProgramResult result = run({"mother", "folder", "10"});
  // The message is the same whether opening the folder fails or the check for a regular file turns
  // it down, so the test holds on systems that differ in this.
  EXPECT_EQ(result.output, console_text("Can't open file folder\n"));
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_TRUE(mother_after() == MOTHER);
}

TEST_F(BlockputRun, RefusesFifosAndDevicesAtOnce) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs FIFOs, devices and timeout";
  }
  write("mother", MOTHER);
  write("inserted", INSERTED);
  // Without the FIFO the rows below would only meet a missing file, so the test stops here if it
  // can't be made.
  ASSERT_EQ(run_program("/usr/bin/mkfifo", {"fifo"}, folder_.path()).exit_code, 0);
  // A length does not make a device acceptable: /dev/zero could supply 4 bytes, but the inserted
  // file must be a regular one. With a FIFO on both sides the mother file is judged first, hence
  // "input file" in the message.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"FIFO inserted", {"mother", "fifo", "10"}, "Can't open file fifo\n"},
      {"device inserted", {"mother", "/dev/zero", "10", "4"}, "Can't open file /dev/zero\n"},
      {"FIFO mother", {"fifo", "inserted", "10"}, "Can't open input file fifo\n"},
      {"FIFO both", {"fifo", "fifo", "10"}, "Can't open input file fifo\n"},
  };
  for (const auto& c : cases) {
    // Nothing writes into the FIFO: a run that waits for a writer is stopped
    // and shows as exit code 124.
    std::vector<std::string> args = {"10", BLOCKPUT};
    // timeout takes its limit in seconds, then the program, then the program's arguments. When the
    // program ends in time, timeout passes its exit code on, so -1 is still blockput's own.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = run_program("/usr/bin/timeout", args, folder_.path());
    EXPECT_EQ(result.output, c.output) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    EXPECT_EQ(result.exit_code, -1) << c.what;
    EXPECT_TRUE(mother_after() == MOTHER) << c.what;
  }
}

TEST_F(BlockputRun, ReportsMessagesThatCouldNotBeWritten) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a device that refuses every write";
  }
  // Losing standard output counts only when something was printed. The last row prints nothing, so
  // it must still write its block and end with 0.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string errors;
    int exit_code;
  } cases[] = {
      {"usage", {"mother"}, "blockput: can't write to standard output\n", -1},
      {"no mother file",
       {"absent", "inserted", "0"},
       "blockput: can't write to standard output\n",
       -1},
      {"bad position",
       {"mother", "inserted", "zz"},
       "blockput: can't write to standard output\n",
       -1},
      {"nothing to say", {"mother", "inserted", "10"}, "", 0},
  };
  for (const auto& c : cases) {
    write("mother", MOTHER);
    write("inserted", INSERTED);
    // With -c the shell takes the next argument as $0 and the rest as $@, so names need no quoting
    // of their own. Only standard output goes to /dev/full; exec puts blockput in the shell's
    // place, so its exit code comes back directly.
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full", BLOCKPUT};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = run_program("/bin/sh", args, folder_.path());
    EXPECT_EQ(result.errors, c.errors) << c.what;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    const std::string expected =
        c.exit_code == 0 ? written_into(MOTHER, INSERTED, 0x10, INSERTED.size()) : MOTHER;
    EXPECT_TRUE(mother_after() == expected) << c.what;
  }
}

TEST_F(BlockputRun, AClosedPipeAsStandardOutputLosesOnlyTheMessage) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a Unix shell and pipes";
  }
  write("mother", MOTHER);
  write("inserted", INSERTED);
  // The right side closes its end of the pipe and stays alive; the half second on the left lets
  // that happen before blockput prints. The exit code goes to standard error because standard
  // output is the broken pipe.
  const ProgramResult result =
      run_program("/bin/sh",
                  {"-c", "(sleep 0.5; \"$0\" \"$@\"; echo \"exit $?\" >&2) | (exec <&-; sleep 2)",
                   BLOCKPUT, "mother", "inserted", "zz"},
                  folder_.path());
  // The shell sees the low eight bits of -1, which is 255. A run killed by the broken pipe signal
  // would show 141 and no message.
  EXPECT_EQ(result.errors, "blockput: can't write to standard output\nexit 255\n");
  EXPECT_TRUE(mother_after() == MOTHER);
}

TEST_F(BlockputRun, EmptyInsertedFileWritesNothing) {
  write("mother", MOTHER);
  write("inserted", "");
  // Without a length argument the count is the inserted file's length, here 0: the copy loop makes
  // no turn and the mother file keeps its size.
  const ProgramResult result = run({"mother", "inserted", "10"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(mother_after() == MOTHER);
}

TEST_F(BlockputRun, InsertedFileBeyond32BitsNeedsALength) {
  write("mother", MOTHER);
  write("inserted", INSERTED);
  // The length is 0x100000001. Cut to 32 bits it would be 1, and the run would write a single byte
  // and report success, so the size has to be compared in 64 bits.
  set_file_size(folder_.file("inserted"), 0x100000000ull + 1);
  const ProgramResult whole = run({"mother", "inserted", "10"});
  EXPECT_EQ(whole.output, console_text("File inserted is too large\n"));
  EXPECT_EQ(whole.exit_code, -1);
  EXPECT_TRUE(mother_after() == MOTHER);

  // A given length replaces the measured one as the count, so the size limit no longer applies and
  // only the first 8 bytes are read.
  const ProgramResult first_bytes = run({"mother", "inserted", "10", "8"});
  EXPECT_EQ(first_bytes.output, "");
  EXPECT_EQ(first_bytes.exit_code, 0);
  EXPECT_TRUE(mother_after() == written_into(MOTHER, INSERTED, 0x10, 8));
}

TEST_F(BlockputRun, MovesABlockOfSeveralChunks) {
  const std::string mother = pattern(0x30000, 3);
  const std::string block = pattern(0x20000, 4);
  write("mother", mother);
  write("inserted", block);
  // The block goes in as chunks of 65535, 65535 and 2 bytes from the odd offset 32769. It ends at
  // 163841, so the last 32767 bytes of the mother file must stay unchanged.
  const ProgramResult result = run({"mother", "inserted", "0x8001"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(mother_after() == written_into(mother, block, 0x8001, 0x20000));
}

TEST_F(BlockputRun, ReportsAMotherFileThatRefusesWrites) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a device that refuses every write";
  }
  // One size fits in a single chunk, the other needs four. A device is let through as mother file,
  // so the failure comes from writing; whether the write or the close reports it, the message is
  // the same.
  for (std::size_t size : {10u, 200000u}) {
    write("inserted", pattern(size, 5));
    const ProgramResult result = run({"/dev/full", "inserted", "0"});
    EXPECT_EQ(result.output, console_text("Can't write file /dev/full\n")) << size;
    EXPECT_EQ(result.exit_code, -1) << size;
  }
}

TEST_F(BlockputRun, LeavesWhatDdLeaves) {
  const std::string dd = "/bin/dd";
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs dd";
  }
  // The rows cover a block inside the file, one that runs past its end, exactly one chunk (65535),
  // one byte more than a chunk (65536), and an empty mother file whose first 2000 bytes become a
  // gap.
  const struct {
    std::size_t mother_size;
    std::size_t inserted_size;
    std::size_t position;
    std::size_t count;
  } cases[] = {
      {4096, 512, 0, 512},           {4096, 512, 100, 300},         {4096, 70000, 4000, 70000},
      {100000, 65535, 12345, 65535}, {100000, 65536, 99999, 65536}, {0, 3000, 2000, 3000},
  };
  for (const auto& c : cases) {
    const std::string mother = pattern(c.mother_size, 6);
    write("inserted", pattern(c.inserted_size, 7));
    write("mother", mother);
    char position[32];
    char count[32];
    // blockput reads hexadecimal, dd decimal. The position is printed in small letters and the
    // count in capitals, so both kinds of digit are used.
    std::snprintf(position, sizeof position, "%zx", c.position);
    std::snprintf(count, sizeof count, "%zX", c.count);
    ASSERT_EQ(run({"mother", "inserted", position, count}).exit_code, 0);
    // Kept before the mother file is written again, since dd has to start from the same bytes
    // under the same name.
    const std::string ours = mother_after();

    write("mother", mother);
    // bs=1 makes seek and count mean bytes, and conv=notrunc keeps what lies behind the block;
    // without it dd would cut the mother file off.
    const ProgramResult by_dd =
        run_program(dd,
                    {"if=inserted", "of=mother", "bs=1", "seek=" + std::to_string(c.position),
                     "count=" + std::to_string(c.count), "conv=notrunc", "status=none"},
                    folder_.path());
    ASSERT_EQ(by_dd.exit_code, 0) << by_dd.errors;
    EXPECT_TRUE(ours == mother_after()) << position << " " << count;
  }
}

}  // namespace
