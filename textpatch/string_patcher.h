// Carries the records of one base file into the archive: each translation
// becomes the contents of its slot in the part file that holds the entry.
//
// A slot of L bytes receives 0x30, 0x0D, the decoded text, 0x0D and zero
// fill, exactly L bytes; a text that needs more than L - 3 bytes is an
// overdraft and is not written.
#ifndef TEXTPATCH_STRING_PATCHER_H_
#define TEXTPATCH_STRING_PATCHER_H_

#include <cstdint>
#include <string>

// Reads the string offset and the slot length, "%08X %08X"; false unless both are read.
bool parse_string_id(const std::string& string_id_line, std::uint32_t& string_offset,
                     std::uint32_t& slot_length);

// Fills a zeroed slot of slot_length bytes (at least 2) with 0x30, 0x0D and the
// text up to its first zero byte, {XX} escapes decoded, stopping at the slot's
// end. Gives the index after the last byte stored; the text fits only when that
// index is below slot_length, leaving room for the closing 0x0D.
std::uint64_t decode_text_into_slot(const std::string& translated_text, unsigned char* slot,
                                    std::uint32_t slot_length);

// Patches the slots of the base file name, such as r\00000012.bse. Ends the
// process with -1 when the part file can't be opened. Gives false when a slot
// could not be written.
bool patch_base_file(const std::string& name);

#endif  // TEXTPATCH_STRING_PATCHER_H_
