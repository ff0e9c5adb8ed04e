#!/bin/sh
# Builds every libFuzzer target with clang and runs each one for a bounded
# time, failing when any of them finds a crash, a leak or a failed check.
#   scripts/run-fuzz.sh [seconds per target, default 60]
# The build goes to build-fuzz/ (or $PENDARA_FUZZ_BUILD); the corpus grown
# there and any findings stay in <build>/fuzz-runs/<target>/.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PENDARA_FUZZ_BUILD:-$root/build-fuzz}

# clang and its fuzzer runtime come with the tests' packages.
"$root/scripts/setup.sh" --for-tests --no-build

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPENDARA_FUZZ=ON -DPENDARA_TESTS=OFF -DPENDARA_BENCH=OFF
cmake --build "$build" --target pendara_fuzz

# Settings files are written and flushed on every input: a memory-backed
# temporary folder keeps that fast where there is one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=/dev/shm
  export TMPDIR
fi

# Leaks are looked for, whatever the environment says (CI switches them off
# for the test suite); Qt's and fontconfig's memory for the run is not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/fuzz/lsan.supp:print_suppressions=0"

targets=$(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)
if [ -z "$targets" ]; then
  echo "run-fuzz: no fuzz targets built in $build/fuzz" >&2
  exit 1
fi

failed=""
for exe in $targets; do
  name=$(basename "$exe")
  short=${name%_fuzz}
  run="$build/fuzz-runs/$name"
  mkdir -p "$run/corpus" "$run/findings"
  set -- "$run/corpus"
  [ -d "$root/fuzz/corpus/$short" ] && set -- "$@" "$root/fuzz/corpus/$short"
  [ -f "$root/fuzz/$short.dict" ] && set -- "$@" "-dict=$root/fuzz/$short.dict"
  # Extra libFuzzer flags of a target, one a line.
  if [ -f "$root/fuzz/$short.options" ]; then
    while IFS= read -r option; do
      case "$option" in ''|'#'*) ;; *) set -- "$@" "$option" ;; esac
    done < "$root/fuzz/$short.options"
  fi
  echo "run-fuzz: $name for ${seconds}s"
  if "$exe" "$@" -max_total_time="$seconds" -artifact_prefix="$run/findings/" \
      -print_final_stats=1 >"$run/log.txt" 2>&1; then
    tail -n 12 "$run/log.txt" | grep -E '^(stat::number_of_executed_units|Done)' || true
  else
    echo "run-fuzz: $name FAILED; see $run/log.txt and $run/findings/" >&2
    tail -n 40 "$run/log.txt" >&2
    failed="$failed $name"
  fi
done

if [ -n "$failed" ]; then
  echo "run-fuzz: findings in:$failed" >&2
  exit 1
fi
echo "run-fuzz: no findings"
