#!/usr/bin/env bash
# grs configured where GDAL, libxml2 and libpng are missing: the configure
# says what it leaves out, grs builds without them, check still works, and
# import, export and render name the packages to install.
# usage: without_converters.sh SOURCE_DIR BUILD_DIR CXX_COMPILER PICTURE
set -u
source=$1 build=$2 compiler=$3 picture=$4
rm -rf "$build"
fail() { echo "FAILED: $*"; exit 1; }

cmake -S "$source" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release \
    -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GDAL=ON -DCMAKE_DISABLE_FIND_PACKAGE_LibXml2=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON >"$build.configure.log" 2>&1 ||
    fail "configure: $(tail -n 20 "$build.configure.log")"
grep -qx -- '-- grs import and export left out: install libgdal-dev libxml2-dev' "$build.configure.log" ||
    fail "the configure does not say what import and export leave out"
grep -qx -- '-- grs render left out: install libpng-dev' "$build.configure.log" ||
    fail "the configure does not say what render leaves out"
cmake --build "$build" --target grs -j 4 >"$build.build.log" 2>&1 || fail "build: $(tail -n 20 "$build.build.log")"
grs=$build/cli/grs

"$grs" check --strict "$picture" >/dev/null || fail "grs check of $picture"
for verb in import export; do
    err=$("$grs" "$verb" x -o y 2>&1 >/dev/null)
    status=$?
    [ "$status" = 2 ] || fail "grs $verb: exit $status, not 2"
    [ "$err" = "grs $verb: not built in; install libgdal-dev libxml2-dev and build again" ] ||
        fail "grs $verb says: $err"
done
err=$("$grs" render x -o y 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || fail "grs render: exit $status, not 2"
[ "$err" = "grs render: not built in; install libpng-dev and build again" ] || fail "grs render says: $err"
[ ! -e y ] || fail "grs wrote y"
echo "grs without its converters: configured, built and answered as expected"
