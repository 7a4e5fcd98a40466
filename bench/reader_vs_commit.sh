#!/bin/bash
# reader_vs_commit.sh [--pairs N] [COMMIT] - the reader's speed against its
# speed at an earlier commit (726f501, before its number scanning was made
# faster, by default).
#
# Builds the benchmark of COMMIT in a scratch worktree, then runs
# readerReadsLargePicture of that build and of build/release in turn, N
# pairs (10 by default), and prints each pair's times and the median of the
# pairs' ratios: how many times faster the reader is now. Build
# build/release first (cmake --preset release && cmake --build --preset
# release). The two runs of a pair follow each other, so that a drift of the
# machine's speed touches both.
set -eu

pairs=10
commit=726f501
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) commit=$1; shift ;;
  esac
done

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
now=$top/build/release/bench/vantrel_bench
if [ ! -x "$now" ]; then
  echo "reader_vs_commit.sh: $now is missing; build the release preset first" >&2
  exit 1
fi

scratch=$(mktemp -d)
cleanup() {
  git -C "$top" worktree remove --force "$scratch/source" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
git -C "$top" worktree add --detach "$scratch/source" "$commit" > /dev/null 2>&1
cmake -S "$scratch/source" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$scratch/build" --target vantrel_bench -j "$(nproc)" > /dev/null
before=$scratch/build/bench/vantrel_bench

# The median time of three repetitions, in milliseconds.
timed() {
  "$1" --benchmark_filter='^readerReadsLargePicture$' --benchmark_repetitions=3 \
       --benchmark_report_aggregates_only=true 2> /dev/null | awk '/_median/ { print $2 }'
}

echo "pair  $commit ms  now ms  ratio"
ratios=()
for pair in $(seq "$pairs"); do
  a=$(timed "$before")
  b=$(timed "$now")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
  ratios+=("$ratio")
  printf '%4d  %9s  %6s  %s\n' "$pair" "$a" "$b" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n |
  awk '{ r[NR] = $1 } END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2;
                            printf "median of %d pairs: %.3f times as fast\n", NR, m }'
