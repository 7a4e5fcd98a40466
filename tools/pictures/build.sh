#!/bin/sh
# build.sh - rebuilds the four bundled pictures and checks them.
# Needs node/npm (for the map) and python3 (standard library only).
set -e
cd "$(dirname "$0")"
[ -d node_modules/us-atlas ] || npm install --no-audit --no-fund
node usa.js ../../pictures/usa.grs
python3 animals.py ../../pictures
python3 check.py ../../pictures/*.grs
