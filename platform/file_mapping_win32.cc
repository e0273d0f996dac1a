/*
 * Wraps the Win32 mapping calls, with the mapping object's own HANDLE cast to a MappingHandle.
 */
#include "platform/file_mapping.h"

#include <windows.h>

MappingHandle create_read_only_mapping(FileHandle file) {
  // The two zeros take the file's current size as the extent. On failure, as for an empty file,
  // the result is NULL and so 0.
  const HANDLE mapping =
      CreateFileMappingA(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  return reinterpret_cast<MappingHandle>(mapping);
}

const void* map_whole_view(MappingHandle mapping) {
  if (mapping == 0) {
    return nullptr;
  }
  return MapViewOfFile(reinterpret_cast<HANDLE>(mapping), FILE_MAP_READ, 0, 0, 0);
}

void unmap_view(MappingHandle /*mapping*/, const void* view) {
  UnmapViewOfFile(view);
}

void close_mapping(MappingHandle mapping) {
  CloseHandle(reinterpret_cast<HANDLE>(mapping));
}
