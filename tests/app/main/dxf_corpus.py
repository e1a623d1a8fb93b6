"""The outside side of the DXF corpus test: what ezdxf reads in DXF files.

Usage: /usr/bin/python3 dxf_corpus.py <list.txt> <report.txt>

<list.txt> holds lines "<kind><TAB><path>": kind "in" asks for the model
space entities of an input file counted by type, kind "out" for the audit
of a file the program wrote. Each report line answers one input line:
  in  <path> OK <type>=<count> ...    or   in <path> FAIL <reason>
  out <path> <errors> <fixes>         or   out <path> FAIL <reason>
"""
import collections
import sys

import ezdxf
from ezdxf import recover


def main(listing, report):
    with open(listing, encoding="utf-8") as f, open(report, "w", encoding="utf-8") as out:
        for line in f:
            kind, path = line.rstrip("\n").split("\t", 1)
            try:
                if kind == "in":
                    try:
                        doc, auditor = recover.readfile(path)
                    except Exception:
                        # The recovering loader stumbles on some escapes
                        # the plain one reads.
                        doc = ezdxf.readfile(path)
                    counts = collections.Counter(e.dxftype() for e in doc.modelspace())
                    fields = " ".join("%s=%d" % kv for kv in sorted(counts.items()))
                    out.write("in\t%s\tOK\t%s\n" % (path, fields))
                else:
                    doc = ezdxf.readfile(path)
                    auditor = doc.audit()
                    out.write("out\t%s\t%d\t%d\n" % (path, len(auditor.errors), len(auditor.fixes)))
            except Exception as error:  # the reason is the result
                out.write("%s\t%s\tFAIL\t%s\n" % (kind, path, str(error).replace("\n", " ")))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
