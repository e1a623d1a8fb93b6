"""Prints what ezdxf's plain_mtext makes of MTEXT contents, one line each.

Usage: /usr/bin/python3 mtext_plain.py <report.txt> <content> ...

Each line of the report is the plain text of one content as UTF-16 code
units in hex, four digits each ("-" for none), paragraphs joined by LF.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from ezdxf.tools.text import plain_mtext

from ezdxf_lines import hexes

with open(sys.argv[1], "w", encoding="ascii") as out:
    for content in sys.argv[2:]:
        out.write(hexes(plain_mtext(content)) + "\n")
