// Survey coordinates to the sheet.
//
// The survey frame has its origin at (offsetX, offsetY) on the sheet and
// is turned by `rotation`; with `flip` its y runs against the sheet's. A
// frame point (x, y) lies on the sheet at
//   (x cos a − y' sin a + ox, y' cos a + x sin a + oy),  y' = flip ? −y : y,
// and a frame with no offset, rotation or flip is the sheet itself.
#include <cmath>

#include "document/fs_doc.h"
#include "geometry/units.h"

namespace {

tagDVT2D FromRotatedFrame(const SurveyFrame& frame, tagDVT2D p)
{
    if (frame.offsetX == 0 && frame.offsetY == 0 && frame.rotation == 0 && frame.flip == 0)
        return p;
    if (frame.flip)
        p.y = -p.y;
    const double c = std::cos(frame.rotation), s = std::sin(frame.rotation);
    return {p.x * c - p.y * s + frame.offsetX, p.y * c + p.x * s + frame.offsetY};
}

} // namespace

void CFsDoc::SurveyToDrawing(tagDVT2D metres, tagDVT2D& out) const
{
    // A scale without a denominator is read as 1:1.
    const double scale =
        scaleDenominator != 0 ? double(scaleNumerator) / double(scaleDenominator) : 1.0;
    const tagDVT2D frame{RoundTo6((metres.x - survey.originX) * 1000) * scale,
                         RoundTo6((metres.y - survey.originY) * 1000) * scale};
    out = FromRotatedFrame(survey, frame);
}
