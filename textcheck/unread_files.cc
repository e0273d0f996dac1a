#include "textcheck/unread_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base_file_list.h"
#include "platform/native_path.h"
#include "textcheck/report.h"

namespace {

// The index of the listed base file that a file of the folder r is, or -1;
// with exact_case, only in the case the list writes its name.
std::int64_t listed_base_file_index(const std::string& file_name, bool exact_case) {
  std::string name = file_name;
  if (!exact_case && name.size() == 12) {
    std::transform(name.begin(), name.begin() + 8, name.begin(), [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    std::transform(name.begin() + 8, name.end(), name.begin() + 8, [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
  }
  name = in_base_file_folder(name);
  std::uint32_t index = 0;
  if (!read_base_file_index(name, index) || !is_listed_base_file(index) ||
      name != base_file_name(index).text) {
    return -1;
  }
  return index;
}

// The names of the regular files in r that are not listed base files in the
// list's own spelling, sorted: the few a check has more to say of.
std::vector<std::string> base_folder_files_not_listed() {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(BASE_FILE_FOLDER, error);
  if (error) {
    return names;
  }
  for (const auto& entry : entries) {
    if (entry.is_regular_file(error)) {
      std::string name = entry.path().filename().string();
      if (listed_base_file_index(name, true) < 0) {
        names.push_back(std::move(name));
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void check_base_folder() {
  std::error_code error;
  if (std::filesystem::is_directory(BASE_FILE_FOLDER, error)) {
    return;
  }
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    if (name == "R" && entry.is_directory(error)) {
      report_problem(Severity::Error, name, 0, "no folder r, but %s: textpatch reads no base file",
                     name.c_str());
    }
  }
}

std::map<std::uint32_t, std::string> base_file_spellings() {
  std::map<std::uint32_t, std::string> spellings;
  if (!file_names_ignore_case()) {
    return spellings;
  }
  for (const std::string& name : base_folder_files_not_listed()) {
    const std::int64_t folded = listed_base_file_index(name, false);
    if (folded >= 0) {
      spellings[static_cast<std::uint32_t>(folded)] = name;
    }
  }
  return spellings;
}

void check_unread_files(std::uint64_t listed_files_found) {
  std::error_code error;
  if (listed_files_found == 0 && std::filesystem::is_directory(BASE_FILE_FOLDER, error)) {
    report_problem(Severity::Warning, BASE_FILE_FOLDER, 0,
                   "the folder holds none of the listed base files: textpatch reads no base file");
  }
  for (const std::string& name : base_folder_files_not_listed()) {
    const std::string path = native_path(in_base_file_folder(name));
    const std::int64_t folded = listed_base_file_index(name, false);
    if (folded >= 0 && file_names_ignore_case()) {
      continue;  // the run reads it as the listed file, and the check did too
    }
    if (folded >= 0) {
      report_problem(Severity::Warning, path, 0,
                     "textpatch never reads this file: its name differs from %s only in letter "
                     "case",
                     native_path(base_file_name(static_cast<std::uint32_t>(folded)).text).c_str());
    } else {
      report_problem(Severity::Warning, path, 0,
                     "textpatch never reads this file: its name is not in the list of base files");
    }
  }
}
