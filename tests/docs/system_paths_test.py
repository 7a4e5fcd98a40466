#!/usr/bin/env python3
"""Every file of the system that a test, an example of the README or an
example of a manual page reads belongs to a package that the apt line
installs, so the test command passes on a fresh machine.

usage: system_paths_test.py SOURCE-TREE

The paths looked at are the absolute /usr/... names in the tests' own
sources (every file under tests/ but their Markdown notes), in the code
blocks of the README and of the notes in docs/, and in the manual pages'
examples (.EX ... .EE). The program's
own installed files (anything of vantrel's, /usr/bin/grs, /usr/local) and
names with a shell or CMake variable or a wildcard in them are not the
system's and are skipped. Each other name must exist here and be owned
(dpkg -S) by a package that the apt line installs: one it names, one of
theirs that they depend on, or one that every Debian system has.
"""
import pathlib
import re
import subprocess
import sys

PATH = re.compile(r"(?<![\w.$}/@-])/usr/[\w.+/*?\[\]-]*[\w+*\]]")
OWN = re.compile(r"vantrel|^/usr/bin/grs$|^/usr/local(/|$)|/grs\.1|/grs\.5")
WILD = re.compile(r"[*?\[]")
TEST_SOURCES = {".py", ".sh", ".cpp", ".h", ".txt", ".js", ".cmake", ".in", ".supp"}


def apt_line(tree):
    """The packages that the README's set-up and .ci/run install."""
    return (tree / ".ci" / "packages").read_text().split()


def installed_with(packages):
    """The packages, those they depend on, and Debian's required ones."""
    run = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
                          "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances"] + packages,
                         capture_output=True, text=True, check=True)
    found = {line.strip().strip("<>") for line in run.stdout.splitlines() if not line.startswith(" ")}
    found.update(line.split(":")[-1].strip().strip("<>") for line in run.stdout.splitlines()
                 if line.strip().startswith(("Depends:", "PreDepends:")))
    query = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Priority} ${Essential}\n"],
                           capture_output=True, text=True, check=True)
    for line in query.stdout.splitlines():
        name, priority, essential = (line.split() + ["", "", ""])[:3]
        if priority == "required" or essential == "yes":
            found.add(name)
    return {name.split(":")[0] for name in found}


def code_blocks(page):
    """The lines of a page that its examples run."""
    text = page.read_text(encoding="utf-8")
    if page.suffix == ".md":
        return [line for line in text.splitlines() if line.startswith("    ")]
    lines, inside = [], False
    for line in text.splitlines():
        if line.startswith(".EX"):
            inside = True
        elif line.startswith(".EE"):
            inside = False
        elif inside:
            lines.append(line.replace("\\-", "-"))
    return lines


def places(tree):
    """(where, path) for every system path the tests and examples name."""
    found = []
    for source in sorted((tree / "tests").rglob("*")):
        if source.is_file() and (source.suffix in TEST_SOURCES or source.name == "CMakeLists.txt"):
            text = source.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                found += [(f"{source.relative_to(tree)}:{number}", m) for m in PATH.findall(line)]
    pages = ([tree / "README.md"] + sorted((tree / "docs").glob("*.md"))
             + sorted((tree / "docs" / "man").glob("*.[1-9]")))
    for page in pages:
        for line in code_blocks(page):
            found += [(str(page.relative_to(tree)), m) for m in PATH.findall(line)]
    return [(where, path) for where, path in found if not OWN.search(path) and not WILD.search(path)]


def owners(path):
    """The packages that own a path, or the file a link of it leads to."""
    for name in (path, str(pathlib.Path(path).resolve())):
        run = subprocess.run(["dpkg", "-S", name], capture_output=True, text=True)
        found = {package.strip().split(":")[0]
                 for line in run.stdout.splitlines() if ": " in line and not line.startswith("diversion")
                 for package in line.rsplit(": ", 1)[0].split(",")}
        if found:
            return found
    return set()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tree = pathlib.Path(sys.argv[1]).resolve()
    packages = installed_with(apt_line(tree))
    failures = 0
    checked = {}
    for where, path in places(tree):
        if path not in checked:
            if not pathlib.Path(path).exists():
                checked[path] = "is not on this machine: no package of the apt line installs it"
            else:
                have = owners(path)
                if not have:
                    checked[path] = "belongs to no package"
                elif not have & packages:
                    checked[path] = ("belongs to " + ", ".join(sorted(have))
                                     + ", which the apt line does not install")
                else:
                    checked[path] = None
        if checked[path]:
            failures += 1
            print(f"{where}: {path} {checked[path]}")
    print(f"{len(checked)} system paths checked, {failures} places naming one outside the apt line")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
