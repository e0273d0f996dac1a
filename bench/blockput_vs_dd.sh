#!/usr/bin/env bash
# Times blockput writing a 1 GiB block into a 1 GiB mother file against
# dd bs=64K conv=notrunc doing the same, and shows each one's peak memory.
# Needs hyperfine and GNU time (Debian: apt-get install hyperfine time).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target blockput >/dev/null
blockput="$root/build/release/blockput/blockput"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/blockput-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 1G /dev/urandom > inserted
head -c 1G /dev/urandom > mother
sync

# Each timed run starts with no dirty pages left by the one before it.
hyperfine -N --warmup 2 --runs 10 --prepare sync \
  -n blockput "$blockput mother inserted 0" \
  -n dd "dd if=inserted of=mother bs=64K conv=notrunc status=none"

for tool in blockput dd; do
  if [ "$tool" = blockput ]; then
    command=("$blockput" mother inserted 0)
  else
    command=(dd if=inserted of=mother bs=64K conv=notrunc status=none)
  fi
  /usr/bin/time -f "$tool: peak memory %M KiB" "${command[@]}"
done
cmp -s inserted mother && echo "mother file holds the block"
