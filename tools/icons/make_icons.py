#!/usr/bin/env python3
"""Writes the toolbar icons, one SVG per command, into resources/icons/.

Style: a 24 x 24 view box, round 1.5-unit strokes in dark grey, the element
a command creates in blue, deletion in red, a block of pixels where the
command works on the raster. Letters are drawn as strokes, not text, so the
icons do not depend on the fonts of the machine. Related commands share a
base drawing and differ in a mark: the defining points as dots, a touched
element as a grey line, a given radius as "R".

Usage: make_icons.py [output folder]
"""

import math
import os
import sys

INK = "#3c4043"
BLUE = "#1a73e8"
RED = "#d93025"
LIGHT = "#c8cdd2"
PAPER = "#ffffff"
W = 1.5


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def pts(points):
    return " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)


def stroke_attrs(c, w, dash=None, fill="none"):
    a = f'fill="{fill}" stroke="{c}" stroke-width="{fmt(w)}" stroke-linecap="round" stroke-linejoin="round"'
    if dash:
        a += f' stroke-dasharray="{dash}"'
    return a


def line(x1, y1, x2, y2, c=INK, w=W, dash=None):
    return f'<line x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" y2="{fmt(y2)}" {stroke_attrs(c, w, dash)}/>'


def poly(points, c=INK, w=W, close=False, fill="none", dash=None):
    tag = "polygon" if close else "polyline"
    return f'<{tag} points="{pts(points)}" {stroke_attrs(c, w, dash, fill)}/>'


def path(d, c=INK, w=W, fill="none", dash=None):
    return f'<path d="{d}" {stroke_attrs(c, w, dash, fill)}/>'


def circle(cx, cy, r, c=INK, w=W, fill="none", dash=None):
    return f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" {stroke_attrs(c, w, dash, fill)}/>'


def ellipse(cx, cy, rx, ry, c=INK, w=W, fill="none"):
    return f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{fmt(rx)}" ry="{fmt(ry)}" {stroke_attrs(c, w, None, fill)}/>'


def rect(x, y, w_, h, c=INK, w=W, fill="none", dash=None, rx=0):
    r = f' rx="{fmt(rx)}"' if rx else ""
    return f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w_)}" height="{fmt(h)}"{r} {stroke_attrs(c, w, dash, fill)}/>'


def box(x, y, w_, h, fill):
    return f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w_)}" height="{fmt(h)}" fill="{fill}"/>'


def dot(x, y, c=INK, r=1.6):
    return f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="{fmt(r)}" fill="{c}"/>'


def knob(x, y, c=INK, s=2.6):
    """A selection handle: a small filled square."""
    return box(x - s / 2, y - s / 2, s, s, c)


def at(cx, cy, r, a):
    """The point at angle a (degrees, counter-clockwise from +x) of a circle."""
    t = math.radians(a)
    return cx + r * math.cos(t), cy - r * math.sin(t)


def arc_d(cx, cy, r, a0, a1):
    """Path data of an arc from a0 to a1 counter-clockwise (a1 > a0)."""
    x0, y0 = at(cx, cy, r, a0)
    x1, y1 = at(cx, cy, r, a1)
    large = 1 if a1 - a0 > 180 else 0
    return f"M{fmt(x0)},{fmt(y0)} A{fmt(r)},{fmt(r)} 0 {large} 0 {fmt(x1)},{fmt(y1)}"


def arc(cx, cy, r, a0, a1, c=INK, w=W, dash=None):
    return path(arc_d(cx, cy, r, a0, a1), c, w, dash=dash)


def head(x, y, dx, dy, c=INK, size=3.6):
    """A filled arrow head with its tip at (x, y) pointing along (dx, dy)."""
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    bx, by = x - ux * size, y - uy * size
    half = size * 0.55
    return poly([(x, y), (bx - uy * half, by + ux * half), (bx + uy * half, by - ux * half)], c, 0.6, True, c)


def arrow(x1, y1, x2, y2, c=INK, w=W, size=3.6, both=False):
    n = math.hypot(x2 - x1, y2 - y1)
    ux, uy = (x2 - x1) / n, (y2 - y1) / n
    sx, sy = (x1 + ux * size * 0.8, y1 + uy * size * 0.8) if both else (x1, y1)
    out = [line(sx, sy, x2 - ux * size * 0.8, y2 - uy * size * 0.8, c, w), head(x2, y2, ux, uy, c, size)]
    if both:
        out.append(head(x1, y1, -ux, -uy, c, size))
    return "".join(out)


def arc_arrow(cx, cy, r, a0, a1, c=INK, w=W, size=3.4, ccw=True):
    """An arc from a0 to a1 with its head at a1 (ccw) or at a0 (clockwise)."""
    out = [arc(cx, cy, r, a0, a1, c, w)]
    if ccw:
        x, y = at(cx, cy, r, a1)
        t = math.radians(a1)
        out.append(head(x, y, -math.sin(t), -math.cos(t), c, size))
    else:
        x, y = at(cx, cy, r, a0)
        t = math.radians(a0)
        out.append(head(x, y, math.sin(t), math.cos(t), c, size))
    return "".join(out)


def pixels(x, y, c=INK, s=2.0):
    """The raster hint: a checker of pixels near (x, y), its top left.

    The squares sit on a grid of 1.5 units, one pixel at 16 pixels, so that
    the small icons show pixels rather than a grey blur: big squares (3
    units, two pixels at 16 and whole pixels at every size) in a 2 x 2
    checker, small ones (1.5 units) in a 3 x 3.
    """
    g = 3.0 if s >= 2.0 else 1.5
    n = 2 if g == 3.0 else 3
    x, y = round(x / g) * g, round(y / g) * g
    return "".join(box(x + i * g, y + j * g, g, g, c) for i in range(n) for j in range(n) if (i + j) % 2 == 0)


def plus(x, y, c=BLUE, s=3.0, w=2.0):
    return line(x - s, y, x + s, y, c, w) + line(x, y - s, x, y + s, c, w)


def cross(x, y, c=RED, s=2.8, w=2.0):
    return line(x - s, y - s, x + s, y + s, c, w) + line(x - s, y + s, x + s, y - s, c, w)


# Stroke letters in a 4 x 6 box, drawn at (x, y) top left with height h.
GLYPHS = {
    "A": ["M0,6 L2,0 L4,6", "M0.8,4 H3.2"],
    "R": ["M0,6 V0 H2.4 A1.6,1.5 0 0 1 2.4,3 H0", "M2.2,3 L4,6"],
    "O": ["M2,0 A2,3 0 1 0 2,6 A2,3 0 1 0 2,0 Z"],
    "C": ["M4,0.8 A2.2,3 0 1 0 4,5.2"],
    "T": ["M0,0 H4", "M2,0 V6"],
    "W": ["M0,0 L1,6 L2,2 L3,6 L4,0"],
    "H": ["M0,0 V6", "M4,0 V6", "M0,3 H4"],
    "S": ["M4,0.6 C3,-0.2 0,-0.2 0,1.6 C0,3.4 4,2.6 4,4.4 C4,6.2 1,6.2 0,5.4"],
    "X": ["M0,0 L4,6", "M4,0 L0,6"],
    "Y": ["M0,0 L2,3 L4,0", "M2,3 V6"],
    "P": ["M0,6 V0 H2.4 A1.6,1.5 0 0 1 2.4,3 H0"],
    "L": ["M0,0 V6 H4"],
}


def text(s, x, y, h=6.0, c=INK, w=1.4, gap=1.2):
    k = h / 6.0
    out = []
    for i, ch in enumerate(s):
        ox = x + i * (4 + gap) * k
        for d in GLYPHS[ch]:
            out.append(
                f'<path transform="translate({fmt(ox)},{fmt(y)}) scale({fmt(k)})" d="{d}" '
                f'{stroke_attrs(c, w / k)}/>'
            )
    return "".join(out)


# ---- shared base drawings -------------------------------------------------


def sheet(x=5, y=2.5, w_=14, h=19, fold=4.5, c=INK, fill=PAPER):
    """A page with a folded corner."""
    return path(
        f"M{fmt(x)},{fmt(y)} H{fmt(x + w_ - fold)} L{fmt(x + w_)},{fmt(y + fold)} "
        f"V{fmt(y + h)} H{fmt(x)} Z M{fmt(x + w_ - fold)},{fmt(y)} V{fmt(y + fold)} H{fmt(x + w_)}",
        c,
        W,
        fill,
    )


def folder():
    return path("M2.5,6 V19.5 H21.5 V8.5 H11.5 L9.5,6 Z", INK, W, PAPER)


def floppy(x=3.5, y=3.5, s=17):
    e = x + s
    return (
        path(f"M{x},{y} H{e - 3.5} L{e},{y + 3.5} V{e} H{x} Z", INK, W, PAPER)
        + rect(x + 3.5, y, 8, 5, INK, W)
        + rect(x + 3.5, y + 10, 10, s - 10, INK, W)
    )


def printer():
    return (
        rect(6.5, 3, 11, 6, INK, W, PAPER)
        + path("M6.5,16 H3.5 V9 H20.5 V16 H17.5", INK, W)
        + rect(6.5, 13, 11, 8, INK, W, PAPER)
        + line(9, 16.5, 15, 16.5, INK, 1.2)
        + line(9, 18.5, 13.5, 18.5, INK, 1.2)
    )


def triangle_shape(dx=0, dy=0, c=INK, s=1.0, fill="none", dash=None):
    """The object that the move, copy and rotate families move about."""
    p = [(0, 7), (0, 0), (6, 7)]
    return poly([(dx + x * s, dy + y * s) for x, y in p], c, W, True, fill, dash)


def lens(cx=10, cy=10, r=6):
    return circle(cx, cy, r, INK, 1.8) + line(cx + r * 0.72, cy + r * 0.72, 21, 21, INK, 2.6)


def dim_h(x1, x2, y, ey, c=BLUE, ext=True):
    """A horizontal dimension from x1 to x2 at height y, extension lines from ey."""
    out = [arrow(x1, y, x2, y, c, 1.3, 3.0, both=True)]
    if ext:
        d = 1.5 if ey > y else -1.5
        out.append(line(x1, ey, x1, y - d, c, 1.2))
        out.append(line(x2, ey, x2, y - d, c, 1.2))
    return "".join(out)


def dim_v(y1, y2, x, ex, c=BLUE, ext=True):
    out = [arrow(x, y1, x, y2, c, 1.3, 3.0, both=True)]
    if ext:
        d = 1.5 if ex > x else -1.5
        out.append(line(ex, y1, x - d, y1, c, 1.2))
        out.append(line(ex, y2, x - d, y2, c, 1.2))
    return "".join(out)


def layers(c=INK, top_fill=PAPER):
    return (
        poly([(12, 11), (21.5, 15.5), (12, 20), (2.5, 15.5)], c, W, True, LIGHT)
        + poly([(12, 4), (21.5, 8.5), (12, 13), (2.5, 8.5)], c, W, True, top_fill)
    )


def small_layers(x, y, c=INK):
    """Two stacked layers in the top-left 12 x 10 corner."""
    return poly([(x + 6, y + 4), (x + 12, y + 7), (x + 6, y + 10), (x, y + 7)], c, 1.3, True, LIGHT) + poly(
        [(x + 6, y), (x + 12, y + 3), (x + 6, y + 6), (x, y + 3)], c, 1.3, True, PAPER
    )


def cursor(x, y, c=INK, s=1.0):
    """A pointer with its tip at (x, y)."""
    p = [(0, 0), (0, 9), (2.4, 6.8), (4.2, 10.4), (5.8, 9.6), (4.0, 6.2), (7, 6)]
    return poly([(x + px * s, y + py * s) for px, py in p], c, 1.2, True, PAPER)


def marquee(x, y, w_, h, c=INK):
    return rect(x, y, w_, h, c, 1.3, dash="2,1.6")


def funnel(x=0, y=0, c=INK, fill="none"):
    return poly([(x + 3, y + 4), (x + 17, y + 4), (x + 11.5, y + 11), (x + 11.5, y + 17), (x + 8.5, y + 19), (x + 8.5, y + 11)], c, W, True, fill)


def guide(x1, y1, x2, y2):
    return line(x1, y1, x2, y2, BLUE, 1.4, "3,1.8")


def pair(c=INK):
    """Two elements of a group."""
    return rect(3.5, 3.5, 8, 8, c, W) + circle(15, 15, 4.5, c, W)


# ---- the icons -------------------------------------------------------------

ICONS = {}


def add(name, *parts):
    ICONS[name] = lambda parts=parts: "".join(parts)


# File
add("file_new", sheet(), plus(12, 13, BLUE, 3.5, 2.2))
add("file_open", folder(), arrow(12, 17, 12, 9, BLUE, 2.0, 4.0))
add("file_save", floppy())
add("save_tmp", floppy(2, 2, 14), arc_arrow(17, 17, 4.5, 100, 350, BLUE, 1.6, 3.2, ccw=False))
add(
    "load_tmp",
    floppy(2, 2, 14),
    arc_arrow(17, 17, 4.5, 10, 260, BLUE, 1.6, 3.2),
)
add("file_print", printer())
add("file_print_preview", sheet(3.5, 2, 13, 18), circle(13.5, 13.5, 4.2, INK, 1.6, PAPER), line(16.5, 16.5, 21, 21, INK, 2.6))
add(
    "file_conv",
    sheet(2, 2, 10, 13, 3),
    sheet(12, 9, 10, 13, 3, BLUE),
    arrow(6, 17.5, 10.5, 20.5, BLUE, 1.5, 3.0),
)

# Edit
add(
    "edit_cut",
    circle(7, 18, 3, INK, W),
    circle(17, 18, 3, INK, W),
    line(8.8, 15.6, 16, 3, INK, 1.8),
    line(15.2, 15.6, 8, 3, INK, 1.8),
)
add("edit_delete", triangle_shape(3, 4, INK, 1.6), cross(17, 17, RED, 3.5, 2.4))
add(
    "edit_rs_erase",
    pixels(2, 2),
    pixels(8, 2),
    pixels(2, 8),
    path("M9,21 L17.5,12.5 L21.5,16.5 L16.5,21.5 Z", RED, W, PAPER),
    line(12.5, 17.5, 15.5, 14.5, RED, W),
)
add(
    "edit_paste",
    rect(3.5, 4, 12, 16, INK, W, PAPER, rx=1.5),
    rect(6.5, 2.5, 6, 3, INK, W, LIGHT),
    sheet(11, 10, 10, 12, 3, BLUE),
)
add(
    "edit_copy",
    sheet(3, 2.5, 11, 14, 3.5),
    sheet(10, 7.5, 11, 14, 3.5, BLUE),
)
add(
    "edit_tracker",
    rect(5, 5, 14, 14, INK, 1.2, dash="2,1.6"),
    knob(5, 5),
    knob(19, 5),
    knob(5, 19),
    knob(19, 19),
    knob(12, 5),
    knob(12, 19),
    knob(5, 12),
    knob(19, 12),
    arrow(12, 12, 16, 16, BLUE, 1.4, 2.8),
    arrow(12, 12, 8, 8, BLUE, 1.4, 2.8),
)
add(
    "cmd_edit_vector_text",
    text("A", 3, 4, 12, INK, 1.8),
    path("M13,20 L14,16 L20,10 L23,13 L17,19 Z", BLUE, 1.4),
    line(18.5, 11.5, 21.5, 14.5, BLUE, 1.2),
)
add("edit_undo", path("M8,8 H15 A5.5,5.5 0 0 1 15,19 H8", INK, 2.0), head(3, 8, -1, 0, INK, 5.0))
add("edit_redo", path("M16,8 H9 A5.5,5.5 0 0 0 9,19 H16", INK, 2.0), head(21, 8, 1, 0, INK, 5.0))
add("edit_group", pair(), rect(1.5, 1.5, 21, 21, BLUE, 1.4, dash="2.5,1.6"))
add(
    "edit_ungroup",
    rect(2, 2, 9, 9, INK, W),
    circle(16.5, 16.5, 4.5, INK, W),
    rect(1, 1, 11, 11, BLUE, 1.2, dash="2,1.5"),
    rect(11, 11, 11, 11, BLUE, 1.2, dash="2,1.5"),
)
add(
    "input_dxf",
    sheet(2.5, 2, 12, 16, 3.5),
    text("X", 5.5, 8.5, 6, INK, 1.4),
    rect(12.5, 12.5, 9, 9, BLUE, 1.4, PAPER),
    plus(17, 17, BLUE, 2.5, 1.8),
)
add(
    "edit_property",
    rect(3, 3, 18, 18, INK, W, PAPER, rx=1.5),
    line(3, 7.5, 21, 7.5, INK, W),
    line(6, 11.5, 10, 11.5, INK, 1.3),
    line(6, 15, 10, 15, INK, 1.3),
    line(6, 18.5, 10, 18.5, INK, 1.3),
    line(12.5, 11.5, 18, 11.5, BLUE, 1.6),
    line(12.5, 15, 18, 15, BLUE, 1.6),
    line(12.5, 18.5, 16, 18.5, BLUE, 1.6),
)

# View
add(
    "zoom_all",
    lens(),
    path("M2,6 V2 H6 M14,2 H18 V6 M2,14 V18 H6", BLUE, 1.4),
)
add("zoom_in", lens(), plus(10, 10, INK, 3, 1.8))
add("zoom_out", lens(), line(7, 10, 13, 10, INK, 1.8))
add("zoom_rect", rect(2, 2, 11, 9, BLUE, 1.3, dash="2,1.5"), circle(13, 13, 5, INK, 1.8), line(16.6, 16.6, 21.5, 21.5, INK, 2.6))
add(
    "view_redraw",
    rect(3, 4, 18, 15, INK, W, rx=1.5),
    arc_arrow(12, 11.5, 4.5, 60, 350, BLUE, 1.6, 3.2),
)
add(
    "view_guide",
    guide(2, 8, 22, 8),
    guide(15, 2, 15, 22),
    path("M2.5,16 C5.5,11 12.5,11 15.5,16 C12.5,21 5.5,21 2.5,16 Z", INK, 1.4, PAPER),
    circle(9, 16, 2, INK, 1.4, INK),
)

# Line type and layers
add(
    "lwidth_combo",
    line(3, 5, 21, 5, INK, 1.0),
    line(3, 10, 21, 10, INK, 2.0),
    line(3, 16, 21, 16, INK, 3.2),
    line(3, 21, 12, 21, BLUE, 1.2),
)
add(
    "ltype_combo",
    line(3, 5, 21, 5, INK, 1.6),
    line(3, 11, 21, 11, INK, 1.6, "4,2.5"),
    line(3, 17, 21, 17, INK, 1.6, "6,2,1,2"),
    line(3, 21.5, 12, 21.5, BLUE, 1.2),
)
add(
    "option_ltype",
    line(2.5, 5, 14, 5, INK, 1.6),
    line(2.5, 10.5, 14, 10.5, INK, 1.6, "3.5,2"),
    line(2.5, 16, 9, 16, INK, 1.6, "6,2,1,2"),
    circle(16.5, 16.5, 3, BLUE, 1.6),
    path(
        "M16.5,11 V12.5 M16.5,20.5 V22 M11,16.5 H12.5 M20.5,16.5 H22 M12.6,12.6 L13.7,13.7 M19.3,19.3 L20.4,20.4 "
        "M12.6,20.4 L13.7,19.3 M19.3,13.7 L20.4,12.6",
        BLUE,
        1.6,
    ),
)
# The line-type change: a solid line becomes a dashed one.
add(
    "cmd_line_type_change",
    line(3, 5, 21, 5, INK, 1.6),
    arrow(12, 8, 12, 15, BLUE, 1.6, 3.4),
    line(3, 19, 21, 19, BLUE, 1.6, "4,2.5"),
)
add("layer_combo", layers(), line(6, 22, 18, 22, BLUE, 1.2))
add("layer_image", layers(), pixels(9, 5.5, INK, 1.7))
add("layer_add", layers(), plus(18.5, 4.5, BLUE, 3, 2.2))
add("cmd_33780", layers(), line(8, 8.5, 16, 8.5, BLUE, 1.6))
add("layer_move", small_layers(1.5, 2), arrow(9, 15, 17, 15, BLUE, 1.8, 3.6), small_layers(10.5, 12, BLUE))
add(
    "layer_copy",
    small_layers(1.5, 2),
    small_layers(10.5, 12, BLUE),
    plus(19, 5, BLUE, 2.8, 2.0),
)

# Measuring
add("calc_length", line(3, 18, 21, 18, INK, W), dim_h(3, 21, 10, 17), dot(3, 18), dot(21, 18))
add(
    "calc_mlength",
    poly([(3, 19), (9, 13), (15, 17), (21, 8)], INK, W),
    dot(3, 19),
    dot(9, 13),
    dot(15, 17),
    dot(21, 8),
    line(3, 4, 21, 4, BLUE, 1.4),
    line(3, 2.5, 3, 5.5, BLUE, 1.4),
    line(21, 2.5, 21, 5.5, BLUE, 1.4),
    line(9, 3, 9, 5, BLUE, 1.2),
    line(15, 3, 15, 5, BLUE, 1.2),
)
add(
    "calc_angle",
    poly([(21, 19), (4, 19), (17, 6)], INK, W),
    arc_arrow(4, 19, 10, 0, 45, BLUE, 1.5, 3.0),
    dot(4, 19),
)
add(
    "calc_area",
    poly([(4, 19), (3, 7), (12, 3), (20, 9), (19, 20)], INK, W, True, "#d2e3fc"),
    path("M7,17 L17,7 M5,13 L11,7 M11,19 L18,12", BLUE, 1.2),
)

# Vectorizing and the raster
add(
    "modify_area",
    pixels(2, 3),
    pixels(2, 9),
    pixels(8, 3),
    arrow(9, 12.5, 14, 12.5, INK, 1.4, 2.8),
    poly([(15, 20), (15, 6), (22, 20)], BLUE, 1.8, True),
)
add(
    "edit_v2r",
    poly([(2.5, 14), (2.5, 3), (9, 14)], BLUE, 1.8, True),
    arrow(10, 11.5, 15, 11.5, INK, 1.4, 2.8),
    pixels(15, 7),
    pixels(15, 13),
)
add(
    "modify_vec_text",
    pixels(2, 3, INK, 1.6),
    pixels(2, 8, INK, 1.6),
    pixels(6.8, 3, INK, 1.6),
    arrow(9, 12.5, 13, 12.5, INK, 1.4, 2.8),
    text("A", 14, 7, 12, BLUE, 1.8),
)
add(
    "modify_str_area",
    rect(2, 2, 20, 20, INK, 1.2, dash="2,1.6"),
    text("A", 5, 6, 8, INK, 1.5),
    pixels(12, 6, INK, 1.4),
    pixels(12, 10.2, INK, 1.4),
    line(5, 18, 19, 18, BLUE, 2.0),
)
add(
    "modify_resize",
    rect(2.5, 9.5, 12, 12, INK, W, dash="2,1.6"),
    rect(2.5, 2.5, 19, 19, BLUE, 1.6),
    pixels(4, 11.5, INK, 2),
    arrow(13, 11, 19, 5, BLUE, 1.5, 3.0),
)
add(
    "edit_edge",
    pixels(3, 3, INK, 2.5),
    pixels(3, 10.5, INK, 2.5),
    path("M11,21 L12,17 L19,10 L22,13 L15,20 Z", BLUE, 1.4, PAPER),
)
add(
    "modify_invert",
    rect(3, 3, 18, 18, INK, W),
    path("M3,3 H21 L3,21 Z", INK, W, INK),
    pixels(14, 14, INK, 1.8),
    pixels(4.6, 4.6, PAPER, 1.8),
)
add(
    "modify_warping",
    path("M4,5 Q12,2 20,6 Q18,13 20,20 Q12,22 4,19 Q6,12 4,5 Z", INK, 1.4),
    rect(4, 4, 16, 16, BLUE, 1.3, dash="2,1.4"),
    dot(4, 5, BLUE),
    dot(20, 6, BLUE),
    dot(20, 20, BLUE),
    dot(4, 19, BLUE),
    pixels(9, 9, INK, 2),
)
add(
    "modify_warping2",
    path("M3,3 H21 V21 H3 Z M9,3 V21 M15,3 V21 M3,9 H21 M3,15 H21", BLUE, 1.2),
    path("M4,4 Q12,1.5 20,5 Q17.5,12 20,19.5 Q12,22 4.5,20 Q6.5,12 4,4 Z", INK, 1.5),
)
add(
    "cmd_33762",
    pixels(3, 3, INK, 2.2),
    pixels(3, 9.6, INK, 2.2),
    pixels(9.6, 3, INK, 2.2),
    circle(16.5, 16.5, 3, BLUE, 1.6),
    path(
        "M16.5,11 V12.5 M16.5,20.5 V22 M11,16.5 H12.5 M20.5,16.5 H22 M12.6,12.6 L13.7,13.7 M19.3,19.3 L20.4,20.4 "
        "M12.6,20.4 L13.7,19.3 M19.3,13.7 L20.4,12.6",
        BLUE,
        1.6,
    ),
)
add(
    "modify_horline",
    line(3, 12, 21, 8, INK, 1.6, "2.5,1.5"),
    line(3, 15, 21, 15, BLUE, 2.0),
    arc_arrow(3, 15, 16, 0, 14, INK, 1.2, 2.6, ccw=False),
    pixels(3, 3, INK, 1.6),
)
add(
    "modify_vertline",
    line(12, 3, 8, 21, INK, 1.6, "2.5,1.5"),
    line(15, 3, 15, 21, BLUE, 2.0),
    pixels(17, 16, INK, 1.6),
    arc_arrow(15, 21, 16, 90, 104, INK, 1.2, 2.6),
)

# Point modes (snaps)
add(
    "option_pmodeonoff",
    line(3, 21, 14, 10, INK, W),
    rect(11, 7, 6, 6, BLUE, 1.6),
    dot(14, 10, BLUE, 1.2),
    cursor(15, 14, INK, 0.8),
)
add(
    "option_pmodeset",
    line(2, 14, 10, 6, INK, W),
    rect(7, 3, 6, 6, BLUE, 1.6),
    circle(16.5, 16.5, 3, INK, 1.6),
    path(
        "M16.5,11 V12.5 M16.5,20.5 V22 M11,16.5 H12.5 M20.5,16.5 H22 M12.6,12.6 L13.7,13.7 M19.3,19.3 L20.4,20.4 "
        "M12.6,20.4 L13.7,19.3 M19.3,13.7 L20.4,12.6",
        INK,
        1.6,
    ),
)

# Lines and rectangles
add(
    "input_lineto",
    poly([(3, 20), (8, 6), (15, 16), (21, 4)], BLUE, 1.8),
    dot(3, 20),
    dot(8, 6),
    dot(15, 16),
    dot(21, 4),
)
add("input_line", line(4, 20, 20, 4, BLUE, 1.8), dot(4, 20), dot(20, 4))
add("input_line_pt", circle(15, 14, 6, INK, W), line(2.5, 3.5, 20.5, 9.5, BLUE, 1.8), dot(3, 3.7), dot(13.1, 8.3, INK, 1.2))
add(
    "input_line_2t",
    circle(6.5, 15, 4, INK, W),
    circle(17.5, 14, 5, INK, W),
    line(2, 11.7, 22, 8, BLUE, 1.8),
)
add(
    "input_rectwh",
    rect(3, 8, 13, 11, BLUE, 1.8),
    dot(3, 19),
    dim_h(3, 16, 4, 7, INK, False),
    dim_v(8, 19, 20.5, 17, INK, False),
)
add("input_rect", rect(4, 6, 16, 12, BLUE, 1.8), dot(4, 18), dot(20, 6))
add(
    "input_rect3p",
    poly([(3, 14), (11, 4), (21, 12), (13, 22)], BLUE, 1.8, True),
    dot(3, 14),
    dot(11, 4),
    dot(21, 12),
)
add(
    "input_polygon",
    poly([at(12, 12, 9, 90 + 60 * i) for i in range(6)], BLUE, 1.8, True),
    dot(12, 12),
    line(12, 12, *at(12, 12, 9, 90), INK, 1.0, "1.5,1.2"),
)
add(
    "input_paline",
    line(3, 15, 15, 3, INK, W),
    line(9, 21, 21, 9, BLUE, 1.8),
    arrow(8, 9, 12.2, 13.2, INK, 1.2, 2.6, both=True),
)


# Circles and arcs: the same circle (or arc) with the marks of the
# command's defining points, touched elements and given radius.
def circle_family(prefix, shape):
    cx, cy, r = 12, 12, 7.5
    R = text("R", 10, 9, 6, INK, 1.3)
    tan_left = line(cx - r - 0.9, 3, cx - r - 0.9, 21, INK, W)
    tan_bottom = line(3, cy + r + 0.9, 21, cy + r + 0.9, INK, W)
    s = shape(cx, cy, r)
    # The given radius: a radius line with "R" beyond its end.
    radius = line(cx, cy, *at(cx, cy, r, 135), INK, 1.3)
    add(f"{prefix}_rad", s, dot(cx, cy), radius, text("R", 1.2, 1.2, 5, INK, 1.3))
    add(f"{prefix}_pnt", s, dot(cx, cy), line(cx, cy, *at(cx, cy, r, 10), INK, 1.2, "1.6,1.2"), dot(*at(cx, cy, r, 10)))
    add(f"{prefix}_pt", s, dot(cx, cy), tan_bottom)
    add(f"{prefix}_r2p", s, dot(*at(cx, cy, r, 150)), dot(*at(cx, cy, r, 30)), R)
    add(f"{prefix}_r2t", s, tan_bottom, tan_left, R)
    add(f"{prefix}_rt", s, tan_bottom, dot(*at(cx, cy, r, 150)), R)
    add(f"{prefix}_2p", s, line(*at(cx, cy, r, 150), *at(cx, cy, r, -30), INK, 1.0, "1.6,1.2"), dot(*at(cx, cy, r, 150)), dot(*at(cx, cy, r, -30)))
    add(f"{prefix}_3p", s, dot(*at(cx, cy, r, 150)), dot(*at(cx, cy, r, 30)), dot(*at(cx, cy, r, 270)))
    add(f"{prefix}_2pt", s, tan_bottom, dot(*at(cx, cy, r, 150)), dot(*at(cx, cy, r, 30)))
    add(f"{prefix}_2tp", s, tan_bottom, tan_left, dot(*at(cx, cy, r, 10)))


def full_circle(cx, cy, r):
    return circle(cx, cy, r, BLUE, 1.8)


def open_arc(cx, cy, r):
    return arc(cx, cy, r, 150, 390, BLUE, 1.8)


circle_family("input_circle", full_circle)
add(
    "input_circle_3t",
    full_circle(12, 13.5, 5.2),
    poly([(12, 3.1), (22.5, 21.2), (1.5, 21.2)], INK, W, True),
)
circle_family("input_arc", open_arc)
add(
    "input_arc_3t",
    arc(12, 13.5, 5.2, 200, 340 + 360, BLUE, 1.8),
    poly([(12, 3.1), (22.5, 21.2), (1.5, 21.2)], INK, W, True),
)
add(
    "input_arc_2pd",
    arc(12, 14, 7, 0, 180, BLUE, 1.8),
    dot(5, 14),
    dot(19, 14),
    arrow(5, 14, 5, 5.5, INK, 1.3, 3.0),
)

# Dimensions (the dimension commands draw into the drawing, in blue)
add("input_dimn", line(4, 20, 4, 8, INK, 1.2), line(20, 20, 20, 8, INK, 1.2), dim_h(4, 20, 11, 20, BLUE, False), line(8, 7, 16, 7, INK, 1.4))
add("input_dimnv", line(20, 4, 8, 4, INK, 1.2), line(20, 20, 8, 20, INK, 1.2), dim_v(4, 20, 11, 20, BLUE, False), line(7, 8, 7, 16, INK, 1.4))
add(
    "input_dimnf",
    line(11, 21, 4.2, 14.2, INK, 1.2),
    line(21, 11, 14.2, 4.2, INK, 1.2),
    arrow(5, 15, 15, 5, BLUE, 1.3, 3.0, both=True),
    line(4.6, 9.4, 9.4, 4.6, INK, 1.4),
)
add(
    "input_dima",
    circle(12, 12, 8, INK, W),
    arrow(*at(12, 12, 8, 225), *at(12, 12, 8, 45), BLUE, 1.3, 3.0, both=True),
    circle(19.5, 19.5, 2.5, INK, 1.2),
    line(17.2, 21.8, 21.8, 17.2, INK, 1.2),
)
add(
    "input_dimr",
    circle(10, 14, 8, INK, W),
    dot(10, 14),
    arrow(10, 14, *at(10, 14, 8, 45), BLUE, 1.3, 3.0),
    text("R", 16, 2, 6, INK, 1.3),
)
add(
    "input_dimk",
    arc(12, 20, 9, 20, 160, INK, W),
    arc(12, 20, 14, 35, 145, BLUE, 1.3),
    head(*at(12, 20, 14, 145), 0.6, 0.8, BLUE, 3.0),
    head(*at(12, 20, 14, 35), -0.6, 0.8, BLUE, 3.0),
    dot(12, 20),
)
add(
    "input_dimd",
    line(3, 20, 21, 20, INK, W),
    line(3, 20, 17, 6, INK, W),
    arc(3, 20, 12, 4, 41, BLUE, 1.3),
    head(*at(3, 20, 12, 45), -0.7, -0.7, BLUE, 3.0),
    head(*at(3, 20, 12, 0), 0, 1, BLUE, 3.0),
)
add(
    "input_dimc",
    path("M3,21 V9 L9,3 H21", INK, W),
    arrow(15, 15, 7, 7, BLUE, 1.3, 3.0),
    line(15, 15, 21, 15, BLUE, 1.3),
    text("C", 15.5, 16.5, 5, INK, 1.3),
)
add("input_diml", arrow(13, 11, 4, 20, BLUE, 1.3, 3.2), line(13, 11, 21, 11, BLUE, 1.3), line(14, 6.75, 20, 6.75, INK, 1.7))
add("input_dimb", circle(16, 8, 5.5, BLUE, 1.4), arrow(12, 12, 4, 20, BLUE, 1.3, 3.2), line(16, 5.5, 16, 10.5, INK, 1.4))
add(
    "input_dimm",
    poly([(16, 3), (21.5, 12), (10.5, 12)], BLUE, 1.4, True),
    arrow(11.5, 12, 4, 20, BLUE, 1.3, 3.2),
    line(16, 7, 16, 10, INK, 1.4),
)
# Running dimensions: every dimension starts from the one datum line.
add(
    "input_dimoh",
    line(3, 21, 3, 3, INK, 1.2),
    dim_h(3, 11, 17, 21, BLUE, False),
    dim_h(3, 20, 10, 21, BLUE, False),
    line(11, 21, 11, 15, INK, 1.0),
    line(20, 21, 20, 8, INK, 1.0),
    line(3, 21, 21, 21, INK, 1.2),
)
add(
    "input_dimov",
    line(3, 3, 21, 3, INK, 1.2),
    dim_v(3, 11, 7, 3, BLUE, False),
    dim_v(3, 20, 14, 3, BLUE, False),
    line(3, 11, 9, 11, INK, 1.0),
    line(3, 20, 16, 20, INK, 1.0),
    line(3, 3, 3, 21, INK, 1.2),
)
# The free one: the horizontal drawing turned to an oblique direction.
add(
    "input_dimof",
    '<g transform="translate(12 12) rotate(-35) scale(0.82) translate(-12 -12)">',
    line(3, 21, 3, 3, INK, 1.5),
    dim_h(3, 11, 16, 21, BLUE, False),
    dim_h(3, 20, 9, 21, BLUE, False),
    line(11, 21, 11, 14, INK, 1.2),
    line(20, 21, 20, 7, INK, 1.2),
    "</g>",
)

# Dimension elements: a dimension measured on a drawn element
add("input_dim_length_h", rect(4, 12, 16, 9, INK, W), dim_h(4, 20, 5, 11, BLUE))
add("input_dim_length_v", rect(3, 4, 9, 16, INK, W), dim_v(4, 20, 19, 13, BLUE))
add(
    "input_dim_length_f",
    poly([(3, 21), (3, 14), (14, 3), (21, 3), (21, 21)], INK, W, True),
    arrow(1.5, 10.5, 10.5, 1.5, BLUE, 1.3, 3.0, both=True),
)
add("input_dim_diameter", circle(12, 12, 8, INK, W), arrow(*at(12, 12, 8, 200), *at(12, 12, 8, 20), BLUE, 1.3, 3.0, both=True), line(*at(12, 12, 8, 20), 22, 6, BLUE, 1.3))
add("input_dim_radius", arc(5, 19, 15, 0, 90, INK, W), dot(5, 19), arrow(5, 19, *at(5, 19, 15, 45), BLUE, 1.3, 3.0), line(5, 19, 20, 19, INK, 1.0), line(5, 19, 5, 4, INK, 1.0))
add(
    "input_dim_angle",
    line(3, 21, 21, 21, INK, W),
    line(3, 21, 20, 4, INK, W),
    arc(3, 21, 13, 6, 39, BLUE, 1.3),
    head(*at(3, 21, 13, 45), -0.7, -0.7, BLUE, 3.0),
    head(*at(3, 21, 13, 0), 0, 1, BLUE, 3.0),
    line(*at(3, 21, 13, 45), *at(3, 21, 16, 45), BLUE, 1.2),
)
add(
    "input_dim_run",
    line(3, 20, 21, 20, INK, W),
    line(3, 20, 3, 8, INK, 1.0),
    line(10, 20, 10, 8, INK, 1.0),
    line(21, 20, 21, 8, INK, 1.0),
    arrow(3.8, 11, 9.2, 11, BLUE, 1.3, 2.6, both=True),
    arrow(10.8, 11, 20.2, 11, BLUE, 1.3, 2.6, both=True),
    dot(3, 20),
    dot(10, 20),
    dot(21, 20),
)
add(
    "edit_resolvedim",
    line(3, 9, 10, 9, BLUE, 1.3),
    head(3, 9, -1, 0, BLUE, 3.0),
    line(14, 9, 21, 9, BLUE, 1.3),
    head(21, 9, 1, 0, BLUE, 3.0),
    line(3.75, 5, 3.75, 21, INK, W),
    line(20.25, 5, 20.25, 21, INK, W),
    path("M12,13 L10,16 L14,17 L12,21", RED, 1.6),
)

# Guide lines (dashed, infinite)
add("input_guide_cross_single", guide(2, 12, 22, 12), guide(12, 2, 12, 22), dot(12, 12))
add("input_guide_horizon_single", guide(2, 12, 22, 12), dot(12, 12), line(3, 19, 21, 19, INK, 1.0))
add("input_guide_vertical_single", guide(12, 2, 12, 22), dot(12, 12), line(19, 3, 19, 21, INK, 1.0))
add(
    "input_guide_basevert_single",
    line(3, 15, 19, 3, INK, W),
    guide(6, 4, 21, 24),
    path("M9.6,10.8 L11.2,12.9 L13.3,11.4", INK, 1.0),
)
add("input_guide_angle_single", guide(2, 20, 22, 6), line(2, 20, 22, 20, INK, 1.2), arc(4, 18.6, 9, 0, 35, INK, 1.2), dot(4, 18.6))
add("input_guide_base_single", line(3, 19, 19, 7, INK, W), guide(2, 12, 20, -1.5), arrow(13, 11.5, 15.5, 14.5, INK, 1.0, 2.4, both=True))
add("input_guide_point_single", guide(2, 20, 22, 4), dot(6, 16.8), dot(17, 8))
add("input_guide_tatch_single", circle(14, 14, 6, INK, W), guide(2, 5.8, 22, 3.8), dot(4, 5.6))
add("input_guide_2tatch_single", circle(6.5, 15, 4, INK, W), circle(17.5, 14, 5, INK, W), guide(1, 12, 23, 7.9))
add("delete_guide_all", guide(2, 9, 22, 9), guide(9, 2, 9, 22), guide(2, 16, 16, 16), dot(9, 9), cross(17.5, 17.5, RED, 3.5, 2.4))

# Ellipses, polylines and the rest of the drawing group
add("input_oval_3p", ellipse(12, 12, 9.5, 5.5, BLUE, 1.8), dot(12, 12), dot(21.5, 12), dot(12, 6.5))
add(
    "input_earc_3p",
    path("M2.5,12 A9.5,5.5 0 1 1 12,17.5", BLUE, 1.8),
    dot(12, 12),
    dot(21.5, 12),
    dot(12, 6.5),
)
add("input_polyline", poly([(3, 19), (7, 6), (13, 14), (17, 5), (21, 18)], BLUE, 1.8), dot(3, 19), dot(21, 18))
add("input_fill", poly([(3, 20), (4, 6), (13, 3), (21, 11), (17, 21)], INK, W, True, "#8ab4f8"), path("M8,17 L15,10", BLUE, 1.2))
add(
    "input_offset",
    path("M3,20 V10 A5,5 0 0 1 8,5 H20", INK, W),
    path("M8,20 V11 A1,1 0 0 1 9,10 H20", BLUE, 1.8),
    arrow(4, 12.5, 7.4, 12.5, INK, 1.0, 2.2),
)
add("input_char", text("A", 5, 3, 15, BLUE, 2.2), line(3, 21.75, 21, 21.75, INK, W))
add(
    "input_cloud",
    path(
        "M6,18 A3,3 0 0 1 4,12.5 A3,3 0 0 1 7,7 A3.5,3.5 0 0 1 13,5.5 A3.5,3.5 0 0 1 19,8 A3,3 0 0 1 20,14 "
        "A3,3 0 0 1 16,18.5 A3.5,3.5 0 0 1 10,19 A3,3 0 0 1 6,18 Z",
        BLUE,
        1.6,
    ),
    dot(5.25, 18.75),
)
add(
    "input_spline",
    path("M3,18 C6,4 10,4 12,12 S18,20 21,6", BLUE, 1.8),
    dot(3, 18),
    dot(12, 12),
    dot(21, 6),
)
add(
    "input_pensketch",
    path("M3,19 C5,14 7,18 9,14 S12,9 14,12", BLUE, 1.8),
    path("M13,17 L14,13 L20,7 L23,10 L17,16 Z", INK, 1.4, PAPER),
    line(18.5, 8.5, 21.5, 11.5, INK, 1.2),
)

# Selection
add("select_rsmode", pixels(5, 5, INK, 2.3), pixels(11.9, 11.9, INK, 2.3), marquee(2.5, 2.5, 19, 19, BLUE))
add(
    "select_speckle",
    funnel(2, 0),
    box(18, 14, 2, 2, INK),
    box(20, 18, 2, 2, INK),
    box(16, 20, 2, 2, INK),
)
add(
    "select_filterset",
    funnel(-1, -1),
    circle(17.5, 17.5, 2.6, BLUE, 1.5),
    path(
        "M17.5,12.8 V14 M17.5,21 V22.2 M12.8,17.5 H14 M21,17.5 H22.2 M14.2,14.2 L15,15 M20,20 L20.8,20.8 "
        "M14.2,20.8 L15,20 M20,15 L20.8,14.2",
        BLUE,
        1.5,
    ),
)


def raster_select(shape):
    return shape + pixels(2, 16.5, INK, 1.8) + cursor(14, 12, INK, 0.9)


add("select_line", raster_select(line(3, 12, 14, 3, BLUE, 2.6) + knob(3, 12, INK) + knob(14, 3, INK)))
add("select_arc", raster_select(arc(11, 11, 7, 90, 200, BLUE, 2.6) + knob(*at(11, 11, 7, 90), INK) + knob(*at(11, 11, 7, 200), INK)))
add("select_circle", raster_select(circle(9, 8, 5.5, BLUE, 2.6)))
add("select_str_rect", text("AA", 4, 7, 9, INK, 1.5), marquee(2, 4, 20, 15, BLUE))
add("select_str_line", text("AA", 4, 6, 9, INK, 1.5), line(2, 18, 22, 18, BLUE, 2.0), dot(2, 18, BLUE), dot(22, 18, BLUE))
add(
    "select_all",
    rect(3.5, 3.5, 7, 7, INK, W),
    circle(16.5, 7, 3.5, INK, W),
    poly([(4, 20), (7, 14), (10, 20)], INK, W, True),
    line(14, 20, 20, 14, INK, W),
    marquee(1.5, 1.5, 21, 21, BLUE),
)
add(
    "select_clear",
    rect(3.5, 3.5, 7, 7, INK, W),
    circle(16.5, 7, 3.5, INK, W),
    marquee(1.5, 1.5, 21, 21, INK),
    cross(16, 16, RED, 3.5, 2.4),
)
add("select_object", poly([(3, 16), (3, 4), (13, 16)], BLUE, 1.8, True), knob(3, 4), knob(3, 16), knob(13, 16), cursor(11, 9, INK))
add("select_cross", poly([(4, 20), (4, 4), (18, 20)], INK, W, True), marquee(9, 2, 13, 13, BLUE), line(9, 2, 22, 15, BLUE, 1.0))
add("select_rect", poly([(7, 17), (7, 7), (16, 17)], INK, W, True), marquee(3, 3, 18, 18, BLUE))
add("select_polygon", poly([(8, 16), (8, 9), (14, 16)], INK, W, True), poly([(2, 7), (12, 2), (22, 10), (17, 21), (4, 20)], BLUE, 1.3, True, dash="2,1.6"))

# Rotation and flips
add("edit_rotate", triangle_shape(6, 7.5, INK, 1.3), arc_arrow(12, 12, 9.5, 20, 150, BLUE, 1.7, 3.4), cursor(15, 13, INK, 0.85))
add(
    "edit_rotate_free",
    triangle_shape(6, 7.5, INK, 1.3),
    arc_arrow(12, 12, 9.5, 20, 150, BLUE, 1.7, 3.4),
    line(12, 12, *at(12, 12, 6, 60), INK, 1.0, "1.4,1"),
    dot(12, 12, INK, 1.2),
    circle(19.5, 17, 2, INK, 1.3),
)
add("edit_rotate_90l", rect(9, 9, 11, 11, INK, W), pixels(10.5, 10.5, INK, 2.6), arc_arrow(9, 9, 6.5, 90, 180, BLUE, 1.7, 3.4))
add("edit_rotate_90r", rect(4, 9, 11, 11, INK, W), pixels(5.5, 10.5, INK, 2.6), arc_arrow(15, 9, 6.5, 0, 90, BLUE, 1.7, 3.4, ccw=False))


def flip_v(c_lower, hint):
    return (
        poly([(5, 10), (12, 3), (19, 10)], INK, W, True)
        + line(2, 12, 22, 12, INK, 1.4, "3,1.5,1,1.5")
        + poly([(5, 14), (12, 21), (19, 14)], c_lower, W, True)
        + hint
    )


def flip_h(c_right, hint):
    return (
        poly([(10, 5), (3, 12), (10, 19)], INK, W, True)
        + line(12, 2, 12, 22, INK, 1.4, "3,1.5,1,1.5")
        + poly([(14, 5), (21, 12), (14, 19)], c_right, W, True)
        + hint
    )


add("edit_rever_ul", flip_v(BLUE, pixels(9.5, 15, INK, 1.7)))
add("edit_rever_ul_ent", flip_v(BLUE, arrow(21, 5, 21, 19, BLUE, 1.2, 2.4, both=True)))
add("edit_rever_lr", flip_h(BLUE, pixels(15, 9.5, INK, 1.7)))
add("edit_rever_lr_ent", flip_h(BLUE, arrow(5, 21, 19, 21, BLUE, 1.2, 2.4, both=True)))


# Copy and move: the original in grey (kept by a copy, dashed after a move)
# and the result in blue; the mark says how the result is placed.
def family(prefix, keep):
    ghost = INK if keep else "#9aa0a6"
    orig = triangle_shape(3, 3, ghost, 1.0, dash=None if keep else "2,1.5")
    add(f"{prefix}_new", orig, triangle_shape(14, 14, BLUE), arrow(9.5, 5.5, 17.5, 13, INK, 1.4, 3.0))
    add(f"{prefix}_free", orig, triangle_shape(14, 14, BLUE), cursor(15, 3, INK, 0.9), path("M4,13 Q5,19 11,19", INK, 1.2, dash="1.5,1"))
    add(
        f"{prefix}_hmirror",
        poly([(5, 2.5), (5, 9.5), (16, 9.5)], ghost, W, True, dash=None if keep else "2,1.5"),
        line(2, 11.25, 22, 11.25, INK, 1.4, "3,1.5,1,1.5"),
        poly([(5, 20), (5, 13), (16, 13)], BLUE, W, True),
    )
    add(
        f"{prefix}_vmirror",
        poly([(2.5, 5), (9.5, 5), (9.5, 16)], ghost, W, True, dash=None if keep else "2,1.5"),
        line(11.25, 2, 11.25, 22, INK, 1.4, "3,1.5,1,1.5"),
        poly([(20, 5), (13, 5), (13, 16)], BLUE, W, True),
    )
    add(
        f"{prefix}_2pmirror",
        poly([(3, 9), (3, 3), (9, 3)], ghost, W, True, dash=None if keep else "2,1.5"),
        line(2, 22, 22, 2, INK, 1.4, "3,1.5,1,1.5"),
        poly([(15, 21), (21, 21), (21, 15)], BLUE, W, True),
        dot(7, 17),
        dot(17, 7),
    )
    add(
        f"{prefix}_2p",
        orig,
        triangle_shape(14, 14, BLUE),
        dot(3, 10),
        dot(14, 21),
        line(3, 10, 14, 21, INK, 1.2, "1.5,1.2"),
    )
    add(
        f"{prefix}_rate",
        triangle_shape(2.5, 3, ghost, 0.9, dash=None if keep else "2,1.5"),
        triangle_shape(8, 8, BLUE, 2.0),
        arrow(12, 7, 19, 7, INK, 1.2, 2.6),
        dot(8, 22),
    )


family("edit_copy", True)
family("edit_move", False)
add(
    "edit_copy_array",
    triangle_shape(2.5, 2.5, INK, 0.9),
    triangle_shape(14, 2.5, BLUE, 0.9),
    triangle_shape(2.5, 14, BLUE, 0.9),
    triangle_shape(14, 14, BLUE, 0.9),
)

# End points, polylines and measured changes
add(
    "modify_radius",
    arc(4, 20, 17, 0, 90, INK, 1.4, "2.2,1.6"),
    arc(4, 20, 10, 0, 90, BLUE, 1.9),
    dot(4, 20),
    arrow(*at(4, 20, 16.5, 45), *at(4, 20, 10.8, 45), INK, 1.5, 3.2),
)
add("modify_point_move", line(3, 21, 11, 9, INK, W, "2,1.5"), line(3, 21, 19, 13, BLUE, 1.8), dot(3, 21), dot(19, 13, BLUE, 2), arrow(11, 8, 17.6, 11.5, INK, 1.2, 2.6))
add("modify_point_move_ent", line(3, 18, 14, 9, BLUE, 1.8), line(20, 2, 20, 22, INK, W), line(14, 9, 20, 4.1, BLUE, 1.8, "2,1.5"), dot(3, 18), dot(20, 4.1, BLUE, 2))
add(
    "modify_point_move_rang",
    poly([(3, 20), (8, 8), (14, 14)], INK, W),
    poly([(14, 14), (19, 6)], BLUE, 1.8),
    line(3, 20, 10, 20, INK, W),
    marquee(11, 2, 11, 15, BLUE),
    arrow(16, 17.5, 21, 17.5, INK, 1.0, 2.2),
)
add("modify_point_move_hori", line(3, 6, 21, 6, INK, W), line(4, 20, 12, 13, BLUE, 1.8), line(12, 13, 12, 6, BLUE, 1.8, "2,1.5"), dot(4, 20), arrow(18, 13, 18, 9, INK, 1.2, 2.6))
add("modify_point_move_vert", line(3, 4, 21, 22, INK, W), line(3, 19, 10, 15, BLUE, 1.8), line(10, 15, 14.5, 19.5, BLUE, 1.8, "2,1.5"), dot(3, 19), path("M13.3,16.8 L15.1,15.1 L16.8,16.8", INK, 1.0))
add("modify_point_move_exp", line(20, 2, 20, 22, INK, W), line(3, 12, 11, 12, BLUE, 1.8), line(11, 12, 20, 12, BLUE, 1.8, "2,1.5"), dot(3, 12), arrow(12, 16, 18, 16, INK, 1.2, 2.6))
add("modify_ang_process", path("M3,21 V12 A8,8 0 0 1 11,4 H21", BLUE, 1.8), path("M3,12 V4 H11", INK, 1.2, dash="2,1.5"))
add("modify_polylink", poly([(2, 16), (6, 8), (11, 12)], INK, W), poly([(13, 12), (18, 6), (22, 15)], INK, W), line(11, 12, 13, 12, BLUE, 2.2), dot(12, 12, BLUE, 2))
add("modify_polycut", poly([(2, 16), (6, 8), (10.5, 12)], INK, W), poly([(13.5, 12), (18, 6), (22, 15)], INK, W), line(10, 18, 14, 6, RED, 1.4), dot(10.5, 12), dot(13.5, 12))
add("modify_polyline", poly([(3, 19), (8, 7), (14, 15), (21, 5)], INK, W), knob(3, 19, BLUE), knob(8, 7, BLUE), knob(14, 15, BLUE), knob(21, 5, BLUE))
add(
    "modify_polyheight",
    poly([(2, 20), (8, 15), (15, 17), (22, 11)], INK, W),
    arrow(8, 15, 8, 5, BLUE, 1.3, 2.8),
    arrow(15, 17, 15, 8, BLUE, 1.3, 2.8),
    text("H", 17, 2, 5, INK, 1.2),
)


add("modify_param", rect(3, 10, 12, 11, INK, 1.2, dash="2,1.5"), rect(3, 10, 18, 11, BLUE, 1.7), dim_h(3, 21, 5, 9, INK, False))
add("modify_paramv", rect(3, 11, 11, 10, INK, 1.2, dash="2,1.5"), rect(3, 3, 11, 18, BLUE, 1.7), dim_v(3, 21, 19, 15, INK, False))
add(
    "modify_paramf",
    poly([(3, 21), (3, 15), (9, 9), (15, 15)], INK, 1.2, True, dash="2,1.5"),
    poly([(3, 21), (3, 13), (13, 3), (21, 11), (11, 21)], BLUE, 1.7, True),
    arrow(14.8, 16.8, 20.8, 10.8, INK, 1.1, 2.4, both=True),
)
add(
    "modify_param_auto",
    rect(3, 11, 10, 10, INK, 1.2, dash="2,1.5"),
    rect(3, 7, 14, 14, BLUE, 1.7),
    text("A", 18, 1.5, 5, INK, 1.3),
    arrow(11, 5, 17, 5, INK, 1.1, 2.4, both=True),
)
add("edit_clipent_del", line(3, 12, 8, 12, INK, W), line(16, 12, 21, 12, INK, W), line(8, 12, 16, 12, RED, 1.4, "1.6,1.4"), dot(8, 12), dot(16, 12), cross(12, 18, RED, 2.5, 1.8))
add(
    "edit_clipent_sectdel",
    line(3, 12, 21, 12, INK, W),
    line(7, 4, 7, 20, INK, W),
    line(17, 4, 17, 20, INK, W),
    line(7, 12, 17, 12, RED, 2.4),
    cursor(11, 13, INK, 0.8),
)


# Alignment: bars against a guide line
def align(horizontal, where):
    out = []
    if horizontal:  # aligned along x: left, centre, right edges
        x = {"l": 3.5, "c": 12, "r": 20.5}[where]
        for y, w_ in ((5, 12), (11, 8), (17, 15)):
            x0 = {"l": x, "c": x - w_ / 2, "r": x - w_}[where]
            out.append(rect(x0, y, w_, 3.5, INK, 1.3, "#d2e3fc"))
        out.append(line(x, 2, x, 22, BLUE, 1.8))
    else:
        y = {"t": 3.5, "m": 12, "b": 20.5}[where]
        for x, h in ((5, 12), (11, 8), (17, 15)):
            y0 = {"t": y, "m": y - h / 2, "b": y - h}[where]
            out.append(rect(x, y0, 3.5, h, INK, 1.3, "#d2e3fc"))
        out.append(line(2, y, 22, y, BLUE, 1.8))
    return "".join(out)


add("modify_align_left", align(True, "l"))
add("modify_align_center", align(True, "c"))
add("modify_align_right", align(True, "r"))
add("modify_align_top", align(False, "t"))
add("modify_align_middle", align(False, "m"))
add("modify_align_bottom", align(False, "b"))

# Conversion
add(
    "edit_ocrtext",
    text("OCR", 1.5, 3, 7.5, INK, 1.6, 0.9),
    pixels(3, 14, INK, 1.6),
    pixels(8, 14, INK, 1.6),
    marquee(1.5, 12.5, 21, 9, BLUE),
)
add("modify_arc2circ", arc(12, 12, 8, 0, 230, INK, 1.8), arc(12, 12, 8, 230, 360, BLUE, 1.8, "2,1.6"), dot(*at(12, 12, 8, 0)), dot(*at(12, 12, 8, 230)))
add(
    "modify_poly2sp",
    poly([(3, 20), (7, 6), (17, 6), (21, 20)], INK, 1.2, dash="2,1.5"),
    path("M3,20 C6,8 9,6 12,6 C15,6 18,8 21,20", BLUE, 1.8),
    dot(3, 20),
    dot(21, 20),
)
add(
    "modify_line2sp",
    line(3, 20, 21, 4, INK, 1.2, "2,1.5"),
    path("M3,20 C10,20 7,10 12,10 C17,10 14,4 21,4", BLUE, 1.8),
    dot(3, 20),
    dot(21, 4),
)

# Display order: a stack of two sheets, the moved one in blue
add("disp_order_front", rect(9, 9, 12, 12, INK, W, LIGHT), rect(3, 3, 12, 12, BLUE, 1.7, PAPER), arrow(19, 7, 19, 2, INK, 1.2, 2.4))
add("disp_order_end", rect(3, 3, 12, 12, BLUE, 1.7, PAPER), rect(9, 9, 12, 12, INK, W, LIGHT), arrow(5, 17, 5, 22, INK, 1.2, 2.4))
add(
    "disp_order_ent_front",
    rect(10, 6, 11, 11, INK, W, LIGHT),
    rect(3, 3, 10, 10, BLUE, 1.7, PAPER),
    rect(7, 12, 9, 9, INK, W, PAPER),
    arrow(3, 20, 3, 15, INK, 1.2, 2.4),
)
add(
    "disp_order_ent_end",
    rect(3, 3, 10, 10, INK, W, PAPER),
    rect(10, 6, 11, 11, BLUE, 1.7, PAPER),
    rect(7, 12, 9, 9, INK, W, LIGHT),
    arrow(3, 15, 3, 20, INK, 1.2, 2.4),
)

# Image order: image i of the toolbar strips belongs to the i-th command.
IMAGE_ORDER = """
file_new file_open file_save save_tmp load_tmp file_print file_print_preview edit_cut edit_delete
edit_rs_erase edit_paste edit_tracker cmd_edit_vector_text edit_undo edit_redo edit_group edit_ungroup
input_dxf edit_property zoom_all zoom_in zoom_out zoom_rect view_redraw view_guide lwidth_combo
ltype_combo option_ltype layer_combo layer_image layer_add cmd_33780 layer_move layer_copy
calc_length calc_mlength calc_angle calc_area modify_area edit_v2r modify_vec_text modify_str_area
modify_resize edit_edge modify_invert modify_warping modify_warping2 cmd_33762 modify_horline
modify_vertline option_pmodeonoff option_pmodeset input_lineto input_line input_line_pt
input_line_2t input_rectwh input_rect input_rect3p input_polygon input_paline input_arc_rad
input_arc_pnt input_arc_pt input_arc_r2p input_arc_r2t input_arc_rt input_arc_2pd input_arc_2p
input_arc_3p input_arc_2pt input_arc_2tp input_arc_3t input_circle_rad input_circle_pnt
input_circle_pt input_circle_r2p input_circle_r2t input_circle_rt input_circle_2p input_circle_3p
input_circle_2pt input_circle_2tp input_circle_3t input_dimn input_dimnv input_dimnf input_dima
input_dimr input_dimk input_dimd input_dimc input_diml input_dimb input_dimm
input_guide_cross_single input_guide_horizon_single input_guide_vertical_single
input_guide_basevert_single input_guide_angle_single input_guide_base_single
input_guide_point_single input_guide_tatch_single input_guide_2tatch_single delete_guide_all
input_oval_3p input_earc_3p input_polyline input_fill input_offset input_char input_cloud
select_rsmode select_speckle select_line select_arc select_circle select_str_rect select_str_line
select_all select_clear select_object select_cross select_rect select_polygon select_filterset
edit_rotate edit_rotate_free edit_rotate_90l edit_rotate_90r edit_rever_ul edit_rever_ul_ent
edit_rever_lr edit_rever_lr_ent edit_copy edit_copy_new edit_copy_free edit_copy_vmirror
edit_copy_hmirror edit_copy_2pmirror edit_copy_array edit_copy_rate edit_copy_2p edit_move_new
edit_move_free edit_move_vmirror edit_move_hmirror edit_move_2pmirror edit_move_2p edit_move_rate
modify_radius modify_point_move modify_point_move_ent modify_point_move_rang modify_point_move_hori
modify_point_move_vert modify_point_move_exp modify_ang_process modify_polylink modify_polycut
modify_polyline modify_polyheight modify_param_auto modify_param modify_paramv modify_paramf
edit_clipent_del edit_clipent_sectdel modify_align_left modify_align_center modify_align_right
modify_align_top modify_align_middle modify_align_bottom input_dimoh input_dimov input_dimof
edit_ocrtext modify_arc2circ input_spline modify_poly2sp modify_line2sp input_dim_length_h
input_dim_length_v input_dim_length_f input_dim_diameter input_dim_radius input_dim_angle
input_dim_run disp_order_front disp_order_end disp_order_ent_front disp_order_ent_end file_conv
input_pensketch edit_resolvedim cmd_line_type_change
""".split()


def svg(body):
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
        + body
        + "</svg>\n"
    )


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "resources", "icons")
    names = set(ICONS)
    order = set(IMAGE_ORDER)
    # The strips' 196 images and the line-type change's.
    if len(IMAGE_ORDER) != 197 or len(order) != 197 or names != order:
        sys.exit(f"icon set and image order differ: {sorted(names ^ order)}")
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        if old.endswith(".svg"):
            os.remove(os.path.join(out, old))
    bodies = {}
    for name in IMAGE_ORDER:
        text_ = svg(ICONS[name]())
        if text_ in bodies:
            sys.exit(f"{name} draws the same as {bodies[text_]}")
        bodies[text_] = name
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text_)


if __name__ == "__main__":
    main()
