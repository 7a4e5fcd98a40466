"""grs_command.py - what the picture scripts ask the grs command about a
picture: what it holds (grs info --json) and its polylines (grs export to
GeoJSON), so that they see a picture as the viewer reads it, through the
viewer's own reader, and need no reader of their own.
"""
import json
import subprocess


class PictureError(Exception):
    pass


def _run(arguments):
    done = subprocess.run(arguments, capture_output=True, text=True)
    if done.returncode != 0:
        raise PictureError(done.stderr.strip() or "%s: exit %d" % (" ".join(arguments), done.returncode))
    return done.stdout


def info(grs, path):
    """What grs info --json says of the picture: its header, extent, counts
    and where the viewer stops reading it ("stops", None when it reads all)."""
    return json.loads(_run([grs, "info", "--json", path]))["files"][0]


def polylines(grs, path):
    """The polylines the viewer draws, each a list of (x, y): the double of
    each vertex's fewest digits, as the picture writes them."""
    features = json.loads(_run([grs, "export", path, "-o", "-", "--format", "GeoJSON"]))["features"]
    return [[(x, y) for x, y in feature["geometry"]["coordinates"]] for feature in features]
