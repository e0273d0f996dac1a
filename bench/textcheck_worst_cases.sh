#!/usr/bin/env bash
# Times textcheck on the inputs whose output, time or memory once grew with the
# square of the input or with the bytes of a slot or an entry:
#   - 10,000 records that all name the same slot (one copy-pasted [String_ID]
#     line), which overlap each other pair by pair;
#   - textcheck --verify over one slot of 32 MiB whose part file holds bytes
#     that alternate between matching and not;
#   - textcheck --renumber over one entry of 120 MiB of short texts in slots
#     of 16 bytes, 1,000 records whose texts moved;
#   - the same over 120 MiB of 30 0D pairs, with 1,000 texts at its end;
#   - 50,000 records of "OK" whose texts moved, over 50,000 slots of "OK".
# Prints wall and CPU seconds, peak memory and the size of the output.
#   bench/textcheck_worst_cases.sh
# Needs GNU time (Debian: apt-get install time) and python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target textcheck >/dev/null
textcheck="$root/build/release/textcheck/textcheck"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/textcheck-worst.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make_archive FOLDER RECORDS SLOT_LENGTH: entry 0's data from sector 1 on,
# every record naming slot 0 of that length, the part file filled with bytes
# that alternate between 0x00 and 0xFF.
make_archive() {
  python3 - "$@" <<'PY'
import os, struct, sys
folder, records, slot_length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(os.path.join(folder, "r"))
entries = 0x20
directory = struct.pack("<I", entries) + b"".join(struct.pack("<I", i) for i in range(entries))
directory += b"".join(struct.pack("<IIII", i, 1 if i == 0 else 0, 0, 0) for i in range(entries))
data = bytes([0x00, 0xFF]) * ((slot_length + 2048) // 2)
with open(os.path.join(folder, "bigfile.000"), "wb") as part:
    part.write(directory.ljust(2048, b"\0") + data)
with open(os.path.join(folder, "pltab.txt"), "wb") as table:
    table.write(b"abc\nabc\n")
record = b"[EngText]Exit\n[RusText]Zamknij\n[String_ID]00000000 %08X\n[>>>]\n" % slot_length
with open(os.path.join(folder, "r", "00000000.bse"), "wb") as base:
    base.write(record * records)
PY
}

measure() {  # name folder args...
  local name=$1 folder=$2
  shift 2
  (cd "$folder" && /usr/bin/time -o "$work/time.txt" -f "%e %U %S %M" "$textcheck" "$@" \
    >"$work/output.txt" 2>&1) || true
  read -r wall user system peak < <(tail -1 "$work/time.txt")
  printf '%-34s wall %6s s  user %6s s  system %6s s  peak %7s KiB  output %9s bytes, %s lines\n' \
    "$name" "$wall" "$user" "$system" "$peak" "$(wc -c <"$work/output.txt")" \
    "$(wc -l <"$work/output.txt")"
}

# make_entry_archive FOLDER KIND: entry 0's data from sector 1 on, each text 8
# bytes before the slot its record names.
make_entry_archive() {
  python3 - "$@" <<'PY'
import os, struct, sys
folder, kind = sys.argv[1], sys.argv[2]
os.makedirs(os.path.join(folder, "r"))
entries = 0x20
directory = struct.pack("<I", entries) + b"".join(struct.pack("<I", i) for i in range(entries))
directory += b"".join(struct.pack("<IIII", i, 1 if i == 0 else 0, 0, 0) for i in range(entries))
size = 120 << 20
def slot(text, length):
    return (b"\x30\x0D" + text + b"\x0D").ljust(length, b"\0")
if kind == "short":
    data = b"".join(slot(b"T%07X" % i, 16) for i in range(size // 16))
    texts = [b"T%07X" % (i * 7919 % (size // 16)) for i in range(1000)]
    at = [i * 7919 % (size // 16) * 16 for i in range(1000)]
elif kind == "pairs":
    tail = b"".join(slot(b"Text %d" % i, 16) for i in range(1000))
    data = b"\x30\x0D" * ((size - len(tail)) // 2) + tail
    texts = [b"Text %d" % i for i in range(1000)]
    at = [size - len(tail) + 16 * i for i in range(1000)]
else:
    data = slot(b"OK", 16) * 50000
    texts = [b"OK"] * 50000
    at = [16 * i for i in range(50000)]
with open(os.path.join(folder, "bigfile.000"), "wb") as part:
    part.write(directory.ljust(2048, b"\0") + data)
with open(os.path.join(folder, "pltab.txt"), "wb") as table:
    table.write(b"abc\nabc\n")
with open(os.path.join(folder, "r", "00000000.bse"), "wb") as base:
    for text, offset in zip(texts, at):
        base.write(b"[EngText]%s\n[RusText]x\n[String_ID]%08X 00000008\n[>>>]\n" % (text, offset + 8))
PY
}

make_archive "$work/one-slot" 10000 32
measure "10,000 records on one slot" "$work/one-slot"
make_archive "$work/long-slot" 1 $((32 * 1024 * 1024))
measure "--verify over a 32 MiB slot" "$work/long-slot" --verify
for kind in short pairs ok; do
  make_entry_archive "$work/entry-$kind" $kind
done
measure "--renumber, 120 MiB of short texts" "$work/entry-short" --renumber "$work/copies-short"
measure "--renumber, 120 MiB of 30 0D pairs" "$work/entry-pairs" --renumber "$work/copies-pairs"
measure "--renumber, 50,000 records of OK" "$work/entry-ok" --renumber "$work/copies-ok"
