// Slot building for any text, slot length and part-file size: every way of
// deciding the fit and of making the slot's bytes agrees with the plain slot
// builder, and a slot is written only where all of it lies inside its part file.
// Any bytes read as a slot's frame, in pieces, agree with the plain reading of
// the frame, and a slot made reads back as its text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/plain_slot.h"
#include "game/slot.h"

namespace {

bool frame_reads_plainly(const std::string& slot, std::size_t piece_size) {
  const PlainSlotFrame plain = plain_slot_frame(slot);
  SlotFrame frame;
  std::string text;
  for (std::size_t at = 0; at < slot.size(); at += piece_size) {
    const std::string_view piece = std::string_view(slot).substr(at, piece_size);
    const SlotTextRun run = read_slot_frame(frame, piece);
    if (run.from > run.to || run.to > piece.size()) {
      return false;
    }
    text.append(piece.substr(run.from, run.to - run.from));
  }
  std::uint64_t text_size = 0;
  const bool holds_text = slot_frame_text(frame, text_size);
  return frame.taken == slot.size() && frame.stage == plain.stage && text == plain.text &&
         (plain.stage != SlotFrame::Stage::Fill || frame.fill_at == plain.fill_at) &&
         (plain.stage != SlotFrame::Stage::Broken || frame.broken_at == plain.broken_at) &&
         holds_text == plain.holds_text && (!holds_text || text_size + 1 == plain.text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!frame_reads_plainly(bytes, size > 0 ? 1 + data[0] % 7 : 1) ||
      !frame_reads_plainly(bytes, size > 0 ? size : 1)) {
    std::abort();
  }
  if (size < 6) {
    return 0;
  }
  const std::uint32_t slot_length = static_cast<std::uint32_t>(data[0] | (data[1] << 8)) % 4096;
  const std::uint32_t string_offset = static_cast<std::uint32_t>(data[2] | (data[3] << 8));
  const std::uint64_t part_size = static_cast<std::uint64_t>(data[4] | (data[5] << 8)) * 4;
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  char string_id[32];
  std::snprintf(string_id, sizeof string_id, "%08X %08X", string_offset, slot_length);
  const PartFileRoom room = {1, part_size, 0, 0};
  std::vector<unsigned char> image_bytes(SLOT_IMAGE_SIZE);
  const SlotImage image = {image_bytes.data(), image_bytes.size()};
  const SlotPlan plan = plan_slot(text, string_id, room, image);
  if (plan_slot(text, string_id, room, {nullptr, 0}).fate != plan.fate) {
    std::abort();
  }
  if ((plan.fate == SlotFate::Short) != (slot_length < SMALLEST_SLOT)) {
    std::abort();
  }
  if (plan.fate == SlotFate::Short) {
    return 0;
  }
  std::string plain;
  const bool fits = plain_slot(text, slot_length, plain);
  if ((plan.fate == SlotFate::Overdraft) == fits) {
    std::abort();
  }
  const std::size_t needed = decode_text(text, nullptr, static_cast<std::size_t>(-1)) + 3;
  if ((needed > slot_length) == fits) {
    std::abort();
  }
  if (plan.fate == SlotFate::Overdraft) {
    return 0;
  }
  if ((plan.fate == SlotFate::Outside) !=
      (string_offset + std::uint64_t{slot_length} > part_size)) {
    std::abort();
  }
  // The slot made whole and made in pieces of a few bytes alike.
  std::vector<unsigned char> slot(slot_length);
  SlotBytes whole = {text, slot_length};
  if (make_slot_bytes(whole, slot.data(), slot.size()) != slot_length ||
      make_slot_bytes(whole, slot.data(), slot.size()) != 0) {
    std::abort();
  }
  SlotBytes pieces = {text, slot_length};
  const std::size_t piece_size = 1 + data[0] % 7;
  std::vector<unsigned char> piece(piece_size);
  for (std::size_t at = 0; at < slot_length;) {
    const std::size_t made = make_slot_bytes(pieces, piece.data(), piece_size);
    if (made == 0 || std::memcmp(piece.data(), slot.data() + at, made) != 0) {
      std::abort();
    }
    at += made;
  }
  if (!plan.made_in_image || std::memcmp(image_bytes.data(), slot.data(), slot_length) != 0) {
    std::abort();
  }
  if (std::memcmp(slot.data(), plain.data(), slot_length) != 0 || plain[needed - 1] != '\x0D') {
    std::abort();
  }
  // The slot reads back as its text, unless the text decodes to a zero byte,
  // which the frame can't hold.
  const std::string_view decoded = std::string_view(plain).substr(2, needed - 3);
  std::string_view held;
  const bool holds_text = game_text_of(plain, held);
  if (holds_text != (decoded.find('\0') == std::string_view::npos) ||
      (holds_text && held != decoded)) {
    std::abort();
  }
  return 0;
}
