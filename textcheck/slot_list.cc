/*
 * Prints the slot table as CSV on standard output: the head row, then a row for each call, with
 * the base file's path quoted where CSV needs it.
 */
#include "textcheck/slot_list.h"

#include <cstdio>

namespace {

const char* status_word(SlotFate fate) {
  switch (fate) {
    case SlotFate::Short:
      return "short";
    case SlotFate::Overdraft:
      return "overdraft";
    case SlotFate::OverDirectory:
      return "directory";
    case SlotFate::Outside:
      return "outside";
    case SlotFate::BadStringId:
    case SlotFate::ToWrite:
      break;
  }
  return "ok";
}

// A field with a comma, a quote or a line break is put in quotes and its own quotes are doubled:
// a"b becomes "a""b".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

}  // namespace

void print_slot_list_head() {
  std::printf("file,line,part_file,position,slot_length,bytes_used,bytes_free,status,holds\r\n");
}

void list_slot(const std::string& path, std::int32_t line, const std::string& part_name,
               const SlotPlan& plan, std::uint64_t bytes_used, const char* holds) {
  // Both sides are made signed before the subtraction, so an overdraft shows as a negative number:
  // a slot of 8 bytes with 16 used gives -8.
  const long long bytes_free =
      static_cast<long long>(plan.slot_length) - static_cast<long long>(bytes_used);
  std::printf(
      "%s,%d,%s,%llu,%u,%llu,%lld,%s,%s\r\n", csv_field(path).c_str(), static_cast<int>(line),
      part_name.c_str(), static_cast<unsigned long long>(plan.position), plan.slot_length,
      static_cast<unsigned long long>(bytes_used), bytes_free, status_word(plan.fate), holds);
}
