"""One run of a command under GNU time: its peak memory and its wall time."""

import subprocess
import sys


def measured(command):
    """Peak resident set in KB and wall seconds of one run of command."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M %e"] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))
    kb, seconds = result.stderr.strip().splitlines()[-1].split()
    return int(kb), float(seconds)
