#!/bin/bash
# import_start_vs_commit.sh [--pairs N] [--times T] [--before BUILD] [--now BUILD] [COMMIT]
# - what a small import costs, start to end, against an earlier commit
# (0689d55, before an SVG import left GDAL unloaded, by default).
#
# Builds grs at COMMIT and in the working tree, each with the same release
# configuration (or takes the build folders given: BUILD/cli/grs), and
# writes a small SVG (a path, a rect and a circle) and a small GeoJSON (a
# line string of three vertices). Then N pairs (10 by default) of runs, the
# old grs first in odd pairs and the new one first in even pairs; each run
# imports each source T times (9) and gives the median wall time and the
# median peak resident set (GNU time's %M). Prints each pair's ratios (old
# over new: how many times faster, and how many times less memory), then
# for each source the median of the pairs' ratios and their least and
# greatest, and the medians themselves. The two pictures of each source
# must be the same byte for byte. The two runs of a pair follow each other,
# so that a drift of the machine's speed touches both.
set -eu

pairs=10
times=9
commit=0689d55
before=
now=
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --times) times=$2; shift 2 ;;
    --before) before=$(realpath "$2"); shift 2 ;;
    --now) now=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) commit=$1; shift ;;
  esac
done
[ -x /usr/bin/time ] || { echo "import_start_vs_commit.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
scratch=$(mktemp -d)
cleanup() {
  git -C "$top" worktree remove --force "$scratch/source" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# grs and its helpers, built from SOURCE into BUILD as the release preset
# builds them; the compiler's output is shown only when the build fails.
build() {
  { cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF &&
    cmake --build "$2" --target grs -j 8; } > "$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log" >&2; exit 1; }
}
if [ -z "$before" ]; then
  git -C "$top" worktree add --detach "$scratch/source" "$commit" > /dev/null 2>&1
  before=$scratch/before
  build "$scratch/source" "$before"
fi
if [ -z "$now" ]; then
  now=$scratch/now
  build "$top" "$now"
fi

cd "$scratch"
cat > small.svg <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" stroke="black" fill="none">
  <path d="M10 80 C 30 10, 70 10, 90 80"/>
  <rect x="20" y="20" width="30" height="20"/>
  <circle cx="70" cy="60" r="15"/>
</svg>
EOF
printf '{"type": "LineString", "coordinates": [[0, 0], [1, 2], [3, 1]]}\n' > small.geojson
sources="small.svg small.geojson"

# One run of grs (old or new): "source milliseconds kilobytes" per source,
# each the median of T imports.
run() {
  local grs=$1/cli/grs source i start end
  for source in $sources; do
    : > times; : > peaks
    for i in $(seq "$times"); do
      start=$EPOCHREALTIME
      /usr/bin/time -f %M -o peak "$grs" import "$source" -o "$2-$source.grs" 2> /dev/null
      end=$EPOCHREALTIME
      echo "$start $end" | awk '{ printf "%.3f\n", ($2 - $1) * 1000 }' >> times
      cat peak >> peaks
    done
    echo "$source $(sort -g times | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')" \
      "$(sort -g peaks | awk '{ m[NR] = $1 } END { print m[int((NR + 1) / 2)] }')"
  done
}

printf 'pair first  %s  (time ratio, memory ratio: old / new)\n' "$sources"
: > ratios
for pair in $(seq "$pairs"); do
  if [ $((pair % 2)) -eq 1 ]; then
    old=$(run "$before" old); new=$(run "$now" new); first=old
  else
    new=$(run "$now" new); old=$(run "$before" old); first=new
  fi
  for source in $sources; do
    cmp -s "old-$source.grs" "new-$source.grs" ||
      { echo "import_start_vs_commit.sh: $source is imported differently" >&2; exit 1; }
  done
  line=$(paste -d ' ' <(echo "$old") <(echo "$new") | awk '
    { printf " %.2f %.2f", $2 / $5, $3 / $6; print $1, $2 / $5, $3 / $6, $2, $5, $3, $6 >> "ratios" }')
  printf '%4d %5s %s\n' "$pair" "$first" "$line"
done
echo
echo "source          time: median least greatest   memory: median least greatest   medians: old ms, new ms, old KB, new KB"
median() { sort -g | awk '{ r[NR] = $1 } END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2; print m, r[1], r[NR] }'; }
for source in $sources; do
  t=$(awk -v s="$source" '$1 == s { print $2 }' ratios | median)
  m=$(awk -v s="$source" '$1 == s { print $3 }' ratios | median)
  oldMs=$(awk -v s="$source" '$1 == s { print $4 }' ratios | median | cut -d ' ' -f 1)
  newMs=$(awk -v s="$source" '$1 == s { print $5 }' ratios | median | cut -d ' ' -f 1)
  oldKb=$(awk -v s="$source" '$1 == s { print $6 }' ratios | median | cut -d ' ' -f 1)
  newKb=$(awk -v s="$source" '$1 == s { print $7 }' ratios | median | cut -d ' ' -f 1)
  echo "$source $t $m $oldMs $newMs $oldKb $newKb" | awk '{ printf "%-14s %12.2f %5.2f %8.2f %14.2f %5.2f %8.2f   %16.1f %7.1f %7d %7d\n",
    $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11 }'
done
