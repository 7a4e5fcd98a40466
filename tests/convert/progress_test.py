#!/usr/bin/env python3
"""The count a long import shows on a terminal: grs import of a map of
300,000 features, its standard error a pseudo-terminal, shows the features
read once a second has passed and keeps the count going as it reads, each
update overwriting the last on one line, then wipes it; off a terminal it
shows nothing. So that the reading outlasts the updates on any machine, the
import is held still for half a second after each of its first updates:
the count after each hold is a new one.

usage: progress_test.py PATH-TO-GRS
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

FEATURES = 300_000
HOLDS = 2
UPDATE = re.compile(rb"\r(\d+) features read\x1b\[K")


def write_map(path):
    with open(path, "w") as out:
        out.write('{"type": "FeatureCollection", "features": [\n')
        for i in range(FEATURES):
            x, y = i % 1000, i // 1000
            out.write('{"type": "Feature", "properties": {}, "geometry": {"type": "LineString", '
                      '"coordinates": [[%d, %d], [%d, %d]]}}%s\n' % (x, y, x + 1, y + 1, "," if i + 1 < FEATURES else ""))
        out.write("]}\n")


def on_terminal(grs, folder):
    """Everything the import writes to its terminal, and its exit status."""
    master, slave = pty.openpty()
    child = subprocess.Popen([grs, "import", "many.geojson", "-o", "m.grs"], cwd=folder, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    seen, holds = b"", 0
    while True:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            child.kill()
            raise SystemExit("the import wrote nothing for a minute")
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal's last writer has gone
            break
        if not chunk:
            break
        seen += chunk
        if holds < HOLDS and len(UPDATE.findall(seen)) > holds:
            holds += 1
            child.send_signal(signal.SIGSTOP)
            time.sleep(0.5)
            child.send_signal(signal.SIGCONT)
    os.close(master)
    return seen, child.wait(timeout=120)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    grs = os.path.abspath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        write_map(os.path.join(folder, "many.geojson"))
        seen, status = on_terminal(grs, folder)
        counts = [int(c) for c in UPDATE.findall(seen)]
        print(f"on a terminal: {len(counts)} updates, {counts}")
        if status != 0:
            problems.append(f"exit status {status}")
        if len(counts) < HOLDS + 1:
            problems.append(f"{len(counts)} updates, not {HOLDS + 1} or more")
        if counts != sorted(set(counts)) or any(not 0 < c <= FEATURES for c in counts):
            problems.append(f"the counts do not run up within 1 to {FEATURES}: {counts}")
        # Nothing but the updates, each on the one line, and the wipe at the
        # end (a count of the points written may come after the features).
        rest = re.sub(rb"\r\d+ points written\x1b\[K", b"", UPDATE.sub(b"", seen))
        if rest != b"\r\x1b[K":
            problems.append(f"besides the updates: {rest[:200]!r}")
        if not os.path.getsize(os.path.join(folder, "m.grs")):
            problems.append("m.grs is empty")
        # Off a terminal: not a byte.
        off = subprocess.run([grs, "import", "many.geojson", "-o", "m2.grs"], cwd=folder, capture_output=True,
                             stdin=subprocess.DEVNULL, timeout=120)
        if off.returncode != 0 or off.stderr or off.stdout:
            problems.append(f"off a terminal: exit status {off.returncode}, says {off.stderr[:200]!r}")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
