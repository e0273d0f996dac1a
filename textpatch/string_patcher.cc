#include "textpatch/string_patcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/text_file.h"
#include "textpatch/archive_directory.h"
#include "textpatch/hex_scanner.h"
#include "textpatch/record_reader.h"

namespace {

constexpr std::uint32_t SMALLEST_SLOT = 4;
constexpr unsigned char SLOT_MARK = 0x30;
constexpr unsigned char CARRIAGE_RETURN = 0x0D;

// The directory entry that the base-file name points to, or -1 when there is none.
std::int64_t first_sector_of_base_file(const std::string& name) {
  std::string_view index_text(name);
  index_text.remove_prefix(index_text.size() < 2 ? index_text.size() : 2);
  std::uint32_t index = 0;
  if (!scan_hex(index_text, 8, index)) {
    return -1;
  }
  return entry_first_sector(index);
}

// Gives false when the slot could not be written whole.
bool write_slot(FileHandle part_file, std::uint64_t position, const unsigned char* slot,
                std::uint32_t slot_length) {
  return write_file_at(part_file, position, slot, slot_length) ==
         static_cast<std::int64_t>(slot_length);
}

}  // namespace

bool parse_string_id(const std::string& string_id_line, std::uint32_t& string_offset,
                     std::uint32_t& slot_length) {
  std::string_view rest(string_id_line.c_str());
  return scan_hex(rest, 8, string_offset) && scan_hex(rest, 8, slot_length);
}

std::uint64_t decode_text_into_slot(const std::string& translated_text, unsigned char* slot,
                                    std::uint32_t slot_length) {
  slot[0] = SLOT_MARK;
  slot[1] = CARRIAGE_RETURN;
  std::uint64_t i = 2;
  const std::string_view text(translated_text.c_str());
  std::size_t at = 0;
  while (at < text.size() && i < slot_length) {
    if (text[at] != '{') {
      slot[i++] = static_cast<unsigned char>(text[at++]);
      continue;
    }
    // An escape is four characters, {XX}; its closing character is not looked at.
    std::string_view digits = text.substr(at + 1);
    std::uint32_t value = 0;
    scan_hex(digits, 2, value);
    slot[i++] = static_cast<unsigned char>(value & 0xFF);
    at += 4;
  }
  return i;
}

bool patch_base_file(const std::string& name) {
  TextInputFile base_file(name);
  if (!base_file) {
    std::printf("Can't open base file %s\n", name.c_str());
    return true;
  }
  const std::int64_t first_sector = first_sector_of_base_file(name);
  if (first_sector < 0) {
    std::printf("No dir entry for base file %s\n", name.c_str());
    return true;
  }
  const auto sector = static_cast<std::uint32_t>(first_sector);
  const std::string part_name = part_file_name(part_of_sector(sector));
  const FileHandle part_file = open_existing_file(part_name, FileAccess::ReadWrite);
  if (part_file == INVALID_FILE_HANDLE) {
    std::printf("Can't create file %s\n", part_name.c_str());
    std::exit(-1);
  }
  const std::uint64_t entry_position = sector_byte_offset(sector);

  bool all_written = true;
  // Each record's read empties them first; they keep their memory between records.
  std::string translated_text;
  std::string string_id_line;
  while (!base_file.eof()) {
    if (!read_record(base_file, translated_text, string_id_line, true)) {
      break;
    }
    std::uint32_t string_offset = 0;
    std::uint32_t slot_length = 0;
    if (!parse_string_id(string_id_line, string_offset, slot_length)) {
      std::printf("Error string id parameters parsing\nLine %d", static_cast<int>(lines_read));
      close_file(part_file);
      base_file.close();
      return all_written;
    }
    if (slot_length < SMALLEST_SLOT) {
      continue;
    }
    auto* slot = static_cast<unsigned char*>(std::calloc(slot_length, 1));
    if (slot == nullptr) {
      std::printf("No memory for slot %08X %08X of base file %s\n", string_offset, slot_length,
                  name.c_str());
      continue;
    }
    const std::uint64_t i = decode_text_into_slot(translated_text, slot, slot_length);
    if (i + 1 > slot_length) {
      std::printf("Overdraft!!! by %d\n%s\n%s\n",
                  static_cast<int>(translated_text.size() + 3 - slot_length),
                  translated_text.c_str(), name.c_str());
      std::fflush(stdout);
      wait_for_key();
    } else {
      slot[i] = CARRIAGE_RETURN;
      if (!write_slot(part_file, entry_position + string_offset, slot, slot_length)) {
        std::printf("Can't write file %s\n", part_name.c_str());
        all_written = false;
      }
    }
    std::free(slot);
  }
  close_file(part_file);
  base_file.close();
  std::printf("File %s\t Ok\n", name.c_str());
  return all_written;
}
