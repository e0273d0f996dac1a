// The files of the folder r that a run never reads.
#ifndef TEXTCHECK_UNREAD_FILES_H_
#define TEXTCHECK_UNREAD_FILES_H_

// Reports each regular file of the folder r that is not a listed base file,
// saying so where its name differs from one only in letter case.
void check_unread_files();

#endif  // TEXTCHECK_UNREAD_FILES_H_
