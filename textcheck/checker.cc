#include "textcheck/checker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/archive_directory.h"
#include "game/base_file_list.h"
#include "game/base_file_walk.h"
#include "game/char_table.h"
#include "game/record_reader.h"
#include "game/slot.h"
#include "platform/durable_file.h"
#include "platform/file_io.h"
#include "platform/file_layer.h"
#include "platform/native_path.h"
#include "text/characters.h"
#include "text/text_file.h"
#include "textcheck/char_table_check.h"
#include "textcheck/encoding.h"
#include "textcheck/english_texts.h"
#include "textcheck/marker_lines.h"
#include "textcheck/missed_slots.h"
#include "textcheck/renumber.h"
#include "textcheck/report.h"
#include "textcheck/slot_holds.h"
#include "textcheck/slot_ledger.h"
#include "textcheck/slot_list.h"
#include "textcheck/slot_originals.h"
#include "textcheck/slot_verify.h"
#include "textcheck/unread_files.h"

namespace {

struct CheckTotals {
  std::uint64_t base_files_read;
  std::uint64_t complete_records;
  std::uint64_t slots_to_write;
  // Of the slots to write, those whose original holds the record's English
  // text, its translation, or another text of the game.
  std::uint64_t holding_english;
  std::uint64_t holding_translation;
  std::uint64_t holding_other;
};

// The English text of a record as a translator reads it, when its section
// begins with an [EngText] line of the same base file: size bytes from at in
// the file's EnglishTexts. translation_line is the line whose [RusText]
// marker ends the section (0: none does), where the reader finds the
// record's translation: a record takes the English text whose section ends
// at its own [RusText] line.
struct RecordEnglish {
  std::size_t at;
  std::size_t size;
  bool compared;
  std::int32_t translation_line;
};

// The English texts of one base file's records, in the order of their lines,
// one after another in bytes; kept from file to file, so that their room is
// made once.
struct EnglishTexts {
  std::string bytes;
  std::vector<RecordEnglish> records;
};

std::string_view english_text(const EnglishTexts& english, const RecordEnglish& record) {
  return std::string_view(english.bytes).substr(record.at, record.size);
}

// A base file whose copy --renumber writes, with the records that it renumbers.
struct Renumbering {
  std::string path;       // as messages show it
  std::string name;       // as the list names it
  std::string file_name;  // in the folder r
  std::vector<NewNumbers> records;
  int not_found;
  int in_several_places;
  int sharing_one_place;  // found at a place that other slots' texts have as their only one
};

struct Check {
  const FileLayer* files = nullptr;
  Options options;
  ArchiveDirectory directory;
  CharTable char_table;
  LettersExplained letters_explained;
  CheckTotals totals = {0, 0, 0, 0, 0, 0};
  SlotLedger ledger;
  RecordReader reader;  // as the run reads the base files
  std::uint64_t slots_differing = 0;
  std::vector<std::string> paths;  // of the base files read, by the ledger's file number
  std::vector<std::string> names;  // the same files as the list names them
  // Room for a slot's bytes as the run makes them, and for the part file's.
  std::vector<unsigned char> image_bytes = std::vector<unsigned char>(SLOT_IMAGE_SIZE);
  std::vector<unsigned char> held_bytes = std::vector<unsigned char>(SLOT_IMAGE_SIZE);
  // Where file names ignore letter case: the listed base files that the
  // folder r spells otherwise, by index.
  std::map<std::uint32_t, std::string> spellings;
  std::uint64_t listed_files_found = 0;  // readable or not
  SlotOriginals originals;
  // The first sector of each entry of the directory, in order: where the
  // data of each entry ends.
  std::vector<std::uint32_t> entry_starts;
  std::vector<Renumbering> renumberings;
  // False when a journal that stops the run hides what the slots held.
  bool originals_known = true;
  TextByteClasses text_classes = {};  // of the character table read
  // Each part file met, opened once for the whole check as the run opens it
  // once for the whole run; INVALID_FILE_HANDLE for one the run can't open.
  std::map<std::uint32_t, FileHandle> part_files;
  EnglishTexts english;  // of the base file being checked
  // The texts of the record whose slot is compared, and room for its
  // translation decoded; their room serves record after record.
  SlotTexts texts;
  std::string translation;
};

// The translation as the slot receives it, of decoded_size bytes: the image
// holds it in the slot's frame where the plan made the slot there.
std::string_view decoded_translation(Check& check, std::string_view text, const SlotPlan& plan,
                                     std::uint64_t decoded_size) {
  if (plan.made_in_image) {
    const auto* frame = reinterpret_cast<const char*>(check.image_bytes.data());
    return {frame + SLOT_TEXT_AT, static_cast<std::size_t>(decoded_size)};
  }
  check.translation = decoded_text(text);
  return check.translation;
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

// Warns of each line that looks like a marker but is none, or that stands
// where the reader takes a marker as text, and of a file saved as UTF-8 or
// with the character table's rows swapped. A file saved as UTF-16 gets one
// error and nothing more: textpatch finds no marker in it. Gives the English
// text of each record, in the order the reader reads them.
void check_marker_lines(Check& check, TextLines& lines, const std::string& path) {
  const RecordReader& reader = check.reader;
  EnglishTexts& english = check.english;
  english.bytes.clear();
  english.records.clear();
  LetterScan letters;
  bool utf8_byte_order_mark = false;
  MarkerLineScan scan;
  // A marker line held from the base file before opens the first record's
  // English text; the file's first line is then tested for a marker.
  scan.first_line = !reader.line_held;
  if (reader.line_held) {
    english.records.push_back({0, 0, false, 0});
  }
  for (std::int32_t line_number = 1; !lines.ended; ++line_number) {
    const TextLine line = read_text_line(lines, KEEP_NOTHING);
    if (line_number == 1) {
      // The first read holds the start of the file.
      const std::string_view start(lines.buffer, std::min(lines.filled, UTF16_SAMPLE_SIZE));
      if (looks_like_utf16(start)) {
        report_problem(Severity::Error, path, 0,
                       "the file is saved as UTF-16 (Unicode): textpatch finds none of its "
                       "records and writes none of its translations; save it as plain text in the "
                       "code page of %s",
                       CHAR_TABLE_FILE_NAME);
        break;
      }
      utf8_byte_order_mark = start.substr(0, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK;
    }
    if (lines.ended && line.size == 0) {
      break;
    }
    const std::string_view text(line.data, line.size);
    const RecordSection section_before = scan.section;
    const bool first_line = scan.first_line;
    const std::string finding = marker_line_finding(scan, text);
    if (!finding.empty()) {
      report_problem(Severity::Warning, path, line_number, "%s", finding.c_str());
    }
    if (section_before == ENGLISH_SECTION && scan.section == TRANSLATION_SECTION &&
        !english.records.empty()) {
      english.records.back().translation_line = line_number;
    }
    if (scan.section == TRANSLATION_SECTION) {
      scan_letters(letters, section_before == TRANSLATION_SECTION
                                ? text
                                : text.substr(RECORD_MARKERS[TRANSLATION_SECTION].size()));
    }
    if (scan.section != ENGLISH_SECTION) {
      continue;
    }
    // An editor shows no byte order mark: the English text begins after it,
    // as a translator reads it.
    const std::string_view english_line =
        text.substr(line_number == 1 && utf8_byte_order_mark ? UTF8_BYTE_ORDER_MARK.size() : 0);
    if (first_line || section_before != ENGLISH_SECTION) {
      const std::string_view marker = RECORD_MARKERS[ENGLISH_SECTION];
      const bool has_marker = english_line.substr(0, marker.size()) == marker;
      const std::string_view first = has_marker ? english_line.substr(marker.size()) : english_line;
      english.records.push_back({english.bytes.size(), first.size(), has_marker, 0});
      english.bytes += first;
    } else if (!english.records.empty()) {
      english.bytes += '\n';
      english.bytes += english_line;
      english.records.back().size += 1 + english_line.size();
    }
  }
  report_letters(check.letters_explained, check.char_table, letters, utf8_byte_order_mark, path);
}

// What the original of a slot to write holds. The summary counts it when it
// was compared: with the record's English text and its translation, or, for
// a record without an English text, with its translation alone.
SlotFinding examine_slot(Check& check, FileHandle part_file, std::uint32_t part,
                         const SlotPlan& plan, const SlotTexts& texts) {
  const SlotFinding finding = scan_slot_originals(
      check.originals, part_file, part, plan.position, plan.slot_length, texts,
      reinterpret_cast<char*>(check.held_bytes.data()), check.held_bytes.size());
  switch (finding.holds) {
    case SlotHolds::English:
      ++check.totals.holding_english;
      break;
    case SlotHolds::Translation:
      ++check.totals.holding_translation;
      break;
    case SlotHolds::Other:
      if (texts.with_english) {
        ++check.totals.holding_other;
      }
      break;
    case SlotHolds::NoText:
      break;
  }
  return finding;
}

// Where the run finds its part file, which it opens for writing: a read-only
// one, one the user may not write or no regular file stops the run. textcheck
// asks the system without opening the file for writing, and reads it with no
// claim on it: a run that starts meanwhile meets nothing of textcheck's.
// Gives the file opened for reading, or INVALID_FILE_HANDLE.
FileHandle open_part_file_as_run_does(Check& check, std::uint32_t part) {
  const auto known = check.part_files.find(part);
  if (known != check.part_files.end()) {
    return known->second;
  }
  const FileLayer& files = *check.files;
  const std::string part_name = part_file_name(part);
  const WriteAccess access = files.write_access(part_name);
  FileHandle part_file = INVALID_FILE_HANDLE;
  if (access != WriteAccess::Refused) {
    if (access == WriteAccess::Unknown) {
      report_problem(Severity::Warning, part_name, 0,
                     "textcheck can't tell whether textpatch can open it for writing");
    }
    part_file = files.open_for_reading(part_name);
    if (part_file != INVALID_FILE_HANDLE && !files.is_regular(part_file)) {
      files.close(part_file);
      part_file = INVALID_FILE_HANDLE;
    }
  }
  check.part_files[part] = part_file;
  return part_file;
}

FileHandle open_part_file_for_check(void* check, std::uint32_t part) {
  return open_part_file_as_run_does(*static_cast<Check*>(check), part);
}

BaseFileOpening open_walked_base_file(Check& check, WalkedBaseFile& file, const std::string& name) {
  return open_walked_base_file(file, name, check.directory, *check.files, open_part_file_for_check,
                               &check);
}

void close_part_files(Check& check) {
  for (const auto& part : check.part_files) {
    if (part.second != INVALID_FILE_HANDLE) {
      check.files->close(part.second);
    }
  }
  check.part_files.clear();
}

// Reports what textpatch makes of one whole record of a base file.
struct RecordCheck {
  Check& check;
  const std::string& path;
  std::uint32_t file_number;
  WalkedBaseFile& file;
  std::string part_name;
  const EnglishTexts& english;

  RecordCheck(Check& the_check, const std::string& the_path, std::uint32_t number,
              WalkedBaseFile& walked, const EnglishTexts& texts)
      : check(the_check),
        path(the_path),
        file_number(number),
        file(walked),
        part_name(part_file_name(walked.part)),
        english(texts) {}

  // What the walk finds, from the file's first record on. The English texts
  // before english_index end above the lines of the records checked.
  std::size_t english_index = 0;
  std::vector<MissedSlot> missed;
  std::set<std::pair<std::uint64_t, std::uint32_t>> slots_missed;  // by position and length
  // The string offsets of the slots that hold their English text, sorted.
  std::vector<std::uint64_t> english_held_at;
  int english_held = 0;
  int records = 0;
  bool stopped = false;
};

// The slot of a record whose original holds no text of the game, or another
// text than the record's English one.
MissedSlot missed_slot(RecordCheck& at, const SlotPlan& plan, std::int32_t line,
                       std::int32_t marker_line, SlotTexts& texts, const SlotFinding& finding) {
  MissedSlot missed;
  missed.line = line;
  missed.marker_line = marker_line;
  missed.string_offset = plan.string_offset;
  missed.slot_length = plan.slot_length;
  missed.repeated = !at.slots_missed.insert({plan.position, plan.slot_length}).second;
  missed.with_english = texts.with_english;
  if (finding.holds == SlotHolds::Other && !missed.repeated) {
    const std::uint64_t difference = finding.difference;
    const std::uint64_t from = shown_from(difference);
    const std::string held = slot_originals(
        at.check.originals, at.file.part_file, at.file.part, plan.position + 2 + from,
        static_cast<std::uint32_t>(shown_window_size(difference, finding.text_size)));
    const std::string& english = texts.english;
    const std::string_view english_window = std::string_view(english).substr(
        static_cast<std::size_t>(std::min<std::uint64_t>(from, english.size())),
        shown_window_size(difference, english.size()));
    missed.other_text = "holds \"" + shown_around(held, from, difference, finding.text_size) +
                        "\", not its English text \"" +
                        shown_around(english_window, from, difference, english.size()) +
                        "\" (they differ at character " + std::to_string(difference + 1) + ")";
  }
  if (texts.with_english) {
    // The record's texts are not needed after its slot: they move here.
    std::string converted = converted_english(texts);
    missed.english = {std::move(texts.english), std::move(converted)};
  }
  return missed;
}

// Reports what the run does with the slot of a record whose text it reads,
// and counts a slot to write.
void report_slot_fate(RecordCheck& at, const SlotPlan& plan, std::uint64_t bytes_used,
                      std::int32_t text_line, std::int32_t id_line) {
  Check& check = at.check;
  const std::string& path = at.path;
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
                     plan.string_offset, plan.slot_length, at.part_name.c_str());
      break;
    case SlotFate::ToWrite: {
      ++check.totals.slots_to_write;
      add_slot(check.ledger, {plan.position, plan.position + plan.slot_length, at.file.part,
                              at.file_number, id_line, plan.string_offset});
      break;
    }
    case SlotFate::BadStringId:
    case SlotFate::Short:
      break;
  }
}

// What the original of a slot to write holds, as --list words it; a slot
// that misses its English text is kept for the report of the whole file.
const char* judge_slot_original(RecordCheck& at, const RecordEnglish* record_english,
                                std::string_view text, std::uint64_t decoded_size,
                                const SlotPlan& plan, std::int32_t id_line,
                                std::int32_t marker_line) {
  const bool compared = record_english != nullptr && record_english->compared;
  SlotTexts& texts = at.check.texts;
  fill_slot_texts(texts, at.check.char_table,
                  compared ? english_text(at.english, *record_english) : "", !compared,
                  decoded_translation(at.check, text, plan, decoded_size));
  const SlotFinding finding = examine_slot(at.check, at.file.part_file, at.file.part, plan, texts);
  if (compared && finding.holds == SlotHolds::English) {
    ++at.english_held;
    at.english_held_at.push_back(plan.string_offset);
  } else if (finding.holds == SlotHolds::NoText ||
             (compared && finding.holds == SlotHolds::Other)) {
    at.missed.push_back(missed_slot(at, plan, id_line, marker_line, texts, finding));
  }
  return slot_holds_word(finding.holds);
}

// The English text whose section ends at the record's [RusText] line, or
// null. Records come in the order of their lines, and so do the texts.
const RecordEnglish* english_of(RecordCheck& at, std::int32_t translation_line) {
  const std::vector<RecordEnglish>& texts = at.english.records;
  while (at.english_index < texts.size() && texts[at.english_index].translation_line != 0 &&
         texts[at.english_index].translation_line < translation_line) {
    ++at.english_index;
  }
  if (at.english_index < texts.size() &&
      texts[at.english_index].translation_line == translation_line) {
    return &texts[at.english_index++];
  }
  return nullptr;
}

void check_record(RecordCheck& at, const BaseFileRecord& record, std::string_view text,
                  const SlotPlan& plan) {
  Check& check = at.check;
  const std::string& path = at.path;
  ++check.totals.complete_records;
  ++at.records;
  const RecordEnglish* record_english = english_of(at, record.translation_line_number);
  const std::string_view raw_text = record.translated_text;
  const std::string_view string_id_line = record.string_id_line;
  const std::int32_t text_line = record.translation_line_number;
  const std::int32_t id_line = numbers_line(record.string_id_line_number, string_id_line);
  if (plan.fate == SlotFate::BadStringId) {
    report_problem(
        Severity::Error, path, id_line,
        "the string id line does not hold two hexadecimal numbers: textpatch skips "
        "the rest of this base file (%s)",
        counted(count_records_left(check.reader, at.file.base_file), "more record", "more records")
            .c_str());
    at.stopped = true;
    return;
  }
  if (plan.overlong_number) {
    report_problem(Severity::Warning, path, id_line,
                   "a number of more than eight digits: textpatch reads only the first eight, "
                   "and the rest shifts into the slot length");
  }
  TextNotes notes;
  const std::uint64_t bytes_used =
      decode_text(text, nullptr, std::numeric_limits<std::size_t>::max(), &notes) + SLOT_FRAME_SIZE;
  const char* holds_word = "";
  if (plan.fate == SlotFate::ToWrite && check.originals_known) {
    holds_word = judge_slot_original(at, record_english, text, bytes_used - SLOT_FRAME_SIZE, plan,
                                     id_line, record.string_id_line_number);
  }
  if (check.options.list) {
    list_slot(path, id_line, at.part_name, plan, bytes_used, holds_word);
  }
  if (plan.fate == SlotFate::Short) {
    report_problem(Severity::Warning, path, id_line,
                   "slot %08X %08X is shorter than 4 bytes: textpatch never writes it",
                   plan.string_offset, plan.slot_length);
    return;
  }
  check_unconverted_bytes(check.letters_explained, check.char_table, raw_text, path, text_line);
  check_text(notes, path, text_line);
  report_slot_fate(at, plan, bytes_used, text_line, id_line);
}

// Where the data of the entry that begins at first_sector ends: where the
// next entry of the directory by position begins, or at the end of the part
// file.
std::uint64_t entry_data_end(Check& check, std::uint32_t first_sector, const PartFileRoom& room) {
  std::vector<std::uint32_t>& starts = check.entry_starts;
  if (starts.empty()) {
    const DirectoryEntry* entries = directory_entries(check.directory);
    for (std::uint32_t i = 0; i < check.directory.entry_count; ++i) {
      starts.push_back(entries[i].first_sector);
    }
    std::sort(starts.begin(), starts.end());
  }
  const auto next = std::upper_bound(starts.begin(), starts.end(), first_sector);
  if (next != starts.end() && part_of_sector(*next) == part_of_sector(first_sector)) {
    return std::min(sector_byte_offset(*next), room.size);
  }
  return room.size;
}

// Warns of the slots whose originals hold no text of the game or another
// text than their English one: each slot once, with the place where the
// entry holds the English text; or, when none of at least two slots holds its
// English text, once of the whole file. A slot that holds its translation
// tells nothing of the file's version: it counts for neither. Keeps what
// --renumber writes.
void report_missed_slots(Check& check, const RecordCheck& at, const std::string& name) {
  const std::vector<MissedSlot>& missed = at.missed;
  if (missed.empty()) {
    return;
  }
  // --list shows no warning: the entry is searched only for --renumber then.
  const bool searched = !check.options.list || !check.options.renumber_folder.empty();
  std::vector<EnglishFound> found(missed.size(), EnglishFound{0, {0, 0}, 0, 0});
  if (searched) {
    const auto first_sector =
        static_cast<std::uint32_t>(base_file_first_sector(check.directory, name));
    const std::uint64_t start = at.file.room.entry_position;
    // Offsets are kept in 32 bits, as a string id writes them.
    EntryData entry = {check.text_classes,
                       check.originals,
                       at.file.part_file,
                       at.file.part,
                       start,
                       std::min(entry_data_end(check, first_sector, at.file.room),
                                start + std::numeric_limits<std::uint32_t>::max())};
    found = find_missed_english(entry, missed, at.english_held_at);
  }
  Renumbering renumbering = {at.path, name, "", {}, 0, 0, 0};
  int slots = 0;
  for (std::size_t i = 0; i < missed.size(); ++i) {
    const MissedSlot& slot = missed[i];
    slots += slot.repeated ? 0 : 1;
    if (!slot.with_english) {
      continue;
    }
    if (found[i].places == 0) {
      ++renumbering.not_found;
    } else if (found[i].places > 1) {
      ++renumbering.in_several_places;
    } else if (found[i].sharing > 0) {
      ++renumbering.sharing_one_place;
    } else if (found[i].offered.offset != slot.string_offset ||
               found[i].offered.length != slot.slot_length) {
      renumbering.records.push_back({slot.marker_line, slot.string_offset, slot.slot_length,
                                     found[i].offered.offset, found[i].offered.length});
    }
  }
  if (at.english_held == 0 && slots >= 2) {
    const std::string renumbered = renumbering.records.empty()
                                       ? ""
                                       : "; textcheck --renumber finds the numbers of " +
                                             std::to_string(renumbering.records.size()) +
                                             " of its " + std::to_string(at.records) + " records";
    report_problem(Severity::Warning, at.path, 0,
                   "none of the %d slots holds its English text: is this base file for another "
                   "version of the game?%s",
                   slots, renumbered.c_str());
  } else {
    for (std::size_t i = 0; i < missed.size(); ++i) {
      const MissedSlot& slot = missed[i];
      if (slot.repeated) {
        continue;
      }
      const std::string place = found_words(found[i]);
      if (slot.other_text.empty()) {
        report_problem(Severity::Warning, at.path, slot.line,
                       "slot %08X %08X does not hold a text of the game: %s", slot.string_offset,
                       slot.slot_length, place.empty() ? "are its numbers right?" : place.c_str());
      } else {
        report_problem(Severity::Warning, at.path, slot.line, "slot %08X %08X %s%s%s",
                       slot.string_offset, slot.slot_length, slot.other_text.c_str(),
                       place.empty() ? "" : ": ", place.c_str());
      }
    }
  }
  if (!check.options.renumber_folder.empty() && !renumbering.records.empty()) {
    renumbering.file_name = std::filesystem::path(at.path).filename().string();
    check.renumberings.push_back(std::move(renumbering));
  }
}

void check_base_file(Check& check, const std::string& name) {
  std::uint32_t index = 0;
  read_base_file_index(name, index);
  const auto spelling = check.spellings.find(index);
  const std::string path =
      native_path(spelling == check.spellings.end() ? name : in_base_file_folder(spelling->second));
  WalkedBaseFile file;
  if (!open_base_file(file.base_file, *check.files, name)) {
    if (check.files->name_exists(name)) {
      ++check.listed_files_found;
      report_problem(Severity::Error, path, 0,
                     "exists but can't be read: textpatch skips it as if it were missing");
    }
    return;  // most games translate only some of the listed files
  }
  ++check.listed_files_found;
  ++check.totals.base_files_read;
  check_marker_lines(check, file.base_file.lines, path);
  // The walk reads the file a second time: from the bytes read when they are
  // the whole file, as they mostly are.
  if (!rewind_base_file(file.base_file) && !open_base_file(file.base_file, *check.files, name)) {
    return;
  }
  const BaseFileOpening opening = open_walked_entry(file, name, check.directory, *check.files,
                                                    open_part_file_for_check, &check);
  if (opening == BaseFileOpening::NoEntry) {
    report_problem(Severity::Error, path, 0,
                   "the archive directory has no entry for this base file: textpatch skips it");
    return;
  }
  if (opening == BaseFileOpening::PartFileUnopened) {
    report_problem(Severity::Error, path, 0,
                   "part file %s can't be opened: textpatch stops the whole run here",
                   part_file_name(file.part).c_str());
    return;
  }
  RecordCheck at(check, path, static_cast<std::uint32_t>(check.paths.size()), file, check.english);
  check.paths.push_back(path);
  check.names.push_back(name);

  const SlotImage image = {check.image_bytes.data(), check.image_bytes.size()};
  BaseFileRecord record;
  const bool whole =
      walk_records(check.reader, file, image, record, true, [&at](const WalkedRecord& walked) {
        check_record(at, walked.record, walked.text, walked.plan);
      });
  if (!whole && record.translation_line_number != 0) {
    report_problem(Severity::Warning, path, record.translation_line_number,
                   "the record is cut off by the end of the file (no %s line): textpatch drops it",
                   record.string_id_line_number != 0 ? "[>>>]" : "[String_ID]");
  }
  report_missed_slots(check, at, name);
  const std::int32_t last_line = file.base_file.line_count;
  close_base_file(file.base_file);
  if (!at.stopped && check.reader.line_held) {
    report_problem(Severity::Warning, path, last_line,
                   "the last line is a marker without a line feed: it joins the first record of "
                   "the next base file");
  }
}

void check_overlaps(const Check& check) {
  for (const SlotOverlaps& overlap : find_overlaps(check.ledger)) {
    const LedgerSlot& later = check.ledger.slots[overlap.slot];
    const LedgerSlot& earlier = check.ledger.slots[overlap.first_earlier];
    const std::string more = overlap.earlier_count > 1
                                 ? " and " + counted(overlap.earlier_count - 1, "more earlier slot",
                                                     "more earlier slots")
                                 : "";
    report_problem(Severity::Warning, check.paths[later.file], later.line,
                   "slot %08X %08X overlaps slot %08X %08X of %s:%d%s in %s; this one is written "
                   "later and wins",
                   later.string_offset, ledger_slot_length(later), earlier.string_offset,
                   ledger_slot_length(earlier), check.paths[earlier.file].c_str(),
                   static_cast<int>(earlier.line), more.c_str(),
                   part_file_name(later.part).c_str());
  }
}

// Reads the records of a base file that the walk read again, as it read them,
// and finds where the part file first differs from each slot to write.
void verify_base_file(Check& check, RecordReader& reader, const std::string& name,
                      const LastWrites& last, std::uint32_t& next_slot,
                      std::vector<std::uint64_t>& first_differences) {
  WalkedBaseFile file;
  if (open_walked_base_file(check, file, name) != BaseFileOpening::Opened) {
    return;
  }
  const SlotImage image = {check.image_bytes.data(), check.image_bytes.size()};
  BaseFileRecord record;
  walk_records(reader, file, image, record, true, [&](const WalkedRecord& walked) {
    if (walked.plan.fate == SlotFate::ToWrite && next_slot < first_differences.size()) {
      const std::uint32_t slot = next_slot++;
      first_differences[slot] =
          first_difference(*check.files, file.part_file, walked.text, walked.plan, image,
                           last.ranges.data() + last.first[slot],
                           last.ranges.data() + last.first[slot + 1], check.held_bytes.data());
    }
  });
  close_base_file(file.base_file);
}

// --verify. Which bytes of a slot a later slot writes over is known only once
// the walk is done; the records are then read a second time, so that what is
// kept of each slot is only whether it differs, and where first.
std::vector<std::uint64_t> find_first_differences(Check& check) {
  const LastWrites last = find_last_writes(check.ledger);
  std::vector<std::uint64_t> first_differences(check.ledger.slots.size(), NO_DIFFERENCE);
  RecordReader reader;
  reader.char_table = &check.char_table;
  std::uint32_t next_slot = 0;
  for (const std::string& name : check.names) {
    verify_base_file(check, reader, name, last, next_slot, first_differences);
  }
  return first_differences;
}

// Opens the journal for the originals of the slots. A journal that stops
// every run that changes a slot is an error; the slots are then compared with
// no text of the game: what textpatch wrote can't be told from the game's own.
bool check_journal(SlotOriginals& originals, const FileLayer& files) {
  switch (open_slot_originals(originals, files)) {
    case OriginalsJournal::None:
    case OriginalsJournal::Read:
      return true;
    case OriginalsJournal::CantOpen:
      report_problem(Severity::Error, JOURNAL_FILE_NAME, 0,
                     "can't be opened: textpatch writes nothing while it is so; textcheck "
                     "compares no slot with the game's texts");
      return false;
    case OriginalsJournal::Damaged:
      report_problem(Severity::Error, JOURNAL_FILE_NAME, 0,
                     "damaged at byte %llu (%llu slots have no originals there): textpatch "
                     "writes nothing, textpatch --undo --salvage gives back what it can; "
                     "textcheck compares no slot with the game's texts",
                     static_cast<unsigned long long>(originals.contents.damaged_at),
                     static_cast<unsigned long long>(originals.contents.slots_lost));
      return false;
  }
  return false;
}

// A problem that keeps the check from being made.
int cant_check(const Options& options, const char* path, const char* text) {
  std::fprintf(options.list ? stderr : stdout, "%s: error: %s\n", path, text);
  return EXIT_CANT_CHECK;
}

// --renumber: writes the copies, none of them when a file stands where one
// would go. Gives false when it writes none or not all.
bool write_renumbered_copies(const Check& check) {
  const Options& options = check.options;
  const std::string& folder = options.renumber_folder;
  std::FILE* out = options.list ? stderr : stdout;
  bool in_the_way = false;
  for (const Renumbering& renumbering : check.renumberings) {
    const std::string path = copy_path(folder, renumbering.file_name);
    if (name_exists(path)) {
      cant_check(options, path.c_str(),
                 "the file exists: textcheck --renumber writes no copy over a file, and so none "
                 "at all; move the file away or name another folder");
      in_the_way = true;
    }
  }
  if (in_the_way) {
    return false;
  }
  // All copies are written aside first and take their names together, or
  // none does.
  std::vector<CopyAside> copies;
  std::vector<std::string> lines;
  for (const Renumbering& renumbering : check.renumberings) {
    std::string bytes;
    int renumbered = 0;
    if (read_base_file_bytes(*check.files, renumbering.name, bytes)) {
      bytes = renumbered_base_file(bytes, renumbering.records, renumbered);
    }
    if (renumbered == 0) {
      continue;
    }
    if (copies.empty() && !make_copy_folders(folder)) {
      cant_check(options, copy_folder(folder).c_str(), "can't make the folder for the copies");
      return false;
    }
    CopyAside copy;
    if (!write_copy_aside(folder, renumbering.file_name, bytes, copy)) {
      remove_copies_aside(copies, 0);
      cant_check(options, copy_path(folder, renumbering.file_name).c_str(), "can't write the copy");
      return false;
    }
    copies.push_back(copy);
    std::string line =
        renumbering.path + ": " +
        counted(static_cast<std::uint64_t>(renumbered), "record renumbered", "records renumbered") +
        ", " + std::to_string(renumbering.not_found) + " not found, " +
        std::to_string(renumbering.in_several_places) + " found in several places";
    if (renumbering.sharing_one_place > 0) {
      line += ", " + std::to_string(renumbering.sharing_one_place) + " sharing one place";
    }
    lines.push_back(line);
  }
  const std::size_t placed = put_copies_in_place(copies);
  for (std::size_t i = 0; i < placed; ++i) {
    std::fprintf(out, "%s\n", lines[i].c_str());
  }
  if (placed < copies.size()) {
    cant_check(options, copies[placed].path.c_str(), "can't write the copy");
    return false;
  }
  return true;
}

// The last line of a check.
void print_summary(const Check& check) {
  std::string summary =
      "Checked " + counted(check.totals.base_files_read, "base file", "base files") + ": " +
      counted(check.totals.complete_records, "complete record", "complete records") + ", " +
      counted(check.totals.slots_to_write, "slot to write", "slots to write") + "; " +
      counted(problem_counts.errors, "error", "errors") + ", " +
      counted(problem_counts.warnings, "warning", "warnings");
  if (check.options.verify) {
    summary += "; " + counted(check.slots_differing, "slot differs", "slots differ");
  }
  summary += "; English text in " + counted(check.totals.holding_english, "slot", "slots") +
             ", translation in " + std::to_string(check.totals.holding_translation) +
             ", another text in " + std::to_string(check.totals.holding_other);
  std::printf("%s\n", summary.c_str());
}

// --renumber never writes into the game's own folders.
bool renumber_folder_is_apart(const Options& options) {
  const std::string& copies = options.renumber_folder;
  if (is_game_folder(copies)) {
    cant_check(options, copies.c_str(),
               "this is the game folder: textcheck --renumber never writes into its r; "
               "name another folder");
    return false;
  }
  for (const std::string& folder : {copies, copy_folder(copies)}) {
    if (is_game_base_folder(folder)) {
      cant_check(options, folder.c_str(),
                 "this is the game folder's r: textcheck --renumber never writes into "
                 "it; name another folder");
      return false;
    }
  }
  return true;
}

}  // namespace

int run_textcheck(const Options& options, const FileLayer& files) {
  const std::string& copies = options.renumber_folder;
  if (!copies.empty() && !renumber_folder_is_apart(options)) {
    return EXIT_CANT_CHECK;
  }
  Check check;
  check.files = &files;
  check.options = options;
  problems_shown = !options.list;
  problem_counts = {0, 0};
  check.reader.char_table = &check.char_table;
  const CharTableLoad table = read_char_table(check.char_table, files, CHAR_TABLE_FILE_NAME);
  if (!table.opened) {
    return cant_check(options, CHAR_TABLE_FILE_NAME, "can't open the character table");
  }
  switch (read_archive_directory(check.directory, *check.files, DirectoryOpen::WithNoClaim)) {
    case DirectoryLoad::Loaded:
      break;
    case DirectoryLoad::CantOpen:
    case DirectoryLoad::InUse:
      return cant_check(options, DIRECTORY_FILE_NAME, "can't open the archive directory");
    case DirectoryLoad::CantRead:
      return cant_check(options, DIRECTORY_FILE_NAME,
                        "the file does not hold the whole archive directory");
  }
  if (options.list) {
    print_slot_list_head();
  }
  check_char_table(check.char_table, table);
  check.text_classes = text_byte_classes(check.char_table);
  check_base_folder();
  check.spellings = base_file_spellings();
  check.originals_known = check_journal(check.originals, *check.files);
  // A path and a name for each base file of the list that is read.
  check.paths.reserve(base_file_count());
  check.names.reserve(base_file_count());
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    check_base_file(check, name->text);
  }
  const std::vector<std::uint64_t> first_differences =
      options.verify ? find_first_differences(check) : std::vector<std::uint64_t>();
  close_part_files(check);
  close_slot_originals(check.originals);
  check_unread_files(check.listed_files_found);
  check_overlaps(check);
  check.slots_differing = report_differing_slots(check.ledger, first_differences, check.paths);
  const bool copies_written = copies.empty() || write_renumbered_copies(check);
  if (!options.list) {
    print_summary(check);
  }
  if (!copies_written) {
    return EXIT_CANT_CHECK;
  }
  return problem_counts.errors > 0 ? EXIT_ERRORS : EXIT_CLEAN;
}
