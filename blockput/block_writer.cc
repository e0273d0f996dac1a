#include "blockput/block_writer.h"

#include "platform/standard_output.h"
#include "platform/stream_file.h"
#include "platform/stream_position.h"
#include "text/characters.h"

namespace {

constexpr std::uint32_t LARGEST_POSITION = 0x7FFFFFFF;
constexpr std::uint32_t COPY_BUFFER_SIZE = 0x10000;
constexpr std::uint32_t LARGEST_CHUNK = COPY_BUFFER_SIZE - 1;

// The inserted file's length, or -1 when it can't be measured.
std::int64_t measure_stream(std::FILE* stream) {
  if (!seek_stream64(stream, 0, SEEK_END)) {
    return -1;
  }
  const std::int64_t length = stream_position64(stream);
  if (!seek_stream64(stream, 0, SEEK_SET)) {
    return -1;
  }
  return length;
}

int fail(const char* format, const char* name) {
  std::printf(format, name);
  return -1;
}

// A number the user can have meant: digits that fit 32 bits, and no minus sign
// before anything but zero.
bool is_plain_number(const HexArgument& argument) {
  return argument.read && !argument.too_large && (!argument.negative || argument.value == 0);
}

// Nothing is written from one file into itself, nor from anything but a
// regular file; and a FIFO or socket is not a file to write a block into.
int check_files(std::FILE* mother, std::FILE* inserted, const char* mother_name,
                const char* inserted_name) {
  const StreamFileKind mother_kind = stream_file_kind(mother);
  if (mother_kind == StreamFileKind::Fifo || mother_kind == StreamFileKind::Socket ||
      mother_kind == StreamFileKind::Unknown) {
    return fail("Can't open input file %s\n", mother_name);
  }
  if (stream_file_kind(inserted) != StreamFileKind::Regular) {
    return fail("Can't open file %s\n", inserted_name);
  }
  if (streams_share_file(mother, inserted)) {
    return fail("Can't insert file %s into itself\n", inserted_name);
  }
  return 0;
}

int write_block(int argc, char** argv) {
  if (argc < 4) {
    std::printf("Usage:blockput mother_file inserted_file from_pos(HEX) [FileLen(HEX)]\n");
    return -1;
  }
  const char* mother_name = argv[1];
  const char* inserted_name = argv[2];
  std::FILE* mother = open_stream_at_once(mother_name, "r+b");
  if (mother == nullptr) {
    return fail("Can't open input file %s\n", mother_name);
  }
  std::FILE* inserted = open_stream_at_once(inserted_name, "rb");
  if (inserted == nullptr) {
    std::fclose(mother);
    return fail("Can't open file %s\n", inserted_name);
  }
  if (check_files(mother, inserted, mother_name, inserted_name) != 0) {
    std::fclose(inserted);
    std::fclose(mother);
    return -1;
  }

  // Each chunk then moves in one system call each way; the streams' small
  // default buffers would split it and copy it once more.
  std::setvbuf(mother, nullptr, _IONBF, 0);
  std::setvbuf(inserted, nullptr, _IONBF, 0);

  int exit_code = 0;
  const std::int64_t inserted_length = measure_stream(inserted);
  const HexArgument position = parse_hex_argument(argv[3]);
  const bool has_length = argc > 4;
  const HexArgument file_length = has_length ? parse_hex_argument(argv[4]) : HexArgument{};
  const std::int64_t count = has_length ? file_length.value : inserted_length;
  if (inserted_length < 0) {
    exit_code = fail("Can't read file %s\n", inserted_name);
  } else if (!is_plain_number(position) || position.value > LARGEST_POSITION) {
    exit_code = fail("Bad position %s\n", argv[3]);
  } else if (has_length && !is_plain_number(file_length)) {
    exit_code = fail("Bad length %s\n", argv[4]);
  } else if (count > 0xFFFFFFFF) {
    exit_code = fail("File %s is too large\n", inserted_name);
  } else if (count > inserted_length) {
    exit_code = fail("File %s is too short\n", inserted_name);
  } else if (!seek_stream64(mother, position.value, SEEK_SET)) {
    exit_code = fail("Can't write file %s\n", mother_name);
  } else {
    const CopyResult copied = copy_block(inserted, mother, static_cast<std::uint32_t>(count));
    if (copied == CopyResult::ReadFailed) {
      exit_code = fail("Can't read file %s\n", inserted_name);
    } else if (copied == CopyResult::WriteFailed) {
      exit_code = fail("Can't write file %s\n", mother_name);
    }
  }
  std::fclose(inserted);
  // A close that fails is a failed write as well.
  if (std::fclose(mother) != 0 && exit_code == 0) {
    exit_code = fail("Can't write file %s\n", mother_name);
  }
  return exit_code;
}

}  // namespace

HexArgument parse_hex_argument(const char* text) {
  HexArgument argument = {false, false, false, 0};
  while (is_blank(*text)) {
    ++text;
  }
  if (*text == '+' || *text == '-') {
    argument.negative = *text == '-';
    ++text;
  }
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text += 2;
  }
  for (; is_hex_digit(*text); ++text) {
    argument.read = true;
    if ((argument.value >> 28) != 0) {
      argument.too_large = true;
    }
    argument.value = (argument.value << 4) | hex_digit_value(*text);
  }
  if (argument.negative) {
    argument.value = 0u - argument.value;
  }
  return argument;
}

CopyResult copy_block(std::FILE* source, std::FILE* destination, std::uint32_t count) {
  static char buffer[COPY_BUFFER_SIZE];
  while (count > 0) {
    const std::uint32_t chunk = count < LARGEST_CHUNK ? count : LARGEST_CHUNK;
    count -= chunk;
    if (std::fread(buffer, 1, chunk, source) != chunk) {
      return CopyResult::ReadFailed;
    }
    if (std::fwrite(buffer, 1, chunk, destination) != chunk) {
      return CopyResult::WriteFailed;
    }
  }
  return CopyResult::Copied;
}

int run_blockput(int argc, char** argv) {
  const int exit_code = write_block(argc, argv);
  // A message that never reached the user is a failure of its own, told where
  // it can still be seen.
  return standard_output_lost("blockput") ? -1 : exit_code;
}
