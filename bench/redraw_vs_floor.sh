#!/usr/bin/env bash
# The viewer's redraw against its floor, under a private Xvfb with Mesa's
# software renderer: the viewer, which reads five picture files on every
# redraw, and bench's vantrel_floor, the same window and display pass making
# the same GL calls from pictures it parsed once (see bench/redraw_floor.cpp).
#
#   bench/redraw_vs_floor.sh [--points "10000 100000 500000"] [--events N] [--rounds R]
#
# For each size, the four pictures are generated with that many points each
# (polylines of 2 to 1000 points of four-decimal coordinates, the same for
# every run). A round is a pair of runs on the same event script, the
# viewer's and the floor's, the viewer first in odd rounds and the floor
# first in even ones: once the first redraw is done, a burst of N pointer
# moves over the main view, all sent before the first is answered; the time
# per event is the burst's time over the moves answered. The window's pixels
# are compared between the two after the burst, and after a press and a drag
# over the main view. Prints each round, then for each size the median of
# the per-event times and the median of the rounds' ratios viewer / floor
# with their least and greatest.
# The binaries are $VANTREL and $VANTREL_FLOOR, or build/release's.
# Needs: Xvfb (xvfb), xdotool, xwd (x11-apps), python3, awk.
set -euo pipefail

die() {
    echo "redraw_vs_floor: $*" >&2
    exit 1
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
viewer_binary=${VANTREL:-$repo/build/release/app/vantrel}
floor_binary=${VANTREL_FLOOR:-$repo/build/release/bench/vantrel_floor}
timeout=${MEASURE_TIMEOUT:-300} # seconds to wait for any one event line
points_list="10000 100000 500000"
events=20
rounds=5
while (($#)); do
    case $1 in
        --points) points_list=$2; shift 2 ;;
        --events) events=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        *) sed -n '7p' "$0" | sed 's/^# *//' >&2; exit 2 ;;
    esac
done
for binary in "$viewer_binary" "$floor_binary"; do
    [[ -x $binary ]] || die "no program at $binary (build the release preset, or set VANTREL and VANTREL_FLOOR)"
done
for tool in Xvfb xdotool xwd python3; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done

# shellcheck source=tools/xsession.sh
. "$repo/tools/xsession.sh"

# The four pictures of the picture table, $2 points each, in folder $1.
generate() {
    python3 - "$1" "$2" <<'PY'
import os, random, sys
folder, points = sys.argv[1], int(sys.argv[2])
for seed, name in enumerate(["bronto.grs", "rex.grs", "dragon.grs", "usa.grs"]):
    rng = random.Random(seed)
    polylines = []
    left = points
    while left > 0:
        count = min(left, rng.randint(2, 1000))
        if left - count == 1:
            count += 1
        x, y = rng.uniform(-900, 900), rng.uniform(-900, 900)
        line = []
        for _ in range(count):
            x = min(max(x + rng.uniform(-20, 20), -1000), 1000)
            y = min(max(y + rng.uniform(-20, 20), -1000), 1000)
            line.append("%.4f %.4f" % (x, y))
        polylines.append("%d\n%s\n" % (count, "\n".join(line)))
        left -= count
    with open(os.path.join(folder, name), "w") as out:
        out.write("Generated picture for the redraw benchmark\n*\n-1000 1000 1000 -1000\n")
        out.write("%d\n" % len(polylines))
        out.writelines(polylines)
PY
}

start_xvfb
now() { date +%s.%N; }

# The window's pixels, as a short digest.
digest() { xwd -silent -id "$window" | tail -c $((500 * 500 * 4)) | md5sum | cut -c1-12; }

# One run of binary $1 on the pictures in folder $2: sets per_event (ms)
# and pixels (the digests of the window after the burst and after a drag).
measure() {
    start_viewer "$1" "$2"
    find_window
    xdotool mousemove --window "$window" 300 250
    await "$(event 'passiveMotion(300, 250)')"
    local moves=() i from=$seen x y start end answered
    for ((i = 1; i <= events; i++)); do
        x=$((130 + i % 360)) y=$((250 + i / 360 % 200))
        moves+=(mousemove --window "$window" "$x" "$y")
    done
    start=$(now)
    xdotool "${moves[@]}"
    await "$(event "passiveMotion($x, $y)")"
    end=$(now)
    answered=$(tail -n "+$((from + 1))" "$work/trace" | grep -c -F 'We got a "passiveMotion(')
    per_event=$(awk -v a="$start" -v b="$end" -v n="$answered" 'BEGIN { printf "%.2f", (b - a) * 1000 / n }')
    pixels=$(digest)
    xdotool mousedown 1
    await "$(event "mouse(0, 0, $x, $y)")"
    xdotool mousemove --window "$window" 250 200
    await "$(event 'motion(250, 200)')"
    pixels="$pixels $(digest)"
    xdotool mouseup 1
    await "$(event 'mouse(0, 1, 250, 200)')"
    stop_viewer
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-8s %5s %6s %14s %14s %7s  %s\n' points round first "viewer ms/ev" "floor ms/ev" ratio pixels
summary=()
for points in $points_list; do
    folder=$work/$points
    mkdir "$folder"
    generate "$folder" "$points"
    viewer_times=() floor_times=() ratios=()
    for ((round = 1; round <= rounds; round++)); do
        if ((round % 2)); then
            measure "$viewer_binary" "$folder"
            viewer_ms=$per_event viewer_pixels=$pixels
            measure "$floor_binary" "$folder"
            floor_ms=$per_event floor_pixels=$pixels
            first=viewer
        else
            measure "$floor_binary" "$folder"
            floor_ms=$per_event floor_pixels=$pixels
            measure "$viewer_binary" "$folder"
            viewer_ms=$per_event viewer_pixels=$pixels
            first=floor
        fi
        same=$([[ $floor_pixels == "$viewer_pixels" ]] && echo same || echo "DIFFER ($viewer_pixels; $floor_pixels)")
        ratio=$(awk -v a="$viewer_ms" -v b="$floor_ms" 'BEGIN { printf "%.3f", a / b }')
        viewer_times+=("$viewer_ms") floor_times+=("$floor_ms") ratios+=("$ratio")
        printf '%-8s %5s %6s %14s %14s %7s  %s\n' "$points" "$round" "$first" "$viewer_ms" "$floor_ms" "$ratio" "$same"
    done
    least=$(printf '%s\n' "${ratios[@]}" | sort -g | head -n 1)
    greatest=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)
    summary+=("$(printf '%-8s %14s %14s %7s  %s to %s' "$points" \
        "$(printf '%s\n' "${viewer_times[@]}" | median)" "$(printf '%s\n' "${floor_times[@]}" | median)" \
        "$(printf '%s\n' "${ratios[@]}" | median)" "$least" "$greatest")")
    rm -rf "${folder:?}"
done
echo
printf '%-8s %14s %14s %7s  %s\n' points "viewer ms/ev" "floor ms/ev" ratio "range of the rounds' ratios"
printf '%s\n' "${summary[@]}"
