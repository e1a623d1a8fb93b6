"""Writes splines with ezdxf and reports the points ezdxf puts them through.

Usage: /usr/bin/python3 spline_points.py <file.dxf> <report.txt>

The file holds, in order: a quadratic of one span, a linear spline, a cubic
of four control points, a rational quadratic (a quarter circle), a cubic of
seven control points and a rational cubic with inner knots. Each line of
the report is one spline: nine parameters spread evenly over its range,
each followed by the x and y ezdxf evaluates there ("t x y t x y ...").
"""
import sys

import ezdxf


def main(path, report):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_open_spline([(0, 0), (1, 2), (2, 0)], degree=2)
    msp.add_open_spline([(0, 0), (4, 0), (4, 4)], degree=1)
    msp.add_open_spline([(0, 0), (0, 10), (10, 10), (10, 0)], degree=3)
    msp.add_rational_spline([(10, 0), (10, 10), (0, 10)], [1, 0.5 ** 0.5, 1], degree=2)
    msp.add_open_spline([(0, 0), (1, 5), (2, 5), (3, 0), (4, 5), (5, 5), (6, 0)], degree=3)
    msp.add_rational_spline([(0, 0), (2, 6), (5, 7), (8, 1), (12, 4), (15, 0)],
                            [1, 2, 0.5, 1.5, 1, 1], degree=3,
                            knots=[0, 0, 0, 0, 0.2, 0.7, 1, 1, 1, 1])
    doc.saveas(path)
    with open(report, "w") as out:
        for spline in ezdxf.readfile(path).modelspace().query("SPLINE"):
            tool = spline.construction_tool()
            knots = list(spline.knots)
            p = spline.dxf.degree
            first, last = knots[p], knots[len(knots) - p - 1]
            fields = []
            for i in range(9):
                t = first + (last - first) * i / 8
                point = tool.point(t)
                fields += [repr(t), repr(point.x), repr(point.y)]
            out.write(" ".join(fields) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
