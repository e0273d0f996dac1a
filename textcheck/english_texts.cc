#include "textcheck/english_texts.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "game/char_table.h"
#include "game/slot.h"
#include "textcheck/slot_holds.h"

namespace {

constexpr std::uint64_t BASE = 0x9E3779B97F4A7C15ull;

// The entry's data is read in pieces of this size.
constexpr std::size_t PIECE_SIZE = 1 << 20;

constexpr char MARK = static_cast<char>(SLOT_MARK);
constexpr char CLOSING = static_cast<char>(CARRIAGE_RETURN);

// The hash and the size in one key, mixed so that neither alone decides.
std::uint64_t key_of(std::uint64_t hash, std::uint64_t size) {
  std::uint64_t key = hash ^ (size * 0xC2B2AE3D27D4EB4Full);
  key ^= key >> 31;
  key *= 0xBF58476D1CE4E5B9ull;
  return key ^ (key >> 29);
}

std::uint64_t hash_bytes(std::uint64_t hash, const TextByteClasses& classes, const char* bytes,
                         std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash = hash * BASE + classes.of[static_cast<unsigned char>(bytes[i])];
  }
  return hash;
}

void end_text(HeldTextScan& scan, std::uint64_t size, std::uint64_t hash) {
  scan.ended.push_back({scan.frame_at, size, key_of(hash, size)});
}

void begin_text(HeldTextScan& scan, std::uint64_t mark_at) {
  scan.stage = HeldTextScan::Stage::InText;
  scan.frame = slot_frame_after_mark();
  scan.frame_at = mark_at;
  scan.hash = 0;
  scan.has_last_closing = false;
}

// The 0x0D that might have closed the text does not: it is a byte of the
// text, and closes it, as though its slot ended there, only if a zero byte
// comes before any later 0x0D.
void keep_closing_in_text(HeldTextScan& scan, const TextByteClasses& classes) {
  scan.has_last_closing = slot_frame_text(scan.frame, scan.last_closing_size);
  scan.hash_at_last_closing = scan.hash_at_closing;
  scan.hash = scan.hash_at_closing * BASE + classes.of[static_cast<unsigned char>(CLOSING)];
}

// The bytes of the text end, at a zero byte or where its slot ends: the text
// ends where its frame does, else at its last 0x0D before.
void end_text_bytes(HeldTextScan& scan) {
  std::uint64_t size = 0;
  if (slot_frame_text(scan.frame, size)) {
    end_text(scan, size, scan.hash_at_closing);
  } else if (scan.has_last_closing) {
    end_text(scan, scan.last_closing_size, scan.hash_at_last_closing);
  }
  scan.stage = HeldTextScan::Stage::Outside;
}

// The byte at position at that ends a run of the text's bytes, a zero byte or
// a 0x0D, or that follows a 0x0D. Gives false for a byte left to be read
// again as a byte of the text.
bool take_text_byte(HeldTextScan& scan, const TextByteClasses& classes, char byte,
                    std::uint64_t at) {
  using Stage = HeldTextScan::Stage;
  switch (scan.stage) {
    case Stage::Outside:
      break;
    case Stage::InText:
      if (byte == '\0') {
        take_slot_zero(scan.frame);
        end_text_bytes(scan);
      } else {
        assert(byte == CLOSING);
        scan.stage = Stage::AfterClosing;
        scan.hash_at_closing = scan.hash;
        take_slot_text(scan.frame, &byte, 1);
      }
      break;
    case Stage::AfterClosing:
      if (byte == '\0') {
        take_slot_zero(scan.frame);
        end_text_bytes(scan);
      } else if (byte == MARK) {
        scan.stage = Stage::AfterClosingMark;
      } else {
        keep_closing_in_text(scan, classes);
        scan.stage = Stage::InText;
        return false;
      }
      break;
    case Stage::AfterClosingMark:
      if (byte == CLOSING) {
        // The text filled its slot, and the next slot's 0x30 0x0D follows.
        end_text_bytes(scan);
        begin_text(scan, at - 1);
      } else {
        keep_closing_in_text(scan, classes);
        scan.hash = scan.hash * BASE + classes.of[static_cast<unsigned char>(MARK)];
        take_slot_text(scan.frame, &MARK, 1);
        scan.stage = Stage::InText;
        return false;
      }
      break;
  }
  return true;
}

std::size_t next_of(const char* bytes, std::size_t from, std::size_t size, char byte) {
  const void* found = std::memchr(bytes + from, byte, size - from);
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes)
                          : size;
}

// A sought text's key, with its index.
struct SoughtKey {
  std::uint64_t key;
  std::size_t sought;
};

// The keys of the texts looked for, and a filter of their low bits that
// passes most held texts over with one test.
struct SoughtKeys {
  std::vector<SoughtKey> keys;  // by key
  std::vector<std::uint64_t> filter = std::vector<std::uint64_t>(1024);
};

constexpr std::uint64_t FILTER_BITS = 1024 * 64;

SoughtKeys sought_keys(const TextByteClasses& classes,
                       const std::vector<const SoughtText*>& sought) {
  SoughtKeys keys;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    const std::uint64_t english = text_key(classes, sought[i]->english);
    const std::uint64_t converted = text_key(classes, sought[i]->converted);
    keys.keys.push_back({english, i});
    if (converted != english) {
      keys.keys.push_back({converted, i});
    }
  }
  std::sort(keys.keys.begin(), keys.keys.end(),
            [](const SoughtKey& a, const SoughtKey& b) { return a.key < b.key; });
  for (const SoughtKey& key : keys.keys) {
    const auto bit = static_cast<std::size_t>(key.key % FILTER_BITS);
    keys.filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  return keys;
}

bool may_be_sought(const SoughtKeys& keys, std::uint64_t key) {
  const auto bit = static_cast<std::size_t>(key % FILTER_BITS);
  return (keys.filter[bit / 64] >> (bit % 64) & 1) != 0;
}

// A place found; zeros is how many zero bytes follow the text, or NOT_COUNTED.
constexpr std::uint64_t NOT_COUNTED = UINT64_MAX;

void count_place(TextPlaces& places, std::uint64_t offset, std::uint64_t size,
                 std::uint64_t zeros) {
  if (places.count == 0 || offset < places.first) {
    places.first = offset;
    places.first_size = size;
    places.first_zeros_counted = zeros != NOT_COUNTED;
    places.first_zeros = places.first_zeros_counted ? zeros : 0;
  }
  ++places.count;
}

// The zero bytes of the piece from from on, or NOT_COUNTED when they reach
// its end and may go on in the next one.
std::uint64_t zeros_in_piece(const char* piece, std::size_t from, std::size_t size, bool last) {
  const std::size_t zeros = zero_fill_size(piece + from, size - from);
  return from + zeros == size && !last ? NOT_COUNTED : zeros;
}

// A held text that matched a key but lies partly in an earlier piece: its
// bytes are read again once the scan is done.
struct LaterCheck {
  std::uint64_t offset;
  std::uint64_t size;
  std::size_t sought;
};

}  // namespace

TextByteClasses text_byte_classes(const CharTable& table) {
  TextByteClasses classes;
  for (unsigned byte = 0; byte < 256; ++byte) {
    classes.of[byte] = static_cast<unsigned char>(byte);
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (byte >= 0x80) {
      classes.of[byte] = 0x80;
    }
    if (char_table_converts(table, static_cast<unsigned char>(byte))) {
      std::string converted(1, static_cast<char>(byte));
      remap_text(table, converted);
      classes.of[byte] = 0x80;
      classes.of[static_cast<unsigned char>(converted[0])] = 0x80;
    }
  }
  return classes;
}

std::uint64_t text_key(const TextByteClasses& classes, std::string_view text) {
  return key_of(hash_bytes(0, classes, text.data(), text.size()), text.size());
}

void scan_held_texts(HeldTextScan& scan, const TextByteClasses& classes, std::string_view piece) {
  using Stage = HeldTextScan::Stage;
  const char* bytes = piece.data();
  const std::size_t size = piece.size();
  // The next zero byte and the next 0x0D from i on: only they begin or end a
  // text, and each is looked for once.
  std::size_t next_zero = 0;
  std::size_t next_closing = 0;
  bool zero_found = false;
  bool closing_found = false;
  std::size_t i = 0;
  while (i < size) {
    if (!closing_found || next_closing < i) {
      next_closing = next_of(bytes, i, size, CLOSING);
      closing_found = true;
    }
    if (scan.stage == Stage::Outside) {
      // A text begins only at 0x30 0x0D.
      if (next_closing == size) {
        break;
      }
      const char before = next_closing > 0 ? bytes[next_closing - 1] : scan.last_byte;
      i = next_closing + 1;
      if (before == MARK) {
        begin_text(scan, scan.scanned + i - SLOT_TEXT_AT);
      }
      continue;
    }
    if (scan.stage == Stage::InText) {
      if (!zero_found || next_zero < i) {
        next_zero = next_of(bytes, i, size, '\0');
        zero_found = true;
      }
      // Bytes that neither close nor end the text are hashed in one go.
      const std::size_t stop = std::min(next_zero, next_closing);
      scan.hash = hash_bytes(scan.hash, classes, bytes + i, stop - i);
      take_slot_text(scan.frame, bytes + i, stop - i);
      i = stop;
      if (i == size) {
        break;
      }
    }
    if (take_text_byte(scan, classes, bytes[i], scan.scanned + i)) {
      ++i;
    }
  }
  if (size > 0) {
    scan.last_byte = bytes[size - 1];
  }
  scan.scanned += size;
}

void finish_held_texts(HeldTextScan& scan) {
  if (scan.stage != HeldTextScan::Stage::Outside) {
    end_text_bytes(scan);
  }
}

bool holds_sought_text(std::string_view held, const SoughtText& sought) {
  if (held == sought.english || held == sought.converted) {
    return true;
  }
  if (held.size() != sought.english.size() || sought.converted.size() != sought.english.size()) {
    return false;
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (!holds_english_byte(static_cast<unsigned char>(held[i]),
                            static_cast<unsigned char>(sought.english[i]),
                            static_cast<unsigned char>(sought.converted[i]))) {
      return false;
    }
  }
  return true;
}

std::vector<TextPlaces> find_english_texts(const TextByteClasses& classes, SlotOriginals& originals,
                                           FileHandle part_file, std::uint32_t part,
                                           std::uint64_t start, std::uint64_t end,
                                           const std::vector<const SoughtText*>& sought,
                                           const std::vector<std::uint64_t>& taken) {
  std::vector<TextPlaces> places(sought.size());
  if (sought.empty() || end <= start) {
    return places;
  }
  const SoughtKeys keys = sought_keys(classes, sought);
  const std::uint64_t size = end - start;
  const auto piece_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, PIECE_SIZE));
  // Left uninitialized: each piece is read before it is scanned.
  const std::unique_ptr<char[]> piece(new char[piece_size]);
  HeldTextScan scan;
  std::vector<LaterCheck> later;
  std::uint64_t piece_at = 0;
  std::size_t piece_filled = 0;
  const auto check_ended = [&]() {
    for (const HeldText& held : scan.ended) {
      if (!may_be_sought(keys, held.key) ||
          std::binary_search(taken.begin(), taken.end(), held.offset)) {
        continue;
      }
      const auto found =
          std::equal_range(keys.keys.begin(), keys.keys.end(), SoughtKey{held.key, 0},
                           [](const SoughtKey& a, const SoughtKey& b) { return a.key < b.key; });
      const std::uint64_t text_at = held.offset + 2;
      const bool in_piece = text_at >= piece_at && text_at + held.size <= piece_at + piece_filled;
      for (auto key = found.first; key != found.second; ++key) {
        if (!in_piece) {
          later.push_back({held.offset, held.size, key->sought});
        } else if (holds_sought_text(
                       {piece.get() + (text_at - piece_at), static_cast<std::size_t>(held.size)},
                       *sought[key->sought])) {
          // The zero bytes behind the closing 0x0D, while the piece is at hand.
          const auto behind = static_cast<std::size_t>(text_at + held.size + 1 - piece_at);
          const std::uint64_t zeros = behind <= piece_filled
                                          ? zeros_in_piece(piece.get(), behind, piece_filled,
                                                           piece_at + piece_filled == size)
                                          : NOT_COUNTED;
          count_place(places[key->sought], held.offset, held.size, zeros);
        }
      }
    }
    scan.ended.clear();
  };
  for (piece_at = 0; piece_at < size; piece_at += piece_filled) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - piece_at, piece_size));
    piece_filled =
        read_originals(originals, part_file, part, start + piece_at, piece.get(), wanted);
    if (piece_filled == 0) {
      break;
    }
    scan_held_texts(scan, classes, {piece.get(), piece_filled});
    check_ended();
  }
  finish_held_texts(scan);
  piece_filled = 0;  // the last texts are read again, as those across pieces
  check_ended();
  for (const LaterCheck& check : later) {
    std::string held(static_cast<std::size_t>(check.size), '\0');
    if (read_originals(originals, part_file, part, start + check.offset + 2, held.data(),
                       held.size()) == held.size() &&
        holds_sought_text(held, *sought[check.sought])) {
      count_place(places[check.sought], check.offset, check.size, NOT_COUNTED);
    }
  }
  return places;
}

std::uint64_t zeros_from(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                         std::uint64_t start, std::uint64_t end, std::uint64_t offset,
                         std::uint64_t limit) {
  char piece[0x10000];
  std::uint64_t zeros = 0;
  while (zeros < limit && start + offset + zeros < end) {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>({limit - zeros, end - (start + offset + zeros), sizeof piece}));
    const std::size_t read =
        read_originals(originals, part_file, part, start + offset + zeros, piece, wanted);
    const std::uint64_t run = zeros_in_piece(piece, 0, read, true);
    zeros += run;
    if (read < wanted || run != read) {
      break;
    }
  }
  return zeros;
}
