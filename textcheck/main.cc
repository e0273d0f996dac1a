// textcheck: reports every problem of a translation in the game folder, with
// file and line, before textpatch writes anything. Changes nothing.
#include "platform/console.h"
#include "textcheck/checker.h"
#include "textcheck/options.h"

int main(int argc, char** argv) {
  keep_running_on_closed_pipe();
  return run_textcheck_command(argc, argv);
}
