// The slot written out plainly, for comparison: the text walked one character
// at a time, each escape read with the C library's own "%02X", the slot
// framed and checked for fit afterwards. And a slot's frame read back plainly,
// all its bytes at once.
#ifndef FUZZ_PLAIN_SLOT_H_
#define FUZZ_PLAIN_SLOT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/slot.h"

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

// What the game's frame makes of a slot's bytes: 0x30 0x0D, then the bytes up
// to the first zero byte, the last of them the 0x0D that closes the text,
// then zero bytes to the end.
struct PlainSlotFrame {
  SlotFrame::Stage stage;  // where the bytes leave the frame
  std::size_t fill_at;     // of Fill
  std::size_t broken_at;   // of Broken
  std::string text;        // the bytes between the mark and the first zero byte
  bool holds_text;         // the bytes, as a whole slot, hold a text in the frame
};

inline PlainSlotFrame plain_slot_frame(const std::string& slot) {
  using Stage = SlotFrame::Stage;
  const std::string mark = "\x30\x0D";
  for (std::size_t k = 0; k < mark.size(); ++k) {
    if (k == slot.size()) {
      return {Stage::Mark, 0, 0, "", false};
    }
    if (slot[k] != mark[k]) {
      return {Stage::Broken, 0, k, "", false};
    }
  }
  const std::size_t zero = slot.find('\0', mark.size());
  const std::string text = slot.substr(mark.size(), zero - mark.size());
  const bool closed = !text.empty() && text.back() == '\x0D';
  if (zero == std::string::npos) {
    return {Stage::Text, 0, 0, text, closed};
  }
  if (!closed) {
    return {Stage::Broken, 0, zero, text, false};
  }
  const std::size_t other = slot.find_first_not_of('\0', zero);
  if (other != std::string::npos) {
    return {Stage::Broken, zero, other, text, false};
  }
  return {Stage::Fill, zero, 0, text, true};
}

#endif  // FUZZ_PLAIN_SLOT_H_
