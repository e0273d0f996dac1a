/*
 * Turns journal records into bytes and back, and computes the two sums kept in them: a CRC-32 over
 * a whole record and a 64-bit hash over a region's bytes. append_record lays down the header with
 * a zero checksum field, copies the originals behind it and stores the checksum last. Reading goes
 * the other way: plausible_header judges the header before its length is relied on, then
 * record_crc covers the whole record. Apart from the checksum tables, built on first use, the
 * functions share no state.
 */
#include "journal/journal_format.h"

#include <array>
#include <cstring>

namespace {

// Eight tables, so that the checksum takes eight bytes a step.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[0][n] is the remainder of the single byte n, worked out bit by bit; tables[t][n] is that
// of n followed by t zero bytes.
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
      // Pushes one more zero byte through the table before, so the tables must be filled in rising
      // t.
      tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFF];
    }
  }
  return tables;
}

void put_field(unsigned char* record, RecordField field, std::uint64_t value) {
  // Lowest byte first on any host: RECORD_MAGIC is stored as 54 50 52 4A. Bits beyond the field's
  // size are dropped.
  for (std::size_t i = 0; i < field.size; ++i) {
    record[field.offset + i] = static_cast<unsigned char>(value >> (8 * i));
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

std::uint32_t field32(const unsigned char* record, RecordField field) {
  return get_u32(record + field.offset);
}

std::uint64_t field64(const unsigned char* record, RecordField field) {
  return get_u64(record + field.offset);
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size) {
  static const CrcTables T = make_crc_tables();
  // This inversion undoes the one at the previous call's return, so a checksum can be carried from
  // piece to piece, starting from 0.
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    // The running value is four bytes wide, so it mixes into the first four only. The first byte
    // has seven more behind it in the step, hence T[7].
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

std::uint64_t bytes_hash(const unsigned char* bytes, std::size_t size) {
  constexpr std::uint64_t MULTIPLIER = 0xFF51AFD7ED558CCDull;
  // The size goes into the seed because the tail is filled up with zeros: otherwise a region and
  // the same region with one more zero byte could hash alike. Hashes are stored in journals, so a
  // change here stops old ones from matching.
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

std::uint64_t record_size(std::uint64_t length) {
  // Lengths 1 and 8 both give 56, 9 gives 64.
  return RECORD_HEADER_SIZE + ((length + 7) & ~std::uint64_t{7});
}

void encode_header(unsigned char* record, const RecordHeader& header) {
  put_field(record, FIELD_MAGIC, RECORD_MAGIC);
  put_field(record, FIELD_KIND, header.kind);
  put_field(record, FIELD_GROUP, header.group);
  put_field(record, FIELD_PART, header.part);
  put_field(record, FIELD_POSITION, header.position);
  put_field(record, FIELD_LENGTH, header.length);
  put_field(record, FIELD_CRC, 0);
  put_field(record, FIELD_HASH_LEFT, header.hash_left);
  put_field(record, FIELD_HASH_BEFORE, header.hash_before);
}

RecordHeader decode_header(const unsigned char* record) {
  RecordHeader header;
  header.kind = field32(record, FIELD_KIND);
  header.group = field32(record, FIELD_GROUP);
  header.part = field32(record, FIELD_PART);
  header.position = field64(record, FIELD_POSITION);
  header.length = field32(record, FIELD_LENGTH);
  header.hash_left = field64(record, FIELD_HASH_LEFT);
  header.hash_before = field64(record, FIELD_HASH_BEFORE);
  return header;
}

std::uint32_t stored_crc(const unsigned char* record) {
  return field32(record, FIELD_CRC);
}

void store_crc(unsigned char* record, std::uint32_t crc) {
  put_field(record, FIELD_CRC, crc);
}

std::uint32_t record_crc(const unsigned char* record, std::size_t size) {
  // The header goes through a copy whose checksum field is zero, so that the
  // whole record is taken eight bytes a step: the header and every record are
  // multiples of 8 bytes long.
  static_assert(RECORD_HEADER_SIZE % 8 == 0, "the header is taken eight bytes a step");
  unsigned char header[RECORD_HEADER_SIZE];
  std::memcpy(header, record, RECORD_HEADER_SIZE);
  std::memset(header + FIELD_CRC.offset, 0, FIELD_CRC.size);
  const std::uint32_t crc = crc32(0, header, RECORD_HEADER_SIZE);
  // A size of just the header adds nothing here, which lets a long record's checksum be started
  // from its header and continued with crc32.
  return crc32(crc, record + RECORD_HEADER_SIZE, size - RECORD_HEADER_SIZE);
}

void append_record(std::string& out, const RecordHeader& header, const unsigned char* originals) {
  const std::size_t start = out.size();
  const auto size = static_cast<std::size_t>(record_size(header.length));
  // The zeros become the padding. Growing may move the buffer, so the record's pointer is taken
  // afterwards, and originals must not point into out.
  out.resize(start + size, '\0');
  auto* record = reinterpret_cast<unsigned char*>(&out[start]);
  encode_header(record, header);
  if (header.length != 0) {
    std::memcpy(record + RECORD_HEADER_SIZE, originals, header.length);
  }
  // The checksum field is still zero, as record_crc takes it.
  store_crc(record, crc32(0, record, size));
}

bool plausible_header(const unsigned char* record, std::uint64_t at, std::uint64_t end) {
  // Reads the magic first, so the caller must have a full header's bytes at record. Testing at >
  // end keeps the unsigned subtraction from wrapping.
  if (field32(record, FIELD_MAGIC) != RECORD_MAGIC || at > end || end - at < RECORD_HEADER_SIZE) {
    return false;
  }
  const RecordHeader header = decode_header(record);
  switch (header.kind) {
    // With position 2^48 - 10, a length of 9 passes and 10 does not.
    case ORIGINALS:
      // The region ends within its part file's keys, so that no key's end wraps.
      return header.length > 0 && record_size(header.length) <= end - at &&
             header.position < (std::uint64_t{1} << KEY_PART_SHIFT) &&
             header.length < (std::uint64_t{1} << KEY_PART_SHIFT) - header.position &&
             header.part < (1u << (64 - KEY_PART_SHIFT));
    // Position is a byte count here and isn't held against end, so a group whose records were cut
    // short still shows its start.
    case GROUP_START:
      return header.length == 0 && (header.part == 0 || header.part == BEGINS_RUN) &&
             header.position < (std::uint64_t{1} << KEY_PART_SHIFT);
    case GROUP_END:
    case RUN_END:
    case UNDO_BEGUN:
      return header.length == 0 && header.part == 0 && header.position == 0;
    default:
      return false;
  }
}
