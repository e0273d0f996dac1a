// Read-only views of whole files.
#ifndef PLATFORM_FILE_MAPPING_H_
#define PLATFORM_FILE_MAPPING_H_

#include <cstdint>

#include "platform/file_io.h"

// 0 stands for no mapping.
using MappingHandle = std::intptr_t;

// A read-only mapping of the whole open file, or 0 when none can be made (an
// empty file has none).
MappingHandle create_read_only_mapping(FileHandle file);
// The first byte of a view of the whole mapping, or null.
const void* map_whole_view(MappingHandle mapping);
void unmap_view(MappingHandle mapping, const void* view);
void close_mapping(MappingHandle mapping);

#endif  // PLATFORM_FILE_MAPPING_H_
