// blockput mother_file inserted_file from_pos(HEX) [FileLen(HEX)]
#include "blockput/block_writer.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  keep_running_on_closed_pipe();
  return run_blockput(argc, argv);
}
