// A scratch folder for fuzz targets whose code reads files.
#ifndef FUZZ_FUZZ_FOLDER_H_
#define FUZZ_FUZZ_FOLDER_H_

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// The folder is made once per process, below TMPDIR; the target's files are
// written anew for each input.
inline const std::filesystem::path& fuzz_folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("tools-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path / "r");
    return path;
  }();
  return folder;
}

inline void write_fuzz_file(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// What the code under test prints is not the finding; keep it off the fuzzer's output.
inline void silence_standard_output() {
  static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)silenced;
}

#endif  // FUZZ_FUZZ_FOLDER_H_
