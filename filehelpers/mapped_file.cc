/*
 * Opens and maps whole files into a heap record, and later releases what the record holds in
 * reverse order: view, mapping, file.
 */
#include "filehelpers/mapped_file.h"

MappedFile* open_mapped_file(const std::string& name) {
  const FileHandle file = open_existing_file(name, FileAccess::Read);
  if (file == INVALID_FILE_HANDLE) {
    return nullptr;
  }
  auto* mapped = new MappedFile{0, nullptr, file, 0};
  mapped->mapping = create_read_only_mapping(file);
  mapped->view = static_cast<const unsigned char*>(map_whole_view(mapped->mapping));
  mapped->size = static_cast<std::uint32_t>(file_size64(file));
  return mapped;
}

bool close_mapped_file(MappedFile* mapped) {
  if (mapped == nullptr) {
    return false;
  }
  if (mapped->view != nullptr) {
    unmap_view(mapped->mapping, mapped->view);
  }
  if (mapped->mapping != 0) {
    close_mapping(mapped->mapping);
  }
  // Outside the checks above, since a file without a view or mapping still has its handle open.
  close_file(mapped->file);
  *mapped = MappedFile{0, nullptr, 0, 0};
  return true;
}
