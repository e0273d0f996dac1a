/*
 * Builds journals in memory record by record, cuts them short or flips one bit, and checks which
 * regions, whole end and state come back from reading them. The bytes go through a real file,
 * since the reader takes a file handle. Most checks run both with every checksum tested and with
 * only the last group's, as the two ways must agree on where a torn journal ends.
 */
#include "textpatch/undo_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_folder.h"

namespace {

TEST(UndoJournal, ChecksumIsCrc32) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32(0, reinterpret_cast<const unsigned char*>(check.data()), check.size()),
            0xCBF43926u);
}

// The two hashes are fixed at 1 and 2 rather than computed from the originals; no test here looks
// at them. With header and padding, 4 originals make a record of 56 bytes and 10 make one of 64.
std::string originals_record(std::uint32_t group, std::uint32_t part, std::uint64_t position,
                             const std::string& originals) {
  std::string out;
  append_record(
      out, {ORIGINALS, group, part, position, static_cast<std::uint32_t>(originals.size()), 1, 2},
      reinterpret_cast<const unsigned char*>(originals.data()));
  return out;
}

std::string group_end(std::uint32_t group) {
  std::string out;
  append_record(out, {GROUP_END, group, 0, 0, 0, 0, 0}, nullptr);
  return out;
}

// The part number is dropped, so equal positions in different parts can be told apart only by
// their order, which follows the key and so puts part 0 first.
struct Read {
  JournalState state;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> regions;  // position and length
  std::uint64_t whole_end;
};

Read read_bytes(const std::string& bytes, bool check_every_record) {
  TestFolder folder;
  const std::string path = folder.file("journal");
  write_file_bytes(path, bytes);
  const FileHandle file = open_existing_file(path, FileAccess::Read);
  const JournalContents contents = read_journal(file, check_every_record);
  close_file(file);
  Read read = {contents.state, {}, contents.whole_end};
  for (const JournalRegion& region : contents.regions) {
    read.regions.push_back({region_position(region.key), region.length});
  }
  return read;
}

// Two groups: the second's record holds the first one's region and replaces it.
const std::string GROUP_1 =
    originals_record(1, 0, 0x10, "abcd") + originals_record(1, 1, 0x10, "efgh") + group_end(1);
// Covers 0x0E up to 0x18 of part 0, and so all of 0x10 up to 0x14 from the first group.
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

TEST(UndoJournal, ATornEndIsLeftOut) {
  const std::string whole = GROUP_1 + GROUP_2;
  for (const bool every : {true, false}) {
    // The cuts fall before the record, inside its first fields, one byte short of its header, in
    // its padding (bytes 58 to 63), and one byte short of the end of GROUP_END.
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{5}, std::size_t{47}, std::size_t{60}, GROUP_2.size() - 1}) {
      const std::string torn = whole.substr(0, GROUP_1.size() + cut);
      const Read read = read_bytes(torn, every);
      EXPECT_EQ(read.state, JournalState::Read) << cut;
      const bool record_whole = cut >= 64;  // the second group's record, not its end
      const std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = {
          {record_whole ? 0x0E : 0x10, record_whole ? 10 : 4}, {0x10, 4}};
      EXPECT_EQ(read.regions, expected) << cut;
      // A whole record counts even when its GROUP_END is torn: the end is then 160 + 64 = 224,
      // otherwise 160.
      EXPECT_EQ(read.whole_end, GROUP_1.size() + (record_whole ? 64 : 0)) << cut;
    }
    // Garbage where the second group's record was torn.
    std::string garbled = whole;
    // Byte 50 of the record is its third original, so only the checksum can reveal the change.
    garbled[GROUP_1.size() + 50] ^= 1;
    EXPECT_EQ(read_bytes(garbled, every).whole_end, GROUP_1.size()) << "torn last group";
  }
}

TEST(UndoJournal, ADamagedRecordBeforeALaterGroupMakesTheJournalDamaged) {
  for (const bool every : {true, false}) {
    // In order: the first record's magic number, its position, its originals, the second record's
    // kind (56 + 4), and a hash in the first GROUP_END.
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{20}, std::size_t{50}, std::size_t{60}, GROUP_1.size() - 10}) {
      std::string damaged = GROUP_1 + GROUP_2;
      damaged[at] ^= 1;
      // A run tests the checksums of the last group only, the others' when it
      // needs their originals; before that it finds a record's damaged magic
      // number or kind.
      if (every || at == 0 || at == 60) {
        EXPECT_EQ(read_bytes(damaged, every).state, JournalState::Damaged) << at << " " << every;
      }
    }
  }
}

}  // namespace
