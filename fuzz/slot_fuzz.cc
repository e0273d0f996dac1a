// Slot building for any text, slot length and part-file size: the head never
// runs past the slot, a slot that fits is framed as the format asks, and a
// slot is written only where all of it lies inside its part file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textpatch/slot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) {
    return 0;
  }
  const std::uint32_t slot_length = static_cast<std::uint32_t>(data[0] | (data[1] << 8)) % 4096;
  const std::uint32_t string_offset = static_cast<std::uint32_t>(data[2] | (data[3] << 8));
  const std::uint64_t part_size = static_cast<std::uint64_t>(data[4] | (data[5] << 8)) * 4;
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  char string_id[32];
  std::snprintf(string_id, sizeof string_id, "%08X %08X", string_offset, slot_length);
  const PartFileRoom room = {1, part_size, 0};
  std::vector<unsigned char> head;
  const SlotPlan plan = plan_slot(text, string_id, room, head);
  if ((plan.fate == SlotFate::Short) != (slot_length < SMALLEST_SLOT)) {
    std::abort();
  }
  if (plan.fate == SlotFate::Short) {
    return 0;
  }
  const std::size_t needed = decode_text(text, nullptr, static_cast<std::size_t>(-1)) + 3;
  if ((plan.fate == SlotFate::Overdraft) != (needed > slot_length)) {
    std::abort();
  }
  if (plan.fate == SlotFate::Overdraft) {
    return 0;
  }
  if ((plan.fate == SlotFate::Outside) !=
      (string_offset + std::uint64_t{slot_length} > part_size)) {
    std::abort();
  }
  if (head.size() != needed || head[0] != 0x30 || head[1] != 0x0D || head.back() != 0x0D) {
    std::abort();
  }
  const std::size_t text_length = std::strlen(text.c_str());
  if (text.find('{') == std::string::npos &&
      (needed - 3 != text_length || std::memcmp(head.data() + 2, text.data(), text_length) != 0)) {
    std::abort();
  }
  return 0;
}
