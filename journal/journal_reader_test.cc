/*
 * Builds journals as strings, cuts or spoils them, and checks what the reader makes of them. The
 * record helpers feed group(), whose groups are joined into runs; read_bytes() puts such a string
 * in a file, reads it with read_journal() and keeps the fields the tests compare. Two tests go
 * further: one rewrites a journal and reads it again, the other settles a torn end against part
 * file bytes. The strings at namespace scope are built from one another, so their order matters.
 */
#include "journal/journal_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal_compaction.h"
#include "platform/file_layer.h"
#include "testing/test_folder.h"
#include "testing/working_folder.h"

namespace {

TEST(UndoJournal, ChecksumIsCrc32) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32(0, reinterpret_cast<const unsigned char*>(check.data()), check.size()),
            0xCBF43926u);
}

// The last two header fields are the hashes of what the write left and what it found. The fixed 1
// and 2 do for tests that never compare a region with a part file; the others use record_over().
std::string originals_record(std::uint32_t group, std::uint32_t part, std::uint64_t position,
                             const std::string& originals) {
  std::string out;
  append_record(
      out, {ORIGINALS, group, part, position, static_cast<std::uint32_t>(originals.size()), 1, 2},
      reinterpret_cast<const unsigned char*>(originals.data()));
  return out;
}

// A record without originals: its length and both hashes are 0. For GROUP_START, group() puts the
// BEGINS_RUN flag in part and the size of the records in position.
std::string marker(std::uint32_t kind, std::uint32_t group, std::uint32_t part = 0,
                   std::uint64_t position = 0) {
  std::string out;
  append_record(out, {kind, group, part, position, 0, 0, 0}, nullptr);
  return out;
}

std::string group_end(std::uint32_t group) {
  return marker(GROUP_END, group);
}

// A group as a run writes it: GROUP_START, the records, GROUP_END.
std::string group(std::uint32_t number, bool begins_run, const std::string& records) {
  // The announced size counts the records alone, so the announced end is where GROUP_END begins.
  // By it the reader can tell a file cut inside the records from one that reaches past them.
  return marker(GROUP_START, number, begins_run ? BEGINS_RUN : 0, records.size()) + records +
         group_end(number);
}

using CutRuns = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

struct Read {
  JournalState state;
  // The part number is dropped, so equal positions in two part files look alike; only the order,
  // part 0 before part 1, tells them apart.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> regions;  // position and length
  std::uint64_t whole_end;
  std::uint32_t torn_group;
  std::uint64_t damaged_at;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cut_runs;
  std::uint32_t undo_begun_through;
};

Read read_bytes(const std::string& bytes, bool check_every_record) {
  TestFolder folder;
  const std::string path = folder.file("journal");
  write_file_bytes(path, bytes);
  const FileHandle file = open_existing_file(path, FileAccess::Read);
  const JournalContents contents = read_journal(system_files(), file, check_every_record);
  close_file(file);
  // The values follow the order of Read's fields; the empty braces are regions and cut_runs,
  // filled by the loops below.
  Read read = {contents.state,      {}, contents.whole_end,         contents.torn_group,
               contents.damaged_at, {}, contents.undo_begun_through};
  for (const GroupRange& run : contents.cut_runs) {
    read.cut_runs.push_back({run.first, run.last});
  }
  for (const JournalRegion& region : contents.regions) {
    read.regions.push_back({region_position(region.key), region.length});
  }
  return read;
}

// Two groups: the second's record holds the first one's region and replaces it.
const std::string GROUP_1 =
    originals_record(1, 0, 0x10, "abcd") + originals_record(1, 1, 0x10, "efgh") + group_end(1);
// Ten bytes from 0x0E run to 0x18 and so hold all of 0x10 to 0x14 in part 0. The region at 0x10 of
// part 1 has another key and stays.
const std::string GROUP_2 = originals_record(2, 0, 0x0E, "0123456789") + group_end(2);

TEST(UndoJournal, ALaterRecordReplacesTheRegionsItHolds) {
  for (const bool every : {true, false}) {
    const Read read = read_bytes(GROUP_1 + GROUP_2, every);
    EXPECT_EQ(read.state, JournalState::Read);
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = {{0x0E, 10}, {0x10, 4}};
    EXPECT_EQ(read.regions, expected) << "part 0 from the second group, part 1 from the first";
    EXPECT_EQ(read.whole_end, GROUP_1.size() + GROUP_2.size());
  }
}

// Two runs as this version writes them; the second's record replaces the first's.
const std::string RUN_1 =
    group(1, true, originals_record(1, 0, 0x10, "abcd") + originals_record(1, 1, 0x10, "efgh")) +
    marker(RUN_END, 1);
const std::string RUN_2_RECORDS = originals_record(2, 0, 0x0E, "0123456789");
const std::string RUN_2 = group(2, true, RUN_2_RECORDS) + marker(RUN_END, 2);
using Regions = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
const Regions RUN_1_REGIONS = {{0x10, 4}, {0x10, 4}};
const Regions BOTH_REGIONS = {{0x0E, 10}, {0x10, 4}};

TEST(UndoJournal, TheLastGroupCutBeforeItsEndIsTorn) {
  for (const bool every : {true, false}) {
    // Anywhere in the second run's GROUP_START and records: its slot writes
    // can't have begun, and the group is left out.
    for (std::size_t cut = 0; cut < RECORD_HEADER_SIZE + RUN_2_RECORDS.size(); cut += 4) {
      const Read read = read_bytes(RUN_1 + RUN_2.substr(0, cut), every);
      EXPECT_EQ(read.state, JournalState::Read) << cut;
      EXPECT_EQ(read.regions, RUN_1_REGIONS) << cut;
      EXPECT_EQ(read.whole_end, RUN_1.size()) << cut;
      // With cut 0 nothing follows RUN_1, so no group is torn. From 4 bytes on, though that is
      // less than a header, group 2 is expected.
      EXPECT_EQ(read.torn_group, cut == 0 ? 0u : 2u) << cut;
    }
    // From its GROUP_END on, the group is whole; a torn GROUP_END or RUN_END loses nothing.
    const std::size_t records_end = RECORD_HEADER_SIZE + RUN_2_RECORDS.size();
    // The first cut here leaves no byte of GROUP_END, yet the group counts as whole because all
    // its announced records are there. Records begin at multiples of 8, so steps of 4 also reach
    // RUN_2.size(), the one cut that leaves RUN_END whole.
    for (std::size_t cut = records_end; cut <= RUN_2.size(); cut += 4) {
      const Read read = read_bytes(RUN_1 + RUN_2.substr(0, cut), every);
      EXPECT_EQ(read.state, JournalState::Read) << cut;
      EXPECT_EQ(read.regions, BOTH_REGIONS) << cut;
      EXPECT_EQ(read.cut_runs.size(), cut < RUN_2.size() ? 1u : 0u) << cut;
    }
  }
}

TEST(UndoJournal, ALaterGroupOrEndShowsTheWritesBeganSoABadRecordIsDamage) {
  // RUN_1 and RUN_2 both open with a GROUP_START, so this offset serves for either. Damage is
  // expected at the start of the bad record, even where its first 16 bytes are intact and the
  // zeros begin later.
  const std::size_t record_at = RECORD_HEADER_SIZE;  // the first run's first record
  const struct {
    const char* what;
    std::string journal;
    std::uint64_t damaged_at;
  } cases[] = {
      {"a later run's group whole",
       RUN_1.substr(0, record_at) + std::string(8, 'x') + RUN_1.substr(record_at + 8) + RUN_2,
       record_at},
      {"its own GROUP_END whole",
       RUN_2.substr(0, record_at) + std::string(8, 'x') + RUN_2.substr(record_at + 8), record_at},
      {"its own RUN_END whole, GROUP_END lost",
       RUN_2.substr(0, record_at + 16) + std::string(RUN_2_RECORDS.size() - 16 + 48, '\0') +
           marker(RUN_END, 2),
       record_at},
      // The records were flushed before anything was written past them: a
      // file that reaches past their end lost them to a fault, not a power cut.
      {"its records zeroed, the file past their end",
       RUN_2.substr(0, record_at) + std::string(RUN_2.size() - record_at, '\0'), record_at},
      {"its records zeroed, a byte of GROUP_END there",
       RUN_2.substr(0, record_at) + std::string(RUN_2_RECORDS.size() + 8, '\0'), record_at},
  };
  for (const auto& c : cases) {
    // Every record is checked because the first case spoils a group that isn't the last, whose
    // checksums would otherwise wait until its originals are read.
    const Read read = read_bytes(c.journal, true);
    EXPECT_EQ(read.state, JournalState::Damaged) << c.what;
    EXPECT_EQ(read.damaged_at, c.damaged_at) << c.what;
  }
}

TEST(UndoJournal, ReadsTheGroupsOfEarlierVersions) {
  // Groups with no GROUP_START or RUN_END: the last one is torn when cut.
  const std::string group_1 =
      originals_record(1, 0, 0x10, "abcd") + originals_record(1, 1, 0x10, "efgh") + group_end(1);
  const std::string group_2 = RUN_2_RECORDS + group_end(2);
  for (const bool every : {true, false}) {
    const Read whole = read_bytes(group_1 + group_2, every);
    EXPECT_EQ(whole.state, JournalState::Read);
    EXPECT_EQ(whole.regions, BOTH_REGIONS);
    EXPECT_EQ(whole.cut_runs, (CutRuns{{1, 2}})) << "a run with no end";
    // The cut falls inside group 2's only record, so whole_end goes back to the end of group 1.
    const Read torn = read_bytes(group_1 + group_2.substr(0, 60), every);
    EXPECT_EQ(torn.state, JournalState::Read);
    EXPECT_EQ(torn.regions, RUN_1_REGIONS);
    EXPECT_EQ(torn.whole_end, group_1.size());
  }
}

TEST(UndoJournal, TellsWhichGroupsMayHoldATornWrite) {
  // The first run has no RUN_END: its last group is cut when the next run begins.
  const std::string cut_run = group(1, true, originals_record(1, 0, 0x10, "abcd")) +
                              group(2, false, originals_record(2, 0, 0x20, "efgh"));
  const std::string next_run =
      group(3, true, originals_record(3, 0, 0x30, "ijkl")) + marker(RUN_END, 3);
  // BEGINS_RUN on group 3 closes the open range at group 2. Group 3's own run has its RUN_END and
  // adds no range.
  const Read read = read_bytes(cut_run + next_run, true);
  EXPECT_EQ(read.cut_runs, (CutRuns{{1, 2}}));
  EXPECT_EQ(read.undo_begun_through, 0u);
  // Both runs have their RUN_END, so cut_runs is empty; the number in UNDO_BEGUN alone marks
  // groups 1 and 2.
  const Read undo_begun = read_bytes(RUN_1 + RUN_2 + marker(UNDO_BEGUN, 2), true);
  EXPECT_EQ(undo_begun.undo_begun_through, 2u);
  EXPECT_TRUE(undo_begun.cut_runs.empty());
}

TEST(UndoJournal, ACompactJournalKeepsWhichGroupsMayHoldATornWrite) {
  // A cut run of two groups, a finished run, a cut run, then an undo begun
  // over groups up to 4 and a finished run after it.
  const std::string journal =
      group(1, true, originals_record(1, 0, 0x10, "a")) +
      group(2, false, originals_record(2, 0, 0x20, "b") + originals_record(2, 0, 0x30, "c")) +
      group(3, true, originals_record(3, 0, 0x40, "d")) + marker(RUN_END, 3) +
      group(4, true, originals_record(4, 0, 0x50, "e")) + marker(UNDO_BEGUN, 4) +
      group(5, true, originals_record(5, 0, 0x60, "f") + originals_record(5, 0, 0x20, "g")) +
      marker(RUN_END, 5);
  TestFolder folder;
  // The journal is opened by its bare name and rewrite_journal() is given no path, so the working
  // folder has to be the test's own.
  ScopedWorkingFolder in_folder(folder.path());
  write_file_bytes(folder.file(JOURNAL_FILE_NAME), journal);
  const FileLayer& files = system_files();
  FileHandle file = open_existing_file(JOURNAL_FILE_NAME, FileAccess::ReadWrite);
  const JournalContents before = read_journal(files, file, true);
  ASSERT_EQ(before.state, JournalState::Read);
  EXPECT_EQ(before.replaced_bytes, record_size(1)) << "0x20 of group 2 replaced";
  ASSERT_TRUE(rewrite_journal(files, file, before, before.regions));
  file = open_existing_file(JOURNAL_FILE_NAME, FileAccess::Read);
  const JournalContents after = read_journal(files, file, true);
  close_file(file);
  EXPECT_EQ(after.state, JournalState::Read);
  EXPECT_EQ(after.replaced_bytes, 0u);
  ASSERT_EQ(after.regions.size(), before.regions.size());
  // Groups 1 to 4 may hold a torn write, all through UNDO_BEGUN, even group 3 whose run ended.
  // Group 5 may not, and 6 tries a number past the last group.
  for (std::uint32_t group_number = 1; group_number <= 6; ++group_number) {
    EXPECT_EQ(may_hold_torn_write(after, group_number), may_hold_torn_write(before, group_number))
        << group_number;
  }
  // Fixed answers too, since the loop would also pass if both readings were wrong in the same way.
  EXPECT_TRUE(may_hold_torn_write(after, 2));
  EXPECT_FALSE(may_hold_torn_write(after, 5));
  EXPECT_TRUE(after.run_finished);
}

// A record of 8 bytes at 0x10 of part file 0 with the hashes of what it left
// and what it found.
std::string record_over(std::uint32_t group, const std::string& left, const std::string& found) {
  const auto hash = [](const std::string& bytes) {
    return bytes_hash(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  const std::string originals = "original";
  std::string out;
  append_record(out, {ORIGINALS, group, 0, 0x10, 8, hash(left), hash(found)},
                reinterpret_cast<const unsigned char*>(originals.data()));
  return out;
}

// The part number is ignored: the one string stands for any part file. True is returned even if
// copy() gives fewer bytes than asked, so the range must lie inside the string, as 0x10 to 0x18
// does in 0x100 bytes.
bool read_from_string(void* context, std::uint32_t, std::uint64_t position, unsigned char* buffer,
                      std::size_t size) {
  const std::string& part = *static_cast<const std::string*>(context);
  part.copy(reinterpret_cast<char*>(buffer), size, static_cast<std::size_t>(position));
  return true;
}

// A torn group whose region holds what it would leave proves that its writes
// began only when nothing else can have left those bytes.
TEST(UndoJournal, ATornGroupsRegionHoldingItsBytesIsProofOnlyWhenNothingElseLeftThem) {
  const auto first_run = [](const std::string& left) {
    return group(1, true, record_over(1, left, "original")) + marker(RUN_END, 1);
  };
  // A group with one whole record and the start of another, cut there.
  const auto torn_group = [](std::uint32_t number, const std::string& records) {
    // GROUP_START announces this record in full but only 20 bytes of it follow, so the file stops
    // short of the announced end and the group reads as torn.
    const std::string more = record_over(number, "CCCCCCCC", "DDDDDDDD");
    return marker(GROUP_START, number, 0, records.size() + more.size()) + records +
           more.substr(0, 20);
  };
  const struct {
    const char* what;
    std::string journal;
    JournalState state;
  } cases[] = {
      {"the earlier run left other bytes: the write began",
       first_run("XXXXXXXX") + torn_group(2, record_over(2, "AAAAAAAA", "XXXXXXXX")),
       JournalState::Damaged},
      {"an earlier group of its run, which may hold a torn write, wrote over them",
       first_run("AAAAAAAA") + group(2, true, record_over(2, "BBBBBBBB", "AAAAAAAA")) +
           torn_group(3, record_over(3, "AAAAAAAA", "BBBBBBBB")),
       JournalState::Read},
      {"an earlier write of its own group changed them, and it changes them back",
       first_run("AAAAAAAA") + torn_group(2, record_over(2, "BBBBBBBB", "AAAAAAAA") +
                                                 record_over(2, "AAAAAAAA", "BBBBBBBB")),
       JournalState::Read},
  };
  std::string part(0x100, '\0');
  // The region now holds A in every case. In the first, group 1 left X, so only group 2's write
  // can have put A there. In the second, group 1 left A and group 2, in a run without RUN_END, may
  // not have finished writing B over it. In the third, A is what group 1 left, so it may mean that
  // group 2 wrote nothing yet.
  part.replace(0x10, 8, "AAAAAAAA");
  for (const auto& c : cases) {
    TestFolder folder;
    const std::string path = folder.file("journal");
    write_file_bytes(path, c.journal);
    const FileHandle file = open_existing_file(path, FileAccess::Read);
    const JournalContents contents =
        read_settled_journal(system_files(), file, true, read_from_string, &part);
    close_file(file);
    EXPECT_EQ(contents.state, c.state) << c.what;
  }
}

}  // namespace
