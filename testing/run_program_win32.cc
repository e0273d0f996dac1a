/*
 * Runs a program through CreateProcessA with its three standard streams on inheritable file
 * handles, waits for it and reads the files back. Memory limits, unprivileged runs, Unix devices
 * and terminals are reported as not supported, so that tests can ask before relying on them.
 * TerminalProgram's constructor throws, so its other methods exist to satisfy the linker.
 */
#include "testing/run_program.h"

#include <windows.h>

#include <stdexcept>

#include "platform/command_line.h"
#include "testing/test_folder.h"

namespace {

// The security attributes mark the handle as one that a child may inherit; without them the
// program would get no usable streams. Failure is INVALID_HANDLE_VALUE, not null.
HANDLE inheritable_file(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, disposition, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("can't open " + path);
  }
  return file;
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder, std::uint64_t /*memory_limit*/) {
  TestFolder capture;
  const std::string output_path = capture.file("stdout");
  const std::string errors_path = capture.file("stderr");
  char full_path[MAX_PATH];
  // Resolves a relative name against the test's own current directory, before the child is given
  // folder as its own.
  if (GetFullPathNameA(program.c_str(), MAX_PATH, full_path, nullptr) == 0) {
    throw std::runtime_error("no such program " + program);
  }
  std::string command_line = quote_command_line_argument(full_path);
  for (const std::string& arg : args) {
    command_line += " " + quote_command_line_argument(arg);
  }
  {
    const HANDLE input = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE output = inheritable_file(output_path, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE errors = inheritable_file(errors_path, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION process = {};
    // Without a console of its own the program has no keyboard to wait for.
    const BOOL started =
        CreateProcessA(full_path, command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, folder.c_str(), &startup, &process);
    // The child has its own copies, so these close at once, before the check, and a failed start
    // leaves none open.
    CloseHandle(input);
    CloseHandle(output);
    CloseHandle(errors);
    if (!started) {
      throw std::runtime_error("can't start " + program);
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    // Asked only after the wait, since a running process would give STILL_ACTIVE. A main that
    // returned -1 comes back as 4294967295, and the cast makes it -1 again.
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    ProgramResult result;
    result.exit_code = static_cast<int>(exit_code);
    result.output = read_file_bytes(output_path);
    result.errors = read_file_bytes(errors_path);
    return result;
  }
}

// An administrator's programs still meet the read-only attribute and other
// programs' share modes, but the tests can't take away their other rights.
bool unprivileged_runs_supported() {
  return false;
}

ProgramResult run_program_unprivileged(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::string& folder) {
  return run_program(program, args, folder);
}

// "a\nb\n" becomes "a\r\nb\r\n". A CR already in the text is kept and gets no special care, as in
// a text stream.
std::string console_text(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') {
      lines += '\r';
    }
    lines += c;
  }
  return lines;
}

bool memory_limit_supported() {
  return false;
}

bool has_unix_devices() {
  return false;
}

// Empty, but it must be complete before the destructor below, where unique_ptr deletes it.
struct TerminalProgram::State {};

bool TerminalProgram::supported() {
  return false;
}

TerminalProgram::TerminalProgram(const std::string& /*program*/, const std::string& /*folder*/) {
  throw std::runtime_error("no terminals here");
}

TerminalProgram::~TerminalProgram() = default;

std::string TerminalProgram::read_until(const std::string& /*text*/, int /*seconds*/) {
  return "";
}

bool TerminalProgram::has_ended() {
  return true;
}

void TerminalProgram::type(char /*key*/) {}

void TerminalProgram::type_keys(const std::string& /*keys*/) {}

void set_program_environment(const std::string& name, const std::string& value) {
  // A null value removes the variable.
  SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
}

int TerminalProgram::wait() {
  return -1;
}

// The result is a reference, so it needs an object that outlives the call.
const std::string& TerminalProgram::shown() const {
  static const std::string nothing;
  return nothing;
}
