#!/usr/bin/env bash
# Checks of the Debian package, one step per call. The package is built by
# CPack from the build tree and unpacked with dpkg-deb into WORK/root; nothing
# is ever installed into the machine.
#
#   package_test.sh build WORK BUILD_DIR   build the .deb into WORK, unpack it
#   package_test.sh install WORK BUILD_DIR HAVE_GRS
#                                          cmake --install with a prefix and DESTDIR
#   package_test.sh files WORK HAVE_GRS HAVE_RENDER
#                                          the installed file list and modes
#   package_test.sh grs WORK HAVE_GRS HAVE_RENDER
#                                          the unpacked grs checks the unpacked pictures,
#                                          exports one through the unpacked converter,
#                                          imports an SVG without GDAL and a map through
#                                          the converter's module, and renders one
#                                          through grs-render
#   package_test.sh viewer WORK            one start-up of the unpacked viewer in Xvfb
#   package_test.sh man WORK               the manual pages lint clean
#   package_test.sh desktop WORK           the desktop entry validates and names grs view
#   package_test.sh open WORK              the desktop entry's Exec line opens an SVG
#   package_test.sh mime WORK              the MIME type names *.grs files image/x-grs
#   package_test.sh lintian WORK           lintian reports no error and no warning, and
#                                          no hardening flag missing
#
# HAVE_GRS is 0 without grs, 1 for grs without import and export, 2 for grs
# and its converter. HAVE_RENDER is 1 when grs render was built (grs-render).
#
# A step exits 77 (skipped) where a tool it needs is missing, except under
# CI=true, where a missing tool is a failure.
set -u

step=$1
work=$(realpath -m -- "$2")
root=$work/root

. "$(dirname "$0")/../support/needs.sh"

fail() {
    echo "FAIL: $1"
    exit 1
}

# The converter, its GDAL module and the renderer, relative to the
# installation's prefix.
converter=libexec/vantrel/grs-convert
module=libexec/vantrel/grs-convert-gdal.so
renderer=libexec/vantrel/grs-render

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

# grs under PREFIX imports an SVG without loading GDAL (the dynamic
# loader's list of what it mapped names none of it), and a map through the
# converter's GDAL module.
importsThroughConverter() {
    local prefix=$1 out
    out=$(mktemp -d)
    printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 40"><path d="M0 0 L30 40" stroke="black"/></svg>\n' >"$out/a.svg"
    printf '{"type": "LineString", "coordinates": [[0, 0], [1, 2], [3, 1]]}\n' >"$out/a.geojson"
    for source in a.svg a.geojson; do
        mkdir "$out/loads"
        LD_DEBUG=files LD_DEBUG_OUTPUT="$out/loads/ld" "$prefix/bin/grs" import "$out/$source" -o "$out/a.grs" ||
            { rm -rf "$out"; fail "$prefix/bin/grs import $source failed"; }
        [ "$(head -n 1 "$out/a.grs")" = "Imported by grs import from $source" ] ||
            { rm -rf "$out"; fail "grs import $source wrote no picture"; }
        gdal=$(cat "$out"/loads/ld.* | grep -c -E 'file=[^ ]*(libgdal\.so|grs-convert-gdal\.so)')
        rm -rf "$out/loads"
        if [ "$source" = a.svg ] && [ "$gdal" != 0 ]; then
            rm -rf "$out"
            fail "grs import of an SVG loaded GDAL or the converter's GDAL module"
        fi
        if [ "$source" = a.geojson ] && [ "$gdal" = 0 ]; then
            rm -rf "$out"
            fail "grs import of a map loaded no GDAL: the loader's list is not what it seems"
        fi
    done
    rm -rf "$out"
}

# Starts the program of the package PROGRAM (usr/bin/vantrel, or grs) in a
# private Xvfb, in FOLDER, with the arguments that follow, and waits for the
# viewer's first redraw; its trace is then in $trace. Fails if it draws
# nothing within 10 s. $run is the step's scratch folder.
runViewer() {
    local folder=$1 viewer=$root/$2
    shift 2
    need Xvfb
    [ -x "$viewer" ] || fail "no $2 in the package"
    run=$(mktemp -d)
    mkdir -m 700 "$run/runtime"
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
    (cd "$folder" &&
        exec env -u XAUTHORITY DISPLAY="$xvfbDisplay" LIBGL_ALWAYS_SOFTWARE=1 XDG_RUNTIME_DIR="$run/runtime" \
            "$viewer" "$@" >"$run/trace" 2>&1) &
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
}

# The first lines of the trace, less the pointer's crossings, against the
# start size, the main view's resting pick position PICK and the display line.
checkStart() {
    local first want
    first=$(grep -v '^We got a "entry([01])" event$' <<<"$trace" | head -n 3)
    want=$(printf '%s\n' 'We got a "reshape(500, 500)" event' "$1" "$displayLine")
    [ "$first" = "$want" ] || fail "the trace does not begin as a start-up does"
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
    # land below both.
    buildDir=$3
    haveGrs=$4
    stage=$work/stage
    rm -rf "$stage"
    DESTDIR=$stage cmake --install "$buildDir" --prefix /opt/vantrel >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install failed"; }
    for f in bin/vantrel share/vantrel/pictures/usa.grs share/man/man1/vantrel.1.gz \
        share/doc/vantrel/README.md share/applications/vantrel.desktop share/mime/packages/vantrel.xml; do
        [ -f "$stage/opt/vantrel/$f" ] || fail "cmake --install put no $f below DESTDIR and the prefix"
    done
    # The installed README is a user's: it names no build tree.
    ! grep -n 'build/' "$stage/opt/vantrel/share/doc/vantrel/README.md" ||
        fail "the installed README names the build tree"
    # Every file it links to beside it is installed with it.
    for link in $(grep -o '](\([^):]*\))' "$stage/opt/vantrel/share/doc/vantrel/README.md" | sed 's/^](//; s/)$//'); do
        [ -f "$stage/opt/vantrel/share/doc/vantrel/$link" ] || fail "the installed README links to $link, which is not installed"
    done
    [ "$haveGrs" = 2 ] && exportsThroughConverter "$stage/opt/vantrel" && importsThroughConverter "$stage/opt/vantrel"
    ;;

files)
    haveGrs=$3
    haveRender=$4
    need dpkg-deb file
    deb=$(theDeb)
    # Owner, mode and path of every file, as the package holds them.
    dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $2, $1, $6 }' | sort -k3 >"$work/files.got"
    {
        echo "root/root -rwxr-xr-x ./usr/bin/vantrel"
        [ "$haveGrs" != 0 ] && echo "root/root -rwxr-xr-x ./usr/bin/grs"
        [ "$haveGrs" = 2 ] && echo "root/root -rwxr-xr-x ./usr/$converter"
        [ "$haveGrs" = 2 ] && echo "root/root -rw-r--r-- ./usr/$module"
        [ "$haveRender" = 1 ] && echo "root/root -rwxr-xr-x ./usr/$renderer"
        [ "$haveRender" = 1 ] && echo "root/root -rw-r--r-- ./usr/share/thumbnailers/vantrel.thumbnailer"
        for f in applications/vantrel.desktop doc/vantrel/LICENSE doc/vantrel/README.md \
            doc/vantrel/changelog.gz doc/vantrel/copyright doc/vantrel/docs/screenshot.png \
            icons/hicolor/scalable/apps/vantrel.svg man/man1/vantrel.1.gz man/man5/grs.5.gz \
            mime/packages/vantrel.xml \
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
        dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-core' ||
            fail "Depends names not the font SVG text falls back to: $(dpkg-deb -f "$deb" Depends)"
    fi
    if [ "$haveGrs" = 2 ]; then
        file "$root/usr/$converter" | grep -q ', stripped' || fail "usr/$converter is not stripped"
        file "$root/usr/$module" | grep -q ', stripped' || fail "usr/$module is not stripped"
        dpkg-deb -f "$deb" Depends | grep -q 'libgdal' || fail "Depends names no GDAL library: $(dpkg-deb -f "$deb" Depends)"
    fi
    if [ "$haveRender" = 1 ]; then
        file "$root/usr/$renderer" | grep -q ', stripped' || fail "usr/$renderer is not stripped"
        # Mesa loads its driver at run time, where dpkg-shlibdeps cannot see it.
        dpkg-deb -f "$deb" Depends | grep -q -E '(^|, )libgl1-mesa-dri(,|$| )' ||
            fail "Depends names no libgl1-mesa-dri: $(dpkg-deb -f "$deb" Depends)"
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
    [ "$haveGrs" = 2 ] && exportsThroughConverter "$root/usr" && importsThroughConverter "$root/usr"
    if [ "$4" = 1 ]; then
        need identify
        out=$(mktemp -d)
        "$grs" render --size 128 "$root/usr/share/vantrel/pictures/rex.grs" -o "$out/rex.png" ||
            { rm -rf "$out"; fail "$grs render could not run $root/usr/$renderer"; }
        size=$(identify -format '%w %h' "$out/rex.png")
        rm -rf "$out"
        [ "$size" = "96 128" ] || fail "grs render --size 128 drew $size, not 96 x 128"
    fi
    ;;

viewer)
    # Started from the installed pictures folder, as the desktop entry does.
    runViewer "$root/usr/share/vantrel/pictures" usr/bin/vantrel
    ! grep -q -F "can't open GRS file!" <<<"$trace" || fail "the viewer could not open a picture"
    # The first redraw follows the start size and the main view's resting
    # pick position for the extent 1 9 7 1.
    checkStart 'mouseWorldX = 0, mouseWorldY = 0'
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
    # A file manager hands the files to open in place of %F; grs view shows
    # them, and the bundled pictures in the slots left over, from any folder.
    [ -z "$(key Path)" ] || fail "Path is '$(key Path)': grs view needs none"
    read -r program verb files <<<"$(key Exec)"
    [ -x "$root/usr/bin/$program" ] || fail "Exec '$(key Exec)' is no program of the package"
    [ "$program $verb" = "grs view" ] || fail "Exec '$(key Exec)' does not start grs view"
    [ "$files" = %F ] || fail "Exec '$(key Exec)' does not take the files to open as %F"
    [ "$(key TryExec)" = grs ] || fail "TryExec is '$(key TryExec)', not grs"
    [ "$(key MimeType)" = 'image/x-grs;image/svg+xml;' ] ||
        fail "MimeType is '$(key MimeType)', not image/x-grs;image/svg+xml;"
    icon=$root/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg
    [ -f "$icon" ] || fail "no icon $(key Icon).svg in hicolor/scalable/apps"
    grep -q '<polyline ' "$icon" || fail "the icon draws no polyline"
    ;;

open)
    # What a file manager runs to open an SVG with the viewer: the Exec line,
    # %F given the drawing's absolute name (with a space in it), from a
    # folder of its own, with the package's grs (here in the unpacked tree).
    # The drawing is imported into the first slot; the others show the
    # package's bundled pictures.
    entry=$root/usr/share/applications/vantrel.desktop
    [ -f "$entry" ] || fail "no desktop entry in the package"
    key() { sed -n "s/^$1=//p" "$entry"; }
    rm -rf "$work/open"
    mkdir -p "$work/open/elsewhere"
    drawing="$work/open/a drawing.svg"
    printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 40" stroke="black"><path d="M0 0 L30 40"/></svg>\n' >"$drawing"
    read -r -a line <<<"$(key Exec)"
    [ "${line[*]}" = "grs view %F" ] || fail "Exec '$(key Exec)' is not grs view %F"
    runViewer "$work/open/elsewhere" "usr/bin/${line[0]}" "${line[1]}" "$drawing"
    ! grep -q -F "can't open GRS file!" <<<"$trace" || fail "the viewer could not open a picture"
    checkStart 'mouseWorldX = 0, mouseWorldY = 0'
    slots=("$run"/runtime/grs-view-*)
    [ -d "${slots[0]}" ] || fail "grs view made no folder under XDG_RUNTIME_DIR"
    [ "$(head -n 1 "${slots[0]}/bronto.grs")" = "Imported by grs import from a drawing.svg" ] ||
        fail "the first slot holds no picture imported from the SVG"
    for f in rex dragon usa; do
        [ "$(readlink -f "${slots[0]}/$f.grs")" = "$(realpath "$root/usr/share/vantrel/pictures/$f.grs")" ] ||
            fail "$f.grs is not the package's bundled picture: $(readlink "${slots[0]}/$f.grs")"
    done
    [ -z "$(ls -A "$work/open/elsewhere")" ] || fail "grs view wrote into its working folder"
    ;;

mime)
    # The package's MIME type in a private database: update-mime-database
    # builds it as the machine's trigger does, and xdg-mime asks it.
    need update-mime-database xdg-mime mimetype
    definition=$root/usr/share/mime/packages/vantrel.xml
    [ -f "$definition" ] || fail "no usr/share/mime/packages/vantrel.xml in the package"
    data=$(mktemp -d)
    trap 'rm -rf "$data"' EXIT
    mkdir -p "$data/mime/packages" "$data/files"
    cp "$definition" "$data/mime/packages/"
    # No desktop environment: xdg-mime asks File::MimeInfo's mimetype,
    # which reads XDG_DATA_HOME before the system's database.
    query() {
        env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
            XDG_DATA_HOME="$data" "$@"
    }
    query update-mime-database "$data/mime" || fail "update-mime-database refuses vantrel.xml"
    cp "$root/usr/share/vantrel/pictures/rex.grs" "$data/files/x.grs"
    printf 'not a picture\n' >"$data/files/x.txt"
    type=$(query xdg-mime query filetype "$data/files/x.grs")
    [ "$type" = image/x-grs ] || fail "xdg-mime names x.grs '$type', not image/x-grs"
    type=$(query xdg-mime query filetype "$data/files/x.txt")
    [ "$type" = text/plain ] || fail "xdg-mime names x.txt '$type', not text/plain"
    comment=$(query mimetype --brief --describe "$data/files/x.grs")
    [ "$comment" = "GRS picture" ] || fail "the type's comment is '$comment', not GRS picture"
    ;;

lintian)
    need lintian
    deb=$(theDeb)
    # Errors and warnings fail; infos are shown. A program built without
    # one of Debian's hardening flags is only an info, and fails too.
    lintian --fail-on error,warning --display-info "$deb" 2>&1 |
        grep -v 'root privileges is not recommended' | tee "$work/lintian.log"
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "lintian reports errors or warnings (status $status)"
    ! grep -q ' hardening-' "$work/lintian.log" || fail "programs lack Debian's hardening flags"
    ;;

*)
    echo "usage: package_test.sh build|install|files|grs|viewer|man|desktop|open|mime|lintian WORK ..." >&2
    exit 2
    ;;
esac
exit 0
