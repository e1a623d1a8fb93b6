"""Reads the entities of a DXF file with ezdxf in full detail.

Usage: /usr/bin/python3 read_dxf_entities.py <file.dxf> <report.txt>

Lines (fields separated by tabs; texts as UTF-16 code units in hex, four
digits each; reals with repr):
  AUDIT <errors> <fixes>       then one "PROBLEM <code> <message>" each
  VERSION <acadver>
  ENTITY <space> <type> <layer> <colour> <fields...>
where <space> is "MODEL" or the block name and the fields are
  LINE      start x y, end x y
  ARC       centre x y, radius, start and end angle
  CIRCLE    centre x y, radius
  MTEXT     insertion x y, height, attachment, direction x y, style, the
            contents after caret and \\U+ decoding, ezdxf's plain text of
            them (accurate parser), the same by its fast parser
  ELLIPSE   centre x y, major axis x y, ratio, start and end parameter
  SPLINE    flags, degree, knot count and knots, control count and points,
            weight count and weights, fit count and points, start and end
            tangent x y ("-" when absent)
  POLYLINE  closed, vertex count, then x y z of each vertex
  HATCH     pattern, solid, scale, loop count; per loop "E<n>" and per
            edge "L" x1 y1 x2 y2; line count; per line angle, base x y,
            offset x y, dash count and dashes
  IMAGE     insertion x y, u and v of one pixel, size in pixels, file name,
            clip vertex count and vertices
Exit code 2 when the file cannot be read at all.
"""
import os
import sys

# The shared printing and walking, one folder up (no bytecode left there).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from ezdxf.lldxf.encoding import decode_dxf_unicode
from ezdxf.tools.text import caret_decode, fast_plain_mtext, plain_mtext

from ezdxf_lines import curve_fields, edge_fields, hexes, line, pt, r, read_audited, report_to


def entity_fields(e):
    curve = curve_fields(e)
    if curve is not None:
        return curve
    t = e.dxftype()
    d = e.dxf
    if t == "MTEXT":
        # The plain-text parsers undo the carets themselves.
        unicode = decode_dxf_unicode(e.text)
        direction = d.get("text_direction", (0, 0, 0))
        return pt(d.insert) + [r(d.char_height), str(d.attachment_point)] + pt(direction) + [
            d.style, hexes(caret_decode(unicode)), hexes(plain_mtext(unicode)),
            hexes(fast_plain_mtext(unicode))]
    if t == "SPLINE":
        out = [str(d.flags), str(d.degree), str(len(e.knots))] + [r(k) for k in e.knots]
        out.append(str(len(e.control_points)))
        for p in e.control_points:
            out += pt(p)
        out.append(str(len(e.weights)))
        out += [r(w) for w in e.weights]
        out.append(str(len(e.fit_points)))
        for p in e.fit_points:
            out += pt(p)
        for name in ("start_tangent", "end_tangent"):
            out += pt(d.get(name)) if d.hasattr(name) else ["-", "-"]
        return out
    if t == "POLYLINE":
        out = [str(int(e.is_closed)), str(len(e.vertices))]
        for v in e.vertices:
            out += pt(v.dxf.location) + [r(v.dxf.location[2])]
        return out
    if t == "HATCH":
        out = [d.pattern_name, str(d.solid_fill), r(d.get("pattern_scale", 0)), str(len(e.paths))]
        for path in e.paths:
            edges = getattr(path, "edges", None)
            if edges is None:
                out.append("P%d" % len(path.vertices))
                continue
            out += edge_fields(edges)
        lines = e.pattern.lines if e.pattern else []
        out.append(str(len(lines)))
        for pl in lines:
            out += [r(pl.angle)] + pt(pl.base_point) + pt(pl.offset) + [
                str(len(pl.dash_length_items))] + [r(x) for x in pl.dash_length_items]
        return out
    if t == "IMAGE":
        idef = e.image_def
        clip = list(e.boundary_path) if e.dxf.hasattr("clipping_boundary_type") else []
        out = pt(d.insert) + pt(d.u_pixel) + pt(d.v_pixel) + pt(d.image_size) + [
            hexes(idef.dxf.filename) if idef else "-", str(len(clip))]
        for p in clip:
            out += pt(p)
        return out
    return []


def main():
    report_to(sys.argv[2])
    doc = read_audited(sys.argv[1])
    if doc is None:
        return 2
    line("VERSION", doc.dxfversion)
    for block in doc.blocks:
        if block.name.lower() in ("*model_space", "*paper_space"):
            continue
        for e in block:
            line("ENTITY", block.name, e.dxftype(), e.dxf.layer, e.dxf.color, *entity_fields(e))
    for e in doc.modelspace():
        line("ENTITY", "MODEL", e.dxftype(), e.dxf.layer, e.dxf.color, *entity_fields(e))
    return 0


if __name__ == "__main__":
    sys.exit(main())
