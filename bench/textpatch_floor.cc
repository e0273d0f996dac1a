// The least work a run of textpatch can do, for comparison: from plan.bin it
// opens, reads and closes each base file, opens each part file once per base
// file and makes one positioned write per slot, with the slot bytes ready.
//
//   textpatch_floor plan.bin   (in the archive's folder)
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::uint32_t word_at(const char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::string read_whole(const char* path) {
  std::string bytes;
  const int fd = open(path, O_RDONLY);
  if (fd < 0) {
    return bytes;
  }
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: textpatch_floor plan.bin\n");
    return 2;
  }
  const std::string plan = read_whole(argv[1]);
  const char* at = plan.data();
  const char* end = at + plan.size();
  char base_file[65536];
  while (at < end) {
    const std::uint32_t name_length = word_at(at);
    const std::string name(at + 4, name_length);
    at += 4 + name_length;
    const std::uint32_t part = word_at(at);
    const std::uint32_t slots = word_at(at + 4);
    at += 8;

    std::string path = name;
    path[1] = '/';
    const int base = open(path.c_str(), O_RDONLY);
    while (read(base, base_file, sizeof base_file) > 0) {
    }
    char part_name[32];
    std::snprintf(part_name, sizeof part_name, "bigfile.%03u", part);
    const int part_file = open(part_name, O_RDWR);
    if (part_file < 0) {
      std::printf("Can't create file %s\n", part_name);
      return 1;
    }
    for (std::uint32_t i = 0; i < slots; ++i) {
      std::uint64_t position;
      std::memcpy(&position, at, sizeof position);
      const std::uint32_t length = word_at(at + 8);
      if (pwrite(part_file, at + 12, length, static_cast<off_t>(position)) !=
          static_cast<ssize_t>(length)) {
        return 1;
      }
      at += 12 + length;
    }
    close(part_file);
    close(base);
    std::printf("File %s\t Ok\n", name.c_str());
  }
  return 0;
}
