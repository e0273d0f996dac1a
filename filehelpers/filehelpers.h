// The file helpers: sector padding and rounding, chunked copies, read-only
// mapped files, byte-order swaps, folder paths, a byte-pattern search and the
// start of another program, one header a concern.
//
// They are built into textpatch although its run calls none of them: they
// belong with the archive code they build on (seek64 and the sector size), and
// ship in the program beside it.
#ifndef FILEHELPERS_FILEHELPERS_H_
#define FILEHELPERS_FILEHELPERS_H_

#include "filehelpers/bytes.h"
#include "filehelpers/copying.h"
#include "filehelpers/folders.h"
#include "filehelpers/mapped_file.h"
#include "filehelpers/programs.h"
#include "filehelpers/sectors.h"

#endif  // FILEHELPERS_FILEHELPERS_H_
