#include "textcheck/checker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/native_path.h"
#include "textcheck/report.h"
#include "textcheck/slot_ledger.h"
#include "textpatch/archive_directory.h"
#include "textpatch/base_file_list.h"
#include "textpatch/char_table.h"
#include "textpatch/characters.h"
#include "textpatch/record_reader.h"
#include "textpatch/slot.h"
#include "textpatch/standard_output.h"
#include "tools_version.h"

namespace {

const char BASE_FILE_FOLDER[] = "r";

struct CheckTotals {
  std::uint64_t base_files_read;
  std::uint64_t complete_records;
  std::uint64_t slots_to_write;
};

struct Check {
  Options options;
  CheckTotals totals;
  SlotLedger ledger;
  RecordReader reader;  // as the run reads the base files
  std::uint64_t slots_differing;
  std::vector<std::string> paths;  // of the base files read, by the ledger's file number
};

const char* status_word(SlotFate fate) {
  switch (fate) {
    case SlotFate::Short:
      return "short";
    case SlotFate::Overdraft:
      return "overdraft";
    case SlotFate::OverDirectory:
      return "directory";
    case SlotFate::Outside:
      return "outside";
    case SlotFate::BadStringId:
    case SlotFate::Written:
      break;
  }
  return "ok";
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

void check_char_table(const CharTableLoad& load) {
  if (load.replacement_overlong) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 1,
                   "the replacement row is longer than 256 bytes: textpatch keeps its first 256 "
                   "and reads no lookup row, so it converts nothing");
    return;
  }
  if (load.lookup_overlong) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 2,
                   "the lookup row is longer than 256 bytes: textpatch ignores the bytes after "
                   "the first 256");
  }
  const std::size_t lookup_length = std::strlen(char_table.lookup);
  const std::size_t replacement_length = std::strlen(char_table.replacement);
  if (lookup_length == 0) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 0,
                   "the lookup row (the second line) is missing or empty: textpatch converts "
                   "nothing");
  } else if (lookup_length > replacement_length) {
    report_problem(Severity::Error, CHAR_TABLE_FILE_NAME, 2,
                   "the lookup row has %zu bytes, the replacement row only %zu: textpatch turns "
                   "the bytes from position %zu on into zero bytes, which cut the text short",
                   lookup_length, replacement_length, replacement_length + 1);
  }
}

// The line of the string id numbers: the marker's line, or a later one when
// line feeds stand in front of the numbers.
std::int32_t numbers_line(std::int32_t marker_line, std::string_view string_id_line) {
  std::int32_t line = marker_line;
  for (const char c : string_id_line) {
    if (c == '\n') {
      ++line;
    } else if (!is_blank(c)) {
      break;
    }
  }
  return line;
}

void check_unconverted_bytes(std::string_view raw_text, const std::string& path,
                             std::int32_t line) {
  bool seen[256] = {};
  std::string listed;
  int count = 0;
  for (const char c : raw_text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && !seen[byte] && !char_table_converts(byte)) {
      seen[byte] = true;
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X", byte);
      listed += hex;
      ++count;
    }
  }
  if (count > 0) {
    report_problem(
        Severity::Warning, path, line,
        "the character table does not convert the %s%s: textpatch writes %s as it stands",
        count == 1 ? "byte" : "bytes", listed.c_str(), count == 1 ? "it" : "them");
  }
}

void check_text(const TextNotes& notes, const std::string& path, std::int32_t line) {
  const std::size_t shown = std::min(notes.odd_escapes, sizeof notes.odd_escape_bytes);
  for (std::size_t i = 0; i < shown; ++i) {
    report_problem(Severity::Warning, path, line,
                   "a { not followed by two hexadecimal digits: textpatch writes the byte 0x%02X "
                   "for it",
                   notes.odd_escape_bytes[i]);
  }
  if (notes.odd_escapes > shown) {
    report_problem(Severity::Warning, path, line,
                   "%zu more { not followed by two hexadecimal digits", notes.odd_escapes - shown);
  }
  if (notes.zero_byte) {
    report_problem(Severity::Warning, path, line,
                   "a zero byte in the translation: textpatch drops the text after it");
  }
}

// Compares the slot's place in the part file with the bytes the run would leave there.
void compare_slot(Check& check, std::uint32_t slot, FileHandle part_file,
                  std::string_view translated_text, const SlotPlan& plan, const SlotImage& image) {
  static unsigned char held[SLOT_IMAGE_SIZE];
  SlotBytes bytes = {translated_text, plan.slot_length};
  for (;;) {
    const std::uint64_t done = bytes.made;
    const std::size_t piece = next_slot_piece(plan, bytes, image);
    if (piece == 0) {
      break;
    }
    const std::int64_t got = read_file_at(part_file, plan.position + done, held, piece);
    const std::size_t valid = got > 0 ? static_cast<std::size_t>(got) : 0;
    for (std::size_t i = 0; i < piece; ++i) {
      if (i >= valid || held[i] != image.bytes[i]) {
        add_difference(check.ledger, slot, plan.position + done + i, plan.position + done + i + 1);
      }
    }
  }
}

void list_slot(const std::string& path, std::int32_t line, const std::string& part_name,
               const SlotPlan& plan, std::uint64_t bytes_used) {
  const long long bytes_free =
      static_cast<long long>(plan.slot_length) - static_cast<long long>(bytes_used);
  std::printf("%s,%d,%s,%llu,%u,%llu,%lld,%s\r\n", csv_field(path).c_str(), static_cast<int>(line),
              part_name.c_str(), static_cast<unsigned long long>(plan.position), plan.slot_length,
              static_cast<unsigned long long>(bytes_used), bytes_free, status_word(plan.fate));
}

// The records that textpatch never reaches after a bad string id, counted with
// a reader of their own: the run's reader goes on as if they had not been read.
std::uint64_t count_records_left(RecordReader reader, BaseFile& base_file) {
  BaseFileRecord record;
  std::uint64_t count = 0;
  while (!base_file_ended(base_file) && read_record(reader, base_file, record, false)) {
    ++count;
  }
  return count;
}

void check_base_file(Check& check, const std::string& name) {
  BaseFile base_file;
  if (!open_base_file(base_file, name)) {
    return;  // most games translate only some of the listed files
  }
  ++check.totals.base_files_read;
  const std::string path = native_path(name);
  const std::int64_t first_sector = base_file_first_sector(name);
  if (first_sector < 0) {
    report_problem(Severity::Error, path, 0,
                   "the archive directory has no entry for this base file: textpatch skips it");
    return;
  }
  const auto sector = static_cast<std::uint32_t>(first_sector);
  const std::uint32_t part = part_of_sector(sector);
  const std::string part_name = part_file_name(part);
  const FileHandle part_file = open_existing_file(part_name, FileAccess::Read);
  if (part_file == INVALID_FILE_HANDLE) {
    report_problem(Severity::Error, path, 0,
                   "part file %s can't be opened: textpatch stops the whole run here",
                   part_name.c_str());
    return;
  }
  const PartFileRoom room = {part, part_file_room(part_file), sector_byte_offset(sector)};
  const auto file_number = static_cast<std::uint32_t>(check.paths.size());
  check.paths.push_back(path);

  // The translation as the run converts it; kept from record to record.
  std::string text;
  static unsigned char image_bytes[SLOT_IMAGE_SIZE];
  const SlotImage image = {image_bytes, sizeof image_bytes};
  BaseFileRecord record;
  bool stopped = false;
  while (!base_file_ended(base_file)) {
    if (!read_record(check.reader, base_file, record, false)) {
      if (record.translation_line_number != 0) {
        report_problem(Severity::Warning, path, record.translation_line_number,
                       "the record is cut off by the end of the file (no %s line): textpatch "
                       "drops it",
                       record.string_id_line_number != 0 ? "[>>>]" : "[String_ID]");
      }
      break;
    }
    ++check.totals.complete_records;
    const std::string_view raw_text = record.translated_text;
    const std::string_view string_id_line = record.string_id_line;
    const std::int32_t text_line = record.translation_line_number;
    const std::int32_t id_line = numbers_line(record.string_id_line_number, string_id_line);
    text.assign(raw_text);
    remap_text(text);
    const SlotPlan plan = plan_slot(text, string_id_line, room, image);
    if (plan.fate == SlotFate::BadStringId) {
      report_problem(
          Severity::Error, path, id_line,
          "the string id line does not hold two hexadecimal numbers: textpatch skips "
          "the rest of this base file (%s)",
          counted(count_records_left(check.reader, base_file), "more record", "more records")
              .c_str());
      stopped = true;
      break;
    }
    if (plan.overlong_number) {
      report_problem(Severity::Warning, path, id_line,
                     "a number of more than eight digits: textpatch reads only the first eight, "
                     "and the rest shifts into the slot length");
    }
    TextNotes notes;
    const std::uint64_t bytes_used =
        decode_text(text, nullptr, std::numeric_limits<std::size_t>::max(), &notes) +
        SLOT_FRAME_SIZE;
    if (check.options.list) {
      list_slot(path, id_line, part_name, plan, bytes_used);
    }
    if (plan.fate == SlotFate::Short) {
      report_problem(Severity::Warning, path, id_line,
                     "slot %08X %08X is shorter than 4 bytes: textpatch never writes it",
                     plan.string_offset, plan.slot_length);
      continue;
    }
    check_unconverted_bytes(raw_text, path, text_line);
    check_text(notes, path, text_line);
    switch (plan.fate) {
      case SlotFate::Overdraft:
        report_problem(Severity::Error, path, text_line,
                       "overdraft by %llu: the text needs %llu bytes, slot %08X holds %u",
                       static_cast<unsigned long long>(bytes_used - plan.slot_length),
                       static_cast<unsigned long long>(bytes_used), plan.string_offset,
                       plan.slot_length);
        break;
      case SlotFate::OverDirectory:
        report_problem(Severity::Error, path, id_line,
                       "slot %08X %08X would overwrite the archive directory", plan.string_offset,
                       plan.slot_length);
        break;
      case SlotFate::Outside:
        report_problem(Severity::Error, path, id_line, "slot %08X %08X lies outside file %s",
                       plan.string_offset, plan.slot_length, part_name.c_str());
        break;
      case SlotFate::Written: {
        ++check.totals.slots_to_write;
        const std::uint32_t slot =
            add_slot(check.ledger, {part, plan.position, plan.position + plan.slot_length,
                                    file_number, id_line, plan.string_offset, plan.slot_length});
        if (check.options.verify) {
          compare_slot(check, slot, part_file, text, plan, image);
        }
        break;
      }
      case SlotFate::BadStringId:
      case SlotFate::Short:
        break;
    }
  }
  close_file(part_file);
  const std::int32_t last_line = base_file.line_count;
  close_base_file(base_file);
  if (!stopped && check.reader.line_held) {
    report_problem(Severity::Warning, path, last_line,
                   "the last line is a marker without a line feed: it joins the first record of "
                   "the next base file");
  }
}

// The index of the listed base file that a file of the folder r is, or -1;
// with exact_case, only in the case the list writes its name.
std::int64_t listed_base_file_index(const std::string& file_name, bool exact_case) {
  std::string name = file_name;
  if (!exact_case && name.size() == 12) {
    std::transform(name.begin(), name.begin() + 8, name.begin(), [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    std::transform(name.begin() + 8, name.end(), name.begin() + 8, [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
  }
  name = std::string(BASE_FILE_FOLDER) + "\\" + name;
  std::uint32_t index = 0;
  if (!read_base_file_index(name, index) || !is_listed_base_file(index) ||
      name != base_file_name(index).text) {
    return -1;
  }
  return index;
}

void check_unread_files() {
  std::error_code error;
  std::filesystem::directory_iterator entries(BASE_FILE_FOLDER, error);
  if (error) {
    return;
  }
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    if (entry.is_regular_file(error)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (listed_base_file_index(name, true) >= 0) {
      continue;
    }
    const std::string path = native_path(std::string(BASE_FILE_FOLDER) + "\\" + name);
    const std::int64_t folded = listed_base_file_index(name, false);
    if (folded >= 0) {
      report_problem(Severity::Warning, path, 0,
                     "textpatch never reads this file: its name differs from %s only in letter "
                     "case",
                     native_path(base_file_name(static_cast<std::uint32_t>(folded)).text).c_str());
    } else {
      report_problem(Severity::Warning, path, 0,
                     "textpatch never reads this file: its name is not in the list of base files");
    }
  }
}

void check_slots_together(Check& check) {
  const std::vector<Overlap> overlaps = find_overlaps(check.ledger);
  for (const Overlap& overlap : overlaps) {
    const LedgerSlot& later = check.ledger.slots[overlap.later];
    const LedgerSlot& earlier = check.ledger.slots[overlap.earlier];
    report_problem(Severity::Warning, check.paths[later.file], later.line,
                   "slot %08X %08X overlaps slot %08X %08X of %s:%d in %s; this one is written "
                   "later and wins",
                   later.string_offset, later.slot_length, earlier.string_offset,
                   earlier.slot_length, check.paths[earlier.file].c_str(),
                   static_cast<int>(earlier.line), part_file_name(later.part).c_str());
  }
  if (!check.options.verify) {
    return;
  }
  for (const SlotDifference& difference : find_differing_slots(check.ledger, overlaps)) {
    ++check.slots_differing;
    const LedgerSlot& slot = check.ledger.slots[difference.slot];
    report_problem(Severity::Error, check.paths[slot.file], slot.line,
                   "slot %08X %08X does not hold the translation: %s differs at byte %llX",
                   slot.string_offset, slot.slot_length, part_file_name(slot.part).c_str(),
                   static_cast<unsigned long long>(difference.first_byte));
  }
}

// A problem that keeps the check from being made.
int cant_check(const Options& options, const char* path, const char* text) {
  std::fprintf(options.list ? stderr : stdout, "%s: error: %s\n", path, text);
  return EXIT_CANT_CHECK;
}

}  // namespace

int run_textcheck(const Options& options) {
  Check check = {options, {0, 0, 0}, {}, {}, 0, {}};
  problems_shown = !options.list;
  const CharTableLoad table = read_char_table(CHAR_TABLE_FILE_NAME);
  if (!table.opened) {
    return cant_check(options, CHAR_TABLE_FILE_NAME, "can't open the character table");
  }
  switch (read_archive_directory()) {
    case DirectoryLoad::Loaded:
      break;
    case DirectoryLoad::CantOpen:
      return cant_check(options, DIRECTORY_FILE_NAME, "can't open the archive directory");
    case DirectoryLoad::CantRead:
      return cant_check(options, DIRECTORY_FILE_NAME,
                        "the file does not hold the whole archive directory");
  }
  if (options.list) {
    std::printf("file,line,part_file,position,slot_length,bytes_used,bytes_free,status\r\n");
  }
  check_char_table(table);
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    check_base_file(check, name->text);
  }
  release_archive_directory();
  check_unread_files();
  check_slots_together(check);
  if (!options.list) {
    std::string summary =
        "Checked " + counted(check.totals.base_files_read, "base file", "base files") + ": " +
        counted(check.totals.complete_records, "complete record", "complete records") + ", " +
        counted(check.totals.slots_to_write, "slot to write", "slots to write") + "; " +
        counted(problem_counts.errors, "error", "errors") + ", " +
        counted(problem_counts.warnings, "warning", "warnings");
    if (options.verify) {
      summary += "; " + counted(check.slots_differing, "slot differs", "slots differ");
    }
    std::printf("%s\n", summary.c_str());
  }
  return problem_counts.errors > 0 ? EXIT_ERRORS : EXIT_CLEAN;
}

int run_textcheck_command(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  int exit_code = EXIT_CLEAN;
  if (!options.bad_argument.empty()) {
    std::fprintf(stderr, "textcheck: unknown option %s\n%s", options.bad_argument.c_str(),
                 USAGE_LINE);
    return EXIT_CANT_CHECK;
  }
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
  } else if (options.version) {
    std::printf("textcheck %s\n", TOOLS_VERSION);
  } else {
    if (options.list) {
      make_standard_output_binary();
    }
    exit_code = run_textcheck(options);
  }
  return standard_output_lost("textcheck") ? EXIT_CANT_CHECK : exit_code;
}
