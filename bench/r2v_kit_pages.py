#!/usr/bin/python3
"""Pages of real drawings with exact truth for the conversion's quality kit.

Writes one truth file per page: the drawing's lines, arcs, circles and
filled dots in page millimetres (y up, origin at the page's lower left),
each with its pen width and what it is (frame, text, part, dim, hatch,
wire, symbol), for bench_r2v_kit to render, degrade, convert and score.

Pages come from these sources (the "source" of a page's truth file):
  - own-a, own-b: drawings of every kind (plans, machined parts,
    schematics, panels with lettering, site plans) by two hands of their
    own conventions, r2v_kit_kinds.py;
  - own-0: drawings written here with ezdxf (a part with fillets and tangent
    joins, dimensions drawn as lines, hatched sections and a title block;
    a schematic with filled junction dots, resistors, capacitors whose
    plates are strokes 0.2 mm apart and small closed squares; a sheet dense
    with small symbols), saved as DXF and read back like any other file;
  - librecad-tune, librecad-check: LibreCAD's installed sheets (frames with
    title blocks whose text is drawn in strokes) and parts library, read
    where the package put them (different folders of parts per set);
  - openscad: the DXF drawings of OpenSCAD's test data, when the package
    openscad-testing-data is installed.

Each drawing belongs to one set: "tune" pages (own-0, own-a, librecad-tune)
are for adjusting the conversion, "check" pages (own-b, librecad-check,
openscad: no hand or source of the tune set) for checking what was
adjusted. The truth file's first line: page NAME SET WIDTH HEIGHT SOURCE
KIND.

  r2v_kit_pages.py OUT          all pages into OUT/tune and OUT/check
  r2v_kit_pages.py --fixture F  the small fixed page of the CI test into F
  r2v_kit_pages.py --fixture-kinds F
                                the CI test's page of every kind's hard places

Only LINE, ARC, CIRCLE and polylines (with bulges) are kept, blocks
exploded; text objects, hatch fills, splines and ellipses are left out of
both the picture and the truth.
"""

import glob
import math
import os
import random
import sys

import ezdxf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import r2v_kit_kinds as kinds  # noqa: E402

LIBRARY = "/usr/share/librecad/library"

# Pens in millimetres, as a drawing uses them.
THICK = (0.5, 0.7)
MEDIUM = (0.35, 0.5)
THIN = (0.18, 0.25)


class Page:
    def __init__(self, name, kit_set, width, height, source="own-0", kind="mixed"):
        self.name, self.set, self.width, self.height = name, kit_set, width, height
        self.source, self.kind = source, kind
        self.rows = []

    def line(self, a, b, pen, tag):
        if math.hypot(b[0] - a[0], b[1] - a[1]) < 0.05:
            return
        self.rows.append("L %.5f %.5f %.5f %.5f %.3f %s" % (a[0], a[1], b[0], b[1], pen, tag))

    def arc(self, c, r, a0, a1, pen, tag):
        sweep = (a1 - a0) % 360
        if r < 0.05 or sweep * math.pi / 180 * r < 0.05:
            return
        self.rows.append("A %.5f %.5f %.5f %.5f %.5f %.3f %s" % (c[0], c[1], r, a0 % 360,
                                                                 (a0 + sweep) % 360, pen, tag))

    def circle(self, c, r, pen, tag):
        if r >= 0.05:
            self.rows.append("C %.5f %.5f %.5f %.3f %s" % (c[0], c[1], r, pen, tag))

    def dot(self, c, r, pen, tag="dot"):
        """A filled dot: the circle of radius r drawn in `pen`, filled."""
        self.rows.append("D %.5f %.5f %.5f %s %.3f" % (c[0], c[1], r, tag, pen))

    def write(self, folder):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, self.name + ".truth"), "w") as f:
            f.write("page %s %s %.3f %.3f %s %s\n" % (self.name, self.set, self.width,
                                                      self.height, self.source, self.kind))
            f.write("\n".join(self.rows) + "\n")


# --- reading DXF -----------------------------------------------------------

def walk(entities, depth=0):
    for e in entities:
        if e.dxftype() == "INSERT" and depth < 8:
            try:
                yield from walk(e.virtual_entities(), depth + 1)
            except Exception:  # a broken block reference draws nothing
                pass
        elif e.dxftype() == "DIMENSION" and depth < 8:
            try:
                yield from walk(e.virtual_entities(), depth + 1)
            except Exception:
                pass
        else:
            yield e


def bulge_arc(p, q, bulge):
    """Centre, radius and angles (degrees, counter-clockwise) of a bulge."""
    (x1, y1), (x2, y2) = p, q
    chord = math.hypot(x2 - x1, y2 - y1)
    theta = 4 * math.atan(bulge)
    r = chord / (2 * math.sin(abs(theta) / 2))
    mx, my = (x1 + x2) / 2, (y1 + y2) / 2
    h = math.sqrt(max(r * r - chord * chord / 4, 0))
    nx, ny = -(y2 - y1) / chord, (x2 - x1) / chord
    sign = 1 if (bulge > 0) == (abs(theta) < math.pi) else -1
    cx, cy = mx + sign * h * nx, my + sign * h * ny
    a1 = math.degrees(math.atan2(y1 - cy, x1 - cx))
    a2 = math.degrees(math.atan2(y2 - cy, x2 - cx))
    return (cx, cy), r, (a1, a2) if bulge > 0 else (a2, a1)


def shapes_of(path):
    """The lines, arcs, circles of a DXF file and its layers: a list of
    ("L", a, b, layer), ("A", c, r, a0, a1, layer), ("C", c, r, layer)."""
    doc = ezdxf.readfile(path)
    out = []
    for e in walk(doc.modelspace()):
        t = e.dxftype()
        layer = e.dxf.get("layer", "0").upper()
        try:
            if t == "LINE":
                s, f = e.dxf.start, e.dxf.end
                out.append(("L", (s.x, s.y), (f.x, f.y), layer))
            elif t == "ARC":
                if abs(e.dxf.get("extrusion", (0, 0, 1))[2] - 1) > 1e-9:
                    continue  # mirrored in a block: rare, left out
                c = e.dxf.center
                out.append(("A", (c.x, c.y), e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle,
                            layer))
            elif t == "CIRCLE":
                if abs(e.dxf.get("extrusion", (0, 0, 1))[2] - 1) > 1e-9:
                    continue
                c = e.dxf.center
                out.append(("C", (c.x, c.y), e.dxf.radius, layer))
            elif t in ("LWPOLYLINE", "POLYLINE"):
                if t == "LWPOLYLINE":
                    pts = [(p[0], p[1], p[4]) for p in e.get_points("xyseb")]
                    closed = e.closed
                else:
                    if not e.is_2d_polyline:
                        continue
                    pts = [(v.dxf.location.x, v.dxf.location.y, v.dxf.get("bulge", 0))
                           for v in e.vertices]
                    closed = e.is_closed
                n = len(pts)
                for i in range(n if closed else n - 1):
                    p, q = pts[i], pts[(i + 1) % n]
                    if abs(p[2]) < 1e-9:
                        out.append(("L", p[:2], q[:2], layer))
                    elif math.hypot(q[0] - p[0], q[1] - p[1]) > 1e-9:
                        c, r, (a0, a1) = bulge_arc(p[:2], q[:2], p[2])
                        out.append(("A", c, r, a0, a1, layer))
        except Exception:  # an entity ezdxf cannot read is left out
            continue
    return out


def extent(shapes):
    xs, ys = [], []
    for s in shapes:
        if s[0] == "L":
            xs += [s[1][0], s[2][0]]
            ys += [s[1][1], s[2][1]]
        else:
            r = s[2]
            xs += [s[1][0] - r, s[1][0] + r]
            ys += [s[1][1] - r, s[1][1] + r]
    return min(xs), min(ys), max(xs), max(ys)


def place(page, shapes, scale, dx, dy, pen_of, tag_of):
    """Shapes scaled by `scale` then moved by (dx, dy) onto the page."""
    for s in shapes:
        pen, tag = pen_of(s), tag_of(s)
        if s[0] == "L":
            page.line((s[1][0] * scale + dx, s[1][1] * scale + dy),
                      (s[2][0] * scale + dx, s[2][1] * scale + dy), pen, tag)
        elif s[0] == "A":
            page.arc((s[1][0] * scale + dx, s[1][1] * scale + dy), s[2] * scale, s[3], s[4], pen,
                     tag)
        else:
            page.circle((s[1][0] * scale + dx, s[1][1] * scale + dy), s[2] * scale, pen, tag)


# --- LibreCAD sheets and parts ---------------------------------------------

def library_parts(folders, rng, count):
    files = []
    for folder in folders:
        files += sorted(glob.glob(os.path.join(LIBRARY, folder, "**", "*.dxf"), recursive=True))
    rng.shuffle(files)
    parts = []
    for f in files:
        try:
            shapes = shapes_of(f)
        except Exception:  # unreadable library files are skipped
            continue
        if len(shapes) < 3:
            continue
        x0, y0, x1, y1 = extent(shapes)
        if x1 - x0 <= 0 or y1 - y0 <= 0:
            continue
        parts.append(shapes)
        if len(parts) == count:
            break
    return parts


def sheet_with_parts(name, kit_set, sheet, folders, seed, cell, landscape=True):
    """A LibreCAD sheet (frame and title block) shrunk onto an A3 page, its
    free field filled with library parts scaled into cells."""
    rng = random.Random(seed)
    width, height = (420.0, 297.0) if landscape else (297.0, 420.0)
    page = Page(name, kit_set, width, height, "librecad-" + kit_set, "library")
    frame = shapes_of(os.path.join(LIBRARY, "sheets", sheet))
    x0, y0, x1, y1 = extent(frame)
    k = 0.96 * min(width / (x1 - x0), height / (y1 - y0))
    dx = (width - (x1 - x0) * k) / 2 - x0 * k
    dy = (height - (y1 - y0) * k) / 2 - y0 * k
    frame_pen = rng.choice(THICK)
    text_pen = rng.choice((0.25, 0.35))

    def frame_pen_of(s):
        if s[0] == "L" and math.hypot(s[2][0] - s[1][0], s[2][1] - s[1][1]) > 20:
            return frame_pen
        return text_pen

    def frame_tag_of(s):
        if s[0] == "L" and math.hypot(s[2][0] - s[1][0], s[2][1] - s[1][1]) > 20:
            return "frame"
        return "text"

    place(page, frame, k, dx, dy, frame_pen_of, frame_tag_of)
    # The field above the title block: the upper part of the page inside
    # the frame.
    fx0, fx1 = 25.0, width - 15.0
    fy0, fy1 = 70.0, height - 15.0
    columns, rows = int((fx1 - fx0) // cell), int((fy1 - fy0) // cell)
    parts = library_parts(folders, rng, columns * rows)
    for i, shapes in enumerate(parts):
        cx = fx0 + (i % columns + 0.5) * (fx1 - fx0) / columns
        cy = fy0 + (i // columns + 0.5) * (fy1 - fy0) / rows
        x0, y0, x1, y1 = extent(shapes)
        size = cell * rng.uniform(0.55, 0.85)
        s = size / max(x1 - x0, y1 - y0)
        pen = rng.choice(MEDIUM + THIN)
        place(page, shapes, s, cx - (x0 + x1) / 2 * s, cy - (y0 + y1) / 2 * s,
              lambda _s, p=pen: p, lambda _s: "part")
    return page


# --- drawings written with ezdxf -------------------------------------------

def new_drawing():
    doc = ezdxf.new(setup=True)
    for name in ("OUTLINE", "THIN", "DIM", "HATCH", "DOTS", "TEXT", "WIRE", "PLATES", "SQUARES",
                 "GROOVE", "FILLET"):
        doc.layers.add(name)
    return doc


def fillet_outline(msp, x, y, w, h, r):
    """A plate with rounded corners: four lines tangent to four arcs."""
    a, f = dict(layer="OUTLINE"), dict(layer="FILLET")
    msp.add_line((x + r, y), (x + w - r, y), dxfattribs=a)
    msp.add_line((x + w, y + r), (x + w, y + h - r), dxfattribs=a)
    msp.add_line((x + w - r, y + h), (x + r, y + h), dxfattribs=a)
    msp.add_line((x, y + h - r), (x, y + r), dxfattribs=a)
    msp.add_arc((x + w - r, y + r), r, 270, 0, dxfattribs=f)
    msp.add_arc((x + w - r, y + h - r), r, 0, 90, dxfattribs=f)
    msp.add_arc((x + r, y + h - r), r, 90, 180, dxfattribs=f)
    msp.add_arc((x + r, y + r), r, 180, 270, dxfattribs=f)


def notch(msp, x, y, r, flat):
    """Two fillets of radius r joined by a short straight of `flat` mm: a
    groove in an edge running along y = const."""
    a = dict(layer="GROOVE")
    msp.add_line((x - 12, y), (x - r, y), dxfattribs=a)
    msp.add_arc((x - r, y - r), r, 0, 90, dxfattribs=a)
    msp.add_line((x, y - r), (x, y - r - flat), dxfattribs=a)
    msp.add_arc((x + r, y - r - flat), r, 180, 270, dxfattribs=a)
    msp.add_line((x + r, y - 2 * r - flat), (x + 12, y - 2 * r - flat), dxfattribs=a)


def slot(msp, x, y, length, r, angle):
    """Two semicircles joined by tangent lines, turned by `angle` degrees."""
    a = dict(layer="OUTLINE")
    ux, uy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    p, q = (x, y), (x + ux * length, y + uy * length)
    nx, ny = -uy * r, ux * r
    msp.add_line((p[0] + nx, p[1] + ny), (q[0] + nx, q[1] + ny), dxfattribs=a)
    msp.add_line((p[0] - nx, p[1] - ny), (q[0] - nx, q[1] - ny), dxfattribs=a)
    msp.add_arc(q, r, angle - 90, angle + 90, dxfattribs=dict(layer="FILLET"))
    msp.add_arc(p, r, angle + 90, angle + 270, dxfattribs=dict(layer="FILLET"))


def hatch_lines(msp, x0, y0, x1, y1, spacing, angle):
    """Section lines clipped to a rectangle."""
    ux, uy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    nx, ny = -uy, ux
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    reach = math.hypot(x1 - x0, y1 - y0) / 2
    k = -reach
    while k <= reach:
        px, py = cx + nx * k, cy + ny * k
        # Liang-Barsky clip of the infinite line through (px, py).
        t0, t1 = -1e9, 1e9
        ok = True
        for p, q in ((-ux, px - x0), (ux, x1 - px), (-uy, py - y0), (uy, y1 - py)):
            if abs(p) < 1e-12:
                if q < 0:
                    ok = False
            else:
                t = q / p
                if p < 0:
                    t0 = max(t0, t)
                else:
                    t1 = min(t1, t)
        if ok and t1 - t0 > 0.3:
            msp.add_line((px + ux * t0, py + uy * t0), (px + ux * t1, py + uy * t1),
                         dxfattribs=dict(layer="HATCH"))
        k += spacing


def dimension(msp, p1, p2, offset, vertical=False):
    angle = 90 if vertical else 0
    base = (p1[0] - offset, p1[1]) if vertical else (p1[0], p1[1] - offset)
    d = msp.add_linear_dim(base=base, p1=p1, p2=p2, angle=angle, dimstyle="EZDXF",
                           override={"dimblk": "OBLIQUE", "dimtxt": 2.5, "dimasz": 2.0,
                                     "dimexe": 1.5, "dimexo": 1.0},
                           dxfattribs=dict(layer="DIM"))
    d.render()


def title_block(msp, x, y, w, h):
    a = dict(layer="OUTLINE")
    msp.add_lwpolyline([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], close=True,
                       dxfattribs=a)
    for k in (1, 2, 3):
        msp.add_line((x, y + h * k / 4), (x + w, y + h * k / 4), dxfattribs=dict(layer="THIN"))
    for k in (0.3, 0.6):
        msp.add_line((x + w * k, y), (x + w * k, y + h), dxfattribs=dict(layer="THIN"))


def part_drawing(path, seed):
    """A machined plate in two views with dimensions and a hatched section."""
    rng = random.Random(seed)
    doc = new_drawing()
    msp = doc.modelspace()
    a_out, a_thin = dict(layer="OUTLINE"), dict(layer="THIN")
    msp.add_lwpolyline([(10, 10), (410, 10), (410, 287), (10, 287)], close=True, dxfattribs=a_out)
    title_block(msp, 290, 10, 120, 40)
    # Front view: a plate with fillets, holes and slots.
    x, y, w, h = 40 + rng.uniform(-5, 5), 130, 150, 100 + rng.uniform(-10, 10)
    r = rng.choice((3.0, 4.0, 5.0))
    fillet_outline(msp, x, y, w, h, r)
    for k in range(4):
        cx, cy = x + 20 + k * 36, y + h - 20
        hole = rng.choice((2.5, 3.0, 4.0, 5.5))
        msp.add_circle((cx, cy), hole, dxfattribs=a_out)
        msp.add_line((cx - hole - 2, cy), (cx + hole + 2, cy), dxfattribs=a_thin)
        msp.add_line((cx, cy - hole - 2), (cx, cy + hole + 2), dxfattribs=a_thin)
    slot(msp, x + 30, y + 30, 40, rng.choice((3.0, 4.0)), 0)
    slot(msp, x + 100, y + 25, 25, 3.0, rng.choice((30, 45, 60)))
    fillet_outline(msp, x + 20, y + 50, 40, 25, rng.choice((1.5, 2.0)))
    # Concentric rings and a tangent join of two arcs (an S curve).
    cx, cy = x + 115, y + 60
    for rr in (6, 9.5, 12):
        msp.add_circle((cx, cy), rr, dxfattribs=a_out)
    msp.add_arc((250, 240), 10, 180, 270, dxfattribs=a_out)
    msp.add_arc((250, 220), 10, 0, 90, dxfattribs=a_out)
    msp.add_line((240, 240), (240, 265), dxfattribs=a_out)
    msp.add_line((260, 220), (260, 195), dxfattribs=a_out)
    # Grooves: two fillets with a short straight between them.
    for k, flat in enumerate((0.4, 0.8, 2.0)):
        notch(msp, 300 + k * 35, 150, rng.choice((2.0, 3.0, 4.0)), flat)
    # Side view: a section, hatched.
    sx = 230
    msp.add_lwpolyline([(sx, y), (sx + 40, y), (sx + 40, y + h), (sx, y + h)], close=True,
                       dxfattribs=a_out)
    hatch_lines(msp, sx, y + 15, sx + 40, y + h - 15, rng.choice((1.5, 2.0, 2.5)), 45)
    msp.add_line((sx - 5, y + h / 2), (sx + 45, y + h / 2), dxfattribs=a_thin)
    # Dimensions drawn as lines with oblique ticks.
    dimension(msp, (x, y), (x + w, y), 15)
    dimension(msp, (x, y), (x, y + h), 15, vertical=True)
    dimension(msp, (sx, y), (sx + 40, y), 12)
    dimension(msp, (x + 20, y + h), (x + 56, y + h), -10)
    doc.saveas(path)


def schematic_drawing(path, seed):
    """Wires on a grid with filled dots where three or four meet, resistors,
    capacitors with plates 0.2 mm apart, diodes and small squares."""
    rng = random.Random(seed)
    doc = new_drawing()
    msp = doc.modelspace()
    a, w = dict(layer="OUTLINE"), dict(layer="WIRE")
    plates, squares = dict(layer="PLATES"), dict(layer="SQUARES")
    pitch = rng.choice((10.0, 12.5, 15.0))
    x0, y0 = 30.0, 40.0
    columns, rows = int(340 // pitch), int(220 // pitch)
    msp.add_lwpolyline([(10, 10), (410, 10), (410, 287), (10, 287)], close=True, dxfattribs=a)
    title_block(msp, 290, 10, 120, 25)
    # Horizontal buses and vertical drops; a dot at every T and chosen crossings.
    buses = sorted(rng.sample(range(rows), min(rows, 8)))
    for r in buses:
        msp.add_line((x0, y0 + r * pitch), (x0 + columns * pitch, y0 + r * pitch), dxfattribs=w)
    for c in range(1, columns, 2):
        r0, r1 = sorted(rng.sample(buses, 2))
        x = x0 + c * pitch
        msp.add_line((x, y0 + r0 * pitch), (x, y0 + r1 * pitch), dxfattribs=w)
        dot = rng.choice((0.5, 0.6, 0.8))
        msp.add_circle((x, y0 + r0 * pitch), dot, dxfattribs=dict(layer="DOTS"))
        msp.add_circle((x, y0 + r1 * pitch), dot, dxfattribs=dict(layer="DOTS"))
        for r in buses:
            if r0 < r < r1 and rng.random() < 0.4:
                msp.add_circle((x, y0 + r * pitch), dot, dxfattribs=dict(layer="DOTS"))
    # Components in the gaps of the lowest bus row: resistors (boxes),
    # capacitors (two plates with a narrow gap), small squares.
    y = 25.0
    for k in range(24):
        x = 30 + k * 10.5
        kind = k % 4
        if kind == 0:
            msp.add_lwpolyline([(x, y - 1), (x + 5, y - 1), (x + 5, y + 1), (x, y + 1)],
                               close=True, dxfattribs=a)
        elif kind == 1:
            gap = rng.choice((0.2, 0.25, 0.3))
            pen = 0.35  # as the layer's pen below
            d = gap + pen
            msp.add_line((x + 2.5 - d / 2, y - 2), (x + 2.5 - d / 2, y + 2), dxfattribs=plates)
            msp.add_line((x + 2.5 + d / 2, y - 2), (x + 2.5 + d / 2, y + 2), dxfattribs=plates)
        elif kind == 2:
            side = rng.choice((0.8, 1.0, 1.5))
            msp.add_lwpolyline([(x, y), (x + side, y), (x + side, y + side), (x, y + side)],
                               close=True, dxfattribs=squares)
        else:
            msp.add_lwpolyline([(x, y - 1.5), (x + 3, y), (x, y + 1.5)], close=True, dxfattribs=a)
            msp.add_line((x + 3, y - 1.5), (x + 3, y + 1.5), dxfattribs=a)
    doc.saveas(path)


def dense_drawing(path, seed):
    """A sheet dense with small symbols, parallel strokes and hatching."""
    rng = random.Random(seed)
    doc = new_drawing()
    msp = doc.modelspace()
    a, t = dict(layer="OUTLINE"), dict(layer="PLATES")
    msp.add_lwpolyline([(10, 10), (410, 10), (410, 287), (10, 287)], close=True, dxfattribs=a)
    # A field of small symbols on a 4 mm pitch.
    for i in range(40):
        for j in range(20):
            x, y = 20 + i * 4.0, 160 + j * 5.5
            k = rng.randrange(6)
            if k == 0:
                msp.add_circle((x, y), rng.choice((0.3, 0.5, 0.8, 1.0)), dxfattribs=a)
            elif k == 1:
                s = rng.choice((0.8, 1.2, 1.6))
                msp.add_lwpolyline([(x, y), (x + s, y), (x + s, y + s), (x, y + s)], close=True,
                                   dxfattribs=dict(layer="SQUARES"))
            elif k == 2:
                msp.add_line((x - 1, y), (x + 1, y), dxfattribs=a)
                msp.add_line((x, y - 1), (x, y + 1), dxfattribs=a)
            elif k == 3:
                msp.add_arc((x, y), rng.choice((0.8, 1.2)), rng.choice((0, 90, 180)),
                            rng.choice((0, 90, 180)) + 135, dxfattribs=a)
            elif k == 4:
                msp.add_line((x - 1, y - 1), (x + 1, y + 1), dxfattribs=a)
            else:
                msp.add_lwpolyline([(x - 1, y - 0.8), (x + 1, y - 0.8), (x, y + 0.9)],
                                   close=True, dxfattribs=a)
    # Pairs of parallel strokes with narrow gaps (the gap between the
    # strokes' edges, pens of this layer 0.25 mm).
    for k, gap in enumerate((0.2, 0.25, 0.3, 0.4, 0.5, 0.2, 0.3, 0.2)):
        d = gap + 0.25
        x, y = 200 + k * 12, 40
        angle = (0, 90, 30, 0, 90, 45, 60, 0)[k]
        ux, uy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        for side in (-0.5, 0.5):
            ox, oy = -uy * d * side, ux * d * side
            msp.add_line((x + ox, y + oy), (x + ux * 30 + ox, y + uy * 30 + oy), dxfattribs=t)
    # Hatched areas of several pitches and angles.
    for k, (spacing, angle) in enumerate(((1.0, 45), (1.5, 135), (2.0, 30), (0.8, 45))):
        bx, by = 200 + k * 50, 100
        msp.add_lwpolyline([(bx, by), (bx + 40, by), (bx + 40, by + 45), (bx, by + 45)],
                           close=True, dxfattribs=a)
        hatch_lines(msp, bx, by, bx + 40, by + 45, spacing, angle)
    # Fine concentric circles and arcs.
    for k in range(8):
        msp.add_circle((40 + k * 18, 60), 0.6 + k * 0.9, dxfattribs=a)
        msp.add_arc((40 + k * 18, 100), 2 + k, 20 * k, 20 * k + 200, dxfattribs=a)
    doc.saveas(path)


PEN_OF_LAYER = {"OUTLINE": MEDIUM, "THIN": THIN, "DIM": THIN, "HATCH": THIN, "TEXT": (0.25,)}
# New layers take the outline's pen (the plates' gaps are reckoned with it).
TAG_OF_LAYER = {"OUTLINE": "part", "THIN": "thin", "DIM": "dim", "HATCH": "hatch", "WIRE": "wire",
                "PLATES": "plates", "SQUARES": "square", "GROOVE": "groove",
                "FILLET": "fillet"}


def own_page(name, kit_set, maker, seed, folder, pens=None, kind="mixed"):
    path = os.path.join(folder, name + ".dxf")
    maker(path, seed)
    rng = random.Random(seed * 7 + 1)
    pens = pens or {layer: rng.choice(choices) for layer, choices in PEN_OF_LAYER.items()}
    page = Page(name, kit_set, 420.0, 297.0, "own-0", kind)
    for s in shapes_of(path):
        layer = s[-1]
        if layer == "DOTS" and s[0] == "C":
            page.dot(s[1], s[2], pens.get("WIRE", pens["OUTLINE"]))
            continue
        pen = pens.get(layer, pens["OUTLINE"])
        tag = TAG_OF_LAYER.get(layer, "part")
        if s[0] == "L":
            page.line(s[1], s[2], pen, tag)
        elif s[0] == "A":
            page.arc(s[1], s[2], s[3], s[4], pen, tag)
        else:
            page.circle(s[1], s[2], pen, tag)
    return page


def kind_page(name, kit_set, kind, hand, seed, folder, pen_shift=0):
    """A drawing of one kind by one hand (r2v_kit_kinds), its layers'
    pens the kind's own moved `pen_shift` steps along the pens a drawing
    uses (0.18 to 0.7 mm; the tree symbols keep their 0.6 mm pen)."""
    maker, base = kinds.KINDS[kind]
    pens = {}
    for layer, pen in base.items():
        if layer == "TREE" or pen_shift == 0:
            pens[layer] = pen
            continue
        k = min(range(len(kinds.PEN_CHOICES)), key=lambda i: abs(kinds.PEN_CHOICES[i] - pen))
        pens[layer] = kinds.PEN_CHOICES[max(0, min(len(kinds.PEN_CHOICES) - 1, k + pen_shift))]
    path = os.path.join(folder, name + ".dxf")
    maker(path, seed, hand, pens)
    page = Page(name, kit_set, 420.0, 297.0, "own-" + hand, kind)
    for s in shapes_of(path):
        layer = s[-1]
        if layer == "DOTS" and s[0] == "C":
            page.dot(s[1], s[2], pens.get("WIRE", 0.25))
            continue
        pen = pens.get(layer, 0.35)
        tag = kinds.TAGS.get(layer, "part")
        if s[0] == "L":
            page.line(s[1], s[2], pen, tag)
        elif s[0] == "A":
            page.arc(s[1], s[2], s[3], s[4], pen, tag)
        else:
            page.circle(s[1], s[2], pen, tag)
    return page


def shifted(row, dx, dy):
    """A truth row moved by (dx, dy)."""
    f = row.split()
    k = {"L": (1, 2, 3, 4), "A": (1, 2), "C": (1, 2), "D": (1, 2)}[f[0]]
    for i in k:
        f[i] = "%.5f" % (float(f[i]) + (dx if (i - 1) % 2 == 0 else dy))
    return " ".join(f)


def a1_sheet(name, kit_set, hand, kinds_seeds, folder, pen_shift=0):
    """An A1 sheet (841 x 594 mm) of four A3 drawings of one hand, one to
    a quarter: pages beyond the program's sheet limit, which the kit opens
    without the sheet check."""
    page = Page(name, kit_set, 841.0, 594.0, "own-" + hand, "sheet")
    for k, (kind, seed) in enumerate(kinds_seeds):
        part = kind_page("%s-%d" % (name, k), kit_set, kind, hand, seed, folder, pen_shift)
        dx, dy = (k % 2) * 421.0, (k // 2) * 297.0
        page.rows += [shifted(row, dx, dy) for row in part.rows]
    return page


OPENSCAD = "/usr/share/openscad/testdata/dxf"


def openscad_sheet(name, kit_set, seed, cell=45):
    """The DXF drawings OpenSCAD's test data installs (package
    openscad-testing-data), each scaled into a cell of an A3 page; None
    when they are not installed."""
    files = sorted(glob.glob(os.path.join(OPENSCAD, "*.dxf")))
    rng = random.Random(seed)
    shapes = []
    for f in files:
        try:
            s = shapes_of(f)
        except Exception:  # a file ezdxf cannot read is skipped
            continue
        if len(s) >= 1:
            x0, y0, x1, y1 = extent(s)
            if x1 - x0 > 0 and y1 - y0 > 0:
                shapes.append(s)
    if not shapes:
        return None
    page = Page(name, kit_set, 420.0, 297.0, "openscad", "library")
    columns, rows = 8, 5
    for i, s in enumerate(shapes[:columns * rows]):
        cx = 20 + (i % columns + 0.5) * 380 / columns
        cy = 20 + (i // columns + 0.5) * 257 / rows
        x0, y0, x1, y1 = extent(s)
        k = cell * rng.uniform(0.6, 0.9) / max(x1 - x0, y1 - y0)
        pen = rng.choice((0.18, 0.25, 0.35, 0.5))
        place(page, s, k, cx - (x0 + x1) / 2 * k, cy - (y0 + y1) / 2 * k,
              lambda _s, p=pen: p, lambda _s: "part")
    return page


def all_pages(out):
    dxf = os.path.join(out, "dxf")
    os.makedirs(dxf, exist_ok=True)
    # Tune: the first hand's three drawings at two seeds, hand a's drawing
    # of every kind, LibreCAD's kinetics and elektro parts. Check: hand b's
    # drawings of every kind (at other pens), LibreCAD's plan, block,
    # power station and flow chart parts, OpenSCAD's drawings: no hand
    # and no source of the check set is in the tune set.
    pages = [
        own_page("part-a", "tune", part_drawing, 1, dxf, kind="mech"),
        own_page("schematic-a", "tune", schematic_drawing, 2, dxf,
                 pens={"OUTLINE": 0.35, "THIN": 0.25, "DIM": 0.25, "HATCH": 0.25, "TEXT": 0.25},
                 kind="schem"),
        own_page("dense-a", "tune", dense_drawing, 3, dxf,
                 pens={"OUTLINE": 0.25, "THIN": 0.25, "DIM": 0.18, "HATCH": 0.18, "TEXT": 0.25},
                 kind="dense"),
        sheet_with_parts("lc-kinetics", "tune", "A3H.dxf", ["kinetics"], 4, 40),
        sheet_with_parts("lc-elektro", "tune", "A3_1_draw.dxf", ["elektro"], 5, 32),
        own_page("part-b", "tune", part_drawing, 11, dxf, kind="mech"),
        own_page("schematic-b", "tune", schematic_drawing, 12, dxf,
                 pens={"OUTLINE": 0.35, "THIN": 0.25, "DIM": 0.25, "HATCH": 0.25, "TEXT": 0.25},
                 kind="schem"),
        own_page("dense-b", "tune", dense_drawing, 13, dxf,
                 pens={"OUTLINE": 0.25, "THIN": 0.25, "DIM": 0.18, "HATCH": 0.18, "TEXT": 0.25},
                 kind="dense"),
        sheet_with_parts("lc-plan", "check", "A3V.dxf", ["plan", "block"], 14, 40,
                         landscape=False),
        sheet_with_parts("lc-power", "check", "A3_2_draw.dxf", ["power_station", "algoritm"], 15,
                         36),
    ]
    for k, kind in enumerate(("plan", "mech", "schem", "panel", "site", "details")):
        pages.append(kind_page(kind + "-a", "tune", kind, "a", 31 + k, dxf))
        pages.append(kind_page(kind + "-a2", "tune", kind, "a", 41 + k, dxf, pen_shift=-1))
        pages.append(kind_page(kind + "-b", "check", kind, "b", 51 + k, dxf,
                               pen_shift=(-1, 1, 0, -1, 1, -1)[k]))
    # A1 sheets, one of each hand, of other draws of its drawings.
    pages.append(a1_sheet("sheet-a1-a", "tune", "a",
                          (("details", 71), ("plan", 72), ("mech", 73), ("schem", 74)), dxf))
    pages.append(a1_sheet("sheet-a1-b", "check", "b",
                          (("details", 81), ("plan", 82), ("mech", 83), ("panel", 84)), dxf,
                          pen_shift=-1))
    scad = openscad_sheet("openscad", "check", 61)
    if scad:
        pages.append(scad)
    else:
        print("r2v_kit_pages: OpenSCAD's drawings not installed (openscad-testing-data): "
              "the check set is without them", file=sys.stderr)
    for page in pages:
        page.write(os.path.join(out, page.set))
    return pages


def ci_drawing(path, seed):
    """An A6 page of each kind of content: a plate with fillets, holes, a
    slot and grooves, a dimension, a hatched section, wires with junction
    dots, capacitor plates 0.2 mm apart and small closed squares."""
    rng = random.Random(seed)
    doc = new_drawing()
    msp = doc.modelspace()
    a, t, dots = dict(layer="OUTLINE"), dict(layer="THIN"), dict(layer="DOTS")
    w, plates, squares = dict(layer="WIRE"), dict(layer="PLATES"), dict(layer="SQUARES")
    fillet_outline(msp, 8, 55, 60, 40, 4.0)
    for k, hole in enumerate((2.5, 4.0)):
        cx, cy = 20 + k * 20, 85
        msp.add_circle((cx, cy), hole, dxfattribs=a)
        msp.add_line((cx - hole - 2, cy), (cx + hole + 2, cy), dxfattribs=t)
        msp.add_line((cx, cy - hole - 2), (cx, cy + hole + 2), dxfattribs=t)
    slot(msp, 16, 65, 20, 3.0, 0)
    slot(msp, 52, 62, 12, 2.5, 60)
    notch(msp, 95, 95, 2.0, 0.4)
    notch(msp, 125, 95, 3.0, 2.0)
    dimension(msp, (8, 55), (68, 55), 7)
    msp.add_lwpolyline([(80, 55), (100, 55), (100, 80), (80, 80)], close=True, dxfattribs=a)
    hatch_lines(msp, 80, 55, 100, 80, 1.5, 45)
    # Wires: a bus with drops, dots at the joins.
    msp.add_line((8, 35), (140, 35), dxfattribs=w)
    msp.add_line((8, 20), (140, 20), dxfattribs=w)
    for k in range(5):
        x = 20 + k * 25
        msp.add_line((x, 20), (x, 35), dxfattribs=w)
        msp.add_circle((x, 35), rng.choice((0.5, 0.6, 0.8)), dxfattribs=dots)
        msp.add_circle((x, 20), 0.6, dxfattribs=dots)
    y = 8
    for k in range(12):
        x = 10 + k * 11
        if k % 3 == 0:
            d = rng.choice((0.2, 0.25, 0.3)) + 0.35
            msp.add_line((x + 2 - d / 2, y - 2), (x + 2 - d / 2, y + 2), dxfattribs=plates)
            msp.add_line((x + 2 + d / 2, y - 2), (x + 2 + d / 2, y + 2), dxfattribs=plates)
        elif k % 3 == 1:
            side = rng.choice((0.8, 1.0, 1.5))
            msp.add_lwpolyline([(x, y), (x + side, y), (x + side, y + side), (x, y + side)],
                               close=True, dxfattribs=squares)
        else:
            msp.add_lwpolyline([(x, y - 1), (x + 5, y - 1), (x + 5, y + 1), (x, y + 1)],
                               close=True, dxfattribs=a)
    doc.saveas(path)


def fixture(path):
    """The CI test's page (A6) into `path`."""
    folder = os.path.dirname(os.path.abspath(path))
    name = os.path.splitext(os.path.basename(path))[0]
    src = os.path.join(folder, name + "-src.dxf")
    page = own_page(name, "ci", ci_drawing, 21, folder,
                    pens={"OUTLINE": 0.35, "THIN": 0.18, "DIM": 0.18, "HATCH": 0.25, "TEXT": 0.25})
    os.rename(os.path.join(folder, name + ".dxf"), src)
    page.width, page.height = 148.0, 105.0
    os.remove(src)
    with open(path, "w") as f:
        f.write("page %s %s %.3f %.3f\n" % (page.name, page.set, page.width, page.height))
        f.write("\n".join(page.rows) + "\n")


def fixture_kinds(path):
    """The CI test's A6 page of every kind's hard places into `path`."""
    folder = os.path.dirname(os.path.abspath(path))
    dxf = os.path.join(folder, "ci-kinds-src.dxf")
    kinds.ci_kinds_drawing(dxf, 22, "a", kinds.CI_KINDS_PENS)
    page = Page("ci-kinds", "ci", 148.0, 105.0, "own-a", "kinds")
    for s in shapes_of(dxf):
        layer = s[-1]
        if layer == "DOTS" and s[0] == "C":
            page.dot(s[1], s[2], kinds.CI_KINDS_PENS["WIRE"])
            continue
        pen, tag = kinds.CI_KINDS_PENS.get(layer, 0.35), kinds.TAGS.get(layer, "part")
        if s[0] == "L":
            page.line(s[1], s[2], pen, tag)
        elif s[0] == "A":
            page.arc(s[1], s[2], s[3], s[4], pen, tag)
        else:
            page.circle(s[1], s[2], pen, tag)
    os.remove(dxf)
    with open(path, "w") as f:
        f.write("page %s %s %.3f %.3f %s %s\n" % (page.name, page.set, page.width, page.height,
                                                 page.source, page.kind))
        f.write("\n".join(page.rows) + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--fixture":
        fixture(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--fixture-kinds":
        fixture_kinds(sys.argv[2])
    elif len(sys.argv) == 2:
        for p in all_pages(sys.argv[1]):
            print("%s/%s: %d entities" % (p.set, p.name, len(p.rows)))
    else:
        sys.exit(__doc__)
