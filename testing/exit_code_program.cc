// A program for tests of starting programs: with one argument of digits it
// exits with that number; with another single argument, with 100 plus its
// length; otherwise with 99.
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    return 99;
  }
  const std::size_t length = std::strlen(argv[1]);
  if (length > 0 && std::strspn(argv[1], "0123456789") == length) {
    return std::atoi(argv[1]);
  }
  return 100 + static_cast<int>(length % 100);
}
