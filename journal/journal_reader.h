// Reading the journal: which regions it can give back, and whether what
// follows its whole records is a torn end or damage.
//
// Damaged is not torn. A torn end is only ever the tail of a group whose slot
// writes cannot have begun: nothing later in the journal shows that they may
// have (its GROUP_END, RUN_END or UNDO_BEGUN; a whole record of a later
// group; a file that reaches past the end its GROUP_START announced) and no
// region of its whole records holds what textpatch left there where no
// earlier region that may hold a torn write meets it, which the caller checks
// with settle_torn_end. Anything else that is not a whole record is damage,
// reported with the byte where it begins.
#ifndef JOURNAL_JOURNAL_READER_H_
#define JOURNAL_JOURNAL_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "journal/window_reader.h"
#include "platform/file_io.h"
#include "platform/file_layer.h"

// A record that no later one replaces: a region the journal can give back.
struct JournalRegion {
  std::uint64_t key;     // part file number << KEY_PART_SHIFT | position
  std::uint32_t length;  // 0: replaced while the run goes on
  std::uint32_t record;  // where the record begins in the journal, in units of 8 bytes
};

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
// above key, or of one a few regions before it, as it is for a slot that
// follows the last one, and leaves that index there.
struct RegionRange {
  std::size_t first;
  std::size_t last;
};
RegionRange regions_meeting(const JournalRegion* regions, std::size_t count, std::uint64_t key,
                            std::uint64_t end, std::size_t* hint = nullptr);

enum class JournalState { Missing, Read, Damaged };

// The groups first to last of one run.
struct GroupRange {
  std::uint32_t first;
  std::uint32_t last;
};

struct JournalContents {
  JournalState state = JournalState::Missing;
  // Sorted by key, disjoint. When Damaged: of the whole records, those that
  // no later whole one replaces.
  std::vector<JournalRegion> regions;
  std::uint64_t file_size = 0;
  // Where the next group goes: the end of the whole records, before a torn end.
  std::uint64_t whole_end = 0;
  std::uint64_t replaced_bytes = 0;    // of records that a later one replaced
  std::uint32_t last_group = 0;        // the highest group number in the file, torn ones too
  std::uint32_t last_whole_group = 0;  // the last group of the records before whole_end
  bool run_finished = true;            // no run without its RUN_END
  // Groups whose regions may hold a torn write of textpatch's own: those of
  // each run that has no RUN_END, in order, and every group up to
  // undo_begun_through (0: none).
  std::vector<GroupRange> cut_runs;
  std::uint32_t undo_begun_through = 0;
  // A torn end: the group whose records were being written (0: none), where
  // its records begin, and its whole records, which regions leaves out.
  std::uint32_t torn_group = 0;
  std::uint64_t torn_at = 0;
  std::vector<JournalRegion> torn_regions;
  // When Damaged: the byte where the first damage begins, and how many
  // slots' originals the damage takes, as far as can be told.
  std::uint64_t damaged_at = 0;
  std::uint64_t slots_lost = 0;
};

// Reads the journal. With check_every_record false, the checksums of all but
// the last group's records are tested only when their originals are read.
JournalContents read_journal(const FileLayer& files, FileHandle journal, bool check_every_record);

// Whether a region of the group holds a torn write of textpatch's own, for a
// region that holds neither what textpatch left nor what it held before.
bool may_hold_torn_write(const JournalContents& contents, std::uint32_t group);
// Whether the group lies in a run that has no RUN_END.
bool in_cut_run(const JournalContents& contents, std::uint32_t group);
// Whether the record's region may hold a torn write of textpatch's own: its
// group's, unless it is the rest of a region its run did not write.
bool record_may_hold_torn_write(const JournalContents& contents, const RecordHeader& header);

// One record read back whole, its checksum tested.
struct JournalRecord {
  RecordHeader header;
  std::vector<unsigned char> originals;
};
bool read_record_at(const FileLayer& files, FileHandle journal, const JournalRegion& region,
                    JournalRecord& record);
// The same, through a window over the journal: records read in the order they
// were written cost a read a window.
bool read_record_through(WindowReader& window, const FileLayer& files, FileHandle journal,
                         const JournalRegion& region, JournalRecord& record);

// Reads size bytes at position of the part file into buffer; false when it can't.
using PartBytesReader = bool (*)(void* context, std::uint32_t part, std::uint64_t position,
                                 unsigned char* buffer, std::size_t size);

// With a torn end: whether a region of the torn group holds what textpatch
// left there, so that its slot writes began and the torn end is damage. Then
// contents becomes Damaged, the torn group's regions join the others and
// false is given; true when the end is torn indeed.
bool settle_torn_end(const FileLayer& files, FileHandle journal, JournalContents& contents,
                     PartBytesReader read_part, void* context);

// How a run and an undo open the journal: read, then a torn end settled
// against the part files. Gives the contents; Damaged when it is.
JournalContents read_settled_journal(const FileLayer& files, FileHandle journal,
                                     bool check_every_record, PartBytesReader read_part,
                                     void* context);

// Whether the region's bytes now are textpatch's to give back: what textpatch
// left there, what it held before textpatch's last write, its originals, or,
// where the record's group may hold a torn write, anything at all.
bool textpatch_owns(const JournalContents& contents, const JournalRecord& record,
                    const unsigned char* now);

#endif  // JOURNAL_JOURNAL_READER_H_
