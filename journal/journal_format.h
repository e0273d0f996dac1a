// The journal textpatch.undo: what the part files held before textpatch
// changed them, so that every run can be taken back.
//
// The file is a row of records, each 8-byte aligned. A record is a header of
// RECORD_HEADER_SIZE bytes, the fields below, then for ORIGINALS the region's
// original bytes and zero bytes up to a multiple of 8. All numbers are
// little-endian. docs/formats.md has the same table.
//
//   offset  size  field        ORIGINALS            GROUP_START               others
//        0     4  magic        RECORD_MAGIC         RECORD_MAGIC              RECORD_MAGIC
//        4     4  kind         ORIGINALS            GROUP_START               the kind
//        8     4  group        its group            the group it begins       the last group
//       12     4  part         part file number     BEGINS_RUN or 0           0
//       16     8  position     region's position    bytes of the group's      0
//                                                   records after this one
//       24     4  length       region's length > 0  0                         0
//       28     4  crc          CRC-32 of the whole record, this field taken as zero
//       32     8  hash_left    hash of the bytes textpatch left in the region; else 0
//       40     8  hash_before  hash of the bytes the region held just before; else 0
//
// A run writes each group so:
//   1. GROUP_START and the group's ORIGINALS records, in one write; the
//      journal is flushed;
//   2. GROUP_END, not flushed by itself;
//   3. the group's slot writes.
// After its last group a run flushes the part files, then writes RUN_END and
// flushes the journal. An undo that is about to write appends UNDO_BEGUN and
// flushes it first.
//
// So a group's slot writes begin only once its records are on the disk, and a
// run's slot writes are all on the disk once its RUN_END is. Until then any
// region of the run may hold a torn write of textpatch's own, neither what
// textpatch left nor what it held before: those of every group of a run that
// has no RUN_END, and those of every group before an UNDO_BEGUN.
//
// Each ORIGINALS record is the span of one slot write, or the rest of an
// earlier region that a write met in part, recorded in the write's group: an
// earlier record is covered whole by later ones, which replace it, or not at
// all, and the records nothing later covers are disjoint. Journals of 1.2
// and before hold one record for a slot and all it met, and journals of
// earlier versions no GROUP_START, RUN_END or UNDO_BEGUN; all are read alike.
#ifndef JOURNAL_JOURNAL_FORMAT_H_
#define JOURNAL_JOURNAL_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

constexpr char JOURNAL_FILE_NAME[] = "textpatch.undo";
constexpr char DAMAGED_JOURNAL_FILE_NAME[] = "textpatch.undo.damaged";
constexpr char NEW_JOURNAL_FILE_NAME[] = "textpatch.undo.new";

constexpr std::uint32_t RECORD_MAGIC = 0x4A525054;  // "TPRJ"

// Record kinds.
constexpr std::uint32_t ORIGINALS = 1;
constexpr std::uint32_t GROUP_END = 2;
constexpr std::uint32_t GROUP_START = 3;
constexpr std::uint32_t RUN_END = 4;
constexpr std::uint32_t UNDO_BEGUN = 5;

// GROUP_START's part field when the group is the first of its run.
constexpr std::uint32_t BEGINS_RUN = 1;

// Where each field of a record's header stands.
struct RecordField {
  std::size_t offset;
  std::size_t size;
};
constexpr RecordField FIELD_MAGIC = {0, 4};
constexpr RecordField FIELD_KIND = {4, 4};
constexpr RecordField FIELD_GROUP = {8, 4};
constexpr RecordField FIELD_PART = {12, 4};
constexpr RecordField FIELD_POSITION = {16, 8};
constexpr RecordField FIELD_LENGTH = {24, 4};
constexpr RecordField FIELD_CRC = {28, 4};
constexpr RecordField FIELD_HASH_LEFT = {32, 8};
constexpr RecordField FIELD_HASH_BEFORE = {40, 8};
constexpr std::size_t RECORD_HEADER_SIZE = 48;

// Region positions stay below 2^48 and part numbers below 2^16, so that a
// region's part file and position make one sortable key.
constexpr int KEY_PART_SHIFT = 48;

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

// The rest of a region that a write met in part, recorded beside the write:
// its hash_before is its hash_left when the rest's run did not write it (no
// torn write of that run can reach it), and the complement of its hash_left
// when the run wrote it. A write's own record has other hashes.
inline bool is_unwritten_rest(const RecordHeader& header) {
  return header.hash_left == header.hash_before;
}
inline bool is_rest(const RecordHeader& header) {
  return is_unwritten_rest(header) || header.hash_before == ~header.hash_left;
}

// The size of a record with length bytes of originals.
std::uint64_t record_size(std::uint64_t length);

// Appends the whole record, checksum and padding included, to out.
void append_record(std::string& out, const RecordHeader& header, const unsigned char* originals);

// Puts the header into the RECORD_HEADER_SIZE bytes at record, its crc field zero.
void encode_header(unsigned char* record, const RecordHeader& header);

RecordHeader decode_header(const unsigned char* record);
std::uint32_t stored_crc(const unsigned char* record);
void store_crc(unsigned char* record, std::uint32_t crc);

// The checksum of a whole record of size bytes, at least a header, its crc
// field taken as zero.
std::uint32_t record_crc(const unsigned char* record, std::size_t size);

// Whether the header can begin a record of its kind that ends by end, at
// offset at of the file: right magic, a known kind, fields in their ranges.
bool plausible_header(const unsigned char* record, std::uint64_t at, std::uint64_t end);

#endif  // JOURNAL_JOURNAL_FORMAT_H_
