# shellcheck shell=bash
# Sourced by the scripts that run the viewer in a private Xvfb: a scratch
# folder, the server, the viewer with its trace in a file, waiting for the
# viewer's own lines, and the end of all of it on exit. The script that
# sources it defines die() and sets $timeout (seconds to wait for one line).
# Needs: Xvfb (xvfb).

work=$(mktemp -d)
xvfb_pid=""
viewer_pid=""
cleanup() {
    # Only the processes this script started, by their ids.
    stop_viewer
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The one Xvfb start of every session.
# shellcheck source=xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb() {
    startXvfb "$work" "${timeout:?}" || { xvfb_pid=$xvfbPid; die "$xvfbWhy"; }
    xvfb_pid=$xvfbPid
    export DISPLAY=$xvfbDisplay
    unset XAUTHORITY
}

# Starts the viewer $1 in folder $2, with the arguments that follow, its
# output in $work/trace and its input from /dev/null. A script that sets the
# array viewer_runner (valgrind and its options, say) has the viewer run
# under that command.
viewer_runner=()
start_viewer() {
    seen=0
    local binary folder=$2
    binary=$(realpath -- "$1")
    shift 2
    (cd "$folder" && LIBGL_ALWAYS_SOFTWARE=1 exec "${viewer_runner[@]}" "$binary" "$@" >"$work/trace" 2>&1 </dev/null) &
    viewer_pid=$!
}

stop_viewer() {
    if [[ -n $viewer_pid ]]; then
        kill "$viewer_pid" 2>/dev/null || true
        wait "$viewer_pid" 2>/dev/null || true
    fi
    viewer_pid=""
}

# Waits until the trace, past its first $seen lines, holds the exact line.
seen=0
await() {
    local line=$1 deadline=$((SECONDS + timeout)) at
    while :; do
        at=$(tail -n "+$((seen + 1))" "$work/trace" | grep -n -F -x -m 1 -- "$line" | cut -d: -f1) ||
            true
        if [[ -n $at ]]; then
            seen=$((seen + at))
            return
        fi
        kill -0 "$viewer_pid" 2>/dev/null || die "the viewer ended before '$line'; its output: $(tail -n 5 "$work/trace")"
        ((SECONDS < deadline)) || die "no '$line' within ${timeout}s; last output: $(tail -n 3 "$work/trace")"
        sleep 0.01
    done
}
event() { printf 'We got a "%s" event' "$1"; }

# Once the first redraw is done: the window's id in $window, and the pointer
# parked outside it (Xvfb starts it mid-screen, over the window), so that
# every later move is a real move the viewer reports.
find_window() {
    await "$(event 'display()')"
    window=$(xdotool search --name '^Vantrel$' | head -n 1)
    [[ -n $window ]] || die "no window titled Vantrel"
    xdotool mousemove 0 0
    await "$(event 'entry(0)')"
}
