#!/bin/sh
# build.sh - rebuilds the four bundled pictures and checks them: first as the
# viewer reads them (grs check --strict), then against the pictures' own
# house rules. Needs npm (for the map's data), python3 (standard library
# only) and the grs command, built from this repository (cmake --preset dev
# && cmake --build --preset dev) or named by GRS; grs import makes the map.
set -e
cd "$(dirname "$0")"
GRS=${GRS:-../../build/dev/cli/grs}
if [ ! -x "$GRS" ]; then
    echo "build.sh: no grs command at $GRS; build it first, or set GRS" >&2
    exit 2
fi
[ -d node_modules/us-atlas ] || npm install --no-audit --no-fund
python3 usa.py ../../pictures/usa.grs "$GRS"
python3 animals.py ../../pictures
"$GRS" check --strict ../../pictures/*.grs
python3 house_rules.py "$GRS" ../../pictures/*.grs
