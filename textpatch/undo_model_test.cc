// Random histories over the small archive: runs, edits by hand, kills, power
// cuts, full disks and undos. Beside the program a plain model follows every
// byte of the part files, written from what the guide promises of the undo,
// not from the code: the byte's original, what textpatch left there, and the
// slots it lies in. After every undo the part files, the exit code and whether
// the journal is there must be what the model says; after a run, its bytes.
// The journal and the part files live in memory behind testing/crash_files.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "testing/crash_files.h"
#include "testing/quiet_run.h"
#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/test_folder.h"
#include "testing/working_folder.h"
#include "textpatch/run_driver.h"
#include "textpatch/undo.h"

#ifndef MODEL_HISTORIES
#define MODEL_HISTORIES 60
#endif

namespace {

// Which steps the histories hold. Each can be turned off alone, to tell
// which kind of step a failure needs.
struct Kinds {
  bool killed_runs = true;
  bool power_cut_runs = true;
  bool full_journal_runs = true;    // a run stopped by a full journal, in the middle of a write
  bool failing_part_writes = true;  // slot writes that fail partway
  bool edits_by_hand = true;
  bool keep_changed_undos = true;
  bool salvaged_damage = true;
  bool cut_undos = true;
  bool failing_undos = true;
  bool full_journal_undos = true;
  // A run that writes over bytes of a slot changed by hand, and over a slot
  // that overlaps one.
  bool runs_over_changed_slots = true;
  bool runs_beside_changed_slots = true;
  // --keep-changed where a changed slot overlaps another, which reaches past
  // it or lies within it.
  bool keep_changed_beside_overlaps = true;
  bool keep_changed_within_overlaps = true;
  // A killed or power-cut --undo --keep-changed that leaves a slot as it is.
  bool cut_keep_changed_undos = true;
  // A run over overlapping slots that changes nothing.
  bool quiet_runs_over_overlaps = true;
};

constexpr Kinds KINDS;

// Small groups, so that each run writes several.
constexpr std::size_t SMALL_GROUP_BYTES = 4096;
constexpr std::uint32_t PAGE_BYTES = 4096;
constexpr std::uint32_t DATA_START = 2048;  // past the archive directory
constexpr std::uint32_t PART_COUNT = 2;
const std::vector<std::string> PARTS = {"bigfile.000", "bigfile.001"};
// Failing histories reported in full, shrunk to fewer steps; the rest are counted.
constexpr std::size_t FULL_REPORTS = 3;
constexpr std::size_t SHRINK_TRIES = 150;

struct BaseFile {
  const char* name;
  std::uint32_t part;
  std::uint32_t data_at;
};

// In the order of the built-in list, which is the order a run reads them in.
const BaseFile BASE_FILES[] = {{"r\\00000000.bse", 0, 2048},
                               {"r\\00000001.bse", 0, 4096},
                               {"r\\00000002.bse", 1, 2048},
                               {"r\\00000003.bse", 1, 4096}};
constexpr std::size_t BASE_FILE_COUNT = sizeof BASE_FILES / sizeof BASE_FILES[0];

struct Span {
  std::uint32_t part;
  std::uint32_t position;  // in the part file
  std::uint32_t length;
};

bool meets(const Span& a, const Span& b) {
  return a.part == b.part && a.position < b.position + b.length &&
         b.position < a.position + a.length;
}

struct SlotText {
  Span span;
  std::size_t base;  // of BASE_FILES
  std::string text;
};

struct ByteEdit {
  std::uint32_t part;
  std::uint32_t position;
  unsigned char value;
};

enum class Step { Run, Edit, Undo };
enum class Ending { Finished, Killed, PowerCut, FullJournal, FailingPartWrites };

struct Operation {
  Step step = Step::Run;
  Ending ending = Ending::Finished;
  std::vector<SlotText> slots;  // a run's, in the order the run meets them
  std::vector<ByteEdit> edits;
  UndoOptions options;
  bool damage = false;     // a byte of the journal flipped before the undo
  std::uint32_t pick = 0;  // the moment of a cut, the room of a full disk, the damaged byte
  std::uint32_t cut_seed = 1;
};

// ---------------------------------------------------------------- the model

struct ByteState {
  bool touched = false;  // textpatch changed it since the journal began
  // A write of textpatch's there may be cut or torn: no edit by hand goes
  // there, since the guide does not say how the undo tells such an edit from
  // a torn write.
  bool uncertain = false;
  unsigned char original = 0;
  unsigned char left = 0;  // what textpatch left, or after a cut what the cut left
  // The write that wrote it last, an index of Model::slots; -1 before any.
  int owner = -1;
  // Of a changed slot that a run wrote over in part: its slot stays named.
  bool stays_named = false;
};

using PartBytes = std::vector<std::string>;
using PartMask = std::vector<std::vector<bool>>;

struct Model {
  PartBytes now;  // the part files as they should be
  std::vector<std::vector<ByteState>> bytes;
  // Spans textpatch wrote since the journal began. The bytes that a write
  // wrote last and that lie together make one slot for the undo: where a
  // later write writes over part of an earlier one, those bytes are the
  // later one's.
  std::vector<Span> slots;
  // An undo --keep-changed was cut while it left slots as they are: the next
  // step finishes it.
  bool keep_changed_pending = false;
  std::vector<SlotText> last_run;
};

unsigned char at(const PartBytes& parts, std::uint32_t part, std::uint32_t position) {
  return static_cast<unsigned char>(parts[part][position]);
}

Model fresh_model(const PartBytes& parts) {
  Model model;
  model.now = parts;
  model.bytes.assign(PART_COUNT, std::vector<ByteState>(PART_SIZE));
  return model;
}

PartMask empty_mask() {
  return PartMask(PART_COUNT, std::vector<bool>(PART_SIZE, false));
}

// The slots as the undo sees them: runs of bytes that one write wrote last.
std::vector<Span> pieces(const Model& model) {
  std::vector<Span> found;
  for (std::uint32_t part = 0; part < PART_COUNT; ++part) {
    const std::vector<ByteState>& bytes = model.bytes[part];
    for (std::uint32_t i = 0; i < PART_SIZE;) {
      if (bytes[i].owner < 0) {
        ++i;
        continue;
      }
      std::uint32_t end = i + 1;
      while (end < PART_SIZE && bytes[end].owner == bytes[i].owner) {
        ++end;
      }
      found.push_back({part, i, end - i});
      i = end;
    }
  }
  return found;
}

// Something else changed the slot: a byte differs from what textpatch left
// there, or it is what is left of a changed slot that a run wrote over in
// part; unless it holds its originals.
bool slot_changed(const Model& model, const Span& slot) {
  bool differs = false;
  bool originals = true;
  for (std::uint32_t i = slot.position; i < slot.position + slot.length; ++i) {
    const ByteState& byte = model.bytes[slot.part][i];
    const unsigned char now = at(model.now, slot.part, i);
    differs = differs || now != byte.left || byte.stays_named;
    originals = originals && now == byte.original;
  }
  return differs && !originals;
}

std::vector<Span> changed_slots(const Model& model) {
  std::vector<Span> changed;
  for (const Span& slot : pieces(model)) {
    if (slot_changed(model, slot)) {
      changed.push_back(slot);
    }
  }
  return changed;
}

void mark(PartMask& mask, const Span& span) {
  std::fill_n(mask[span.part].begin() + static_cast<std::ptrdiff_t>(span.position), span.length,
              true);
}

PartMask mask_of(const std::vector<Span>& spans) {
  PartMask mask = empty_mask();
  for (const Span& span : spans) {
    mark(mask, span);
  }
  return mask;
}

// Which slot owns bytes a cut run may have written depends on whether its
// records reached the journal, which the guide leaves to the journal: a
// changed slot beside such bytes may reach over them or not. Gives each such
// slot with the bytes of that kind next to it, as far as they go on.
std::vector<Span> changed_beside_cut_writes(const Model& model, const std::vector<Span>& changed) {
  std::vector<Span> found;
  for (const Span& slot : changed) {
    const std::vector<ByteState>& bytes = model.bytes[slot.part];
    std::uint32_t from = slot.position;
    std::uint32_t to = slot.position + slot.length;
    while (from > 0 && bytes[from - 1].uncertain) {
      --from;
    }
    while (to < PART_SIZE && bytes[to].uncertain) {
      ++to;
    }
    bool within = false;
    for (std::uint32_t i = slot.position; i < slot.position + slot.length; ++i) {
      within = within || bytes[i].uncertain;
    }
    if (within || from != slot.position || to != slot.position + slot.length) {
      found.push_back({slot.part, from, to - from});
    }
  }
  return found;
}

// The changed slots with every slot that overlaps them, and so on: the
// regions that a journal which merges overlapping slots sees.
std::vector<Span> overlapping_closure(const Model& model, std::vector<Span> spans) {
  for (bool grew = true; grew;) {
    grew = false;
    for (const Span& slot : model.slots) {
      const bool inside = std::any_of(spans.begin(), spans.end(), [&](const Span& span) {
        return span.part == slot.part && span.position == slot.position &&
               span.length == slot.length;
      });
      if (!inside && std::any_of(spans.begin(), spans.end(),
                                 [&](const Span& span) { return meets(span, slot); })) {
        spans.push_back(slot);
        grew = true;
      }
    }
  }
  return spans;
}

std::string slot_bytes(const SlotText& slot) {
  return ::slot(slot.text, slot.span.length);
}

struct PlannedWrite {
  Span span;
  std::string bytes;
};

// The slot writes of a run in order: a slot that holds its bytes is left
// alone, and writes that overlap, one another or through others, and
// together leave their bytes as they were are not made.
// cancelled, when given, gets the indices of the slots whose writes are not made.
std::vector<PlannedWrite> plan_run(const Model& model, const std::vector<SlotText>& slots,
                                   std::vector<std::size_t>* cancelled = nullptr) {
  PartBytes parts = model.now;
  std::vector<PlannedWrite> writes;
  std::vector<std::size_t> slot_of;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const SlotText& slot = slots[s];
    const std::string bytes = slot_bytes(slot);
    std::string& part = parts[slot.span.part];
    if (part.compare(slot.span.position, slot.span.length, bytes) != 0) {
      part.replace(slot.span.position, slot.span.length, bytes);
      writes.push_back({slot.span, bytes});
      slot_of.push_back(s);
    }
  }
  // Sets of writes that overlap: each write joins the sets it meets.
  std::vector<std::size_t> set_of(writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    set_of[i] = i;
    for (std::size_t j = 0; j < i; ++j) {
      if (meets(writes[i].span, writes[j].span)) {
        const std::size_t from = set_of[j];
        for (std::size_t k = 0; k <= i; ++k) {
          set_of[k] = set_of[k] == from ? set_of[i] : set_of[k];
        }
      }
    }
  }
  std::vector<PlannedWrite> made;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    bool changes = false;
    for (std::size_t j = 0; j < writes.size(); ++j) {
      if (set_of[j] != set_of[i]) {
        continue;
      }
      const Span& span = writes[j].span;
      changes =
          changes || parts[span.part].compare(span.position, span.length, model.now[span.part],
                                              span.position, span.length) != 0;
    }
    if (changes) {
      made.push_back(writes[i]);
    } else if (cancelled != nullptr) {
      cancelled->push_back(slot_of[i]);
    }
  }
  return made;
}

bool same_slots(const std::vector<SlotText>& a, const std::vector<SlotText>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const SlotText& x, const SlotText& y) {
                      return x.span.part == y.span.part && x.span.position == y.span.position &&
                             x.span.length == y.span.length && x.base == y.base && x.text == y.text;
                    });
}

// What a run's writes do to the model. A byte of a slot that something else
// changed takes what it holds as its original, and the rest of that slot
// stays named.
void model_run(Model& model, const std::vector<PlannedWrite>& writes, bool cut) {
  const std::vector<Span> changed = changed_slots(model);
  const PartMask changed_mask = mask_of(changed);
  PartMask written = empty_mask();
  for (const PlannedWrite& write : writes) {
    const int owner = static_cast<int>(model.slots.size());
    for (std::uint32_t k = 0; k < write.span.length; ++k) {
      const std::uint32_t i = write.span.position + k;
      ByteState& byte = model.bytes[write.span.part][i];
      if ((!byte.touched || changed_mask[write.span.part][i]) && !written[write.span.part][i]) {
        byte.original = at(model.now, write.span.part, i);
        byte.touched = true;
      }
      written[write.span.part][i] = true;
      byte.left = static_cast<unsigned char>(write.bytes[k]);
      byte.uncertain = cut;
      byte.owner = owner;
      byte.stays_named = false;
      model.now[write.span.part][i] = write.bytes[k];
    }
    model.slots.push_back(write.span);
  }
  for (const Span& slot : changed) {
    std::uint32_t hit = 0;
    for (std::uint32_t i = slot.position; i < slot.position + slot.length; ++i) {
      hit += written[slot.part][i] ? 1u : 0u;
    }
    if (hit == 0 || hit == slot.length) {
      continue;
    }
    for (std::uint32_t i = slot.position; i < slot.position + slot.length; ++i) {
      ByteState& byte = model.bytes[slot.part][i];
      byte.stays_named = byte.stays_named || !written[slot.part][i];
    }
  }
}

// What a finished undo leaves: its exit code and the part files.
int model_undo(const Model& model, bool keep_changed, PartBytes& expected) {
  const std::vector<Span> changed = changed_slots(model);
  expected = model.now;
  if (!changed.empty() && !keep_changed) {
    return -1;
  }
  const PartMask kept = mask_of(changed);
  for (std::uint32_t part = 0; part < PART_COUNT; ++part) {
    for (std::uint32_t i = 0; i < PART_SIZE; ++i) {
      const ByteState& byte = model.bytes[part][i];
      if (byte.touched && !kept[part][i]) {
        expected[part][i] = static_cast<char>(byte.original);
      }
    }
  }
  return 0;
}

// ------------------------------------------------------- running the program

// A disk that fills up: the files it counts take room bytes more, then a
// write puts in what still fits and fails.
struct FullDisk {
  bool parts = false;  // the part files, else the journal and its new copy
  std::uint64_t room = 0;
  std::set<FileHandle> counted;
};

FullDisk full_disk;

FileHandle counting(FileHandle file, const std::string& path) {
  const bool counted =
      full_disk.parts ? path.rfind("bigfile.", 0) == 0 : path.rfind(JOURNAL_FILE_NAME, 0) == 0;
  if (file != INVALID_FILE_HANDLE && counted) {
    full_disk.counted.insert(file);
  }
  return file;
}

FileHandle full_open_existing(const std::string& path, FileAccess access) {
  return counting(crash_files().open_existing(path, access), path);
}

FileHandle full_open_or_create(const std::string& path) {
  return counting(crash_files().open_or_create(path), path);
}

FileHandle full_create(const std::string& path) {
  return counting(crash_files().create(path), path);
}

std::int64_t full_write_at(FileHandle file, std::uint64_t position, const void* buffer,
                           std::size_t size) {
  if (full_disk.counted.count(file) == 0 || size <= full_disk.room) {
    full_disk.room -= full_disk.counted.count(file) == 0 ? 0 : size;
    return crash_files().write_at(file, position, buffer, size);
  }
  if (full_disk.room != 0) {
    crash_files().write_at(file, position, buffer, static_cast<std::size_t>(full_disk.room));
    full_disk.room = 0;
  }
  return -1;
}

void full_close(FileHandle file) {
  full_disk.counted.erase(file);
  crash_files().close(file);
}

const FileLayer& full_disk_files() {
  static const FileLayer FULL = [] {
    FileLayer layer = crash_files();
    layer.open_existing = full_open_existing;
    layer.open_or_create = full_open_or_create;
    layer.create = full_create;
    layer.write_at = full_write_at;
    layer.close = full_close;
    return layer;
  }();
  return FULL;
}

struct World {
  const Archive* archive;
  std::string output;
  CrashDisk originals;
  std::size_t operations = 0;
  std::size_t cut_disks = 0;
  std::size_t undos_compared = 0;
};

PartBytes parts_of(const CrashDisk& disk) {
  PartBytes parts;
  for (const std::string& name : PARTS) {
    parts.push_back(disk.at(name));
  }
  return parts;
}

void write_base_files(const World& world, const std::vector<SlotText>& slots) {
  std::filesystem::remove_all(world.archive->folder().file("r"));
  std::filesystem::create_directories(world.archive->folder().file("r"));
  std::vector<std::string> texts(BASE_FILE_COUNT);
  for (const SlotText& slot : slots) {
    char string_id[32];
    std::snprintf(string_id, sizeof string_id, "%X %X",
                  static_cast<unsigned>(slot.span.position - BASE_FILES[slot.base].data_at),
                  static_cast<unsigned>(slot.span.length));
    texts[slot.base] += record(slot.text, string_id);
  }
  for (std::size_t base = 0; base < BASE_FILE_COUNT; ++base) {
    if (!texts[base].empty()) {
      write_file_bytes(world.archive->folder().file(disk_name(BASE_FILES[base].name)), texts[base]);
    }
  }
}

// Makes the call as the operation ends it: whole, on a disk that fills up
// after room bytes, or logged and cut at the picked moment. Gives the exit
// code and adds how it ended to the line.
template <typename Call>
int make_call(World& world, const Operation& op, std::uint64_t room, Call call, std::string& line) {
  start_crash_files(crash_files_now());
  char text[96] = "";
  int exit_code = 0;
  if (op.ending == Ending::Killed || op.ending == Ending::PowerCut) {
    exit_code = quietly(world.output, [&] { return call(crash_files()); });
    const CrashLog log = crash_log();
    const std::size_t moment = op.pick % (log.operations.size() + 1);
    const std::uint32_t seed = op.ending == Ending::Killed ? 1 : op.cut_seed;
    std::snprintf(text, sizeof text, ", %s at %zu of %zu%s", seed == 1 ? "killed" : "power cut",
                  moment, log.operations.size(), seed == 1 ? "" : ", seed ");
    line += text + (seed == 1 ? std::string() : std::to_string(seed));
    start_crash_files(disk_after_cut(log, moment, seed));
    ++world.cut_disks;
    return 0;
  }
  if (op.ending == Ending::Finished) {
    exit_code = quietly(world.output, [&] { return call(crash_files()); });
  } else {
    full_disk = FullDisk();
    full_disk.parts = op.ending == Ending::FailingPartWrites;
    full_disk.room = room;
    std::snprintf(text, sizeof text, ", %s full after %llu bytes",
                  full_disk.parts ? "the part files' disk" : "the journal's disk",
                  static_cast<unsigned long long>(room));
    line += text;
    exit_code = quietly(world.output, [&] { return call(full_disk_files()); });
  }
  line += " -> " + std::to_string(exit_code);
  return exit_code;
}

std::string span_text(const Span& span) {
  char text[48];
  std::snprintf(text, sizeof text, "%u:%X+%X", span.part, span.position, span.length);
  return text;
}

// Where the part files differ from what they should be, with what the model
// knows of the first byte that differs.
std::string first_difference(const Model& model, const PartBytes& expected,
                             const PartBytes& parts) {
  for (std::uint32_t part = 0; part < PART_COUNT; ++part) {
    std::size_t count = 0;
    std::uint32_t first = 0;
    for (std::uint32_t i = 0; i < PART_SIZE; ++i) {
      if (parts[part][i] != expected[part][i]) {
        first = count++ == 0 ? i : first;
      }
    }
    if (count == 0) {
      continue;
    }
    const ByteState& byte = model.bytes[part][first];
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s at %X holds %02X, not %02X (%zu bytes differ); the model had it at %02X, "
                  "%s%02X, textpatch left %02X%s; in slots",
                  PARTS[part].c_str(), first, at(parts, part, first), at(expected, part, first),
                  count, at(model.now, part, first), byte.touched ? "original " : "untouched, ",
                  byte.original, byte.left, byte.uncertain ? ", maybe torn" : "");
    std::string found = text;
    for (const Span& slot : model.slots) {
      if (meets(slot, {part, first, 1})) {
        found += " " + span_text(slot) + (slot_changed(model, slot) ? " (changed)" : "");
      }
    }
    return found + "\n";
  }
  return "";
}

std::size_t part_writes(const CrashLog& log) {
  std::size_t writes = 0;
  for (const CrashOperation& operation : log.operations) {
    writes +=
        operation.kind == CrashOperationKind::Write && operation.name.rfind("bigfile.", 0) == 0;
  }
  return writes;
}

// Carries out a run; gives what went wrong, or nothing.
std::string carry_out_run(World& world, const Operation& op, Model& model, std::string& line) {
  write_base_files(world, op.slots);
  const std::vector<PlannedWrite> writes = plan_run(model, op.slots);
  std::uint64_t planned_bytes = 0;
  PartMask written = empty_mask();
  for (const PlannedWrite& write : writes) {
    planned_bytes += write.span.length;
    mark(written, write.span);
  }
  const PartBytes before = model.now;
  const int exit_code = make_call(
      world, op, op.pick % (planned_bytes + 1),
      [](const FileLayer& files) { return run_textpatch(files, SMALL_GROUP_BYTES); }, line);
  const PartBytes parts = parts_of(crash_files_now());
  const bool cut = op.ending != Ending::Finished;
  model_run(model, writes, cut);
  model.last_run = op.slots;
  if (!cut) {
    std::string found;
    if (exit_code != 0 || crash_open_files() != 0) {
      found += "the run ended with " + std::to_string(exit_code) + ", " +
               std::to_string(crash_open_files()) + " files open; it printed:\n" +
               printed(world.output);
    }
    if (writes.empty() && part_writes(crash_log()) != 0) {
      found += "a run that changes nothing wrote into the part files " +
               std::to_string(part_writes(crash_log())) + " times\n";
    }
    return found + first_difference(model, model.now, parts);
  }
  // Outside its slots a cut run changed nothing; inside, each byte holds what
  // it held before or what one of its writes put there, and is textpatch's own.
  PartMask written_here = empty_mask();
  for (const PlannedWrite& write : writes) {
    for (std::uint32_t k = 0; k < write.span.length; ++k) {
      const std::uint32_t i = write.span.position + k;
      written_here[write.span.part][i] =
          written_here[write.span.part][i] || parts[write.span.part][i] == write.bytes[k];
    }
  }
  PartBytes expected = before;
  for (std::uint32_t part = 0; part < PART_COUNT; ++part) {
    for (std::uint32_t i = 0; i < PART_SIZE; ++i) {
      if (written[part][i]) {
        expected[part][i] = written_here[part][i] ? parts[part][i] : before[part][i];
        model.bytes[part][i].left = at(expected, part, i);
      }
    }
  }
  model.now = expected;
  return first_difference(model, expected, parts);
}

std::string carry_out_edit(const Operation& op, Model& model) {
  CrashDisk disk = crash_files_now();
  for (const ByteEdit& edit : op.edits) {
    disk[PARTS[edit.part]][edit.position] = static_cast<char>(edit.value);
    model.now[edit.part][edit.position] = static_cast<char>(edit.value);
  }
  start_crash_files(disk);
  return "";
}

void flip_journal_byte(std::uint32_t pick) {
  CrashDisk disk = crash_files_now();
  const auto journal = disk.find(JOURNAL_FILE_NAME);
  if (journal != disk.end() && !journal->second.empty()) {
    journal->second[pick % journal->second.size()] ^= 0x5A;
    start_crash_files(disk);
  }
}

// Each byte either given back or as it was, nothing else.
std::string check_given_back_or_kept(const Model& model, const PartBytes& parts) {
  PartBytes expected = parts;
  for (std::uint32_t part = 0; part < PART_COUNT; ++part) {
    for (std::uint32_t i = 0; i < PART_SIZE; ++i) {
      const ByteState& byte = model.bytes[part][i];
      if (at(parts, part, i) != at(model.now, part, i) &&
          !(byte.touched && at(parts, part, i) == byte.original)) {
        expected[part][i] = model.now[part][i];
      }
    }
  }
  return first_difference(model, expected, parts);
}

std::string carry_out_undo(World& world, Operation& op, Model& model, std::string& line) {
  const bool journal_was_there = crash_files_now().count(JOURNAL_FILE_NAME) != 0;
  if (op.damage && journal_was_there) {
    flip_journal_byte(op.pick);
  }
  std::uint64_t touched = 0;
  for (const auto& part : model.bytes) {
    for (const ByteState& byte : part) {
      touched += byte.touched;
    }
  }
  const UndoOptions options = op.options;
  const int exit_code = make_call(
      world, op, op.pick % (touched + 1),
      [&options](const FileLayer& files) { return run_undo(files, options); }, line);
  const CrashDisk disk = crash_files_now();
  const PartBytes parts = parts_of(disk);
  const bool journal_there = disk.count(JOURNAL_FILE_NAME) != 0;
  const std::vector<Span> changed = changed_slots(model);
  std::string found;
  if (op.ending != Ending::Finished) {
    // Nothing is written while a changed slot stops the undo; else each byte
    // outside the kept slots is given back or not yet, and is textpatch's own.
    const PartMask kept = mask_of(changed);
    const bool stops = !changed.empty() && !op.options.keep_changed;
    PartBytes expected = parts;
    for (std::uint32_t part = 0; part < PART_COUNT; ++part) {
      for (std::uint32_t i = 0; i < PART_SIZE; ++i) {
        ByteState& byte = model.bytes[part][i];
        const bool may_change = !stops && byte.touched && !kept[part][i];
        if (!may_change ||
            (at(parts, part, i) != at(model.now, part, i) && at(parts, part, i) != byte.original)) {
          expected[part][i] = model.now[part][i];
        }
      }
    }
    found = first_difference(model, expected, parts);
    if (!stops) {
      for (std::uint32_t part = 0; part < PART_COUNT; ++part) {
        for (std::uint32_t i = 0; i < PART_SIZE; ++i) {
          ByteState& byte = model.bytes[part][i];
          if (byte.touched && !kept[part][i]) {
            byte.left = at(parts, part, i);
            byte.uncertain = true;
            model.now[part][i] = parts[part][i];
          }
        }
      }
      model.keep_changed_pending = !changed.empty();
    }
    return found;
  }
  ++world.undos_compared;
  const bool damaged = printed(world.output).find("is damaged at byte") != std::string::npos;
  if (op.damage && damaged && op.options.salvage) {
    if (exit_code != -1 || journal_there || disk.count(DAMAGED_JOURNAL_FILE_NAME) == 0) {
      found += "the salvage ended with " + std::to_string(exit_code) + ", the journal " +
               (journal_there ? "there" : "gone") + "\n";
    }
    found += check_given_back_or_kept(model, parts);
    model = fresh_model(parts);
    // The user deletes the copy once done, as the guide asks: a salvage that
    // finds it finishes a salvage, a history the model does not follow.
    CrashDisk without_copy = disk;
    without_copy.erase(DAMAGED_JOURNAL_FILE_NAME);
    start_crash_files(without_copy);
    return found;
  }
  PartBytes expected;
  int expected_exit = model_undo(model, op.options.keep_changed, expected);
  if (op.damage && damaged) {
    expected_exit = -1;
    expected = model.now;
  }
  if (exit_code != expected_exit || journal_there != (expected_exit != 0) ||
      crash_open_files() != 0) {
    found += "the undo ended with " + std::to_string(exit_code) + ", the journal " +
             (journal_there ? "there" : "gone") + ", " + std::to_string(crash_open_files()) +
             " files open; the model says " + std::to_string(expected_exit) + "; it printed:\n" +
             printed(world.output);
  }
  found += first_difference(model, expected, parts);
  if (expected_exit == 0) {
    model = fresh_model(expected);
  } else if (op.damage && journal_there) {
    flip_journal_byte(op.pick);
  }
  return found;
}

// ---------------------------------------------------------- the generator

struct Generator {
  std::mt19937 random;
  std::vector<SlotText> last_run;
};

std::uint32_t below(Generator& generator, std::uint32_t count) {
  return static_cast<std::uint32_t>(generator.random() % count);
}

bool chance(Generator& generator, std::uint32_t percent) {
  return below(generator, 100) < percent;
}

std::string random_text(Generator& generator, std::uint32_t length) {
  std::string text(below(generator, length - 2), 'a');
  for (char& letter : text) {
    letter = static_cast<char>('a' + below(generator, 26));
  }
  return text;
}

// A slot of the length near the position, inside the part file past the
// directory, in one of the base files whose entry holds it.
SlotText placed(Generator& generator, std::uint32_t part, std::int64_t position,
                std::uint32_t length) {
  const std::int64_t last = PART_SIZE - length;
  const auto clamped = static_cast<std::uint32_t>(
      std::min<std::int64_t>(std::max<std::int64_t>(position, DATA_START), last));
  std::vector<std::size_t> bases;
  for (std::size_t base = 0; base < BASE_FILE_COUNT; ++base) {
    if (BASE_FILES[base].part == part && BASE_FILES[base].data_at <= clamped) {
      bases.push_back(base);
    }
  }
  return {{part, clamped, length},
          bases[below(generator, static_cast<std::uint32_t>(bases.size()))],
          random_text(generator, length)};
}

std::uint32_t slot_length(Generator& generator) {
  switch (below(generator, 3)) {
    case 0:
      return 4 + below(generator, 5);
    case 1:
      return 9 + below(generator, 56);
    default:
      return 200 + below(generator, 501);
  }
}

SlotText new_slot(Generator& generator, const std::vector<SlotText>& near) {
  const std::uint32_t length = slot_length(generator);
  const std::uint32_t kind = near.empty() ? below(generator, 2) : below(generator, 4);
  const SlotText& other =
      near.empty() ? SlotText() : near[below(generator, static_cast<std::uint32_t>(near.size()))];
  const Span& span = other.span;
  switch (kind) {
    case 0:
      return placed(generator, below(generator, PART_COUNT),
                    DATA_START + below(generator, PART_SIZE - DATA_START), length);
    case 1:  // across a page
      return placed(
          generator, below(generator, PART_COUNT),
          std::int64_t{PAGE_BYTES} * (1 + below(generator, 3)) - 1 - below(generator, length - 1),
          length);
    case 2:  // beside another
      return placed(generator, span.part,
                    chance(generator, 50) ? std::int64_t{span.position} + span.length
                                          : std::int64_t{span.position} - length,
                    length);
    default:  // over another
      return placed(
          generator, span.part,
          std::int64_t{span.position} + below(generator, span.length) - below(generator, length),
          length);
  }
}

// The slots of the last run, kept, given other texts, dropped or moved a few
// bytes, and new ones; now and then the same base files again.
std::vector<SlotText> next_run_slots(Generator& generator) {
  if (!generator.last_run.empty() && chance(generator, 20)) {
    return generator.last_run;
  }
  std::vector<SlotText> slots;
  const std::uint32_t drop = generator.last_run.size() > 12 ? 40 : 15;
  for (const SlotText& slot : generator.last_run) {
    const std::uint32_t fate = below(generator, 100);
    if (fate < 45) {
      slots.push_back(slot);
    } else if (fate < 65) {
      slots.push_back(slot);
      slots.back().text = random_text(generator, slot.span.length);
    } else if (fate >= 65 + drop) {
      const std::int64_t shift = std::int64_t{1} + below(generator, 8);
      slots.push_back(placed(generator, slot.span.part,
                             slot.span.position + (chance(generator, 50) ? shift : -shift),
                             slot.span.length));
    }
  }
  for (std::uint32_t added = 1 + below(generator, 4); added > 0; --added) {
    std::vector<SlotText> near = slots;
    near.insert(near.end(), generator.last_run.begin(), generator.last_run.end());
    slots.push_back(new_slot(generator, near));
  }
  if (chance(generator, 20)) {
    slots.push_back(slots[below(generator, static_cast<std::uint32_t>(slots.size()))]);
    slots.back().text = random_text(generator, slots.back().span.length);
  }
  if (chance(generator, 30)) {
    for (std::size_t k = slots.size(); k > 1; --k) {
      std::swap(slots[k - 1], slots[below(generator, static_cast<std::uint32_t>(k))]);
    }
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [](const SlotText& a, const SlotText& b) { return a.base < b.base; });
  return slots;
}

Ending random_ending(Generator& generator) {
  switch (below(generator, 4)) {
    case 0:
      return Ending::Killed;
    case 1:
      return Ending::PowerCut;
    case 2:
      return Ending::FullJournal;
    default:
      return Ending::FailingPartWrites;
  }
}

Operation next_operation(Generator& generator, const Model& model, bool last) {
  Operation op;
  op.pick = static_cast<std::uint32_t>(generator.random());
  op.cut_seed = chance(generator, 20) ? 0 : 2 + below(generator, 1000);
  const std::uint32_t kind = last ? 99 : below(generator, 100);
  if (kind < 50) {
    op.step = Step::Run;
    op.slots = next_run_slots(generator);
    op.ending = chance(generator, 40) ? random_ending(generator) : Ending::Finished;
  } else if (kind < 70) {
    op.step = Step::Edit;
    for (std::uint32_t count = 1 + below(generator, 3); count > 0; --count) {
      ByteEdit edit;
      if (!model.slots.empty() && chance(generator, 70)) {
        const Span& slot =
            model.slots[below(generator, static_cast<std::uint32_t>(model.slots.size()))];
        edit.part = slot.part;
        edit.position = slot.position + below(generator, slot.length);
      } else {
        edit.part = below(generator, PART_COUNT);
        edit.position = DATA_START + below(generator, PART_SIZE - DATA_START);
      }
      edit.value = static_cast<unsigned char>(0x80 | below(generator, 0x80));
      op.edits.push_back(edit);
    }
  } else {
    op.step = Step::Undo;
    const std::uint32_t flavour = below(generator, 100);
    op.options.keep_changed = flavour < 40 || last;
    op.options.salvage = flavour >= 40 && flavour < 60;
    op.damage = op.options.salvage || (flavour >= 60 && flavour < 70);
    op.ending = !last && chance(generator, 35) ? random_ending(generator) : Ending::Finished;
  }
  return op;
}

bool ending_allowed(Ending ending, Step step) {
  switch (ending) {
    case Ending::Finished:
      return true;
    case Ending::Killed:
      return step == Step::Run ? KINDS.killed_runs : KINDS.cut_undos;
    case Ending::PowerCut:
      return step == Step::Run ? KINDS.power_cut_runs : KINDS.cut_undos;
    case Ending::FullJournal:
      return step == Step::Run ? KINDS.full_journal_runs : KINDS.full_journal_undos;
    case Ending::FailingPartWrites:
      return step == Step::Run ? KINDS.failing_part_writes : KINDS.failing_undos;
  }
  return false;
}

// Keeps the step to what the guide decides and KINDS allows, given the model.
void fit_to_model(Operation& op, const Model& model) {
  if (model.keep_changed_pending && op.step != Step::Undo) {
    op = Operation{Step::Undo, Ending::Finished, {}, {}, {}, false, op.pick, op.cut_seed};
  }
  if (!ending_allowed(op.ending, op.step)) {
    op.ending = Ending::Finished;
  }
  const std::vector<Span> changed = changed_slots(model);
  if (op.step == Step::Edit) {
    std::vector<ByteEdit> edits;
    for (const ByteEdit& edit : op.edits) {
      const ByteState& byte = model.bytes[edit.part][edit.position];
      if (KINDS.edits_by_hand && !byte.uncertain &&
          edit.value != at(model.now, edit.part, edit.position) &&
          !(byte.touched && edit.value == byte.original)) {
        edits.push_back(edit);
      }
    }
    op.edits = edits;
  } else if (op.step == Step::Run) {
    // A cut run that writes over a changed slot may or may not have taken its
    // bytes as originals; a finished one meets each changed slot once, as
    // the guide does not say whether a second slot of the run still finds it
    // changed.
    const bool may_meet = op.ending == Ending::Finished && KINDS.runs_over_changed_slots;
    const std::vector<Span> beside = overlapping_closure(model, changed);
    // No run meets a changed slot beside bytes a cut run may have written, nor
    // those bytes: what it takes as their originals is not the model's to say.
    const std::vector<Span> unsure = changed_beside_cut_writes(model, changed);
    std::vector<bool> met(changed.size(), false);
    std::vector<SlotText> slots;
    for (const SlotText& slot : op.slots) {
      bool allowed =
          KINDS.runs_beside_changed_slots ||
          std::none_of(beside.begin() + static_cast<std::ptrdiff_t>(changed.size()), beside.end(),
                       [&](const Span& other) { return meets(slot.span, other); });
      allowed = allowed && std::none_of(unsure.begin(), unsure.end(),
                                        [&](const Span& other) { return meets(slot.span, other); });
      for (std::size_t c = 0; c < changed.size(); ++c) {
        if (meets(slot.span, changed[c])) {
          allowed = allowed && may_meet && !met[c];
          met[c] = true;
        }
      }
      if (allowed) {
        slots.push_back(slot);
      }
    }
    op.slots = slots;
    bool overlaps = false;
    for (std::size_t a = 0; a < slots.size(); ++a) {
      for (std::size_t b = a + 1; b < slots.size(); ++b) {
        overlaps = overlaps || meets(slots[a].span, slots[b].span);
      }
    }
    if (!KINDS.quiet_runs_over_overlaps && overlaps && plan_run(model, slots).empty()) {
      op.slots.clear();
    }
    // Writes that cancel out are found within a group of the run, and where a
    // group ends is the run's to choose: only a rerun of the same base files
    // whose writes fit one group is sure to change nothing. Other runs leave
    // such writes out.
    std::vector<std::size_t> cancelled;
    if (same_slots(op.slots, model.last_run)) {
      std::uint64_t gathered = 0;
      PartBytes parts = model.now;
      for (const SlotText& slot : op.slots) {
        const std::string bytes = slot_bytes(slot);
        std::string& part = parts[slot.span.part];
        if (part.compare(slot.span.position, slot.span.length, bytes) != 0) {
          part.replace(slot.span.position, slot.span.length, bytes);
          // More than a write costs the group, by the run's own estimate.
          gathered += 3 * std::uint64_t{slot.span.length} + 4 * RECORD_HEADER_SIZE;
        }
      }
      plan_run(model, op.slots, &cancelled);
      if (!cancelled.empty() && gathered >= SMALL_GROUP_BYTES) {
        op.slots.clear();
      }
    }
    for (int tries = 0; tries < 4 && !same_slots(op.slots, model.last_run); ++tries) {
      cancelled.clear();
      plan_run(model, op.slots, &cancelled);
      if (cancelled.empty()) {
        break;
      }
      std::sort(cancelled.rbegin(), cancelled.rend());
      for (const std::size_t index : cancelled) {
        op.slots.erase(op.slots.begin() + static_cast<std::ptrdiff_t>(index));
      }
    }
  } else {
    op.options.keep_changed =
        (op.options.keep_changed && KINDS.keep_changed_undos) || model.keep_changed_pending;
    const std::vector<Span> closure = overlapping_closure(model, changed);
    const bool beyond = mask_of(closure) != mask_of(changed);
    const bool within = !beyond && std::any_of(changed.begin(), changed.end(), [&](const Span& a) {
      return std::any_of(model.slots.begin(), model.slots.end(), [&](const Span& b) {
        return meets(a, b) && (a.position != b.position || a.length != b.length);
      });
    });
    if (op.options.keep_changed && !model.keep_changed_pending &&
        ((beyond && !KINDS.keep_changed_beside_overlaps) ||
         (within && !KINDS.keep_changed_within_overlaps))) {
      op.options.keep_changed = false;
    }
    // What --keep-changed keeps beside such bytes is not the model's to say.
    const bool beside_uncertain = !changed_beside_cut_writes(model, changed).empty();
    if (op.options.keep_changed && !model.keep_changed_pending && beside_uncertain) {
      op.options.keep_changed = false;
    }
    if (op.ending != Ending::Finished && op.options.keep_changed && !changed.empty() &&
        !KINDS.cut_keep_changed_undos) {
      op.ending = Ending::Finished;
    }
    // Damage only where no slot was changed and no write may be torn: a
    // journal read as ending in a cut run can't tell a torn write from an
    // edit, nor damage to its last group from that group's torn end.
    bool torn = false;
    for (const auto& part : model.bytes) {
      torn = torn || std::any_of(part.begin(), part.end(),
                                 [](const ByteState& byte) { return byte.uncertain; });
    }
    op.damage = op.damage && KINDS.salvaged_damage && changed.empty() && !torn &&
                op.ending == Ending::Finished && !op.options.keep_changed;
    op.options.salvage = op.options.salvage && op.damage;
  }
}

std::string describe(const Operation& op) {
  std::string text;
  if (op.step == Step::Run) {
    text = "run:";
    for (const SlotText& slot : op.slots) {
      text += " " + span_text(slot.span) + "\"" + slot.text.substr(0, 4) + "\"";
      if (slot.text.size() > 4) {
        text += "+" + std::to_string(slot.text.size() - 4);
      }
    }
  } else if (op.step == Step::Edit) {
    text = "edit by hand:";
    for (const ByteEdit& edit : op.edits) {
      char line[32];
      std::snprintf(line, sizeof line, " %u:%X=%02X", edit.part, edit.position, edit.value);
      text += line;
    }
  } else {
    text = std::string(op.damage ? "a journal byte flipped, then " : "") + "undo" +
           (op.options.keep_changed ? " --keep-changed" : "") +
           (op.options.salvage ? " --salvage" : "");
  }
  return text;
}

struct Verdict {
  std::vector<std::string> lines;
  std::string failure;  // empty when every step was as the model says
};

// Carries out the operations from the archive as it was made, each first
// fitted to the model. With a generator, makes length operations as it goes.
Verdict carry_out_history(World& world, std::vector<Operation>& ops, Generator* generator,
                          std::size_t length) {
  start_crash_files(world.originals);
  Model model = fresh_model(parts_of(world.originals));
  Verdict verdict;
  for (std::size_t k = 0; generator != nullptr ? k < length : k < ops.size(); ++k) {
    if (generator != nullptr) {
      ops.push_back(next_operation(*generator, model, k + 1 == length));
    }
    Operation& op = ops[k];
    fit_to_model(op, model);
    if (generator != nullptr && op.step == Step::Run) {
      generator->last_run = op.slots;
    }
    ++world.operations;
    std::string line = describe(op);
    switch (op.step) {
      case Step::Run:
        verdict.failure = carry_out_run(world, op, model, line);
        break;
      case Step::Edit:
        verdict.failure = carry_out_edit(op, model);
        break;
      case Step::Undo:
        verdict.failure = carry_out_undo(world, op, model, line);
        break;
    }
    verdict.lines.push_back(std::to_string(k + 1) + ". " + line);
    if (!verdict.failure.empty()) {
      break;
    }
  }
  return verdict;
}

// Fewer steps and slots that still fail, for a report short enough to read.
std::vector<Operation> shrunk(World& world, std::vector<Operation> ops) {
  std::size_t tries = 0;
  const auto still_fails = [&](std::vector<Operation> fewer) {
    ++tries;
    return !carry_out_history(world, fewer, nullptr, 0).failure.empty();
  };
  for (bool shorter = true; shorter && tries < SHRINK_TRIES;) {
    shorter = false;
    for (std::size_t k = ops.size(); k-- > 0 && tries < SHRINK_TRIES;) {
      std::vector<Operation> fewer = ops;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
      if (still_fails(fewer)) {
        ops = fewer;
        shorter = true;
        continue;
      }
      for (std::size_t s = ops[k].slots.size(); s-- > 0 && tries < SHRINK_TRIES;) {
        fewer = ops;
        fewer[k].slots.erase(fewer[k].slots.begin() + static_cast<std::ptrdiff_t>(s));
        if (still_fails(fewer)) {
          ops = fewer;
          shorter = true;
        }
      }
    }
  }
  return ops;
}

std::string report(const Verdict& verdict) {
  std::string text;
  for (const std::string& line : verdict.lines) {
    text += "  " + line + "\n";
  }
  return text + verdict.failure;
}

std::uint32_t from_environment(const char* name, std::uint32_t otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0'
             ? otherwise
             : static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
}

TEST(UndoModel, EveryByteAfterEveryUndoIsWhatTheModelSays) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "the journal works alike everywhere: tried with the Unix suites";
  }
  const Archive archive;
  const TestFolder outputs;
  World world{&archive, outputs.file("output.txt"), crash_disk_of(archive.folder().path(), PARTS)};
  ScopedWorkingFolder game(archive.folder().path());
  const std::uint32_t first = from_environment("UNDO_MODEL_FIRST_SEED", 1);
  const std::uint32_t histories = from_environment("UNDO_MODEL_HISTORIES", MODEL_HISTORIES);
  std::size_t failures = 0;
  for (std::uint32_t seed = first; seed < first + histories; ++seed) {
    Generator generator{std::mt19937(seed), {}};
    std::vector<Operation> ops;
    const Verdict verdict = carry_out_history(world, ops, &generator, 6 + below(generator, 14));
    if (verdict.failure.empty() || ++failures > FULL_REPORTS) {
      continue;
    }
    const World counted = world;
    std::vector<Operation> fewer = shrunk(world, ops);
    const Verdict shorter = carry_out_history(world, fewer, nullptr, 0);
    world = counted;
    ADD_FAILURE() << "seed " << seed << ":\n"
                  << report(verdict) << "shrunk to:\n"
                  << report(shorter);
  }
  std::printf(
      "[ model    ] %u histories, %zu steps, %zu cut disks, %zu undos compared, %zu failed\n",
      histories, world.operations, world.cut_disks, world.undos_compared, failures);
  EXPECT_EQ(failures, 0U) << "failures past the first " << FULL_REPORTS
                          << " are counted, not shown";
}

}  // namespace
