// Journals read with every checksum tested and compared with the plain reader
// field by field; read again testing fewer checksums, which must give the same
// where no checksum can make a difference; every region read back.
//
// The first byte chooses the input's form. Even: the rest is the journal's
// bytes. Odd: the rest is a recipe, a row of steps that append records or
// change the bytes so far, so that whole runs, torn ends and damage deep in
// a journal are found without the fuzzer having to find checksums. Each step
// is a byte, its low 3 bits the step and the high 5 its choices, then the
// step's own bytes:
//   0 ORIGINALS    part, position, length, seed
//   1 GROUP_START  -   (its position field counts the ORIGINALS steps after it)
//   2 GROUP_END    -
//   3 RUN_END      -
//   4 UNDO_BEGUN   -
//   5 flip a byte  offset (2 bytes), mask
//   6 cut          offset (2 bytes)
//   7 fill         offset (2 bytes), count of 8 bytes
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/plain_journal_reader.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "platform/file_layer.h"

namespace {

// The journal lies in memory; the reader only reads it.
const std::string* memory_journal = nullptr;
constexpr FileHandle MEMORY_HANDLE = 7;

std::int64_t memory_read_at(FileHandle file, std::uint64_t position, void* buffer,
                            std::size_t size) {
  if (file != MEMORY_HANDLE) {
    return -1;
  }
  if (position >= memory_journal->size()) {
    return 0;
  }
  const std::size_t count =
      std::min<std::size_t>(size, memory_journal->size() - static_cast<std::size_t>(position));
  std::memcpy(buffer, memory_journal->data() + position, count);
  return static_cast<std::int64_t>(count);
}
std::int64_t memory_size(FileHandle file) {
  return file == MEMORY_HANDLE ? static_cast<std::int64_t>(memory_journal->size()) : -1;
}
bool memory_is_regular(FileHandle file) {
  return file == MEMORY_HANDLE;
}
FileHandle no_open(const std::string&, FileAccess) {
  return INVALID_FILE_HANDLE;
}
FileHandle no_create(const std::string&) {
  return INVALID_FILE_HANDLE;
}
bool no_name(const std::string&) {
  return false;
}
std::int64_t no_write_at(FileHandle, std::uint64_t, const void*, std::size_t) {
  return -1;
}
bool no_set_size(FileHandle, std::uint64_t) {
  return false;
}
bool no_flush(FileHandle) {
  return false;
}
bool no_replace(const std::string&, const std::string&) {
  return false;
}
void no_close(FileHandle) {}

FileLayer memory_layer() {
  FileLayer files{};
  files.open_existing = no_open;
  files.open_for_reading = no_create;
  files.write_access = [](const std::string&) { return WriteAccess::Refused; };
  files.open_or_create = no_create;
  files.create = no_create;
  files.name_exists = no_name;
  files.is_regular = memory_is_regular;
  files.read_at = memory_read_at;
  files.write_at = no_write_at;
  files.size = memory_size;
  files.set_size = no_set_size;
  files.flush = no_flush;
  files.flush_folder_of = no_name;
  files.replace = no_replace;
  files.remove = no_name;
  files.close = no_close;
  files.open_lock = no_create;
  files.lock_at_once = no_flush;
  return files;
}
const FileLayer MEMORY_FILES = memory_layer();

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// The recipe's steps, read whole before any is done: a GROUP_START's position
// field needs the ORIGINALS after it.
struct Step {
  unsigned action;
  unsigned choices;
  unsigned char bytes[4];
};

std::vector<Step> read_steps(const std::uint8_t* data, std::size_t size) {
  static const std::size_t STEP_BYTES[8] = {4, 0, 0, 0, 0, 3, 2, 3};
  std::vector<Step> steps;
  for (std::size_t at = 0; at < size;) {
    Step step = {data[at] & 7u, static_cast<unsigned>(data[at] >> 3), {0, 0, 0, 0}};
    ++at;
    if (size - at < STEP_BYTES[step.action]) {
      break;
    }
    std::memcpy(step.bytes, data + at, STEP_BYTES[step.action]);
    at += STEP_BYTES[step.action];
    steps.push_back(step);
  }
  return steps;
}

RecordHeader originals_header(const Step& step, std::uint32_t group) {
  RecordHeader header = {ORIGINALS, group,         step.bytes[0] & 3u, step.bytes[1],
                         0,         step.bytes[3], step.bytes[3] + 1u};
  if ((step.choices & 4) != 0) {
    // Near the top of the positions, where a region may run past 2^48.
    header.position += (std::uint64_t{1} << KEY_PART_SHIFT) - 256;
  }
  if ((step.choices & 8) != 0) {
    header.part = 0xFFFF - header.part;
  }
  header.length = (step.choices & 16) != 0 ? 1 + step.bytes[2] * 16u : 1 + (step.bytes[2] & 63u);
  return header;
}

std::uint32_t originals_group(const Step& step, std::uint32_t& group) {
  switch (step.choices & 3) {
    case 1:
      return ++group;  // a group of an earlier version, with no GROUP_START
    case 2:
      return group - 1;
    case 3:
      return group += 2;
    default:
      return group;
  }
}

std::string journal_of_recipe(const std::vector<Step>& steps) {
  std::string out;
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const unsigned choices = step.choices;
    switch (step.action) {
      case 0: {
        const std::uint32_t record_group = originals_group(step, group);
        const RecordHeader header = originals_header(step, record_group);
        std::vector<unsigned char> originals(header.length);
        for (std::size_t k = 0; k < originals.size(); ++k) {
          originals[k] = static_cast<unsigned char>(step.bytes[3] + k);
        }
        append_record(out, header, originals.data());
        break;
      }
      case 1: {
        const std::uint32_t steps_on[4] = {group + 1, group + 2, group, 0xFFFFFFFFu};
        group = steps_on[choices >> 1 & 3];
        std::uint64_t after = 0;
        for (std::size_t k = i + 1; k < steps.size() && steps[k].action == 0; ++k) {
          after += record_size(originals_header(steps[k], 0).length);
        }
        // The field may miss the records by a little, or end between two.
        const std::uint64_t adjusted[4] = {after, after + 8, after < 8 ? after : after - 8,
                                           after + 1};
        const std::uint64_t position = adjusted[choices >> 3];
        append_record(out, {GROUP_START, group, choices & 1, position, 0, 0, 0}, nullptr);
        break;
      }
      case 2:
      case 3:
      case 4: {
        const std::uint32_t kinds[5] = {0, 0, GROUP_END, RUN_END, UNDO_BEGUN};
        const std::uint32_t groups[4] = {group, group - 1, group + 1, 0};
        // Choice 4 puts a number where a zero belongs.
        append_record(out,
                      {kinds[step.action], groups[choices & 3], (choices >> 2) & 1, 0, 0, 0, 0},
                      nullptr);
        break;
      }
      case 5:
        if (!out.empty()) {
          const std::size_t at = (step.bytes[0] | std::size_t{step.bytes[1]} << 8) % out.size();
          out[at] = static_cast<char>(out[at] ^ (step.bytes[2] == 0 ? 1 : step.bytes[2]));
        }
        break;
      case 6: {
        std::size_t at = (step.bytes[0] | std::size_t{step.bytes[1]} << 8) % (out.size() + 1);
        if ((choices & 1) != 0) {
          at = at / 8 * 8;
        }
        out.resize(at);
        break;
      }
      default: {
        // Zero bytes, as a page the disk never wrote, or the first words of
        // ORIGINALS records over and over; within the file or past its end.
        const std::size_t at =
            (step.bytes[0] | std::size_t{step.bytes[1]} << 8) % (out.size() + 1) / 8 * 8;
        std::size_t end = at + 8 * (1 + std::size_t{step.bytes[2]});
        if ((choices & 2) == 0) {
          end = std::min(end, out.size());
        }
        if (end > out.size()) {
          out.resize(end);
        }
        for (std::size_t k = at; k < end; ++k) {
          static const unsigned char WORDS[8] = {0x54, 0x50, 0x52, 0x4A, 1, 0, 0, 0};
          out[k] = static_cast<char>((choices & 1) != 0 ? WORDS[k % 8] : 0);
        }
        break;
      }
    }
  }
  return out;
}

std::string regions_text(std::vector<JournalRegion> regions, bool sort) {
  if (sort) {
    std::sort(regions.begin(), regions.end(), [](const JournalRegion& x, const JournalRegion& y) {
      return x.key != y.key ? x.key < y.key : x.record < y.record;
    });
  }
  std::string text;
  for (const JournalRegion& region : regions) {
    char line[80];
    std::snprintf(line, sizeof line, " %x:%llx+%x@%x", region_part(region.key),
                  static_cast<unsigned long long>(region_position(region.key)), region.length,
                  region.record);
    text += line;
  }
  return text;
}

std::vector<JournalRegion> journal_regions(const std::vector<PlainRegion>& plain) {
  std::vector<JournalRegion> regions;
  for (const PlainRegion& region : plain) {
    regions.push_back({region.key, region.length, region.record});
  }
  return regions;
}

// Both readings written out alike, so that one comparison takes every field
// and a difference shows as text. Torn regions may come in any order; where
// damage begins and what it takes count only when the journal is damaged.
std::string contents_text(const JournalContents& contents) {
  const bool damaged = contents.state == JournalState::Damaged;
  const char* states[3] = {"Missing", "Read", "Damaged"};
  std::string cut;
  for (const GroupRange& run : contents.cut_runs) {
    cut += " " + std::to_string(run.first) + "-" + std::to_string(run.last);
  }
  char line[400];
  std::snprintf(line, sizeof line,
                "state %s size %llu whole_end %llu replaced_bytes %llu last_group %u "
                "run_finished %d undo_begun_through %u torn_group %u torn_at %llu "
                "damaged_at %llu slots_lost %llu\n",
                states[static_cast<int>(contents.state)],
                static_cast<unsigned long long>(contents.file_size),
                static_cast<unsigned long long>(contents.whole_end),
                static_cast<unsigned long long>(contents.replaced_bytes), contents.last_group,
                contents.run_finished ? 1 : 0, contents.undo_begun_through, contents.torn_group,
                static_cast<unsigned long long>(contents.torn_at),
                static_cast<unsigned long long>(damaged ? contents.damaged_at : 0),
                static_cast<unsigned long long>(damaged ? contents.slots_lost : 0));
  return line + ("cut_runs" + cut) + "\nregions" + regions_text(contents.regions, false) +
         "\ntorn_regions" + regions_text(contents.torn_regions, true) + "\n";
}

JournalContents contents_of(const PlainJournal& plain) {
  JournalContents contents;
  contents.state = plain.damaged ? JournalState::Damaged : JournalState::Read;
  contents.regions = journal_regions(plain.regions);
  contents.file_size = plain.file_size;
  contents.whole_end = plain.whole_end;
  contents.replaced_bytes = plain.replaced_bytes;
  contents.last_group = plain.last_group;
  contents.run_finished = plain.run_finished;
  for (const auto& run : plain.cut_runs) {
    contents.cut_runs.push_back({run.first, run.second});
  }
  contents.undo_begun_through = plain.undo_begun_through;
  contents.torn_group = plain.torn_group;
  contents.torn_at = plain.torn_at;
  contents.torn_regions = journal_regions(plain.torn_regions);
  contents.damaged_at = plain.damaged_at;
  contents.slots_lost = plain.slots_lost;
  return contents;
}

void check_same(const std::string& expected, const std::string& got, const char* what) {
  if (expected != got) {
    std::fprintf(stderr, "plain reader:\n%sread_journal (%s):\n%s", expected.c_str(), what,
                 got.c_str());
    std::abort();
  }
}

bool sorted_and_disjoint(const std::vector<JournalRegion>& regions) {
  for (std::size_t i = 1; i < regions.size(); ++i) {
    if (regions[i - 1].key + regions[i - 1].length > regions[i].key) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string bytes = (data[0] & 1) == 0
                                ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                                : journal_of_recipe(read_steps(data + 1, size - 1));
  memory_journal = &bytes;

  const PlainJournal plain = plain_read_journal(bytes);
  const JournalContents every = read_journal(MEMORY_FILES, MEMORY_HANDLE, true);
  const std::string expected = contents_text(contents_of(plain));
  check_same(expected, contents_text(every), "every checksum");

  for (std::uint32_t group = 1; group <= std::min(every.last_group, 64u) + 1; ++group) {
    bool cut = false;
    for (const auto& run : plain.cut_runs) {
      cut = cut || (group >= run.first && group <= run.second);
    }
    check(may_hold_torn_write(every, group) == (cut || group <= plain.undo_begun_through));
  }
  for (const JournalRegion& region : every.regions) {
    JournalRecord record;
    check(read_record_at(MEMORY_FILES, MEMORY_HANDLE, region, record));
    check(record.header.kind == ORIGINALS);
    check(region_key(record.header.part, record.header.position) == region.key);
    check(record.header.length == region.length);
    check(record.originals.size() == region.length);
    check(std::memcmp(record.originals.data(),
                      bytes.data() + std::uint64_t{region.record} * 8 + RECORD_HEADER_SIZE,
                      region.length) == 0);
  }

  const JournalContents lazy = read_journal(MEMORY_FILES, MEMORY_HANDLE, false);
  if (!plain.any_stretch || plain_checksums_all_right(bytes)) {
    check_same(expected, contents_text(lazy), "fewer checksums");
  }
  check(sorted_and_disjoint(lazy.regions));
  // What the lazy reading gave without testing it is tested when read back.
  for (const JournalRegion& region : lazy.regions) {
    JournalRecord record;
    check(read_record_at(MEMORY_FILES, MEMORY_HANDLE, region, record) ==
          plain_whole(bytes, std::uint64_t{region.record} * 8));
  }
  return 0;
}
