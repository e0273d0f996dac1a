/*
 * Creates folder paths inside temporary folders and looks at what exists afterwards. Several tests
 * also compare the working folder before and after, because the helpers change it while they walk
 * a path. Relative paths are tried from inside the temporary folder.
 */
#include "filehelpers/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/folders.h"
#include "testing/test_folder.h"
#include "testing/working_folder.h"

namespace fs = std::filesystem;

namespace {

// The folder's path as the helpers take it: backslashes between folders, a
// drive in front where the system has drives.
std::string backslashed(const std::string& path) {
  std::string result = path;
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

TEST(CreateFoldersForFile, CreatesEachFolderAndKeepsTheWorkingFolder) {
  TestFolder folder;
  const std::string before = current_folder();
  EXPECT_EQ(create_folders_for_file(backslashed(folder.path()) + "\\a\\b\\c.txt"), 0);
  EXPECT_EQ(current_folder(), before);
  EXPECT_TRUE(fs::is_directory(folder.file("a/b")));
  EXPECT_FALSE(fs::exists(folder.file("a/b/c.txt")));

  // Here a and b exist from the first call and are just entered; d is the one left to create.
  EXPECT_EQ(create_folders_for_file(backslashed(folder.path()) + "\\a\\b\\d\\e.txt"), 0)
      << "existing folders are passed";
  EXPECT_TRUE(fs::is_directory(folder.file("a/b/d")));
}

TEST(CreateFoldersForFile, CreatesNothingWithoutBackslashedFolders) {
  TestFolder folder;
  ScopedWorkingFolder inside(folder.path());
  // Without a backslash there is no folder name to create: x/y/ holds none, and the lone backslash
  // of the last path just leads to the root folder and back.
  const struct {
    const char* path;
    int result;
  } cases[] = {
      {"c.txt", 0},
      {"x/y/c.txt", 0},
      {"\\c.txt", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(create_folders_for_file(c.path), c.result) << c.path;
    EXPECT_TRUE(fs::is_empty(folder.path())) << c.path;
  }
}

TEST(CreateFolderPath, RelativePathsStartAtTheWorkingFolder) {
  TestFolder folder;
  ScopedWorkingFolder inside(folder.path());
  const std::string before = current_folder();
  // Text after the last backslash is not taken as a folder, so ignored must not appear.
  EXPECT_EQ(create_folder_path("", "r\\sub\\ignored"), 0);
  EXPECT_EQ(current_folder(), before);
  EXPECT_TRUE(fs::is_directory(folder.file("r/sub")));
  EXPECT_FALSE(fs::exists(folder.file("r/sub/ignored")));
}

TEST(CreateFolderPath, StopsAtAFolderThatCanNotBeCreated) {
  TestFolder folder;
  ScopedWorkingFolder inside(folder.path());
  // A file in the folder's place can't be entered, so the walk ends there.
  write_file_bytes(folder.file("taken"), "a file, not a folder");
  const std::string before = current_folder();
  EXPECT_EQ(create_folder_path("", "taken\\below\\"), -1);
  EXPECT_EQ(current_folder(), before);
  // Had the walk gone on after the failure, below would have been created here in the working
  // folder.
  EXPECT_FALSE(fs::exists(folder.file("below")));
}

TEST(CreateFolderPath, RefusesADriveThisSystemDoesNotHave) {
  std::string root;
  if (root_folder_of_drive("C:", root)) {
    GTEST_SKIP() << "this system has drives";
  }
  TestFolder folder;
  ScopedWorkingFolder inside(folder.path());
  // The drive is looked up before the path is walked, so rooted and relative paths fail alike and
  // leave nothing behind.
  for (const char* folder_path : {"\\dr\\", "dr\\"}) {
    EXPECT_EQ(create_folder_path("C:", folder_path), -1) << folder_path;
    EXPECT_TRUE(fs::is_empty(folder.path())) << folder_path;
  }
}

}  // namespace
