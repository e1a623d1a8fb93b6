"""Reads a DXF file with ezdxf and prints what it found, one plain line each.

Usage: /usr/bin/python3 read_dxf.py <file.dxf> <report.txt>

Lines (fields separated by tabs; texts as UTF-16 code units in hex, four
digits each, after ezdxf's caret and \\U+ decoding; reals with repr):
  AUDIT <errors> <fixes>       then one "PROBLEM <code> <message>" each
  VERSION <acadver> <encoding>
  LAYER <name> <colour> <linetype>
  LTYPE <name> <pattern length> <element count>
  STYLE <name> <font>
  DIMSTYLE <name> <dimasz> <dimtxt> <dimtxsty> <dimblk1 block name>
  BLOCK <name> <entity count>
  ENTITY <space> <type> <layer> <colour> <linetype> <fields...>
where <space> is "MODEL" or the block name. The lines go to <report.txt>;
exit code 2 when the file cannot be read at all.
"""
import os
import sys

# The shared printing and walking, one folder up (no bytecode left there).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from ezdxf.lldxf.encoding import decode_dxf_unicode
from ezdxf.tools.text import caret_decode

from ezdxf_lines import curve_fields, edge_fields, hexes, line, pt, r, read_audited, report_to


def plain(text):
    return hexes(decode_dxf_unicode(caret_decode(text)))


def entity_fields(e):
    curve = curve_fields(e)
    if curve is not None:
        return curve
    t = e.dxftype()
    d = e.dxf
    if t == "MTEXT":
        return pt(d.insert) + [r(d.char_height), plain(e.text), d.style,
                               str(d.attachment_point)]
    if t == "TEXT":
        return pt(d.insert) + [r(d.height), plain(d.text), d.style, r(d.rotation)]
    if t == "POINT":
        return pt(d.location)
    if t == "SPLINE":
        out = [str(d.degree), str(len(e.control_points)), str(len(e.knots)),
               str(len(e.fit_points))]
        for p in e.control_points:
            out += pt(p)
        return out
    if t == "LWPOLYLINE":
        out = [str(int(e.closed)), str(len(e))]
        for x, y, s, ew, b in e.get_points("xyseb"):
            out += [r(x), r(y), r(b)]
        return out
    if t == "POLYLINE":
        out = [str(int(e.is_closed)), str(len(e.vertices))]
        for v in e.vertices:
            out += pt(v.dxf.location) + [r(v.dxf.bulge)]
        return out
    if t == "SOLID":
        return pt(d.vtx0) + pt(d.vtx1) + pt(d.vtx2) + pt(d.vtx3)
    if t == "INSERT":
        return [d.name] + pt(d.insert) + [r(d.xscale), r(d.yscale)]
    if t == "HATCH":
        out = [d.pattern_name, str(d.solid_fill), str(len(e.paths))]
        for path in e.paths:
            edges = getattr(path, "edges", None)
            if edges is None:  # polyline path
                out.append("P%d" % len(path.vertices))
                for v in path.vertices:
                    out += [r(v[0]), r(v[1])]
                continue
            out += edge_fields(edges)
        lines = e.pattern.lines if e.pattern else []
        out.append(str(len(lines)))
        for pl in lines:
            out += [r(pl.angle)] + pt(pl.base_point) + pt(pl.offset) + [
                str(len(pl.dash_length_items))]
        return out
    if t == "IMAGE":
        idef = e.image_def
        return pt(d.insert) + pt(d.u_pixel) + pt(d.v_pixel) + pt(d.image_size) + [
            hexes(idef.dxf.filename) if idef else "-"]
    if t == "DIMENSION":
        # R12 has no measurement: 0 stands for it.
        return [str(d.dimtype), d.geometry, r(d.get("actual_measurement", 0)), d.dimstyle,
                hexes(d.text) if d.hasattr("text") else "-"] + pt(d.defpoint) + pt(d.text_midpoint)
    return []


def main():
    report_to(sys.argv[2])
    doc = read_audited(sys.argv[1])
    if doc is None:
        return 2
    line("VERSION", doc.dxfversion, doc.encoding)
    for layer in doc.layers:
        line("LAYER", layer.dxf.name, layer.dxf.color, layer.dxf.linetype)
    for lt in doc.linetypes:
        pattern = lt.pattern_tags.tags if lt.pattern_tags else []
        count = sum(1 for tag in pattern if tag.code == 49)
        length = next((tag.value for tag in pattern if tag.code == 40), 0.0)
        line("LTYPE", lt.dxf.name, r(length), count)
    for st in doc.styles:
        line("STYLE", st.dxf.name, st.dxf.font)
    for ds in doc.dimstyles:
        blk1 = ds.dxf.get("dimblk1", "")
        line("DIMSTYLE", ds.dxf.name, r(ds.dxf.get("dimasz", 0)), r(ds.dxf.get("dimtxt", 0)),
             ds.dxf.get("dimtxsty", "-"), blk1 or "-")
    for block in doc.blocks:
        if block.name.lower() in ("*model_space", "*paper_space"):
            continue
        line("BLOCK", block.name, len(block))
        for e in block:
            line("ENTITY", block.name, e.dxftype(), e.dxf.layer, e.dxf.color,
                 e.dxf.get("linetype", "BYLAYER"), *entity_fields(e))
    for e in doc.modelspace():
        line("ENTITY", "MODEL", e.dxftype(), e.dxf.layer, e.dxf.color,
             e.dxf.get("linetype", "BYLAYER"), *entity_fields(e))
    return 0


if __name__ == "__main__":
    sys.exit(main())
