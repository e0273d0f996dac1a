/*
 * Encodes, checks and compacts the undo journal, a run of 8-byte aligned records whose group
 * numbers must not fall along the file. append_record builds records in memory. read_journal walks
 * a file of them, tells a torn end from damage further in and, when the state stays Read, gives
 * regions sorted by key of which no two meet, the form that regions_meeting searches.
 * read_record_at loads one region's originals and verifies them again, and rewrite_journal copies
 * just the listed records into a new file that takes the old one's place. Beside these stand the
 * test for slots changed by something else, the folder lock and a stop for tests.
 */
#include "textpatch/undo_journal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/durable_file.h"

namespace {

constexpr std::size_t READ_WINDOW = 1 << 20;
constexpr std::size_t COPY_PIECE = 1 << 16;
// Offset of the checksum in the header: bytes 28 to 31, between the length at 24 and hash_left at
// 32.
constexpr std::size_t CRC_FIELD = 28;
constexpr char NEW_JOURNAL_FILE_NAME[] = "textpatch.undo.new";

// Eight tables, so that the checksum takes eight bytes a step.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[0] holds the CRC of each single byte, worked out low bit first. tables[t][n] is what byte
// n adds to the checksum when t more bytes follow it, made from the table before it by running one
// zero byte through.
CrcTables make_crc_tables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    tables[0][n] = c;
  }
  for (std::size_t t = 1; t < 8; ++t) {
    for (std::size_t n = 0; n < 256; ++n) {
      tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFF];
    }
  }
  return tables;
}

// Shifts instead of copying memory, so the journal is little-endian on every host; get_u32 reads
// it back the same way.
void put_u32(unsigned char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

void put_u64(unsigned char* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

// Written out so that the compiler makes each one load.
std::uint32_t get_u32(const unsigned char* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

std::uint64_t get_u64(const unsigned char* in) {
  return static_cast<std::uint64_t>(get_u32(in)) | static_cast<std::uint64_t>(get_u32(in + 4))
                                                       << 32;
}

RecordHeader decode_header(const unsigned char* in) {
  RecordHeader header;
  header.kind = get_u32(in + 4);
  header.group = get_u32(in + 8);
  header.part = get_u32(in + 12);
  header.position = get_u64(in + 16);
  header.length = get_u32(in + 24);
  header.hash_left = get_u64(in + 32);
  header.hash_before = get_u64(in + 40);
  return header;
}

// Whether the header can begin a record that ends by end.
bool plausible_header(const unsigned char* in, std::uint64_t at, std::uint64_t end) {
  if (get_u32(in) != RECORD_MAGIC) {
    return false;
  }
  // A group end carries no bytes, so any other length rules it out. Originals need at least one
  // byte, must end by end, and need a part and position small enough for their shares of the
  // 64-bit region key. The caller must pass an at that isn't beyond end, or end - at wraps around.
  const RecordHeader header = decode_header(in);
  if (header.kind == GROUP_END) {
    return header.length == 0 && at + RECORD_HEADER_SIZE <= end;
  }
  return header.kind == ORIGINALS && header.length > 0 && record_size(header.length) <= end - at &&
         header.position < (std::uint64_t{1} << KEY_PART_SHIFT) &&
         header.part < (1u << (64 - KEY_PART_SHIFT));
}

// The checksum covers the whole record, padding included, with its own four bytes taken as zeros,
// because they are still zero when append_record computes it. size must take in at least the whole
// checksum field, or the last subtraction wraps around.
std::uint32_t record_crc(const unsigned char* record, std::size_t size) {
  static constexpr unsigned char ZERO[4] = {};
  std::uint32_t crc = crc32(0, record, CRC_FIELD);
  crc = crc32(crc, ZERO, sizeof ZERO);
  return crc32(crc, record + CRC_FIELD + 4, size - CRC_FIELD - 4);
}

// Reads a file from its start on through a window that moves forward.
class WindowReader {
 public:
  WindowReader(FileHandle file, std::uint64_t end) : file_(file), end_(end) {}

  // The bytes [at, at + size), or null when they can't be read; size at most READ_WINDOW.
  const unsigned char* at(std::uint64_t at, std::size_t size) {
    // Refills from at when the wanted bytes aren't all in the window, also after a step back to
    // before start_. A short read is fine as long as it covers size; a failed one empties the
    // window, so the next call reads again. at must not lie beyond end_, or left wraps around.
    if (at < start_ || at + size > start_ + filled_) {
      window_.resize(READ_WINDOW);
      const std::uint64_t left = end_ - at;
      const std::size_t want = left < READ_WINDOW ? static_cast<std::size_t>(left) : READ_WINDOW;
      const std::int64_t got = read_file_at(file_, at, window_.data(), want);
      if (got < static_cast<std::int64_t>(size)) {
        filled_ = 0;
        return nullptr;
      }
      start_ = at;
      filled_ = static_cast<std::size_t>(got);
    }
    return window_.data() + (at - start_);
  }

 private:
  FileHandle file_;
  std::uint64_t end_;
  std::vector<unsigned char> window_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

// Whether the record at offset is whole: plausible and its checksum right.
bool record_whole(FileHandle journal, WindowReader& reader, std::uint64_t at, std::uint64_t end) {
  const unsigned char* head = reader.at(at, RECORD_HEADER_SIZE);
  if (head == nullptr || !plausible_header(head, at, end)) {
    return false;
  }
  // Both values are taken out of head before the next call to reader.at, which may refill the
  // window and put other bytes where head points.
  const std::uint32_t stored = get_u32(head + CRC_FIELD);
  const std::uint64_t size = record_size(get_u32(head + 24));
  if (size <= READ_WINDOW) {
    const unsigned char* whole = reader.at(at, static_cast<std::size_t>(size));
    return whole != nullptr && record_crc(whole, static_cast<std::size_t>(size)) == stored;
  }
  // A record longer than the window is checked in pieces. crc32 can carry on from an earlier
  // result, so the header's checksum, with its field as zeros, is extended piece by piece to the
  // end of the padding.
  unsigned char header[RECORD_HEADER_SIZE];
  std::memcpy(header, head, sizeof header);
  std::uint32_t crc = record_crc(header, sizeof header);
  std::vector<unsigned char> piece(COPY_PIECE);
  for (std::uint64_t done = RECORD_HEADER_SIZE; done < size;) {
    const std::size_t want =
        size - done < COPY_PIECE ? static_cast<std::size_t>(size - done) : COPY_PIECE;
    if (read_file_at(journal, at + done, piece.data(), want) != static_cast<std::int64_t>(want)) {
      return false;
    }
    crc = crc32(crc, piece.data(), want);
    done += want;
  }
  return crc == stored;
}

// After a bad record at bad: a torn end leaves behind it only what belongs to
// its own group or to earlier ones, never a whole record of a later group.
bool damage_before_end(FileHandle journal, std::uint64_t bad, std::uint64_t end,
                       std::uint32_t group_of_bad) {
  WindowReader reader(journal, end);
  // The length in a bad record can't be relied on to find the next one, so every 8-byte step is
  // tried, which is enough because records start at multiples of 8.
  for (std::uint64_t at = bad + 8; at + RECORD_HEADER_SIZE <= end; at += 8) {
    const unsigned char* head = reader.at(at, RECORD_HEADER_SIZE);
    if (head == nullptr) {
      return false;
    }
    // The cheap tests on magic and group come first, so that the checksum is computed only for
    // likely headers. Original bytes that happen to look like a header are turned down by
    // record_whole.
    if (get_u32(head) == RECORD_MAGIC && get_u32(head + 8) > group_of_bad &&
        record_whole(journal, reader, at, end)) {
      return true;
    }
  }
  return false;
}

// Keeps of each set of meeting regions the latest record, which must hold them all.
bool keep_latest_records(std::vector<JournalRegion>& regions, std::uint64_t& replaced_bytes) {
  // Sorting by key puts meeting regions next to each other, so one pass can gather each set.
  std::sort(regions.begin(), regions.end(), [](const JournalRegion& a, const JournalRegion& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < regions.size();) {
    // end grows with each region that joins the set, so a chain in which the first and last don't
    // meet is still one set. Regions that only touch stay apart: one that ends at 18 doesn't meet
    // one that starts at 18.
    std::uint64_t end = regions[i].key + regions[i].length;
    std::size_t latest = i;
    std::size_t j = i + 1;
    for (; j < regions.size() && regions[j].key < end; ++j) {
      end = std::max(end, regions[j].key + regions[j].length);
      if (regions[j].record > regions[latest].record) {
        latest = j;
      }
    }
    // With key 10 length 4 in record 0 and key 10 length 8 in record 7, the set spans 10 to 18 and
    // record 7 covers it, so it is kept and 56 bytes count as replaced. Were the longer one the
    // earlier, record 7 would end at 14 and the originals of 14 to 18 would be lost, hence false.
    // On false the list is left partly compacted.
    if (regions[latest].key != regions[i].key ||
        regions[latest].key + regions[latest].length != end) {
      return false;
    }
    for (std::size_t k = i; k < j; ++k) {
      if (k != latest) {
        replaced_bytes += record_size(regions[k].length);
      }
    }
    regions[kept++] = regions[latest];
    i = j;
  }
  regions.resize(kept);
  return true;
}

}  // namespace

// Takes the result of an earlier call as crc, so a checksum can be built over several pieces;
// start with 0. The inversion at the end is undone by the one at the start of the next call. In
// each step of eight, the first byte uses T[7] because seven more follow it, and the last uses
// T[0].
std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size) {
  static const CrcTables T = make_crc_tables();
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint32_t one = get_u32(bytes + i) ^ crc;
    const std::uint32_t two = get_u32(bytes + i + 4);
    crc = T[7][one & 0xFF] ^ T[6][(one >> 8) & 0xFF] ^ T[5][(one >> 16) & 0xFF] ^ T[4][one >> 24] ^
          T[3][two & 0xFF] ^ T[2][(two >> 8) & 0xFF] ^ T[1][(two >> 16) & 0xFF] ^ T[0][two >> 24];
  }
  for (; i < size; ++i) {
    crc = T[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

// Its results are stored in journals and compared by changed_by_another, so a change here would
// make slots that textpatch wrote look changed by something else. The size goes into the start
// value because the tail is padded with zeros: without it, a short run and the same run with a
// zero byte added could hash alike.
std::uint64_t bytes_hash(const unsigned char* bytes, std::size_t size) {
  constexpr std::uint64_t MULTIPLIER = 0xFF51AFD7ED558CCDull;
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    hash = (hash ^ get_u64(bytes + i)) * MULTIPLIER;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t k = i; k < size; ++k) {
    tail |= static_cast<std::uint64_t>(bytes[k]) << (8 * (k - i));
  }
  hash = (hash ^ tail) * MULTIPLIER;
  return hash ^ (hash >> 32);
}

// Gives the half-open index range of the regions that meet [key, end), with first equal to last
// when none does. The regions must be sorted and must not meet. With regions 10 to 18 and 30 to
// 34, the query 12 to 31 first finds index 1, steps back to 0 because 18 is past 12, and gives {0,
// 2}.
RegionRange regions_meeting(const JournalRegion* regions, std::size_t count, std::uint64_t key,
                            std::uint64_t end, std::size_t* hint) {
  // The hint is the index of the first region above key from an earlier call. It is used only if
  // it still fits this key, so a stale one costs a binary search, not a wrong answer; count + 1
  // stands for no hint.
  std::size_t first = hint != nullptr ? *hint : count + 1;
  if (first > count || (first > 0 && regions[first - 1].key > key) ||
      (first < count && regions[first].key <= key)) {
    first =
        static_cast<std::size_t>(std::upper_bound(regions, regions + count, key,
                                                  [](std::uint64_t k, const JournalRegion& region) {
                                                    return k < region.key;
                                                  }) -
                                 regions);
  }
  if (hint != nullptr) {
    *hint = first;
  }
  // Only the region before the first above key can reach past key.
  if (first > 0 && regions[first - 1].key + regions[first - 1].length > key) {
    --first;
  }
  std::size_t last = first;
  while (last < count && regions[last].key < end) {
    ++last;
  }
  return {first, last};
}

// Pads the originals to a multiple of 8, so the next record is aligned too: 10 bytes take 16, and
// 64 with the 48-byte header. The 64-bit parameter keeps the rounding from overflowing for a
// 32-bit length near its maximum.
std::uint64_t record_size(std::uint64_t length) {
  return RECORD_HEADER_SIZE + ((length + 7) & ~std::uint64_t{7});
}

// resize fills the new bytes with zeros, which the padding and the checksum rely on. originals
// isn't read for length 0, and must not point into out, whose memory may move.
void append_record(std::string& out, const RecordHeader& header, const unsigned char* originals) {
  const std::size_t start = out.size();
  const auto size = static_cast<std::size_t>(record_size(header.length));
  out.resize(start + size, '\0');
  auto* record = reinterpret_cast<unsigned char*>(&out[start]);
  put_u32(record, RECORD_MAGIC);
  put_u32(record + 4, header.kind);
  put_u32(record + 8, header.group);
  put_u32(record + 12, header.part);
  put_u64(record + 16, header.position);
  put_u32(record + 24, header.length);
  put_u64(record + 32, header.hash_left);
  put_u64(record + 40, header.hash_before);
  if (header.length != 0) {
    std::memcpy(record + RECORD_HEADER_SIZE, originals, header.length);
  }
  // The checksum field is still zero, as record_crc takes it.
  put_u32(record + CRC_FIELD, crc32(0, record, size));
}

JournalContents read_journal(FileHandle journal, bool check_every_record) {
  JournalContents contents;
  const std::int64_t size = file_size64(journal);
  if (size < 0) {
    // A size that can't be read counts as damage, while an empty file comes out as Read with no
    // regions.
    contents.state = JournalState::Damaged;
    return contents;
  }
  contents.state = JournalState::Read;
  contents.file_size = static_cast<std::uint64_t>(size);
  const std::uint64_t end = contents.file_size;
  WindowReader reader(journal, end);
  std::uint64_t at = 0;
  std::uint64_t last_group_start = 0;
  bool last_was_group_end = true;
  while (at + RECORD_HEADER_SIZE <= end) {
    const unsigned char* head = reader.at(at, RECORD_HEADER_SIZE);
    if (head == nullptr || !plausible_header(head, at, end) ||
        (check_every_record && !record_whole(journal, reader, at, end))) {
      break;
    }
    const RecordHeader header = decode_header(head);
    // Groups never go down in a sound journal, so a lower number ends the walk like a bad record.
    if (header.group < contents.last_group) {
      break;
    }
    if (header.group != contents.last_group) {
      last_group_start = at;
      contents.last_group = header.group;
    }
    if (header.kind == ORIGINALS) {
      // The record is kept as its offset in units of 8 bytes: one at byte 112 is number 14. A
      // higher number therefore also means a later record.
      contents.regions.push_back({region_key(header.part, header.position), header.length,
                                  static_cast<std::uint32_t>(at / 8)});
    }
    last_was_group_end = header.kind == GROUP_END;
    at += record_size(header.length);
  }
  if (!check_every_record) {
    // Only the last group can be torn without its records looking wrong.
    for (std::uint64_t check = last_group_start; check < at;) {
      if (!record_whole(journal, reader, check, end)) {
        at = check;
        break;
      }
      check += record_size(get_u32(reader.at(check, RECORD_HEADER_SIZE) + 24));
    }
  }
  contents.whole_end = at;
  if (at < end) {
    std::uint32_t group_of_bad = contents.last_group;
    // After a group end, or at the very start, the bad record would have opened the next group. If
    // group 3 was ended, the bad one counts as group 4, so a whole record of group 4 behind it
    // still fits a torn end and only one of group 5 or later proves damage.
    if (last_was_group_end) {
      ++group_of_bad;
    }
    if (damage_before_end(journal, at, end, group_of_bad)) {
      // Returns before keep_latest_records, so the regions are still in file order and may meet.
      contents.state = JournalState::Damaged;
      return contents;
    }
    // Drops regions that the walk took in before the check of the last group moved at back to a
    // record that isn't whole.
    const auto torn_from = static_cast<std::uint32_t>(at / 8);
    contents.regions.erase(
        std::remove_if(contents.regions.begin(), contents.regions.end(),
                       [torn_from](const JournalRegion& r) { return r.record >= torn_from; }),
        contents.regions.end());
  }
  if (!keep_latest_records(contents.regions, contents.replaced_bytes)) {
    contents.state = JournalState::Damaged;
  }
  return contents;
}

// Checks the record anew instead of relying on read_journal, which may have looked at only its
// header, and makes sure that it is the one the region describes. On false, the originals in
// record aren't set.
bool read_record_at(FileHandle journal, const JournalRegion& region, JournalRecord& record) {
  const std::uint64_t at = std::uint64_t{region.record} * 8;
  const auto size = static_cast<std::size_t>(record_size(region.length));
  std::vector<unsigned char> bytes(size);
  if (read_file_at(journal, at, bytes.data(), size) != static_cast<std::int64_t>(size) ||
      !plausible_header(bytes.data(), 0, size) ||
      record_crc(bytes.data(), size) != get_u32(bytes.data() + CRC_FIELD)) {
    return false;
  }
  record.header = decode_header(bytes.data());
  if (record.header.kind != ORIGINALS || record.header.length != region.length ||
      region_key(record.header.part, record.header.position) != region.key) {
    return false;
  }
  const unsigned char* originals = bytes.data() + RECORD_HEADER_SIZE;
  record.originals.assign(originals, originals + region.length);
  return true;
}

// Closes old_journal on every path, so the caller must not use it afterwards. Regions of length 0
// are left out, and group ends aren't copied, since only records named by a region are. With no
// regions left, the new journal is empty.
bool rewrite_journal(FileHandle old_journal, const std::vector<JournalRegion>& regions) {
  std::vector<std::uint32_t> records;
  records.reserve(regions.size());
  for (const JournalRegion& region : regions) {
    if (region.length != 0) {
      records.push_back(region.record);
    }
  }
  // File order keeps the group numbers from falling, as read_journal demands, and lets the window
  // move forward only.
  std::sort(records.begin(), records.end());
  const std::int64_t old_size = file_size64(old_journal);
  const FileHandle fresh = create_file(NEW_JOURNAL_FILE_NAME);
  if (old_size < 0 || fresh == INVALID_FILE_HANDLE) {
    if (fresh != INVALID_FILE_HANDLE) {
      close_file(fresh);
    }
    close_file(old_journal);
    return false;
  }
  WindowReader reader(old_journal, static_cast<std::uint64_t>(old_size));
  std::string out;
  std::uint64_t written = 0;
  // Once false it stays false: the loops may go on writing, but the new file is then not put in
  // place.
  bool copied = true;
  const auto write_out = [&]() {
    if (!out.empty() && write_file_at(fresh, written, out.data(), out.size()) !=
                            static_cast<std::int64_t>(out.size())) {
      copied = false;
    }
    written += out.size();
    out.clear();
  };
  for (const std::uint32_t record : records) {
    const std::uint64_t at = std::uint64_t{record} * 8;
    const unsigned char* head = reader.at(at, RECORD_HEADER_SIZE);
    if (head == nullptr) {
      copied = false;
      break;
    }
    const std::uint64_t size = record_size(get_u32(head + 24));
    for (std::uint64_t done = 0; done < size;) {
      const std::size_t want =
          size - done < COPY_PIECE ? static_cast<std::size_t>(size - done) : COPY_PIECE;
      const unsigned char* piece = reader.at(at + done, want);
      if (piece == nullptr) {
        copied = false;
        break;
      }
      out.append(reinterpret_cast<const char*>(piece), want);
      done += want;
    }
    if (out.size() >= READ_WINDOW) {
      write_out();
    }
  }
  write_out();
  // The new file must be complete and flushed before it replaces the journal. Until then the old
  // journal stays under its name, so a stop or a failed write on the way loses no originals.
  copied = copied && flush_file_data(fresh);
  close_file(fresh);
  close_file(old_journal);
  return copied && replace_file(NEW_JOURNAL_FILE_NAME, JOURNAL_FILE_NAME);
}

// A slot counts as untouched by others when its bytes hash to hash_left or hash_before, or equal
// the stored originals. now must hold at least header.length bytes.
bool changed_by_another(const JournalRecord& record, const unsigned char* now) {
  const std::uint32_t length = record.header.length;
  const std::uint64_t hash = bytes_hash(now, length);
  return hash != record.header.hash_left && hash != record.header.hash_before &&
         std::memcmp(now, record.originals.data(), length) != 0;
}

// Both failures give INVALID_FILE_HANDLE; busy is true only when the lock file was opened but the
// lock wasn't had. On success the open handle passes to the caller.
FileHandle lock_game_folder(bool& busy) {
  busy = false;
  const FileHandle lock = open_lock_file(LOCK_FILE_NAME);
  if (lock == INVALID_FILE_HANDLE) {
    return INVALID_FILE_HANDLE;
  }
  if (!lock_file_at_once(lock)) {
    busy = true;
    close_file(lock);
    return INVALID_FILE_HANDLE;
  }
  return lock;
}

// The environment is read once, on the first call. With "writes 3", the third call for a write
// ends the process, while flushes are counted but stop nothing. _Exit runs no destructors or exit
// handlers, so nothing gets tidied up, much as in a kill.
void count_for_test_stop(bool is_flush) {
  static const char* const request = std::getenv("TEXTPATCH_TEST_STOP_AFTER");
  static long flushes = 0;
  static long writes = 0;
  if (request == nullptr) {
    return;
  }
  const bool asks_flushes = std::strncmp(request, "flushes ", 8) == 0;
  const bool asks_writes = std::strncmp(request, "writes ", 7) == 0;
  const long limit = std::strtol(request + (asks_flushes ? 8 : 7), nullptr, 10);
  long& count = is_flush ? flushes : writes;
  ++count;
  if ((is_flush ? asks_flushes : asks_writes) && count >= limit) {
    std::_Exit(TEST_STOP_EXIT_CODE);
  }
}
