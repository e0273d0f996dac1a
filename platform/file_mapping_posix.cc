/*
 * Maps a whole file with mmap when the mapping is created, so asking for the view only hands out
 * an address already held. The handle is a pointer to a heap record, which close_mapping frees, so
 * a handle must not be used after it.
 */
#include "platform/file_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace {

// The system maps and unmaps in one step; the mapping remembers the extent.
struct PosixMapping {
  void* address;
  std::size_t length;
};

PosixMapping* posix_mapping(MappingHandle mapping) {
  return reinterpret_cast<PosixMapping*>(mapping);
}

}  // namespace

MappingHandle create_read_only_mapping(FileHandle file) {
  struct stat status;
  // mmap refuses a length of zero, so an empty file gives 0 here.
  if (fstat(static_cast<int>(file), &status) != 0 || status.st_size <= 0) {
    return 0;
  }
  const auto length = static_cast<std::size_t>(status.st_size);
  void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(file), 0);
  if (address == MAP_FAILED) {
    return 0;
  }
  return reinterpret_cast<MappingHandle>(new PosixMapping{address, length});
}

const void* map_whole_view(MappingHandle mapping) {
  return mapping == 0 ? nullptr : posix_mapping(mapping)->address;
}

void unmap_view(MappingHandle mapping, const void* view) {
  PosixMapping* mapped = posix_mapping(mapping);
  if (mapped != nullptr && view == mapped->address && mapped->address != nullptr) {
    munmap(mapped->address, mapped->length);
    // A null address marks the view as gone, so close_mapping doesn't unmap it a second time.
    mapped->address = nullptr;
  }
}

void close_mapping(MappingHandle mapping) {
  PosixMapping* mapped = posix_mapping(mapping);
  if (mapped != nullptr && mapped->address != nullptr) {
    munmap(mapped->address, mapped->length);
  }
  delete mapped;
}
