#include "textpatch/string_patcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/archive_directory.h"
#include "game/base_file_walk.h"
#include "game/record_reader.h"
#include "game/slot.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/standard_output.h"
#include "textpatch/journaled_writer.h"
#include "textpatch/messages.h"

namespace {

// The run opens each part file once, for writing, and keeps it open to the end.
FileHandle open_part_file_for_run(void* writer, std::uint32_t part) {
  return journaled_part_file(*static_cast<JournaledWriter*>(writer), part);
}

// Prints the base file's line at less cost than journaled_print, for a line a
// base file: it is put together and passed on in one call.
void print_file_done(JournaledWriter& writer, const std::string& name) {
  constexpr std::size_t HEAD_SIZE = sizeof FILE_DONE_HEAD - 1;
  constexpr std::size_t TAIL_SIZE = sizeof FILE_DONE_TAIL - 1;
  char line[64];
  const std::size_t name_size = std::strlen(name.c_str());
  if (name_size > sizeof line - HEAD_SIZE - TAIL_SIZE) {
    journaled_put(writer, FILE_DONE_HEAD, HEAD_SIZE);
    journaled_put(writer, name.c_str(), name_size);
    journaled_put(writer, FILE_DONE_TAIL, TAIL_SIZE);
    return;
  }
  std::memcpy(line, FILE_DONE_HEAD, HEAD_SIZE);
  std::memcpy(line + HEAD_SIZE, name.c_str(), name_size);
  std::memcpy(line + HEAD_SIZE + name_size, FILE_DONE_TAIL, TAIL_SIZE);
  journaled_put(writer, line, HEAD_SIZE + name_size + TAIL_SIZE);
}

// Hands the slot of a text that fits, but not in the image, to the writer
// piece by piece as next_slot_piece gives it. slot names the slot.
[[gnu::noinline]] void write_slot_in_pieces(JournaledWriter& writer, std::uint32_t part,
                                            FileHandle part_file, const SlotPlan& plan,
                                            std::string_view translated_text,
                                            const SlotImage& image, std::uint64_t slot) {
  SlotBytes bytes = {translated_text, plan.slot_length};
  for (;;) {
    const std::uint64_t done = bytes.made;
    const std::size_t piece = next_slot_piece(plan, bytes, image);
    if (piece == 0) {
      return;
    }
    journaled_write(writer, part, part_file, plan.position + done, image.bytes, piece, slot);
  }
}

}  // namespace

// Not inlined into the loop over the base files: there the record loop keeps
// less of its state in registers.
[[gnu::noinline]] bool patch_base_file(RunWalk& walk, const std::string& name,
                                       JournaledWriter& writer) {
  const SlotImage image = {walk.slot_image.data(), walk.slot_image.size()};
  WalkedBaseFile& file = walk.file;
  RecordReader& reader = walk.reader;
  switch (open_walked_base_file(file, name, walk.directory, journaled_files(writer),
                                open_part_file_for_run, &writer)) {
    case BaseFileOpening::Unread:
      journaled_print(writer, CANT_OPEN_BASE_FILE, name.c_str());
      return true;
    case BaseFileOpening::NoEntry:
      journaled_print(writer, NO_DIR_ENTRY, name.c_str());
      close_base_file(file.base_file);
      return true;
    case BaseFileOpening::PartFileUnopened: {
      flush_journaled_writes(writer);
      stop_journaled_writer(
          writer, message_line(CANT_CREATE_FILE, part_file_name(file.part).c_str()).c_str());
      close_base_file(file.base_file);
      return false;
    }
    case BaseFileOpening::Opened:
      break;
  }
  const std::uint32_t part = file.part;
  const FileHandle part_file = file.part_file;
  bool all_written = true;
  bool bad_string_id = false;
  BaseFileRecord record;
  walk_records(reader, file, image, record, false, [&](const WalkedRecord& walked) {
    const std::string_view translated_text = walked.text;
    const SlotPlan& plan = walked.plan;
    switch (plan.fate) {
      case SlotFate::BadStringId:
        journaled_print(writer, BAD_STRING_ID, static_cast<int>(reader.lines_read));
        bad_string_id = true;
        break;
      case SlotFate::Short:
        break;
      case SlotFate::Overdraft:
        // The text is shown up to its first zero byte.
        journaled_print(
            writer, OVERDRAFT,
            static_cast<int>(translated_text.size() + SLOT_FRAME_SIZE - plan.slot_length),
            static_cast<int>(translated_text.size()), translated_text.data(), name.c_str());
        // Everything before the pause is written and shown before it.
        flush_journaled_writes(writer);
        std::fflush(stdout);
        wait_for_key();
        break;
      case SlotFate::OverDirectory:
        journaled_print(writer, SLOT_OVER_DIRECTORY, plan.string_offset, plan.slot_length,
                        name.c_str());
        all_written = false;
        break;
      case SlotFate::Outside:
        journaled_print(writer, SLOT_OUTSIDE_PART_FILE, plan.string_offset, plan.slot_length,
                        name.c_str(), part_file_name(part).c_str());
        all_written = false;
        break;
      case SlotFate::ToWrite:
        if (plan.made_in_image) {
          journaled_write(writer, part, part_file, plan.position, image.bytes, plan.slot_length, 0);
        } else {
          write_slot_in_pieces(writer, part, part_file, plan, translated_text, image,
                               name_slot(writer));
        }
        break;
    }
  });
  close_base_file(file.base_file);
  if (bad_string_id) {
    return all_written;
  }
  print_file_done(writer, name);
  end_journaled_base_file(writer);
  return all_written;
}
