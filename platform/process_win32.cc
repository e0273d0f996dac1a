/*
 * Finds the program, starts it with a quoted command line and blocks until it ends.
 */
#include "platform/process.h"

#include <windows.h>

#include <vector>

#include "platform/command_line.h"

int spawn_and_wait(const std::string& program, const std::string& argument) {
  char found[MAX_PATH];
  // The .exe is added only when program has no extension of its own.
  if (SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, found, nullptr) == 0) {
    return -1;
  }
  std::string command_line =
      quote_command_line_argument(program) + " " + quote_command_line_argument(argument);
  // CreateProcessA takes a buffer that isn't const, so the text is copied with its own closing
  // null.
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(found, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  // The wait needs just the process handle; each of the two must be closed.
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  const BOOL known = GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  return known ? static_cast<int>(exit_code) : -1;
}
