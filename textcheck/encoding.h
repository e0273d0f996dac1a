// What the bytes of a base file tell of how it was saved: textpatch reads one
// byte as one letter, in the code page of pltab.txt, but an editor may have
// saved the file as UTF-16 ("Unicode") or UTF-8.
#ifndef TEXTCHECK_ENCODING_H_
#define TEXTCHECK_ENCODING_H_

#include <cstddef>
#include <string_view>

// How much of a file's start looks_like_utf16 needs.
constexpr std::size_t UTF16_SAMPLE_SIZE = 256;

// Whether a file that begins with these bytes is UTF-16: they begin with its
// byte order mark, or at least half of their pairs of bytes hold a zero byte
// on the same side and another byte on the other, as letters of a code page
// below 0x100 do in UTF-16. A text file of one byte a letter holds no zero bytes.
bool looks_like_utf16(std::string_view file_start);

// What an editor that saves as UTF-8 may put in front of the first line.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The size of the UTF-8 sequence of two to four bytes that begins at text[at],
// or 0 when none does there.
std::size_t utf8_sequence_size(std::string_view text, std::size_t at);

#endif  // TEXTCHECK_ENCODING_H_
