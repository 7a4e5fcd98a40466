#!/usr/bin/env bash
# Checks of the Debian package, one step per call. The package is built by
# CPack from the build tree and unpacked with dpkg-deb into WORK/root; nothing
# is ever installed into the machine.
#
#   package_test.sh build WORK BUILD_DIR   build the .deb into WORK, unpack it
#   package_test.sh install WORK BUILD_DIR HAVE_GRS
#                                          cmake --install with a prefix and DESTDIR
#   package_test.sh files WORK HAVE_GRS    the installed file list and modes
#   package_test.sh grs WORK HAVE_GRS      the unpacked grs checks the unpacked pictures
#                                          and exports one through the unpacked converter
#   package_test.sh viewer WORK            one start-up of the unpacked viewer in Xvfb
#   package_test.sh man WORK               the manual pages lint clean
#   package_test.sh desktop WORK           the desktop entry validates and points home
#   package_test.sh lintian WORK           lintian reports no error
#
# HAVE_GRS is 0 without grs, 1 for grs without import and export, 2 for grs
# and its converter.
#
# A step exits 77 (skipped) where a tool it needs is missing, except under
# CI=true, where a missing tool is a failure.
set -u

step=$1
work=$(realpath -m -- "$2")
root=$work/root

skipOrFail() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 (the CI machine must have it)"
        exit 1
    fi
    echo "SKIPPED: $1"
    exit 77
}

fail() {
    echo "FAIL: $1"
    exit 1
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skipOrFail "$tool is not installed"
    done
}

# The converter, relative to the installation's prefix.
converter=libexec/vantrel/grs-convert

# grs under PREFIX exports a picture to SVG through the converter beside it,
# and links none of the converter's libraries itself.
exportsThroughConverter() {
    local prefix=$1 out
    out=$(mktemp -d)
    "$prefix/bin/grs" export "$prefix/share/vantrel/pictures/rex.grs" -o "$out/rex.svg" ||
        { rm -rf "$out"; fail "$prefix/bin/grs export could not run $prefix/$converter"; }
    grep -q '<polyline ' "$out/rex.svg" || { rm -rf "$out"; fail "grs export wrote no polyline"; }
    rm -rf "$out"
    if readelf -d "$prefix/bin/grs" | grep -E 'NEEDED.*(gdal|xml2)'; then
        fail "$prefix/bin/grs links a conversion library"
    fi
}

theDeb() {
    local debs=("$work"/vantrel_*.deb)
    [ -f "${debs[0]}" ] || fail "no package in $work (the build step failed?)"
    echo "${debs[0]}"
}

case $step in
build)
    buildDir=$3
    need cpack dpkg-deb dpkg-shlibdeps
    rm -rf "$work"
    mkdir -p "$work"
    cpack -G DEB --config "$buildDir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack could not build the package"; }
    deb=$(theDeb)
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb could not unpack $deb"
    dpkg-deb -I "$deb"
    ;;

install)
    # cmake --install into another prefix, staged under DESTDIR: the files
    # land below both, and the desktop entry names the pictures folder of
    # that prefix, not the staging folder.
    buildDir=$3
    haveGrs=$4
    stage=$work/stage
    rm -rf "$stage"
    DESTDIR=$stage cmake --install "$buildDir" --prefix /opt/vantrel >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install failed"; }
    for f in bin/vantrel share/vantrel/pictures/usa.grs share/man/man1/vantrel.1.gz \
        share/doc/vantrel/README.md share/applications/vantrel.desktop; do
        [ -f "$stage/opt/vantrel/$f" ] || fail "cmake --install put no $f below DESTDIR and the prefix"
    done
    path=$(sed -n 's/^Path=//p' "$stage/opt/vantrel/share/applications/vantrel.desktop")
    [ "$path" = /opt/vantrel/share/vantrel/pictures ] || fail "Path is '$path' for the prefix /opt/vantrel"
    [ "$haveGrs" = 2 ] && exportsThroughConverter "$stage/opt/vantrel"
    ;;

files)
    haveGrs=$3
    need dpkg-deb file
    deb=$(theDeb)
    # Owner, mode and path of every file, as the package holds them.
    dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $2, $1, $6 }' | sort -k3 >"$work/files.got"
    {
        echo "root/root -rwxr-xr-x ./usr/bin/vantrel"
        [ "$haveGrs" != 0 ] && echo "root/root -rwxr-xr-x ./usr/bin/grs"
        [ "$haveGrs" = 2 ] && echo "root/root -rwxr-xr-x ./usr/$converter"
        for f in applications/vantrel.desktop doc/vantrel/LICENSE doc/vantrel/README.md \
            doc/vantrel/changelog.gz doc/vantrel/copyright \
            icons/hicolor/scalable/apps/vantrel.svg man/man1/vantrel.1.gz man/man5/grs.5.gz \
            vantrel/pictures/bronto.grs vantrel/pictures/dragon.grs vantrel/pictures/rex.grs \
            vantrel/pictures/usa.grs; do
            echo "root/root -rw-r--r-- ./usr/share/$f"
        done
        [ "$haveGrs" != 0 ] && echo "root/root -rw-r--r-- ./usr/share/man/man1/grs.1.gz"
    } | sort -k3 >"$work/files.want"
    diff -u "$work/files.want" "$work/files.got" || fail "the package holds other files than these"
    # Every folder is root's and 0755.
    bad=$(dpkg-deb -c "$deb" | awk '$6 ~ /\/$/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')
    [ -z "$bad" ] || fail "folders with other owners or modes: $bad"
    # The pictures are the bundled ones, byte for byte.
    for f in "$root"/usr/share/vantrel/pictures/*.grs; do
        cmp "$f" "$(dirname "$0")/../../pictures/$(basename "$f")" || fail "$f differs from the bundled picture"
    done
    # The binaries are stripped and the Depends field was computed.
    file "$root/usr/bin/vantrel" | grep -q ', stripped' || fail "usr/bin/vantrel is not stripped"
    dpkg-deb -f "$deb" Depends | grep -q 'libglut' || fail "Depends names no GLUT library: $(dpkg-deb -f "$deb" Depends)"
    if [ "$haveGrs" = 2 ]; then
        file "$root/usr/$converter" | grep -q ', stripped' || fail "usr/$converter is not stripped"
        dpkg-deb -f "$deb" Depends | grep -q 'libgdal' || fail "Depends names no GDAL library: $(dpkg-deb -f "$deb" Depends)"
    fi
    ;;

grs)
    haveGrs=$3
    if [ "$haveGrs" = 0 ]; then
        echo "SKIPPED: grs is not built"
        exit 77
    fi
    grs=$root/usr/bin/grs
    [ -x "$grs" ] || fail "no usr/bin/grs in the package"
    "$grs" check --strict "$root"/usr/share/vantrel/pictures/*.grs ||
        fail "grs check --strict finds fault with the installed pictures"
    [ "$haveGrs" = 2 ] && exportsThroughConverter "$root/usr"
    ;;

viewer)
    need Xvfb
    viewer=$root/usr/bin/vantrel
    [ -x "$viewer" ] || fail "no usr/bin/vantrel in the package"
    run=$(mktemp -d)
    xvfbPid=
    viewerPid=
    cleanUp() {
        # Only the two processes this step started, by their ids.
        [ -n "$viewerPid" ] && kill "$viewerPid" 2>/dev/null
        [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
        wait 2>/dev/null
        rm -rf "$run"
    }
    trap cleanUp EXIT
    . "$(dirname "$0")/../../tools/xvfb.sh"
    startXvfb "$run" 20 || fail "$xvfbWhy"
    # Started from the installed pictures folder, as the desktop entry does.
    (cd "$root/usr/share/vantrel/pictures" &&
        exec env -u XAUTHORITY DISPLAY="$xvfbDisplay" LIBGL_ALWAYS_SOFTWARE=1 "$viewer" >"$run/trace" 2>&1) &
    viewerPid=$!
    displayLine='We got a "display()" event'
    for _ in $(seq 200); do
        grep -q -F -x "$displayLine" "$run/trace" && break
        kill -0 "$viewerPid" 2>/dev/null || break
        sleep 0.05
    done
    trace=$(cat "$run/trace")
    echo "--- console trace"
    echo "$trace"
    grep -q -F -x "$displayLine" <<<"$trace" || fail "the viewer drew nothing within 10 s"
    ! grep -q -F "can't open GRS file!" <<<"$trace" || fail "the viewer could not open a picture"
    # The first redraw follows the start size and the main view's resting
    # pick position for the extent 1 9 7 1.
    first=$(grep -v '^We got a "entry([01])" event$' <<<"$trace" | head -n 3)
    want=$(printf '%s\n' 'We got a "reshape(500, 500)" event' 'mouseWorldX = 0, mouseWorldY = 0' "$displayLine")
    [ "$first" = "$want" ] || fail "the trace does not begin as a start-up does"
    ;;

man)
    need groff mandoc
    pages=("$root"/usr/share/man/man*/*.gz)
    [ -f "${pages[0]}" ] || fail "no manual pages in the package"
    status=0
    run=$(mktemp -d)
    trap 'rm -rf "$run"' EXIT
    for page in "${pages[@]}"; do
        name=${page#"$root"/}
        # mandoc checks the section against the file name: keep it.
        text=$run/$(basename "$page" .gz)
        gzip -dc "$page" >"$text"
        out=$(groff -man -ww -z "$text" 2>&1)
        [ -z "$out" ] || { echo "$name: groff: $out"; status=1; }
        out=$(mandoc -Tlint "$text" 2>&1) || status=1
        [ -z "$out" ] || { echo "$name: mandoc: $out"; status=1; }
        echo "$name: checked"
    done
    [ "$status" = 0 ] || fail "the manual pages do not lint clean"
    ;;

desktop)
    need desktop-file-validate
    entry=$root/usr/share/applications/vantrel.desktop
    [ -f "$entry" ] || fail "no desktop entry in the package"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    key() { sed -n "s/^$1=//p" "$entry"; }
    [ "$(key Path)" = /usr/share/vantrel/pictures ] || fail "Path is '$(key Path)', not the installed pictures folder"
    for f in bronto rex dragon usa; do
        [ -f "$root$(key Path)/$f.grs" ] || fail "Path holds no $f.grs"
    done
    [ -x "$root/usr/bin/$(key Exec)" ] || fail "Exec '$(key Exec)' is no program of the package"
    icon=$root/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg
    [ -f "$icon" ] || fail "no icon $(key Icon).svg in hicolor/scalable/apps"
    grep -q '<polyline ' "$icon" || fail "the icon draws no polyline"
    ;;

lintian)
    need lintian
    deb=$(theDeb)
    # Errors fail; warnings and infos are shown.
    lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'root privileges is not recommended'
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "lintian reports errors (status $status)"
    ;;

*)
    echo "usage: package_test.sh build|install|files|grs|viewer|man|desktop|lintian WORK ..." >&2
    exit 2
    ;;
esac
exit 0
