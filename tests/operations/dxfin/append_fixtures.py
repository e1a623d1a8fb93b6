"""Writes the DXF append's fixtures with ezdxf.

Usage: /usr/bin/python3 append_fixtures.py <kind> <file.dxf>

kinds:
  line    R2000, base point (5, 3), one LINE from the base to (15, 3),
          extent (5, 3) to (15, 8)
  empty   R2000, only a POINT: nothing the append converts
  pair    R2000, base (0, 0), LINEs (0, 0)-(10, 0) and (0, 0)-(0, 10)
  unset   "pair" with the extent ezdxf writes when it is given none
          ($EXTMIN 1e20, $EXTMAX -1e20)
  point   "pair" with $EXTMIN equal to $EXTMAX (0, 0), as LibreCAD writes
          them
  leftout R2000, a LINE (0, 0)-(10, 0) with two POINTs, a HATCH and a
          linear DIMENSION beside it
  layers  R2010, 300 layers "L0" ... "L299"; a LINE on "L2" from (0, 0)
          to (1, 0) and one on "L299" from (0, 0) to (2, 0); beside the
          file, <file>.positions holds each of the two layers' position in
          the layer table as ezdxf reads it back ("L2<TAB>4")
  own     R2000, layers "0", "1", "LAYER1" ... "LAYER8" as the program's
          DXF output writes a document's layers; a LINE on "LAYER3" from
          (0, 0) to (1, 0) and one on "layer7" from (0, 0) to (2, 0)
"""
import sys

import ezdxf


def header(doc, base, lo, hi):
    doc.header["$INSBASE"] = (base[0], base[1], 0)
    # ezdxf writes empty extents whatever it is given: put ours in after.
    doc.extent = (lo, hi)


def put_extent(path, lo, hi):
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        lines = f.read().split("\n")
    for name, p in (("$EXTMIN", lo), ("$EXTMAX", hi)):
        at = [i for i, line in enumerate(lines) if line.strip() == name][0]
        lines[at + 2] = repr(float(p[0]))
        lines[at + 4] = repr(float(p[1]))
        lines[at + 6] = "0.0"
    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
        f.write("\n".join(lines))


def main(kind, path):
    if kind == "line":
        doc = ezdxf.new("R2000")
        doc.modelspace().add_line((5, 3), (15, 3))
        header(doc, (5, 3), (5, 3), (15, 8))
    elif kind == "unset":
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_line((0, 0), (10, 0))
        msp.add_line((0, 0), (0, 10))
        doc.saveas(path)
        return
    elif kind == "empty":
        doc = ezdxf.new("R2000")
        doc.modelspace().add_point((1, 1))
        header(doc, (0, 0), (0, 0), (1, 1))
    elif kind == "pair":
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_line((0, 0), (10, 0))
        msp.add_line((0, 0), (0, 10))
        header(doc, (0, 0), (0, 0), (10, 10))
    elif kind == "point":
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_line((0, 0), (10, 0))
        msp.add_line((0, 0), (0, 10))
        header(doc, (0, 0), (0, 0), (0, 0))
    elif kind == "leftout":
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_line((0, 0), (10, 0))
        msp.add_point((1, 1))
        msp.add_point((2, 1))
        msp.add_hatch().paths.add_polyline_path([(0, 2), (4, 2), (4, 4)], is_closed=True)
        msp.add_linear_dim(base=(0, -3), p1=(0, 0), p2=(10, 0)).render()
        header(doc, (0, -5), (0, -5), (10, 5))
    elif kind == "layers":
        doc = ezdxf.new("R2010")
        for i in range(300):
            doc.layers.add("L%d" % i)
        msp = doc.modelspace()
        msp.add_line((0, 0), (1, 0), dxfattribs={"layer": "L2"})
        msp.add_line((0, 0), (2, 0), dxfattribs={"layer": "L299"})
        header(doc, (0, 0), (0, 0), (2, 1))
    elif kind == "own":
        doc = ezdxf.new("R2000")
        for i in range(1, 9):
            doc.layers.add("LAYER%d" % i)
        msp = doc.modelspace()
        msp.add_line((0, 0), (1, 0), dxfattribs={"layer": "LAYER3"})
        msp.add_line((0, 0), (2, 0), dxfattribs={"layer": "layer7"})
        header(doc, (0, 0), (0, 0), (2, 1))
    else:
        raise SystemExit("unknown kind " + kind)
    doc.saveas(path)
    put_extent(path, *doc.extent)
    if kind == "layers":
        names = [layer.dxf.name for layer in ezdxf.readfile(path).layers]
        with open(path + ".positions", "w") as out:
            for name in ("L2", "L299"):
                out.write("%s\t%d\n" % (name, names.index(name)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
