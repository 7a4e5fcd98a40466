#!/usr/bin/env bash
# Measures the real viewer under a private Xvfb with Mesa's software
# renderer: peak resident memory and time per pointer event, on the bundled
# pictures and with bronto.grs (the first thumbnail and the main view)
# replaced by generated pictures of about 1 KB, 10 MB and 100 MB.
#
#   tools/measure_memory.sh [--sizes "1K 10M 100M"] [--events N]
#
# Each run starts the viewer, waits for its first redraw, then sends a burst
# of N pointer moves over the main view at once and times how long the last
# one waits for its answer: the time per event is that over the number of
# moves answered. Peak resident memory is the kernel's VmHWM of the viewer
# after all that. The generated pictures are
# two-point lines across the whole extent, the same for every run (fixed
# seed). The binary is $VANTREL, or build/release/app/vantrel of this repo;
# several binaries in $VANTREL, separated by blanks, run side by side on
# each picture, one after the other, for a comparison in one run.
# Needs: Xvfb (xvfb), xdotool, python3, awk.
set -euo pipefail

die() {
    echo "measure_memory: $*" >&2
    exit 1
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
read -r -a binaries <<<"${VANTREL:-$repo/build/release/app/vantrel}"
timeout=${MEASURE_TIMEOUT:-300} # seconds to wait for any one event line
sizes="1K 10M 100M"
events=20
while (($#)); do
    case $1 in
        --sizes) sizes=$2; shift 2 ;;
        --events) events=$2; shift 2 ;;
        *) sed -n '6p' "$0" | sed 's/^# *//' >&2; exit 2 ;;
    esac
done
for vantrel in "${binaries[@]}"; do
    [[ -x $vantrel ]] || die "no viewer at $vantrel (build the release preset, or set VANTREL)"
done
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done

# shellcheck source=tools/xsession.sh
. "$repo/tools/xsession.sh"

# A picture of two-point lines from the bottom edge to the top edge, at
# random places, of at least the given size.
generate() {
    python3 - "$1" "$2" <<'EOF'
import random, sys
path, size = sys.argv[1], sys.argv[2]
scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
target = int(size[:-1]) * scale[size[-1]] if size[-1] in scale else int(size)
rng = random.Random(11)
lines = []
total = 0
while total < target:
    line = "2\n%.4f -1000 %.4f 1000\n" % (rng.uniform(-1000, 1000), rng.uniform(-1000, 1000))
    lines.append(line)
    total += len(line)
with open(path, "w") as out:
    out.write("Generated picture: two-point lines across the extent\n*\n-1000 1000 1000 -1000\n")
    out.write("%d\n" % len(lines))
    out.writelines(lines)
EOF
}

start_xvfb
now() { date +%s.%N; }

# The process's CPU time in clock ticks, all its threads, and its minor
# page faults (fields 14 + 15 and 10 of its stat line).
usage() {
    awk '{ sub(/^.*\) /, ""); print $12 + $13, $8 }' "/proc/$1/stat"
}

# Seconds from $1 to $2 (from now), times $3.
elapsed() { awk -v a="$1" -v b="$2" -v k="$3" 'BEGIN { printf "%.2f", (b - a) * k }'; }

# One run on the folder's pictures; sets peak (MB), answered (moves),
# burst_s (s), per_event (ms), cpu_event (ms) and faults_event.
measure() {
    local start end
    start_viewer "$1" "$2"
    find_window
    xdotool mousemove --window "$window" 300 250
    await "$(event 'passiveMotion(300, 250)')"
    # Every move is sent before the first is answered; each costs one whole
    # redraw, answered in turn, so the last waits for all before it.
    # Each move is to a new pixel of the main view.
    local moves=() i from=$seen x y
    for ((i = 1; i <= events; i++)); do
        x=$((130 + i % 360)) y=$((250 + i / 360 % 200))
        moves+=(mousemove --window "$window" "$x" "$y")
    done
    local before after
    before=$(usage "$viewer_pid")
    start=$(now)
    xdotool "${moves[@]}"
    await "$(event "passiveMotion($x, $y)")"
    end=$(now)
    after=$(usage "$viewer_pid")
    answered=$(tail -n "+$((from + 1))" "$work/trace" | grep -c -F 'We got a "passiveMotion(')
    burst_s=$(elapsed "$start" "$end" 1)
    per_event=$(elapsed "$start" "$end" "$(awk -v n="$answered" 'BEGIN { print 1000 / n }')")
    read -r cpu_event faults_event < <(awk -v n="$answered" -v hz="$(getconf CLK_TCK)" -v a="$before" -v b="$after" \
        'BEGIN { split(a, x, " "); split(b, y, " ");
                 printf "%.2f %.0f\n", (y[1] - x[1]) * 1000 / hz / n, (y[2] - x[2]) / n }')
    peak=$(awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$viewer_pid/status")
    stop_viewer
}

printf '%-8s %11s %8s %9s %6s %8s %12s %9s %10s  %s\n' picture "bronto bytes" "peak MB" "x bundled" \
    moves "burst s" "ms per move" "CPU ms" "faults" binary
declare -A base_peak
for size in bundled $sizes; do
    mkdir "$work/$size"
    cp "$repo"/pictures/*.grs "$work/$size/"
    [[ $size == bundled ]] || generate "$work/$size/bronto.grs" "$size"
    for vantrel in "${binaries[@]}"; do
        measure "$vantrel" "$work/$size"
        base_peak[$vantrel]=${base_peak[$vantrel]:-$peak}
        printf '%-8s %11s %8s %9s %6s %8s %12s %9s %10s  %s\n' "$size" \
            "$(stat -c %s "$work/$size/bronto.grs")" "$peak" \
            "$(awk -v a="$peak" -v b="${base_peak[$vantrel]}" 'BEGIN { printf "%.2f", a / b }')" \
            "$answered" "$burst_s" "$per_event" "$cpu_event" "$faults_event" "$vantrel"
    done
    rm -rf "${work:?}/$size"
done
