// blockput: writes the bytes of one file into another at a position.
//
//   blockput mother_file inserted_file from_pos(HEX) [FileLen(HEX)]
//
// The mother file must exist; it changes only inside the written range and
// grows only when that range runs past its end.
#ifndef BLOCKPUT_BLOCK_WRITER_H_
#define BLOCKPUT_BLOCK_WRITER_H_

#include <cstdint>
#include <cstdio>

// A hexadecimal argument: white space, an optional sign, an optional 0x, then
// digits; what follows the digits does not count.
struct HexArgument {
  bool read;       // false when no digit was found; the value is then not to be used
  bool too_large;  // the digits, leading zeros aside, need more than 32 bits
  bool negative;
  std::uint32_t value;  // of the last eight digits, negated in 32 bits when negative
};

HexArgument parse_hex_argument(const char* text);

enum class CopyResult { Copied, ReadFailed, WriteFailed };

// Copies count bytes from the source's position to the destination's position,
// in chunks of at most 65535 bytes. Stops at the first short read or write;
// a chunk is written only when it was read whole.
CopyResult copy_block(std::FILE* source, std::FILE* destination, std::uint32_t count);

// The whole program; gives its exit code.
int run_blockput(int argc, char** argv);

#endif  // BLOCKPUT_BLOCK_WRITER_H_
