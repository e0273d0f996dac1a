// textpatch: puts the translated texts of the base files r\XXXXXXXX.bse into
// the archive's part files. Takes no arguments.
#include "textpatch/run_driver.h"
#include "textpatch/standard_output.h"

int main() {
  const int exit_code = run_textpatch();
  return standard_output_lost("textpatch") ? -1 : exit_code;
}
