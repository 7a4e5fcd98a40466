#!/usr/bin/env python3
"""What grs check and grs info write, byte for byte, and their exit status:
each case a few small files, the command line, and the exact standard output
and standard error a user sees.

    output_test.py PATH-TO-GRS PICTURES-FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

UNIT = b"*\n0 1 1 0\n"
# The reader takes 64 KiB at a time.
BUFFER = 64 * 1024


def crossing(before, token, after=b"\n", cut=3):
    """before, padded with blanks so that token crosses the end of the first
    buffer after cut of its bytes."""
    padding = BUFFER - cut - len(before)
    return before + b" " * padding + token + after


def y_error(quoted, column=6):
    """The check output of a picture whose first y is token."""
    return ("q.grs:4:%d: error: expected the y of point 1 of polyline 1, found %s; the viewer draws "
            "nothing, then stops [malformed-number]\n"
            "q.grs: 1 polyline, 0 points, 1 error, 0 warnings\n" % (column, quoted))


USAGE_CHECK = "usage: grs check [--strict] [--json] FILE...\n"
USAGE_INFO = "usage: grs info [--json] FILE...\n"
RENDER_USAGE = ("usage: grs render [--size N | --window [--hover X Y] [--click X Y] [--drag X1 Y1 X2 Y2]...]\n"
                "                  PICTURE -o OUT.png\nTry 'grs render --help' for more.\n")
USAGE_GRS = "usage: grs {check|info|import|export|render|view} [options] FILE...\n"
USAGE_VIEW = "usage: grs view [TOOLKIT-OPTION...] [--] [FILE...]\n"

# (what, files, arguments, expected status, expected standard output,
# expected standard error); standard input is /dev/null.
CASES = [
    ("one of each is said in the singular",
     {"one.grs": UNIT + b"1\n1 .5 .5\n"}, ["check", "one.grs"], 0,
     "one.grs:4:1: warning: polyline 1 has 1 point: a line needs 2, so it draws nothing [short-polyline]\n"
     "one.grs: 1 polyline, 1 point, 0 errors, 1 warning\n", ""),
    ("several of each in the plural",
     {"two.grs": UNIT + b"3\n0\n2 .1 .1 .2 .2\n2 .3 x\n"}, ["check", "two.grs"], 1,
     "two.grs:4:1: warning: polyline 1 has 0 points: a line needs 2, so it draws nothing [short-polyline]\n"
     "two.grs:6:6: error: expected the y of point 1 of polyline 3, found 'x'; the viewer draws "
     "polylines 1 to 2, then stops [malformed-number]\n"
     "two.grs: 3 polylines, 2 points, 1 error, 1 warning\n", ""),
    ("none at all",
     {"none.grs": UNIT + b"0\n"}, ["check", "none.grs"], 0,
     "none.grs: 0 polylines, 0 points, 0 errors, 0 warnings\n", ""),
    ("printable bytes are quoted as they are",
     {"q.grs": UNIT + b"1\n2 .1 abc .2 .2\n"}, ["check", "q.grs"], 1, y_error("'abc'"), ""),
    ("quotes, backslashes and control bytes are escaped",
     {"q.grs": UNIT + b"1\n2 .1 \x01'\\z\x7f .2 .2\n"}, ["check", "q.grs"], 1,
     y_error("'\\x01\\x27\\x5cz\\x7f'"), ""),
    ("a token of 20 bytes is quoted whole",
     {"q.grs": UNIT + b"1\n2 .1 abcdefghijklmnopqrst .2 .2\n"}, ["check", "q.grs"], 1,
     y_error("'abcdefghijklmnopqrst'"), ""),
    ("a token of 20 bytes at the end of the file is quoted whole",
     {"q.grs": UNIT + b"1\n2 .1 abcdefghijklmnopqrst"}, ["check", "q.grs"], 1,
     y_error("'abcdefghijklmnopqrst'"), ""),
    ("a longer token is cut after 20 bytes",
     {"q.grs": UNIT + b"1\n2 .1 abcdefghijklmnopqrstu .2 .2\n"}, ["check", "q.grs"], 1,
     y_error("'abcdefghijklmnopqrst...'"), ""),
    ("a token across the end of the reader's buffer is quoted whole",
     {"q.grs": crossing(UNIT + b"1\n2 .1", b"abcdefgh")}, ["check", "q.grs"], 1,
     y_error("'abcdefgh'", BUFFER - 3 - 12 + 1), ""),
    ("a long token across the end of the reader's buffer is cut after 20 bytes",
     {"q.grs": crossing(UNIT + b"1\n2 .1", b"abcdefghijklmnopqrstuvwxyz")}, ["check", "q.grs"], 1,
     y_error("'abcdefghijklmnopqrst...'", BUFFER - 3 - 12 + 1), ""),
    ("a number read across the end of the buffer before it fails is quoted whole",
     {"q.grs": crossing(UNIT + b"1\n2 .1", b"1e+x", cut=2)}, ["check", "q.grs"], 1,
     y_error("'1e+x'", BUFFER - 2 - 12 + 1), ""),
    ("each part of an error says what was due",
     {"q.grs": UNIT + b"1\n3 .1 .1 .2 .2 .3 -\n"}, ["check", "q.grs"], 1,
     "q.grs:4:18: error: expected the y of point 3 of polyline 1, found '-'; the viewer draws "
     "the first 2 points of polyline 1, then stops [malformed-number]\n"
     "q.grs: 1 polyline, 2 points, 1 error, 0 warnings\n", ""),
    ("an x, and a point count, due",
     {"x.grs": UNIT + b"2\n2 .1 .1 .2 .2\n2 .1 .1 ?\n", "n.grs": UNIT + b"2\n2 .1 .1 .2 .2\n#\n"},
     ["check", "x.grs", "n.grs"], 1,
     "x.grs:5:9: error: expected the x of point 2 of polyline 2, found '?'; the viewer draws "
     "polyline 1 and the first point of polyline 2, then stops [malformed-number]\n"
     "x.grs: 2 polylines, 3 points, 1 error, 0 warnings\n"
     "n.grs:5:1: error: expected the point count of polyline 2, found '#'; the viewer draws "
     "polyline 1, then stops [malformed-number]\n"
     "n.grs: 1 polyline, 2 points, 1 error, 0 warnings\n", ""),
    ("the extent's values, each by name",
     {"l.grs": b"*\n?\n", "t.grs": b"*\n0 ?\n", "r.grs": b"*\n0 1 ?\n", "b.grs": b"*\n0 1 1"},
     ["check", "l.grs", "t.grs", "r.grs", "b.grs"], 1,
     "l.grs:2:1: error: expected the left of the extent, found '?'; the viewer draws nothing, then "
     "stops [malformed-number]\nl.grs: 0 polylines, 0 points, 1 error, 0 warnings\n"
     "t.grs:2:3: error: expected the top of the extent, found '?'; the viewer draws nothing, then "
     "stops [malformed-number]\nt.grs: 0 polylines, 0 points, 1 error, 0 warnings\n"
     "r.grs:2:5: error: expected the right of the extent, found '?'; the viewer draws nothing, then "
     "stops [malformed-number]\nr.grs: 0 polylines, 0 points, 1 error, 0 warnings\n"
     "b.grs:2:6: error: expected the bottom of the extent, found the end of the file; the viewer "
     "draws nothing, then stops [missing-number]\nb.grs: 0 polylines, 0 points, 1 error, 0 warnings\n", ""),
    ("out of range, as an int and as a float",
     {"i.grs": UNIT + b"1\n3000000000\n", "f.grs": UNIT + b"1\n2 .1 1e39\n"}, ["check", "i.grs", "f.grs"], 1,
     "i.grs:4:1: error: expected the point count of polyline 1, found '3000000000', beyond the range "
     "of an int; the viewer draws nothing, then stops [out-of-range]\n"
     "i.grs: 0 polylines, 0 points, 1 error, 0 warnings\n"
     "f.grs:4:6: error: expected the y of point 1 of polyline 1, found '1e39', beyond the range of "
     "a float; the viewer draws nothing, then stops [out-of-range]\n"
     "f.grs: 1 polyline, 0 points, 1 error, 0 warnings\n", ""),
    # The start window's main view is 375 x 500 pixels: in this extent pixel
    # (200, 250) is world (75, 250) and (275, 0) is (200, 500).
    ("vertices at the start window's own pixels are pickable",
     {"c.grs": b"*\n0 500 375 0\n1\n3 200 250 75 250 0 500\n"}, ["check", "--strict", "c.grs"], 0,
     "c.grs: 1 polyline, 3 points, 0 errors, 0 warnings\n", ""),
    ("a vertex between the start window's pixels is not",
     {"c.grs": b"*\n0 500 375 0\n1\n2 200 250 200.5 250\n"}, ["check", "--strict", "c.grs"], 1,
     "c.grs:4:11: warning: point 2 (200.5, 250) of polyline 1 cannot be picked in the 500 x 500 start "
     "window: no pixel puts the pick point within 0.01 of it (1 of the polyline's 2 points) "
     "[unpickable]\nc.grs: 1 polyline, 2 points, 0 errors, 1 warning\n", ""),
    ("info: a picture drawn undistorted, one of each",
     {"p.grs": b"Head\n*\n0 8 6 0\n1\n1 3 3\n"}, ["info", "p.grs"], 0,
     "p.grs\n"
     "  header     2 lines, the longest 4 characters\n"
     "  extent     left 0, top 8, right 6, bottom 0\n"
     "  aspect     0.75 (width / height); the main view's is 0.75 (3 : 4), so it is drawn undistorted\n"
     "  polylines  1 (the file announces 1)\n"
     "  points     1, the most in polyline 1 (1)\n"
     "  vertices   x from 3 to 3, y from 3 to 3\n"
     "  pickable   1 of 1 vertices in the 500 x 500 start window\n"
     "  size       23 bytes\n", ""),
    ("info: a stretched picture that stops",
     {"s.grs": b"Head\nand more\n*\n0 1 3 0\n3\n2 1 .5 2 .25\n3 .5 .5 2.5 .75 9 .5\n2 0"},
     ["info", "s.grs"], 0,
     "s.grs\n"
     "  header     3 lines, the longest 8 characters\n"
     "  extent     left 0, top 1, right 3, bottom 0\n"
     "  aspect     3 (width / height); the main view's is 0.75 (3 : 4), so x is drawn at 0.25 times "
     "the scale of y\n"
     "  polylines  3 (the file announces 3)\n"
     "  points     5, the most in polyline 2 (3)\n"
     "  vertices   x from 0.5 to 9, y from 0.25 to 0.75\n"
     "  pickable   4 of 5 vertices in the 500 x 500 start window\n"
     "  size       63 bytes\n"
     "  stops at   line 8, column 4: expected the y of point 1 of polyline 3, found the end of the "
     "file; the viewer draws polylines 1 to 2, then stops\n", ""),
    ("info: an extent drawn at a scale just off undistorted",
     {"a.grs": b"*\n0 1000 760 0\n0\n"}, ["info", "a.grs"], 0,
     "a.grs\n"
     "  header     1 line, the longest 1 characters\n"
     "  extent     left 0, top 1000, right 760, bottom 0\n"
     "  aspect     0.76 (width / height); the main view's is 0.75 (3 : 4), so x is drawn at 0.987 "
     "times the scale of y\n"
     "  polylines  0 (the file announces 0)\n"
     "  size       17 bytes\n", ""),
    ("info: extents the viewer cannot project, and one of no header end",
     {"w.grs": b"*\n2 1 2 0\n0\n", "h.grs": b"*\n0 1 1 1\n0\n", "n.grs": b"just a line\n"},
     ["info", "w.grs", "h.grs", "n.grs"], 0,
     "w.grs\n"
     "  header     1 line, the longest 1 characters\n"
     "  extent     left 2, top 1, right 2, bottom 0\n"
     "  aspect     0 (width / height); the main view's is 0.75 (3 : 4), so the viewer draws it as if the extent were -1 1 1 -1\n"
     "  polylines  0 (the file announces 0)\n"
     "  size       12 bytes\n"
     "h.grs\n"
     "  header     1 line, the longest 1 characters\n"
     "  extent     left 0, top 1, right 1, bottom 1\n"
     "  aspect     inf (width / height); the main view's is 0.75 (3 : 4), so the viewer draws it as if the extent were -1 1 1 -1\n"
     "  polylines  0 (the file announces 0)\n"
     "  size       12 bytes\n"
     "n.grs\n"
     "  header     1 line, the longest 11 characters, never closed\n"
     "  size       12 bytes\n"
     "  stops at   line 2, column 1: no header end line (a line whose first character is '*') before "
     "the end of the file; the viewer draws nothing\n", ""),
    ("info --json: a one-point picture has bounds",
     {"one.grs": UNIT + b"1\n1 .5 .25\n"}, ["info", "--json", "one.grs"], 0,
     '{"files": [\n'
     '  {"file": "one.grs",\n'
     '    "header": {"lines": 1, "longest": 1, "closed": true},\n'
     '    "extent": {"left": 0, "top": 1, "right": 1, "bottom": 0},\n'
     '    "aspect": 1, "viewAspect": 0.75,\n'
     '    "polylineCount": 1, "polylines": 1, "points": 1,\n'
     '    "largestPolyline": {"number": 1, "points": 1},\n'
     '    "bounds": {"left": 0.5, "top": 0.25, "right": 0.5, "bottom": 0.25},\n'
     '    "pickable": 1, "bytes": 21,\n'
     '    "stops": null}\n'
     ']}\n', ""),
    ("info --json: of equal bounds, a zero and a minus zero, the first one read is kept",
     {"z.grs": b"*\n-2 2 2 -2\n1\n5 1 -1 -0 0 1 -1 1 -1 0 -0\n"}, ["info", "--json", "z.grs"], 0,
     '{"files": [\n'
     '  {"file": "z.grs",\n'
     '    "header": {"lines": 1, "longest": 1, "closed": true},\n'
     '    "extent": {"left": -2, "top": 2, "right": 2, "bottom": -2},\n'
     '    "aspect": 1, "viewAspect": 0.75,\n'
     '    "polylineCount": 1, "polylines": 1, "points": 5,\n'
     '    "largestPolyline": {"number": 1, "points": 5},\n'
     '    "bounds": {"left": -0, "top": 0, "right": 1, "bottom": -1},\n'
     '    "pickable": 5, "bytes": 41,\n'
     '    "stops": null}\n'
     ']}\n', ""),
    ("info --json: nothing read, a flat extent, a stop, and a file that cannot be read",
     {"n.grs": b"", "h.grs": b"*\n0 1 1 1\n2\n"}, ["info", "--json", "n.grs", "h.grs", "gone.grs"], 2,
     '{"files": [\n'
     '  {"file": "n.grs",\n'
     '    "header": {"lines": 0, "longest": 0, "closed": false},\n'
     '    "extent": null,\n'
     '    "aspect": null, "viewAspect": 0.75,\n'
     '    "polylineCount": null, "polylines": 0, "points": 0,\n'
     '    "largestPolyline": null,\n'
     '    "bounds": null,\n'
     '    "pickable": 0, "bytes": 0,\n'
     '    "stops": {"line": 1, "column": 1, "code": "no-header-end", "message": "no header end line '
     '(a line whose first character is \'*\') before the end of the file; the viewer draws nothing"}},\n'
     '  {"file": "h.grs",\n'
     '    "header": {"lines": 1, "longest": 1, "closed": true},\n'
     '    "extent": {"left": 0, "top": 1, "right": 1, "bottom": 1},\n'
     '    "aspect": null, "viewAspect": 0.75,\n'
     '    "polylineCount": 2, "polylines": 0, "points": 0,\n'
     '    "largestPolyline": null,\n'
     '    "bounds": null,\n'
     '    "pickable": 0, "bytes": 12,\n'
     '    "stops": {"line": 4, "column": 1, "code": "missing-number", "message": "expected the point count '
     'of polyline 1, found the end of the file; the viewer draws nothing, then stops"}},\n'
     '  {"file": "gone.grs", "unreadable": true}\n'
     ']}\n', "grs: gone.grs: No such file or directory\n"),
    ("check --json: diagnostics, a summary, and a file that cannot be read",
     {"p.grs": b"*\n1 0 0 1\n1\n1 .5 .5\n"}, ["check", "--json", "p.grs", "gone.grs"], 2,
     '{"files": [\n'
     '  {"file": "p.grs",\n'
     '    "diagnostics": [\n'
     '      {"line": 2, "column": 5, "severity": "note", "code": "mirrored-extent", "message": "left 1 is '
     'greater than right 0: the viewer draws the picture mirrored left to right"},\n'
     '      {"line": 2, "column": 7, "severity": "note", "code": "mirrored-extent", "message": "bottom 1 is '
     'greater than top 0: the viewer draws the picture upside down"},\n'
     '      {"line": 4, "column": 1, "severity": "warning", "code": "short-polyline", "message": "polyline 1 '
     'has 1 point: a line needs 2, so it draws nothing"}\n'
     '    ],\n'
     '    "summary": {"polylines": 1, "points": 1, "errors": 0, "warnings": 1, "notes": 2}},\n'
     '  {"file": "gone.grs",\n'
     '    "diagnostics": [],\n'
     '    "unreadable": true}\n'
     ']}\n', "grs: gone.grs: No such file or directory\n"),
    ("check --json: a clean file and an error, --strict",
     {"a.grs": UNIT + b"0\n", "b.grs": UNIT + b"1\n-5\n"}, ["check", "--json", "--strict", "a.grs", "b.grs"], 1,
     '{"files": [\n'
     '  {"file": "a.grs",\n'
     '    "diagnostics": [\n'
     '    ],\n'
     '    "summary": {"polylines": 0, "points": 0, "errors": 0, "warnings": 0, "notes": 0}},\n'
     '  {"file": "b.grs",\n'
     '    "diagnostics": [\n'
     '      {"line": 4, "column": 1, "severity": "warning", "code": "negative-count", "message": "the point '
     'count of polyline 1 is -5: the viewer draws it with no point"}\n'
     '    ],\n'
     '    "summary": {"polylines": 1, "points": 0, "errors": 0, "warnings": 1, "notes": 0}}\n'
     ']}\n', ""),
    ("usage: an unknown command",
     {}, ["frobnicate"], 2, "",
     "grs: unknown command 'frobnicate'\n" + USAGE_GRS + "Try 'grs --help' for more.\n"),
    ("usage: an unknown option of grs",
     {}, ["--frobnicate"], 2, "",
     "grs: unknown option '--frobnicate'\n" + USAGE_GRS + "Try 'grs --help' for more.\n"),
    ("usage: nothing given",
     {}, [], 2, "", USAGE_GRS + "Try 'grs --help' for more.\n"),
    ("usage: check with no file",
     {}, ["check", "--strict"], 2, "",
     "grs check: no picture file given\n" + USAGE_CHECK + "Try 'grs check --help' for more.\n"),
    ("usage: an unknown option of check is named whole",
     {"a.grs": UNIT + b"0\n"}, ["check", "--frobnicate=yes", "a.grs"], 2, "",
     "grs check: unknown option '--frobnicate=yes'\n" + USAGE_CHECK + "Try 'grs check --help' for more.\n"),
    ("usage: a long unknown option of info is named whole",
     {"a.grs": UNIT + b"0\n"}, ["info", "--" + "x" * 300, "a.grs"], 2, "",
     "grs info: unknown option '--" + "x" * 300 + "'\n" + USAGE_INFO + "Try 'grs info --help' for more.\n"),
    ("usage: a short option that is not one",
     {"a.grs": UNIT + b"0\n"}, ["info", "-j", "a.grs"], 2, "",
     "grs info: unknown option '-j'\n" + USAGE_INFO + "Try 'grs info --help' for more.\n"),
] + [
    ("usage: render --size %r" % size, {"a.grs": UNIT + b"0\n"}, ["render", "a.grs", "-o", "a.png", "--size", size], 2,
     "", "grs render: --size takes a whole number of pixels from 1 to 16384\n" + RENDER_USAGE)
    for size in ["12x", "0", "16385", "-3", "99999999999999999999", ""]
] + [
    ("options after the files are files",
     {"a.grs": UNIT + b"0\n"}, ["check", "a.grs", "--json"], 2,
     "a.grs: 0 polylines, 0 points, 0 errors, 0 warnings\n", "grs: --json: No such file or directory\n"),
    ("a folder, and standard input",
     {"d/a.grs": UNIT + b"0\n"}, ["check", "d", "-"], 2,
     "<stdin>:1:1: error: no header end line (a line whose first character is '*') before the end of the "
     "file; the viewer draws nothing [no-header-end]\n"
     "<stdin>: 0 polylines, 0 points, 1 error, 0 warnings\n", "grs: d: is a folder, not a picture file\n"),
]


# File names as check --json writes them: UTF-8 as it is, every byte that is
# not part of a UTF-8 sequence as U+FFFD, controls, quotes and backslashes
# escaped.
NAMES = [
    ("\u00e9.grs".encode(), '"\u00e9.grs"'),
    (b"\x80.grs", '"\\ufffd.grs"'),
    ("\U0001f600\u07ff\uffff\U0010ffff.grs".encode(), '"\U0001f600\u07ff\uffff\U0010ffff.grs"'),
    ("\u0800\ud7ff\U00010000.grs".encode(), '"\u0800\ud7ff\U00010000.grs"'),  # next to each excluded range
    (b"\xf0\x80\x80\x80.grs", '"\\ufffd\\ufffd\\ufffd\\ufffd.grs"'),  # overlong
    (b"\xc0\xaf.grs", '"\\ufffd\\ufffd.grs"'),             # overlong
    (b"\xe0\x80\x80.grs", '"\\ufffd\\ufffd\\ufffd.grs"'),   # overlong
    (b"\xed\xa0\x80.grs", '"\\ufffd\\ufffd\\ufffd.grs"'),   # a surrogate
    (b"\xf4\x90\x80\x80.grs", '"\\ufffd\\ufffd\\ufffd\\ufffd.grs"'),  # beyond U+10FFFF
    (b"\xf5\x80\x80.grs", '"\\ufffd\\ufffd\\ufffd.grs"'),    # no UTF-8 sequence starts with F5
    (b"\xf5\xe2\x82.grs", '"\\ufffd\\ufffd\\ufffd.grs"'),  # cut short
    (b"tab\t\"q\\\x1f\x7f.grs", '"tab\\u0009\\"q\\\\\\u001f\x7f.grs"'),
]


def names_case():
    files = {name: UNIT + b"0\n" for name, _ in NAMES}
    shown = ['  {"file": %s,\n    "diagnostics": [\n    ],\n    "summary": {"polylines": 0, "points": 0, '
             '"errors": 0, "warnings": 0, "notes": 0}}' % json for _, json in NAMES]
    return ("check --json: file names", files, ["check", "--json"] + [name for name, _ in NAMES], 0,
            '{"files": [\n' + ",\n".join(shown) + "\n]}\n", "")


CASES.append(names_case())


# Standard output and error into one pipe, as on a terminal: what was
# written of a file's document comes before the message on it.
MERGED = [
    ("check --json", ["check", "--json", "a.grs", "gone.grs"], 2,
     '{"files": [\n  {"file": "a.grs",\n    "diagnostics": [\n    ],\n    "summary": {"polylines": 0, '
     '"points": 0, "errors": 0, "warnings": 0, "notes": 0}},\n  {"file": "gone.grs",\n    "diagnostics": ['
     'grs: gone.grs: No such file or directory\n],\n    "unreadable": true}\n]}\n'),
    ("info --json", ["info", "--json", "gone.grs"], 2,
     '{"files": [\n  {"file": "gone.grs"grs: gone.grs: No such file or directory\n, "unreadable": true}\n]}\n'),
    ("check", ["check", "a.grs", "gone.grs", "a.grs"], 2,
     "a.grs: 0 polylines, 0 points, 0 errors, 0 warnings\ngrs: gone.grs: No such file or directory\n"
     "a.grs: 0 polylines, 0 points, 0 errors, 0 warnings\n"),
]


def run(grs, folder, args, close_input=False):
    done = subprocess.run([grs] + args, cwd=folder, capture_output=True, timeout=60,
                          stdin=None if close_input else subprocess.DEVNULL,
                          preexec_fn=(lambda: os.close(0)) if close_input else None)
    return done.returncode, done.stdout, done.stderr


def compare(what, status, out, err, want_status, want_out, want_err):
    problems = []
    if status != want_status:
        problems.append("exit status %d, not %d" % (status, want_status))
    for name, got, want in (("standard output", out, want_out), ("standard error", err, want_err)):
        if got != want:
            problems.append("%s:\n  got:  %r\n  want: %r" % (name, got, want))
    for problem in problems:
        print("FAILED: %s: %s" % (what, problem))
    return not problems


def main(grs, pictures):
    ok = True
    for what, files, args, want_status, want_out, want_err in CASES:
        with tempfile.TemporaryDirectory() as folder:
            for name, text in files.items():
                path = os.path.join(os.fsencode(folder), os.fsencode(name))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(text)
            status, out, err = run(grs, folder, args)
            ok &= compare(what, status, out, err, want_status, want_out.encode(), want_err.encode())

    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "a.grs"), "wb") as f:
            f.write(UNIT + b"0\n")
        for what, args, want_status, want in MERGED:
            done = subprocess.run([grs] + args, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, timeout=60)
            ok &= compare(what + ", one pipe", done.returncode, done.stdout, b"", want_status, want.encode(), b"")

        # --help shows the help and nothing else, files after it or not.
        for verb, usage in (("check", USAGE_CHECK), ("info", USAGE_INFO), ("view", USAGE_VIEW)):
            status, out, err = run(grs, folder, [verb, "--help"])
            usage = usage.encode()
            ok &= compare(verb + " --help", status, out[:len(usage)], err, 0, usage, b"")
            ok &= compare(verb + " --help a.grs", *run(grs, folder, [verb, "--help", "a.grs"]), status, out, err)

    # grs on its own, its helper programs not beside it: the commands they
    # run say so; check still works.
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "bin"))
        alone = os.path.join(folder, "bin", "grs")
        shutil.copy(grs, alone)
        with open(os.path.join(folder, "a.grs"), "wb") as f:
            f.write(UNIT + b"0\n")
        for verb, helper in (("import", "grs-convert"), ("render", "grs-render")):
            ok &= compare("grs " + verb + " with no " + helper, *run(alone, folder, [verb, "a.grs", "-o", "b"]), 2, b"",
                          ("grs %s: cannot run %s/bin/../libexec/vantrel/%s: No such file or directory\n"
                           % (verb, os.path.realpath(folder), helper)).encode())
        # Nor the viewer: grs view says so before it looks for a display.
        ok &= compare("grs view with no viewer", *run(alone, folder, ["view", "a.grs"]), 2, b"",
                      ("grs view: cannot run the viewer %s/bin/vantrel: No such file or directory\n"
                       % os.path.realpath(folder)).encode())
        ok &= compare("grs check with no helpers", *run(alone, folder, ["check", "a.grs"]), 0,
                      b"a.grs: 0 polylines, 0 points, 0 errors, 0 warnings\n", b"")

    # The drawing helper run by hand, where grs finds it: it does only what
    # grs hands it.
    render = os.path.join(os.path.dirname(grs), "..", "libexec", "vantrel", "grs-render")
    if os.path.exists(render):
        refusal = b"grs-render: runs grs render for grs; use that\n"
        for args, want in (([], refusal), (["check", "a.grs"], refusal),
                           (["render"], ("grs render: no picture file given\n" + RENDER_USAGE).encode())):
            ok &= compare("grs-render " + " ".join(args), *run(render, pictures, args), 2, b"", want)

    # Standard input closed: the file is read all the same, and nothing is
    # taken for standard input.
    rex = os.path.join(pictures, "rex.grs")
    status, out, err = run(grs, pictures, ["check", rex], close_input=True)
    ok &= compare("standard input closed", status, out, err, 0,
                  (rex + ": 41 polylines, 1294 points, 0 errors, 0 warnings\n").encode(), b"")
    print("ok" if ok else "some cases failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
