#!/usr/bin/env python3
"""Checks a configured tree's shared precompiled headers: every file that
reads a header another target made must compile with that maker's command,
but for its own file, output and dependency file. A header read under other
options, definitions or include paths would mean other code than the file's
own command says.

Usage: tools/check_shared_pch.py <build tree>
"""
import json
import re
import sys

OWN = [
    (re.compile(r" -o \S+"), ""),
    (re.compile(r" -c \S+"), ""),
    (re.compile(r" -MD -MT \S+ -MF \S+"), ""),
    (re.compile(r"\S*cmake_pch\S*"), "PCH"),
]
MAKER = re.compile(r"CMakeFiles/(tm_pch_\d+)\.dir/")
READS = re.compile(r"-include-pch -Xclang \S*/(tm_pch_\d+)\.dir/")


def command_of(entry):
    command = entry["command"]
    for pattern, repl in OWN:
        command = pattern.sub(repl, command)
    return command


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    entries = json.load(open(sys.argv[1] + "/compile_commands.json"))
    makers, readers = {}, []
    for e in entries:
        made = MAKER.search(e["command"])
        if made and e["file"].endswith("tm_pch_anchor.cpp"):
            makers[made.group(1)] = command_of(e)
        read = READS.search(e["command"])
        if read and not e["file"].endswith("tm_pch_anchor.cpp"):
            readers.append((read.group(1), e))
    faults = 0
    for maker, e in readers:
        if maker not in makers:
            print(f"{e['file']}: reads the header of {maker}, which no file makes")
            faults += 1
        elif command_of(e) != makers[maker]:
            print(f"{e['file']}: reads the header of {maker} but compiles otherwise:")
            print(f"  maker: {makers[maker]}\n  file:  {command_of(e)}")
            faults += 1
    print(f"{len(readers)} files read {len(makers)} shared headers, {faults} faults")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
