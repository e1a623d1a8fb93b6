// Records the writer tests hand to the writer library: an entity on a
// layer in a colour, a polyline vertex and a hatch boundary.
#pragma once

#include "exchange/dxf/dxf_records.h"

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
