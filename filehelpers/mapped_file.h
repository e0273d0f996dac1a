// Read-only views of whole files.
#ifndef FILEHELPERS_MAPPED_FILE_H_
#define FILEHELPERS_MAPPED_FILE_H_

#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "platform/file_mapping.h"

// Belongs to the caller, who frees it after close_mapped_file. A null view is
// a file that is not mapped (an empty file, or one the system can't map).
struct MappedFile {
  std::uint32_t size;  // the low 32 bits of the file's length
  const unsigned char* view;
  FileHandle file;
  MappingHandle mapping;
};

// Opens the file for reading and maps all of it; null when it can't be opened.
MappedFile* open_mapped_file(const std::string& name);

// Releases the view, the mapping and the file, and clears the record; false
// for null.
bool close_mapped_file(MappedFile* mapped);

#endif  // FILEHELPERS_MAPPED_FILE_H_
