#include "textcheck/encoding.h"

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

std::size_t utf8_sequence_size(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // C0 and C1 would begin overlong forms of ASCII, F5 up letters beyond Unicode.
  const std::size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
  if (size == 0 || text.size() - at < size) {
    return 0;
  }
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return size;
}
