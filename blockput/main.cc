// blockput mother_file inserted_file from_pos(HEX) [FileLen(HEX)]
#include "blockput/block_writer.h"

int main(int argc, char** argv) {
  return run_blockput(argc, argv);
}
