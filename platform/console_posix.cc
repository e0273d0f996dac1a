#include "platform/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A key that sends several bytes sends them at once; the bytes still on
// their way arrive within a tenth of a second.
void discard_rest_of_key(int tty, termios raw) {
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 1;
  if (tcsetattr(tty, TCSANOW, &raw) != 0) {
    return;
  }
  char rest[64];
  for (;;) {
    const ssize_t got = read(tty, rest, sizeof rest);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
  }
}

}  // namespace

void wait_for_key() {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    return;
  }
  termios saved;
  if (tcgetattr(tty, &saved) != 0) {
    close(tty);
    return;
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(tty, TCSANOW, &raw) == 0) {
    char key = 0;
    while (read(tty, &key, 1) < 0 && errno == EINTR) {
    }
    discard_rest_of_key(tty, raw);
    tcsetattr(tty, TCSANOW, &saved);
  }
  close(tty);
}

void make_standard_output_binary() {}

void keep_running_on_closed_pipe() {
  signal(SIGPIPE, SIG_IGN);
}
