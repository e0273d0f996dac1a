/*
 * Takes one hexadecimal number off the front of a text, much as scanf's %x with a width does, so
 * that repeated calls read successive fields.
 */
#include "textpatch/hex_scanner.h"

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

bool scan_hex(std::string_view& input, int width, std::uint32_t& value) {
  std::size_t at = 0;
  while (at < input.size() && is_space(input[at])) {
    ++at;
  }
  const auto field_width = static_cast<std::size_t>(width > 0 ? width : 0);
  // The width counts a sign and a 0x prefix but not the leading spaces: at width 4, "0x1234" gives
  // 0x12 and leaves "34".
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
  for (; at < field_end && hex_digit_value(input[at]) >= 0; ++at) {
    // Past eight digits the high ones shift out.
    number = (number << 4) | static_cast<std::uint32_t>(hex_digit_value(input[at]));
  }
  if (at == digits_start) {
    // Input and value are still as the caller passed them.
    return false;
  }
  // Wraps modulo 2^32: "-1" gives 0xFFFFFFFF.
  value = negative ? 0u - number : number;
  input.remove_prefix(at);
  return true;
}
