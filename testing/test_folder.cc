/*
 * Makes uniquely named folders under the system's temporary folder, and reads, writes and resizes
 * files by path. A TestFolder owns its folder from constructor to destructor; the free functions
 * share no state with it and take paths such as file() gives. A failed write or whole-file read
 * throws, while a ranged read that fails gives fewer bytes.
 */
#include "testing/test_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  // Shared by every TestFolder of the process, so two made at the same clock tick still get
  // different names.
  static std::atomic<unsigned> serial{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() /
        ("tools-test-" + std::to_string(stamp) + "-" + std::to_string(serial.fetch_add(1)));
    std::error_code error;
    // An existing folder gives false here, so only one that this call made is taken, and later
    // removed; otherwise the next serial is tried.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("can't create a temporary folder");
}

TestFolder::~TestFolder() {
  // With an error_code, a failed removal doesn't throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TestFolder::file(const std::string& relative) const {
  return (fs::path(path_) / fs::path(relative)).make_preferred().string();
}

void write_file_bytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("can't write " + path);
  }
}

std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("can't read " + path);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
  return fs::exists(path);
}

void set_file_size(const std::string& path, std::uint64_t size) {
  fs::resize_file(path, size);
}

std::string read_file_range(const std::string& path, std::uint64_t offset, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  // A range past the file's end is cut to what was read: 10 bytes asked at offset 95 of 100 give
  // 5.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void open_folder_to_everyone(const std::string& folder) {
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::all);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // A folder needs the execute right to be entered; files get read and write alone.
    std::filesystem::permissions(entry.path(), entry.is_directory()
                                                   ? perms::all
                                                   : perms::owner_read | perms::owner_write |
                                                         perms::group_read | perms::group_write |
                                                         perms::others_read | perms::others_write);
  }
}
