// The slot writes of a run, each byte's original kept in the journal first.
//
// Writes are gathered with the run's messages. Each group goes out in the
// order journal/journal_format.h gives: the group's journal records, flushed;
// its GROUP_END; the slot writes; then the messages, a failed write's own line
// where the write was asked for. The run's end flushes the part files before
// its RUN_END. A slot that already holds its bytes is left alone, with no record.
// When the journal can't be read or written the run stops: the writer then
// writes nothing more, prints only the lines of base files whose writes all
// happened, and its caller ends the run with -1.
#ifndef TEXTPATCH_JOURNALED_WRITER_H_
#define TEXTPATCH_JOURNALED_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/part_window.h"
#include "journal/journal_reader.h"
#include "platform/file_io.h"
#include "platform/file_layer.h"
#include "textpatch/gathered_group.h"
#include "textpatch/part_files.h"

struct JournaledWriter {
  const FileLayer* files = nullptr;
  std::size_t group_bytes = 0;
  bool stopped = false;
  FileHandle journal = INVALID_FILE_HANDLE;
  // The journal is read at the first slot that changes: a run that changes
  // nothing never reads it.
  bool journal_read = false;
  std::uint64_t journal_end = 0;
  std::uint32_t group = 0;
  bool group_written = false;  // a group of this run is in the journal
  // What the journal says beyond its regions: which groups may hold a torn write.
  JournalContents contents;
  std::vector<JournalRegion> regions;  // on the disk, sorted, disjoint; 0 long: replaced
  std::vector<JournalRegion> fresh;    // of the group going out, joining regions after it
  std::size_t region_hint = 0;         // the upper bound found for the last write planned
  std::uint64_t replaced_bytes = 0;
  PartFiles parts;
  bool all_written = true;
  std::uint64_t slots_named = 0;  // names each slot that reaches journaled_write_any
  // The group is full: it goes out at the end of the base file, so that the
  // slots of a base file that overlap stay in one group and writes of a rerun
  // that cancel out are found; overfull, before the next slot that meets
  // none of its writes.
  bool group_full = false;
  bool group_overfull = false;

  GatheredGroup gathered;

  PartWindow window;
  // window.part_file while no write of the group being gathered lies in the
  // window: the window then also holds what each of its slots holds before
  // its own write. INVALID_FILE_HANDLE otherwise.
  FileHandle unwritten_window_file = INVALID_FILE_HANDLE;
  // A slot's bytes as the part file holds them when the window can't hold
  // them; a span of the part file as the group's writes leave it, step by
  // step; a record's originals.
  std::vector<unsigned char> now;
  std::vector<unsigned char> image;
  std::vector<unsigned char> originals;
  JournalRecord record;
};

// Each write of a group gets a record of its own, exactly its span, with the
// originals of its bytes. A region of the journal that it meets in part
// leaves the journal with it: a record of the same group takes the rest of
// that region, with its originals, so that no record is ever covered in part
// by later ones. A write over a region that something else changed takes
// what its bytes hold then as their originals, and the rest of that region
// keeps its originals and stays changed. Writes that overlap and leave their
// part file as it was write nothing.
//
// Opens the journal of the folder, which the caller has locked, when there is
// one; false, having said why, when it is there but can't be opened.
bool open_journaled_writer(JournaledWriter& writer, const FileLayer& files,
                           std::size_t group_bytes);

// The part file, opened for the rest of the run at its first use; gives
// INVALID_FILE_HANDLE when it can't be opened.
FileHandle journaled_part_file(JournaledWriter& writer, std::uint32_t part);

// Whether the run stopped: nothing more is written.
inline bool journaled_writer_stopped(const JournaledWriter& writer) {
  return writer.stopped;
}

// The files the writer works through.
inline const FileLayer& journaled_files(const JournaledWriter& writer) {
  return *writer.files;
}

// A name for a slot that goes to journaled_write in pieces: its pieces fail together.
inline std::uint64_t name_slot(JournaledWriter& writer) {
  return ++writer.slots_named;
}

// Prints as printf does, in the run's order with the writes.
[[gnu::format(printf, 2, 3)]] void journaled_print(JournaledWriter& writer, const char* format,
                                                   ...);
// Prints the text as it is, as journaled_print does.
void journaled_put(JournaledWriter& writer, const char* text, std::size_t size);

// Writes size bytes at position in the part file, which journaled_part_file
// gave. slot names the slot whose piece this is, 0 for a slot of one piece.
// Stops the run, before the write, when the journal is damaged or can't be
// written.
void journaled_write_any(JournaledWriter& writer, std::uint32_t part, FileHandle part_file,
                         std::uint64_t position, const unsigned char* bytes, std::size_t size,
                         std::uint64_t slot);

// journaled_write_any, with the commonest case of a run over slots it wrote
// before taken here: a slot in the window, where no write of the group lies,
// that already holds its bytes needs nothing more.
inline void journaled_write(JournaledWriter& writer, std::uint32_t part, FileHandle part_file,
                            std::uint64_t position, const unsigned char* bytes, std::size_t size,
                            std::uint64_t slot) {
  const PartWindow& window = writer.window;
  if (window_holds(window, writer.unwritten_window_file, part_file, position, size) &&
      std::memcmp(window.bytes.data() + (position - window.start), bytes, size) == 0) {
    return;
  }
  journaled_write_any(writer, part, part_file, position, bytes, size, slot);
}

// A base file's slots are all handed over: a full group goes out.
void end_journaled_base_file(JournaledWriter& writer);

// Carries out what is gathered: records, their flush, the writes, the messages.
void flush_journaled_writes(JournaledWriter& writer);

// Stops the run with the line as its last message, as a failed journal write does.
void stop_journaled_writer(JournaledWriter& writer, const char* line);

// Flushes, ends the run in the journal, makes the journal compact where
// records were replaced and closes the part files. Gives whether every write
// was made and the run did not stop.
bool finish_journaled_writer(JournaledWriter& writer);

#endif  // TEXTPATCH_JOURNALED_WRITER_H_
