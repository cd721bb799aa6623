#!/usr/bin/env bash
# Runs every fuzz target of tests/fuzz (built by `make fuzz` into BUILD/fuzz)
# for SECONDS each, FUZZ_PARALLEL (2) at a time, from its seed corpus in the
# tree (read only) and what earlier runs found (BUILD/fuzz-werk/<naam>/corpus).
# A crash, a leak, a sanitizer's report or a time-out fails the run; the input
# that did it is left in BUILD/fuzz-werk/<naam>/vondsten/ (make a unit case of it).
# Usage: draai.sh BUILD SECONDS
set -uo pipefail

bouw=$(cd "$1" && pwd)
tijd=$2
parallel=${FUZZ_PARALLEL:-2}
bron=$(cd "$(dirname "$0")" && pwd)
werk=$bouw/fuzz-werk

# (Set in the environment to run otherwise, e.g. to look past a known fault.)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Targets that write files (a mosque folder) do so in memory where there is room.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

draai() {
  local naam=$1 doel=$bouw/fuzz/fuzz_$1 map=$werk/$1
  rm -rf "$map/vondsten"
  mkdir -p "$map/corpus" "$map/vondsten"
  local extra=()
  [ -f "$bron/$naam.dict" ] && extra+=("-dict=$bron/$naam.dict")
  "$doel" -max_total_time="$tijd" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$map/vondsten/" "${extra[@]}" "$map/corpus" "$bron/corpus/$naam" >"$map/log" 2>&1
  echo $? >"$map/status"
}

namen=()
for f in "$bron"/fuzz_*.cpp; do
  naam=$(basename "$f" .cpp)
  naam=${naam#fuzz_}
  if [ ! -x "$bouw/fuzz/fuzz_$naam" ]; then
    echo "fuzz: $bouw/fuzz/fuzz_$naam is not built" >&2
    exit 1
  fi
  if [ ! -d "$bron/corpus/$naam" ]; then
    echo "fuzz: no seed corpus tests/fuzz/corpus/$naam/" >&2
    exit 1
  fi
  namen+=("$naam")
done

echo "fuzz: ${namen[*]}, ${tijd} s each, $parallel at a time"
for naam in "${namen[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  draai "$naam" &
done
wait

fout=0
for naam in "${namen[@]}"; do
  map=$werk/$naam
  status=$(cat "$map/status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$map/log" | tail -1)
  if [ "$status" = 0 ]; then
    echo "fuzz_$naam: ${runs:-?} runs, no fault"
  else
    fout=1
    echo "fuzz_$naam: FAILED (exit $status) after ${runs:-?} runs; the input is in $map/vondsten/:"
    ls "$map/vondsten"
    grep -m1 -A30 -E "^==[0-9]+==ERROR|runtime error|^==[0-9]+== ERROR" "$map/log" || tail -n 40 "$map/log"
  fi
done
exit $fout
