// Slot building for any text and slot length: nothing is written outside the
// slot, and a slot that fits is framed as the format asks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textpatch/string_patcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::uint32_t slot_length = 2 + static_cast<std::uint32_t>(data[0] | (data[1] << 8)) % 4096;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  // Exactly the slot's size, so that a write past it is caught.
  std::vector<unsigned char> slot(slot_length, 0);
  const std::uint64_t end = decode_text_into_slot(text, slot.data(), slot_length);
  if (end < 2 || end > slot_length || slot[0] != 0x30 || slot[1] != 0x0D) {
    std::abort();
  }
  for (std::uint64_t i = end; i < slot_length; ++i) {
    if (slot[i] != 0) {
      std::abort();
    }
  }
  const std::size_t text_length = std::strlen(text.c_str());
  if (text.find('{') == std::string::npos && end < slot_length &&
      (end - 2 != text_length || std::memcmp(slot.data() + 2, text.data(), text_length) != 0)) {
    std::abort();
  }
  return 0;
}
