// What the character table makes of a translation: findings on the table
// itself, and on the bytes of a text that it leaves as they are.
#ifndef TEXTCHECK_CHAR_TABLE_CHECK_H_
#define TEXTCHECK_CHAR_TABLE_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "game/char_table.h"

// Reports rows that are overlong, missing, or that turn bytes into zero bytes.
void check_char_table(const CharTableLoad& load);

// Reports the bytes from 0x80 up of a text, as read, that the table does not
// convert.
void check_unconverted_bytes(std::string_view raw_text, const std::string& path, std::int32_t line);

#endif  // TEXTCHECK_CHAR_TABLE_CHECK_H_
