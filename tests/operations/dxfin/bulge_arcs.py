"""Prints the arc ezdxf makes of each polyline bulge, one line each.

Usage: /usr/bin/python3 bulge_arcs.py <report.txt> <x1> <y1> <x2> <y2> <bulge> ...

Each group of five numbers is one segment from (x1, y1) to (x2, y2) with its
bulge; each line of the report reads "<cx> <cy> <radius> <start> <end>", the
arc's centre, radius and its counter-clockwise start and end angles in
radians, as ezdxf.math.bulge_to_arc gives them.
"""
import sys

from ezdxf.math import bulge_to_arc

values = [float(v) for v in sys.argv[2:]]
with open(sys.argv[1], "w") as out:
    for i in range(0, len(values), 5):
        x1, y1, x2, y2, bulge = values[i:i + 5]
        centre, start, end, radius = bulge_to_arc((x1, y1), (x2, y2), bulge)
        out.write("%r %r %r %r %r\n" % (centre.x, centre.y, radius, start, end))
