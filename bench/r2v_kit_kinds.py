"""Drawings of every kind for the conversion's quality kit, each kind
written by two hands of their own conventions, so that the check set can
hold hands the conversion was not tuned on.

  plan    a floor plan: double walls 0.2 to 1 mm apart (edge to edge) with
          chamfered and rounded corners, doors as a leaf and a quarter arc,
          windows as close parallels, sanitary symbols with drains of
          0.3 to 0.6 mm radius, stairs
  mech    machined parts: outlines of tangent arcs, fillets of 1 to 20 mm,
          slots, small holes with centre marks, chamfers
  schem   schematics: filled junction dots of 0.5 mm radius, small
          components, dense wiring
  panel   front panels and title blocks with single-stroke lettering (a
          letter "D" is a line running into an arc)
  site    site plans: tree symbols of zigzags about 0.7 mm across in a
          0.6 mm pen, contour lines, roof lines of short segments with
          small bends, long lines crossing many strokes
  details a sheet of the hard places in rows: junction dots, small
          circles (drains, posts), fillets of 1 to 20 mm, chamfers of
          about 1 mm, window crosses, close walls, lettering

Hand "a" writes plain LINE, ARC and CIRCLE entities with its own shapes of
symbols and a letter face of its own; hand "b" writes LWPOLYLINE outlines
with bulges (arcs written clockwise from their end), other proportions and
symbols, and its lettering in LibreCAD's single-stroke fonts (.lff) whose
curves are arcs (a font of short chords, such as romans or iso3098, would
ask the conversion for every chord of a letter's bow). Every
drawing is saved as DXF and read back like any other file
(r2v_kit_pages.shapes_of).
"""

import math
import os
import random

import ezdxf

LIBRECAD = "/usr/share/librecad"


def new_doc(layers):
    doc = ezdxf.new(setup=False)
    for name in layers:
        if name not in doc.layers:
            doc.layers.add(name)
    return doc


def pol(c, r, deg):
    return (c[0] + r * math.cos(math.radians(deg)), c[1] + r * math.sin(math.radians(deg)))


def unit(a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    d = math.hypot(dx, dy)
    return dx / d, dy / d


class Pen:
    """Adds entities to a model space in one hand's convention: plain
    entities (hand a) or polylines with bulges (hand b)."""

    def __init__(self, msp, hand):
        self.msp, self.hand = msp, hand

    def line(self, a, b, layer):
        self.msp.add_line(a, b, dxfattribs=dict(layer=layer))

    def arc(self, c, r, a0, a1, layer):
        if self.hand == "a":
            self.msp.add_arc(c, r, a0, a1, dxfattribs=dict(layer=layer))
        else:
            sweep = (a1 - a0) % 360 or 360
            if sweep >= 359.99:
                self.msp.add_circle(c, r, dxfattribs=dict(layer=layer))
                return
            # A clockwise bulge from the end back to the start: the other
            # way round, as another program writes it.
            bulge = -math.tan(math.radians(sweep) / 4)
            p, q = pol(c, r, a1), pol(c, r, a0)
            self.msp.add_lwpolyline([(p[0], p[1], 0, 0, bulge), (q[0], q[1], 0, 0, 0)],
                                    format="xyseb", dxfattribs=dict(layer=layer))

    def circle(self, c, r, layer):
        self.msp.add_circle(c, r, dxfattribs=dict(layer=layer))

    def path(self, points, layer, closed=False):
        """Vertices (x, y[, bulge]); hand a splits them into entities."""
        pts = [(p[0], p[1], p[2] if len(p) > 2 else 0.0) for p in points]
        if self.hand == "b":
            self.msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in pts], format="xyseb",
                                    close=closed, dxfattribs=dict(layer=layer))
            return
        n = len(pts)
        for i in range(n if closed else n - 1):
            p, q = pts[i], pts[(i + 1) % n]
            if abs(p[2]) < 1e-12:
                self.line(p[:2], q[:2], layer)
            else:
                c, r, a0, a1 = bulge_to_arc(p[:2], q[:2], p[2])
                self.arc(c, r, a0, a1, layer)


def bulge_to_arc(p, q, bulge):
    chord = math.hypot(q[0] - p[0], q[1] - p[1])
    theta = 4 * math.atan(bulge)
    r = chord / (2 * math.sin(abs(theta) / 2))
    mx, my = (p[0] + q[0]) / 2, (p[1] + q[1]) / 2
    h = math.sqrt(max(r * r - chord * chord / 4, 0))
    nx, ny = -(q[1] - p[1]) / chord, (q[0] - p[0]) / chord
    sign = 1 if (bulge > 0) == (abs(theta) < math.pi) else -1
    c = (mx + sign * h * nx, my + sign * h * ny)
    g1 = math.degrees(math.atan2(p[1] - c[1], p[0] - c[0]))
    g2 = math.degrees(math.atan2(q[1] - c[1], q[0] - c[0]))
    return (c, r, g1, g2) if bulge > 0 else (c, r, g2, g1)


def frame(pen, w, h, layer="FRAME", margin=10):
    pen.path([(margin, margin), (w - margin, margin), (w - margin, h - margin),
              (margin, h - margin)], layer, closed=True)


# --- lettering ---------------------------------------------------------------

# Hand a's face: capitals on a grid 4 wide and 6 high, strokes as lines
# ("L", x1, y1, x2, y2), arcs ("A", cx, cy, r, from, to) and circles
# ("C", cx, cy, r).
FACE_A = {
    "A": [("L", 0, 0, 2, 6), ("L", 2, 6, 4, 0), ("L", 0.7, 2, 3.3, 2)],
    "B": [("L", 0, 0, 0, 6), ("L", 0, 6, 2.5, 6), ("A", 2.5, 4.5, 1.5, -90, 90),
          ("L", 0, 3, 2.5, 3), ("A", 2.5, 1.5, 1.5, -90, 90), ("L", 2.5, 0, 0, 0)],
    "C": [("A", 2, 4, 2, 30, 180), ("L", 0, 4, 0, 2), ("A", 2, 2, 2, 180, 330)],
    "D": [("L", 0, 0, 0, 6), ("L", 0, 6, 1, 6), ("A", 1, 3, 3, -90, 90), ("L", 1, 0, 0, 0)],
    "E": [("L", 4, 0, 0, 0), ("L", 0, 0, 0, 6), ("L", 0, 6, 4, 6), ("L", 0, 3, 3, 3)],
    "F": [("L", 0, 0, 0, 6), ("L", 0, 6, 4, 6), ("L", 0, 3, 3, 3)],
    "G": [("A", 2, 4, 2, 30, 180), ("L", 0, 4, 0, 2), ("A", 2, 2, 2, 180, 360),
          ("L", 4, 2, 4, 3), ("L", 4, 3, 2.5, 3)],
    "H": [("L", 0, 0, 0, 6), ("L", 4, 0, 4, 6), ("L", 0, 3, 4, 3)],
    "I": [("L", 2, 0, 2, 6), ("L", 1, 0, 3, 0), ("L", 1, 6, 3, 6)],
    "J": [("L", 4, 6, 4, 2), ("A", 2, 2, 2, 180, 360)],
    "K": [("L", 0, 0, 0, 6), ("L", 0, 2, 4, 6), ("L", 1.3, 3.3, 4, 0)],
    "L": [("L", 0, 6, 0, 0), ("L", 0, 0, 4, 0)],
    "M": [("L", 0, 0, 0, 6), ("L", 0, 6, 2, 3), ("L", 2, 3, 4, 6), ("L", 4, 6, 4, 0)],
    "N": [("L", 0, 0, 0, 6), ("L", 0, 6, 4, 0), ("L", 4, 0, 4, 6)],
    "O": [("A", 2, 4, 2, 0, 180), ("L", 0, 4, 0, 2), ("A", 2, 2, 2, 180, 360),
          ("L", 4, 2, 4, 4)],
    "P": [("L", 0, 0, 0, 6), ("L", 0, 6, 2.5, 6), ("A", 2.5, 4.5, 1.5, -90, 90),
          ("L", 2.5, 3, 0, 3)],
    "R": [("L", 0, 0, 0, 6), ("L", 0, 6, 2.5, 6), ("A", 2.5, 4.5, 1.5, -90, 90),
          ("L", 2.5, 3, 0, 3), ("L", 2, 3, 4, 0)],
    "S": [("A", 2, 4.5, 1.5, 30, 270), ("A", 2, 1.5, 1.5, -150, 90)],
    "T": [("L", 0, 6, 4, 6), ("L", 2, 6, 2, 0)],
    "U": [("L", 0, 6, 0, 2), ("A", 2, 2, 2, 180, 360), ("L", 4, 2, 4, 6)],
    "V": [("L", 0, 6, 2, 0), ("L", 2, 0, 4, 6)],
    "W": [("L", 0, 6, 1, 0), ("L", 1, 0, 2, 4), ("L", 2, 4, 3, 0), ("L", 3, 0, 4, 6)],
    "X": [("L", 0, 0, 4, 6), ("L", 0, 6, 4, 0)],
    "Y": [("L", 0, 6, 2, 3), ("L", 4, 6, 2, 3), ("L", 2, 3, 2, 0)],
    "Z": [("L", 0, 6, 4, 6), ("L", 4, 6, 0, 0), ("L", 0, 0, 4, 0)],
    "0": [("A", 2, 4, 2, 0, 180), ("L", 0, 4, 0, 2), ("A", 2, 2, 2, 180, 360),
          ("L", 4, 2, 4, 4), ("L", 0.6, 0.6, 3.4, 5.4)],
    "1": [("L", 1, 4.5, 2, 6), ("L", 2, 6, 2, 0)],
    "2": [("A", 2, 4, 2, -40, 180), ("L", 3.532, 2.714, 0, 0), ("L", 0, 0, 4, 0)],
    "3": [("A", 2, 4.5, 1.5, -90, 150), ("A", 2, 1.5, 1.5, -150, 90)],
    "4": [("L", 3, 0, 3, 6), ("L", 3, 6, 0, 2), ("L", 0, 2, 4, 2)],
    "5": [("L", 4, 6, 0.6, 6), ("L", 0.6, 6, 0.714, 3.532), ("A", 2, 2, 2, -150, 130)],
    "6": [("C", 2, 2, 2), ("A", 4, 2, 4, 90, 180)],
    "7": [("L", 0, 6, 4, 6), ("L", 4, 6, 1, 0)],
    "8": [("C", 2, 4.5, 1.5), ("C", 2, 1.5, 1.5)],
    "9": [("C", 2, 4, 2), ("A", 0, 4, 4, -90, 0)],
    "-": [("L", 1, 3, 3, 3)],
    "/": [("L", 0, 0, 4, 6)],
    ":": [("C", 2, 1, 0.3), ("C", 2, 4, 0.3)],
}


def text_a(pen, text, x, y, height, layer, angle=0.0):
    """Hand a's lettering: `height` the capitals' height, 1.6 units a gap."""
    k = height / 6
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def at(u, v):
        return (x + (u * ca - v * sa) * k, y + (u * sa + v * ca) * k)

    u0 = 0.0
    for ch in text:
        for s in FACE_A.get(ch, []):
            if s[0] == "L":
                pen.line(at(u0 + s[1], s[2]), at(u0 + s[3], s[4]), layer)
            elif s[0] == "A":
                pen.arc(at(u0 + s[1], s[2]), s[3] * k, s[4] + angle, s[5] + angle, layer)
            else:
                pen.circle(at(u0 + s[1], s[2]), s[3] * k, layer)
        u0 += 5.6


_FONTS = {}


def lff_font(name):
    """LibreCAD's single-stroke font: glyphs as lists of polylines of
    (x, y, bulge of the segment ending here); capitals 9 units high."""
    if name in _FONTS:
        return _FONTS[name]
    raw, current = {}, None
    with open(os.path.join(LIBRECAD, "fonts", name), encoding="utf-8", errors="replace") as f:
        for row in f:
            row = row.strip()
            if row.startswith("#"):
                continue
            if row.startswith("[") and "]" in row:
                try:
                    current = chr(int(row[1:row.index("]")], 16))
                except ValueError:
                    current = None
                    continue
                raw[current] = []
            elif current is not None and row:
                raw[current].append(row)
    glyphs = {}

    def build(ch, depth=0):
        if ch in glyphs:
            return glyphs[ch]
        out = []
        for row in raw.get(ch, []):
            if row.startswith("C") and depth < 4:
                try:
                    out += build(chr(int(row[1:], 16)), depth + 1)
                except ValueError:
                    pass
                continue
            pts = []
            for v in row.split(";"):
                parts = v.split(",")
                try:
                    x, y = float(parts[0]), float(parts[1])
                    b = float(parts[2][1:]) if len(parts) > 2 and parts[2].startswith("A") else 0
                except (ValueError, IndexError):
                    continue
                pts.append((x, y, b))
            if len(pts) >= 2:
                out.append(pts)
        glyphs[ch] = out
        return out

    for ch in raw:
        build(ch)
    _FONTS[name] = glyphs
    return glyphs


def text_b(pen, text, x, y, height, layer, font="iso.lff"):
    """LibreCAD's lettering: a glyph's advance is its width and 3 units."""
    glyphs = lff_font(font)
    k = height / 9
    u0 = 0.0
    for ch in text:
        strokes = glyphs.get(ch, [])
        width = max((p[0] for s in strokes for p in s), default=4.0)
        for s in strokes:
            # The bulge stands on the vertex that ends its segment.
            pts = []
            for i, (u, v, _b) in enumerate(s):
                nb = s[i + 1][2] if i + 1 < len(s) else 0.0
                pts.append((x + (u0 + u) * k, y + v * k, nb))
            clean = [pts[0]]
            for p in pts[1:]:
                if math.hypot(p[0] - clean[-1][0], p[1] - clean[-1][1]) > 1e-6:
                    clean.append(p)
                else:
                    clean[-1] = (clean[-1][0], clean[-1][1], p[2])
            if len(clean) >= 2:
                pen.path(clean, layer)
        u0 += (width if strokes else 4) + 3


# --- plans -------------------------------------------------------------------

def wall_ring(pen, x0, y0, x1, y1, d, corner, size, layer):
    """A room's wall: an outer and an inner outline `d` apart (centre to
    centre), corners square, chamfered by `size` or rounded with radius
    `size` (the inner one `size - d`, the outer `size`)."""
    for off in (0.0, d):
        a0, b0, a1, b1 = x0 + off, y0 + off, x1 - off, y1 - off
        if corner == "square" or size - off <= 0.3:
            pen.path([(a0, b0), (a1, b0), (a1, b1), (a0, b1)], layer, closed=True)
        elif corner == "chamfer":
            c = size - off * (2 - math.sqrt(2))
            pen.path([(a0 + c, b0), (a1 - c, b0), (a1, b0 + c), (a1, b1 - c), (a1 - c, b1),
                      (a0 + c, b1), (a0, b1 - c), (a0, b0 + c)], layer, closed=True)
        else:
            r = size - off
            bulge = math.tan(math.radians(90) / 4)
            pen.path([(a0 + r, b0), (a1 - r, b0, bulge), (a1, b0 + r), (a1, b1 - r, bulge),
                      (a1 - r, b1), (a0 + r, b1, bulge), (a0, b1 - r), (a0, b0 + r, bulge)],
                     layer, closed=True)


def wall_run(pen, a, b, d, layer, openings=()):
    """A straight double wall from a to b, `d` apart, broken at openings
    (positions along it, widths), each jamb closed by a short line."""
    ux, uy = unit(a, b)
    nx, ny = -uy * d, ux * d
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    stops = [0.0]
    for at, width in sorted(openings):
        stops += [at, at + width]
    stops.append(length)
    for i in range(0, len(stops), 2):
        s, e = stops[i], stops[i + 1]
        p, q = (a[0] + ux * s, a[1] + uy * s), (a[0] + ux * e, a[1] + uy * e)
        pen.line(p, q, layer)
        pen.line((p[0] + nx, p[1] + ny), (q[0] + nx, q[1] + ny), layer)
        if i > 0:
            pen.line(p, (p[0] + nx, p[1] + ny), layer)
        if i + 2 < len(stops):
            pen.line(q, (q[0] + nx, q[1] + ny), layer)
    return (ux, uy), (nx, ny)


def door(pen, hinge, u, n, width, swing, layer, leaf_gap=0.0):
    """A door in an opening: a leaf standing at the hinge, and the quarter
    arc its edge sweeps; leaf_gap > 0 draws the leaf as two lines."""
    side = 1 if swing > 0 else -1
    nl = math.hypot(*n)
    vx, vy = n[0] / nl * side, n[1] / nl * side
    tip = (hinge[0] + vx * width, hinge[1] + vy * width)
    pen.line(hinge, tip, layer)
    if leaf_gap > 0:
        pen.line((hinge[0] + u[0] * leaf_gap, hinge[1] + u[1] * leaf_gap),
                 (tip[0] + u[0] * leaf_gap, tip[1] + u[1] * leaf_gap), layer)
    g_leaf = math.degrees(math.atan2(vy, vx))
    g_wall = math.degrees(math.atan2(u[1], u[0]))
    if (g_wall - g_leaf) % 360 < 180:
        pen.arc(hinge, width, g_leaf, g_wall, layer)
    else:
        pen.arc(hinge, width, g_wall, g_leaf, layer)


def window(pen, p, u, n, width, lines, layer):
    """Close parallels across an opening, between the wall's faces."""
    for k in range(lines):
        t = (k + 1) / (lines + 1)
        a = (p[0] + n[0] * t, p[1] + n[1] * t)
        pen.line(a, (a[0] + u[0] * width, a[1] + u[1] * width), layer)


def basin(pen, c, w, h, drain, layer, hand):
    if hand == "a":
        r = min(w, h) * 0.25
        wall_ring(pen, c[0] - w / 2, c[1] - h / 2, c[0] + w / 2, c[1] + h / 2, 0, "round", r,
                  layer)
        pen.arc((c[0], c[1] - h * 0.05), min(w, h) * 0.35, 200, 340, layer)
    else:
        pen.arc(c, w / 2, 180, 360, layer)
        pen.line((c[0] - w / 2, c[1]), (c[0] + w / 2, c[1]), layer)
    pen.circle((c[0], c[1] - h * 0.15), drain, layer)


def toilet(pen, c, s, layer, hand):
    """A bowl (two arcs and a line) before a cistern."""
    if hand == "a":
        pen.path([(c[0] - s * 0.5, c[1]), (c[0] + s * 0.5, c[1]), (c[0] + s * 0.5, c[1] + s * 0.3),
                  (c[0] - s * 0.5, c[1] + s * 0.3)], layer, closed=True)
        pen.arc((c[0], c[1] - s * 0.45), s * 0.4, 180, 360, layer)
        pen.line((c[0] - s * 0.4, c[1] - s * 0.45), (c[0] - s * 0.4, c[1]), layer)
        pen.line((c[0] + s * 0.4, c[1] - s * 0.45), (c[0] + s * 0.4, c[1]), layer)
    else:
        pen.path([(c[0] - s * 0.45, c[1] + s * 0.1), (c[0] + s * 0.45, c[1] + s * 0.1),
                  (c[0] + s * 0.45, c[1] + s * 0.35), (c[0] - s * 0.45, c[1] + s * 0.35)], layer,
                 closed=True)
        pen.arc((c[0], c[1] - s * 0.35), s * 0.35, 180, 360, layer)
        pen.arc((c[0], c[1] - s * 0.35), s * 0.35, 0, 180, layer)
        pen.circle((c[0], c[1] - s * 0.45), s * 0.05, layer)


def shower(pen, c, s, drain, layer):
    pen.path([(c[0] - s / 2, c[1] - s / 2), (c[0] + s / 2, c[1] - s / 2),
              (c[0] + s / 2, c[1] + s / 2), (c[0] - s / 2, c[1] + s / 2)], layer, closed=True)
    pen.line((c[0] - s / 2, c[1] - s / 2), (c[0] - drain * 1.2, c[1] - drain * 1.2), layer)
    pen.line((c[0] + s / 2, c[1] + s / 2), (c[0] + drain * 1.2, c[1] + drain * 1.2), layer)
    pen.circle(c, drain, layer)


def stairs(pen, x, y, w, run, steps, layer, hand):
    tread = run / steps
    pen.path([(x, y), (x + w, y), (x + w, y + run), (x, y + run)], layer, closed=True)
    for k in range(1, steps):
        pen.line((x, y + k * tread), (x + w, y + k * tread), layer)
    # The walking line with its arrow.
    m = x + w / 2
    pen.line((m, y + tread / 2), (m, y + run - tread * 0.8), layer)
    pen.line((m, y + run - tread * 0.8), (m - tread * 0.4, y + run - tread * 1.6), layer)
    pen.line((m, y + run - tread * 0.8), (m + tread * 0.4, y + run - tread * 1.6), layer)
    if hand == "a":
        pen.circle((m, y + tread / 2), tread * 0.2, "DOTS")


def plan_drawing(path, seed, hand, pens):
    rng = random.Random(seed)
    doc = new_doc(["FRAME", "WALL", "OPEN", "SANI", "STAIR", "DOTS", "TEXT", "THIN"])
    msp = doc.modelspace()
    pen = Pen(msp, hand)
    frame(pen, 420, 297)
    text = text_a if hand == "a" else (lambda p, s, x, y, h, l: text_b(p, s, x, y, h, l,
                                                                       "standard.lff"))
    # Rooms in a row of two storeys' worth: each a wall ring with its
    # corners, doors and windows cut into walls drawn as runs between.
    x, y = 25.0, 30.0
    for row in range(2):
        x = 25.0
        for col in range(4):
            w, h = rng.uniform(60, 85), rng.uniform(90, 110)
            gap = rng.choice((0.2, 0.3, 0.45, 0.6, 0.8, 1.0))
            d = gap + pens["WALL"]  # centre to centre
            corner = rng.choice(("chamfer", "round", "square"))
            size = rng.uniform(2, 6)
            wall_ring(pen, x, y, x + w, y + h, d, corner, size, "WALL")
            # An inner partition with a door and a window.
            py = y + h * rng.uniform(0.35, 0.6)
            dw = rng.uniform(7, 10)
            at = rng.uniform(8, w - dw - 12)
            u, n = wall_run(pen, (x + d + 0.8, py), (x + w - d - 0.8, py),
                            rng.choice((0.2, 0.45, 0.8)) + pens["WALL"], "WALL",
                            openings=[(at, dw)])
            hinge = (x + d + 0.8 + u[0] * at, py)
            door(pen, hinge, u, n, dw, rng.choice((1, -1)), "OPEN",
                 leaf_gap=0.0 if hand == "a" else rng.choice((0.3, 0.4)))
            # An outer wall below the room with a window: close parallels
            # between its faces.
            ww = rng.uniform(10, 18)
            at = rng.uniform(5, w - ww - 5)
            u, n = wall_run(pen, (x, y - 8), (x + w, y - 8), rng.choice((1.2, 1.6, 2.0)), "WALL",
                            openings=[(at, ww)])
            window(pen, (x + at, y - 8), u, n, ww, rng.choice((2, 3)), "OPEN")
            # Fittings: a basin, a toilet, a shower with drains.
            drain = rng.choice((0.3, 0.4, 0.5, 0.6))
            basin(pen, (x + 14, y + 14), 11, 8, drain, "SANI", hand)
            toilet(pen, (x + 32, y + 16), 9, "SANI", hand)
            shower(pen, (x + w - 14, y + 14), 15, rng.choice((0.3, 0.4, 0.5, 0.6)), "SANI")
            if col == 1 + row:
                stairs(pen, x + w - 22, y + h * 0.62, 14, 30, rng.choice((10, 12, 14)), "STAIR",
                       hand)
            text(pen, "ROOM %d" % (row * 4 + col + 1), x + 6, y + h - 10, 3.5, "TEXT")
            x += w + 12
        y += 135
    doc.saveas(path)


# --- machined parts ---------------------------------------------------------

def lever(pen, c1, r1, r2, half, R, length, angle, layer, holes, hand):
    """Two bosses (radii r1, r2) joined by an arm `2 half` wide, each of
    the arm's edges running into each boss through a fillet of radius R:
    an outline of two boss arcs, four fillets and two lines, turned by
    `angle` about c1; a hole with a centre mark in each boss."""
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def at(x, y):
        return (c1[0] + x * ca - y * sa, c1[1] + x * sa + y * ca)

    def arc(c, r, a0, a1):
        pen.arc(at(*c), r, a0 + angle, a1 + angle, layer)

    x1 = math.sqrt((r1 + R) ** 2 - (half + R) ** 2)
    x2 = math.sqrt((r2 + R) ** 2 - (half + R) ** 2)
    L = x1 + x2 + length
    c2 = (L, 0.0)
    beta = math.degrees(math.atan2(half + R, -x1))  # from a lower fillet to c1
    gamma = math.degrees(math.atan2(half + R, x2))  # from a lower fillet to c2
    arc((0, 0), r1, 180 - beta + 0, 180 + beta)  # the far side of boss 1
    arc(c2, r2, 180 + gamma, 180 - gamma)  # the far side of boss 2
    arc((x1, -(half + R)), R, 90, beta)
    arc((L - x2, -(half + R)), R, gamma, 90)
    arc((L - x2, half + R), R, 270, 360 - gamma)
    arc((x1, half + R), R, 360 - beta, 270)
    pen.line(at(x1, half), at(L - x2, half), layer)
    pen.line(at(x1, -half), at(L - x2, -half), layer)
    for c, r in (((0, 0), holes[0]), (c2, holes[1])):
        pen.circle(at(*c), r, layer)
        centre_mark(pen, at(*c), r, "THIN", hand)


def centre_mark(pen, c, r, layer, hand="a"):
    """A centre mark: hand a's short dashes across the centre and past the
    rim, hand b's cross of two lines through it."""
    e = r + 1.5
    if hand == "b":
        pen.line((c[0] - e, c[1]), (c[0] + e, c[1]), layer)
        pen.line((c[0], c[1] - e), (c[0], c[1] + e), layer)
        return
    s = max(0.6, r * 0.3)
    for ux, uy in ((1, 0), (0, 1)):
        pen.line((c[0] - ux * s, c[1] - uy * s), (c[0] + ux * s, c[1] + uy * s), layer)
        pen.line((c[0] + ux * (s + 0.8), c[1] + uy * (s + 0.8)), (c[0] + ux * e, c[1] + uy * e),
                 layer)
        pen.line((c[0] - ux * (s + 0.8), c[1] - uy * (s + 0.8)), (c[0] - ux * e, c[1] - uy * e),
                 layer)


def plate(pen, x, y, w, h, corners, layer):
    """A plate whose corners (lower left, lower right, upper right, upper
    left) are each square ("s", 0), chamfered ("c", leg in mm) or
    filleted ("r", radius in mm)."""
    at = ((x, y), (x + w, y), (x + w, y + h), (x, y + h))
    ways = ((1, 0), (0, 1), (-1, 0), (0, -1))  # the edge leaving each corner
    pts = []
    for k, ((cx, cy), (kind, size)) in enumerate(zip(at, corners)):
        din, dout = ways[k - 1], ways[k]
        if kind == "s" or size <= 0:
            pts.append((cx, cy))
            continue
        bulge = math.tan(math.radians(90) / 4) if kind == "r" else 0.0
        pts.append((cx - din[0] * size, cy - din[1] * size, bulge))
        pts.append((cx + dout[0] * size, cy + dout[1] * size))
    pen.path(pts, layer, closed=True)


def slot_b(pen, a, b, r, layer):
    ux, uy = unit(a, b)
    nx, ny = -uy * r, ux * r
    pen.path([(a[0] - nx, a[1] - ny), (b[0] - nx, b[1] - ny, 1.0), (b[0] + nx, b[1] + ny),
              (a[0] + nx, a[1] + ny, 1.0)], "PART", closed=True)


def cam(pen, c, radii, layer):
    """A cam: circles of several radii at the corners of a polygon about
    c, joined in turn by outer tangent lines (an outline of tangent arcs
    and lines)."""
    n = len(radii)
    centres = [pol(c, 14, 90 + 360 * k / n) for k in range(n)]
    touch = []
    for k in range(n):
        c1, r1 = centres[k], radii[k]
        c2, r2 = centres[(k + 1) % n], radii[(k + 1) % n]
        d = math.hypot(c2[0] - c1[0], c2[1] - c1[1])
        g = math.atan2(c2[1] - c1[1], c2[0] - c1[0])
        # Outer tangent on the right of the way from c1 to c2 (outside,
        # the centres running counter-clockwise).
        phi = g - math.acos((r1 - r2) / d)
        p1 = (c1[0] + r1 * math.cos(phi), c1[1] + r1 * math.sin(phi))
        p2 = (c2[0] + r2 * math.cos(phi), c2[1] + r2 * math.sin(phi))
        pen.line(p1, p2, layer)
        touch.append((math.degrees(phi), k, (k + 1) % n))
    # Each circle's arc from the tangent arriving to the tangent leaving.
    arrive = {t[2]: t[0] for t in touch}
    leave = {t[1]: t[0] for t in touch}
    for k in range(n):
        pen.arc(centres[k], radii[k], arrive[k], leave[k], layer)


def mech_drawing(path, seed, hand, pens):
    rng = random.Random(seed)
    doc = new_doc(["FRAME", "PART", "THIN", "HIDDEN", "TEXT"])
    msp = doc.modelspace()
    pen = Pen(msp, hand)
    frame(pen, 420, 297)
    text = text_a if hand == "a" else (lambda p, s, x, y, h, l: text_b(p, s, x, y, h, l,
                                                                       "lc_opengost-br.lff"))
    for k in range(4):
        # Levers: bosses joined by an arm through fillets of 1 to 20 mm.
        r1, r2 = rng.uniform(6, 12), rng.uniform(4, 9)
        R = (1.0, 3.0, 8.0, 20.0)[k] if hand == "a" else (2.0, 5.0, 12.0, 1.5)[k]
        lever(pen, (25 + r1 + k * 98, 235), r1, r2, min(r1, r2) * rng.uniform(0.4, 0.7), R,
              rng.uniform(5, 15), rng.uniform(-25, 25), "PART",
              (r1 * rng.uniform(0.3, 0.6), r2 * 0.4), hand)
    for k in range(4):
        # Plates with chamfered and filleted corners, slots, small holes.
        x, y = 25 + k * 98, 95
        w, h = rng.uniform(70, 85), rng.uniform(60, 85)
        corners = [rng.choice((("c", rng.uniform(2, 6)), ("r", rng.uniform(1, 20) if j % 2 else
                                                          rng.uniform(1, 4)), ("s", 0)))
                   for j in range(4)]
        corners = [(kd, min(sz, 0.45 * min(w, h))) for kd, sz in corners]
        plate(pen, x, y, w, h, corners, "PART")
        if hand == "a":
            for j in range(rng.randint(3, 6)):
                hc = (x + rng.uniform(12, w - 12), y + rng.uniform(12, h - 30))
                hr = rng.choice((0.5, 0.75, 1.0, 1.5, 2.5))
                pen.circle(hc, hr, "PART")
                centre_mark(pen, hc, hr, "THIN", hand)
        else:
            # Holes on a bolt circle, drawn thin, round a bore.
            bc = (x + w / 2, y + (h - 22) / 2 + 2)
            pcd = min(w, h - 22) * 0.32
            bore = pcd * rng.uniform(0.3, 0.5)
            pen.circle(bc, bore, "PART")
            pen.circle(bc, pcd, "THIN")
            hr = rng.choice((0.4, 0.6, 0.8, 1.2))
            for j in range(rng.choice((4, 6, 8))):
                hc = pol(bc, pcd, 45 + 360 * j / 8)
                pen.circle(hc, hr, "PART")
                centre_mark(pen, hc, hr, "THIN", hand)
        a = (x + 12, y + h - 14)
        b = (a[0] + rng.uniform(15, 35), a[1] + rng.uniform(-6, 6))
        slot_b(pen, a, b, rng.choice((1.5, 2.0, 3.0, 4.0)), "PART")
    for k in range(3):
        cam(pen, (50 + k * 100, 45), [rng.uniform(3, 9) for _ in range(rng.choice((3, 4, 5)))],
            "PART")
    text(pen, "DRAWN", 300, 18, 3.5, "TEXT")
    text(pen, "PART NO 4711-%d" % seed, 300, 26, 5, "TEXT")
    doc.saveas(path)


# --- schematics ---------------------------------------------------------------

def resistor(pen, a, horizontal, style, layer):
    x, y = a
    if style == "box":
        if horizontal:
            pen.path([(x + 2, y - 0.8), (x + 6, y - 0.8), (x + 6, y + 0.8), (x + 2, y + 0.8)],
                     layer, closed=True)
            pen.line((x, y), (x + 2, y), layer)
            pen.line((x + 6, y), (x + 8, y), layer)
        else:
            pen.path([(x - 0.8, y + 2), (x + 0.8, y + 2), (x + 0.8, y + 6), (x - 0.8, y + 6)],
                     layer, closed=True)
            pen.line((x, y), (x, y + 2), layer)
            pen.line((x, y + 6), (x, y + 8), layer)
    else:  # zigzag
        pts = [(0, 0), (1.5, 0)]
        for k in range(6):
            pts.append((2 + k * 0.8 + 0.4, 0.9 if k % 2 == 0 else -0.9))
        pts += [(6.5, 0), (8, 0)]
        pen.path([(x + u, y + v) if horizontal else (x + v, y + u) for u, v in pts], layer)


def capacitor(pen, a, horizontal, gap, layer, width):
    x, y = a
    d = gap + width
    if horizontal:
        pen.line((x, y), (x + 4 - d / 2, y), layer)
        pen.line((x + 4 + d / 2, y), (x + 8, y), layer)
        pen.line((x + 4 - d / 2, y - 1.5), (x + 4 - d / 2, y + 1.5), layer)
        pen.line((x + 4 + d / 2, y - 1.5), (x + 4 + d / 2, y + 1.5), layer)
    else:
        pen.line((x, y), (x, y + 4 - d / 2), layer)
        pen.line((x, y + 4 + d / 2), (x, y + 8), layer)
        pen.line((x - 1.5, y + 4 - d / 2), (x + 1.5, y + 4 - d / 2), layer)
        pen.line((x - 1.5, y + 4 + d / 2), (x + 1.5, y + 4 + d / 2), layer)


def transistor(pen, c, layer):
    pen.circle(c, 2.5, layer)
    pen.line((c[0] - 2.5, c[1]), (c[0] - 0.8, c[1]), layer)
    pen.line((c[0] - 0.8, c[1] - 1.2), (c[0] - 0.8, c[1] + 1.2), layer)
    pen.line((c[0] - 0.8, c[1] + 0.5), (c[0] + 1, c[1] + 2.05), layer)
    pen.line((c[0] - 0.8, c[1] - 0.5), (c[0] + 1, c[1] - 2.05), layer)


def ground(pen, p, layer):
    pen.line(p, (p[0], p[1] - 1.5), layer)
    for k, w in enumerate((1.5, 1.0, 0.5)):
        pen.line((p[0] - w, p[1] - 1.5 - k * 0.6), (p[0] + w, p[1] - 1.5 - k * 0.6), layer)


def schem_drawing(path, seed, hand, pens):
    rng = random.Random(seed)
    doc = new_doc(["FRAME", "WIRE", "DOTS", "PART", "TEXT"])
    msp = doc.modelspace()
    pen = Pen(msp, hand)
    frame(pen, 420, 297)
    text = text_a if hand == "a" else (lambda p, s, x, y, h, l: text_b(p, s, x, y, h, l,
                                                                       "lc_opengost-ar.lff"))
    pitch = 2.54 * rng.choice((2, 3)) if hand == "a" else 5.0
    cols, rows = int(370 // pitch), int(230 // pitch)
    x0, y0 = 25.0, 45.0
    wires, padded = set(), set()
    # Dense wiring: each net an L- or Z-shaped run between grid points,
    # a dot where one run ends on another.
    for k in range(900 if hand == "a" else 700):
        i0, j0 = rng.randrange(cols), rng.randrange(rows)
        i1, j1 = min(cols - 1, i0 + rng.randint(2, 14)), j0
        j2 = max(0, min(rows - 1, j0 + rng.choice((-1, 1)) * rng.randint(2, 10)))
        pts = [(i0, j0), (i1, j1), (i1, j2)]
        if hand == "b" and rng.random() < 0.5:
            pts.append((min(cols - 1, i1 + rng.randint(2, 6)), j2))
        pts = [p for i, p in enumerate(pts) if i == 0 or p != pts[i - 1]]
        cells = set()
        for p, q in zip(pts, pts[1:]):
            for t in range(max(abs(q[0] - p[0]), abs(q[1] - p[1])) + 1):
                cells.add((p[0] + (q[0] > p[0]) * t - (q[0] < p[0]) * t,
                           p[1] + (q[1] > p[1]) * t - (q[1] < p[1]) * t))
        # Runs keep a pitch apart except where they meet one another.
        hit = cells & wires
        if len(hit) > 1:
            continue
        allowed = {(i + di, j + dj) for i, j in hit for di in (-1, 0, 1) for dj in (-1, 0, 1)}
        if (cells & padded) - allowed:
            continue
        wires |= cells
        padded |= {(i + di, j + dj) for i, j in cells for di in (-1, 0, 1) for dj in (-1, 0, 1)}
        world = [(x0 + i * pitch, y0 + j * pitch) for i, j in pts]
        pen.path(world, "WIRE")
        # A junction dot where it meets an earlier run.
        if hit:
            i, j = next(iter(hit))
            pen.circle((x0 + i * pitch, y0 + j * pitch), 0.5, "DOTS")
    # Small components in rows below the wiring.
    for k in range(30):
        x, y = 25 + k * 12.5, 25
        kind = rng.randrange(4)
        if kind == 0:
            resistor(pen, (x, y), True, "box" if hand == "a" else "zigzag", "PART")
        elif kind == 1:
            capacitor(pen, (x, y), True, rng.choice((0.2, 0.3, 0.5)), "PART", pens["PART"])
        elif kind == 2:
            transistor(pen, (x + 4, y), "PART")
        else:
            ground(pen, (x + 4, y + 2), "PART")
    for k in range(8):
        text(pen, "R%d" % (k + 1), 30 + k * 45, 33, 2.5, "TEXT")
    doc.saveas(path)


# --- panels and title blocks ------------------------------------------------

def panel_drawing(path, seed, hand, pens):
    rng = random.Random(seed)
    doc = new_doc(["FRAME", "PANEL", "TEXT", "THIN", "DOTS"])
    msp = doc.modelspace()
    pen = Pen(msp, hand)
    frame(pen, 420, 297)
    if hand == "a":
        def text(s, x, y, h):
            text_a(pen, s, x, y, h, "TEXT")
    else:
        font = rng.choice(("iso.lff", "standard.lff", "lc_opengost-ar.lff"))

        def text(s, x, y, h):
            text_b(pen, s, x, y, h, "TEXT", font)
    # A front panel: a plate with rounded corners, knobs with scales.
    wall_ring(pen, 25, 120, 395, 280, 0, "round", 6, "PANEL")
    words = ["VOLUME", "GAIN", "BASS", "TREBLE", "DRIVE", "POWER", "INPUT", "OUTPUT", "MODE",
             "DELAY", "SPEED", "DEPTH", "LEVEL", "BAND", "RANGE", "FOCUS"]
    rng.shuffle(words)
    for k in range(8):
        c = (55 + k * 45, 205)
        r = rng.uniform(7, 11)
        pen.circle(c, r, "PANEL")
        pen.circle(c, r * 0.3, "PANEL")
        for t in range(11):
            g = 225 - t * 27
            pen.line(pol(c, r + 1.5, g), pol(c, r + (4 if t % 5 == 0 else 2.8), g), "THIN")
        text(words[k], c[0] - 14, c[1] - r - 10, rng.choice((2.5, 3.5)))
        for t, label in ((0, "0"), (5, "5"), (10, "10")):
            p = pol(c, r + 6.5, 225 - t * 27)
            text(label, p[0] - 1.5, p[1] - 1.2, 2.5)
    for k in range(10):
        # Switches and lamps with their names.
        c = (50 + k * 34, 150)
        pen.circle(c, rng.choice((1.5, 2.0, 3.0)), "PANEL")
        text(words[(k + 8) % len(words)][:4], c[0] - 7, c[1] - 9, 2.5)
    # A title block of rows and columns with its texts.
    x, y, w, h = 230, 15, 180, 90
    pen.path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], "PANEL", closed=True)
    for k in range(1, 6):
        pen.line((x, y + k * h / 6), (x + w, y + k * h / 6), "THIN")
    pen.line((x + 45, y), (x + 45, y + h), "THIN")
    pen.line((x + 120, y), (x + 120, y + 4 * h / 6), "THIN")
    fields = ["DRAWN", "CHECKED", "APPROVED", "SCALE", "DATE", "TITLE"]
    values = ["J DOE", "R ROE", "K SMITH", "1:2", "2026-12-16", "FRONT PANEL ASSEMBLY"]
    for k, (f, v) in enumerate(zip(fields, values)):
        text(f, x + 3, y + k * h / 6 + 4, 3.5)
        text(v, x + 50, y + k * h / 6 + 3.5, rng.choice((3.5, 5.0)))
    text("DWG NO PB-%04d" % (seed * 37 % 10000), 25, 60, 7)
    text("SHEET 1 OF 1 REV D", 25, 35, 5)
    text("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", 25, 88, 5)
    text("BDOPRS 02356890 DOBD", 25, 100, 3.5)
    doc.saveas(path)


# --- site plans ----------------------------------------------------------------

def zigzag_tree(pen, c, size, teeth, layer, rng, hand):
    """A tree as a closed zigzag round its centre, `size` across."""
    r_out, r_in = size / 2, size / 2 * rng.uniform(0.45, 0.65)
    g0 = rng.uniform(0, 360)
    pts = []
    for k in range(2 * teeth):
        pts.append(pol(c, r_out if k % 2 == 0 else r_in, g0 + 180 * k / teeth))
    pen.path(pts, layer, closed=True)


def cloud_tree(pen, c, r, lobes, layer):
    """A tree crown as a ring of arcs bulging outwards."""
    g0 = 0
    pts = [pol(c, r, g0 + 360 * k / lobes) for k in range(lobes)]
    pen.path([(p[0], p[1], 0.45) for p in pts], layer, closed=True)


def roof_line(pen, a, b, segment, bend_deg, layer, rng):
    """A near-straight polyline from a towards b: short segments, each
    turned from the way by a small bend."""
    ux, uy = unit(a, b)
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    pts = [a]
    g = math.atan2(uy, ux)
    t = 0.0
    p = a
    while t < length - segment:
        step = segment * rng.uniform(0.7, 1.3)
        g2 = g + math.radians(rng.uniform(-bend_deg, bend_deg))
        p = (p[0] + math.cos(g2) * step, p[1] + math.sin(g2) * step)
        pts.append(p)
        t += step
    pen.path(pts, layer)


def site_drawing(path, seed, hand, pens):
    rng = random.Random(seed)
    doc = new_doc(["FRAME", "TREE", "DOTS", "ROOF", "ROAD", "HATCH", "LOT", "TEXT", "LONG"])
    msp = doc.modelspace()
    pen = Pen(msp, hand)
    frame(pen, 420, 297)
    # A wood of small zigzag trees (about 0.7 mm across, drawn in the
    # TREE layer's 0.6 mm pen), some larger crowns beside it.
    for i in range(14):
        for j in range(6):
            c = (25 + i * 3.2 + rng.uniform(-0.6, 0.6), 220 + j * 3.2 + rng.uniform(-0.6, 0.6))
            zigzag_tree(pen, c, rng.uniform(0.6, 0.9), rng.choice((5, 6, 7)), "TREE", rng, hand)
    for k in range(12):
        c = (150 + k * 20, 265 + rng.uniform(-5, 5))
        if hand == "a":
            cloud_tree(pen, c, rng.uniform(3, 6), rng.choice((7, 8, 9)), "LOT")
        else:
            pen.circle(c, rng.uniform(3, 6), "LOT")
            pen.circle(c, 0.5, "DOTS")
    # Houses: roof outlines as near-straight polylines (segments of 2 to
    # 5 mm, bends of 0.5 to 4 degrees), ridges and hips.
    for k in range(6):
        x, y = 140 + k * 44, 168
        w, h = rng.uniform(25, 35), rng.uniform(25, 35)
        seg, bend = rng.uniform(2, 5), rng.uniform(0.5, 4)
        for a, b in (((x, y), (x + w, y)), ((x + w, y), (x + w, y + h)),
                     ((x + w, y + h), (x, y + h)), ((x, y + h), (x, y))):
            roof_line(pen, a, b, seg, bend, "ROOF", rng)
        pen.line((x + h / 2, y + h / 2), (x + w - h / 2, y + h / 2), "ROOF")
        for cx, cy in ((x, y), (x + w, y), (x + w, y + h), (x, y + h)):
            pen.line((cx, cy), (x + h / 2 if cx == x else x + w - h / 2, y + h / 2), "ROOF")
    # A road: kerb lines as close parallels, curved.
    for off in (0.0, 0.8, 12.0, 12.8):
        pen.arc((300, -150), 300 + off, 100, 135, "ROAD")
    # A hatched field crossed by long lines (boundaries and services).
    for k in range(40):
        x = 25 + k * 2.5
        pen.line((x, 60), (x + 20, 130), "HATCH")
    for k in range(5):
        y = 70 + k * 13 + rng.uniform(-3, 3)
        pen.line((15, y), (405, y + rng.uniform(-20, 20)), "LONG")
    pen.line((150, 20), (410, 140), "LONG")
    for k in range(12):
        # Lots: a grid the long lines cross.
        pen.line((150 + k * 20, 40), (150 + k * 20, 130), "LOT")
    doc.saveas(path)


# --- the CI test's page of every kind ----------------------------------------------

def ci_kinds_drawing(path, seed, hand, pens):
    """An A6 page of each kind's hard places: a double wall 0.2 and 0.6 mm
    apart with a chamfered and a rounded corner, a door, a window, drains
    of 0.3 to 0.6 mm, junction dots of 0.5 mm, a lever of 2 mm fillets,
    lettering with "D", zigzag trees, a roof line of short bent segments,
    and a long line crossing many strokes."""
    rng = random.Random(seed)
    doc = new_doc(["FRAME", "WALL", "OPEN", "SANI", "DOTS", "WIRE", "PART", "THIN", "TEXT",
                   "TREE", "ROOF", "LONG", "HATCH"])
    msp = doc.modelspace()
    pen = Pen(msp, hand)
    wall_ring(pen, 6, 58, 46, 98, 0.2 + pens["WALL"], "chamfer", 4, "WALL")
    wall_ring(pen, 52, 58, 92, 98, 0.6 + pens["WALL"], "round", 5, "WALL")
    u, n = wall_run(pen, (10, 75), (42, 75), 0.45 + pens["WALL"], "WALL", openings=[(8, 9)])
    door(pen, (18, 75), u, n, 9, 1, "OPEN")
    u, n = wall_run(pen, (56, 50), (90, 50), 1.6, "WALL", openings=[(10, 14)])
    window(pen, (66, 50), u, n, 14, 3, "OPEN")
    for k, drain in enumerate((0.3, 0.4, 0.5, 0.6)):
        shower(pen, (60 + k * 8, 66), 6, drain, "SANI")
    # Wires with junction dots.
    pen.line((100, 95), (144, 95), "WIRE")
    pen.line((100, 88), (144, 88), "WIRE")
    for k in range(4):
        x = 106 + k * 11
        pen.line((x, 88), (x, 95), "WIRE")
        pen.circle((x, 95), 0.5, "DOTS")
        pen.circle((x, 88), 0.5, "DOTS")
    lever(pen, (110, 70), 6, 4.5, 2.5, 2.0, 8, 10, "PART", (2.5, 1.5), "a")
    plate(pen, 100, 52, 40, 10, [("c", 2), ("r", 3), ("s", 0), ("r", 1)], "PART")
    text_a(pen, "DBD 02", 8, 36, 5, "TEXT")
    text_a(pen, "ODD", 50, 36, 3.5, "TEXT")
    for i in range(6):
        for j in range(3):
            zigzag_tree(pen, (10 + i * 3.2, 10 + j * 3.2), 0.8, 6, "TREE", rng, hand)
    roof_line(pen, (40, 12), (95, 20), 3, 2.5, "ROOF", rng)
    for k in range(20):
        pen.line((100 + k * 2, 10), (100 + k * 2 + 8, 30), "HATCH")
    pen.line((96, 22), (146, 16), "LONG")
    doc.saveas(path)


def details_drawing(path, seed, hand, pens):
    """A sheet of the places conversions get wrong, in rows, each drawn the
    hand's way: junction dots on T joins of wires; small circles of 0.2 to
    0.6 mm radius (drains of two concentric circles, posts with a line
    through); plates with fillets of 1 to 20 mm tangent to their sides;
    double walls with chamfers of about 1 mm; window crosses (two
    diagonals of about 2.8 mm in a frame); close walls (two bars 0.5 to
    0.8 mm apart, centre to centre, at several angles); lettering of 2.5
    and 3.5 mm; a field of thin-pen details."""
    rng = random.Random(seed)
    doc = new_doc(["FRAME", "WIRE", "DOTS", "SANI", "POST", "PART", "WALL", "CROSS", "CLOSE",
                   "TEXT", "THIN"])
    msp = doc.modelspace()
    pen = Pen(msp, hand)
    frame(pen, 420, 297)
    # Row 1 (y 255-280): wires with T joins and their dots.
    for k in range(12):
        x = 25 + k * 31
        pen.line((x, 265), (x + 24, 265), "WIRE")
        for j in range(3):
            xj = x + 4 + j * 8 + rng.uniform(-1, 1)
            pen.line((xj, 265), (xj, 265 + rng.choice((-1, 1)) * rng.uniform(6, 12)), "WIRE")
            pen.circle((xj, 265), rng.choice((0.4, 0.5, 0.6)), "DOTS")
    # Row 2 (y 225-245): drains (two concentric circles) and posts.
    for k in range(24):
        x, y = 25 + k * 15.5, 235 + rng.uniform(-4, 4)
        r = rng.choice((0.2, 0.3, 0.4, 0.5, 0.6))
        if k % 2 == 0:
            pen.circle((x, y), r, "SANI")
            pen.circle((x, y), r + rng.choice((0.4, 0.6, 0.8)), "SANI")
        else:
            pen.circle((x, y), r, "POST")
            g = math.radians(rng.uniform(0, 180))
            reach = r + rng.uniform(2, 5)
            pen.line((x - math.cos(g) * reach, y - math.sin(g) * reach),
                     (x + math.cos(g) * reach, y + math.sin(g) * reach), "POST")
    # Row 3 (y 160-215): plates with fillets of 1 to 20 mm, and chamfers.
    x = 25
    for radius in (1, 1.5, 2, 3, 5, 8, 12, 20):
        w = max(2.6 * radius, 14)
        if x + w > 400:
            break
        corners = [("r", radius), ("r", radius * rng.choice((0.5, 1))),
                   ("c", rng.choice((0.8, 1.0, 1.5))), ("r", radius)]
        plate(pen, x, 160, w, min(52, max(2.4 * radius, 14)), corners, "PART")
        x += w + 6
    # Row 4 (y 110-150): double walls 0.5 to 1 mm apart with chamfered
    # corners of about 1 mm, and windows crossed by two diagonals.
    for k in range(6):
        x0 = 25 + k * 62
        d = rng.choice((0.5, 0.6, 0.8, 1.0))
        wall_ring(pen, x0, 112, x0 + 50, 148, d, "chamfer", rng.choice((0.8, 1.0, 1.2)), "WALL")
        for j in range(3):
            side = rng.choice((1.8, 2.0, 2.2))
            cx, cy = x0 + 10 + j * 14, 130
            pen.path([(cx, cy), (cx + side, cy), (cx + side, cy + side), (cx, cy + side)],
                     "CROSS", closed=True)
            pen.line((cx, cy), (cx + side, cy + side), "CROSS")
            pen.line((cx + side, cy), (cx, cy + side), "CROSS")
    # Row 5 (y 65-100): close walls, two bars 0.5 to 0.8 mm apart.
    for k in range(14):
        x0, y0 = 25 + k * 27, 70
        g = math.radians(rng.choice((0, 90, 30, 45, 60, 15)))
        gap = rng.choice((0.5, 0.6, 0.8))
        length = rng.uniform(12, 22)
        ux, uy = math.cos(g), math.sin(g)
        for off in (0.0, gap):
            a = (x0 - uy * off, y0 + ux * off)
            pen.line(a, (a[0] + ux * length * 0.9, a[1] + uy * length * 0.9), "CLOSE")
    # Row 6 (y 20-55): lettering of 2.5 and 3.5 mm.
    words = ["DRAIN D25", "BOLT M6", "ROOM 12", "SHAFT D", "DOOR 900", "VALVE B", "PUMP 3",
             "GRID C4", "LEVEL 0", "BAY 6"]
    if hand == "a":
        def text(t, x, y, h):
            text_a(pen, t, x, y, h, "TEXT")
    else:
        font = rng.choice(("iso.lff", "standard.lff", "lc_opengost-ar.lff"))

        def text(t, x, y, h):
            text_b(pen, t, x, y, h, "TEXT", font)
    for k, word in enumerate(words):
        text(word, 25 + (k % 5) * 78, 45 - (k // 5) * 18, 2.5 if k % 2 else 3.5)
    doc.saveas(path)


CI_KINDS_PENS = {"FRAME": 0.5, "WALL": 0.35, "OPEN": 0.25, "SANI": 0.18, "WIRE": 0.25,
                 "PART": 0.5, "THIN": 0.18, "TEXT": 0.35, "TREE": 0.6, "ROOF": 0.35,
                 "LONG": 0.5, "HATCH": 0.18}


# --- the kinds and their layers' pens ------------------------------------------

KINDS = {
    "plan": (plan_drawing, {"FRAME": 0.7, "WALL": 0.35, "OPEN": 0.25, "SANI": 0.18,
                            "STAIR": 0.25, "TEXT": 0.25, "THIN": 0.18}),
    "mech": (mech_drawing, {"FRAME": 0.7, "PART": 0.5, "THIN": 0.18, "TEXT": 0.35}),
    "schem": (schem_drawing, {"FRAME": 0.5, "WIRE": 0.25, "PART": 0.35, "TEXT": 0.25}),
    "panel": (panel_drawing, {"FRAME": 0.7, "PANEL": 0.5, "TEXT": 0.35, "THIN": 0.25}),
    "site": (site_drawing, {"FRAME": 0.7, "TREE": 0.6, "ROOF": 0.35, "ROAD": 0.25,
                            "HATCH": 0.18, "LOT": 0.25, "TEXT": 0.25, "LONG": 0.5}),
    "details": (details_drawing, {"FRAME": 0.7, "WIRE": 0.35, "SANI": 0.18, "POST": 0.25,
                                  "PART": 0.5, "WALL": 0.35, "CROSS": 0.25, "CLOSE": 0.25,
                                  "TEXT": 0.25, "THIN": 0.18}),
}

# Other pens a page may draw its layers with (each page picks by seed):
# thin and thick variants of the kinds' pens.
PEN_CHOICES = (0.18, 0.25, 0.35, 0.5, 0.7)

TAGS = {"FRAME": "frame", "WALL": "wall", "OPEN": "opening", "SANI": "sanitary",
        "STAIR": "stair", "TEXT": "text", "THIN": "thin", "PART": "part", "WIRE": "wire",
        "PANEL": "panel", "TREE": "tree", "ROOF": "roof", "ROAD": "road", "HATCH": "hatch",
        "LOT": "lot", "LONG": "long", "DOTS": "dot", "POST": "post", "CROSS": "cross",
        "CLOSE": "close"}
