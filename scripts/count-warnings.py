#!/usr/bin/env python3
"""Counts the compiler warnings of a configured build folder, per kind and per source folder.

Every compile command of BUILD/compile_commands.json runs again with -fsyntax-only (the wider
set's warnings all come from the front end), so nothing is built. A warning in a header counts
once however many files include it. --list also prints each warning's place and message.
Usage: count-warnings.py [--list] [BUILD] [JOBS]
"""
import collections, json, os, re, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

args = [a for a in sys.argv[1:] if a != "--list"]
listing = len(args) < len(sys.argv) - 1
build = args[0] if len(args) > 0 else "build-strict"
jobs = int(args[1]) if len(args) > 1 else os.cpu_count()
source = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
commands = json.load(open(os.path.join(build, "compile_commands.json")))
pattern = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: (.*) \[(-W[^\]]+)\]$")


def check(entry):
    words = shlex.split(entry["command"])
    if "-o" in words:
        at = words.index("-o")
        del words[at : at + 2]
    words = [w for w in words if w not in ("-MD",) and not w.startswith("-MF") and not w.startswith("-MT")]
    if words[0].endswith("ccache"):
        words = words[1:]
    run = subprocess.run(words + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True, text=True)
    return run.stderr


found = set()
messages = {}
with ThreadPoolExecutor(jobs) as pool:
    for text in pool.map(check, commands):
        for line in text.splitlines():
            m = pattern.match(line)
            if m and m.group(1).startswith(source + "/"):
                key = (os.path.relpath(m.group(1), source), int(m.group(2)), int(m.group(3)), m.group(5))
                found.add(key)
                messages[key] = m.group(4)

if listing:
    for key in sorted(found):
        print(f"{key[0]}:{key[1]}:{key[2]}: {messages[key]} [{key[3]}]")
    print()

kinds = collections.Counter(k for _, _, _, k in found)
folders = collections.Counter(os.path.dirname(f) for f, _, _, _ in found)
table = collections.Counter((os.path.dirname(f), k) for f, _, _, k in found)
print(f"{len(found)} warnings in {len({f for f, *_ in found})} files")
print("\nper kind:")
for k, n in kinds.most_common():
    print(f"  {n:6}  {k}")
print("\nper folder:")
for d, n in sorted(folders.items()):
    detail = ", ".join(f"{k} {c}" for (dd, k), c in sorted(table.items(), key=lambda x: -x[1]) if dd == d)
    print(f"  {n:6}  {d}  ({detail})")
