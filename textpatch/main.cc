// textpatch: puts the translated texts of the base files r\XXXXXXXX.bse into
// the archive's part files. Takes no arguments.
#include "textpatch/run_driver.h"

int main() {
  return run_textpatch();
}
