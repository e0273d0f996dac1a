// The whole run of textpatch: the character table, the archive directory, then
// every base file of the list in order.
#ifndef TEXTPATCH_RUN_DRIVER_H_
#define TEXTPATCH_RUN_DRIVER_H_

// Gives the process exit code: 0 after a full run, -1 when the run stopped or
// a slot could not be written.
int run_textpatch();

#endif  // TEXTPATCH_RUN_DRIVER_H_
