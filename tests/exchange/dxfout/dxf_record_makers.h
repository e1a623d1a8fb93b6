// Records the writer tests hand to the writer library: an entity on a
// layer in a colour, and a polyline vertex.
#pragma once

#include "exchange/dxf/dxf_records.h"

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
