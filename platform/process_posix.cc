#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

int wait_for_exit_code(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int spawn_and_wait(const std::string& program, const std::string& argument) {
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  // A program that can't be found or run is told from one that ran and
  // failed by a pipe that closes on a successful exec and otherwise carries
  // the child's errno. Unlike the shared memory of a vfork, which some
  // systems and emulators make a copy of, this holds wherever fork does.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (child == 0) {
    close(report[0]);
    execvp(argv[0], argv);
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  const int exit_code = wait_for_exit_code(child);
  return got > 0 ? -1 : exit_code;
}
