#!/usr/bin/env python3
"""Compares a tree built in batches (CMake unity sources) with a plain tree
of the same options: each batch object must define the symbols its files'
own objects define together, no more and no fewer. A call bound to a
neighbour's helper shows as that helper defined where the plain tree has
none, or as the file's own helper gone unused.

Usage: tools/check_batches.py [-v] <batched tree> <plain tree> [path filter]

Names that count rather than name (string literals, lambdas' and
constants' numbers, sanitizer and coverage bookkeeping, exception tables,
a unit's own initializer) are made alike before comparing. Symbols of
other units must match exactly. A file-local one, or a header's inline code,
may come and go with the inliner, which sees a larger unit; it counts
against the batch only when more than one of the batch's files mentions
its name (-v lists the rest).
"""
import json
import os
import re
import shlex
import subprocess
import sys

NUMBERED = [
    (re.compile(r"\d+\$_\d+"), "$_N"),  # lambdas and unnamed types in a unit
    (re.compile(r"^\.L.*"), ""),
    (re.compile(r"\.\d+$"), ".N"),  # internal names made unique in a unit
    (re.compile(r"^(\.str|__const|\.compoundliteral|switch\.table)\b.*"), ""),
    (re.compile(r"^_GLOBAL__sub_I_.*"), ""),
    (re.compile(r"^(__asan_|___asan_|__odr_asan_|asan\.|__sancov_|sancov\.|__ubsan_|__unnamed_).*"), ""),
    (re.compile(r"^(__profc_|__profd_|__llvm_|GCC_except_table).*"), ""),
    (re.compile(r"^_ZT[IS]P?F.*"), ""),  # function types' typeinfo for the sanitizer's checks
]


def outputs(tree):
    """Source file -> object file, from the tree's compile commands."""
    with open(os.path.join(tree, "compile_commands.json")) as f:
        commands = json.load(f)
    out = {}
    for entry in commands:
        args = shlex.split(entry["command"])
        obj = args[args.index("-o") + 1]
        source = os.path.realpath(entry["file"])
        # A file a fuzz target compiles again: the library's object.
        if source not in out or "/CMakeFiles/tm_" in obj:
            out[source] = os.path.join(entry["directory"], obj)
    return out


def defined(obj):
    """The object's defined symbols: name -> "strong", "weak" or "local"."""
    text = subprocess.run(["nm", "--defined-only", obj], check=True, capture_output=True,
                          text=True).stdout
    names = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) < 3:
            continue
        kind, name = parts[-2], parts[-1]
        if kind in "aN":
            continue
        for pattern, repl in NUMBERED:
            name = pattern.sub(repl, name)
        if name:
            # File-local symbols and header code (weak, one copy kept at
            # link time, the same in every unit) come and go with the inliner.
            if kind.islower() or "_GLOBAL__N_" in name:
                names[name] = "local"
            else:
                names[name] = "weak" if kind in "VW" else "strong"
    return names


def base_name(symbol):
    text = subprocess.run(["c++filt", symbol], check=True, capture_output=True,
                          text=True).stdout.strip()
    text = re.sub(r"\(anonymous namespace\)::", "", text)
    depth, cut = 0, len(text)
    for i, c in enumerate(text):
        if c in "<(":
            if depth == 0 and c == "(":
                cut = i
                break
            depth += 1
        elif c in ">)":
            depth -= 1
    return re.split(r"::|\s", text[:cut])[-1]


def members(unity_source):
    with open(unity_source) as f:
        return [os.path.realpath(m) for m in re.findall(r'#include "([^"]+)"', f.read())]


def main():
    args = sys.argv[1:]
    verbose = args[:1] == ["-v"]
    if verbose:
        args = args[1:]
    batched, plain = args[0], args[1]
    only = args[2] if len(args) > 2 else ""
    batched_out, plain_out = outputs(batched), outputs(plain)
    checked = failed = local_only = 0
    for source, obj in sorted(batched_out.items()):
        if "/Unity/unity_" not in source or "/tests/" in source or "/bench/" in source or only not in source:
            continue
        files = members(source)
        if any(f not in plain_out for f in files) or not os.path.exists(obj):
            print(f"not built: {source}")
            failed += 1
            continue
        want = {}
        for f in files:
            want.update(defined(plain_out[f]))
        got = defined(obj)
        checked += 1
        texts = [open(f).read() for f in files]
        bad, inlined = [], []
        for side, names, other in (("only batched", got, want), ("only plain", want, got)):
            for name in sorted(set(names) - set(other)):
                line = f"  {side}: {name}"
                if names[name] == "strong":
                    bad.append(line)
                    continue
                if names[name] == "weak":
                    inlined.append(line)
                    continue
                word = re.compile(r"\b" + re.escape(base_name(name)) + r"\b")
                if sum(1 for t in texts if word.search(t)) > 1:
                    bad.append(line + " (named in more than one file)")
                else:
                    inlined.append(line)
        if bad or (verbose and inlined):
            print(f"{os.path.relpath(obj, batched)} ({', '.join(os.path.basename(f) for f in files)})")
            for line in bad + (inlined if verbose else []):
                print(line)
        if bad:
            failed += 1
        local_only += len(inlined)
    print(f"{checked} batches compared, {failed} differ or were not built; "
          f"{local_only} file-local symbols only one side defines (inlined differently)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
