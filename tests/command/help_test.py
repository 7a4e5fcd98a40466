#!/usr/bin/env python3
"""Every option of every grs command is in its help, read from the option
tables themselves: each CommandOption table in the programs' sources is
found, parsed, and its every entry looked for under "Options:" in the help
of its command, label and text, in the table's order, with nothing else
there, between the usage and the exit status; each option the help lists
is then taken by the command (given with its value, before --help, it is
no usage error). grs --help lists every command of grs's table with its
summary. So an option added to a table cannot be left out of the help, nor
a help line be made by hand.

usage: help_test.py PATH-TO-GRS SOURCE-ROOT
"""
import pathlib
import re
import subprocess
import sys

# The program folders, and the command each file holding a table belongs to.
FOLDERS = ("command", "cli", "convert", "render")
COMMANDS = {
    "cli/check.cpp": "check",
    "cli/info.cpp": "info",
    "convert/import.cpp": "import",
    "convert/export.cpp": "export",
    "render/render.cpp": "render",
}

# Commands whose arguments are not read from an option table: grs view
# hands the toolkit's options on to the viewer and takes the rest as files;
# its help still lists --help under "Options:".
UNTABLED = {"view"}

# A value each option takes whatever else is given, by the name the help
# gives it; any other value name takes "2" for each of its words.
VALUES = {"L,T,R,B": ["0,1,1,0"]}

TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|[A-Za-z_][\w.:]*(?:\(\))?|-?\d+|[{},]|\S')
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "'": "'", "\\": "\\"}


def literal(token):
    """The text of a C string or character literal."""
    return re.sub(r"\\(.)", lambda m: ESCAPES[m.group(1)], token[1:-1])


def tables(root):
    """(file, table name, [entries]) for every CommandOption table, each
    entry (name, letter, value or None, help text or None when the text is
    worked out at run time)."""
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*.[ch]*")):
            text = re.sub(r"//[^\n]*", "", path.read_text())
            for match in re.finditer(r"CommandOption\s+(\w+)\s*\[\s*\]\s*=\s*\{(.*?)\n\};", text, re.S):
                entries = []
                for body in re.findall(r"\{([^{}]*)\}", match.group(2)):
                    fields = [[]]
                    for token in TOKEN.findall(body):
                        if token == ",":
                            fields.append([])
                        else:
                            fields[-1].append(token)
                    if len(fields) != 5 or len(fields[0]) != 1:
                        raise SystemExit(f"{path}: an entry of {match.group(1)} not read: {{{body}}}")
                    name, letter, _, value, help_text = fields
                    strings = all(t.startswith('"') for t in help_text)
                    entries.append((literal(name[0]),
                                    literal(letter[0]) if letter[0].startswith("'") else None,
                                    literal(value[0]) if value[0].startswith('"') else None,
                                    "".join(literal(t) for t in help_text) if strings else None))
                found.append((str(path.relative_to(root)), match.group(1), entries))
    return found


def label(entry):
    name, letter, value, _ = entry
    return "  " + (f"-{letter}, " if letter else "") + f"--{name}" + (f" {value}" if value else "")


def run(grs, words):
    return subprocess.run([grs] + words, capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60)


def check_help(grs, command, entries):
    """The problems of command's help with its table."""
    problems = []
    shown = run(grs, [command, "--help"])
    if shown.returncode != 0 or shown.stderr:
        return [f"--help exits {shown.returncode}, says {shown.stderr!r}"]
    lines = shown.stdout.splitlines()
    if not lines or not lines[0].startswith(f"usage: grs {command} "):
        problems.append(f"starts {lines[:1]!r}, not with its usage")
    # The last paragraph: what each exit status means (info never exits 1).
    last = shown.stdout.rstrip("\n").split("\n\n")[-1].replace("\n", " ")
    if not re.fullmatch(r"Exit status: 0 .+?(, 1 .+)?, 2 .+\.", last):
        problems.append(f"ends {last[-200:]!r}, not with its exit status")
    if "Options:" not in lines:
        return problems + ["no 'Options:' line"]
    listed = lines[lines.index("Options:") + 1:]
    listed = listed[:listed.index("")] if "" in listed else listed
    labels = [label(e) for e in entries]
    # The texts start in one column, two spaces or more right of the
    # longest label: where the first one starts.
    first = listed[0] if listed else ""
    column = max(len(first) - len(first[len(labels[0]):].lstrip(" ")), max(len(l) for l in labels) + 2)
    at = 0
    for entry, start in zip(entries, labels):
        # Its label and first line of text, then each further line under
        # it; a text worked out at run time, any lines.
        texts = entry[3].split("\n") if entry[3] is not None else None
        for i in range(len(texts) if texts else 1):
            front = (start if i == 0 else "").ljust(column)
            line = listed[at] if at < len(listed) else "(nothing)"
            text = line[len(front):]
            if not line.startswith(front) or text == "" or text.startswith(" ") or \
                    (texts is not None and text != texts[i]):
                problems.append(f"{line!r}, not {front + (texts[i] if texts else '...')!r}")
                return problems
            at += 1
        while texts is None and at < len(listed) and listed[at].startswith(" " * column) \
                and listed[at][column:column + 1] not in ("", " "):
            at += 1
    if at != len(listed):
        problems.append(f"under 'Options:' after the table's options: {listed[at:]!r}")
    # Each option is taken: given with a value it accepts, then --help.
    for name, letter, value, _ in entries:
        for spelling in [f"--{name}"] + ([f"-{letter}"] if letter else []):
            words = [spelling] + (VALUES.get(value) or ["2"] * len(value.split())) if value else [spelling]
            taken = run(grs, [command] + words + ["--help"])
            if taken.returncode != 0 or taken.stdout != shown.stdout:
                problems.append(f"{' '.join(words)} --help: exit {taken.returncode}, {taken.stderr.strip()!r}")
    return problems


def check_commands(grs, root):
    """grs --help lists each command of its table with its summary."""
    text = (root / "cli/main.cpp").read_text()
    table = re.search(r"Subcommand subcommands\[\] = \{(.*?)\n\};", text, re.S).group(1)
    commands = re.findall(r'\{"([^"]+)", \w+, "([^"]+)"\}', table)
    lines = run(grs, ["--help"]).stdout.splitlines()
    problems = []
    if len(commands) != len(COMMANDS) + len(UNTABLED):
        problems.append(f"grs's table holds {len(commands)} commands, not {len(COMMANDS) + len(UNTABLED)}")
    for name in sorted(UNTABLED):
        shown = run(grs, [name, "--help"]).stdout
        if not re.search(r"\nOptions:\n  --help +show this help and exit\n", shown):
            problems.append(f"grs {name} --help: no --help under Options:")
    for name, summary in commands:
        if not any(re.fullmatch(rf"  {re.escape(name)} +{re.escape(summary)}", l) for l in lines):
            problems.append(f"grs --help: no line for {name}: {summary}")
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    grs, root = sys.argv[1], pathlib.Path(sys.argv[2])
    found = tables(root)
    failures = check_commands(grs, root)
    seen = set()
    for path, name, entries in found:
        command = COMMANDS.get(path)
        if command is None:
            failures.append(f"{path}: table {name} belongs to no command this test knows")
            continue
        seen.add(command)
        failures += [f"grs {command}: {p}" for p in check_help(grs, command, entries)]
    failures += [f"grs {c}: no option table found" for c in sorted(set(COMMANDS.values()) - seen)]
    for failure in failures:
        print(failure)
    print(f"{sum(len(e) for _, _, e in found)} options of {len(found)} tables looked for in their help, "
          f"{len(failures)} problems")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
