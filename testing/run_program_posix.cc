/*
 * Starts programs with fork and execv and gives back what they wrote and how they ended. Both run
 * functions go through run_detached, which points the child's streams at files in a temporary
 * folder and reads them after the child is reaped. TerminalProgram instead keeps its child on a
 * pseudo-terminal and gathers the output in State as the test asks for it. In both, a child that
 * can't be set up leaves with code 127, so a failed start shows as an exit code.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testing/test_folder.h"

namespace {

// The pointers borrow the strings' own memory, so program and args must outlive the vector. It is
// built before fork, which leaves the child nothing to allocate.
std::vector<char*> argument_vector(const std::string& program,
                                   const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// A program killed by signal 9 gives 1009, which no real exit code can equal. The system keeps
// only 8 bits of main's result, so -1 arrives as 255 and is turned back into -1.
int exit_code_of(int status) {
  if (!WIFEXITED(status)) {
    return 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  const int code = WEXITSTATUS(status);
  return code > 127 ? code - 256 : code;
}

// Reaps the child, so it may be called once for each: a second waitpid would fail and throw. A
// signal that interrupts the wait just starts it again.
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  return exit_code_of(status);
}

// Changes folder first, so a relative program path is looked up from there. execv returns only
// when it fails, and _exit then ends the child without flushing stdio buffers copied from the
// test.
[[noreturn]] void exec_in(const std::string& folder, std::vector<char*>& argv) {
  if (chdir(folder.c_str()) == 0) {
    execv(argv[0], argv.data());
  }
  _exit(127);
}

// The user that the superuser's runs take on to give up its rights, or null
// where the tests run as another user already.
const passwd* user_without_privileges() {
  return geteuid() == 0 ? getpwnam("nobody") : nullptr;
}

ProgramResult run_detached(const std::string& program, const std::vector<std::string>& args,
                           const std::string& folder, std::uint64_t memory_limit,
                           const passwd* user) {
  TestFolder capture;
  const std::string output_path = capture.file("stdout");
  const std::string errors_path = capture.file("stderr");
  std::vector<char*> argv = argument_vector(program, args);
  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    setsid();
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0 || errors < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(errors, 2) < 0) {
      _exit(127);
    }
    if (memory_limit > 0) {
      const rlimit limit = {static_cast<rlim_t>(memory_limit), static_cast<rlim_t>(memory_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) {
        _exit(127);
      }
    }
    // Groups go first, since after setuid the process may no longer change them. The capture files
    // are already open by now, so this user needs no rights to them.
    if (user != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)) {
      _exit(127);
    }
    exec_in(folder, argv);
  }
  ProgramResult result;
  result.exit_code = wait_for(child);
  result.output = read_file_bytes(output_path);
  result.errors = read_file_bytes(errors_path);
  return result;
}

// A copy of the program in the folder, which every user may enter; a launcher
// script's copy starts a copy of the program it names. Gives the copy's path.
std::string reachable_copy(const std::string& program, const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::perms runnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(folder, runnable);
  std::string text = read_file_bytes(program);
  if (text.compare(0, 2, "#!") == 0) {
    // The emulator's launchers name the program in double quotes.
    std::size_t open = text.find('"');
    // Takes the quotes in pairs and swaps in a copy's path where a pair holds the absolute path of
    // a regular file; other quoted text stays.
    while (open != std::string::npos) {
      const std::size_t close = text.find('"', open + 1);
      if (close == std::string::npos) {
        break;
      }
      const std::string named = text.substr(open + 1, close - open - 1);
      std::size_t next = close + 1;
      if (!named.empty() && named[0] == '/' && fs::is_regular_file(named)) {
        // A folder of its own keeps the copy from landing on the launcher's copy when both have
        // the same file name.
        const std::string inner = folder + "/started";
        fs::create_directory(inner);
        const std::string copy = reachable_copy(named, inner);
        text.replace(open + 1, named.size(), copy);
        // Steps past the closing quote at its new place: with open at 10 and a copy's path of 20
        // characters, that quote is at 31 and the search goes on from 32.
        next = open + copy.size() + 2;
      }
      open = text.find('"', next);
    }
  }
  const std::string copy = (fs::path(folder) / fs::path(program).filename()).string();
  write_file_bytes(copy, text);
  fs::permissions(copy, runnable);
  return copy;
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder, std::uint64_t memory_limit) {
  return run_detached(program, args, folder, memory_limit, nullptr);
}

bool unprivileged_runs_supported() {
  // For the superuser a null user means that nobody doesn't exist here; for others it means that
  // there are no rights to give up.
  return geteuid() != 0 || user_without_privileges() != nullptr;
}

ProgramResult run_program_unprivileged(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::string& folder) {
  // Has to live until run_detached returns, as the program runs from this folder.
  TestFolder copies;
  return run_detached(reachable_copy(program, copies.path()), args, folder, 0,
                      user_without_privileges());
}

std::string console_text(const std::string& text) {
  return text;
}

bool memory_limit_supported() {
  return true;
}

bool has_unix_devices() {
  return true;
}

// Once ended is true the child has been reaped and exit_code holds its result; its process id must
// not be waited for or killed after that.
struct TerminalProgram::State {
  int master = -1;
  pid_t child = -1;
  bool ended = false;
  int exit_code = 0;
  std::string shown;
};

bool TerminalProgram::supported() {
  return true;
}

TerminalProgram::TerminalProgram(const std::string& program, const std::string& folder)
    : state_(new State) {
  state_->master = posix_openpt(O_RDWR | O_NOCTTY);
  if (state_->master < 0 || grantpt(state_->master) != 0 || unlockpt(state_->master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string terminal_name = ptsname(state_->master);
  std::vector<char*> argv = argument_vector(program, {});
  state_->child = fork();
  if (state_->child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (state_->child == 0) {
    setsid();
    // Opened by a session leader, the terminal becomes the controlling one.
    const int terminal = open(terminal_name.c_str(), O_RDWR);
    if (terminal < 0 || dup2(terminal, 0) < 0 || dup2(terminal, 1) < 0 || dup2(terminal, 2) < 0) {
      _exit(127);
    }
    close(state_->master);
    exec_in(folder, argv);
  }
}

TerminalProgram::~TerminalProgram() {
  // A reaped child's id may belong to another process by now, so only one still unreaped is
  // killed, then waited for so that no zombie stays.
  if (!state_->ended && state_->child > 0) {
    kill(state_->child, SIGKILL);
    wait_for(state_->child);
  }
  if (state_->master >= 0) {
    close(state_->master);
  }
}

std::string TerminalProgram::read_until(const std::string& text, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Searches everything shown since the start, so text that appeared before this call ends it at
  // once, without reading. The deadline covers the whole call, not each read.
  while (state_->shown.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd ready = {state_->master, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) {
      continue;
    }
    if (polled <= 0) {
      break;
    }
    char chunk[4096];
    const ssize_t got = read(state_->master, chunk, sizeof chunk);
    if (got <= 0) {
      break;  // the terminal closed: every process on it has ended
    }
    state_->shown.append(chunk, static_cast<std::size_t>(got));
  }
  return state_->shown;
}

bool TerminalProgram::has_ended() {
  if (state_->ended) {
    return true;
  }
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs, so this never blocks. The call that sees
  // the end also reaps, hence the stored result.
  if (waitpid(state_->child, &status, WNOHANG) == state_->child) {
    state_->ended = true;
    state_->exit_code = exit_code_of(status);
  }
  return state_->ended;
}

void TerminalProgram::type(char key) {
  if (write(state_->master, &key, 1) != 1) {
    throw std::runtime_error("can't type into the terminal");
  }
}

void TerminalProgram::type_keys(const std::string& keys) {
  // One write keeps the bytes of a key together; a partial write counts as failure.
  if (write(state_->master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("can't type into the terminal");
  }
}

void set_program_environment(const std::string& name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value.c_str(), 1);
  }
}

int TerminalProgram::wait() {
  // Draining comes before waiting because a program blocked on a full terminal would never end.
  // The text starts with a zero byte, so ordinary output can't match it; the 30 seconds limit the
  // reading alone.
  read_until(std::string(1, '\0') + "never shown", 30);
  if (!state_->ended) {
    state_->exit_code = wait_for(state_->child);
    state_->ended = true;
  }
  return state_->exit_code;
}

const std::string& TerminalProgram::shown() const {
  return state_->shown;
}
