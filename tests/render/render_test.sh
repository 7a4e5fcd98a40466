#!/usr/bin/env bash
# grs render as a user runs it, one step per call. Its pixels are checked
# against the real viewer's, screenshot in Xvfb by tools/screenshot.sh, the
# PNGs compared decoded, pixel for pixel.
#
#   render_test.sh window GRS FOLDER ACTION...           --window ACTIONS on FOLDER's bronto.grs
#                                                       against grs view on it after the same
#                                                       ACTIONS (FOLDER bundled, truncated or
#                                                       lone)
#   render_test.sh size GRS VANTREL SLOT                 --size 128 of a bundled picture against
#                                                       the main view of a 128 x 128 window
#   render_test.sh screenshot GRS                        docs/screenshot.png is what the grs render
#                                                       command of docs/development.md makes
#   render_test.sh errors GRS                            the refusals and the output's ways
#   render_test.sh onepass GRS                           a picture of lines over lines: the
#                                                       main view drawn in one reading
#                                                       against the viewer's drawing
#   render_test.sh limits GRS                            under address-space limits
#   render_test.sh thumbnailer GRS ENTRY [sandbox]       the thumbnailer entry's Exec line, run
#                                                       as a file manager runs it; with
#                                                       sandbox, in a bubblewrap sandbox
#                                                       that sees /usr and little else, as
#                                                       GNOME runs thumbnailers
#
# A step exits 77 (skipped) where a tool it needs is missing, except under
# CI=true, where a missing tool is a failure.
set -u

step=$1
grs=$2
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
pictures=$repo/pictures
run=$(mktemp -d)
trap 'chmod -R u+w "$run"; rm -rf "$run"' EXIT

. "$(dirname "$0")/../support/needs.sh"

fail() {
    echo "FAIL: $1"
    exit 1
}

# The decoded pixels of a PNG, with its size in front.
pixels() {
    identify -format '%w %h\n' "$1" && convert "$1" -depth 8 rgb:-
}

samePixels() {
    cmp -s <(pixels "$1") <(pixels "$2") ||
        fail "$3: $(compare -metric AE "$1" "$2" null: 2>&1) pixels differ ($(identify -format '%wx%h' "$1") against $(identify -format '%wx%h' "$2"))"
}

# A folder of pictures: the bundled ones; the same
# with bronto.grs cut off in the middle of a number; only bronto.grs.
pictureFolder() {
    local folder=$run/pictures
    mkdir -p "$folder"
    case $1 in
    bundled) cp "$pictures"/*.grs "$folder" ;;
    truncated)
        cp "$pictures"/*.grs "$folder"
        head -c 7001 "$pictures/bronto.grs" >"$folder/bronto.grs"
        ;;
    lone) cp "$pictures/bronto.grs" "$folder" ;;
    *) fail "no picture folder '$1'" ;;
    esac
    echo "$folder"
}

case $step in
window)
    kind=$3
    shift 3
    need Xvfb xdotool xwd convert identify compare
    folder=$(pictureFolder "$kind")
    # The window grs view shows for the picture, the other slots bundled,
    # started from elsewhere as a user would.
    printf '#!/bin/sh\nexec "%s" view "%s"\n' "$grs" "$folder/bronto.grs" >"$run/grs-view"
    chmod +x "$run/grs-view"
    mkdir -p "$run/elsewhere"
    (cd "$run/elsewhere" && VANTREL=$run/grs-view "$repo/tools/screenshot.sh" "$@" "$run/viewer.png" >/dev/null) ||
        fail "tools/screenshot.sh could not take grs view's picture"
    [ -z "$(ls -A "$run/elsewhere")" ] || fail "grs view wrote into its working folder: $(ls -A "$run/elsewhere")"
    # Nothing of the drawing's trace ("can't open GRS file!", the pick
    # line, the event lines) reaches the command's output.
    "$grs" render --window "$folder/bronto.grs" "$@" -o "$run/render.png" >"$run/out" 2>"$run/err" ||
        fail "grs render failed: $(cat "$run/err")"
    [ ! -s "$run/out" ] || fail "grs render wrote to standard output: $(head -c 200 "$run/out")"
    if [ "$kind" = truncated ]; then
        grep -q ':[0-9]*:[0-9]*: note: .*\[missing-number\]$' "$run/err" ||
            fail "no note of where the truncated picture stops: $(cat "$run/err")"
    else
        [ ! -s "$run/err" ] || fail "grs render wrote to standard error: $(cat "$run/err")"
    fi
    samePixels "$run/render.png" "$run/viewer.png" "grs render --window $* against grs view"
    ;;

size)
    vantrel=$3
    slot=$4
    need Xvfb xdotool xwd convert identify compare
    folder=$(pictureFolder bundled)
    names=(bronto rex dragon usa)
    # At 128 x 128 the column is 32 wide and the main view 96 x 128: the
    # thumbnail of --size 128. A click on the slot shows its picture there.
    (cd "$folder" && VANTREL=$vantrel "$repo/tools/screenshot.sh" --size 128 128 \
        --click 16 $((slot * 32 + 16)) "$run/window.png" >/dev/null) ||
        fail "tools/screenshot.sh could not take the viewer's picture"
    convert "$run/window.png" -crop 96x128+32+0 +repage "$run/viewer.png"
    "$grs" render --size 128 "$folder/${names[slot]}.grs" -o "$run/render.png" ||
        fail "grs render --size 128 failed"
    samePixels "$run/render.png" "$run/viewer.png" "grs render --size 128 ${names[slot]}.grs against the viewer's main view"
    ;;

screenshot)
    need convert identify compare
    command=$(grep -o 'grs render --window .* -o docs/screenshot.png' "$repo/docs/development.md") ||
        fail "docs/development.md shows no grs render command for docs/screenshot.png"
    read -r -a words <<<"${command% -o docs/screenshot.png}"
    (cd "$repo" && "$grs" "${words[@]:1}" -o "$run/screenshot.png") || fail "the screenshot's command failed"
    samePixels "$run/screenshot.png" "$repo/docs/screenshot.png" "the screenshot's grs render against docs/screenshot.png"
    ;;

errors)
    need convert identify compare timeout
    cd "$run" || exit 1
    cp "$pictures/rex.grs" rex.grs
    mkdir folder.grs
    mkfifo fifo.grs
    : >empty.grs
    printf 'no line\n*\n1 9 7 1\n2\n1 3 3\n0\n' >lineless.grs
    mkdir locked
    echo "the old picture" >locked/out.png
    chmod 555 locked
    # Root writes into any folder: the refusal is tried as nobody.
    asUser=()
    [ "$(id -u)" = 0 ] && asUser=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chmod o+rx "$run"

    # name | status | arguments; a refusal writes no out.png, says why on
    # standard error, and nothing on standard output.
    cases=(
        "missing|1|render missing.grs -o out.png"
        "folder|1|render folder.grs -o out.png"
        "fifo|1|render fifo.grs -o out.png"
        "empty picture|1|render empty.grs -o out.png"
        "no line drawn|1|render lineless.grs -o out.png"
        "no line drawn in the window|1|render --window lineless.grs -o out.png"
        "size of 0|2|render --size 0 rex.grs -o out.png"
        "size and window|2|render --size 64 --window rex.grs -o out.png"
        "click without window|2|render --click 60 60 rex.grs -o out.png"
        "hover outside the window|2|render --window --hover 500 10 rex.grs -o out.png"
        "drag short of numbers|2|render --window --drag 1 2 3 rex.grs -o out.png"
        "no OUT|2|render rex.grs"
        "standard input|2|render - -o out.png"
    )
    for row in "${cases[@]}"; do
        IFS='|' read -r name want arguments <<<"$row"
        rm -f out.png
        # shellcheck disable=SC2086
        timeout 20 "$grs" $arguments </dev/null >out 2>err
        status=$?
        [ "$status" = "$want" ] || fail "$name: exit status $status, not $want; $(cat err)"
        [ ! -e out.png ] || fail "$name: out.png was written"
        [ -s err ] || fail "$name: nothing said on standard error"
        [ ! -s out ] || fail "$name: standard output holds $(head -c 100 out)"
    done

    # A picture's name is shown escaped, as every command shows it: a tab or
    # an escape in it reaches the terminal as \t or \x1b, never raw.
    odd=$'odd\tname\e.grs'
    cp lineless.grs "$odd"
    printf 'x\n*\n1 9 7 1\n2\n2 1 1 5 5\n2 3\n' >"$odd.cut"
    for picture in "$odd" "$odd.cut"; do
        "$grs" render "$picture" -o out.png 2>err
        grep -qF 'odd\tname\x1b.grs' err || fail "render of $(printf %q "$picture"): name not escaped: $(cat -A err)"
        ! grep -q $'[\t\e]' err || fail "render of $(printf %q "$picture"): a raw control character: $(cat -A err)"
    done

    # The pointer rule is said as a rule, not as a fact about the action.
    "$grs" render --window --hover 500 10 rex.grs -o out.png 2>err
    grep -q 'must lie inside the 500 x 500 window' err || fail "hover outside the window: $(cat err)"

    # A drawing past its time limit writes nothing and exits 1; a thumbnail
    # has one by default. The picture: 300,000 lines across the extent,
    # which no machine reads in a millisecond.
    python3 -c '
import random
rng = random.Random(7)
print("lines\n*\n-1000 1000 1000 -1000\n300000")
for i in range(300000):
    print("2\n%.4f -1000 %.4f 1000" % (rng.uniform(-1000, 1000), rng.uniform(-1000, 1000)))
' >many.grs
    echo "the old picture" >old.png
    for arguments in "--size 128 --time-limit 0.001" "--time-limit 0.001"; do
        # shellcheck disable=SC2086
        "$grs" render $arguments many.grs -o old.png >out 2>err
        status=$?
        [ "$status" = 1 ] || fail "$arguments: exit status $status, not 1; $(cat err)"
        grep -q 'not drawn within 0.001 s' err || fail "$arguments: $(cat err)"
        [ "$(cat old.png)" = "the old picture" ] || fail "$arguments: the old PNG changed"
    done
    "$grs" render --size 128 --time-limit 0 many.grs -o many.png 2>err || fail "--time-limit 0: $(cat err)"
    [ "$(identify -format '%w %h' many.png)" = "96 128" ] || fail "--time-limit 0: not a 96 x 128 PNG"
    for arguments in "--time-limit -1" "--time-limit x" "--window --time-limit 1"; do
        # shellcheck disable=SC2086
        "$grs" render $arguments rex.grs -o out.png >out 2>err
        status=$?
        [ "$status" = 2 ] || fail "$arguments: exit status $status, not 2"
    done

    # A picture that breaks off: drawn as far as the viewer draws it, with
    # the place and the reason, as the window's main view draws it.
    head -c 7001 "$pictures/bronto.grs" >cut.grs
    for arguments in "" "--size 128"; do
        # shellcheck disable=SC2086
        "$grs" render $arguments cut.grs -o cut.png 2>err || fail "cut off, $arguments: $(cat err)"
        grep -q '^cut.grs:[0-9]*:[0-9]*: note: drawn as far as the viewer draws it: .*\[missing-number\]$' err ||
            fail "cut off, $arguments: no note of the place: $(cat err)"
    done
    mkdir lone && cp cut.grs lone/bronto.grs
    "$grs" render --window --click 60 62 lone/bronto.grs -o window.png 2>err || fail "cut off, --window: $(cat err)"
    convert window.png -crop 375x500+125+0 +repage viewer.png
    "$grs" render cut.grs -o cut.png 2>err
    samePixels cut.png viewer.png "a picture that breaks off against the viewer's drawing"

    # OUT the picture itself, by its name or through a link: refused, the
    # picture kept. (A name ending in .grs names no PNG, so the picture is
    # named without an extension here.)
    cp rex.grs rexpicture
    for out in rexpicture ./rexpicture alias.png; do
        rm -f alias.png
        ln -s rexpicture alias.png
        "$grs" render rexpicture -o "$out" >out 2>err
        status=$?
        [ "$status" = 1 ] || fail "OUT $out the picture: exit status $status, not 1"
        grep -q 'is the source itself' err || fail "OUT $out the picture: $(cat err)"
        cmp -s rexpicture "$pictures/rex.grs" || fail "OUT $out the picture: the picture changed"
    done
    rm -f alias.png rexpicture
    # The window reads the bundled pictures in its other slots: none of
    # them is OUT either, through a link named as a PNG.
    # (A copy is kept, so that a fault here cannot cost the source tree
    # its picture.)
    cp "$pictures/dragon.grs" dragon.kept
    ln -s "$pictures/dragon.grs" dragon.png
    "$grs" render --window rex.grs -o dragon.png >out 2>err
    status=$?
    if ! cmp -s dragon.kept "$pictures/dragon.grs"; then
        cp dragon.kept "$pictures/dragon.grs"
        fail "--window, OUT a bundled thumbnail: it was written"
    fi
    [ "$status" = 1 ] || fail "--window, OUT a bundled thumbnail: exit status $status, not 1"
    grep -q 'is the source itself' err || fail "--window, OUT a bundled thumbnail: $(cat err)"
    rm -f dragon.png dragon.kept

    # An OUT that cannot be written: the old one stays as it was, and no
    # temporary file is left beside it.
    "${asUser[@]}" "$grs" render rex.grs -o locked/out.png >out 2>err
    status=$?
    [ "$status" = 1 ] || fail "unwritable OUT: exit status $status, not 1"
    [ -s err ] || fail "unwritable OUT: nothing said on standard error"
    [ "$(cat locked/out.png)" = "the old picture" ] || fail "unwritable OUT: the old out.png changed"
    [ "$(ls -A locked)" = out.png ] || fail "unwritable OUT: left beside it: $(ls -A locked)"

    # -o - writes the same PNG to standard output, and nothing else.
    "$grs" render rex.grs -o file.png 2>err || fail "-o file.png: $(cat err)"
    "$grs" render rex.grs -o - >stdout.png 2>err || fail "-o -: $(cat err)"
    cmp -s file.png stdout.png || fail "-o - wrote other bytes than -o file.png"
    [ "$(identify -format '%w %h' stdout.png)" = "375 500" ] || fail "-o -: not a 375 x 500 PNG"
    # Over an old OUT, a new picture replaces it whole.
    cp stdout.png over.png
    "$grs" render --size 64 rex.grs -o over.png || fail "--size 64 over an old OUT failed"
    [ "$(identify -format '%w %h' over.png)" = "48 64" ] || fail "--size 64: not a 48 x 64 PNG"
    ;;

onepass)
    need convert identify compare
    cd "$run" || exit 1
    # The main view is drawn in the reading that examines the picture, and a
    # polyline that would change no pixel is not drawn: its pixels are the
    # viewer's own drawing's, which --window runs, its main view cut out.
    # Lines across the extent, over and over; in the second picture one
    # polyline halfway through holds the resting pick point, so it is red.
    for kind in black red; do
        mkdir -p "$kind"
        python3 -c '
import random, sys
rng = random.Random(5)
count = 100000
print("lines\n*\n-1000 1000 1000 -1000\n%d" % count)
for i in range(count):
    if sys.argv[1] == "red" and i == count // 2:
        print("3\n-1001 -1001 0 0 900 -1000")
        continue
    print("2\n%.4f -1000 %.4f 1000" % (rng.uniform(-1000, 1000), rng.uniform(-1000, 1000)))
' "$kind" >"$kind/bronto.grs"
        "$grs" render --window --click 60 62 "$kind/bronto.grs" -o window.png 2>err || fail "$kind --window: $(cat err)"
        convert window.png -crop 375x500+125+0 +repage viewer.png
        "$grs" render "$kind/bronto.grs" -o view.png 2>err || fail "$kind: $(cat err)"
        samePixels view.png viewer.png "the main view of $kind lines over lines against the viewer's drawing"
    done
    ;;

limits)
    need identify timeout
    cd "$run" || exit 1
    cp "$pictures/rex.grs" rex.grs
    # Under an address-space limit, as thumbnailers are often run: a
    # thumbnail where there is room for the renderer, else exit 1 with a
    # message and nothing written; never a signal.
    # limit in MB | status | arguments
    cases=(
        "4096|0|--size 256"
        "2048|0|--size 256"
        "1024|0|--size 256"
        "512|0|--size 256"
        "300|0|--size 128"
        "2048|0|"
        "2048|0|--window"
        "100|1|--size 256"
        "512|1|--size 16384"
    )
    for row in "${cases[@]}"; do
        IFS='|' read -r limit want arguments <<<"$row"
        rm -f out.png
        # shellcheck disable=SC2086
        (ulimit -v $((limit * 1024)) && exec timeout 60 "$grs" render $arguments rex.grs -o out.png) >out 2>err
        status=$?
        [ "$status" = "$want" ] || fail "$arguments under $limit MB: exit status $status, not $want; $(head -c 300 err)"
        if [ "$want" = 0 ]; then
            identify out.png >/dev/null 2>&1 || fail "$arguments under $limit MB: no PNG"
        else
            [ ! -e out.png ] || fail "$arguments under $limit MB: out.png was written"
            grep -q '^grs render: ' err || fail "$arguments under $limit MB: no message: $(head -c 300 err)"
        fi
    done
    ;;

thumbnailer)
    entry=$3
    need identify
    # The file manager fills in the size, the picture and the PNG, and runs
    # the line from a folder of its own with the programs on PATH, passing
    # no more of the environment than that (no DISPLAY, no HOME).
    mkdir "$run/thumbnails" "$run/elsewhere"
    runner=(env -i PATH="$(dirname "$grs"):/usr/bin:/bin")
    if [ "${4:-}" = sandbox ]; then
        need bwrap
        # GNOME's sandbox: /usr read-only, the picture read-only, the
        # thumbnail's folder writable, no network, nothing else. Here the
        # build tree stands in for /usr's programs.
        tree=$(dirname "$(dirname "$grs")")
        runner=(bwrap --ro-bind /usr /usr --symlink usr/lib /lib --symlink usr/lib64 /lib64
            --symlink usr/bin /bin --ro-bind /etc/ld.so.cache /etc/ld.so.cache --proc /proc --dev /dev
            --ro-bind "$tree" "$tree" --ro-bind "$pictures/usa.grs" "$pictures/usa.grs"
            --bind "$run/thumbnails" "$run/thumbnails" --chdir / --unshare-all --die-with-parent
            --clearenv --setenv PATH "$(dirname "$grs"):/usr/bin")
        "${runner[@]}" /bin/true 2>"$run/err" || {
            echo "SKIPPED: bwrap cannot make a sandbox here: $(cat "$run/err")"
            exit 77
        }
    fi
    key() { sed -n "s/^$1=//p" "$entry"; }
    [ "$(key TryExec)" = grs ] || fail "TryExec is '$(key TryExec)', not grs"
    [ "$(key MimeType)" = "image/x-grs;" ] || fail "MimeType is '$(key MimeType)', not image/x-grs;"
    read -r -a words <<<"$(key Exec)"
    [ "${words[0]}" = grs ] || fail "Exec runs '${words[0]}', not grs"
    for size in 128 256 100; do
        out=$run/thumbnails/usa-$size.png
        line=()
        for word in "${words[@]}"; do
            word=${word//%s/$size}
            word=${word//%i/$pictures/usa.grs}
            line+=("${word//%o/$out}")
        done
        (cd "$run/elsewhere" && "${runner[@]}" "${line[@]}") >"$run/out" 2>"$run/err" ||
            fail "the Exec line at size $size failed: $(cat "$run/err")"
        [ ! -s "$run/out" ] && [ ! -s "$run/err" ] || fail "the Exec line at size $size printed something"
        read -r width height <<<"$(identify -format '%w %h' "$out")" || fail "no PNG at size $size"
        ((width <= size && height <= size && width > 0 && height > 0)) ||
            fail "a $width x $height thumbnail for size $size"
    done
    [ -z "$(ls -A "$run/elsewhere")" ] || fail "the Exec line wrote into its working folder: $(ls -A "$run/elsewhere")"
    [ "$(ls -A "$run/thumbnails" | wc -l)" = 3 ] || fail "more than the thumbnails beside them: $(ls -A "$run/thumbnails")"
    ;;

*)
    echo "usage: render_test.sh window|size|screenshot|errors|onepass|limits|thumbnailer GRS ..." >&2
    exit 2
    ;;
esac
exit 0
