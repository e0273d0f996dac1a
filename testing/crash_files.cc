/*
 * Keeps a disk in memory behind a FileLayer, logs each change made to it and builds from the log
 * what a power cut could leave. start_crash_files sets the starting disk and must come before the
 * run to be recorded. The layer's functions then turn each change into a CrashOperation, which is
 * applied to the one global state and logged. disk_after_cut replays the log through the same
 * apply and chooses which unflushed changes last. Files that the simulated disk lacks can still be
 * read from the real one.
 */
#include "testing/crash_files.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "testing/test_folder.h"

namespace {

constexpr std::size_t PAGE_SIZE = 4096;

// One file's bytes, apart from its names. After changes A and B since a flush, since holds two
// whole copies: the data after A, and the data after A and B.
struct Inode {
  std::string data;                // what reads see now
  std::string flushed;             // as of the last flush
  std::vector<std::string> since;  // data after each change since that flush
};

// The maps hold indexes into inodes. Inodes are not taken out when a name goes, so the indexes in
// open handles and in the log stay good.
struct CrashState {
  std::vector<Inode> inodes;
  std::map<std::string, std::size_t> names;    // as a process sees them
  std::map<std::string, std::size_t> lasting;  // as a power cut leaves them
  std::map<std::string, std::size_t> made;     // made since their folder's last flush
};

// The handle refers to the inode, so it reaches the same bytes after its name is replaced or
// removed. The name serves the log.
struct OpenFile {
  std::size_t inode;
  std::string name;
  bool writable;
};

struct Simulation {
  CrashLog log;
  CrashState state;
  std::map<FileHandle, OpenFile> open;
  // Names read from the real disk, by the handle given for each, the
  // system's handle beside it.
  std::map<FileHandle, FileHandle> read_through;
  // One counter serves open files, read-through files and locks, so a handle is never in both
  // maps.
  FileHandle next_handle = 1000;
};

// The function pointers of FileLayer carry no state, so the layer's functions share this one
// simulation.
Simulation current;

// Takes either slash: "r\a.bse" gives "r", and a bare "a.bse" gives an empty text.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

CrashState state_of(const CrashDisk& disk) {
  CrashState state;
  for (const auto& file : disk) {
    // The size before the push is the index the new inode gets. Files of the starting disk last
    // from the outset, bytes and name.
    state.names[file.first] = state.lasting[file.first] = state.inodes.size();
    state.inodes.push_back({file.second, file.second, {}});
  }
  return state;
}

// Serves the live run and the replay alike, so the result must depend on nothing but the state and
// the operation. The crash_ functions make the checks beforehand, such as that the name to replace
// exists.
void apply(CrashState& state, const CrashOperation& operation) {
  switch (operation.kind) {
    case CrashOperationKind::Write: {
      Inode& inode = state.inodes[operation.inode];
      const auto end = static_cast<std::size_t>(operation.position) + operation.bytes.size();
      // A write past the end fills the gap with zeros: 3 bytes at position 10 of a 4-byte file
      // make it 13 bytes long, with bytes 4 to 9 zero.
      if (inode.data.size() < end) {
        inode.data.resize(end, '\0');
      }
      inode.data.replace(static_cast<std::size_t>(operation.position), operation.bytes.size(),
                         operation.bytes);
      inode.since.push_back(inode.data);
      break;
    }
    case CrashOperationKind::SetSize:
    case CrashOperationKind::Truncate: {
      Inode& inode = state.inodes[operation.inode];
      // Truncate is logged with size 0, so it empties the file here.
      inode.data.resize(static_cast<std::size_t>(operation.size), '\0');
      inode.since.push_back(inode.data);
      break;
    }
    case CrashOperationKind::Flush: {
      Inode& inode = state.inodes[operation.inode];
      // Only the bytes last from here on; a name just made still waits for its folder's flush.
      inode.flushed = inode.data;
      inode.since.clear();
      break;
    }
    case CrashOperationKind::FlushFolder:
      for (auto made = state.made.begin(); made != state.made.end();) {
        // Only the folder itself counts, not those below it: a flush for r\a leaves r\t\b waiting.
        if (folder_of(made->first) == folder_of(operation.name)) {
          state.lasting[made->first] = made->second;
          made = state.made.erase(made);
        } else {
          ++made;
        }
      }
      break;
    case CrashOperationKind::Make:
      // The index was the vector's size when the operation was logged, so this adds one empty
      // inode, and a replay in the same order reaches the same index.
      state.inodes.resize(operation.inode + 1);
      state.names[operation.name] = state.made[operation.name] = operation.inode;
      break;
    case CrashOperationKind::Replace: {
      // Looked up first, since the loop below erases the source name.
      const std::size_t inode = state.names.at(operation.name);
      for (const std::string& name : {operation.name, operation.to_name}) {
        state.names.erase(name);
        state.lasting.erase(name);
        state.made.erase(name);
      }
      // The name lasts at once, but the bytes behind it only as far as they were flushed. A
      // replace without a flush before it can thus leave old or mixed bytes under the new name.
      state.names[operation.to_name] = state.lasting[operation.to_name] = inode;
      break;
    }
    case CrashOperationKind::Remove:
      state.names.erase(operation.name);
      state.lasting.erase(operation.name);
      state.made.erase(operation.name);
      break;
  }
}

void log_and_apply(CrashOperation operation) {
  // Applied before it is logged, as the move takes the operation's texts away.
  apply(current.state, operation);
  current.log.operations.push_back(std::move(operation));
}

OpenFile* open_file(FileHandle file) {
  const auto found = current.open.find(file);
  return found == current.open.end() ? nullptr : &found->second;
}

FileHandle new_handle(std::size_t inode, const std::string& name, bool writable) {
  const FileHandle handle = current.next_handle++;
  current.open[handle] = {inode, name, writable};
  return handle;
}

FileHandle make_name(const std::string& path) {
  // Taken before the operation is applied, which makes the vector grow.
  const std::size_t inode = current.state.inodes.size();
  log_and_apply({CrashOperationKind::Make, inode, path, "", 0, "", 0});
  return new_handle(inode, path, true);
}

FileHandle crash_open_existing(const std::string& path, FileAccess access) {
  const auto found = current.state.names.find(path);
  if (found == current.state.names.end()) {
    return INVALID_FILE_HANDLE;
  }
  return new_handle(found->second, path, access == FileAccess::ReadWrite);
}

FileHandle crash_open_for_reading(const std::string& path) {
  if (current.state.names.count(path) != 0) {
    return crash_open_existing(path, FileAccess::Read);
  }
  const FileHandle system = system_files().open_for_reading(path);
  if (system == INVALID_FILE_HANDLE) {
    return INVALID_FILE_HANDLE;
  }
  // The real handle is kept behind a number of the simulation's own, so that the two kinds can't
  // be confused.
  const FileHandle handle = current.next_handle++;
  current.read_through[handle] = system;
  return handle;
}

WriteAccess crash_write_access(const std::string& path) {
  return current.state.names.count(path) != 0 ? WriteAccess::Granted : WriteAccess::Refused;
}

// One process at a time: the lock is always had, and lasts in no file. Its
// handle names no open file: nothing reads or writes through it.
FileHandle crash_open_lock(const std::string&) {
  return current.next_handle++;
}

bool crash_lock_at_once(FileHandle) {
  return true;
}

FileHandle crash_open_or_create(const std::string& path) {
  const auto found = current.state.names.find(path);
  return found == current.state.names.end() ? make_name(path)
                                            : new_handle(found->second, path, true);
}

FileHandle crash_create(const std::string& path) {
  const auto found = current.state.names.find(path);
  if (found == current.state.names.end()) {
    return make_name(path);
  }
  // The file keeps its inode, so until the next flush a cut may bring its old bytes back.
  log_and_apply({CrashOperationKind::Truncate, found->second, path, "", 0, "", 0});
  return new_handle(found->second, path, true);
}

bool crash_name_exists(const std::string& path) {
  return current.state.names.count(path) != 0;
}

FileHandle system_handle_of(FileHandle file) {
  const auto found = current.read_through.find(file);
  return found == current.read_through.end() ? INVALID_FILE_HANDLE : found->second;
}

bool crash_is_regular(FileHandle file) {
  const FileHandle system = system_handle_of(file);
  if (system != INVALID_FILE_HANDLE) {
    return system_files().is_regular(system);
  }
  // A lock's handle is in neither map, so it doesn't count as a regular file.
  return current.open.count(file) != 0;
}

std::int64_t crash_read_at(FileHandle file, std::uint64_t position, void* buffer,
                           std::size_t size) {
  const FileHandle system = system_handle_of(file);
  if (system != INVALID_FILE_HANDLE) {
    return system_files().read_at(system, position, buffer, size);
  }
  const OpenFile* open = open_file(file);
  if (open == nullptr) {
    return -1;
  }
  const std::string& data = current.state.inodes[open->inode].data;
  if (position >= data.size()) {
    return 0;
  }
  // A read across the end is cut short: 100 bytes asked for at position 50 of 80 give 30.
  const std::size_t count = std::min(size, data.size() - static_cast<std::size_t>(position));
  data.copy(static_cast<char*>(buffer), count, static_cast<std::size_t>(position));
  return static_cast<std::int64_t>(count);
}

std::int64_t crash_write_at(FileHandle file, std::uint64_t position, const void* buffer,
                            std::size_t size) {
  const OpenFile* open = open_file(file);
  // A read-through handle isn't in open, so a write never reaches the real disk.
  if (open == nullptr || !open->writable) {
    return -1;
  }
  // The log takes its own copy of the bytes, so the caller may reuse the buffer.
  log_and_apply({CrashOperationKind::Write, open->inode, open->name, "", position,
                 std::string(static_cast<const char*>(buffer), size), 0});
  return static_cast<std::int64_t>(size);
}

std::int64_t crash_size_of(FileHandle file) {
  const FileHandle system = system_handle_of(file);
  if (system != INVALID_FILE_HANDLE) {
    return system_files().size(system);
  }
  const OpenFile* open = open_file(file);
  return open == nullptr ? -1
                         : static_cast<std::int64_t>(current.state.inodes[open->inode].data.size());
}

bool crash_set_size(FileHandle file, std::uint64_t size) {
  const OpenFile* open = open_file(file);
  if (open == nullptr || !open->writable) {
    return false;
  }
  log_and_apply({CrashOperationKind::SetSize, open->inode, open->name, "", 0, "", size});
  return true;
}

bool crash_flush(FileHandle file) {
  const OpenFile* open = open_file(file);
  // Write access isn't asked for: a handle opened for reading flushes the inode's changes made
  // through other handles too.
  if (open == nullptr) {
    return false;
  }
  log_and_apply({CrashOperationKind::Flush, open->inode, open->name, "", 0, "", 0});
  return true;
}

bool crash_flush_folder_of(const std::string& path) {
  log_and_apply({CrashOperationKind::FlushFolder, 0, path, "", 0, "", 0});
  return true;
}

bool crash_replace(const std::string& from, const std::string& to) {
  if (current.state.names.count(from) == 0) {
    return false;
  }
  log_and_apply({CrashOperationKind::Replace, current.state.names[from], from, to, 0, "", 0});
  return true;
}

bool crash_remove(const std::string& path) {
  const auto found = current.state.names.find(path);
  if (found == current.state.names.end()) {
    return false;
  }
  log_and_apply({CrashOperationKind::Remove, found->second, path, "", 0, "", 0});
  return true;
}

void crash_close(FileHandle file) {
  const FileHandle system = system_handle_of(file);
  if (system != INVALID_FILE_HANDLE) {
    system_files().close(system);
    current.read_through.erase(file);
  }
  current.open.erase(file);
}

// Picks one of count + 1 states: 0 is the oldest.
class Chooser {
 public:
  Chooser(std::size_t moment, std::uint32_t seed) : seed_(seed) {
    // The moment is mixed in, so that cuts at different moments draw different choices from one
    // seed.
    std::seed_seq seeds{seed, static_cast<std::uint32_t>(moment)};
    random_.seed(seeds);
  }
  std::size_t pick(std::size_t count) {
    // Seeds 0 and 1 are the extremes: the oldest state for each choice, or the newest. From 2 on
    // the choices are random.
    if (seed_ < 2) {
      return seed_ == 0 ? 0 : count;
    }
    return std::uniform_int_distribution<std::size_t>(0, count)(random_);
  }

 private:
  std::uint32_t seed_;
  std::mt19937 random_;
};

// Each page from the flushed bytes or from the state after one change since,
// zero past that state's end; the flushed size, grown to cover the pages chosen.
std::string bytes_after_cut(const Inode& inode, Chooser& chooser) {
  const std::size_t count = inode.since.size();
  // Index 0 is the flushed state and index n the one after change n, so three changes leave four
  // states to pick from.
  const auto state = [&](std::size_t index) -> const std::string& {
    return index == 0 ? inode.flushed : inode.since[index - 1];
  };
  // The longest state sets how many pages are walked, as a file since made shorter may still show
  // a page of its longer self.
  std::size_t longest = inode.flushed.size();
  for (const std::string& data : inode.since) {
    longest = std::max(longest, data.size());
  }
  std::size_t size = inode.flushed.size();
  std::string bytes(longest, '\0');
  for (std::size_t page = 0; page < longest; page += PAGE_SIZE) {
    const std::string& data = state(chooser.pick(count));
    const std::size_t end = std::min(data.size(), page + PAGE_SIZE);
    // A state that ends before this page leaves it zero and doesn't grow the size. One of 5000
    // bytes gives page 4096 its last 904 bytes and makes the size at least 5000.
    if (end > page) {
      bytes.replace(page, end - page, data, page, end - page);
      size = std::max(size, end);
    }
  }
  // The size never falls below the flushed one: a file flushed at 5000 bytes and then emptied
  // comes back 5000 long, zero where the empty state was chosen.
  bytes.resize(size);
  return bytes;
}

const char* kind_name(CrashOperationKind kind) {
  switch (kind) {
    case CrashOperationKind::Write:
      return "write";
    case CrashOperationKind::SetSize:
      return "set_size";
    case CrashOperationKind::Truncate:
      return "create, emptying";
    case CrashOperationKind::Flush:
      return "flush";
    case CrashOperationKind::FlushFolder:
      return "flush_folder_of";
    case CrashOperationKind::Make:
      return "create, making";
    case CrashOperationKind::Replace:
      return "replace";
    case CrashOperationKind::Remove:
      return "remove";
  }
  return "?";
}

}  // namespace

CrashDisk crash_disk_of(const std::string& folder, const std::vector<std::string>& names) {
  CrashDisk disk;
  for (const std::string& name : names) {
    // The keys are the bare names without the folder, so the layer must be asked for them in that
    // form.
    disk[name] = read_file_bytes(folder + "/" + name);
  }
  return disk;
}

void start_crash_files(const CrashDisk& disk) {
  // Closed before the map that holds these handles is replaced, or they would stay open.
  for (const auto& file : current.read_through) {
    system_files().close(file.second);
  }
  current = Simulation();
  current.log.start = disk;
  current.state = state_of(disk);
}

const FileLayer& crash_files() {
  // Must follow the order of FileLayer's members. Some share a type, so swapping crash_create and
  // crash_open_or_create would still compile.
  static const FileLayer CRASH = {
      crash_open_existing,   crash_open_for_reading, crash_write_access, crash_open_or_create,
      crash_create,          crash_name_exists,      crash_is_regular,   crash_read_at,
      crash_write_at,        crash_size_of,          crash_set_size,     crash_flush,
      crash_flush_folder_of, crash_replace,          crash_remove,       crash_close,
      crash_open_lock,       crash_lock_at_once};
  return CRASH;
}

const CrashLog& crash_log() {
  return current.log;
}

// The disk as a running process sees it, with unflushed bytes and names included.
CrashDisk crash_files_now() {
  CrashDisk disk;
  for (const auto& name : current.state.names) {
    disk[name.first] = current.state.inodes[name.second].data;
  }
  return disk;
}

std::size_t crash_open_files() {
  // Lock handles are in neither map and aren't counted.
  return current.open.size() + current.read_through.size();
}

CrashDisk disk_after_cut(const CrashLog& log, std::size_t moment, std::uint32_t seed) {
  CrashState state = state_of(log.start);
  // A moment of 0 is a cut before the first operation; one past the log's end replays the whole
  // log.
  for (std::size_t i = 0; i < moment && i < log.operations.size(); ++i) {
    apply(state, log.operations[i]);
  }
  Chooser chooser(moment, seed);
  std::map<std::string, std::size_t> names = state.lasting;
  for (const auto& made : state.made) {
    // Each name whose folder wasn't flushed lasts or is lost by a choice of its own. Names draw
    // before pages, so a change of this order changes the disk a seed gives.
    if (chooser.pick(1) == 1) {
      names.insert(made);
    }
  }
  CrashDisk disk;
  for (const auto& name : names) {
    disk[name.first] = bytes_after_cut(state.inodes[name.second], chooser);
  }
  return disk;
}

// Covers the indexes from first up to, but not including, last. They print from 1, so #5 is the
// last operation replayed for a cut at moment 5.
std::string describe_operations(const CrashLog& log, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t i = first; i < last && i < log.operations.size(); ++i) {
    const CrashOperation& operation = log.operations[i];
    char line[160];
    std::snprintf(line, sizeof line, "#%zu %s %s", i + 1, kind_name(operation.kind),
                  operation.name.c_str());
    text += line;
    if (operation.kind == CrashOperationKind::Replace) {
      text += " -> " + operation.to_name;
    } else if (operation.kind == CrashOperationKind::SetSize) {
      text += " to " + std::to_string(operation.size);
    } else if (operation.kind == CrashOperationKind::Write) {
      text += " at " + std::to_string(operation.position) + ", " +
              std::to_string(operation.bytes.size()) + " bytes:";
      for (std::size_t b = 0; b < operation.bytes.size() && b < 16; ++b) {
        // Without the step through unsigned char, a byte such as 0xFF could widen to a negative
        // number and print as FFFFFFFF.
        std::snprintf(line, sizeof line, " %02X",
                      static_cast<unsigned>(static_cast<unsigned char>(operation.bytes[b])));
        text += line;
      }
      text += operation.bytes.size() > 16 ? " ..." : "";
    }
    text += "\n";
  }
  return text;
}
