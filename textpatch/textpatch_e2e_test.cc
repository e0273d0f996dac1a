// Runs the built textpatch on small archives in temporary folders and checks its
// whole output, its exit code and every byte of the part files afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "game/base_file_list.h"
#include "journal/journal_format.h"
#include "platform/durable_file.h"
#include "platform/file_io.h"
#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/special_files.h"
#include "testing/test_folder.h"
#include "tools_version.h"

namespace {

const std::string TEXTPATCH = TEXTPATCH_PROGRAM;

// Starts the program in the archive's own folder, since textpatch finds its files by bare names in
// the working folder. A memory_limit of 0 is what the tests pass when they set none.
ProgramResult run_textpatch(const Archive& archive, const std::vector<std::string>& args = {},
                            std::uint64_t memory_limit = 0) {
  return run_program(TEXTPATCH, args, archive.folder().path(), memory_limit);
}

// What a run must print: each listed name's own lines, in list order.
std::string expected_output(const std::map<std::string, std::string>& base_files,
                            const std::map<std::string, std::string>& reports,
                            const std::string& stop_after = "") {
  std::string output;
  // Walks the same list as the program does, up to the entry with an empty name. A report takes
  // the place of all the lines of its name, so it must hold the Ok line too where one is due; a
  // name with a base file but no report is expected to give just that line, and every other name
  // the line for a base file that can't be opened.
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    const std::string text = name->text;
    const auto report = reports.find(text);
    if (report != reports.end()) {
      output += report->second;
    } else if (base_files.count(text) != 0) {
      output += "File " + text + "\t Ok\n";
    } else {
      output += "Can't open base file " + text + "\n";
    }
    // Compared after the name's lines are added: the name that stops the run still reports, and
    // nothing behind it does.
    if (text == stop_after) {
      break;
    }
  }
  return console_text(output);
}

// One run over a fresh archive. reports holds the lines of names that say more, or less, than the
// plain Ok line; writes holds each stretch of the part files that the run is to change, so an
// empty list asks for untouched part files; char_table is the content of the character table.
struct RunCase {
  const char* what;
  std::map<std::string, std::string> base_files;
  std::map<std::string, std::string> reports;
  std::vector<SlotWrite> writes;
  int exit_code;
  std::string char_table;
};

// Where the data of these entries begin can be read from the expected writes: entries 0, 1 and 4
// at bytes 2048, 4096 and 6144 of bigfile.000, entries 2 and 3 at bytes 2048 and 4096 of
// bigfile.001. A slot's position in the part file is that start plus the offset in the string id.
const char BASE_0[] = "r\\00000000.bse";
const char BASE_1[] = "r\\00000001.bse";
const char BASE_2[] = "r\\00000002.bse";
const char BASE_3[] = "r\\00000003.bse";
const char BASE_4[] = "r\\00000004.bse";

// Two records that show what counts as text. In the first the text stands on the marker's line and
// has no line feed in front; in the second it begins on the next line, and that line feed is part
// of the text. The one before [String_ID] is not. The slots touch: 0x1A4 + 0x20 is 0x1C4.
const std::string TEN_LINES =
    "[EngText]Open the door\n[RusText]Otkroi dver\n[String_ID]000001A4 00000020\n[>>>]\n"
    "[EngText]Close the door\n[RusText]\nZakroi\ndver\n[String_ID]000001C4 00000018\n[>>>]\n";

// Some rows have a less obvious outcome. xyzzy(41} becomes abccb{41} by the table, which maps each
// character of its second line to the one above it, and then abccbA, as escapes are looked for
// after the mapping. Slots of 0, 1 and 3 bytes are passed over without a word. The second
// overdraft says 4 because it counts characters before decoding: 9 + 3 - 8, although the decoded
// text is only one byte too long.
std::vector<RunCase> run_cases() {
  // The same ten lines with CR LF ends; both forms are expected to give the same slots, so a CR in
  // front of a line feed is not text.
  std::string crlf_ten_lines;
  for (char c : TEN_LINES) {
    crlf_ten_lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return {
      {"worked example of a slot",
       {{BASE_0, "[EngText]\n[RusText]\nHi{0A}Ok\n[String_ID]00000340 0000000C\n[>>>]\n"}},
       {},
       {{"bigfile.000", 2048 + 0x340,
         bytes({0x30, 0x0D, 0x0A, 0x48, 0x69, 0x0A, 0x4F, 0x6B, 0x0D, 0, 0, 0})}},
       0,
       "abc\nabc\n"},
      {"worked example of a base file, in both part files and both line ends",
       {{BASE_1, TEN_LINES}, {BASE_2, crlf_ten_lines}},
       {},
       {{"bigfile.000", 4096 + 0x1A4, slot("Otkroi dver", 0x20)},
        {"bigfile.000", 4096 + 0x1C4, slot("\nZakroi\ndver", 0x18)},
        {"bigfile.001", 2048 + 0x1A4, slot("Otkroi dver", 0x20)},
        {"bigfile.001", 2048 + 0x1C4, slot("\nZakroi\ndver", 0x18)}},
       0,
       "abc\nabc\n"},
      {"character table, escapes recognised after it",
       {{BASE_0, record("xyzzy(41}", "00000010 0000000A")}},
       {},
       {{"bigfile.000", 2048 + 0x10, slot("abccbA", 10)}},
       0,
       "abc{\nxyz(\n"},
      {"empty base file", {{BASE_4, ""}}, {}, {}, 0, "abc\nabc\n"},
      {"slot sizes and overdrafts",
       {{BASE_3, record("", "00000000 00000004") + record("", "00000010 00000000") +
                     record("", "00000020 00000001") + record("", "00000030 00000003") +
                     record("abc", "00000040 00000006") + record("abcd", "00000050 00000006") +
                     "[EngText]\n[RusText]\nABCD{0A}\n[String_ID]00000060 00000008\n[>>>]\n" +
                     record("{00}z", "00000070 00000006")}},
       {{BASE_3,
         "Overdraft!!! by 1\nabcd\nr\\00000003.bse\n"
         "Overdraft!!! by 4\n\nABCD{0A}\nr\\00000003.bse\n"
         "File r\\00000003.bse\t Ok\n"}},
       {{"bigfile.001", 4096 + 0x00, bytes({0x30, 0x0D, 0x0D, 0x00})},
        {"bigfile.001", 4096 + 0x40, slot("abc", 6)},
        {"bigfile.001", 4096 + 0x70, slot(std::string("\0z", 2), 6)}},
       0,
       "abc\nabc\n"},
      {"bad string id stops the base file; the next file opens the same part",
       {{BASE_0,
         "[EngText]\nOpen\n[RusText]\nA\n[String_ID]\n00000010\n[>>>]\n"
         "[EngText]\nShut\n[RusText]\nB\n[String_ID]\n00000020 00000006\n[>>>]\n"},
        {BASE_1, record("D", "00000040 00000006 the rest of the line is ignored")}},
       {{BASE_0, "Error string id parameters parsing\nLine 8"}},
       {{"bigfile.000", 4096 + 0x40, slot("D", 6)}},
       0,
       "abc\nabc\n"},
      {"end marker without line feed is held into the next file, the count goes on",
       {{BASE_0, "[EngText]\n[RusText]a\n[String_ID]00000000 00000004\n[>>>]"},
        {BASE_1, "[EngText]\n[RusText]b\n[String_ID]zz\n[>>>]\n"}},
       {{BASE_1, "Error string id parameters parsing\nLine 9"}},
       {{"bigfile.000", 2048, bytes({0x30, 0x0D, 'a', 0x0D})}},
       0,
       "abc\nabc\n"},
      {"an unlisted base file is never read",
       {{"r\\00000005.bse", record("x", "00000000 00000010")}},
       {},
       {},
       0,
       "abc\nabc\n"},
      {"slots against the directory and the ends of their part files",
       {{"r\\00000010.bse",  // entry 0x10 begins at sector 0, where the directory lies
         record("a", "00000000 00000004") + record("b", "00000283 00000004") +
             record("c", "00000284 00000004") + record("d", "00000000 FFFFFFFF")},
        {BASE_1,  // data from byte 4096 of bigfile.000, which ends at 16384
         record("e", "00002FFC 00000004") + record("f", "00002FFD 00000004") +
             record("g", "FFFFFFFF 00000004") + record("h", "00000010 10000000") +
             record("abcd", "00003000 00000006")}},
       {{"r\\00000010.bse",
         "Slot 00000000 00000004 of base file r\\00000010.bse would overwrite the archive "
         "directory\n"
         "Slot 00000283 00000004 of base file r\\00000010.bse would overwrite the archive "
         "directory\n"
         "Slot 00000000 FFFFFFFF of base file r\\00000010.bse would overwrite the archive "
         "directory\n"
         "File r\\00000010.bse\t Ok\n"},
        {BASE_1,
         "Slot 00002FFD 00000004 of base file r\\00000001.bse lies outside file bigfile.000\n"
         "Slot FFFFFFFF 00000004 of base file r\\00000001.bse lies outside file bigfile.000\n"
         "Slot 00000010 10000000 of base file r\\00000001.bse lies outside file bigfile.000\n"
         "Overdraft!!! by 1\nabcd\nr\\00000001.bse\n"
         "File r\\00000001.bse\t Ok\n"}},
       {{"bigfile.000", 0x284, bytes({0x30, 0x0D, 'c', 0x0D})},
        {"bigfile.000", 4096 + 0x2FFC, bytes({0x30, 0x0D, 'e', 0x0D})}},
       -1,
       "abc\nabc\n"},
      {"a slot written over again in one run holds the last text, also when that is the "
       "first one again",
       {{BASE_0, record("abc", "10 8") + record("xyz", "10 8") + record("abc", "10 8") +
                     record("de", "20 8") + record("fgh", "20 8")}},
       {},
       {{"bigfile.000", 2048 + 0x10, slot("abc", 8)}, {"bigfile.000", 2048 + 0x20, slot("fgh", 8)}},
       0,
       "abc\nabc\n"},
      {"an index past the directory",
       {{"r\\00000020.bse", record("x", "00000000 00000010")}, {BASE_0, record("y", "0 4")}},
       {{"r\\00000020.bse", "No dir entry for base file r\\00000020.bse\n"}},
       {{"bigfile.000", 2048, bytes({0x30, 0x0D, 'y', 0x0D})}},
       0,
       "abc\nabc\n"},
  };
}

TEST(TextpatchRun, PatchesSlotsAndReportsEachBaseFile) {
  for (const RunCase& c : run_cases()) {
    Archive archive;
    archive.write_char_table(c.char_table);
    archive.add_base_files(c.base_files);
    const ProgramResult result = run_textpatch(archive);
    EXPECT_EQ(result.output, expected_output(c.base_files, c.reports)) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    // Not tied to the Ok line: overdrafts and a bad string id still end with 0, while a slot
    // refused for its place gives -1 even though its base file prints Ok.
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    archive.expect_parts_hold(c.writes, c.what);
  }
}

TEST(TextpatchRun, WithoutBaseFilesReportsEveryListedName) {
  Archive archive;
  const ProgramResult result = run_textpatch(archive);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, expected_output({}, {}));
  // One line for each listed name. expected_output walks the same list as the program, so it would
  // agree with a list that has lost entries; the fixed count would not.
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 8399);
  archive.expect_parts_hold({}, "no base files");
}

TEST(TextpatchRun, StopsWithoutItsTableOrDirectory) {
  const char* const table_missing = "Can't open char_tab file pltab.txt\nCan't open charTab\n";
  const char* const not_the_game_folder = "Can't open dir file bigfile.000\n";
  const char* const hint =
      "There is no bigfile.000 here: this does not look like the game folder\n";
  // Each case breaks what the run needs before its first base file. With both files gone only the
  // directory is named, as the folder check comes before the table is read, and the hint goes to
  // standard error so that the line on standard output stays as scripts know it.
  const struct {
    const char* what;
    std::vector<const char*> removed;
    std::string directory;  // replaces bigfile.000 when not empty
    const char* output;
    const char* errors = "";
  } cases[] = {
      {"no table", {"pltab.txt"}, "", table_missing},
      {"no table, no directory", {"pltab.txt", "bigfile.000"}, "", not_the_game_folder, hint},
      {"no directory", {"bigfile.000"}, "", not_the_game_folder, hint},
      {"directory cut short",
       {},
       word(3) + std::string(20, '\0'),
       "Can't read dir file bigfile.000\n"},
      {"directory too short for its count", {}, "\x05", "Can't read dir file bigfile.000\n"},
  };
  for (const auto& c : cases) {
    Archive archive;
    // Gives the run something to patch: were it to go on past the failure, the base file's own
    // line would appear in the output.
    archive.add_base_files({{BASE_0, record("abc", "10 8")}});
    for (const char* name : c.removed) {
      archive.remove(name);
    }
    // The replacements leave a file under the directory's name, so the folder check passes and the
    // failure comes from reading the directory.
    if (!c.directory.empty()) {
      write_file_bytes(archive.folder().file("bigfile.000"), c.directory);
    }
    const ProgramResult result = run_textpatch(archive);
    EXPECT_EQ(result.output, console_text(c.output)) << c.what;
    EXPECT_EQ(result.exit_code, -1) << c.what;
    EXPECT_EQ(result.errors, console_text(c.errors)) << c.what;
  }
}

TEST(TextpatchRun, MissingPartFileEndsTheRunAndKeepsEarlierSlots) {
  auto first_sectors = default_first_sectors();
  // A part file holds 76800 sectors, so sector 153600 is the first of part 2.
  first_sectors[0x0E] = 2 * 76800;  // in bigfile.002, which is not there
  Archive archive(first_sectors);
  const std::map<std::string, std::string> base_files = {
      {BASE_0, record("abc", "10 8")},
      {"r\\0000000E.bse", record("lost", "10 8")},
      {"r\\00000012.bse", record("never", "10 8")}};
  archive.add_base_files(base_files);
  const ProgramResult result = run_textpatch(archive);
  EXPECT_EQ(result.exit_code, -1);
  // The report ends the expected output: bigfile.000 keeps the slot of entry 0, which came before,
  // and entry 0x12, though it has a base file, is never reached.
  EXPECT_EQ(result.output,
            expected_output(base_files, {{"r\\0000000E.bse", "Can't create file bigfile.002\n"}},
                            "r\\0000000E.bse"));
  EXPECT_FALSE(file_exists(archive.folder().file("bigfile.002"))) << "opened, never created";
  archive.expect_parts_hold({{"bigfile.000", 2048 + 0x10, slot("abc", 8)}}, "missing part");
}

TEST(TextpatchRun, FilesHeldByAnotherWriterAreNotOpened) {
  // The two files are met at different moments. bigfile.000 is opened for the directory, so its
  // run ends before any base file; bigfile.001 is opened only when entry 2 needs it, after the
  // lines for entries 0 and 1.
  for (const char* held : {"bigfile.000", "bigfile.001"}) {
    Archive archive;
    archive.add_base_files({{BASE_2, record("abc", "10 8")}});
    const FileHandle writer =
        open_existing_file(archive.folder().file(held), FileAccess::ReadWrite);
    ASSERT_NE(writer, INVALID_FILE_HANDLE);
    const ProgramResult result = run_textpatch(archive);
    close_file(writer);
    EXPECT_EQ(result.exit_code, -1) << held;
    if (std::string(held) == "bigfile.000") {
      EXPECT_EQ(result.output,
                console_text("Can't open dir file bigfile.000: another program is using it\n"));
    } else {
      EXPECT_EQ(result.output,
                expected_output({}, {{BASE_2, "Can't create file bigfile.001\n"}}, BASE_2));
    }
    archive.expect_parts_hold({}, held);
  }
}

TEST(TextpatchRun, APartFileThatIsNoRegularFileHasNoRoom) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs Unix devices and FIFOs";
  }
  for (const char* kind : {"device", "FIFO"}) {
    Archive archive;
    const std::string part1 = archive.folder().file("bigfile.001");
    std::filesystem::remove(part1);
    // Both kinds can stand under the part file's name without having a size to fit a slot in.
    // /dev/full also opens for writing and then refuses every write, so a slot that got as far as
    // being written would fail there instead of giving the expected line.
    if (std::string(kind) == "device") {
      std::filesystem::create_symlink("/dev/full", part1);
    } else {
      ASSERT_TRUE(make_fifo(part1));
    }
    const std::map<std::string, std::string> base_files = {
        {BASE_2, record("abc", "10 8") + record("def", "20 8")}, {BASE_4, record("ghi", "10 8")}};
    archive.add_base_files(base_files);
    const ProgramResult result = run_textpatch(archive);
    EXPECT_EQ(result.exit_code, -1) << kind;
    EXPECT_EQ(result.output,
              expected_output(base_files,
                              {{BASE_2,
                                "Slot 00000010 00000008 of base file r\\00000002.bse lies outside "
                                "file bigfile.001\n"
                                "Slot 00000020 00000008 of base file r\\00000002.bse lies outside "
                                "file bigfile.001\n"
                                "File r\\00000002.bse\t Ok\n"}}))
        << kind;
    EXPECT_EQ(read_file_range(archive.folder().file("bigfile.000"), 6144 + 0x10, 8), slot("ghi", 8))
        << "the walk goes on after the refused slots";
  }
}

TEST(TextpatchRun, NamesThatAreNoRegularFilesReadAsMissingAndNeverWait) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs FIFOs";
  }
  const std::string table_missing = "Can't open char_tab file pltab.txt\nCan't open charTab\n";
  const struct {
    const char* what;
    const char* name;
    bool fifo;  // else a folder
    std::string output;
    int exit_code;
  } cases[] = {
      {"FIFO as table", "pltab.txt", true, table_missing, -1},
      {"folder as table", "pltab.txt", false, table_missing, -1},
      {"FIFO as directory", "bigfile.000", true, "Can't open dir file bigfile.000\n", -1},
  };
  for (const auto& c : cases) {
    Archive archive;
    const std::string path = archive.folder().file(c.name);
    // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody
    // does here: a run that opened it that way would hang instead of reporting the name as
    // missing.
    std::filesystem::remove(path);
    if (c.fifo) {
      ASSERT_TRUE(make_fifo(path));
    } else {
      std::filesystem::create_directory(path);
    }
    const ProgramResult result = run_textpatch(archive);
    EXPECT_EQ(result.output, console_text(c.output)) << c.what;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
  }

  Archive archive;
  // The folder for entry 1 comes first because creating it also creates r, where the FIFO for
  // entry 0 is then made.
  std::filesystem::create_directories(archive.folder().file("r/00000001.bse"));
  ASSERT_TRUE(make_fifo(archive.folder().file("r/00000000.bse")));
  const std::map<std::string, std::string> base_files = {{BASE_2, record("abc", "10 8")}};
  archive.add_base_files(base_files);
  const ProgramResult result = run_textpatch(archive);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, expected_output(base_files, {}))
      << "a FIFO and a folder as base files read as missing ones";
  archive.expect_parts_hold({{"bigfile.001", 2048 + 0x10, slot("abc", 8)}}, "special base files");
}

TEST(TextpatchRun, LostStandardOutputEndsWithFailure) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a device that refuses every write";
  }
  Archive archive;
  archive.add_base_files({{BASE_0, record("abc", "10 8")}});
  // With -c the shell takes the argument after the script as $0, here the program's path. exec
  // puts the program in the shell's place, so the exit code is the program's own. Writes to
  // /dev/full fail as on a full disk, which makes the output a lost one.
  const ProgramResult result =
      run_program("/bin/sh", {"-c", "exec \"$0\" >/dev/full", TEXTPATCH}, archive.folder().path());
  EXPECT_EQ(result.errors, "textpatch: can't write to standard output\n");
  EXPECT_EQ(result.exit_code, -1);
  archive.expect_parts_hold({{"bigfile.000", 2048 + 0x10, slot("abc", 8)}}, "the work is done");

  // A run that stops at a missing part file has lost its messages too.
  Archive stopping(std::map<std::uint32_t, std::uint32_t>{{0, 2 * 76800}});
  // Sector 153600 puts entry 0 into bigfile.002, which the archive does not have, so the run stops
  // at its first base file.
  stopping.add_base_files({{BASE_0, record("abc", "10 8")}});
  const ProgramResult stopped =
      run_program("/bin/sh", {"-c", "exec \"$0\" >/dev/full", TEXTPATCH}, stopping.folder().path());
  EXPECT_EQ(stopped.errors, "textpatch: can't write to standard output\n");
  EXPECT_EQ(stopped.exit_code, -1);
}

TEST(TextpatchRun, WritesSlotsAbove4GiB) {
  auto first_sectors = default_first_sectors();
  // The last sector of bigfile.000: 76799 * 2048 is 157284352. With the largest offset a string id
  // can hold, the slot starts at 4452251647, beyond what 32 bits can count.
  first_sectors[0] = 76799;
  Archive archive(first_sectors);
  const std::string part0 = archive.folder().file("bigfile.000");
  const std::uint64_t position = 157284352ull + 0xFFFFFFFFull;
  ASSERT_EQ(position, 4452251647ull);
  // Leaves 16 bytes from the slot's start: the slot of 4 fits, while the slot of 0x11, which is
  // 17, is one byte too long and makes the run end with -1.
  set_file_size(part0, position + 16);
  archive.add_base_files(
      {{BASE_0, record("", "FFFFFFFF 00000004") + record("", "FFFFFFFF 00000011")}});
  const ProgramResult result = run_textpatch(archive);
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_EQ(result.output,
            expected_output({{BASE_0, ""}}, {{BASE_0,
                                              "Slot FFFFFFFF 00000011 of base file r\\00000000.bse "
                                              "lies outside file bigfile.000\n"
                                              "File r\\00000000.bse\t Ok\n"}}));
  // Starts two bytes early to show that nothing in front of the slot changed: two zero bytes, the
  // four bytes of an empty text's slot, two zero bytes behind.
  EXPECT_EQ(read_file_range(part0, position - 2, 8), bytes({0, 0, 0x30, 0x0D, 0x0D, 0, 0, 0}));
  EXPECT_EQ(read_file_range(part0, position - 4294967296ull - 2, 8), std::string(8, '\0'))
      << "nothing lands where a 32-bit position would wrap to";
}

// GCC announces the sanitizer with a macro, Clang through __has_feature. The feature test sits in
// an #if of its own, since a compiler without __has_feature could not parse it in the same
// condition.
bool built_with_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(TextpatchRun, WritesASlotLargerThanItsMemory) {
  if (built_with_address_sanitizer()) {
    GTEST_SKIP() << "the sanitizer's own memory does not fit under the limit";
  }
  if (!memory_limit_supported()) {
    GTEST_SKIP() << "programs can't be held under a memory limit here";
  }
  // Half as large again as the 64 MiB the run may use, so a run that built the slot in memory
  // could not succeed.
  constexpr std::uint32_t LARGE_SLOT = 0x6000000;  // 96 MiB
  Archive archive;
  const std::string part1 = archive.folder().file("bigfile.001");
  // The file ends exactly where the large slot does, so that slot just fits and any byte more
  // would make the file grow. The second slot, of nearly 4 GiB, lies outside and must be refused
  // without memory being taken for it.
  set_file_size(part1, 4096 + 0x10 + LARGE_SLOT);
  const std::map<std::string, std::string> base_files = {
      {BASE_3, record("abc", "10 06000000") + record("def", "20 FFFFFF00")}};
  archive.add_base_files(base_files);
  const ProgramResult result = run_textpatch(archive, {}, 64ull << 20);
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_EQ(result.output,
            expected_output(base_files, {{BASE_3,
                                          "Slot 00000020 FFFFFF00 of base file r\\00000003.bse "
                                          "lies outside file bigfile.001\n"
                                          "File r\\00000003.bse\t Ok\n"}}));
  EXPECT_EQ(read_file_range(part1, 4096 + 0x10, 8), slot("abc", 8));
  EXPECT_EQ(read_file_range(part1, 4096 + 0x10 + LARGE_SLOT - 8, 8), std::string(8, '\0'));
  EXPECT_EQ(std::filesystem::file_size(part1), 4096 + 0x10 + LARGE_SLOT) << "never grows";
}

// Base files as hand-editing leaves them, for the fault test.
class DamagedBaseFiles {
 public:
  struct Slot {
    std::uint64_t offset;
    std::uint64_t length;
  };

  // A base file of valid and damaged records; every slot that any of its
  // string ids names goes into slots.
  std::string make(bool with_unreachable_slot, std::vector<Slot>& slots) {
    std::string file;
    const int pieces = 3 + static_cast<int>(next() % 6);
    for (int i = 0; i < pieces; ++i) {
      const std::uint32_t offset = next() % 4000;
      const std::uint32_t length = 4 + next() % 40;
      // Noted before the kind of damage is chosen, so the list may name slots that are never
      // written. That does no harm to the test, which asks only that nothing outside the list
      // changes.
      slots.push_back({offset, length});
      char id[40];
      std::snprintf(id, sizeof id, "%08X %08X", offset, length);
      const std::string text = random_text();
      // Ten kinds of damage; 10 and 11 fall to the default, so about one piece in six is a valid
      // record.
      switch (next() % 12) {
        case 0:  // CR LF line ends and a lone CR in the text
          file += "[EngText]x\r\n[RusText]" + text + "\ra\r\n[String_ID]" + id + "\r\n[>>>]\r\n";
          break;
        case 1:  // end-of-text byte, then bytes never read
          file += record(text, id) + "\x1A" + record("unread", "00000000 00000100");
          break;
        case 2:  // no record end
          file += "[EngText]\n[RusText]" + text + "\n[String_ID]" + id + "\n";
          break;
        case 3:  // no translation marker
          file += "[EngText]\n" + text + "\n[String_ID]" + id + "\n[>>>]\n";
          break;
        case 4:  // markers in the wrong order
          file += "[String_ID]" + std::string(id) + "\n[RusText]" + text + "\n[EngText]\n[>>>]\n";
          break;
        case 5:  // blank lines everywhere
          file +=
              "\n[EngText]\n\n[RusText]\n\n" + text + "\n\n[String_ID]\n\n" + id + "\n\n[>>>]\n\n";
          break;
        case 6:  // an overlong line
          file += record(std::string(70000, 'L') + text, id);
          break;
        case 7:  // a string id that does not hold two numbers
          file += record(text, "zz 10");
          break;
        case 8:  // a huge slot, and a slot far past the entry's data
          file += record(text, "00000100 00100000") + record(text, "7FFFFF00 00000010");
          slots.push_back({0x100, 0x100000});
          slots.push_back({0x7FFFFF00, 0x10});
          break;
        case 9:  // a slot of nearly 4 GiB, refused without taking memory for it
          // This slot is not put into slots, so a byte written for it outside the listed ones
          // would fail the test. Without a memory limit the piece adds nothing.
          if (with_unreachable_slot) {
            file += record(text, "00000000 FFFFFFF0");
          }
          break;
        default:
          file += record(text, id);
          break;
      }
    }
    // About one file in three loses its last line feed, which can leave an end marker without one
    // in front of the next base file.
    if (next() % 3 == 0 && !file.empty() && file.back() == '\n') {
      file.pop_back();  // no line feed at the end
    }
    return file;
  }

 private:
  // A linear congruential generator with a fixed start, so every run of the test builds the same
  // files and a failure can be repeated. The low bits of such a generator repeat after few steps,
  // hence the shift. An added or removed call changes everything generated after it.
  std::uint32_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }

  std::string random_text() {
    // Braces, digits, line feeds and brackets among the letters make whole escapes, broken ones
    // and stray marker pieces come up by chance. The - 1 keeps the string's closing zero byte from
    // being chosen.
    static const char characters[] = "abcdefghij {}0A\n[]>";
    std::string text;
    const std::uint32_t length = next() % 30;
    for (std::uint32_t i = 0; i < length; ++i) {
      text += characters[next() % (sizeof characters - 1)];
    }
    return text;
  }

  std::uint32_t state_ = 2026;
};

TEST(TextpatchRun, DamagedBaseFilesChangeNothingOutsideTheirSlots) {
  Archive archive;
  const std::map<std::uint32_t, std::uint32_t> first_sectors = default_first_sectors();
  DamagedBaseFiles damaged;
  // Under a memory limit a slot of nearly 4 GiB can be refused instead of written.
  const bool limited = memory_limit_supported() && !built_with_address_sanitizer();
  std::map<std::string, std::vector<std::pair<std::uint64_t, std::uint64_t>>> allowed;
  std::map<std::string, std::string> base_files;
  // The indexes run past the directory's last entry, so that base files without an entry are tried
  // too.
  for (std::uint32_t index = 0; index <= 0x23; ++index) {
    std::vector<DamagedBaseFiles::Slot> slots;
    const std::string name = base_file_name(index).text;
    base_files[name] = damaged.make(limited, slots);
    if (name == BASE_3) {
      // A clean base file among them keeps its slot exactly: the last one
      // written into bigfile.001.
      base_files[name] = record("clean", "00000010 00000008");
      slots = {{0x10, 8}};
    }
    if (index >= ENTRY_COUNT) {
      continue;  // past the directory: nothing may be written for it
    }
    const auto found = first_sectors.find(index);
    // An entry without a sector of its own in the map counts as starting at sector 0, where the
    // directory lies. From sector 76800 on the data is in bigfile.001, and the remainder times
    // 2048 is the start within that part.
    const std::uint32_t sector = found == first_sectors.end() ? 0 : found->second;
    const std::string part = sector >= 76800 ? "bigfile.001" : "bigfile.000";
    const std::uint64_t entry = (sector % 76800) * 2048ull;
    for (const auto& slot : slots) {
      allowed[part].push_back({entry + slot.offset, entry + slot.offset + slot.length});
    }
  }
  archive.add_base_files(base_files);
  std::map<std::string, std::string> before;
  for (const char* part : {"bigfile.000", "bigfile.001"}) {
    before[part] = read_file_bytes(archive.folder().file(part));
  }

  const ProgramResult result = run_textpatch(archive, {}, limited ? 512ull << 20 : 0);
  EXPECT_EQ(result.exit_code, -1) << "slots past the ends of their part files are refused";
  EXPECT_NE(result.output.find("lies outside file bigfile.00"), std::string::npos);
  EXPECT_EQ(result.errors, "");
  const std::string last = console_text("Can't open base file r\\00002F56.bse\n");
  ASSERT_GE(result.output.size(), last.size());
  EXPECT_EQ(result.output.substr(result.output.size() - last.size()), last)
      << "the whole list is walked";
  EXPECT_EQ(result.output.find("Can't write"), std::string::npos);

  for (const auto& part : before) {
    const std::string path = archive.folder().file(part.first);
    const auto& ranges = allowed[part.first];
    const auto inside_a_slot = [&ranges](std::uint64_t position) {
      for (const auto& range : ranges) {
        if (position >= range.first && position < range.second) {
          return true;
        }
      }
      return false;
    };
    const std::string after = read_file_bytes(path);
    // Checked first, because the bytes are then compared by index and a grown or cut file would
    // make that meaningless.
    ASSERT_EQ(after.size(), part.second.size()) << part.first << " never grows";
    for (std::size_t i = 0; i < after.size(); ++i) {
      const char old_byte = i < part.second.size() ? part.second[i] : '\0';
      if (after[i] != old_byte) {
        ASSERT_TRUE(inside_a_slot(i)) << part.first << " changed at " << i << " outside every slot";
      }
    }
  }
  EXPECT_EQ(read_file_range(archive.folder().file("bigfile.001"), 4096 + 0x10, 8),
            slot("clean", 8));
}

TEST(TextpatchRun, OverdraftWaitsForAKeyOnTheTerminal) {
  if (!TerminalProgram::supported()) {
    GTEST_SKIP() << "programs can't be given a terminal here";
  }
  Archive archive;
  archive.add_base_files({{BASE_0, record("abcd", "10 6") + record("ok", "20 6")}});
  TerminalProgram program(TEXTPATCH, archive.folder().path());
  // A terminal shows each line feed as CR LF, hence the form of this text.
  const std::string overdraft = "Overdraft!!! by 1\r\nabcd\r\nr\\00000000.bse\r\n";
  EXPECT_NE(program.read_until(overdraft, 20).find(overdraft), std::string::npos);
  // The run holds until a key comes: the base file's closing line does not appear.
  EXPECT_EQ(program.read_until("File r\\00000000.bse", 1).find("File"), std::string::npos);
  EXPECT_FALSE(program.has_ended());
  program.type('k');
  // An overdraft is no failure: its slot stays as it was, the next one is written, and the run
  // ends with 0.
  EXPECT_EQ(program.wait(), 0);
  const std::string shown = program.shown();
  EXPECT_NE(shown.find(overdraft + "File r\\00000000.bse\t Ok\r\n"), std::string::npos)
      << "the key is not echoed";
  EXPECT_NE(shown.find("Can't open base file r\\00002F56.bse\r\n"), std::string::npos);
  archive.expect_parts_hold({{"bigfile.000", 2048 + 0x20, slot("ok", 6)}}, "terminal");
}

}  // namespace

namespace {

const char JOURNAL[] = "textpatch.undo";

ProgramResult run_undo(const Archive& archive) {
  return run_textpatch(archive, {"--undo"});
}

// Runs textpatch over the base files, which replace those of an earlier run,
// and checks that the run reports and ends as without a journal.
void run_with(Archive& archive, const std::map<std::string, std::string>& base_files,
              const std::string& what, const std::map<std::string, std::string>& reports = {}) {
  // Without this the base files of an earlier run would still be there, be patched again and print
  // Ok lines that expected_output does not know of.
  std::filesystem::remove_all(archive.folder().file("r"));
  archive.add_base_files(base_files);
  const ProgramResult result = run_textpatch(archive);
  EXPECT_EQ(result.output, expected_output(base_files, reports)) << what;
  EXPECT_EQ(result.exit_code, 0) << what;
}

std::uint64_t journal_size(const Archive& archive) {
  return std::filesystem::file_size(archive.folder().file(JOURNAL));
}

bool starts_with(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// Base files whose slots meet each other within a run and across runs, in
// both part files, with texts that grow and shrink from run to run.
std::vector<std::map<std::string, std::string>> changing_runs() {
  // The slots overlap. Entry 0 starts at 2048, so its slot at 0x7F8 covers bytes 4088 to 4103 and
  // reaches into the data of entry 1, which starts at 4096. Run two takes 0x10 to 0x1F where run
  // one took 0x10 to 0x17; run three repeats run two without a change; run four shifts the slots
  // again and adds entry 4, which no earlier run touched.
  return {
      {{BASE_0, record("abc", "10 8") + record("longer text", "20 10") + record("x", "7F8 10")},
       {BASE_1, record("first", "0 8")},
       {BASE_2, record("part one", "10 10")}},
      {{BASE_0, record("abcdefg", "10 10") + record("s", "24 6") + record("y", "7F8 10")},
       {BASE_1, record("second", "4 A")}},
      {{BASE_0, record("abcdefg", "10 10") + record("s", "24 6") + record("y", "7F8 10")},
       {BASE_1, record("second", "4 A")}},
      {{BASE_0, record("ab", "12 8") + record("longer still", "1C 10")},
       {BASE_2, record("two", "14 10")},
       {BASE_4, record("far", "0 20")}},
  };
}

TEST(TextpatchUndo, GivesBackEveryByteOfChangingRuns) {
  Archive archive;
  for (const auto& base_files : changing_runs()) {
    run_with(archive, base_files, "run");
  }
  // One undo takes back all four runs: it must give each byte what it held before the first run
  // that touched it, not what the run before the last left there.
  const ProgramResult undo = run_undo(archive);
  EXPECT_EQ(undo.exit_code, 0);
  EXPECT_TRUE(starts_with(undo.output, "Gave back ")) << undo.output;
  EXPECT_EQ(std::count(undo.output.begin(), undo.output.end(), '\n'), 1);
  archive.expect_parts_hold({}, "undo");
  EXPECT_FALSE(file_exists(archive.folder().file(JOURNAL)));

  const ProgramResult again = run_undo(archive);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.output, console_text("Nothing to undo\n"));
}

TEST(TextpatchUndo, JournalStaysSmallOverRepeatedRuns) {
  Archive archive;
  const auto runs = changing_runs();
  // The two base files take turns: from the third run on, each run leaves
  // the journal as large as the run two before it did.
  std::vector<std::uint64_t> sizes;
  for (int i = 0; i < 8; ++i) {
    run_with(archive, runs[static_cast<std::size_t>(i % 2)], "run");
    sizes.push_back(journal_size(archive));
    // The third size is not compared with the first: by then the journal also covers bytes that
    // run two alone wrote, such as 0x18 to 0x1F of entry 0.
    if (i >= 3) {
      EXPECT_EQ(sizes[static_cast<std::size_t>(i)], sizes[static_cast<std::size_t>(i - 2)])
          << "run " << i;
    }
  }
  ASSERT_EQ(run_undo(archive).exit_code, 0);
  archive.expect_parts_hold({}, "undo after repeated runs");
}

// A run in three groups: each overdraft shows what came before it first.
const std::map<std::string, std::string> GROUPED_RUN = {
    {BASE_0, record("one", "10 8") + record("too long for it", "20 6") + record("two", "2C 8") +
                 record("way too long", "40 6") + record("three", "50 8")},
    {BASE_2, record("four", "10 8")}};
const std::map<std::string, std::string> GROUPED_RUN_REPORTS = {
    {BASE_0,
     "Overdraft!!! by 12\ntoo long for it\nr\\00000000.bse\n"
     "Overdraft!!! by 9\nway too long\nr\\00000000.bse\nFile r\\00000000.bse\t Ok\n"}};
// Its slots cut across those of GROUPED_RUN: 0x14 to 0x1B meets 0x10 to 0x17, 0x30 to 0x37 meets
// 0x2C to 0x33, and 0x50 is the same slot in both. The grouped run therefore works on places for
// which the journal already holds originals.
const std::map<std::string, std::string> EARLIER_RUN = {
    {BASE_0, record("uno", "14 8") + record("dos", "30 8") + record("tres", "50 8")}};

TEST(TextpatchUndo, NoVariableOfTheEnvironmentStopsARunOrAnUndo) {
  // Runs and undos cut at every moment are tried with the crash layer; the
  // programs themselves have no stop for tests.
  for (const char* stop : {"flushes 1", "writes 1"}) {
    Archive archive;
    run_with(archive, EARLIER_RUN, "earlier run");
    std::filesystem::remove_all(archive.folder().file("r"));
    // Set only after the earlier run, so the variable is there for the grouped run and the undo.
    // run_with checks the full report and an exit code of 0, which a run cut short could not give.
    set_program_environment("TEXTPATCH_TEST_STOP_AFTER", stop);
    run_with(archive, GROUPED_RUN, "run", GROUPED_RUN_REPORTS);
    const ProgramResult undo = run_undo(archive);
    set_program_environment("TEXTPATCH_TEST_STOP_AFTER", "");
    EXPECT_EQ(undo.exit_code, 0) << stop << ": " << undo.output;
    archive.expect_parts_hold({}, stop);
  }
}

TEST(TextpatchUndo, LeavesASlotThatSomethingElseChanged) {
  Archive archive;
  run_with(archive, {{BASE_0, record("abc", "10 8") + record("def", "40 8")}}, "run");
  const std::string part0 = archive.folder().file("bigfile.000");
  std::string changed = read_file_bytes(part0);
  // Overwrites the second and third bytes of the slot at 0x40, which starts at 2048 + 0x40, or
  // 0x840, the number the report gives. The first byte stays, so the change has to be noticed
  // inside the slot.
  changed.replace(2048 + 0x41, 2, "XY");
  write_file_bytes(part0, changed);

  const std::string report =
      "Slot 00000840 of file bigfile.000 was changed since textpatch wrote it: left as it is\n";
  std::string foreign = slot("def", 8);
  foreign.replace(1, 2, "XY");
  const std::string journal = read_file_bytes(archive.folder().file(JOURNAL));
  // Tried twice, since a refused undo must leave the part files and the journal ready for the next
  // one: the second answer has to equal the first.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ProgramResult undo = run_undo(archive);
    EXPECT_EQ(undo.output,
              console_text(report + "Nothing was given back; textpatch --undo --keep-changed "
                                    "gives back the rest and leaves those slots as they are\n"));
    EXPECT_EQ(undo.exit_code, -1);
    archive.expect_parts_hold(
        {{"bigfile.000", 2048 + 0x10, slot("abc", 8)}, {"bigfile.000", 2048 + 0x40, foreign}},
        "nothing given back");
    EXPECT_EQ(read_file_bytes(archive.folder().file(JOURNAL)), journal) << "journal kept";
  }

  // With --keep-changed the untouched slot is given back, 8 bytes, while the changed one keeps its
  // foreign bytes. That counts as a full undo: it ends with 0 and the journal goes.
  const ProgramResult keep = run_textpatch(archive, {"--undo", "--keep-changed"});
  EXPECT_EQ(keep.output, console_text(report + "Gave back 8 bytes in 1 slots\n"));
  EXPECT_EQ(keep.exit_code, 0);
  archive.expect_parts_hold({{"bigfile.000", 2048 + 0x40, foreign}}, "changed slot kept");
  EXPECT_FALSE(file_exists(archive.folder().file(JOURNAL))) << "the changed slot was dropped";
}

TEST(TextpatchUndo, ASlotChangedBeforeARunIsNewGround) {
  Archive archive;
  const std::map<std::string, std::string> base_files = {
      {BASE_0, record("abc", "10 8") + record("def", "40 8")}};
  run_with(archive, base_files, "first run");
  const std::string part0 = archive.folder().file("bigfile.000");
  std::string changed = read_file_bytes(part0);
  changed.replace(2048 + 0x10, 8, "FOREIGN!");
  write_file_bytes(part0, changed);
  run_with(archive, base_files, "run after the change");
  archive.expect_parts_hold(
      {{"bigfile.000", 2048 + 0x10, slot("abc", 8)}, {"bigfile.000", 2048 + 0x40, slot("def", 8)}},
      "the run writes the slot again");

  const ProgramResult undo = run_undo(archive);
  EXPECT_EQ(undo.exit_code, 0) << undo.output;
  // The two slots end differently. The one at 0x40 gets back what it held before the first run;
  // the one at 0x10 gets FOREIGN!, which the second run found there, and not what it held before
  // the first.
  archive.expect_parts_hold({{"bigfile.000", 2048 + 0x10, "FOREIGN!"}},
                            "what the slot held before the run is its original");
}

// A run over a slot that holds its text from an earlier run writes another
// text there, then the first one again: the slot holds the first text.
TEST(TextpatchUndo, ASlotWrittenOverAndBackHoldsTheLastText) {
  const std::string before = record("q", "20 8");
  const std::string first = record("abc", "30 8");
  const std::string other = record("xyz", "30 8");
  const struct {
    const char* what;
    std::string between;
    std::string report;
  } cases[] = {
      {"an overdraft sends the other text out before the first comes back",
       record("way too long", "40 6"), "Overdraft!!! by 9\nway too long\nr\\00000000.bse\n"},
      {"a slot before it, which holds its text, comes between", before, ""},
  };
  // The last text equals what the slot held when the second run began, so a run that compared it
  // only with that state would leave xyz in place. It has to be compared with what this run has
  // already sent there.
  for (const auto& c : cases) {
    Archive archive;
    run_with(archive, {{BASE_0, before + first}}, "first run");
    run_with(archive, {{BASE_0, other + c.between + first}}, c.what,
             {{BASE_0, c.report + "File r\\00000000.bse\t Ok\n"}});
    archive.expect_parts_hold(
        {{"bigfile.000", 2048 + 0x20, slot("q", 8)}, {"bigfile.000", 2048 + 0x30, slot("abc", 8)}},
        c.what);
    ASSERT_EQ(run_undo(archive).exit_code, 0) << c.what;
    archive.expect_parts_hold({}, c.what);
  }
}

// A slot changed by hand, then a run that writes over part of it or of its
// neighbour: the undo names the changed slot and nothing else, and with
// --keep-changed leaves that slot as the hand left it and gives back the rest.
TEST(TextpatchUndo, KeepsOnlyTheSlotSomethingElseChanged) {
  const std::string refused =
      "Nothing was given back; textpatch --undo --keep-changed gives back the rest and leaves "
      "those slots as they are\n";
  const std::string named =
      "Slot 00000810 of file bigfile.000 was changed since textpatch wrote it: left as it is\n";
  // All cases start from a slot of 32 bytes at 0x10. In the second, run two's slot from 0x14 to
  // 0x33 is given back as one piece of 32 bytes. In the third, the slot from 0x20 to 0x27 splits
  // the changed one, so its two remains are named, at 0x810 and 0x828, and only the 8 bytes
  // between are given back. In the last, the neighbour from 0x20 to 0x3F is given back whole.
  const struct {
    const char* what;
    std::string run_1;  // after it, the byte at 0x12 is changed by hand
    std::string run_2;  // empty: no second run
    std::string names;
    std::string gave_back;
  } cases[] = {
      {"no run after the change", record("a text of run one", "10 20"), "", named,
       "Gave back 0 bytes in 0 slots\n"},
      {"the slot moved a few bytes on", record("a text of run one", "10 20"),
       record("run two", "14 20"), named, "Gave back 32 bytes in 1 slots\n"},
      {"the slot dropped, a slot inside it", record("a text of run one", "10 20"),
       record("in", "20 8"),
       named + "Slot 00000828 of file bigfile.000 was changed since textpatch wrote it: left as "
               "it is\n",
       "Gave back 8 bytes in 1 slots\n"},
      {"a neighbour overlaps it in the same run",
       record("a text of run one", "10 20") + record("the neighbour", "20 20"), "", named,
       "Gave back 32 bytes in 1 slots\n"},
  };
  for (const auto& c : cases) {
    Archive archive;
    const std::string part0 = archive.folder().file("bigfile.000");
    const std::string original = read_file_bytes(part0);
    run_with(archive, {{BASE_0, c.run_1}}, c.what);
    std::string bytes = read_file_bytes(part0);
    // Taken before the hand's change; index 2 of it is the byte at 0x12 that is changed next and
    // set again in changed_slot below.
    const std::string kept = bytes.substr(2048 + 0x10, 0x10);  // the changed slot's first half
    bytes[2048 + 0x12] = '#';
    write_file_bytes(part0, bytes);
    const std::string before_run_2 = bytes;
    if (!c.run_2.empty()) {
      run_with(archive, {{BASE_0, c.run_2}}, c.what);
    }
    const ProgramResult undo = run_undo(archive);
    EXPECT_EQ(undo.output, console_text(c.names + refused)) << c.what;
    EXPECT_EQ(undo.exit_code, -1) << c.what;

    const ProgramResult keep = run_textpatch(archive, {"--undo", "--keep-changed"});
    EXPECT_EQ(keep.output, console_text(c.names + c.gave_back)) << c.what;
    EXPECT_EQ(keep.exit_code, 0) << c.what;
    // The changed slot as the hand left it; every other byte as before run 1,
    // but where a later run took what the changed slot held as its original.
    std::string changed_slot = kept;
    changed_slot[2] = '#';
    const std::string now = read_file_bytes(part0);
    EXPECT_EQ(now.substr(2048 + 0x10, 0x10), changed_slot) << c.what;
    // These 32 bytes start halfway through the changed slot. The neighbour's slot covers exactly
    // them and was written in run 1, so they go back to the original; in the other cases they go
    // back to what run 1 and the hand left.
    const std::string tail = c.what == std::string("a neighbour overlaps it in the same run")
                                 ? original.substr(2048 + 0x20, 0x20)
                                 : before_run_2.substr(2048 + 0x20, 0x20);
    EXPECT_EQ(now.substr(2048 + 0x20, 0x20), tail) << c.what;
    EXPECT_FALSE(file_exists(archive.folder().file(JOURNAL))) << c.what;
  }
}

// Overlapping slots: a second run over the same base files writes nothing,
// not even into the journal.
TEST(TextpatchUndo, ARerunOverOverlappingSlotsWritesNothing) {
  Archive archive;
  const std::map<std::string, std::string> base_files = {
      {BASE_0, record("first", "10 10") + record("second", "18 10") + record("third", "14 8")},
      {BASE_2, record("fourth", "10 10") + record("fifth", "10 8")}};
  run_with(archive, base_files, "run 1");
  const std::string journal = read_file_bytes(archive.folder().file(JOURNAL));
  const auto parts_written = std::filesystem::last_write_time(archive.folder().file("bigfile.000"));
  // The slots at 0x10, 0x18 and 0x14 overlap, so after run 1 the text of the first isn't whole any
  // more. A run that checked each slot by itself against the file would write it again; what
  // counts is the outcome of all the records together, and that already stands there.
  run_with(archive, base_files, "run 2");
  EXPECT_EQ(read_file_bytes(archive.folder().file(JOURNAL)), journal);
  EXPECT_EQ(std::filesystem::last_write_time(archive.folder().file("bigfile.000")), parts_written);
  ASSERT_EQ(run_undo(archive).exit_code, 0);
  archive.expect_parts_hold({}, "undo");
}

// A journal of 1.2, whose record for a slot took in every region it met,
// can hold a record of several MiB: the undo gives it back, and a run that
// writes a slot inside it leaves the rest of it a record of its own.
TEST(TextpatchUndo, ARecordOfSeveralMiBIsGivenBackAndTakenOver) {
  constexpr std::size_t LENGTH = 3 << 20;
  Archive archive;
  const std::string part0 = archive.folder().file("bigfile.000");
  std::string bytes = read_file_bytes(part0);
  // Makes the part file long enough for the record, which covers 3 MiB from byte 2048.
  bytes += filler(static_cast<std::uint32_t>(LENGTH), 5);
  write_file_bytes(part0, bytes);
  const std::string originals = bytes.substr(2048, LENGTH);
  // What the made-up record says textpatch left in the slot. The part file is given just these
  // bytes below, so that they match the hash in the record and the slot doesn't count as changed.
  const std::string left(LENGTH, 'x');
  const auto hash = [](const std::string& text) {
    return bytes_hash(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  };
  // Built before the journal because the group's start record carries their size.
  std::string records;
  append_record(
      records,
      {ORIGINALS, 1, 0, 2048, static_cast<std::uint32_t>(LENGTH), hash(left), hash(originals)},
      reinterpret_cast<const unsigned char*>(originals.data()));
  std::string journal;
  append_record(journal, {GROUP_START, 1, BEGINS_RUN, records.size(), 0, 0, 0}, nullptr);
  journal += records;
  append_record(journal, {GROUP_END, 1, 0, 0, 0, 0, 0}, nullptr);
  append_record(journal, {RUN_END, 1, 0, 0, 0, 0, 0}, nullptr);
  bytes.replace(2048, LENGTH, left);
  for (const bool run_first : {false, true}) {
    write_file_bytes(part0, bytes);
    write_file_bytes(archive.folder().file(JOURNAL), journal);
    std::string report = "Gave back 3145728 bytes in 1 slots\n";
    if (run_first) {
      run_with(archive, {{BASE_0, record("inside", "100000 10")}}, "a slot inside the record");
      // The slot cuts the record into three: 1048576 bytes in front, the 16 of the slot and
      // 2097136 behind, together still 3145728.
      report = "Gave back 3145728 bytes in 3 slots\n";
    }
    const ProgramResult undo = run_undo(archive);
    EXPECT_EQ(undo.output, console_text(report)) << run_first;
    EXPECT_EQ(undo.exit_code, 0) << run_first;
    EXPECT_EQ(read_file_bytes(part0).substr(2048, LENGTH), originals) << run_first;
  }
}

TEST(TextpatchUndo, DropsATornEndAndRefusesADamagedMiddle) {
  for (const bool torn : {true, false}) {
    Archive archive;
    run_with(archive, {{BASE_0, record("abc", "10 8")}}, "first run");
    const std::uint64_t first_size = journal_size(archive);
    const std::string part0 = archive.folder().file("bigfile.000");
    const std::string before_second = read_file_bytes(part0);
    run_with(archive, {{BASE_0, record("abc", "10 8")}, {BASE_1, record("def", "10 8")}},
             "second run");
    std::string journal = read_file_bytes(archive.folder().file(JOURNAL));
    if (torn) {
      // The second run's records torn: its slot write never happened.
      write_file_bytes(part0, before_second);
      // Keeps the first run's journal whole and 80 bytes of what the second added, as a stop in
      // the middle of writing would. The part file is set back to match, since records reach the
      // journal before their slots are written.
      journal.resize(static_cast<std::size_t>(first_size) + 80);
    } else {
      // Byte 100 lies behind the header of the record that starts at byte 48, so only the saved
      // bytes are wrong. The undo refuses as a whole, the second run's good record included.
      journal[100] = static_cast<char>(journal[100] ^ 1);  // in the first run's originals
    }
    write_file_bytes(archive.folder().file(JOURNAL), journal);
    const std::string parts_before_undo = read_file_bytes(part0);

    const ProgramResult undo = run_undo(archive);
    if (torn) {
      EXPECT_EQ(undo.output, console_text("Gave back 8 bytes in 1 slots\n"));
      EXPECT_EQ(undo.exit_code, 0);
      archive.expect_parts_hold({}, "torn end");
    } else {
      EXPECT_EQ(undo.output,
                console_text("textpatch.undo is damaged at byte 48: 1 slots have no originals "
                             "there\nNothing was given back; textpatch --undo --salvage gives "
                             "back what it can\n"));
      EXPECT_EQ(undo.exit_code, -1);
      EXPECT_EQ(read_file_bytes(part0), parts_before_undo) << "nothing changed";
      EXPECT_EQ(read_file_bytes(archive.folder().file(JOURNAL)), journal);
      // A run that needs the damaged originals stops before it writes.
      std::filesystem::remove_all(archive.folder().file("r"));
      // Another text for the slot at 0x10, whose originals are the damaged ones, so the run can't
      // do without them.
      archive.add_base_files({{BASE_0, record("abd", "10 8")}});
      const ProgramResult run = run_textpatch(archive);
      EXPECT_EQ(run.output,
                console_text("textpatch.undo is damaged at byte 48: the run stops here\n"));
      EXPECT_EQ(run.exit_code, -1);
      EXPECT_EQ(read_file_bytes(part0), parts_before_undo) << "nothing written";
    }
  }
}

TEST(TextpatchRun, FindsADamagedHeaderBeforeItWrites) {
  Archive archive;
  run_with(archive, {{BASE_0, record("abc", "10 8")}}, "first run");
  run_with(archive, {{BASE_0, record("abc", "10 8")}, {BASE_1, record("def", "10 8")}},
           "second run");
  std::string journal = read_file_bytes(archive.folder().file(JOURNAL));
  // Byte 50 is in the header of the record at byte 48. Damage there is reported before anything is
  // written, in the same words as by the undo, and not, as with damaged originals, when a slot
  // needs them.
  journal[50] = static_cast<char>(journal[50] ^ 1);  // in the first run's record header
  write_file_bytes(archive.folder().file(JOURNAL), journal);
  const std::string part0 = archive.folder().file("bigfile.000");
  const std::string parts_before = read_file_bytes(part0);
  std::filesystem::remove_all(archive.folder().file("r"));
  archive.add_base_files({{BASE_0, record("abd", "10 8")}});

  const ProgramResult run = run_textpatch(archive);
  EXPECT_EQ(run.output,
            console_text("textpatch.undo is damaged at byte 48: 1 slots have no originals there\n"
                         "Nothing was written; textpatch --undo --salvage gives back what it "
                         "can\n"));
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_EQ(read_file_bytes(part0), parts_before) << "nothing written";
  EXPECT_EQ(read_file_bytes(archive.folder().file(JOURNAL)), journal);
}

// A journal that is there but can't be opened is never taken for no journal:
// the run would write slots whose originals it could not keep, the undo would
// end as if there were nothing to give back.
TEST(TextpatchUndo, AJournalThatCanNotBeOpenedStopsRunsAndUndos) {
  for (const bool unreadable : {false, true}) {
    const char* const what = unreadable ? "a journal the user may not read" : "a folder";
    if (unreadable && !unprivileged_runs_supported()) {
      continue;  // no user here lacks the rights to read a file
    }
    Archive archive;
    const std::string journal = archive.folder().file(JOURNAL);
    std::vector<SlotWrite> written;
    std::string journal_bytes;
    if (unreadable) {
      run_with(archive, {{BASE_0, record("abc", "10 8")}}, "run before");
      written = {{"bigfile.000", 2048 + 0x10, slot("abc", 8)}};
      journal_bytes = read_file_bytes(journal);
    } else {
      // Writing a file below the journal's name makes textpatch.undo a folder, which can't be
      // opened as a journal.
      write_file_bytes(archive.folder().file("textpatch.undo/notes.txt"), "kept");
    }
    std::filesystem::remove_all(archive.folder().file("r"));
    archive.add_base_files({{BASE_0, record("xyz", "10 8")}, {BASE_1, record("def", "10 8")}});
    if (unreadable) {
      open_folder_to_everyone(archive.folder().path());
      // Done after the folder is opened to everyone, so that the journal alone stays closed to the
      // user without rights.
      std::filesystem::permissions(journal, std::filesystem::perms::none);
    }
    for (const bool undo : {false, true}) {
      const std::string step = std::string(what) + (undo ? ", undo" : ", run");
      const std::vector<std::string> args =
          undo ? std::vector<std::string>{"--undo"} : std::vector<std::string>{};
      const ProgramResult result =
          unreadable ? run_program_unprivileged(TEXTPATCH, args, archive.folder().path())
                     : run_program(TEXTPATCH, args, archive.folder().path());
      EXPECT_EQ(result.output, console_text("Can't open file textpatch.undo\n")) << step;
      EXPECT_EQ(result.exit_code, -1) << step;
      archive.expect_parts_hold(written, step);
      if (unreadable) {
        EXPECT_EQ(std::filesystem::status(journal).permissions(), std::filesystem::perms::none)
            << step;
        // The journal is made readable for the comparison and closed again right after, as the
        // undo in the next turn must meet the same closed file.
        std::filesystem::permissions(journal, std::filesystem::perms::owner_read);
        EXPECT_EQ(read_file_bytes(journal), journal_bytes) << step;
        std::filesystem::permissions(journal, std::filesystem::perms::none);
      } else {
        EXPECT_TRUE(std::filesystem::is_directory(journal)) << step;
        EXPECT_EQ(read_file_bytes(archive.folder().file("textpatch.undo/notes.txt")), "kept")
            << step;
      }
    }
  }
}

// A region that the undo can't reach, in a part file cut short or gone, keeps
// every other region from being given back: the journal stays whole for an
// undo once the part file is mended.
TEST(TextpatchUndo, GivesBackNothingWhileARegionIsOutOfReach) {
  // The slots in bigfile.001 take bytes 2064 to 2071 and 2112 to 2119. A cut at 2048 + 0x14 runs
  // through the first and leaves the second wholly outside, so both are named; a cut at 2048 +
  // 0x47 takes just the last byte of the second, which is enough to refuse it.
  const struct {
    const char* what;
    const char* part_file;
    std::uint64_t cut_to;  // 0: the part file is removed
    std::string output;
  } cases[] = {
      {"bigfile.001 cut through its first slot", "bigfile.001", 2048 + 0x14,
       "Slot 00000810 of file bigfile.001 lies past the end of the file: left as it is\n"
       "Slot 00000840 of file bigfile.001 lies past the end of the file: left as it is\n"
       "Nothing was given back\n"},
      {"bigfile.001 cut through its last slot", "bigfile.001", 2048 + 0x47,
       "Slot 00000840 of file bigfile.001 lies past the end of the file: left as it is\n"
       "Nothing was given back\n"},
      {"bigfile.000 cut through its slot", "bigfile.000", 2048 + 0x12,
       "Slot 00000810 of file bigfile.000 lies past the end of the file: left as it is\n"
       "Nothing was given back\n"},
      {"bigfile.001 removed", "bigfile.001", 0,
       "Can't open file bigfile.001\nNothing was given back\n"},
  };
  for (const auto& c : cases) {
    Archive archive;
    run_with(
        archive,
        {{BASE_0, record("abc", "10 8")}, {BASE_2, record("def", "10 8") + record("ghi", "40 8")}},
        c.what);
    const std::string part = archive.folder().file(c.part_file);
    if (c.cut_to == 0) {
      std::filesystem::remove(part);
    } else {
      set_file_size(part, c.cut_to);
    }
    std::map<std::string, std::string> before;
    for (const char* name : {"bigfile.000", "bigfile.001", JOURNAL}) {
      if (file_exists(archive.folder().file(name))) {
        before[name] = read_file_bytes(archive.folder().file(name));
      }
    }
    const ProgramResult undo = run_undo(archive);
    EXPECT_EQ(undo.output, console_text(c.output)) << c.what;
    EXPECT_EQ(undo.exit_code, -1) << c.what;
    for (const auto& file : before) {
      const std::string path = archive.folder().file(file.first);
      EXPECT_TRUE(file_exists(path) && read_file_bytes(path) == file.second)
          << file.first << " as it was: " << c.what;
    }
    EXPECT_EQ(file_exists(part), c.cut_to != 0) << c.what;
  }
}

TEST(TextpatchUndo, OneTextpatchAtATimeInAFolder) {
  Archive archive;
  archive.add_base_files({{BASE_0, record("abc", "10 8")}});
  const std::string lock_path = archive.folder().file("textpatch.lock");
  // The test takes the lock itself and holds it to the end, in place of a second textpatch.
  const FileHandle lock = open_lock_file(lock_path);
  ASSERT_NE(lock, INVALID_FILE_HANDLE);
  ASSERT_TRUE(lock_file_at_once(lock));
  // Run and undo are both turned away by the same lock. The run takes it before it opens its
  // writer, so no journal appears either.
  for (const bool undo : {false, true}) {
    const ProgramResult result = undo ? run_undo(archive) : run_textpatch(archive);
    EXPECT_EQ(result.output, console_text("Another textpatch is working in this folder\n"));
    EXPECT_EQ(result.exit_code, -1);
    archive.expect_parts_hold({}, "busy folder");
    EXPECT_FALSE(file_exists(archive.folder().file(JOURNAL)));
  }
  close_file(lock);
}

TEST(TextpatchRun, AClosedPipeAsStandardOutputLosesOnlyTheMessages) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a Unix shell and pipes";
  }
  Archive archive;
  // The overdraft shows its message, into the closed pipe, before the later slots.
  archive.add_base_files({{BASE_0, record("too long", "10 6")},
                          {BASE_1, record("abc", "10 8")},
                          {"r\\00000012.bse", record("def", "10 8")}});
  // The right side closes its standard input at once and then lives on; the half second on the
  // left lets that happen first. Writing to a pipe without a reader normally ends a Unix program
  // by a signal, and then the later slots would be lost. The exit code goes to standard error
  // because standard output is the broken pipe, and -1 reads as 255 in the shell.
  const ProgramResult result = run_program(
      "/bin/sh",
      {"-c", "(sleep 0.5; \"$0\"; echo \"exit $?\" >&2) | (exec <&-; sleep 2)", TEXTPATCH},
      archive.folder().path());
  EXPECT_EQ(result.errors, "textpatch: can't write to standard output\nexit 255\n");
  archive.expect_parts_hold({{"bigfile.000", 4096 + 0x10, slot("abc", 8)},
                             {"bigfile.000", 7 * 2048 + 0x10, slot("def", 8)}},
                            "every slot is written");
}

TEST(TextpatchRun, OneKeyEndsOnePause) {
  if (!TerminalProgram::supported()) {
    GTEST_SKIP() << "programs can't be given a terminal here";
  }
  Archive archive;
  archive.add_base_files({{BASE_0, record("abcd", "10 6") + record("efgh", "20 6")}});
  TerminalProgram program(TEXTPATCH, archive.folder().path());
  const std::string first = "Overdraft!!! by 1\r\nabcd\r\nr\\00000000.bse\r\n";
  const std::string second = "Overdraft!!! by 1\r\nefgh\r\nr\\00000000.bse\r\n";
  EXPECT_NE(program.read_until(first, 20).find(first), std::string::npos);
  // A terminal sends an arrow key as three bytes, the escape character, [ and A. All three belong
  // to one key, so the first pause has to take them together; a leftover byte would end the second
  // one.
  program.type_keys("\x1b[A");  // an arrow key
  EXPECT_NE(program.read_until(second, 20).find(second), std::string::npos);
  EXPECT_EQ(program.read_until("File r\\00000000.bse", 1).find("File"), std::string::npos)
      << "the second pause waits for a key of its own";
  EXPECT_FALSE(program.has_ended());
  program.type('k');
  EXPECT_EQ(program.wait(), 0);
}

TEST(TextpatchRun, TellsItsVersionAndUsage) {
  Archive archive;
  // With this base file in place a run started by mistake would change a part file, which the last
  // check would show.
  archive.add_base_files({{BASE_0, record("abc", "10 8")}});
  const ProgramResult version = run_textpatch(archive, {"--version"});
  EXPECT_EQ(version.output, console_text("textpatch " TOOLS_VERSION "\n"));
  EXPECT_EQ(version.exit_code, 0);
  // --help is obeyed even behind an argument the usage text does not list, and ends with 0.
  const ProgramResult help = run_textpatch(archive, {"x", "--help"});
  EXPECT_EQ(help.output,
            console_text("Usage: textpatch [--undo [--keep-changed] [--salvage]] [--help] "
                         "[--version]\n"
                         "\n"
                         "Run in the game folder, puts the translation of the base files "
                         "r\\*.bse into\n"
                         "the part files, keeping what it overwrites in textpatch.undo.\n"
                         "\n"
                         "  --undo          give back everything that textpatch runs changed\n"
                         "  --keep-changed  with --undo: leave slots that something else "
                         "changed as they are\n"
                         "  --salvage       with --undo: give back what a damaged journal still "
                         "can\n"
                         "  --help          print this text\n"
                         "  --version       print the version\n"));
  EXPECT_EQ(help.exit_code, 0);
  archive.expect_parts_hold({}, "nothing is written");
}

}  // namespace
