// The journal textpatch.undo: what the part files held before textpatch
// changed them, so that every run can be taken back.
//
// The file is a row of records, each 8-byte aligned:
//
//   offset  size  field
//        0     4  RECORD_MAGIC
//        4     4  kind: ORIGINALS, or GROUP_END after the records of one group
//        8     4  group: 1 for the first group ever written, one more for each
//       12     4  part file number
//       16     8  position of the region in the part file
//       24     4  length of the region in bytes
//       28     4  CRC-32 of the whole record, this field taken as zero
//       32     8  hash of the bytes textpatch left in the region
//       40     8  hash of the bytes the region held just before that write
//       48     n  the region's originals, then zero bytes up to a multiple of 8
//
// All numbers are little-endian. A group's records and its GROUP_END are
// written in one piece and reach the disk before any slot write they cover.
// A later record whose region meets an earlier one's holds all of it and
// replaces it; the regions of the records no later one replaces are disjoint.
#ifndef TEXTPATCH_UNDO_JOURNAL_H_
#define TEXTPATCH_UNDO_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"

constexpr char JOURNAL_FILE_NAME[] = "textpatch.undo";
constexpr char LOCK_FILE_NAME[] = "textpatch.lock";

constexpr std::uint32_t RECORD_MAGIC = 0x4A525054;  // "TPRJ"
constexpr std::uint32_t ORIGINALS = 1;
constexpr std::uint32_t GROUP_END = 2;
constexpr std::size_t RECORD_HEADER_SIZE = 48;

std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size);
std::uint64_t bytes_hash(const unsigned char* bytes, std::size_t size);

struct RecordHeader {
  std::uint32_t kind;
  std::uint32_t group;
  std::uint32_t part;
  std::uint64_t position;
  std::uint32_t length;
  std::uint64_t hash_left;
  std::uint64_t hash_before;
};

// The size of a record with length bytes of originals.
std::uint64_t record_size(std::uint64_t length);

// Appends the whole record, checksum and padding included, to out.
void append_record(std::string& out, const RecordHeader& header, const unsigned char* originals);

// A record that no later one replaces: a region the journal can give back.
struct JournalRegion {
  std::uint64_t key;     // part file number << 48 | position
  std::uint32_t length;  // 0: replaced while the run goes on
  std::uint32_t record;  // where the record begins in the journal, in units of 8 bytes
};

constexpr int KEY_PART_SHIFT = 48;
inline std::uint64_t region_key(std::uint32_t part, std::uint64_t position) {
  return static_cast<std::uint64_t>(part) << KEY_PART_SHIFT | position;
}
inline std::uint32_t region_part(std::uint64_t key) {
  return static_cast<std::uint32_t>(key >> KEY_PART_SHIFT);
}
inline std::uint64_t region_position(std::uint64_t key) {
  return key & ((std::uint64_t{1} << KEY_PART_SHIFT) - 1);
}

// The regions among count of them, sorted by key and disjoint, that meet
// [key, end): those from index first up to the one before last. The search
// starts at *hint when that is the index of the first region whose key lies
// above key, as it is for a slot that follows the last one, and leaves that
// index there.
struct RegionRange {
  std::size_t first;
  std::size_t last;
};
RegionRange regions_meeting(const JournalRegion* regions, std::size_t count, std::uint64_t key,
                            std::uint64_t end, std::size_t* hint = nullptr);

enum class JournalState { Missing, Read, Damaged };

struct JournalContents {
  JournalState state = JournalState::Missing;
  std::vector<JournalRegion> regions;  // sorted by key, disjoint
  std::uint64_t whole_end = 0;         // the records before it are whole
  std::uint64_t file_size = 0;
  std::uint64_t replaced_bytes = 0;  // of records that a later one replaced
  std::uint32_t last_group = 0;
};

// Reads the journal. A torn end, left by a write that never finished, is
// left out; a damaged record before it makes the whole journal Damaged. With
// check_every_record false, only the last group's checksums are tested and
// the others' only when their originals are read.
JournalContents read_journal(FileHandle journal, bool check_every_record);

// One record read back whole, its checksum tested.
struct JournalRecord {
  RecordHeader header;
  std::vector<unsigned char> originals;
};
bool read_record_at(FileHandle journal, const JournalRegion& region, JournalRecord& record);

// Writes the records of the regions into a new journal and puts it in the
// place of the old one, which must be closed. False when it could not; the
// old journal then stays as it was.
bool rewrite_journal(FileHandle old_journal, const std::vector<JournalRegion>& regions);

// Whether something else than textpatch changed the region since textpatch
// wrote it, judged from what it holds now: true when it holds neither what
// textpatch left, nor what it held before that write, nor its originals.
bool changed_by_another(const JournalRecord& record, const unsigned char* now);

// Takes the game folder for this process alone, through the lock file, before
// anything in it is read. Gives the lock file's handle, to be kept open for
// the whole run, or INVALID_FILE_HANDLE; busy tells whether another process
// holds the folder.
FileHandle lock_game_folder(bool& busy);

// A test hook: the process stops at once, as if killed, after the number of
// journal flushes or slot writes that the environment variable
// TEXTPATCH_TEST_STOP_AFTER asks for ("flushes N" or "writes N").
void count_for_test_stop(bool is_flush);
constexpr int TEST_STOP_EXIT_CODE = 77;

#endif  // TEXTPATCH_UNDO_JOURNAL_H_
