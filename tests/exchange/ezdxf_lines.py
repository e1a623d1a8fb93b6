"""What the ezdxf oracles of the exchange tests share: how a report prints
texts, reals and points, its opening (ezdxf's reading and audit) and the
fields of the entities that every report prints alike.

A report is tab-separated lines: texts as UTF-16 code units in hex, four
digits each ("-" for none), reals with repr.
"""
import sys

import ezdxf


def hexes(text):
    data = text.encode("utf-16-le", errors="surrogatepass")
    return "".join("%02X%02X" % (data[i + 1], data[i]) for i in range(0, len(data), 2)) or "-"


def r(v):
    return repr(float(v))


def pt(p):
    return [r(p[0]), r(p[1])]


def line(*fields):
    print("\t".join(str(f) for f in fields))


def read_audited(path):
    """The document at `path` after printing its AUDIT line and one PROBLEM
    line per error and fix; None after an UNREADABLE line when ezdxf cannot
    read it at all."""
    try:
        doc = ezdxf.readfile(path)
    except Exception as exc:  # anything ezdxf cannot read at all
        line("UNREADABLE", type(exc).__name__, str(exc).replace("\n", " "))
        return None
    auditor = doc.audit()
    line("AUDIT", len(auditor.errors), len(auditor.fixes))
    for p in list(auditor.errors) + list(auditor.fixes):
        line("PROBLEM", p.code, p.message.replace("\n", " "))
    return doc


def curve_fields(e):
    """The fields of a line, circle, arc or ellipse; None for other kinds."""
    t = e.dxftype()
    d = e.dxf
    if t == "LINE":
        return pt(d.start) + pt(d.end)
    if t == "CIRCLE":
        return pt(d.center) + [r(d.radius)]
    if t == "ARC":
        return pt(d.center) + [r(d.radius), r(d.start_angle), r(d.end_angle)]
    if t == "ELLIPSE":
        return pt(d.center) + pt(d.major_axis) + [r(d.ratio), r(d.start_param),
                                                   r(d.end_param)]
    return None


def edge_fields(edges):
    """A hatch boundary path's edges: "E<count>", then per edge "L" and its
    end points for a line, the edge type's name for any other."""
    out = ["E%d" % len(edges)]
    for edge in edges:
        if edge.type.name == "LINE":
            out += ["L"] + pt(edge.start) + pt(edge.end)
        else:
            out.append(edge.type.name)
    return out


def report_to(path):
    """Prints the report to `path` from here on (what ezdxf cannot encode
    as ASCII escaped)."""
    sys.stdout = open(path, "w", encoding="ascii", errors="backslashreplace")
