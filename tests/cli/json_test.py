#!/usr/bin/env python3
"""The JSON documents of grs check and grs info parse, and hold the
diagnostics and figures of the pictures given.

    json_test.py PATH-TO-GRS
"""
import json
import os
import subprocess
import sys
import tempfile

UNIT = "*\n0 1 1 0\n"


def run(grs, folder, args, stdin=""):
    args = [a if isinstance(a, bytes) else os.fsencode(a) for a in args]
    done = subprocess.run([grs] + args, cwd=folder, input=stdin.encode(), capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode()


def expect(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)


def main(grs):
    with tempfile.TemporaryDirectory() as folder:
        pictures = {
            "good.grs": "A square\n*\n0 8 6 0\n1\n5 1 1 5 1 5 7 1 7 1 1\n",
            "cut.grs": UNIT + "2\n1 .5 .5\n2 .1 .1 .2\n",
            # A name that needs escapes, and one that is not UTF-8.
            "quote\"back\\slash\ttab.grs": UNIT + "0\n",
        }
        for name, text in pictures.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        odd = os.path.join(folder.encode(), b"latin\xe9.grs")
        with open(odd, "w") as f:
            f.write(UNIT + "-1\n")

        names = list(pictures) + ["-", "missing.grs"]
        status, out, err = run(grs, folder, ["check", "--json"] + names + [b"latin\xe9.grs"],
                               stdin=UNIT + "1\n2 .5 .5 .6 .6\n")
        document = json.loads(out)
        files = document["files"]
        expect(status == 2, "a missing file makes the status 2, got %d" % status)
        expect([f["file"] for f in files][:4] == list(pictures) + ["<stdin>"], "files in order: %r" % files)
        by_name = {f["file"]: f for f in files}
        expect(by_name["good.grs"]["diagnostics"] == [], "good.grs is clean")
        expect(by_name["good.grs"]["summary"] == {"polylines": 1, "points": 5, "errors": 0, "warnings": 0,
                                                  "notes": 0}, "good.grs summary %r" % by_name["good.grs"])
        cut = by_name["cut.grs"]
        expect([(d["severity"], d["line"], d["column"], d["code"]) for d in cut["diagnostics"]]
               == [("warning", 4, 1, "short-polyline"), ("error", 6, 1, "missing-number")],
               "cut.grs diagnostics %r" % cut["diagnostics"])
        expect(all(isinstance(d["message"], str) and d["message"] for d in cut["diagnostics"]), "messages")
        expect(cut["summary"]["errors"] == 1 and cut["summary"]["points"] == 2, "cut.grs summary")
        expect(by_name["<stdin>"]["summary"]["points"] == 2, "stdin summary")
        expect(by_name["missing.grs"].get("unreadable") is True, "missing.grs is unreadable")
        expect("missing.grs" in err, "the missing file is named on standard error")
        latin = files[-1]
        expect(latin["file"] == "latin\ufffd.grs", "a name that is not UTF-8: %r" % latin["file"])
        expect([d["code"] for d in latin["diagnostics"]] == ["negative-count"], "latin diagnostics")

        status, out, err = run(grs, folder, ["info", "--json", "good.grs", "cut.grs"])
        expect(status == 0, "info status %d" % status)
        good, cut = json.loads(out)["files"]
        expect(good["header"] == {"lines": 2, "longest": 8, "closed": True}, "header %r" % good["header"])
        expect(good["extent"] == {"left": 0, "top": 8, "right": 6, "bottom": 0}, "extent %r" % good["extent"])
        expect(good["aspect"] == 0.75 and good["viewAspect"] == 0.75, "aspect")
        expect(good["polylineCount"] == 1 and good["polylines"] == 1 and good["points"] == 5, "counts")
        expect(good["largestPolyline"] == {"number": 1, "points": 5}, "largest")
        expect(good["bounds"] == {"left": 1, "top": 7, "right": 5, "bottom": 1}, "bounds %r" % good["bounds"])
        expect(good["pickable"] == 5, "pickable %r" % good["pickable"])
        expect(good["bytes"] == len(pictures["good.grs"]), "bytes")
        expect(good["stops"] is None, "good.grs does not stop")
        expect(cut["stops"]["line"] == 6 and cut["stops"]["code"] == "missing-number", "cut stops %r" % cut["stops"])
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
