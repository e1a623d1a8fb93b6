// Survey coordinates to the sheet, and the survey frame's two point
// conversions (survey_frame.h).
#include <cmath>
#include <numbers>

#include "document/fs_doc.h"
#include "document/survey_frame.h"
#include "geometry/units.h"

namespace {

// Converts points between the sheet and the survey frame, and survey metres to the sheet. The two
// frame conversions undo each other by taking shift, rotation and flip in opposite order, and a
// frame with none of these returns the point unchanged. SurveyToDrawing scales metres to frame
// millimetres, then uses the second conversion.
bool isSheet(const SurveyFrame& frame)
{
    return frame.offsetX == 0 && frame.offsetY == 0 && frame.rotation == 0 && frame.flip == 0;
}

} // namespace

tagDVT2D ToRotatedFrame(const SurveyFrame& frame, tagDVT2D p)
{
    if (isSheet(frame))
        return p;
    // A full turn less the rotation turns backwards: with a quarter-turn frame and no offset or
    // flip, (0, 10) becomes (10, 0).
    const double a = std::fabs(frame.rotation) < 1e-6 ? 0.0 : 2 * std::numbers::pi - frame.rotation;
    const double c = std::cos(a), s = std::sin(a);
    const double x = p.x - frame.offsetX, y = p.y - frame.offsetY;
    tagDVT2D out{x * c - y * s, y * c + x * s};
    if (frame.flip)
        out.y = -out.y;
    return out;
}

tagDVT2D FromRotatedFrame(const SurveyFrame& frame, tagDVT2D p)
{
    if (isSheet(frame))
        return p;
    if (frame.flip)
        p.y = -p.y;
    const double c = std::cos(frame.rotation), s = std::sin(frame.rotation);
    return {p.x * c - p.y * s + frame.offsetX, p.y * c + p.x * s + frame.offsetY};
}

void CFsDoc::SurveyToDrawing(tagDVT2D metres, tagDVT2D& out) const
{
    // A scale without a denominator is read as 1:1.
    const double scale =
        scaleDenominator != 0 ? double(scaleNumerator) / double(scaleDenominator) : 1.0;
    // At scale 1/500, a point 5 m from the origin lies at 10 mm.
    const tagDVT2D frame{RoundTo6((metres.x - survey.originX) * 1000) * scale,
                         RoundTo6((metres.y - survey.originY) * 1000) * scale};
    out = FromRotatedFrame(survey, frame);
}
