// The classes of characters that the texts of a translation are read by.
#ifndef TEXT_CHARACTERS_H_
#define TEXT_CHARACTERS_H_

#include <array>
#include <cstdint>

// The blanks a number may follow, as "%X" skips them: the space, TAB, LF, VT,
// FF and CR.
inline bool is_blank(char c) {
  constexpr std::uint64_t BLANKS =
      1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\v' | 1ull << '\f' | 1ull << '\r';
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && (BLANKS >> byte & 1) != 0;
}

// What hex_digit_value gives for a character that is no hexadecimal digit;
// a bit that no digit's value has.
constexpr unsigned NOT_HEX_DIGIT = 0x10;

constexpr std::array<unsigned char, 256> hex_digit_values() {
  std::array<unsigned char, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[static_cast<std::size_t>(c)] =
        c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
        : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
        : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                               : static_cast<unsigned char>(NOT_HEX_DIGIT);
  }
  return values;
}
inline constexpr std::array<unsigned char, 256> HEX_DIGIT_VALUES = hex_digit_values();

// The value of a hexadecimal digit of either case, or NOT_HEX_DIGIT.
inline unsigned hex_digit_value(char c) {
  return HEX_DIGIT_VALUES[static_cast<unsigned char>(c)];
}

inline bool is_hex_digit(char c) {
  return hex_digit_value(c) != NOT_HEX_DIGIT;
}

#endif  // TEXT_CHARACTERS_H_
