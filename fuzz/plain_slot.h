// The slot written out plainly, for comparison: the text walked one character
// at a time, each escape read with the C library's own "%02X", the slot
// framed and checked for fit afterwards.
#ifndef FUZZ_PLAIN_SLOT_H_
#define FUZZ_PLAIN_SLOT_H_

#include <cstdint>
#include <cstdio>
#include <string>

// The bytes of a slot of slot_length for the text, or false when the text
// does not fit. Slot lengths below 4 are not asked for.
inline bool plain_slot(const std::string& text, std::uint32_t slot_length, std::string& slot) {
  slot.assign(slot_length, '\0');
  slot[0] = '\x30';
  slot[1] = '\x0D';
  std::size_t i = 2;
  // c_str gives the terminating zero byte; an escape may move past it, and
  // the walk then ends too.
  const std::string whole(text.c_str());
  std::size_t at = 0;
  while (at < whole.size() && i < slot_length) {
    if (whole[at] != '{') {
      slot[i++] = whole[at];
      ++at;
      continue;
    }
    unsigned value = 0;
    std::sscanf(whole.c_str() + at + 1, "%02X", &value);
    slot[i++] = static_cast<char>(value & 0xFF);
    at += 4;
  }
  if (i + 1 > slot_length) {
    slot.clear();
    return false;
  }
  slot[i] = '\x0D';
  return true;
}

#endif  // FUZZ_PLAIN_SLOT_H_
