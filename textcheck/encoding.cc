#include "textcheck/encoding.h"

namespace {

// The bytes from 0x80 to 0xBF that no Windows code page from 1250 to 1258
// takes for a letter: ‚ „ … † ‡ ‰ ‹ ‘ ’ “ ” • – — ™ ›, the no-break space,
// ¤ ¦ § © « ¬, the soft hyphen, ® ° ± ¶ · ».
constexpr unsigned char NEVER_LETTERS[] = {
    0x82, 0x84, 0x85, 0x86, 0x87, 0x89, 0x8B, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x99,
    0x9B, 0xA0, 0xA4, 0xA6, 0xA7, 0xA9, 0xAB, 0xAC, 0xAD, 0xAE, 0xB0, 0xB1, 0xB6, 0xB7, 0xBB};

constexpr std::uint64_t never_letter_bits() {
  std::uint64_t bits = 0;
  for (const unsigned char byte : NEVER_LETTERS) {
    bits |= std::uint64_t{1} << (byte - 0x80);
  }
  return bits;
}

// Begins the sequence that a lead byte announces; the ranges of the second
// byte leave out the overlong forms, the surrogates and what lies beyond
// U+10FFFF.
bool begin_sequence(Utf8Reading& reading, unsigned char lead) {
  unsigned needed = 0;
  unsigned char lowest = 0x80;
  unsigned char highest = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    lowest = lead == 0xE0 ? 0xA0 : 0x80;
    highest = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    lowest = lead == 0xF0 ? 0x90 : 0x80;
    highest = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return false;
  }
  reading.needed = needed;
  reading.next_lowest = lowest;
  reading.next_highest = highest;
  return true;
}

}  // namespace

bool looks_like_utf16(std::string_view file_start) {
  if (file_start.substr(0, 2) == "\xFF\xFE" || file_start.substr(0, 2) == "\xFE\xFF") {
    return true;
  }
  const std::size_t pairs = file_start.size() / 2;
  std::size_t zero_first = 0;
  std::size_t zero_second = 0;
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    const bool first_zero = file_start[2 * pair] == '\0';
    const bool second_zero = file_start[2 * pair + 1] == '\0';
    zero_first += first_zero && !second_zero ? 1 : 0;
    zero_second += second_zero && !first_zero ? 1 : 0;
  }
  // Two pairs at least: a single letter and its zero prove nothing.
  return pairs >= 2 && (2 * zero_first >= pairs || 2 * zero_second >= pairs);
}

void read_utf8(Utf8Reading& reading, std::string_view piece) {
  // One ill-formed byte decides: the rest need not be read.
  for (std::size_t at = 0; at < piece.size() && !reading.ill_formed; ++at) {
    const auto byte = static_cast<unsigned char>(piece[at]);
    if (reading.needed > 0) {
      if (byte >= reading.next_lowest && byte <= reading.next_highest) {
        --reading.needed;
        reading.next_lowest = 0x80;
        reading.next_highest = 0xBF;
        reading.sequences += reading.needed == 0 ? 1 : 0;
        continue;
      }
      reading.ill_formed = true;  // the sequence is cut off
    } else if (byte >= 0x80) {
      reading.ill_formed = !begin_sequence(reading, byte);
    }
  }
}

bool reads_as_utf8(const Utf8Reading& reading) {
  return !reading.ill_formed && reading.needed == 0 && reading.sequences > 0;
}

bool may_be_letter(unsigned char byte) {
  constexpr std::uint64_t NEVER_LETTER_BITS = never_letter_bits();
  return byte >= 0xC0 || (byte >= 0x80 && (NEVER_LETTER_BITS >> (byte - 0x80) & 1) == 0);
}
