// Reads a journal from its start on through a window that moves forward.
#ifndef JOURNAL_WINDOW_READER_H_
#define JOURNAL_WINDOW_READER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_layer.h"

// Large enough that a read costs little beside what it copies, small enough
// that its pages cost little beside the read.
constexpr std::size_t READ_WINDOW = 256 << 10;

class WindowReader {
 public:
  WindowReader(const FileLayer& files, FileHandle file, std::uint64_t end,
               std::size_t window_size = READ_WINDOW)
      : files_(files), file_(file), end_(end), window_size_(window_size) {}

  // The bytes [at, at + size), or null when they can't be read; size at most
  // the window's size. The pointer holds only until the next call.
  const unsigned char* at(std::uint64_t at, std::size_t size) {
    if (at < start_ || at + size > start_ + filled_) {
      if (at > end_ || size > end_ - at || size > window_size_) {
        return nullptr;
      }
      const std::uint64_t left = end_ - at;
      const std::size_t want = left < window_size_ ? static_cast<std::size_t>(left) : window_size_;
      if (window_.size() < want) {
        // A small journal gets a window of its own size.
        window_.resize(end_ < window_size_ ? static_cast<std::size_t>(end_) : window_size_);
      }
      const std::int64_t got = files_.read_at(file_, at, window_.data(), want);
      if (got < static_cast<std::int64_t>(size)) {
        filled_ = 0;
        return nullptr;
      }
      start_ = at;
      filled_ = static_cast<std::size_t>(got);
    }
    return window_.data() + (at - start_);
  }

 private:
  const FileLayer& files_;
  FileHandle file_;
  std::uint64_t end_;
  std::size_t window_size_;
  std::vector<unsigned char> window_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

#endif  // JOURNAL_WINDOW_READER_H_
