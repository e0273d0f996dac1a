// Runs a built program as a process of its own, as a user would.
#ifndef TESTING_RUN_PROGRAM_H_
#define TESTING_RUN_PROGRAM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ProgramResult {
  int exit_code;  // as the program's main returned it, for -128 to 127
  std::string output;
  std::string errors;
};

// Runs program with args in folder, detached from any terminal or console and
// with standard input from the null device, and waits for it to end. A memory
// limit above 0 caps the address space the program may take.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder, std::uint64_t memory_limit = 0);

// Gives the programs run from now on the environment variable name with
// value; an empty value takes it away.
void set_program_environment(const std::string& name, const std::string& value);

// Whether run_program_unprivileged can run a program without the rights that
// let the superuser open any file.
bool unprivileged_runs_supported();

// As run_program, as a user who has no more rights than the files grant: where
// the tests run as the superuser, as the user nobody. The program runs from a
// copy in a temporary folder, as the build may lie where that user can't enter
// (a checkout under /root). The folder, its files and the path to them must
// grant that user what the test means it to have: a TestFolder's path does.
ProgramResult run_program_unprivileged(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::string& folder);

// Text as a program's printf leaves it in a file: with CR LF line ends where
// standard output is a text stream that writes them.
std::string console_text(const std::string& text);

// Whether the programs can be held under a memory limit (run_program's).
bool memory_limit_supported();

// Whether this system has the devices and tools of Unix, such as /dev/full and dd.
bool has_unix_devices();

// A program running with a terminal of its own, which the test types into.
class TerminalProgram {
 public:
  // False where programs can't be given a terminal of their own.
  static bool supported();

  TerminalProgram(const std::string& program, const std::string& folder);
  ~TerminalProgram();
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  // Reads the terminal until its output holds text, or it ends, or seconds pass.
  // Gives everything shown so far.
  std::string read_until(const std::string& text, int seconds);
  bool has_ended();
  void type(char key);
  // Types the bytes at once, as one key that sends several bytes does.
  void type_keys(const std::string& keys);
  // Reads the rest of the output and gives the exit code.
  int wait();
  const std::string& shown() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

#endif  // TESTING_RUN_PROGRAM_H_
