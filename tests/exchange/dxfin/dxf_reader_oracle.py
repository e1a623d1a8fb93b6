"""Writes the DXF reader's fixtures with ezdxf and reports what ezdxf reads.

Usage: /usr/bin/python3 dxf_reader_oracle.py write <version> <file.dxf>
       /usr/bin/python3 dxf_reader_oracle.py dump <file.dxf> <report.txt>
       /usr/bin/python3 dxf_reader_oracle.py mirrored <file.dxf> <report.txt>

write: a drawing of every entity kind the version holds (R12 has no
LWPOLYLINE, MTEXT, ELLIPSE or SPLINE) and the table entries the reader
looks at: layers on, off and frozen, a Japanese layer name, a dashed line
type, text styles with a TrueType and an SHX font; a paper-space line and
a block reference with an attribute that are not model-space kinds.

dump: tab-separated lines, texts as UTF-16 code units in hex (four digits
each, "-" for none), reals with repr:
  HEADER  extmin x y z, extmax x y z, insbase x y, $ACADVER, $DWGCODEPAGE
  LAYER   name, colour (signed), flags, linetype
  LTYPE   name, description, pattern length, dash count and dashes
  STYLE   name, font, big font, TrueType face ("-" without one)
  ENTITY  type, layer, colour, linetype, then by type:
    LINE      start x y z, end x y z
    CIRCLE    centre x y z, radius
    ARC       centre x y z, radius, start and end angle
    TEXT      insert x y z, height, text, rotation, width, style
    MTEXT     insert x y z, height, attachment, direction x y, rotation,
              style, text
    POLYLINE  flags, vertex count, then x y z bulge of each vertex
    SOLID     four corners x y z in the file's order
    ELLIPSE   centre x y z, major axis x y z, ratio, start, end parameter,
              the angles of the start and end point from the major axis
    SPLINE    flags, degree, knots, control points x y z, weights, fit
              points x y z (each list as a count and its values)
Texts are given after \\U+ and caret decoding.

codepage: /usr/bin/python3 dxf_reader_oracle.py codepage <name> <file.dxf> <report.txt>
a drawing whose $DWGCODEPAGE is <name> ("ANSI_1251", "DOS866", ...) with
one TEXT holding every character above ASCII that page has, in its bytes;
the report is that text in hex as read back: by ezdxf for the ANSI pages
it knows, else by Python's codec of the page, the one ezdxf decodes with.

mirrored: an arc, a circle, an elliptic arc, a polyline with bulges and a
text mirrored about the y axis by ezdxf (which gives them the extrusion
(0, 0, -1)), then what ezdxf says they are in world coordinates, one line
each: ARC start x y, end x y (the points of the file's start and end
angles); CIRCLE centre x y; ELLIPSE start x y, end x y; POLYLINE x y of
each vertex and the midpoint x y of each segment's arc; TEXT insert x y,
direction x y.
"""
import math
import os
import re
import sys

# The shared printing, one folder up (no bytecode left there).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import ezdxf
import ezdxf.tools.codepage

from ezdxf_lines import hexes, r


def p3(p):
    return [r(p[0]), r(p[1]), r(p[2] if len(p) > 2 else 0.0)]


def unicode_escapes(text):
    # ezdxf's own decoder stops at the second of two adjacent escapes.
    return re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


def caret_decode(text):
    # "^ " is a caret, "^@" to "^_" the control characters 0 to 31; ezdxf's
    # own decoder takes any character after a caret, "\\S1^2;" included.
    return re.sub(r"\^([@-_ ])", lambda m: "^" if m.group(1) == " " else chr(ord(m.group(1)) - 64),
                  text)


def name(text):
    return hexes(caret_decode(unicode_escapes(text)))


JAPANESE = "寸法図面 表題"
LONG = ("長い文字列 " * 30) + "end"  # over 250 characters: split into chunks


def write(version, path):
    doc = ezdxf.new(version)
    if version == "R12":
        # Japanese as code page 932 bytes; R2000 keeps ezdxf's code page
        # 1252 and writes it as \\U+ escapes, later versions as UTF-8.
        doc.header["$DWGCODEPAGE"] = "ANSI_932"
        doc.encoding = "cp932"
    doc.header["$INSBASE"] = (5.5, -7.25, 0)
    doc.header["$EXTMIN"] = (-100, -50, 0)
    doc.header["$EXTMAX"] = (400.5, 300.25, 0)
    doc.linetypes.new("DASHED2", dxfattribs={
        "description": "Dashed __ __ __", "pattern": [1.5, 1.0, -0.5]})
    doc.layers.new("WALLS", dxfattribs={"color": 1, "linetype": "DASHED2"})
    doc.layers.new("OFFLAYER", dxfattribs={"color": 3}).off()
    doc.layers.new("FROZEN", dxfattribs={"color": 5}).freeze()
    doc.layers.new("図面レイヤ", dxfattribs={"color": 7})
    ttf = doc.styles.new("TTFSTYLE", dxfattribs={"font": "msgothic.ttc"})
    if version != "R12":
        ttf.set_extended_font_data("ＭＳ ゴシック", italic=False, bold=True)
    doc.styles.new("SHXSTYLE", dxfattribs={"font": "txt.shx", "bigfont": "extfont2.shx",
                                           "width": 0.8, "oblique": 15})
    msp = doc.modelspace()
    msp.add_line((1.25, 2.5), (100.125, -3.75), dxfattribs={"layer": "WALLS"})
    msp.add_line((0, 0, 0), (10, 10, 0), dxfattribs={"layer": "OFFLAYER", "color": 2,
                                                     "linetype": "DASHED2"})
    msp.add_line((0, 5), (10, 5), dxfattribs={"layer": "FROZEN"})
    msp.add_circle((50, 60), 12.5, dxfattribs={"layer": "図面レイヤ"})
    msp.add_arc((-20, 30), 7.75, 30, 300.5)
    msp.add_text(JAPANESE + " A&B", dxfattribs={"height": 3.5, "rotation": 30, "style": "TTFSTYLE",
                                               "width": 0.75, "insert": (10, 20)})
    msp.add_text("Ø 50 ±0.1 %%c", dxfattribs={"height": 2.5, "insert": (12, 25),
                                             "style": "SHXSTYLE"})
    msp.add_polyline2d([(0, 0, 0), (10, 0, 1), (10, 10, -0.5), (0, 10, 0)], format="xyb",
                       close=True, dxfattribs={"layer": "WALLS"})
    msp.add_solid([(0, 0), (10, 0), (0, 10), (10, 10)])
    msp.add_solid([(20, 0), (30, 0), (25, 8)])
    dim = msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(30, 0), dimstyle="EZDXF")
    dim.render()
    blk = doc.blocks.new("TAG")
    blk.add_circle((0, 0), 1)
    blk.add_attdef("NO", (0, 0))
    ref = msp.add_blockref("TAG", (70, 70))
    ref.add_attrib("NO", "17", (70, 70))
    doc.layout("Layout1").add_line((0, 0), (1, 1))
    if version != "R12":
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (20, 0, 0, 0, 0), (20, 15, 0, 0, -1), (0, 15)],
                           format="xyseb", close=False, dxfattribs={"layer": "WALLS",
                                                                    "const_width": 0.35})
        mtext = msp.add_mtext(
            "{\\fMS Gothic|b1|i0|c128|p49;太字}\\P\\C1;赤\\H2.5x;大きい\\S1^2;" + LONG + " ^ caret",
            dxfattribs={"char_height": 2.5, "style": "TTFSTYLE", "insert": (40, 80),
                        "attachment_point": 5})
        mtext.dxf.text_direction = (0.6, 0.8, 0)
        msp.add_ellipse((100, 100), major_axis=(30, 10), ratio=0.4, start_param=0.5,
                        end_param=4.0)
        msp.add_ellipse((150, 100), major_axis=(0, 20), ratio=0.5)
        msp.add_open_spline([(0, 0), (10, 20), (30, 20), (40, 0), (50, -5)], degree=3)
        msp.add_rational_spline([(0, 0), (10, 10), (20, 0)], weights=[1, 0.70710678, 1],
                                degree=2)
        msp.add_spline(fit_points=[(0, 0), (5, 7), (12, 3), (20, 9)])
    doc.saveas(path)


def entity_fields(e):
    t = e.dxftype()
    d = e.dxf
    if t == "LINE":
        return p3(d.start) + p3(d.end)
    if t == "CIRCLE":
        return p3(d.center) + [r(d.radius)]
    if t == "ARC":
        return p3(d.center) + [r(d.radius), r(d.start_angle), r(d.end_angle)]
    if t == "TEXT":
        return p3(d.insert) + [r(d.height), name(d.text), r(d.rotation),
                               r(d.width), name(d.style)]
    if t == "MTEXT":
        direction = d.get("text_direction", None)
        dxy = [r(direction[0]), r(direction[1])] if direction is not None else ["-", "-"]
        return p3(d.insert) + [r(d.char_height), str(d.attachment_point)] + dxy + [
            r(d.get("rotation", 0.0)), name(d.style), name(e.text)]
    if t == "LWPOLYLINE":
        pts = list(e.get_points("xyb"))
        out = [str(d.flags), str(len(pts))]
        for x, y, b in pts:
            out += [r(x), r(y), r(d.elevation), r(b)]
        return out
    if t == "POLYLINE":
        vs = [v for v in e.vertices if not (v.dxf.flags & 16)]
        out = [str(d.flags), str(len(vs))]
        for v in vs:
            out += p3(v.dxf.location) + [r(v.dxf.bulge)]
        return out
    if t == "SOLID":
        out = []
        for i in range(4):
            out += p3(d.get("vtx%d" % i, d.vtx2 if i == 3 else (0, 0, 0)))
        return out
    if t == "ELLIPSE":
        # The angles of ezdxf's end points from the major axis.
        m = d.major_axis

        def angle(point):
            v = point - d.center
            return math.atan2(m[0] * v[1] - m[1] * v[0], m[0] * v[0] + m[1] * v[1])

        return p3(d.center) + p3(m) + [r(d.ratio), r(d.start_param), r(d.end_param),
                                       r(angle(e.start_point)), r(angle(e.end_point))]
    if t == "SPLINE":
        out = [str(d.flags), str(d.degree), str(len(e.knots))] + [r(k) for k in e.knots]
        out.append(str(len(e.control_points)))
        for p in e.control_points:
            out += p3(p)
        out.append(str(len(e.weights)))
        out += [r(w) for w in e.weights]
        out.append(str(len(e.fit_points)))
        for p in e.fit_points:
            out += p3(p)
        return out
    return []


def dump(path, report):
    doc = ezdxf.readfile(path)
    h = doc.header
    lines = []
    lines.append(["HEADER"] + p3(h.get("$EXTMIN", (0, 0, 0))) + p3(h.get("$EXTMAX", (0, 0, 0))) +
                 [r(h.get("$INSBASE", (0, 0, 0))[0]), r(h.get("$INSBASE", (0, 0, 0))[1]),
                  h.get("$ACADVER", "-"), h.get("$DWGCODEPAGE", "-")])
    for layer in doc.layers:
        d = layer.dxf
        lines.append(["LAYER", name(d.name), str(d.color), str(d.flags),
                      name(d.get("linetype", "CONTINUOUS"))])
    for lt in doc.linetypes:
        d = lt.dxf
        dashes = [t.value for t in lt.pattern_tags.tags if t.code == 49] if lt.pattern_tags else []
        length = [t.value for t in lt.pattern_tags.tags if t.code == 40] if lt.pattern_tags else []
        lines.append(["LTYPE", name(d.name), name(d.get("description", "")),
                      r(length[0] if length else 0.0), str(len(dashes))] + [r(x) for x in dashes])
    for st in doc.styles:
        d = st.dxf
        face = st.get_extended_font_data()[0] if st.has_extended_font_data else ""
        lines.append(["STYLE", name(d.name), name(d.get("font", "")), name(d.get("bigfont", "")),
                      name(face)])
    for e in doc.modelspace():
        d = e.dxf
        lines.append(["ENTITY", e.dxftype(), name(d.layer), str(d.get("color", 256)),
                      name(d.get("linetype", "BYLAYER"))] + entity_fields(e))
    with open(report, "w", encoding="ascii") as f:
        for line in lines:
            f.write("\t".join(line) + "\n")


def mirrored(path, report):
    from ezdxf.math import Matrix44, Vec3, bulge_to_arc

    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    made = [
        msp.add_arc((10, 5), 3, 20, 110),
        msp.add_circle((7, 2), 1.5),
        msp.add_ellipse((4, 4), (5, 1, 0), 0.5, 0.3, 2.0),
        msp.add_lwpolyline([(0, 0, 0.5), (10, 0, -0.3), (10, 10, 0)], format="xyb"),
        msp.add_text("ab", dxfattribs={"height": 2, "rotation": 30, "insert": (3, 8)}),
    ]
    for e in made:
        e.transform(Matrix44.scale(-1, 1, 1))
        assert tuple(e.dxf.extrusion) == (0, 0, -1), e.dxftype()
    doc.saveas(path)
    arc, circle, ellipse, poly, text = ezdxf.readfile(path).modelspace()
    lines = [
        ["ARC"] + [r(v) for p in (arc.start_point, arc.end_point) for v in (p.x, p.y)],
        ["CIRCLE"] + [r(v) for v in tuple(circle.ocs().to_wcs(circle.dxf.center))[:2]],
        ["ELLIPSE"] + [r(v) for p in (ellipse.start_point, ellipse.end_point) for v in (p.x, p.y)],
    ]
    ocs = poly.ocs()
    points = poly.get_points("xyb")
    fields = ["POLYLINE"]
    for x, y, b in points:
        fields += [r(v) for v in tuple(ocs.to_wcs(Vec3(x, y, 0)))[:2]]
    for (x1, y1, b), (x2, y2, _) in zip(points, points[1:]):
        if b:
            centre, start, end, radius = bulge_to_arc((x1, y1), (x2, y2), b)
            a = (start + end) / 2 if end > start else (start + end) / 2 + math.pi
            mid = Vec3(centre.x + radius * math.cos(a), centre.y + radius * math.sin(a), 0)
        else:
            mid = Vec3((x1 + x2) / 2, (y1 + y2) / 2, 0)
        fields += [r(v) for v in tuple(ocs.to_wcs(mid))[:2]]
    lines.append(fields)
    insert = text.ocs().to_wcs(text.dxf.insert)
    direction = text.ocs().to_wcs(Vec3.from_deg_angle(text.dxf.rotation))
    lines.append(["TEXT", r(insert.x), r(insert.y), r(direction.x), r(direction.y)])
    with open(report, "w", encoding="ascii") as f:
        for line in lines:
            f.write("\t".join(line) + "\n")


CODECS = {"MACINTOSH": "mac_roman"}


def codepage(page, path, report):
    codec = CODECS.get(page) or ("cp" + re.sub(r"^(ANSI_|DOS)", "", page))
    chars = []
    for byte in range(0x80, 0x100):
        try:
            c = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            continue
        if c.isprintable() and c != "^":
            chars.append(c)
    text = "".join(chars)
    by_ezdxf = page.startswith("ANSI_") and ezdxf.tools.codepage.is_supported_encoding(codec)
    if by_ezdxf:
        doc = ezdxf.new("R2000")
        doc.encoding = codec
        doc.header["$DWGCODEPAGE"] = page
        doc.modelspace().add_text(text)
        doc.saveas(path)
        read = [e.dxf.text for e in ezdxf.readfile(path).modelspace() if e.dxftype() == "TEXT"][0]
    else:
        with open(path, "wb") as f:
            f.write(("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\n%s\n"
                     "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n"
                     % page).encode("ascii") + text.encode(codec) +
                    b"\n0\nENDSEC\n0\nEOF\n")
        with open(path, "rb") as f:
            raw = f.read()
        read = raw.split(b"\n40\n1\n1\n")[1].split(b"\n")[0].decode(codec)
    with open(report, "w", encoding="ascii") as f:
        f.write(hexes(read) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "codepage":
        codepage(sys.argv[2], sys.argv[3], sys.argv[4])
        sys.exit(0)
    if sys.argv[1] == "mirrored":
        mirrored(sys.argv[2], sys.argv[3])
        sys.exit(0)
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "dump":
        try:
            dump(sys.argv[2], sys.argv[3])
        except (IOError, ezdxf.DXFStructureError) as error:
            print(error)
            sys.exit(2)
