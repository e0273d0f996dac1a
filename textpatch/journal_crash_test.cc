// Power cuts at every moment of runs and undos: textpatch --undo on whatever
// the disk holds afterwards gives back every byte that textpatch changed and
// ends with 0, and so does the undo after one more run. The journal and the
// part files live in memory behind testing/crash_files.h, which builds the
// disks that a cut may leave; the other files are real, in a temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "testing/crash_files.h"
#include "testing/quiet_run.h"
#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/test_folder.h"
#include "testing/working_folder.h"
#include "textpatch/run_driver.h"
#include "textpatch/undo.h"

namespace {

// Small groups, so that each run writes several, a slot or two a group.
constexpr std::size_t SMALL_GROUP_BYTES = 4096;
constexpr std::uint32_t SEEDS = 6;
// Every RUN_EVERY-th cut is tried once more with a run before the undo.
constexpr std::size_t RUN_EVERY = 3;
// Failures reported in full; the rest are counted.
constexpr std::size_t FULL_REPORTS = 10;

const std::vector<std::string> PARTS = {"bigfile.000", "bigfile.001"};
const char BASE_0[] = "r\\00000000.bse";  // bigfile.000 from byte 2048
const char BASE_2[] = "r\\00000002.bse";  // bigfile.001 from byte 2048

// A text of 700 letters, another one for each number.
std::string long_text(int number) {
  std::string text;
  for (int i = 0; i < 700; ++i) {
    text += static_cast<char>('a' + (i * 7 + number * 3 + i / 26) % 26);
  }
  return text;
}

std::string slot_record(int text, const char* string_id) {
  return record(long_text(text), string_id);
}

// Slots of 0x300 bytes, some across a 4 KiB page of their part file.
const std::map<std::string, std::string> RUN_1 = {
    {BASE_0, slot_record(1, "0 300") + slot_record(2, "600 300") + slot_record(3, "A00 300") +
                 slot_record(4, "1000 300") + slot_record(5, "1700 300") +
                 slot_record(6, "2000 300")},
    {BASE_2, slot_record(7, "100 300") + slot_record(8, "1700 300") + slot_record(9, "3000 300")}};

// Writes over some slots of RUN_1 with other texts, one across part of a
// slot of RUN_1, leaves others or writes them again alike, and adds one.
const std::map<std::string, std::string> RUN_2 = {
    {BASE_0, slot_record(11, "0 300") + slot_record(12, "600 300") + slot_record(13, "B80 300") +
                 slot_record(4, "1000 300") + slot_record(15, "1700 300") +
                 slot_record(16, "2800 300")},
    {BASE_2, slot_record(7, "100 300") + slot_record(18, "1700 300")}};

int run_1_or_2() {
  return run_textpatch(crash_files(), SMALL_GROUP_BYTES);
}

int undo() {
  return run_undo(crash_files(), UndoOptions());
}

// The journal should be gone and the part files as they were before the first run.
std::string what_differs(const CrashDisk& originals, const CrashDisk& disk) {
  std::string found;
  for (const char* journal : {JOURNAL_FILE_NAME, DAMAGED_JOURNAL_FILE_NAME}) {
    const auto left = disk.find(journal);
    if (left != disk.end()) {
      found += left->first + " is there, " + std::to_string(left->second.size()) + " bytes\n";
    }
  }
  for (const auto& part : originals) {
    const auto now = disk.find(part.first);
    if (now == disk.end()) {
      found += part.first + " is gone\n";
      continue;
    }
    const std::string& bytes = now->second;
    if (bytes.size() != part.second.size()) {
      found += part.first + " holds " + std::to_string(bytes.size()) + " bytes, not " +
               std::to_string(part.second.size()) + "\n";
    }
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(bytes.size(), part.second.size()); ++i) {
      if (bytes[i] != part.second[i]) {
        first = count == 0 ? i : first;
        last = i;
        ++count;
      }
    }
    if (count != 0) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "%s differs in %zu bytes from %zu to %zu; at %zu it holds %02X, not %02X\n",
                    part.first.c_str(), count, first, last, first,
                    static_cast<unsigned>(static_cast<unsigned char>(bytes[first])),
                    static_cast<unsigned>(static_cast<unsigned char>(part.second[first])));
      found += line;
    }
  }
  return found;
}

std::string list_files(const CrashDisk& disk) {
  std::string list;
  for (const auto& file : disk) {
    list += " " + file.first + " (" + std::to_string(file.second.size()) + " bytes)";
  }
  return list;
}

// A scenario logged once, and the cuts tried on it.
struct CrashScenario {
  CrashLog log;
  // Each step's name and the moment it ends at: the moments after its operations.
  std::vector<std::pair<std::string, std::size_t>> steps;
  CrashDisk originals;
  std::string output;  // where the calls' standard output goes
  std::size_t disks = 0;
  std::size_t failures = 0;
  // Files other than the part files and the journal that undos left, by name:
  // not a failure, but worth knowing.
  std::map<std::string, std::size_t> left_behind;
};

// Logs the call as the scenario's next step; it must end with 0.
void log_step(CrashScenario& scenario, const std::string& what, int (*call)()) {
  ASSERT_EQ(quietly(scenario.output, call), 0) << what << ": " << printed(scenario.output);
  ASSERT_EQ(crash_open_files(), 0U) << what;
  scenario.steps.emplace_back(what, crash_log().operations.size());
}

std::string step_of(const CrashScenario& scenario, std::size_t moment) {
  if (moment == 0) {
    return "before " + scenario.steps.front().first;
  }
  for (const auto& step : scenario.steps) {
    if (moment <= step.second) {
      return step.first;
    }
  }
  return "after all";
}

// Cuts the scenario at the moment and tries the undo, after one more run
// where run_first asks for it.
void try_cut(CrashScenario& scenario, std::size_t moment, std::uint32_t seed, bool run_first) {
  const CrashDisk cut = disk_after_cut(scenario.log, moment, seed);
  start_crash_files(cut);
  ++scenario.disks;
  std::string found;
  if (run_first) {
    const int run_exit = quietly(scenario.output, run_1_or_2);
    if (run_exit != 0 || crash_open_files() != 0) {
      found += "the next run ended with " + std::to_string(run_exit) + ", " +
               std::to_string(crash_open_files()) + " files left open; it printed:\n" +
               printed(scenario.output);
    }
  }
  const int undo_exit = quietly(scenario.output, undo);
  if (undo_exit != 0 || crash_open_files() != 0) {
    found += "the undo ended with " + std::to_string(undo_exit) + ", " +
             std::to_string(crash_open_files()) + " files left open\n";
  }
  const CrashDisk after = crash_files_now();
  found += what_differs(scenario.originals, after);
  for (const auto& file : after) {
    if (scenario.originals.count(file.first) == 0 && file.first != JOURNAL_FILE_NAME &&
        file.first != DAMAGED_JOURNAL_FILE_NAME) {
      ++scenario.left_behind[file.first];
    }
  }
  if (found.empty()) {
    return;
  }
  if (++scenario.failures > FULL_REPORTS) {
    return;
  }
  const std::size_t from = moment < 4 ? 0 : moment - 4;
  ADD_FAILURE() << "cut at moment " << moment << " of " << scenario.log.operations.size() << " (in "
                << step_of(scenario, moment) << "), seed " << seed
                << (run_first ? ", then one more run" : "") << "; the operations around it:\n"
                << describe_operations(scenario.log, from, moment) << "-- cut --\n"
                << describe_operations(scenario.log, moment, moment + 2)
                << "the cut left:" << list_files(cut) << "\n"
                << found << "the undo printed: " << printed(scenario.output);
}

void try_every_cut(CrashScenario& scenario, std::size_t first_moment, bool with_runs) {
  for (std::size_t moment = first_moment; moment <= scenario.log.operations.size(); ++moment) {
    for (std::uint32_t seed = 0; seed < SEEDS; ++seed) {
      try_cut(scenario, moment, seed, false);
    }
    if (with_runs && moment % RUN_EVERY == 0) {
      try_cut(scenario, moment, static_cast<std::uint32_t>(moment / RUN_EVERY % SEEDS), true);
    }
  }
  const std::size_t moments = scenario.log.operations.size() + 1 - first_moment;
  std::printf("[ crashes  ] %zu moments, %zu disks, %zu failed\n", moments, scenario.disks,
              scenario.failures);
  for (const auto& left : scenario.left_behind) {
    std::printf("[ crashes  ] %s left behind on %zu disks\n", left.first.c_str(), left.second);
  }
  if (scenario.failures != 0) {
    std::printf("The whole log:\n%s",
                describe_operations(scenario.log, 0, scenario.log.operations.size()).c_str());
  }
  testing::Test::RecordProperty("moments", static_cast<int>(moments));
  testing::Test::RecordProperty("disks", static_cast<int>(scenario.disks));
  EXPECT_EQ(scenario.failures, 0U)
      << "failures past the first " << FULL_REPORTS << " are counted, not shown";
}

class JournalCrash : public testing::Test {
 protected:
  void SetUp() override {
    if (!has_unix_devices()) {
      GTEST_SKIP() << "the journal works alike everywhere: tried with the Unix suites";
    }
    archive_.add_base_files(RUN_1);
    scenario_.originals = crash_disk_of(archive_.folder().path(), PARTS);
    scenario_.output = outputs_.file("output.txt");
    start_crash_files(scenario_.originals);
  }

  void use_base_files(const std::map<std::string, std::string>& base_files) {
    std::filesystem::remove_all(archive_.folder().file("r"));
    archive_.add_base_files(base_files);
  }

  // Logs a run of each set of base files in turn and the undo, then cuts
  // the log at every moment.
  void try_every_cut_of_two_runs_and_an_undo(const std::map<std::string, std::string>& first,
                                             const std::map<std::string, std::string>& second) {
    ScopedWorkingFolder game(archive_.folder().path());
    use_base_files(first);
    ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 1", run_1_or_2));
    use_base_files(second);
    ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 2", run_1_or_2));
    ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "undo", undo));
    ASSERT_EQ(what_differs(scenario_.originals, crash_files_now()), "");
    scenario_.log = crash_log();
    try_every_cut(scenario_, 0, true);
  }

  Archive archive_;
  TestFolder outputs_;
  CrashScenario scenario_;
};

TEST_F(JournalCrash, EveryCutOfTwoRunsAndAnUndoIsGivenBack) {
  try_every_cut_of_two_runs_and_an_undo(RUN_1, RUN_2);
}

// A run after an earlier one, in three groups: each overdraft sends what came
// before it out first.
const std::map<std::string, std::string> EARLIER_RUN = {
    {BASE_0, record("uno", "14 8") + record("dos", "30 8") + record("tres", "50 8")}};
const std::map<std::string, std::string> GROUPED_RUN = {
    {BASE_0, record("one", "10 8") + record("too long for it", "20 6") + record("two", "2C 8") +
                 record("way too long", "40 6") + record("three", "50 8")},
    {BASE_2, record("four", "10 8")}};

TEST_F(JournalCrash, EveryCutOfARunWithOverdraftsAfterAnEarlierRunIsGivenBack) {
  try_every_cut_of_two_runs_and_an_undo(EARLIER_RUN, GROUPED_RUN);
}

TEST_F(JournalCrash, EveryCutOfAnUndoIsFinishedByTheNext) {
  ScopedWorkingFolder game(archive_.folder().path());
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 1", run_1_or_2));
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "undo", undo));
  ASSERT_EQ(what_differs(scenario_.originals, crash_files_now()), "");
  scenario_.log = crash_log();
  try_every_cut(scenario_, scenario_.steps.front().second + 1, false);
}

// A disk that fills up: the journal takes no write past journal_room bytes.
std::uint64_t journal_room = 0;
std::set<FileHandle> journal_handles;

FileHandle noting_journal(FileHandle file, const std::string& path) {
  if (file != INVALID_FILE_HANDLE && path == JOURNAL_FILE_NAME) {
    journal_handles.insert(file);
  }
  return file;
}

FileHandle full_open_existing(const std::string& path, FileAccess access) {
  return noting_journal(crash_files().open_existing(path, access), path);
}

FileHandle full_open_or_create(const std::string& path) {
  return noting_journal(crash_files().open_or_create(path), path);
}

FileHandle full_create(const std::string& path) {
  return noting_journal(crash_files().create(path), path);
}

std::int64_t full_write_at(FileHandle file, std::uint64_t position, const void* buffer,
                           std::size_t size) {
  if (journal_handles.count(file) != 0 && position + size > journal_room) {
    return -1;
  }
  return crash_files().write_at(file, position, buffer, size);
}

void full_close(FileHandle file) {
  journal_handles.erase(file);
  crash_files().close(file);
}

const FileLayer& full_disk_files() {
  static const FileLayer FULL = [] {
    FileLayer layer = crash_files();
    layer.open_existing = full_open_existing;
    layer.open_or_create = full_open_or_create;
    layer.create = full_create;
    layer.write_at = full_write_at;
    layer.close = full_close;
    return layer;
  }();
  return FULL;
}

struct FullDiskBaseFile {
  const char* name;
  const char* part_file;
  std::uint64_t data_at;
  std::vector<std::uint64_t> slots;  // of 0x300 bytes each
};

// A group goes out at the end of the base file that fills it, or in the
// middle of one that fills it several times over.
const std::vector<FullDiskBaseFile> FULL_DISK_RUN = {
    {BASE_0, "bigfile.000", 2048, {0x000, 0x400}},
    {"r\\00000001.bse", "bigfile.000", 4096, {0x000, 0x400}},
    {BASE_2, "bigfile.001", 2048, {0x000, 0x300, 0x600}},
    {"r\\00000003.bse", "bigfile.001", 4096, {0x400}},
    // More than a full group's slots: a group goes out in the middle of it.
    {"r\\00000004.bse",
     "bigfile.000",
     6144,
     {0x000, 0x300, 0x600, 0x900, 0xC00, 0xF00, 0x1200, 0x1500, 0x1800, 0x1B00, 0x1E00, 0x2100,
      0x2400}},
};

int full_disk_run() {
  return run_textpatch(full_disk_files(), SMALL_GROUP_BYTES);
}

// Each journal write of a run, in turn, finds the disk full: the run stops
// there, reports as done only the base files whose slots all reached their
// part files, and leaves no slot that the undo can't give back.
TEST_F(JournalCrash, AFullDiskReportsOnlyTheBaseFilesItWroteWhole) {
  ScopedWorkingFolder game(archive_.folder().path());
  std::map<std::string, std::string> base_files;
  int text = 0;
  for (const FullDiskBaseFile& file : FULL_DISK_RUN) {
    for (const std::uint64_t slot : file.slots) {
      char string_id[32];
      std::snprintf(string_id, sizeof string_id, "%X 300", static_cast<unsigned>(slot));
      base_files[file.name] += slot_record(++text, string_id);
    }
  }
  use_base_files(base_files);
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run with room", run_1_or_2));
  const CrashDisk whole = crash_files_now();
  std::vector<std::uint64_t> write_ends;
  for (const CrashOperation& operation : crash_log().operations) {
    if (operation.kind == CrashOperationKind::Write && operation.name == JOURNAL_FILE_NAME) {
      write_ends.push_back(operation.position + operation.bytes.size());
    }
  }
  std::size_t split_files = 0;
  for (const std::uint64_t write_end : write_ends) {
    start_crash_files(scenario_.originals);
    journal_handles.clear();
    journal_room = write_end - 1;
    const std::string at = "journal full at " + std::to_string(journal_room) + " bytes";
    EXPECT_EQ(quietly(scenario_.output, full_disk_run), -1) << at;
    const std::string output = read_file_bytes(scenario_.output);
    const std::string last_line = "Can't write file textpatch.undo\n";
    EXPECT_EQ(printed(scenario_.output), last_line) << at;
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), last_line.size())), last_line)
        << at;
    const CrashDisk now = crash_files_now();
    for (const FullDiskBaseFile& file : FULL_DISK_RUN) {
      std::size_t written = 0;
      for (const std::uint64_t slot : file.slots) {
        const auto position = static_cast<std::size_t>(file.data_at + slot);
        written += now.at(file.part_file)
                       .compare(position, 0x300, whole.at(file.part_file), position, 0x300) == 0;
      }
      const bool reported =
          output.find(std::string("File ") + file.name + "\t Ok\n") != std::string::npos;
      EXPECT_EQ(reported, written == file.slots.size())
          << file.name << ", " << written << " of " << file.slots.size() << " slots written; "
          << at;
      split_files += written != 0 && written != file.slots.size();
    }
    EXPECT_EQ(quietly(scenario_.output, undo), 0) << at << ": " << printed(scenario_.output);
    EXPECT_EQ(what_differs(scenario_.originals, crash_files_now()), "") << at;
  }
  EXPECT_NE(split_files, 0U) << "no run stopped between the groups of one base file";
}

// Cuts of a step that ends with the given exit code, each finished by the same
// step once more: it ends with that code too, and the part files as after the
// step alone, the journal gone.
void try_every_cut_of_step(CrashScenario& scenario, int (*step)(), int exit_code,
                           const CrashDisk& expected) {
  const CrashLog log = scenario.log;
  // After its last operation the step is done: there is nothing to finish.
  for (std::size_t moment = 0; moment < log.operations.size(); ++moment) {
    for (std::uint32_t seed = 0; seed < SEEDS; ++seed) {
      start_crash_files(disk_after_cut(log, moment, seed));
      ++scenario.disks;
      const int again = quietly(scenario.output, step);
      std::string found;
      if (again != exit_code) {
        found += "the step again ended with " + std::to_string(again) + "\n";
      }
      CrashDisk now = crash_files_now();
      // A salvage keeps the damaged journal beside the part files.
      if (exit_code != 0 && now.erase(DAMAGED_JOURNAL_FILE_NAME) == 0) {
        found += "the damaged journal is gone\n";
      }
      found += what_differs(expected, now);
      if (!found.empty() && ++scenario.failures <= FULL_REPORTS) {
        ADD_FAILURE() << "cut at moment " << moment << " of " << log.operations.size() << ", seed "
                      << seed << ":\n"
                      << found << "it printed: " << printed(scenario.output);
      }
    }
  }
  std::printf("[ crashes  ] %zu moments, %zu disks, %zu failed\n", log.operations.size(),
              scenario.disks, scenario.failures);
  EXPECT_EQ(scenario.failures, 0U);
}

// Runs the step on the current simulation as the scenario's log: its exit
// code, and the part files it left.
CrashDisk log_whole_step(CrashScenario& scenario, int (*step)(), int exit_code) {
  start_crash_files(crash_files_now());
  EXPECT_EQ(quietly(scenario.output, step), exit_code) << printed(scenario.output);
  scenario.log = crash_log();
  CrashDisk after = crash_files_now();
  after.erase(JOURNAL_FILE_NAME);
  after.erase(DAMAGED_JOURNAL_FILE_NAME);
  return after;
}

// Overlapping slots, each in a group of its own: every run writes them all
// again, each over the one before; at 0x1800 a text, another over it, then
// the first again, so that a run's last group leaves what the run before left.
const std::map<std::string, std::string> OVERLAPPING = {
    {BASE_0, slot_record(1, "0 300") + slot_record(2, "100 300") + slot_record(3, "200 300") +
                 slot_record(4, "F80 300") + slot_record(5, "1000 300") +
                 slot_record(6, "1800 300") + slot_record(7, "1900 300") +
                 slot_record(6, "1800 300") + slot_record(8, "2400 300")}};

TEST_F(JournalCrash, EveryCutOfRunsOverOverlappingSlotsIsGivenBack) {
  ScopedWorkingFolder game(archive_.folder().path());
  use_base_files(OVERLAPPING);
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 1", run_1_or_2));
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 2", run_1_or_2));
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "undo", undo));
  scenario_.log = crash_log();
  try_every_cut(scenario_, 0, true);
}

int undo_keeping_changed() {
  UndoOptions options;
  options.keep_changed = true;
  return run_undo(crash_files(), options);
}

int salvage() {
  UndoOptions options;
  options.salvage = true;
  return run_undo(crash_files(), options);
}

// A byte of the slot at 0x600 of bigfile.000's first entry, changed by hand.
constexpr std::size_t EDITED_BYTE = 2048 + 0x600 + 0x40;

TEST_F(JournalCrash, AnUndoKeepingAChangedSlotCutShortNeverGivesItBack) {
  ScopedWorkingFolder game(archive_.folder().path());
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 1", run_1_or_2));
  CrashDisk edited = crash_files_now();
  edited["bigfile.000"][EDITED_BYTE] ^= 0x20;
  start_crash_files(edited);
  const CrashDisk after = log_whole_step(scenario_, undo_keeping_changed, 0);
  CrashDisk expected = scenario_.originals;
  expected["bigfile.000"].replace(2048 + 0x600, 0x300, edited["bigfile.000"], 2048 + 0x600, 0x300);
  ASSERT_EQ(what_differs(expected, after), "");
  try_every_cut_of_step(scenario_, undo_keeping_changed, 0, expected);
}

TEST_F(JournalCrash, ASalvageCutShortEndsAsOneThatWasNot) {
  ScopedWorkingFolder game(archive_.folder().path());
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 1", run_1_or_2));
  use_base_files(RUN_2);
  ASSERT_NO_FATAL_FAILURE(log_step(scenario_, "run 2", run_1_or_2));
  CrashDisk damaged = crash_files_now();
  damaged[JOURNAL_FILE_NAME][RECORD_HEADER_SIZE * 2 + 8] ^= 0x01;  // in run 1's first record
  start_crash_files(damaged);
  const CrashDisk after = log_whole_step(scenario_, salvage, -1);
  try_every_cut_of_step(scenario_, salvage, -1, after);
}

// Part files on a full disk that has holes: a slot write that meets a 4 KiB
// page boundary writes up to it, then fails.
std::int64_t torn_part_write_at(FileHandle file, std::uint64_t position, const void* buffer,
                                std::size_t size) {
  const std::uint64_t page_end = (position / 4096 + 1) * 4096;
  if (journal_handles.count(file) != 0 || position + size <= page_end) {
    return crash_files().write_at(file, position, buffer, size);
  }
  crash_files().write_at(file, position, buffer, static_cast<std::size_t>(page_end - position));
  return -1;
}

int torn_write_run() {
  static const FileLayer TORN = [] {
    FileLayer layer = full_disk_files();
    layer.write_at = torn_part_write_at;
    return layer;
  }();
  journal_handles.clear();
  return run_textpatch(TORN, SMALL_GROUP_BYTES);
}

TEST_F(JournalCrash, ASlotWriteThatFailedPartwayIsTextpatchsOwn) {
  ScopedWorkingFolder game(archive_.folder().path());
  const struct {
    const char* what;
    std::vector<int (*)()> then;
  } cases[] = {
      {"undo", {undo}},
      {"undo keeping changed slots", {undo_keeping_changed}},
      {"a run with room, then undo", {run_1_or_2, undo}},
  };
  for (const auto& c : cases) {
    start_crash_files(scenario_.originals);
    EXPECT_EQ(quietly(scenario_.output, torn_write_run), -1) << c.what;
    EXPECT_NE(printed(scenario_.output).find("Can't write file bigfile.000\n"), std::string::npos)
        << c.what;
    for (int (*step)() : c.then) {
      EXPECT_EQ(quietly(scenario_.output, step), 0) << c.what << ": " << printed(scenario_.output);
    }
    EXPECT_EQ(what_differs(scenario_.originals, crash_files_now()), "") << c.what;
  }
}

// Slots side by side, then each one byte further on: the journal grows by
// about the slots' bytes, in a few flushes, not by their square.
TEST_F(JournalCrash, SlotsThatMoveOnAByteCostTheJournalTheirSize) {
  ScopedWorkingFolder game(archive_.folder().path());
  constexpr int SLOTS = 200;
  constexpr int SLOT_SIZE = 64;
  for (const int shift : {0, 1}) {
    std::string records;
    for (int i = 0; i < SLOTS; ++i) {
      char string_id[32];
      std::snprintf(string_id, sizeof string_id, "%X %X", i * SLOT_SIZE + shift, SLOT_SIZE);
      records += record("text " + std::to_string(i * 2 + shift), string_id);
    }
    use_base_files({{BASE_0, records}});
    start_crash_files(crash_files_now());
    ASSERT_EQ(quietly(scenario_.output, [] { return run_textpatch(crash_files()); }), 0)
        << printed(scenario_.output);
    std::uint64_t written = 0;
    std::size_t flushes = 0;
    for (const CrashOperation& operation : crash_log().operations) {
      if (operation.name == JOURNAL_FILE_NAME && operation.kind == CrashOperationKind::Write) {
        written += operation.bytes.size();
      }
      flushes += operation.name == JOURNAL_FILE_NAME && operation.kind == CrashOperationKind::Flush;
    }
    EXPECT_LE(written, 4u * SLOTS * (SLOT_SIZE + RECORD_HEADER_SIZE)) << "shift " << shift;
    EXPECT_LE(flushes, 4u) << "shift " << shift;
  }
  ASSERT_EQ(quietly(scenario_.output, undo), 0) << printed(scenario_.output);
  EXPECT_EQ(what_differs(scenario_.originals, crash_files_now()), "");
}

}  // namespace
