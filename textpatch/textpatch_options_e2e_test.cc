// Runs the built textpatch with the arguments users type and in folders where
// it must not start, and checks its whole output, its exit code and every file
// of the folder afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/test_folder.h"
#include "tools_version.h"

namespace {

const std::string TEXTPATCH = TEXTPATCH_PROGRAM;

// Compared as a whole with what the program prints, so a change to a space or a line break in the
// program's usage text has to be made here too. The three helpers for refused arguments end with
// it as well.
const std::string USAGE =
    "Usage: textpatch [--undo [--keep-changed] [--salvage]] [--help] [--version]\n"
    "\n"
    "Run in the game folder, puts the translation of the base files r\\*.bse into\n"
    "the part files, keeping what it overwrites in textpatch.undo.\n"
    "\n"
    "  --undo          give back everything that textpatch runs changed\n"
    "  --keep-changed  with --undo: leave slots that something else changed as they are\n"
    "  --salvage       with --undo: give back what a damaged journal still can\n"
    "  --help          print this text\n"
    "  --version       print the version\n";

// Where this is expected depends on the command: a plain run puts it on the error stream, after
// its own line on the output, while an undo prints it on the output alone.
const std::string WRONG_FOLDER_HINT =
    "There is no bigfile.000 here: this does not look like the game folder\n";

// Every file and folder under the folder, by its path inside it, with the
// file's bytes.
std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // The path is taken relative to the folder and with forward slashes, so a name reads the same
    // on either side of a comparison.
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    // A folder has no bytes to read, so a fixed marker stands in for them. Thanks to it an empty
    // folder that a run makes still shows up as a new name.
    contents[name] = entry.is_directory() ? "<folder>" : read_file_bytes(entry.path().string());
  }
  return contents;
}

// What became of the folder since before was taken, one line a name: "made",
// "changed" or "gone"; empty when nothing changed.
std::string folder_changes(const std::map<std::string, std::string>& before,
                           const std::string& folder) {
  std::string changes;
  const auto after = folder_contents(folder);
  // Two passes are needed: this one finds names that are new or hold other bytes, but a deleted
  // file is not in the later listing, so only the second pass, over the earlier listing, can find
  // it.
  for (const auto& entry : after) {
    const auto old = before.find(entry.first);
    if (old == before.end()) {
      changes += entry.first + " made\n";
    } else if (old->second != entry.second) {
      changes += entry.first + " changed\n";
    }
  }
  for (const auto& entry : before) {
    if (after.count(entry.first) == 0) {
      changes += entry.first + " gone\n";
    }
  }
  return changes;
}

// A game folder where a run would write a slot.
void add_a_slot_to_write(Archive& archive) {
  archive.add_base_files({{"r\\00000000.bse", record("abc", "10 8")}});
}

// The arguments as a message shows them, each in brackets.
std::string shown(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) {
    // The brackets keep an empty argument visible: "--undo" followed by "" is shown as [--undo][].
    text += "[" + arg + "]";
  }
  return text;
}

// The complete output expected for a refused argument without a suggestion. With an empty argument
// the line has two spaces in a row, since nothing stands between them.
std::string not_an_option(const std::string& argument) {
  return "textpatch: " + argument + " is not an option\n" + USAGE;
}

std::string mistyped_undo(const std::string& argument) {
  return "textpatch: " + argument + " is not an option; did you mean --undo?\n" + USAGE;
}

std::string needs_undo(const std::string& argument) {
  return "textpatch: " + argument + " goes with --undo\n" + USAGE;
}

// The table fixes which answer wins when arguments compete. Help or version beats a bad argument
// wherever it stands, and the earlier of the two decides: "--help --version" gives the usage, "-u
// --version -h" the version. An unknown argument beats a missing --undo, so "--keep-changed -u"
// complains about -u. Of several unknown arguments, or several options lacking --undo, the first
// is named. A suggestion is not a matter of the opening letters alone: "--und" and "--undo=yes"
// get one, "--undone" does not.
TEST(TextpatchOptions, ArgumentsAreSettledBeforeTheFolderIsTouched) {
  // The literals are joined at compile time, so TOOLS_VERSION has to be a string literal and not a
  // variable.
  const std::string version = "textpatch " TOOLS_VERSION "\n";
  const struct {
    std::vector<std::string> args;
    std::string output;
    int exit_code;
  } cases[] = {
      {{"-u"}, mistyped_undo("-u"), -1},
      {{"--UNDO"}, mistyped_undo("--UNDO"), -1},
      {{"/undo"}, mistyped_undo("/undo"), -1},
      {{"-undo"}, mistyped_undo("-undo"), -1},
      {{"undo"}, mistyped_undo("undo"), -1},
      {{"/U"}, mistyped_undo("/U"), -1},
      {{"--undo", "-/Undo"}, mistyped_undo("-/Undo"), -1},
      {{"--bogus"}, not_an_option("--bogus"), -1},
      {{"x"}, not_an_option("x"), -1},
      {{"--und"}, mistyped_undo("--und"), -1},
      {{"--undo=yes"}, mistyped_undo("--undo=yes"), -1},
      {{"\xE2\x80\x93undo"}, mistyped_undo("\xE2\x80\x93undo"), -1},
      {{"--undone"}, not_an_option("--undone"), -1},
      {{"-"}, not_an_option("-"), -1},
      {{"--undo", ""}, not_an_option(""), -1},
      {{"--frobnicate", "r\\00000001.bse", "bigfile.001"}, not_an_option("--frobnicate"), -1},
      {{"--undo", "bigfile.001"}, not_an_option("bigfile.001"), -1},
      {{"--keep-changed", "-u"}, mistyped_undo("-u"), -1},
      {{"--keep-changed"}, needs_undo("--keep-changed"), -1},
      {{"--salvage"}, needs_undo("--salvage"), -1},
      {{"--salvage", "--keep-changed"}, needs_undo("--salvage"), -1},
      {{"--help"}, USAGE, 0},
      {{"-h"}, USAGE, 0},
      {{"-?"}, USAGE, 0},
      {{"/?"}, USAGE, 0},
      {{"/help"}, USAGE, 0},
      {{"/H"}, USAGE, 0},
      {{"/HELP"}, USAGE, 0},
      {{"-H"}, USAGE, 0},
      {{"--HELP"}, USAGE, 0},
      {{"--bogus", "-h"}, USAGE, 0},
      {{"-u", "/?"}, USAGE, 0},
      {{"--keep-changed", "/help"}, USAGE, 0},
      {{"--help", "--version"}, USAGE, 0},
      {{"--version"}, version, 0},
      {{"-u", "--version", "-h"}, version, 0},
  };
  for (const auto& c : cases) {
    const std::string what = shown(c.args);
    Archive archive;
    // Gives a wrongly started run something to write. In a folder with no work waiting, the check
    // for an unchanged folder could pass even though the arguments were ignored.
    add_a_slot_to_write(archive);
    // Taken after the slot is added, or the setup itself would be reported as a change.
    const auto before = folder_contents(archive.folder().path());
    const ProgramResult result = run_program(TEXTPATCH, c.args, archive.folder().path());
    EXPECT_EQ(result.output, console_text(c.output)) << what;
    EXPECT_EQ(result.errors, "") << what;
    EXPECT_EQ(result.exit_code, c.exit_code) << what;
    EXPECT_EQ(folder_changes(before, archive.folder().path()), "") << what;
  }
}

TEST(TextpatchOptions, TheOptionsOfUndoComeInAnyOrder) {
  const std::vector<std::vector<std::string>> command_lines = {
      {"--undo", "--keep-changed", "--salvage"},
      {"--salvage", "--undo"},
      {"--keep-changed", "--undo", "--undo"}};
  for (const auto& args : command_lines) {
    Archive archive;
    // The folder has work for a run but no journal. The undo therefore stops at "Nothing to undo"
    // with exit code 0, whereas a command line mistaken for a plain run would write the slot and
    // fail the checks.
    add_a_slot_to_write(archive);
    const ProgramResult result = run_program(TEXTPATCH, args, archive.folder().path());
    EXPECT_EQ(result.output, console_text("Nothing to undo\n")) << shown(args);
    EXPECT_EQ(result.exit_code, 0) << shown(args);
    archive.expect_parts_hold({}, shown(args));
  }
}

TEST(TextpatchOptions, LeavesNothingBehindOutsideTheGameFolder) {
  // A folder of the game's files but bigfile.000, after a run there: the
  // journal of that run stays as it is.
  Archive played;
  add_a_slot_to_write(played);
  // This run has to succeed and leave a journal, as the undo cases below are meant to meet one
  // they must not use. ASSERT ends the test here if that setup fails.
  ASSERT_EQ(run_program(TEXTPATCH, {}, played.folder().path()).exit_code, 0);
  ASSERT_TRUE(file_exists(played.folder().file("textpatch.undo")));
  // A lock file left by the first run would already be in the listing taken before the next one,
  // and a run that wrongly took the lock could go unnoticed. With it gone, a new one is reported
  // as "made".
  std::filesystem::remove(played.folder().file("textpatch.lock"));
  played.remove("bigfile.000");
  TestFolder empty;
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"--undo"}, {"--undo", "--keep-changed", "--salvage"}};
  // The empty folder shows that nothing is created, the played one that an existing journal is
  // neither used up nor altered. The undo looks for the game folder before it takes the lock or
  // opens the journal.
  for (const std::string& folder : {empty.path(), played.folder().path()}) {
    for (const auto& args : command_lines) {
      const std::string what = folder + " " + shown(args);
      const auto before = folder_contents(folder);
      const ProgramResult result = run_program(TEXTPATCH, args, folder);
      // The run's line is the one scripts read; the undo says it in its own words.
      if (args.empty()) {
        EXPECT_EQ(result.output, console_text("Can't open dir file bigfile.000\n")) << what;
        EXPECT_EQ(result.errors, console_text(WRONG_FOLDER_HINT)) << what;
      } else {
        EXPECT_EQ(result.output, console_text(WRONG_FOLDER_HINT)) << what;
        EXPECT_EQ(result.errors, "") << what;
      }
      EXPECT_EQ(result.exit_code, -1) << what;
      EXPECT_EQ(folder_changes(before, folder), "") << what;
    }
  }
}

// Two game folders may share their part files through links: while a
// textpatch writes them from one folder, a run in the other can't have them.
TEST(TextpatchOptions, SaysWhenAnotherProgramHoldsTheDirectory) {
  Archive writing;
  Archive sharing;
  add_a_slot_to_write(sharing);
  // The name must be free first, because create_hard_link fails on one that exists.
  sharing.remove("bigfile.000");
  // Both names now lead to the same file, so a handle opened through one folder also holds it for
  // the other. Hard links can't cross volumes, so both archives must be on the same one.
  std::filesystem::create_hard_link(writing.folder().file("bigfile.000"),
                                    sharing.folder().file("bigfile.000"));
  const FileHandle writer =
      open_existing_file(writing.folder().file("bigfile.000"), FileAccess::ReadWrite);
  // Without an open handle the run would meet no obstacle, and the checks below would fail for a
  // misleading reason.
  ASSERT_NE(writer, INVALID_FILE_HANDLE);
  const ProgramResult result = run_program(TEXTPATCH, {}, sharing.folder().path());
  // The handle has to stay open until the run has ended, and is let go before the checks look at
  // the shared file.
  close_file(writer);
  EXPECT_EQ(result.output,
            console_text("Can't open dir file bigfile.000: another program is using it\n"));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_code, -1);
  sharing.expect_parts_hold({}, "held directory");
  // No journal may appear either: the refusal has to come before the run begins to keep what it
  // would overwrite.
  EXPECT_FALSE(file_exists(sharing.folder().file("textpatch.undo")));
}

}  // namespace
