#!/bin/bash
# reader_vs_commit.sh [--pairs N] [--times T] [--instructions] [COMMIT] - the reader's speed
# on each kind of picture against its speed at an earlier commit (726f501,
# before its number scanning was made faster, by default).
#
# Compiles bench/reader_kinds.cpp twice, with the same command, against the
# reader of COMMIT and against the reader of the working tree, and writes
# one picture of each kind: four-decimal coordinates like the bundled
# pictures', the benchmarks' mixed picture, integers only, long fractions
# and exponents (about 12 MB each). Then N pairs (10 by default) of runs,
# the old reader first in odd pairs and the new one first in even pairs;
# each run reads every picture T times (5) and gives the median. Prints each
# pair's ratios (old time over new: how many times faster the reader is
# now), then for each kind the median of the pairs' ratios and their least
# and greatest. The two runs of a pair follow each other, so that a drift
# of the machine's speed touches both. With --instructions, each picture is
# also read (twice: once for its checksum) by each program under valgrind's callgrind, and the ratio
# of the instructions they took (old over new) printed: a figure that does
# not drift with the machine.
set -eu

pairs=10
times=5
instructions=no
commit=726f501
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --times) times=$2; shift 2 ;;
    --instructions) instructions=yes; shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) commit=$1; shift ;;
  esac
done

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
scratch=$(mktemp -d)
cleanup() {
  git -C "$top" worktree remove --force "$scratch/source" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
git -C "$top" worktree add --detach "$scratch/source" "$commit" > /dev/null 2>&1

# The release build's optimisation, for both readers alike.
build() {
  ${CXX:-c++} -std=c++20 -O3 -DNDEBUG -I"$1" -I"$top/tests" -I"$top/bench" \
    "$top/bench/reader_kinds.cpp" "$top/bench/picture_gen.cpp" "$1/grs/reader.cpp" -o "$2"
}
build "$scratch/source" "$scratch/before"
build "$top" "$scratch/now"
mkdir "$scratch/pictures"
"$scratch/now" --write "$scratch/pictures"
kinds="four-decimals mixed integers long-fractions exponents"
files=()
for kind in $kinds; do files+=("$scratch/pictures/$kind.grs"); done

# One run: "kind milliseconds checksum" per picture.
run() { "$1" --time "$times" "${files[@]}" | sed "s|$scratch/pictures/||; s|\.grs | |"; }

printf 'pair first  %s\n' "$kinds"
: > "$scratch/ratios"
for pair in $(seq "$pairs"); do
  if [ $((pair % 2)) -eq 1 ]; then
    old=$(run "$scratch/before"); new=$(run "$scratch/now"); first=old
  else
    new=$(run "$scratch/now"); old=$(run "$scratch/before"); first=new
  fi
  line=$(paste -d ' ' <(echo "$old") <(echo "$new") | awk -v pair="$pair" -v ratios="$scratch/ratios" '
    $3 != $6 { print "reader_vs_commit.sh: " $1 " reads differently" > "/dev/stderr"; exit 1 }
    { r = $2 / $5; printf " %s", sprintf("%.3f", r); print $1, r >> ratios }')
  printf '%4d %5s %s\n' "$pair" "$first" "$line"
done
echo
echo "kind              median  least  greatest  (old time / new time over $pairs pairs)"
for kind in $kinds; do
  awk -v kind="$kind" '$1 == kind { print $2 }' "$scratch/ratios" | sort -g |
    awk -v kind="$kind" '{ r[NR] = $1 } END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2;
                          printf "%-16s %7.3f %6.3f %8.3f\n", kind, m, r[1], r[NR] }'
done

if [ "$instructions" = yes ]; then
  # Instructions of one reading of a picture, the program's set-up included.
  counted() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" --time 1 "$2" 2>&1 >/dev/null |
      awk '/Collected/ { print $4 }' | tr -d ,
  }
  echo
  echo "kind              instructions: $commit, now, ratio"
  for kind in $kinds; do
    a=$(counted "$scratch/before" "$scratch/pictures/$kind.grs")
    b=$(counted "$scratch/now" "$scratch/pictures/$kind.grs")
    awk -v kind="$kind" -v a="$a" -v b="$b" 'BEGIN { printf "%-16s %12d %12d %7.3f\n", kind, a, b, a / b }'
  done
fi
