// Searches through the bytes of a text, sixteen bytes at a step with SSE2
// where the target has it, a byte at a step elsewhere. Both ways give the same
// results; neither reads outside the range it is given.
#ifndef PLATFORM_BYTE_SCAN_H_
#define PLATFORM_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#define PLATFORM_BYTE_SCAN_SSE2 1
#endif

namespace byte_scan_portable {

// The first '{' or zero byte in [begin, end), or end.
inline const char* find_brace_or_zero(const char* begin, const char* end) {
  const char* at = begin;
  while (at < end && *at != '{' && *at != '\0') {
    ++at;
  }
  return at;
}

// The first byte from 0x80 up in [begin, end), or end.
inline const char* find_upper_byte(const char* begin, const char* end) {
  const char* at = begin;
  while (at < end && static_cast<unsigned char>(*at) < 0x80) {
    ++at;
  }
  return at;
}

// The bytes of a block that line_feed_mask looks at; all of them must be
// readable, whatever part of them the caller then uses.
constexpr std::size_t LINE_FEED_BLOCK = 64;

// Bit i set where block[i] is a LF, for each of the block's 64 bytes.
inline std::uint64_t line_feed_mask(const char* block) {
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t LOW_BITS = 0x7F * ONES;
  std::uint64_t mask = 0;
  for (std::size_t word = 0; word < LINE_FEED_BLOCK / 8; ++word) {
    std::uint64_t bytes;
    std::memcpy(&bytes, block + word * 8, sizeof bytes);
    // A byte of x is zero exactly where the byte is a LF; the sum sets the
    // high bit of every other byte, and carries into no other byte.
    const std::uint64_t x = bytes ^ ('\n' * ONES);
    const std::uint64_t zero_bytes = ~(((x & LOW_BITS) + LOW_BITS) | x | LOW_BITS);
    // The high bits, one a byte, gathered into the top byte in their order.
    const std::uint64_t bits = ((zero_bytes >> 7) * 0x0102040810204080u) >> 56;
    mask |= bits << (word * 8);
  }
  return mask;
}

}  // namespace byte_scan_portable

#ifdef PLATFORM_BYTE_SCAN_SSE2
namespace byte_scan_sse2 {

constexpr std::ptrdiff_t STEP = 16;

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

inline const char* find_brace_or_zero(const char* begin, const char* end) {
  if (end - begin < STEP) {
    return byte_scan_portable::find_brace_or_zero(begin, end);
  }
  const __m128i brace = _mm_set1_epi8('{');
  const __m128i zero = _mm_setzero_si128();
  return find_lane(begin, end, [brace, zero](__m128i bytes) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, brace), _mm_cmpeq_epi8(bytes, zero))));
  });
}

inline const char* find_upper_byte(const char* begin, const char* end) {
  if (end - begin < STEP) {
    return byte_scan_portable::find_upper_byte(begin, end);
  }
  return find_lane(begin, end,
                   [](__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); });
}

inline std::uint64_t line_feed_mask(const char* block) {
  const __m128i line_feed = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int step = 0; step < 4; ++step) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + step * STEP));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
    mask |= static_cast<std::uint64_t>(bits) << (step * STEP);
  }
  return mask;
}

}  // namespace byte_scan_sse2

using byte_scan_portable::LINE_FEED_BLOCK;
using byte_scan_sse2::find_brace_or_zero;
using byte_scan_sse2::find_upper_byte;
using byte_scan_sse2::line_feed_mask;
#else
using byte_scan_portable::find_brace_or_zero;
using byte_scan_portable::find_upper_byte;
using byte_scan_portable::LINE_FEED_BLOCK;
using byte_scan_portable::line_feed_mask;
#endif

#endif  // PLATFORM_BYTE_SCAN_H_
