# shellcheck shell=bash
# The private X server of the end-to-end tests, the memcheck session, the
# package test and the scripts of tools/xsession.sh: Xvfb on a display it picks itself,
# one 1024x768 screen of 24-bit colour, no TCP.
#
# Sourced, `startXvfb FOLDER SECONDS` starts one with its log in
# FOLDER/xvfb.log, waits up to SECONDS for its display number and sets
# xvfbPid and xvfbDisplay (":N"); on failure it returns 1 with the reason in
# xvfbWhy. The caller ends xvfbPid.
# Run as `xvfb.sh FD`, it becomes that Xvfb, writing the display number to
# descriptor FD: the end-to-end harness starts it so.

xvfbExec() {
    exec Xvfb -displayfd "$1" -screen 0 1024x768x24 -nolisten tcp
}

startXvfb() {
    local folder=$1 seconds=$2 number=
    xvfbPid= xvfbDisplay= xvfbWhy=
    if ! mkfifo "$folder/displayfd"; then
        xvfbWhy="cannot make $folder/displayfd"
        return 1
    fi
    (xvfbExec 3) 3>"$folder/displayfd" >"$folder/xvfb.log" 2>&1 &
    xvfbPid=$!
    read -r -t "$seconds" number <"$folder/displayfd" || true
    case $number in
    '' | *[!0-9]*)
        xvfbWhy="Xvfb gave no display number: $(tail -n 5 "$folder/xvfb.log")"
        return 1
        ;;
    esac
    xvfbDisplay=:$number
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    xvfbExec "$1"
fi
