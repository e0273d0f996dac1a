// Routines that look at many bytes of a text at once: sixteen at a step with
// SSE2 where the target has it, a byte or a word at a step elsewhere. Both
// ways give the same results; each reads only the bytes it names.
#ifndef TEXT_BYTE_SCAN_H_
#define TEXT_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

// TOOLS_PORTABLE_SCAN takes the portable code on any target, so that it is
// tested as the whole programs use it.
#if defined(__SSE2__) && !defined(TOOLS_PORTABLE_SCAN)
#include <emmintrin.h>
#define PLATFORM_BYTE_SCAN_SSE2 1
#endif

namespace byte_scan_portable {

constexpr std::uint64_t BYTE_ONES = 0x0101010101010101u;
constexpr std::uint64_t BYTE_HIGH_BITS = 0x80 * BYTE_ONES;

// The eight bytes at bytes as a word.
inline std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether a byte of the word is zero.
inline bool has_zero_byte(std::uint64_t word) {
  return ((word - BYTE_ONES) & ~word & BYTE_HIGH_BITS) != 0;
}

// The first '{' or zero byte in [begin, end), or end. Words without either
// are passed a word at a time.
inline const char* find_brace_or_zero(const char* begin, const char* end) {
  const char* at = begin;
  for (; end - at >= 8; at += 8) {
    const std::uint64_t word = load_word(at);
    if (has_zero_byte(word) || has_zero_byte(word ^ ('{' * BYTE_ONES))) {
      break;
    }
  }
  while (at < end && *at != '{' && *at != '\0') {
    ++at;
  }
  return at;
}

// The bytes of a step that the stepwise routines take at once.
constexpr std::size_t BYTE_STEP = 16;

// Bit i set where step[i] is a '{' or a zero byte, for the step's 16 bytes.
inline unsigned brace_or_zero_mask(const char* step) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < BYTE_STEP; ++i) {
    mask |= static_cast<unsigned>(step[i] == '{' || step[i] == '\0') << i;
  }
  return mask;
}

// Copies the step at in to out and gives brace_or_zero_mask of it.
inline unsigned copy_step_marking_braces_or_zeros(char* out, const char* in) {
  std::memcpy(out, in, BYTE_STEP);
  return brace_or_zero_mask(in);
}

// Whether a byte of [begin, end) is from 0x80 up. The bytes are taken a
// word at a time, the last word overlapping the one before it.
inline bool has_upper_byte(const char* begin, const char* end) {
  std::uint64_t any = 0;
  const char* at = begin;
  if (end - at >= 8) {
    any = load_word(end - 8);
    for (; end - at > 8; at += 8) {
      any |= load_word(at);
    }
  } else {
    for (; at < end; ++at) {
      any |= static_cast<unsigned char>(*at);
    }
  }
  return (any & BYTE_HIGH_BITS) != 0;
}

// Bit i set where step[i] is a LF, for the step's 16 bytes.
inline unsigned line_feed_step_mask(const char* step) {
  constexpr std::uint64_t LOW_BITS = ~BYTE_HIGH_BITS;
  unsigned mask = 0;
  for (std::size_t word = 0; word < BYTE_STEP / 8; ++word) {
    // A byte of x is zero exactly where the byte is a LF; the sum sets the
    // high bit of every other byte, and carries into no other byte.
    const std::uint64_t x = load_word(step + word * 8) ^ ('\n' * BYTE_ONES);
    const std::uint64_t zero_bytes = ~(((x & LOW_BITS) + LOW_BITS) | x | LOW_BITS);
    // The high bits, one a byte, gathered into the top byte in their order.
    const auto bits = static_cast<unsigned>(((zero_bytes >> 7) * 0x0102040810204080u) >> 56);
    mask |= bits << (word * 8);
  }
  return mask;
}

// Reads eight hexadecimal digits, the first most significant, as a number;
// false when any of the eight bytes is no hexadecimal digit.
inline bool read_eight_hex_digits(const char* digits, std::uint32_t& value) {
  constexpr std::uint64_t ONES = BYTE_ONES;
  const std::uint64_t bytes = load_word(digits);
  // With every byte below 0x80, these sums carry into no other byte: each
  // sets a byte's high bit when the byte is at least the character named.
  const std::uint64_t folded = bytes | 0x20 * ONES;
  const std::uint64_t decimal = (bytes + (0x80 - '0') * ONES) & ~(bytes + (0x80 - '9' - 1) * ONES);
  const std::uint64_t letter = (folded + (0x80 - 'a') * ONES) & ~(folded + (0x80 - 'f' - 1) * ONES);
  if ((bytes & BYTE_HIGH_BITS) != 0 || ((decimal | letter) & BYTE_HIGH_BITS) != BYTE_HIGH_BITS) {
    return false;
  }
  // A letter's low four bits are one to six: nine more gives its value.
  const std::uint64_t nibbles = (bytes & 0x0F * ONES) + ((bytes >> 6) & ONES) * 9;
  // The first character is the most significant digit and the lowest byte.
  const std::uint64_t pairs =
      ((nibbles & 0x000F000F000F000Fu) << 4) | ((nibbles >> 8) & 0x000F000F000F000Fu);
  const std::uint64_t quads =
      ((pairs & 0x000000FF000000FFu) << 8) | ((pairs >> 16) & 0x000000FF000000FFu);
  value = static_cast<std::uint32_t>((quads & 0xFFFF) << 16 | ((quads >> 32) & 0xFFFF));
  return true;
}

// Reads two numbers of eight hexadecimal digits each, from first and from
// second, as read_eight_hex_digits reads them; false unless both are read.
inline bool read_two_hex_numbers(const char* first, const char* second, std::uint32_t* values) {
  return read_eight_hex_digits(first, values[0]) && read_eight_hex_digits(second, values[1]);
}

}  // namespace byte_scan_portable

#ifdef PLATFORM_BYTE_SCAN_SSE2
namespace byte_scan_sse2 {

constexpr auto STEP = static_cast<std::ptrdiff_t>(byte_scan_portable::BYTE_STEP);

// The first byte whose lane the mask sets, stepping through the range; the
// last step ends at end and overlaps the one before it.
template <typename Mask>
inline const char* find_lane(const char* begin, const char* end, Mask mask) {
  const char* at = begin;
  for (; end - at >= STEP; at += STEP) {
    const unsigned bits = mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    if (bits != 0) {
      return at + __builtin_ctz(bits);
    }
  }
  if (at == end) {
    return end;
  }
  const auto seen = static_cast<unsigned>(STEP - (end - at));
  const unsigned bits = mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - STEP))) >> seen;
  return bits != 0 ? at + __builtin_ctz(bits) : end;
}

// Bit i set where lane i of the bytes is a '{' or a zero byte.
inline unsigned brace_or_zero_lanes(__m128i bytes) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')), _mm_cmpeq_epi8(bytes, _mm_setzero_si128()))));
}

inline const char* find_brace_or_zero(const char* begin, const char* end) {
  if (end - begin < STEP) {
    return byte_scan_portable::find_brace_or_zero(begin, end);
  }
  return find_lane(begin, end, brace_or_zero_lanes);
}

inline bool has_upper_byte(const char* begin, const char* end) {
  if (end - begin < STEP) {
    return byte_scan_portable::has_upper_byte(begin, end);
  }
  // Upper bytes are those with the high bit set: the steps are joined and
  // their high bits tested once.
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // The first and last steps, which overlap, take a text of up to two steps;
  // the second and last but one, up to four; the steps between them the rest.
  __m128i any = _mm_or_si128(load(begin), load(end - STEP));
  if (end - begin > 2 * STEP) {
    any = _mm_or_si128(any, _mm_or_si128(load(begin + STEP), load(end - 2 * STEP)));
    for (const char* at = begin + 2 * STEP; end - at > 2 * STEP; at += STEP) {
      any = _mm_or_si128(any, load(at));
    }
  }
  return _mm_movemask_epi8(any) != 0;
}

inline unsigned brace_or_zero_mask(const char* step) {
  return brace_or_zero_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(step)));
}

inline unsigned copy_step_marking_braces_or_zeros(char* out, const char* in) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  return brace_or_zero_lanes(bytes);
}

inline unsigned line_feed_step_mask(const char* step) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
}

inline bool read_two_hex_numbers(const char* first, const char* second, std::uint32_t* values) {
  const __m128i bytes =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
  // Bytes from 0x80 up compare as negative: neither digits nor letters.
  const __m128i decimal = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(folded, _mm_set1_epi8('f' + 1)));
  if (_mm_movemask_epi8(_mm_or_si128(decimal, letter)) != 0xFFFF) {
    return false;
  }
  // A letter's low four bits are one to six: nine more gives its value.
  const __m128i nibbles = _mm_add_epi8(_mm_and_si128(bytes, _mm_set1_epi8(0x0F)),
                                       _mm_and_si128(letter, _mm_set1_epi8(9)));
  // Each pair of digits into the low byte of its 16-bit lane, the first high.
  const __m128i pairs = _mm_and_si128(
      _mm_or_si128(_mm_slli_epi16(nibbles, 4), _mm_srli_epi16(nibbles, 8)), _mm_set1_epi16(0xFF));
  const __m128i packed = _mm_packus_epi16(pairs, pairs);
  const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
  const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(packed, 32)));
  // A number's first pair is its most significant byte.
  const auto swapped = [](std::uint32_t v) {
    return (v & 0xFF) << 24 | (v >> 8 & 0xFF) << 16 | (v >> 16 & 0xFF) << 8 | v >> 24;
  };
  values[0] = swapped(low);
  values[1] = swapped(high);
  return true;
}

}  // namespace byte_scan_sse2

using byte_scan_portable::BYTE_STEP;
using byte_scan_portable::read_eight_hex_digits;
using byte_scan_sse2::brace_or_zero_mask;
using byte_scan_sse2::copy_step_marking_braces_or_zeros;
using byte_scan_sse2::find_brace_or_zero;
using byte_scan_sse2::has_upper_byte;
using byte_scan_sse2::line_feed_step_mask;
using byte_scan_sse2::read_two_hex_numbers;
#else
using byte_scan_portable::brace_or_zero_mask;
using byte_scan_portable::BYTE_STEP;
using byte_scan_portable::copy_step_marking_braces_or_zeros;
using byte_scan_portable::find_brace_or_zero;
using byte_scan_portable::has_upper_byte;
using byte_scan_portable::line_feed_step_mask;
using byte_scan_portable::read_eight_hex_digits;
using byte_scan_portable::read_two_hex_numbers;
#endif

#endif  // TEXT_BYTE_SCAN_H_
