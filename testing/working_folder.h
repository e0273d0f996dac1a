// Runs a test's code in another working folder, for code that opens fixed names.
#ifndef TESTING_WORKING_FOLDER_H_
#define TESTING_WORKING_FOLDER_H_

#include <filesystem>
#include <string>

class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& folder)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() { std::filesystem::current_path(saved_); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

#endif  // TESTING_WORKING_FOLDER_H_
