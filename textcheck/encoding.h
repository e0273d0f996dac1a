// What the bytes of a base file tell of how it was saved: textpatch reads one
// byte as one letter, in the code page of pltab.txt, but an editor may have
// saved the file as UTF-16 ("Unicode") or UTF-8.
#ifndef TEXTCHECK_ENCODING_H_
#define TEXTCHECK_ENCODING_H_

#include <cstddef>
#include <cstdint>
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

// Bytes read as UTF-8 a piece at a time: a sequence may begin in one piece
// and end in the next.
struct Utf8Reading {
  std::uint64_t sequences = 0;  // well-formed, of two to four bytes
  // Some byte from 0x80 up stands in no well-formed sequence: overlong, a
  // surrogate, beyond U+10FFFF, cut off, or no sequence at all.
  bool ill_formed = false;
  // Of the sequence that the last piece began and did not end: the bytes it
  // still needs, and the range the next of them lies in.
  unsigned needed = 0;
  unsigned char next_lowest = 0x80;
  unsigned char next_highest = 0xBF;
};

void read_utf8(Utf8Reading& reading, std::string_view piece);

// Whether the bytes read are UTF-8 with a letter beyond ASCII: each byte from
// 0x80 up stands in a well-formed sequence, the last one ended, and there is
// at least one. A code page of one byte a letter may give a pair of letters
// that reads as UTF-8, but hardly every letter of a file.
bool reads_as_utf8(const Utf8Reading& reading);

// Whether a byte from 0x80 up is a letter in some Windows code page from 1250
// to 1258. The others, such as the quotation marks, dashes and the no-break
// space, are punctuation and signs in all of them, and tell nothing of which
// code page a text is in.
bool may_be_letter(unsigned char byte);

#endif  // TEXTCHECK_ENCODING_H_
