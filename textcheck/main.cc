// textcheck: reports every problem of a translation in the game folder, with
// file and line, before textpatch writes anything. Changes nothing.
#include "textcheck/checker.h"
#include "textcheck/options.h"

int main(int argc, char** argv) {
  return run_textcheck_command(argc, argv);
}
