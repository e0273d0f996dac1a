#include "platform/process.h"

#include <windows.h>

#include <vector>

namespace {

// Quotes one argument so that the C runtime of the started program reads it
// back unchanged.
std::string quoted_argument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace

int spawn_and_wait(const std::string& program, const std::string& argument) {
  char found[MAX_PATH];
  if (SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, found, nullptr) == 0) {
    return -1;
  }
  std::string command_line = quoted_argument(program) + " " + quoted_argument(argument);
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(found, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  const BOOL known = GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  return known ? static_cast<int>(exit_code) : -1;
}
