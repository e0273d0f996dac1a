// Files in memory behind a FileLayer, for crash tests: every operation that
// changes something is logged, and for any moment of the log the layer builds
// a disk that a power cut at that moment may leave, under the model that
// platform/file_layer.h states. A test logs a scenario once, then tries the
// undo or a run on many such disks.
//
// The layer's functions reach one current simulation, which
// start_crash_files replaces; one test at a time may use it. A name opened for
// reading that the simulation does not hold, a base file or the character
// table that the test wrote to the real folder, is read there: the programs
// never write those.
#ifndef TESTING_CRASH_FILES_H_
#define TESTING_CRASH_FILES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file_layer.h"

// The files of a folder by name, all on the disk.
using CrashDisk = std::map<std::string, std::string>;

enum class CrashOperationKind {
  Write,
  SetSize,
  Truncate,  // create over a name that was there
  Flush,
  FlushFolder,
  Make,  // create or open_or_create of a name that was not there
  Replace,
  Remove
};

struct CrashOperation {
  CrashOperationKind kind;
  std::size_t inode;
  std::string name;     // the file's name as it was opened, or the name acted on
  std::string to_name;  // Replace's new name
  std::uint64_t position;
  std::string bytes;   // Write's
  std::uint64_t size;  // SetSize's
};

// What a simulation started from and everything it changed since. Moment k
// is the time after the first k operations, 0 to operations.size().
struct CrashLog {
  CrashDisk start;
  std::vector<CrashOperation> operations;
};

// The files of folder with the names, read from the real disk.
CrashDisk crash_disk_of(const std::string& folder, const std::vector<std::string>& names);

// Starts a new current simulation from the disk, all of it on the disk.
void start_crash_files(const CrashDisk& disk);

// The layer over the current simulation.
const FileLayer& crash_files();

const CrashLog& crash_log();

// The files as a process sees them now, with no power cut.
CrashDisk crash_files_now();

// Handles of the current simulation that are open.
std::size_t crash_open_files();

// A disk that a power cut at the moment may leave, as the seed picks among
// the possible ones: seed 0 keeps nothing that was not made to last, seed 1
// every write and name since, other seeds choose each page and name at
// random. A file is never shorter than at its last flush.
CrashDisk disk_after_cut(const CrashLog& log, std::size_t moment, std::uint32_t seed);

// The operations first to last - 1, one a line, numbered by the moment
// that follows each, with the first bytes of each write.
std::string describe_operations(const CrashLog& log, std::size_t first, std::size_t last);

#endif  // TESTING_CRASH_FILES_H_
