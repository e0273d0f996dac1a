// Every message textpatch shows, in the order of the guide's catalogue
// (docs/guide.md, section 7). Each is a printf format, in sight of the
// compilers so that they check it at every printf-like call; the pieces that
// are put together with other text say so.
#ifndef TEXTPATCH_MESSAGES_H_
#define TEXTPATCH_MESSAGES_H_

#include <cinttypes>
#include <string>

// A run's lines, one a base file.

// "File NAME\t Ok\n", put together from its two pieces on the run's fast path.
constexpr char FILE_DONE_HEAD[] = "File ";
constexpr char FILE_DONE_TAIL[] = "\t Ok\n";
constexpr char CANT_OPEN_BASE_FILE[] = "Can't open base file %s\n";

// The run's other messages.

constexpr char CANT_OPEN_DIR_FILE[] = "Can't open dir file %s\n";
// On standard error after a run's CANT_OPEN_DIR_FILE, which scripts read as it
// has always been; the undo's only line.
constexpr char NOT_THE_GAME_FOLDER[] =
    "There is no %s here: this does not look like the game folder\n";
constexpr char OVERDRAFT[] = "Overdraft!!! by %d\n%.*s\n%s\n";
// No line end: the next message follows on the same line, as it always has.
constexpr char BAD_STRING_ID[] = "Error string id parameters parsing\nLine %d";
constexpr char NO_DIR_ENTRY[] = "No dir entry for base file %s\n";
constexpr char SLOT_OVER_DIRECTORY[] =
    "Slot %08X %08X of base file %s would overwrite the archive directory\n";
constexpr char SLOT_OUTSIDE_PART_FILE[] = "Slot %08X %08X of base file %s lies outside file %s\n";
constexpr char CANT_WRITE_FILE[] = "Can't write file %s\n";
constexpr char CANT_CREATE_FILE[] = "Can't create file %s\n";
constexpr char CANT_OPEN_CHAR_TABLE[] = "Can't open char_tab file %s\nCan't open charTab\n";
constexpr char DIR_FILE_IN_USE[] = "Can't open dir file %s: another program is using it\n";
constexpr char CANT_READ_DIR_FILE[] = "Can't read dir file %s\n";
// "textpatch: can't write to standard output" is platform/standard_output's,
// which every program shares.
constexpr char FOLDER_BUSY[] = "Another textpatch is working in this folder\n";
constexpr char CANT_OPEN_FILE[] = "Can't open file %s\n";
constexpr char JOURNAL_DAMAGED[] =
    "textpatch.undo is damaged at byte %" PRIu64 ": %" PRIu64 " slots have no originals there\n";
constexpr char NOTHING_WRITTEN[] =
    "Nothing was written; textpatch --undo --salvage gives back what it can\n";
constexpr char RUN_STOPS_AT_DAMAGE[] =
    "textpatch.undo is damaged at byte %" PRIu64 ": the run stops here\n";

// --undo's messages.

constexpr char NOTHING_TO_UNDO[] = "Nothing to undo\n";
constexpr char GAVE_BACK[] = "Gave back %" PRIu64 " bytes in %" PRIu64 " slots\n";
// A slot as the undo names it, by where it begins in its part file; the %s of
// the slot messages below.
constexpr char SLOT_OF_PART_FILE[] = "Slot %08" PRIX64 " of file %s";
constexpr char SLOT_CHANGED[] = "%s was changed since textpatch wrote it: left as it is\n";
constexpr char NOTHING_GIVEN_BACK_BUT_CHANGED[] =
    "Nothing was given back; textpatch --undo --keep-changed gives back the rest and leaves "
    "those slots as they are\n";
constexpr char NOTHING_GIVEN_BACK[] = "Nothing was given back\n";
constexpr char SLOT_PAST_END[] = "%s lies past the end of the file: left as it is\n";
constexpr char NOTHING_GIVEN_BACK_DAMAGED[] =
    "Nothing was given back; textpatch --undo --salvage gives back what it can\n";
constexpr char SALVAGE_LEFT_SLOTS[] =
    "%" PRIu64 " slots could not be given back: textpatch.undo is kept as textpatch.undo.damaged\n";
constexpr char SALVAGE_COPY_KEPT[] =
    "%s is kept from a salvage that could not give back every slot\n";
constexpr char NOT_EVERYTHING_GIVEN_BACK[] =
    "Not everything was given back: textpatch.undo is kept for textpatch --undo\n";
constexpr char CANT_READ_RECORD[] = "Can't read the record of %s in textpatch.undo\n";

// The usage and option errors.

constexpr char USAGE[] =
    "Usage: textpatch [--undo [--keep-changed] [--salvage]] [--help] [--version]\n"
    "\n"
    "Run in the game folder, puts the translation of the base files r\\*.bse into\n"
    "the part files, keeping what it overwrites in textpatch.undo.\n"
    "\n"
    "  --undo          give back everything that textpatch runs changed\n"
    "  --keep-changed  with --undo: leave slots that something else changed as they are\n"
    "  --salvage       with --undo: give back what a damaged journal still can\n"
    "  --help          print this text\n"
    "  --version       print the version\n";
constexpr char VERSION_LINE[] = "textpatch %s\n";
// The command line refused, before the usage. The problem is the word as it
// was typed, with the pieces below after it; they are not formats.
constexpr char REFUSAL[] = "textpatch: %s\n";
constexpr char IS_NOT_AN_OPTION[] = " is not an option";
constexpr char DID_YOU_MEAN_UNDO[] = "; did you mean --undo?";
constexpr char GOES_WITH_UNDO[] = " goes with --undo";

// The message as printf prints it, for one that must go out in one piece with
// others.
[[gnu::format(printf, 1, 2)]] std::string message_line(const char* format, ...);

#endif  // TEXTPATCH_MESSAGES_H_
