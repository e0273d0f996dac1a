// Hexadecimal numbers read the way the C library's "%NX" conversion reads them,
// the same on every system.
#ifndef TEXT_HEX_SCANNER_H_
#define TEXT_HEX_SCANNER_H_

#include <cstdint>
#include <string_view>

// Reads one number from the front of input and drops what it read from input:
// leading white space, then at most width characters of an optional sign, an
// optional 0x or 0X and hexadecimal digits. A minus sign negates the value in
// 32-bit two's complement. Gives false, storing nothing, when no digit is read.
bool scan_hex(std::string_view& input, int width, std::uint32_t& value);

#endif  // TEXT_HEX_SCANNER_H_
