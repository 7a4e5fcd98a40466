#!/usr/bin/env python3
"""Runs every `$ grs ...` example of the README, the notes in docs/ and the
manual pages and compares what it prints with what the page shows.

usage: examples_test.py GRS PAGE...

Each example runs in a scratch folder holding the files the pages name
(this folder's a.grs, bad.grs, example.grs, house.svg, the bundled
pictures under pictures/ and rex.grs beside them, North Carolina's
counties as nc.shp and Natural Earth's countries as naturalearth_lowres.shp,
from the copies tests/convert/data holds), with `grs` on PATH as the
built program. Standard output and standard error are compared together,
line by line; the exit status is not shown by the pages and not compared.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
PICTURES = HERE.parent.parent / "pictures"
MAPS = HERE.parent / "convert" / "data"


def markdown_blocks(text):
    """The indented code blocks of a Markdown page, as lists of lines."""
    blocks, block = [], None
    for line in text.splitlines():
        if line.startswith("    "):
            if block is None:
                block = []
                blocks.append(block)
            block.append(line[4:])
        elif line.strip() == "" and block is not None:
            block.append("")
        else:
            block = None
    for b in blocks:
        while b and not b[-1]:
            b.pop()
    return blocks


def roff_blocks(text):
    """The .EX ... .EE blocks of a manual page, with roff's escapes undone."""
    blocks, block = [], None
    for line in text.splitlines():
        if line.startswith(".EX"):
            block = []
        elif line.startswith(".EE"):
            blocks.append(block)
            block = None
        elif block is not None:
            block.append(line.replace("\\-", "-").replace("\\e", "\\"))
    return blocks


def examples(blocks):
    """(command, expected lines) for each `$ grs` line of the blocks."""
    found = []
    for block in blocks:
        current = None
        for line in block:
            if line.startswith("$ "):
                current = (line[2:], [])
                if line.startswith("$ grs "):
                    found.append(current)
            elif current is not None:
                current[1].append(line)
    return found


def scratch_folder(root):
    for name in ("a.grs", "bad.grs", "example.grs", "house.svg"):
        shutil.copy(HERE / name, root / name)
    shutil.copytree(PICTURES, root / "pictures")
    shutil.copy(PICTURES / "rex.grs", root / "rex.grs")
    for copy, name in (("nc_counties", "nc"), ("ne_countries", "naturalearth_lowres")):
        for part in ("shp", "shx", "dbf", "prj"):
            shutil.copy(MAPS / f"{copy}.{part}", root / f"{name}.{part}")
    bin_dir = root / ".bin"
    bin_dir.mkdir()
    (bin_dir / "grs").symlink_to(pathlib.Path(sys.argv[1]).resolve())
    return bin_dir


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    failures, count = 0, 0
    for page in sys.argv[2:]:
        text = pathlib.Path(page).read_text(encoding="utf-8")
        blocks = markdown_blocks(text) if page.endswith(".md") else roff_blocks(text)
        for command, expected in examples(blocks):
            count += 1
            with tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                bin_dir = scratch_folder(root)
                env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
                run = subprocess.run(["sh", "-c", "{ " + command + "\n} 2>&1"], cwd=root, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=60)
                got = run.stdout.decode("utf-8", "replace").splitlines()
            if got != expected:
                failures += 1
                print(f"{page}: `{command}` prints:")
                print("\n".join("    " + line for line in got))
                print("  but the page shows:")
                print("\n".join("    " + line for line in expected))
    if count == 0:
        sys.exit("no `$ grs` example found in " + " ".join(sys.argv[2:]))
    print(f"{count} examples run, {failures} differing from their page")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
