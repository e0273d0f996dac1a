// Temporary folders and whole-file helpers for tests.
#ifndef TESTING_TEST_FOLDER_H_
#define TESTING_TEST_FOLDER_H_

#include <cstdint>
#include <string>

// A new, empty folder, removed with everything in it when the object ends.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file inside the folder; relative may use / between folders.
  std::string file(const std::string& relative) const;

 private:
  std::string path_;
};

void write_file_bytes(const std::string& path, const std::string& bytes);
std::string read_file_bytes(const std::string& path);
bool file_exists(const std::string& path);
// Makes the file size bytes long; bytes past the old end read as zero.
void set_file_size(const std::string& path, std::uint64_t size);
// Reads count bytes at offset of a file that may be too large to read whole.
std::string read_file_range(const std::string& path, std::uint64_t offset, std::size_t count);
// Lets any user read and write every file of the folder and make files in its
// folders, so that a program run as another user can work there; a test then
// takes rights from the files it means to.
void open_folder_to_everyone(const std::string& folder);

#endif  // TESTING_TEST_FOLDER_H_
