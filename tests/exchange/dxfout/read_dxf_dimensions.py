"""Reads the dimensions of a DXF file with ezdxf.

Usage: /usr/bin/python3 read_dxf_dimensions.py <file.dxf> <report.txt>

Lines (fields separated by tabs; texts as UTF-16 code units in hex, four
digits each, "-" when empty; reals with repr):
  AUDIT <errors> <fixes>       then one "PROBLEM <code> <message>" each
  DIMENSION <layer> <type> <flags> <block> <style> <measurement> <measured>
            <override> <block found> <block entity count> <style found>
      where <type> is the kind (group 70 without its flags 32 and 128),
      <measurement> group 42 and <measured> what ezdxf measures from the
      definition points (for an aligned dimension the distance of the two
      extension-line points, which ezdxf leaves to the rotated kind)
  TEXTMIDDLE <block> <x> <y>    group 11 of the DIMENSION of that block
  BLOCKITEM <block> <type> <layer> [INSERT: <block name> <x scale>]
                                   [MTEXT: <height> <text> <plain text>]
                                   [TEXT: <height> <plain text>]
  DIMSTYLE <name> <dimtol> <dimtp> <dimtm> <dimblk1> <dimblk2> <dimtxsty>
           <dimsah> <dimse1> <dimse2> <dimasz> <dimtxt> <dimdec> <dimzin>
           <dimlfac>
  DIMPLACE <name> <dimtih> <dimtoh> <dimtofl> <dimatfit> <dimupt> <dimtmove>
           <dimcen>
  REGEN <text>                  per DIMENSION in model-space order: the text
                                ezdxf draws when it renders the dimension
                                anew from its definition and style
Exit code 2 when the file cannot be read at all.
"""
import os
import sys

# The shared printing, one folder up (no bytecode left there).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import ezdxf
from ezdxf.math import Vec3

from ezdxf_lines import hexes, r


def main():
    path, out_path = sys.argv[1], sys.argv[2]
    lines = []
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # noqa: BLE001 - the reason goes to the report
        with open(out_path, "w") as out:
            out.write("ERROR\t%s\n" % e)
        sys.exit(2)
    auditor = doc.audit()
    lines.append(["AUDIT", str(len(auditor.errors)), str(len(auditor.fixes))])
    for e in auditor.errors:
        lines.append(["PROBLEM", str(e.code), e.message])
    for dim in doc.modelspace().query("DIMENSION"):
        d = dim.dxf
        kind = d.dimtype & 7
        if kind == 1:
            measured = (Vec3(d.defpoint3) - Vec3(d.defpoint2)).magnitude
        else:
            measured = dim.get_measurement()
        block_name = d.get("geometry", "")
        block = doc.blocks.get(block_name) if block_name else None
        style = d.get("dimstyle", "")
        lines.append([
            "DIMENSION", d.layer, str(kind), str(d.dimtype & ~7), block_name, style,
            r(d.get("actual_measurement", 0.0)), r(measured), hexes(d.get("text", "")),
            "1" if block is not None else "0", str(len(block)) if block is not None else "0",
            "1" if doc.dimstyles.has_entry(style) else "0",
        ])
        middle = Vec3(d.get("text_midpoint", (0, 0, 0)))
        lines.append(["TEXTMIDDLE", block_name, r(middle.x), r(middle.y)])
        if block is not None:
            for e in block:
                item = ["BLOCKITEM", block_name, e.dxftype(), e.dxf.layer]
                if e.dxftype() == "INSERT":
                    item += [e.dxf.name, r(e.dxf.xscale)]
                elif e.dxftype() == "MTEXT":
                    item += [r(e.dxf.char_height), hexes(e.text), hexes(e.plain_text())]
                elif e.dxftype() == "TEXT":
                    item += [r(e.dxf.height), hexes(e.plain_text())]
                lines.append(item)
    for ds in doc.dimstyles:
        g = ds.dxf.get
        lines.append([
            "DIMSTYLE", ds.dxf.name, str(g("dimtol", 0)), r(g("dimtp", 0)), r(g("dimtm", 0)),
            str(g("dimblk1", "")), str(g("dimblk2", "")), str(g("dimtxsty", "")),
            str(g("dimsah", 0)), str(g("dimse1", 0)), str(g("dimse2", 0)), r(g("dimasz", 0)),
            r(g("dimtxt", 0)), str(g("dimdec", 0)), str(g("dimzin", 0)), r(g("dimlfac", 1)),
        ])
        lines.append([
            "DIMPLACE", ds.dxf.name, str(g("dimtih", 0)), str(g("dimtoh", 0)),
            str(g("dimtofl", 0)), str(g("dimatfit", 0)), str(g("dimupt", 0)),
            str(g("dimtmove", 0)), r(g("dimcen", 0)),
        ])
    # Last, as it rewrites the blocks: each dimension drawn anew from its
    # definition points and style, the way a reader that regenerates
    # dimensions shows it.
    for dim in doc.modelspace().query("DIMENSION"):
        try:
            dim.override().render()
            block = doc.blocks.get(dim.dxf.geometry)
            texts = [e.plain_text() for e in block if e.dxftype() == "MTEXT"]
        except Exception as error:  # what failed is the answer
            texts = ["(%s)" % error]
        lines.append(["REGEN", hexes(" ".join(texts))])
    with open(out_path, "w") as out:
        for line in lines:
            out.write("\t".join(line) + "\n")


main()
