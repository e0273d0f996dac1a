#include "blockput/block_writer.h"

#include "platform/stream_position.h"

namespace {

constexpr std::uint32_t LARGEST_POSITION = 0x7FFFFFFF;
constexpr std::uint32_t COPY_BUFFER_SIZE = 0x10000;
constexpr std::uint32_t LARGEST_CHUNK = COPY_BUFFER_SIZE - 1;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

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

}  // namespace

HexArgument parse_hex_argument(const char* text) {
  HexArgument argument = {false, false, 0};
  while (is_space(*text)) {
    ++text;
  }
  if (*text == '+' || *text == '-') {
    argument.negative = *text == '-';
    ++text;
  }
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text += 2;
  }
  for (; hex_digit_value(*text) >= 0; ++text) {
    argument.read = true;
    argument.value = (argument.value << 4) | static_cast<std::uint32_t>(hex_digit_value(*text));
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
  if (argc < 4) {
    std::printf("Usage:blockput mother_file inserted_file from_pos(HEX) [FileLen(HEX)]\n");
    return -1;
  }
  const char* mother_name = argv[1];
  const char* inserted_name = argv[2];
  std::FILE* mother = std::fopen(mother_name, "r+b");
  if (mother == nullptr) {
    return fail("Can't open input file %s\n", mother_name);
  }
  std::FILE* inserted = std::fopen(inserted_name, "rb");
  if (inserted == nullptr) {
    std::fclose(mother);
    return fail("Can't open file %s\n", inserted_name);
  }

  // Each chunk then moves in one system call each way; the streams' small
  // default buffers would split it and copy it once more.
  std::setvbuf(mother, nullptr, _IONBF, 0);
  std::setvbuf(inserted, nullptr, _IONBF, 0);

  int exit_code = 0;
  const std::int64_t inserted_length = measure_stream(inserted);
  const HexArgument position = parse_hex_argument(argv[3]);
  const HexArgument file_length = argc > 4 ? parse_hex_argument(argv[4]) : HexArgument{};
  const std::int64_t count = file_length.read ? file_length.value : inserted_length;
  if (inserted_length < 0) {
    exit_code = fail("Can't read file %s\n", inserted_name);
  } else if (position.read &&
             ((position.negative && position.value != 0) || position.value > LARGEST_POSITION)) {
    exit_code = fail("Bad position %s\n", argv[3]);
  } else if (count > 0xFFFFFFFF) {
    exit_code = fail("File %s is too large\n", inserted_name);
  } else if (count > inserted_length) {
    exit_code = fail("File %s is too short\n", inserted_name);
  } else if (!seek_stream64(mother, position.read ? position.value : 0, SEEK_SET)) {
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
