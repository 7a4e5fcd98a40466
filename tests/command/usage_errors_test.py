#!/usr/bin/env python3
"""The usage errors of grs import, export and render (and of check and
info, where they read options alike), word for word: the problem, naming
the option as it was given, then the command's usage and how to get help,
on standard error; exit status 2, nothing on standard output, no file
written.

usage: usage_errors_test.py PATH-TO-GRS A-PICTURE
"""
import os
import shutil
import subprocess
import sys
import tempfile

USAGE = {
    "import": "usage: grs import SOURCE -o OUT.grs [--layer NAME] [--where SQL] [--from-srs SRS]\n"
              "                  [--to-srs SRS] [--borders-once] [--simplify TOL] [--max-points N]\n"
              "                  [--fit L,T,R,B | --extent L,T,R,B] [--header TEXT] [--keep-hidden]\n",
    "export": "usage: grs export FILE.grs -o OUT [--format NAME]\n",
    "render": "usage: grs render [--size N | --window [--hover X Y] [--click X Y] [--drag X1 Y1 X2 Y2]...]\n"
              "                  PICTURE -o OUT.png\n",
    "check": "usage: grs check [--strict] [--json] FILE...\n",
    "info": "usage: grs info [--json] FILE...\n",
}

LONG = "--" + "y" * 300

# (the command line after grs, in a folder that holds p.grs, and the
# problem said). Each command: an unknown long option followed by a value,
# an option missing its value (long, abbreviated, short), an unknown letter
# ahead of a known one in one word, a switch given a value, an abbreviation
# of several options, a value out of range.
CASES = [
    ("import p.geojson -o m.grs --geojson foo", "unknown option '--geojson'"),
    ("import p.geojson -o m.grs --layer", "'--layer' needs a value"),
    ("import p.geojson -o m.grs --max-p", "'--max-p' needs a value"),
    ("import p.geojson -o", "'-o' needs a value"),
    ("import p.geojson -zo m.grs", "unknown option '-z'"),
    ("import --borders-once=yes p.geojson -o m.grs", "'--borders-once' takes no value"),
    ("import --f 1,9,7,1 p.geojson -o m.grs", "'--f' is ambiguous: --from-srs, --fit"),
    ("import p.geojson -o m.grs --max-points 1", "--max-points wants a whole number of 2 or more, not '1'"),
    ("import p.geojson -o m.grs --simplify -1", "--simplify wants a tolerance of 0 or more, not '-1'"),

    ("export p.grs -o x.geojson --geojson foo", "unknown option '--geojson'"),
    ("export p.grs -o x.svg --format", "'--format' needs a value"),
    ("export p.grs --output", "'--output' needs a value"),
    ("export p.grs -zo x.svg", "unknown option '-z'"),
    ("export --help=all p.grs -o x.svg", "'--help' takes no value"),
    ("export p.grs -o x.svg --format Nope", "--format Nope: not SVG nor a GDAL driver that writes vector files"),

    ("render p.grs -o x.png --geojson foo", "unknown option '--geojson'"),
    ("render p.grs -o x.png --size", "'--size' needs a value"),
    ("render p.grs -o x.png --si", "'--si' needs a value"),
    ("render p.grs --window -o x.png --hover", "'--hover' needs a value"),
    ("render p.grs -o", "'-o' needs a value"),
    ("render p.grs -zo x.png", "unknown option '-z'"),
    ("render --window=yes p.grs -o x.png", "'--window' takes no value"),
    ("render p.grs -o x.png " + LONG, "unknown option '" + LONG + "'"),
    ("render p.grs -o x.png --size 16385", "--size takes a whole number of pixels from 1 to 16384"),
    ("render --window p.grs -o x.png --hover 500 10",
     "a hover, a click or the start of a drag must lie inside the 500 x 500 window"),
    ("render --window p.grs -o x.png --drag 1 2 3", "--drag takes X1 Y1 X2 Y2, whole numbers of window pixels"),

    ("check --json -xs p.grs", "unknown option '-x'"),
    ("info --json=yes p.grs", "'--json' takes no value"),
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    grs, picture = os.path.abspath(sys.argv[1]), sys.argv[2]
    failures = 0
    for line, problem in CASES:
        command = line.split()[0]
        want = f"grs {command}: {problem}\n{USAGE[command]}Try 'grs {command} --help' for more.\n"
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(picture, os.path.join(folder, "p.grs"))
            run = subprocess.run([grs] + line.split(), cwd=folder, capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL, timeout=60)
            left = sorted(os.listdir(folder))
        problems = []
        if run.returncode != 2:
            problems.append(f"exit status {run.returncode}, not 2")
        if run.stderr != want:
            problems.append(f"says {run.stderr!r},\n  not {want!r}")
        if run.stdout:
            problems.append(f"writes {run.stdout[:100]!r} to standard output")
        if left != ["p.grs"]:
            problems.append(f"leaves {left}")
        if problems:
            failures += 1
            print(f"grs {line[:120]}: " + "; ".join(problems))
    print(f"{len(CASES)} usage errors tried, {failures} said other than due")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
