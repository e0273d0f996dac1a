/*
 * Walks input with one index; input and value change only after a digit is read, so a failed call
 * leaves both as they were.
 */
#include "text/hex_scanner.h"

#include "text/characters.h"

bool scan_hex(std::string_view& input, int width, std::uint32_t& value) {
  std::size_t at = 0;
  while (at < input.size() && is_blank(input[at])) {
    ++at;
  }
  const auto field_width = static_cast<std::size_t>(width > 0 ? width : 0);
  const std::size_t field_end = input.size() - at < field_width ? input.size() : at + field_width;
  bool negative = false;
  if (at < field_end && (input[at] == '+' || input[at] == '-')) {
    negative = input[at] == '-';
    ++at;
  }
  if (at + 1 < field_end && input[at] == '0' && (input[at + 1] == 'x' || input[at + 1] == 'X')) {
    at += 2;
  }
  std::uint32_t number = 0;
  const std::size_t digits_start = at;
  for (; at < field_end && is_hex_digit(input[at]); ++at) {
    // Digits past eight push the first ones out: 123456789 gives 0x23456789.
    number = (number << 4) | hex_digit_value(input[at]);
  }
  // A prefix alone fails too, as its 0 is already passed.
  if (at == digits_start) {
    return false;
  }
  value = negative ? 0u - number : number;
  input.remove_prefix(at);
  return true;
}
