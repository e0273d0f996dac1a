// blockput's numbers from any text, against the rule written out plainly:
// white space, a sign, an optional 0x, then the digits, of which the last eight
// give the value; more than eight once leading zeros are dropped is too large.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blockput/block_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const HexArgument parsed = parse_hex_argument(text.c_str());

  std::size_t at = 0;
  while (at < text.size() && text[at] != '\0' && std::strchr(" \t\n\v\f\r", text[at]) != nullptr) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    at += 2;
  }
  std::string digits;
  while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0) {
    digits += text[at++];
  }
  if (parsed.read != !digits.empty()) {
    std::abort();
  }
  if (!digits.empty()) {
    const std::size_t first_significant = digits.find_first_not_of('0');
    const bool too_large =
        first_significant != std::string::npos && digits.size() - first_significant > 8;
    if (parsed.too_large != too_large) {
      std::abort();
    }
    const std::string last_eight = digits.size() > 8 ? digits.substr(digits.size() - 8) : digits;
    std::uint32_t value = static_cast<std::uint32_t>(std::stoul(last_eight, nullptr, 16));
    if (negative) {
      value = 0u - value;
    }
    if (parsed.value != value || parsed.negative != negative) {
      std::abort();
    }
  }
  return 0;
}
