# What the textpatch benchmarks share; sourced by them after they set work, the
# folder for their temporary files.

# The median of a column (the first unless given) of the lines read.
median() {
  local column=${1:-1}
  sort -g -k "$column" | awk -v column="$column" '{ v[NR] = $column }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One run in the folder: appends "wall user system peak_KiB" to the file.
timed_run() {
  local folder=$1 figures=$2
  shift 2
  sync
  local start end
  start=$(date +%s%N)
  (cd "$folder" && /usr/bin/time -o "$work/time.txt" -f "%U %S %M" "$@" >/dev/null)
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(cat "$work/time.txt")" | awk '{ print $1 / 1e6, $2, $3, $4 }' >>"$figures"
}

# The instructions that callgrind counts for a whole run, and per byte of base files.
instructions_per_byte() {
  local folder=$1 bytes=$2
  shift 2
  (cd "$folder" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) |
    awk -v bytes="$bytes" '/Collected :/ { printf "%s instructions, %.2f a byte", $NF, $NF / bytes }'
}
