// What the POSIX variants of the platform layer share.
#ifndef PLATFORM_DESCRIPTOR_POSIX_H_
#define PLATFORM_DESCRIPTOR_POSIX_H_

// Opens path, as given, with the access flags, without waiting: a FIFO with
// no other end would hold a plain open forever. What was opened then waits on
// reads and writes as usual; a regular file, which never waits, keeps the
// flag. Gives the descriptor, or -1.
int open_descriptor_at_once(const char* path, int access_flags);

#endif  // PLATFORM_DESCRIPTOR_POSIX_H_
