#!/usr/bin/env bash
# Starts the viewer in a private Xvfb on the .grs files of the current folder,
# optionally hovers, clicks or drags with the real pointer, and saves the
# window as a PNG. Every step waits for the viewer's own event line.
#
#   tools/screenshot.sh [--size W H] [--hover X Y] [--click X Y] [--drag X1 Y1 X2 Y2] OUT.png
#
# --size resizes the window to W x H pixels before anything else.
# X and Y are window pixels from the top-left corner, as the viewer reports
# them; a hover or a click must lie inside the window, since the viewer hears
# of no move outside it but a drag's. The actions run in the order given. A
# drag presses the left button at (X1, Y1), moves to (X2, Y2) in steps and
# keeps the button held while the picture is taken, so the picked polylines
# show red; a click presses and releases. Pressing where the pointer hovers
# keeps that thumbnail red through the drag. The binary is $VANTREL, or
# build/dev/app/vantrel of this repo.
# docs/screenshot.png is made in pictures/ with
#   ../tools/screenshot.sh --hover 60 187 --drag 60 187 297 237 ../docs/screenshot.png
# Needs: Xvfb (xvfb), xdotool, xwd (x11-apps), and ImageMagick's convert or
# netpbm's xwdtopnm and pnmtopng.
set -euo pipefail

usage() {
    sed -n '6p' "$0" | sed 's/^# *//' >&2
    exit 2
}

die() {
    echo "screenshot: $*" >&2
    exit 1
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
vantrel=${VANTREL:-$repo/build/dev/app/vantrel}
timeout=${SCREENSHOT_TIMEOUT:-10} # seconds to wait for any one event line

actions=()
out=""
size=""
while (($#)); do
    case $1 in
        --size)
            (($# >= 3)) || usage
            size="$2 $3"
            shift 3
            ;;
        --hover | --click)
            (($# >= 3)) || usage
            actions+=("${1#--} $2 $3")
            shift 3
            ;;
        --drag)
            (($# >= 5)) || usage
            actions+=("drag $2 $3 $4 $5")
            shift 5
            ;;
        -h | --help) usage ;;
        -*) usage ;;
        *)
            [[ -z $out ]] || usage
            out=$1
            shift
            ;;
    esac
done
[[ -n $out ]] || usage
for a in "${actions[@]}" "size $size"; do
    for n in ${a#* }; do
        [[ $n =~ ^-?[0-9]+$ ]] || die "not a whole number of pixels: $n"
    done
done
[[ -x $vantrel ]] || die "no viewer at $vantrel (build it, or set VANTREL)"
for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done
out=$(realpath -m -- "$out")

# shellcheck source=tools/xsession.sh
. "$repo/tools/xsession.sh"
start_xvfb
start_viewer "$vantrel" .
find_window
if [[ -n $size ]]; then
    read -r width height <<<"$size"
    xdotool windowsize "$window" "$width" "$height"
    await "$(event "reshape($width, $height)")"
    await "$(event 'display()')"
fi

# Moves to window pixel (x, y) and waits for the viewer's report of it.
held=0
move() {
    xdotool mousemove --window "$window" "$1" "$2"
    if ((held)); then await "$(event "motion($1, $2)")"; else await "$(event "passiveMotion($1, $2)")"; fi
}
press() {
    xdotool mousedown 1
    held=1
    await "$(event "mouse(0, 0, $1, $2)")"
}
release() {
    xdotool mouseup 1
    held=0
    await "$(event "mouse(0, 1, $1, $2)")"
}

x=-1 y=-1
for a in "${actions[@]}"; do
    read -r kind ax ay bx by <<<"$a"
    if ((held)); then release "$x" "$y"; fi
    if ((ax != x || ay != y)); then move "$ax" "$ay"; fi
    x=$ax y=$ay
    case $kind in
        hover) ;;
        click)
            press "$x" "$y"
            release "$x" "$y"
            ;;
        drag)
            press "$x" "$y"
            steps=8
            for ((i = 1; i <= steps; i++)); do
                nx=$((ax + (bx - ax) * i / steps)) ny=$((ay + (by - ay) * i / steps))
                if ((nx != x || ny != y)); then move "$nx" "$ny"; fi
                x=$nx y=$ny
            done
            ;;
    esac
done

# The viewer prints an event's line once its drawing is swapped, but the
# drawing can still sit in its connection's buffer when the line arrives:
# the window is read until two readings a tenth of a second apart agree.
xwd -silent -id "$window" >"$work/window.xwd"
for ((tries = 0; tries < 50; tries++)); do
    sleep 0.1
    xwd -silent -id "$window" >"$work/again.xwd"
    cmp -s "$work/window.xwd" "$work/again.xwd" && break
    mv "$work/again.xwd" "$work/window.xwd"
done
if command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null; then
    xwdtopnm "$work/window.xwd" 2>/dev/null | pnmtopng >"$out" 2>/dev/null
else
    convert "xwd:$work/window.xwd" "png:$out"
fi
echo "saved $out"
