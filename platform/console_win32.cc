/*
 * Waits for a key on the console's own input, so a redirected standard input doesn't matter, and
 * switches standard output to untranslated bytes.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

void wait_for_key() {
  const HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD saved_mode = 0;
  if (GetConsoleMode(console, &saved_mode)) {
    SetConsoleMode(console,
                   saved_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT));
    INPUT_RECORD record;
    DWORD events = 0;
    // Key releases, mouse and window events are read and dropped: only a key going down ends the
    // wait.
    while (ReadConsoleInputA(console, &record, 1, &events) && events == 1) {
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
        break;
      }
    }
    SetConsoleMode(console, saved_mode);
  }
  CloseHandle(console);
}

void make_standard_output_binary() {
  // Text still in the buffer belongs to the old mode, so it is written out before the switch.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void keep_running_on_closed_pipe() {}
