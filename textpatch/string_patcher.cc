#include "textpatch/string_patcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/file_io.h"
#include "textpatch/archive_directory.h"
#include "textpatch/record_reader.h"
#include "textpatch/slot.h"
#include "textpatch/standard_output.h"

namespace {

unsigned char slot_image_bytes[SLOT_IMAGE_SIZE];

// The base file being patched; its read buffer serves one base file after
// another instead of being allocated for each.
BaseFile base_file;

// Prints "File %s\t Ok\n" for the base file, as printf would, at less cost
// for a line a base file: it is put together and written in one call.
void print_file_done(const std::string& name) {
  static constexpr char HEAD[] = "File ";
  static constexpr char TAIL[] = "\t Ok\n";
  char line[64];
  const std::size_t name_size = std::strlen(name.c_str());
  if (name_size > sizeof line - (sizeof HEAD - 1) - (sizeof TAIL - 1)) {
    std::printf("File %s\t Ok\n", name.c_str());
    return;
  }
  std::memcpy(line, HEAD, sizeof HEAD - 1);
  std::memcpy(line + sizeof HEAD - 1, name.c_str(), name_size);
  std::memcpy(line + sizeof HEAD - 1 + name_size, TAIL, sizeof TAIL - 1);
  std::fwrite(line, 1, sizeof HEAD - 1 + name_size + sizeof TAIL - 1, stdout);
}

}  // namespace

bool patch_base_file(RecordReader& reader, const std::string& name) {
  const SlotImage image = {slot_image_bytes, sizeof slot_image_bytes};
  if (!open_base_file(base_file, name)) {
    std::printf("Can't open base file %s\n", name.c_str());
    return true;
  }
  const std::int64_t first_sector = base_file_first_sector(name);
  if (first_sector < 0) {
    std::printf("No dir entry for base file %s\n", name.c_str());
    close_base_file(base_file);
    return true;
  }
  const auto sector = static_cast<std::uint32_t>(first_sector);
  const std::uint32_t part = part_of_sector(sector);
  const std::string part_name = part_file_name(part);
  const FileHandle part_file = open_existing_file(part_name, FileAccess::ReadWrite);
  if (part_file == INVALID_FILE_HANDLE) {
    std::printf("Can't create file %s\n", part_name.c_str());
    standard_output_lost("textpatch");
    std::exit(-1);
  }
  const PartFileRoom room = {part, part_file_room(part_file), sector_byte_offset(sector)};

  bool all_written = true;
  BaseFileRecord record;
  while (!base_file_ended(base_file)) {
    if (!read_record(reader, base_file, record, true)) {
      break;
    }
    const std::string_view translated_text = record.translated_text;
    const SlotPlan plan = plan_slot(translated_text, record.string_id_line, room, image);
    switch (plan.fate) {
      case SlotFate::BadStringId:
        std::printf("Error string id parameters parsing\nLine %d",
                    static_cast<int>(reader.lines_read));
        close_file(part_file);
        close_base_file(base_file);
        return all_written;
      case SlotFate::Short:
        break;
      case SlotFate::Overdraft:
        // The text is shown up to its first zero byte.
        std::printf("Overdraft!!! by %d\n%.*s\n%s\n",
                    static_cast<int>(translated_text.size() + SLOT_FRAME_SIZE - plan.slot_length),
                    static_cast<int>(translated_text.size()), translated_text.data(), name.c_str());
        std::fflush(stdout);
        wait_for_key();
        break;
      case SlotFate::OverDirectory:
        std::printf("Slot %08X %08X of base file %s would overwrite the archive directory\n",
                    plan.string_offset, plan.slot_length, name.c_str());
        all_written = false;
        break;
      case SlotFate::Outside:
        std::printf("Slot %08X %08X of base file %s lies outside file %s\n", plan.string_offset,
                    plan.slot_length, name.c_str(), part_name.c_str());
        all_written = false;
        break;
      case SlotFate::ToWrite:
        if (!write_slot(part_file, plan, translated_text, image)) {
          std::printf("Can't write file %s\n", part_name.c_str());
          all_written = false;
        }
        break;
    }
  }
  close_file(part_file);
  close_base_file(base_file);
  print_file_done(name);
  return all_written;
}
