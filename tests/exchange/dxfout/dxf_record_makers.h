// Records the writer tests hand to the writer library: an entity on a
// layer in a colour, a polyline vertex, a hatch boundary and the block of
// an open arrow's barb.
#pragma once

#include "exchange/dxf/dxf_records.h"
#include "exchange/dxfout/dxf_writer.h"

#include <initializer_list>
#include <vector>

template <class R>
R On(const char16_t* layer, int colour, const char16_t* lineType = u"BYLAYER")
{
    R r;
    r.layer = layer;
    r.colour = colour;
    r.lineType = lineType;
    return r;
}

inline tagDXFVERTEX Vertex(double x, double y, double bulge = 0)
{
    tagDXFVERTEX v;
    v.layer = u"0";
    v.position = {x, y, 0};
    v.bulge = bulge;
    return v;
}

// A closed hatch boundary of line edges from corner to corner, the last
// back to the first.
inline tagDXFHATCHLOOP Polygon(std::initializer_list<tagDXFPOINT2> corners)
{
    const std::vector<tagDXFPOINT2> c(corners);
    tagDXFHATCHLOOP loop;
    for (size_t i = 0; i < c.size(); ++i) {
        const tagDXFPOINT2& to = c[(i + 1) % c.size()];
        AddLineEdge(loop, c[i].x, c[i].y, to.x, to.y);
    }
    return loop;
}

// The block "_OPEN30" on layer "0": one barb of an open 30-degree arrow,
// the terminator the writer tests' dimension styles name. Nonzero when
// both calls took their records.
inline int DefineOpenArrowBlock()
{
    tagDXFBLOCK b;
    b.layer = u"0";
    b.name = u"_OPEN30";
    const int defined = odWriteDxfBlockData(b); // before its line
    tagDXFLINE barb = On<tagDXFLINE>(u"0", 0);
    barb.start = {-1, -0.26794919, 0};
    return defined & odWriteDxfBlockLineData(u"_OPEN30", barb);
}
