#include "platform/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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
    tcsetattr(tty, TCSANOW, &saved);
  }
  close(tty);
}

void make_standard_output_binary() {}
