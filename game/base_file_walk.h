// The run's walk through one base file, which textpatch writes by and
// textcheck checks by: the base file opened, its entry found, the part file
// opened and the entry's room in it worked out, then each record read and
// its slot planned, in the run's order. The programs differ only in what
// they do with each record.
#ifndef GAME_BASE_FILE_WALK_H_
#define GAME_BASE_FILE_WALK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "game/archive_directory.h"
#include "game/char_table.h"
#include "game/record_reader.h"
#include "game/slot.h"
#include "platform/file_io.h"
#include "platform/file_layer.h"

// A base file opened as the run opens it, with the part file of its entry.
struct WalkedBaseFile {
  BaseFile base_file;
  std::uint32_t part = 0;
  FileHandle part_file = INVALID_FILE_HANDLE;
  PartFileRoom room = {0, 0, 0, 0};
};

// How far opening a base file and its part file came, in the run's order.
enum class BaseFileOpening { Unread, NoEntry, PartFileUnopened, Opened };

// Opens the part file as the program needs it; INVALID_FILE_HANDLE when it
// can't, which stops the run.
using PartFileOpener = FileHandle (*)(void* context, std::uint32_t part);

// Opens the base file, finds its entry in the directory and opens the entry's
// part file with open_part; the room is measured through files. The base file
// stays open unless Unread; the part file belongs to the opener.
BaseFileOpening open_walked_base_file(WalkedBaseFile& file, const std::string& name,
                                      const ArchiveDirectory& directory, const FileLayer& files,
                                      PartFileOpener open_part, void* context);

// The same for a base file already open: its entry found, its part file opened.
BaseFileOpening open_walked_entry(WalkedBaseFile& file, const std::string& name,
                                  const ArchiveDirectory& directory, const FileLayer& files,
                                  PartFileOpener open_part, void* context);

// What walk_records gives the visitor of each record besides the record: the
// translation as the run writes it, converted through the character table,
// and the plan of its slot.
struct WalkedRecord {
  const BaseFileRecord& record;
  std::string_view text;
  const SlotPlan& plan;
};

// Reads the base file's records, converts each translation through the
// reader's table, which it must have, and plans each slot as the run does,
// and hands each whole record to visit. Stops after a record whose string id
// can't be read, as the run does. Gives false when the end of the file cuts
// a record off; record then holds what was read of it. With keep_written the
// record keeps its translation as the base file writes it and the converted
// text is a copy; without, the translation is converted where it stands.
// Inlined where each program walks: the record loop then keeps its state in
// registers, as the run's speed counts on.
template <typename Visit>
[[gnu::always_inline]] inline bool walk_records(RecordReader& reader, WalkedBaseFile& file,
                                                const SlotImage& image, BaseFileRecord& record,
                                                bool keep_written, Visit visit) {
  std::string converted;
  while (!base_file_ended(file.base_file)) {
    if (!read_record(reader, file.base_file, record, !keep_written)) {
      return false;
    }
    std::string_view text = record.translated_text;
    if (keep_written) {
      converted.assign(text);
      remap_text(*reader.char_table, converted);
      text = converted;
    }
    const SlotPlan plan = plan_slot(text, record.string_id_line, file.room, image);
    visit(WalkedRecord{record, text, plan});
    if (plan.fate == SlotFate::BadStringId) {
      break;
    }
  }
  return true;
}

#endif  // GAME_BASE_FILE_WALK_H_
