/*
 * Makes renumbered copies of base files and puts them on the disk without writing over a file. The
 * text part walks the bytes line by line, checks that each record still holds its old numbers, and
 * splices new digits between stretches copied unchanged. The disk part works in steps:
 * make_copy_folders first, then write_copy_aside for each copy under a temporary name, and last
 * put_copies_in_place, which flushes the data before it renames.
 */
#include "textcheck/renumber.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "game/base_file_list.h"
#include "game/record_reader.h"
#include "platform/durable_file.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "text/characters.h"

namespace {

// A number of a string id as scan_hex reads it with a width of 8: where its
// sign and 0x begin, where its digits lie, and its value.
struct NumberField {
  std::size_t begin;
  std::size_t digits_begin;
  std::size_t digits_end;
  std::uint32_t value;
  bool negative;
};

constexpr std::size_t FIELD_WIDTH = 8;

// Leaves at behind the field, so that the next call goes on from there. Blanks in front do not
// count towards the width, but a sign and 0x do. In 0000000010 the first field ends after eight
// zeros, and the next call reads 10 as a number of its own.
bool read_field(std::string_view bytes, std::size_t& at, NumberField& field) {
  while (at < bytes.size() && is_blank(bytes[at])) {
    ++at;
  }
  const std::size_t field_end = std::min(bytes.size(), at + FIELD_WIDTH);
  field.begin = at;
  field.negative = false;
  if (at < field_end && (bytes[at] == '+' || bytes[at] == '-')) {
    field.negative = bytes[at] == '-';
    ++at;
  }
  if (at + 1 < field_end && bytes[at] == '0' && (bytes[at + 1] == 'x' || bytes[at + 1] == 'X')) {
    at += 2;
  }
  field.digits_begin = at;
  std::uint32_t number = 0;
  for (; at < field_end && is_hex_digit(bytes[at]); ++at) {
    // The width allows at most eight digits, so no bit is shifted out of the 32.
    number = (number << 4) | hex_digit_value(bytes[at]);
  }
  field.digits_end = at;
  // A minus sign wraps around: -1 gives FFFFFFFF.
  field.value = field.negative ? 0u - number : number;
  // A sign or 0x with no digit behind it is not a number.
  return at > field.digits_begin;
}

// Both numbers of the string id whose section begins at at.
bool read_fields(std::string_view bytes, std::size_t at, NumberField (&fields)[2]) {
  return read_field(bytes, at, fields[0]) && read_field(bytes, at, fields[1]);
}

// The digits of value, at least width of them, in the letter case asked for.
std::string hex_digits(std::uint32_t value, std::size_t width, bool lower_case) {
  const char* digits = lower_case ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string text;
  // The lowest digit comes first, so each goes in at the front. The loop runs at least once, which
  // gives zero its one digit. For 1A0 a width of 2 gives 1A0, and a width of 8 gives 000001A0.
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < width) {
    text.insert(0, width - text.size(), '0');
  }
  return text;
}

// The field written anew for value: its sign and 0x kept where they still
// fit in the width and leave the value as it is.
std::string new_field(std::string_view bytes, const NumberField& field, std::uint32_t value,
                      bool lower_case) {
  const std::string digits = hex_digits(value, field.digits_end - field.digits_begin, lower_case);
  std::string_view prefix = bytes.substr(field.begin, field.digits_begin - field.begin);
  // A minus sign would change the value, so the whole prefix goes, 0x included. For 0x000010 and
  // the new value 12345678, two characters and eight digits exceed the width; a reader would cut
  // the number off, so 0x is dropped.
  if (field.negative || prefix.size() + digits.size() > FIELD_WIDTH) {
    prefix = {};
  }
  return std::string(prefix) + digits;
}

// The line that begins where the line_number-th begins, counted from 1 and
// from at, the start of line line_at; npos when the bytes end before.
std::size_t line_start(std::string_view bytes, std::size_t at, std::int32_t& line_at,
                       std::int32_t line_number) {
  // Only line feeds are counted, so both kinds of line end give the same numbers. line_at moves
  // along with at, and the next search goes on from there.
  while (line_at < line_number) {
    const std::size_t line_feed = bytes.find('\n', at);
    if (line_feed == std::string_view::npos) {
      return std::string_view::npos;
    }
    at = line_feed + 1;
    ++line_at;
  }
  return at;
}

bool has_letters(std::string_view digits, char first, char last) {
  return std::any_of(digits.begin(), digits.end(),
                     [first, last](char c) { return c >= first && c <= last; });
}

}  // namespace

std::string renumbered_base_file(std::string_view bytes, const std::vector<NewNumbers>& records,
                                 int& renumbered) {
  renumbered = 0;
  std::string copy;
  copy.reserve(bytes.size());
  std::size_t copied = 0;
  std::size_t at = 0;
  std::int32_t line_at = 1;
  const std::string_view marker = RECORD_MARKERS[STRING_ID_SECTION];
  for (const NewNumbers& record : records) {
    // The walk only goes forward, so a record from a line already passed can't be reached any
    // more.
    if (record.marker_line < line_at) {
      continue;
    }
    at = line_start(bytes, at, line_at, record.marker_line);
    if (at == std::string_view::npos) {
      break;
    }
    NumberField fields[2];
    // The order of these tests matters: the fields hold values only once read_fields has
    // succeeded. A record with other numbers than expected stays untouched.
    if (bytes.substr(at, marker.size()) != marker ||
        !read_fields(bytes, at + marker.size(), fields) ||
        fields[0].value != record.string_offset || fields[1].value != record.slot_length) {
      continue;
    }
    const std::string_view old_digits =
        bytes.substr(fields[0].digits_begin, fields[1].digits_end - fields[0].digits_begin);
    // Both numbers decide the case together: 10 0000000b is written in lower case throughout.
    // Digits without letters, or with letters of both cases, give upper case.
    const bool lower_case = has_letters(old_digits, 'a', 'f') && !has_letters(old_digits, 'A', 'F');
    copy.append(bytes.substr(copied, fields[0].begin - copied));
    copy += new_field(bytes, fields[0], record.new_offset, lower_case);
    copy.append(bytes.substr(fields[0].digits_end, fields[1].begin - fields[0].digits_end));
    copy += new_field(bytes, fields[1], record.new_length, lower_case);
    // Everything before copied is already in the copy, in its old or new form. The next record, or
    // the append after the loop, takes up the bytes from here.
    copied = fields[1].digits_end;
    ++renumbered;
  }
  copy.append(bytes.substr(copied));
  return copy;
}

bool read_base_file_bytes(const FileLayer& files, const std::string& name, std::string& bytes) {
  const FileHandle file = files.open_for_reading(name);
  if (file == INVALID_FILE_HANDLE) {
    return false;
  }
  bytes.clear();
  char piece[0x10000];
  std::int64_t read = 0;
  // The number of bytes read so far is also the next offset. Zero means the end and a negative
  // result a failure, in which case bytes keeps the part read.
  while ((read = files.read_at(file, bytes.size(), piece, sizeof piece)) > 0) {
    bytes.append(piece, static_cast<std::size_t>(read));
  }
  files.close(file);
  return read == 0;
}

std::string copy_folder(const std::string& folder) {
  return (std::filesystem::path(folder) / BASE_FILE_FOLDER).string();
}

std::string copy_path(const std::string& folder, const std::string& file_name) {
  return (std::filesystem::path(folder) / BASE_FILE_FOLDER / file_name).string();
}

bool is_game_folder(const std::string& folder) {
  std::error_code error;
  // Compares the folders themselves and not their spelling. A folder that can't be looked up, such
  // as one not made yet, counts as a different one.
  return std::filesystem::equivalent(folder, ".", error) && !error;
}

bool is_game_base_folder(const std::string& folder) {
  std::error_code error;
  return std::filesystem::equivalent(folder, BASE_FILE_FOLDER, error) && !error;
}

bool make_copy_folders(const std::string& folder) {
  // The outer folder must come first, as r is made inside it. A folder that is already there is no
  // failure.
  return make_folder(folder) != MakeFolderResult::Failed &&
         make_folder(copy_folder(folder)) != MakeFolderResult::Failed;
}

bool write_copy_aside(const std::string& folder, const std::string& file_name,
                      const std::string& bytes, CopyAside& copy) {
  copy.path = copy_path(folder, file_name);
  copy.temporary = copy.path + ".new";
  // Tries .new, then .new0 to .new99, and gives up when all of them are taken.
  for (int tries = 0; name_exists(copy.temporary); ++tries) {
    if (tries == 100) {
      return false;
    }
    copy.temporary = copy.path + ".new" + std::to_string(tries);
  }
  const FileHandle file = create_file(copy.temporary);
  if (file == INVALID_FILE_HANDLE) {
    return false;
  }
  const bool written =
      write_file(file, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
  close_file(file);
  // A short write counts as a failure, and the partial file must not stay behind.
  if (!written) {
    remove_file(copy.temporary);
  }
  return written;
}

std::size_t put_copies_in_place(const std::vector<CopyAside>& copies) {
  std::vector<std::string> written;
  written.reserve(copies.size());
  for (const CopyAside& copy : copies) {
    written.push_back(copy.temporary);
  }
  std::size_t placed = 0;
  if (flush_files_data(written)) {
    // Stops at the first copy that can't take its name, so those placed are always the first ones.
    // If the second of three names is taken, placed is 1 and the last two temporary files are
    // removed.
    while (placed < copies.size() && !name_exists(copies[placed].path) &&
           rename_file(copies[placed].temporary, copies[placed].path)) {
      ++placed;
    }
  }
  // Only the folder of the first copy is flushed, so all copies passed in must lie in one folder.
  if (placed > 0 && !flush_folder_of(copies.front().path)) {
    placed = 0;
  }
  remove_copies_aside(copies, placed);
  return placed;
}

void remove_copies_aside(const std::vector<CopyAside>& copies, std::size_t first) {
  for (std::size_t i = first; i < copies.size(); ++i) {
    remove_file(copies[i].temporary);
  }
}
