// Text files read the way Windows text streams read them, on every system:
// a CR LF pair reads as one LF (any other CR stays), and a byte 0x1A ends the
// file. A failed read counts as the end of the file.
#ifndef PLATFORM_TEXT_FILE_H_
#define PLATFORM_TEXT_FILE_H_

#include <istream>
#include <streambuf>
#include <string>

#include "platform/file_io.h"

class TextModeBuffer : public std::streambuf {
 public:
  TextModeBuffer() = default;
  TextModeBuffer(const TextModeBuffer&) = delete;
  TextModeBuffer& operator=(const TextModeBuffer&) = delete;
  ~TextModeBuffer() override;

  bool open(const std::string& path);
  void close();

 protected:
  int_type underflow() override;

 private:
  static constexpr std::size_t CHUNK_SIZE = 16384;

  FileHandle file_ = INVALID_FILE_HANDLE;
  bool ended_ = false;
  // A CR that closed the last raw chunk: whether it stays depends on the next byte.
  bool cr_held_ = false;
  char raw_[CHUNK_SIZE];
  char text_[CHUNK_SIZE + 1];
};

// An input stream over a text file; in its failed state when the file can't be opened.
class TextInputFile : public std::istream {
 public:
  explicit TextInputFile(const std::string& path);

  void close() { buffer_.close(); }

 private:
  TextModeBuffer buffer_;
};

#endif  // PLATFORM_TEXT_FILE_H_
