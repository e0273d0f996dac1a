/*
 * Fills a stream buffer chunk by chunk: underflow reads into raw_, writes the translated bytes to
 * text_ and shows them through the get area. After close, or once the end is met, it gives end of
 * file without another read.
 */
#include "platform/text_file.h"

#include <cstring>

namespace {

constexpr char END_OF_TEXT = 0x1A;

}  // namespace

TextModeBuffer::~TextModeBuffer() {
  close();
}

bool TextModeBuffer::open(const std::string& path) {
  close();
  file_ = open_file_for_reading(path);
  if (file_ == INVALID_FILE_HANDLE) {
    return false;
  }
  if (!is_regular_file(file_)) {
    close();
    return false;
  }
  ended_ = false;
  cr_held_ = false;
  setg(text_, text_, text_);
  return true;
}

void TextModeBuffer::close() {
  if (file_ != INVALID_FILE_HANDLE) {
    close_file(file_);
    file_ = INVALID_FILE_HANDLE;
  }
  ended_ = true;
  cr_held_ = false;
  setg(text_, text_, text_);
}

TextModeBuffer::int_type TextModeBuffer::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  std::size_t length = 0;
  // A chunk may yield no text, such as one holding just a CR, so reading goes on until there is a
  // byte to give.
  while (length == 0 && !ended_) {
    const std::int64_t got = read_file(file_, raw_, CHUNK_SIZE);
    const std::size_t raw_length = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (raw_length == 0) {
      ended_ = true;
    }
    std::size_t i = 0;
    if (cr_held_) {
      cr_held_ = false;
      if (raw_length > 0 && raw_[0] == '\n') {
        text_[length++] = '\n';
        i = 1;
      } else {
        // The held CR comes on top of a full chunk, which is why text_ has one byte more than
        // raw_.
        text_[length++] = '\r';
      }
    }
    // Nothing from an end-of-text byte on is read.
    const auto* end_of_text =
        static_cast<const char*>(std::memchr(raw_ + i, END_OF_TEXT, raw_length - i));
    const std::size_t limit =
        end_of_text != nullptr ? static_cast<std::size_t>(end_of_text - raw_) : raw_length;
    while (i < limit) {
      const auto* cr = static_cast<const char*>(std::memchr(raw_ + i, '\r', limit - i));
      const std::size_t run_end = cr != nullptr ? static_cast<std::size_t>(cr - raw_) : limit;
      std::memcpy(text_ + length, raw_ + i, run_end - i);
      length += run_end - i;
      i = run_end;
      if (i == limit) {
        break;
      }
      // Compared with raw_length, not limit: a CR just before an end-of-text byte has its next
      // byte here and is kept at once.
      if (i + 1 == raw_length) {
        cr_held_ = true;
        break;
      }
      if (raw_[i + 1] == '\n') {
        // Steps over the CR so that the LF is copied below; a lone CR is copied itself.
        ++i;
      }
      text_[length++] = raw_[i++];
    }
    if (end_of_text != nullptr) {
      ended_ = true;
    }
  }
  setg(text_, text_, text_ + length);
  return length == 0 ? traits_type::eof() : traits_type::to_int_type(text_[0]);
}

TextInputFile::TextInputFile(const std::string& path) : std::istream(nullptr) {
  // buffer_ is built after the istream base, so it can only be attached here. rdbuf also clears
  // the error state that the null buffer set.
  rdbuf(&buffer_);
  if (!buffer_.open(path)) {
    setstate(std::ios::failbit);
  }
}
