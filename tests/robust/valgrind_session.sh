#!/usr/bin/env bash
# Runs the viewer under valgrind's memcheck in a private Xvfb for a short scripted session
# (hover, clicks on every thumbnail, a drag) and fails on any error memcheck reports.
#
# Usage: valgrind_session.sh PROGRAM SUPPRESSIONS PICTURE...
# where the PICTUREs are the file names of the picture table, in slot order.
# Exits 77 (skipped) where valgrind, Xvfb or xdotool is missing, except under
# CI=true, where a missing tool is a failure.
set -u

. "$(dirname "$0")/../support/needs.sh"

need valgrind Xvfb xdotool

program=$(realpath "$1")
suppressions=$(realpath "$2")
pictures=("${@:3}")
[ "${#pictures[@]}" -eq 4 ] || { echo "FAIL: four picture names needed"; exit 1; }

die() {
    echo "FAIL: $1"
    echo "--- console trace"
    cat "$work/trace" 2>/dev/null
    echo "--- memcheck"
    cat "$work/memcheck.log" 2>/dev/null
    exit 1
}
timeout=120  # seconds for one line: memcheck runs the viewer many times slower

# shellcheck source=../../tools/xsession.sh
. "$(dirname "$0")/../../tools/xsession.sh"

# The four slots: a good picture, one that ends inside a point, a missing
# one and a folder, so the failure paths run under memcheck too.
printf 'valgrind session picture\n*\n0 10 10 0\n2\n3 1 1 5 9 9 1\n2 2 5 8 5\n' > "$work/${pictures[0]}"
printf '*\n0 10 10 0\n2\n3 1 1 2 2 3' > "$work/${pictures[1]}"
mkdir "$work/${pictures[3]}"

start_xvfb
# Mesa's software rasteriser (start_viewer sets it): the session must not
# depend on a GPU.
viewer_runner=(valgrind --tool=memcheck --log-file="$work/memcheck.log" --suppressions="$suppressions"
    --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite --num-callers=30)
start_viewer "$program" "$work"
find_window

# Each step waits for the event line its input causes, so the session is
# paced by the program and not by guesses.
step() {
    local expected=$1
    shift
    xdotool "$@" || die "xdotool $*"
    await "$(event "$expected")"
}

step 'passiveMotion(60, 60)' mousemove --window "$window" 60 60
for slot in 1 2 3 0; do
    y=$((60 + 125 * slot))
    step "passiveMotion(60, $y)" mousemove --window "$window" 60 "$y"
    step "mouse(0, 1, 60, $y)" click 1
done
step 'passiveMotion(300, 250)' mousemove --window "$window" 300 250
step 'mouse(0, 0, 300, 250)' mousedown 1
step 'motion(310, 260)' mousemove --window "$window" 310 260
step 'motion(320, 270)' mousemove --window "$window" 320 270
step 'mouse(0, 1, 320, 270)' mouseup 1

# The viewer has no quit action of its own: memcheck writes its summary,
# leak check included, when the signal ends the program.
stop_viewer

grep -q 'ERROR SUMMARY: 0 errors' "$work/memcheck.log" || die "memcheck reported errors"
grep 'ERROR SUMMARY' "$work/memcheck.log"
echo "PASSED: memcheck found no error in the session"
