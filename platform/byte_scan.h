// Searches through the bytes of a text, sixteen bytes at a step with SSE2
// where the target has it, a byte at a step elsewhere. Both ways give the same
// results; neither reads outside the range it is given.
#ifndef PLATFORM_BYTE_SCAN_H_
#define PLATFORM_BYTE_SCAN_H_

#include <cstddef>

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

}  // namespace byte_scan_sse2

using byte_scan_sse2::find_brace_or_zero;
using byte_scan_sse2::find_upper_byte;
#else
using byte_scan_portable::find_brace_or_zero;
using byte_scan_portable::find_upper_byte;
#endif

#endif  // PLATFORM_BYTE_SCAN_H_
