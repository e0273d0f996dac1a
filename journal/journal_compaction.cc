#include "journal/journal_compaction.h"

#include <algorithm>
#include <string>

#include "journal/window_reader.h"

namespace {

constexpr std::size_t COPY_PIECE = 1 << 16;
constexpr std::size_t WRITE_PIECE = 1 << 20;

struct NewJournal {
  const FileLayer& files;
  FileHandle file;
  std::string out;
  std::uint64_t written = 0;
  bool whole = true;

  void write_out() {
    if (!out.empty() && files.write_at(file, written, out.data(), out.size()) !=
                            static_cast<std::int64_t>(out.size())) {
      whole = false;
    }
    written += out.size();
    out.clear();
  }

  void marker(std::uint32_t kind, std::uint32_t group, std::uint32_t part = 0,
              std::uint64_t position = 0) {
    append_record(out, {kind, group, part, position, 0, 0, 0}, nullptr);
  }

  void copy(WindowReader& reader, std::uint64_t at, std::uint64_t size) {
    for (std::uint64_t done = 0; done < size && whole;) {
      const std::size_t want =
          size - done < COPY_PIECE ? static_cast<std::size_t>(size - done) : COPY_PIECE;
      const unsigned char* piece = reader.at(at + done, want);
      if (piece == nullptr) {
        whole = false;
        return;
      }
      out.append(reinterpret_cast<const char*>(piece), want);
      done += want;
    }
  }

  // Puts the GROUP_START of the group whose records follow it in out, from
  // byte start of out on, now that their size is known.
  void frame_group(std::size_t start, std::uint32_t group, std::uint32_t flags) {
    std::string header;
    const std::uint64_t size = out.size() - start - RECORD_HEADER_SIZE;
    append_record(header, {GROUP_START, group, flags, size, 0, 0, 0}, nullptr);
    out.replace(start, header.size(), header);
  }
};

constexpr std::size_t NO_CUT_RUN = ~std::size_t{0};

// The index of the run with no RUN_END that the group belongs to, or NO_CUT_RUN.
std::size_t cut_run_of(const JournalContents& contents, std::uint32_t group) {
  for (std::size_t i = 0; i < contents.cut_runs.size(); ++i) {
    if (group >= contents.cut_runs[i].first && group <= contents.cut_runs[i].last) {
      return i;
    }
  }
  return NO_CUT_RUN;
}

}  // namespace

bool rewrite_journal(const FileLayer& files, FileHandle old_journal,
                     const JournalContents& contents, const std::vector<JournalRegion>& regions) {
  std::vector<JournalRegion> kept;
  kept.reserve(regions.size());
  for (const JournalRegion& region : regions) {
    if (region.length != 0) {
      kept.push_back(region);
    }
  }
  std::sort(kept.begin(), kept.end(),
            [](const JournalRegion& a, const JournalRegion& b) { return a.record < b.record; });
  const FileHandle fresh = files.create(NEW_JOURNAL_FILE_NAME);
  if (fresh == INVALID_FILE_HANDLE) {
    files.close(old_journal);
    return false;
  }
  NewJournal journal = {files, fresh, std::string(), 0, true};
  // Each group of kept records goes out framed as a run writes it, and the
  // groups of a run that has no RUN_END stay together in a run with none, so
  // that the new journal tells apart the same groups that may hold a torn
  // write. Each record is read once: a group's GROUP_START, which tells the
  // group's size, is framed once its records are in.
  WindowReader reader(files, old_journal, contents.file_size);
  bool begins_run = true;
  std::size_t group_start = 0;
  std::uint32_t group = 0;
  const auto end_group = [&](bool last, std::uint32_t next_group) {
    journal.frame_group(group_start, group, begins_run ? BEGINS_RUN : 0);
    journal.marker(GROUP_END, group);
    const std::size_t cut_run = cut_run_of(contents, group);
    begins_run = last || cut_run_of(contents, next_group) != cut_run;
    if (group <= contents.undo_begun_through &&
        (last || next_group > contents.undo_begun_through)) {
      journal.marker(UNDO_BEGUN, group);
      begins_run = true;
    } else if (begins_run && cut_run == NO_CUT_RUN) {
      journal.marker(RUN_END, group);
    }
    if (journal.out.size() >= WRITE_PIECE) {
      journal.write_out();
    }
  };
  for (std::size_t i = 0; i < kept.size() && journal.whole; ++i) {
    const std::uint64_t at = std::uint64_t{kept[i].record} * 8;
    const unsigned char* head = reader.at(at, RECORD_HEADER_SIZE);
    if (head == nullptr) {
      journal.whole = false;
      break;
    }
    const std::uint32_t record_group = decode_header(head).group;
    if (i == 0 || record_group != group) {
      if (i != 0) {
        end_group(false, record_group);
      }
      group = record_group;
      group_start = journal.out.size();
      journal.marker(GROUP_START, group);
    }
    journal.copy(reader, at, record_size(kept[i].length));
  }
  if (!kept.empty() && journal.whole) {
    end_group(true, 0);
  }
  journal.write_out();
  const bool flushed = journal.whole && files.flush(fresh);
  files.close(fresh);
  files.close(old_journal);
  return flushed && files.replace(NEW_JOURNAL_FILE_NAME, JOURNAL_FILE_NAME);
}
