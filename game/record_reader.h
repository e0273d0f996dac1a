// Reads base files record by record.
//
// A record is four sections, each opened by its marker line: "[EngText]",
// "[RusText]", "[String_ID]" and "[>>>]". When a read stops at a marker line,
// the next read, on this base file or the next one, begins with it; the reader
// keeps only that it does, since that line always opens an English section,
// whose text is dropped. It counts the lines it reads over the whole run.
//
// A base file is read in large reads, and a record's texts are handed out where
// they lie in the file's buffer: the lines of a section are joined there, and
// the translation is converted through the character table there.
#ifndef GAME_RECORD_READER_H_
#define GAME_RECORD_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/char_table.h"
#include "text/text_file.h"

// The markers that open a record's four sections, in their order: the English
// text, the translation, the string id and the record's end. Each section ends
// before the first later line that begins with the next one's marker; after
// the record's end comes the next record's English text.
constexpr int RECORD_MARKER_COUNT = 4;
constexpr std::string_view RECORD_MARKERS[RECORD_MARKER_COUNT] = {"[EngText]", "[RusText]",
                                                                  "[String_ID]", "[>>>]"};

// The sections of a record, in the order of RECORD_MARKERS.
enum RecordSection { ENGLISH_SECTION, TRANSLATION_SECTION, STRING_ID_SECTION, RECORD_END_SECTION };

// The section whose marker ends the given one.
constexpr RecordSection next_section(RecordSection section) {
  return static_cast<RecordSection>((section + 1) % RECORD_MARKER_COUNT);
}

// What the reader carries from record to record, over every base file of a run.
struct RecordReader {
  // The last read stopped at a marker line, which the next read takes as the
  // first line of its record.
  bool line_held = false;
  // Lines read from base files since the start of the run.
  std::int32_t lines_read = 0;
  // What the translations are converted through, when a read converts them.
  // Kept here rather than handed to each read: the run's record loop then
  // spends no register on it.
  const CharTable* char_table = nullptr;
};

// One open base file.
struct BaseFile {
  BaseFile() = default;
  BaseFile(const BaseFile&) = delete;
  BaseFile& operator=(const BaseFile&) = delete;
  ~BaseFile();

  TextLines lines;
  std::int32_t line_count = 0;  // lines read from this file
  std::uint64_t keep_from = KEEP_NOTHING;
};

struct BaseFileRecord {
  // Both lie in the base file's buffer and stay valid until the next
  // read_record on that file or its close.
  std::string_view translated_text;
  std::string_view string_id_line;
  // Where the record's "[RusText]" and "[String_ID]" marker lines stand in the
  // base file, counted from 1 as text is read: a LF ends a line, a lone CR
  // does not. 0 for a marker that the file ended before; set also for a
  // record that the file cuts off.
  std::int32_t translation_line_number = 0;
  std::int32_t string_id_line_number = 0;
};

// Opens a base file; false when it is missing or not a regular file.
bool open_base_file(BaseFile& file, const FileLayer& files, const std::string& path,
                    std::size_t buffer_size = TEXT_LINES_BUFFER_SIZE);

// Whether a read has met the end of the file, as a stream's end-of-file state.
inline bool base_file_ended(const BaseFile& file) {
  return file.lines.ended;
}

// Reads one whole record: its translation, converted where it stands through
// the reader's table when convert is set (the reader then has one), and its
// string id line. Gives false when the file ends before the record's
// "[RusText]", "[String_ID]" or "[>>>]" line; the translated text is then
// empty and the string id line as it was.
bool read_record(RecordReader& reader, BaseFile& file, BaseFileRecord& record, bool convert);

// Goes back to the file's start for a second reading, without a read, when
// the buffer holds the whole file as read: false when it does not, and the
// file is to be opened again. Nothing read may have changed the buffer.
bool rewind_base_file(BaseFile& file);

// Closes the file; a line that the reader holds from it is kept for the next.
void close_base_file(BaseFile& file);

#endif  // GAME_RECORD_READER_H_
