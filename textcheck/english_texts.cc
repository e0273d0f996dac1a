#include "textcheck/english_texts.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>

#include "game/slot.h"

namespace {

// The texts are hashed as a polynomial in this base, modulo 2^64, so that
// the hash of a text that begins inside bytes already hashed follows from
// two hashes of those bytes.
constexpr std::uint64_t BASE = 0x9E3779B97F4A7C15ull;

// Texts begun since the last zero byte are followed up to this many; only
// data that is no text holds more.
constexpr std::size_t MOST_STARTS = 1024;

// The entry's data is read in pieces of this size.
constexpr std::size_t PIECE_SIZE = 1 << 20;

std::uint64_t power_of_base(std::uint64_t exponent) {
  std::uint64_t result = 1;
  std::uint64_t square = BASE;
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1) != 0) {
      result *= square;
    }
    square *= square;
  }
  return result;
}

// The hash and the size in one key, mixed so that neither alone decides.
std::uint64_t key_of(std::uint64_t hash, std::uint64_t size) {
  std::uint64_t key = hash ^ (size * 0xC2B2AE3D27D4EB4Full);
  key ^= key >> 31;
  key *= 0xBF58476D1CE4E5B9ull;
  return key ^ (key >> 29);
}

constexpr char MARK = static_cast<char>(SLOT_MARK);
constexpr char CLOSING = static_cast<char>(CARRIAGE_RETURN);

// Ends the texts begun before the zero byte at at.
void end_texts(TextIndexScan& scan, std::uint64_t at) {
  if (scan.last_byte != CLOSING) {
    return;
  }
  const std::uint64_t text_end = at - 1;
  for (const TextIndexScan::Start& start : scan.starts) {
    const std::uint64_t text_begin = std::uint64_t{start.offset} + 2;
    if (text_begin > text_end) {
      continue;
    }
    const std::uint64_t size = text_end - text_begin;
    const std::uint64_t hash = scan.hash_before_last - start.hash_before * power_of_base(size);
    scan.texts.push_back({key_of(hash, size), start.offset, 0});
  }
}

void count_zeros(TextIndexScan& scan, std::uint64_t end) {
  const auto zeros = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(end - scan.zeros_from, std::numeric_limits<std::uint32_t>::max()));
  for (std::size_t i = scan.waiting_for_zeros; i < scan.texts.size(); ++i) {
    scan.texts[i].zeros = zeros;
  }
  scan.waiting_for_zeros = scan.texts.size();
}

// The first byte from from on that is not zero, or size. Zero fill is most of
// an entry's data: it is passed eight bytes at a time.
std::size_t after_zeros(const char* bytes, std::size_t from, std::size_t size) {
  for (; from + sizeof(std::uint64_t) <= size; from += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + from, sizeof word);
    if (word != 0) {
      break;
    }
  }
  while (from < size && bytes[from] == '\0') {
    ++from;
  }
  return from;
}

}  // namespace

TextKey text_key(std::string_view text) {
  std::uint64_t hash = 0;
  for (const char c : text) {
    hash = hash * BASE + static_cast<unsigned char>(c);
  }
  return {key_of(hash, text.size()), text.size()};
}

void index_text_bytes(TextIndexScan& scan, std::string_view piece) {
  const char* bytes = piece.data();
  const std::size_t size = piece.size();
  // The next zero byte and the next 0x0D from i on: only they begin or end a
  // text, and each is looked for once.
  const auto next = [bytes, size](std::size_t from, char byte) {
    const void* found = std::memchr(bytes + from, byte, size - from);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes)
                            : size;
  };
  std::size_t next_zero = next(0, '\0');
  std::size_t next_closing = next(0, CLOSING);
  std::size_t i = 0;
  while (i < size) {
    if (scan.in_zeros) {
      i = after_zeros(bytes, i, size);
      if (i == size) {
        break;
      }
      count_zeros(scan, scan.scanned + i);
      scan.in_zeros = false;
    }
    if (next_zero < i) {
      next_zero = next(i, '\0');
    }
    if (next_closing < i) {
      next_closing = next(i, CLOSING);
    }
    const std::size_t stop = std::min(next_zero, next_closing);
    if (stop > i) {
      // Bytes that neither begin nor end a text: hashed when a text is begun.
      if (!scan.starts.empty()) {
        std::uint64_t hash = scan.hash;
        std::uint64_t before_last = scan.hash_before_last;
        for (std::size_t k = i; k < stop; ++k) {
          before_last = hash;
          hash = hash * BASE + static_cast<unsigned char>(bytes[k]);
        }
        scan.hash = hash;
        scan.hash_before_last = before_last;
      }
      scan.last_byte = bytes[stop - 1];
      i = stop;
      if (i == size) {
        break;
      }
    }
    const std::uint64_t at = scan.scanned + i;
    if (bytes[i] == '\0') {
      scan.waiting_for_zeros = scan.texts.size();
      if (!scan.starts.empty()) {
        end_texts(scan, at);
        scan.starts.clear();
      }
      scan.in_zeros = true;
      scan.zeros_from = at;
      scan.last_byte = '\0';
    } else {
      if (!scan.starts.empty()) {
        scan.hash_before_last = scan.hash;
        scan.hash = scan.hash * BASE + static_cast<unsigned char>(CLOSING);
      }
      if (scan.last_byte == MARK && scan.starts.size() < MOST_STARTS) {
        if (scan.starts.empty()) {
          scan.hash = 0;
          scan.hash_before_last = 0;
        }
        scan.starts.push_back({static_cast<std::uint32_t>(at - 1), scan.hash});
      }
      scan.last_byte = CLOSING;
    }
    ++i;
  }
  scan.scanned += size;
}

std::vector<HeldText> finish_text_index(TextIndexScan& scan) {
  if (scan.in_zeros) {
    count_zeros(scan, scan.scanned);
  }
  std::vector<HeldText> texts = std::move(scan.texts);
  std::sort(texts.begin(), texts.end(), [](const HeldText& a, const HeldText& b) {
    return std::tie(a.key, a.offset) < std::tie(b.key, b.offset);
  });
  scan = TextIndexScan();
  return texts;
}

std::vector<HeldText> index_entry_texts(const SlotOriginals& originals, FileHandle part_file,
                                        std::uint32_t part, std::uint64_t start,
                                        std::uint64_t end) {
  // Offsets are kept in 32 bits, as a string id writes them.
  const std::uint64_t size =
      end > start ? std::min<std::uint64_t>(end - start, std::numeric_limits<std::uint32_t>::max())
                  : 0;
  TextIndexScan scan;
  // Left uninitialized: each piece is read before it is scanned.
  const auto piece_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, PIECE_SIZE));
  const std::unique_ptr<char[]> piece(new char[piece_size]);
  for (std::uint64_t at = 0; at < size;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, piece_size));
    const std::size_t read =
        read_originals(originals, part_file, part, start + at, piece.get(), wanted);
    if (read == 0) {
      break;
    }
    index_text_bytes(scan, {piece.get(), read});
    at += read;
  }
  return finish_text_index(scan);
}

std::vector<TextPlace> find_text(const std::vector<HeldText>& index, const TextKey (&forms)[2],
                                 std::uint32_t slot_length) {
  std::vector<TextPlace> places;
  for (std::size_t form = 0; form < 2; ++form) {
    if (form == 1 && forms[1].key == forms[0].key) {
      break;
    }
    const std::uint64_t framed = forms[form].size + SLOT_FRAME_SIZE;
    const auto found =
        std::equal_range(index.begin(), index.end(), HeldText{forms[form].key, 0, 0},
                         [](const HeldText& a, const HeldText& b) { return a.key < b.key; });
    for (auto text = found.first; text != found.second; ++text) {
      const std::uint64_t covered = framed + text->zeros;
      const std::uint64_t length =
          framed <= slot_length && slot_length <= covered ? slot_length : covered;
      places.push_back({text->offset, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                          length, std::numeric_limits<std::uint32_t>::max()))});
    }
  }
  std::sort(places.begin(), places.end(),
            [](const TextPlace& a, const TextPlace& b) { return a.offset < b.offset; });
  return places;
}
