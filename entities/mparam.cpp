// Measured-parameter mark (type 17): a transient annotation of a measured
// value made by the measuring operation. It has no record body and is not
// written to files; a reader passes over a type-17 header. The marks draw
// with the option values' MparamDrawSettings and DimLine.
//
// Drawing of the measured-parameter mark: temporary lines and a text drawn
// through their own Draw, so every drawing rule applies to the pieces.
#include "entities/mparam.h"

#include <cmath>
#include <cstdio>

#include "entities/draw/draw_context.h"
#include "entities/draw/font_table.h"
#include "entities/line.h"
#include "entities/text.h"
#include "entities/vector_document.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "geometry/lines.h"
#include "geometry/units.h"
#include "geometry/vectors.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"

namespace {

constexpr int32_t kValueFontHeight = 15; // device units at every zoom

double Sign(double v)
{
    return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

// The extension line starts the gap (whole millimetres) away from the
// measured point, or at the placement when that is nearer.
double StartOffset(double u)
{
    return Sign(u) * std::min(std::trunc(Options().DimLine.distance), std::fabs(std::trunc(u)));
}
double Overshoot(double u)
{
    return u > 0 ? Options().DimLine.overshoot : -Options().DimLine.overshoot;
}

void Piece(CKDrawContext& ctx, const CKRVMparam& mark, tagDVT2D a, tagDVT2D b)
{
    CKRVLine line;
    line.layer = mark.layer;
    line.pen = mark.pen;
    line.lineType = Options().MparamDrawSettings.lineType;
    line.widthClass = Options().MparamDrawSettings.widthClass;
    line.start = a;
    line.end = b;
    line.Draw(ctx);
}

std::u16string Widen(const char* s)
{
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

} // namespace

std::u16string CKRVMparam::FormatValue(tagDVT2D s, tagDVT2D e)
{
    double l = PointDistance(s, e);
    DocumentServices* doc = DocumentOf(nullptr); // a drawing has no group at hand
    if (Options().DisplayUnit != 4) {
        int32_t num = 1, den = 1;
        if (doc)
            doc->GetMeasureScale(num, den);
        if (num != 0 && den != 0)
            l /= double(num) / double(den);
    }
    switch (Options().DisplayUnit) {
    case 1: l = RoundTo6(l / 10); break;
    case 2: l = RoundTo6(l / 1000); break;
    case 3: l = RoundTo6(l / 25.399999); break;
    case 4: l = RoundTo6((doc ? doc->Resolution() : Options().DefaultDpi) / 25.399999 * l); break;
    default: break;
    }
    value = l;
    char buffer[64];
    if (Options().DisplayUnit == 4)
        std::snprintf(buffer, sizeof buffer, "%d", TruncToInt(l));
    else
        snprintfC(buffer, sizeof buffer, "%.6f", l);
    return Widen(buffer);
}

void CKRVMparam::DrawValueText(CKDrawContext& ctx, tagDVT2D s, tagDVT2D e)
{
    const std::u16string text = FormatValue(s, e);
    if (text.empty() || !ctx.dc)
        return;
    // Left to right, or bottom to top.
    if (mode != 1 && std::fabs(e.x - s.x) >= 1e-5) {
        if (s.x > e.x)
            std::swap(s, e);
    } else if (e.y > s.y) {
        std::swap(s, e);
    }
    LogFont font = Options().DimLine.font;
    font.height = kValueFontHeight;
    const LogFont previous = ctx.dc->selectFont(font);
    const int32_t cx = ctx.dc->textExtent(text).cx;
    ctx.dc->selectFont(previous);

    const double grow = 0.5 * Options().MparamDrawSettings.charSizeStep + 1;
    CKRVText t;
    t.layer = layer;
    t.pen = pen;
    t.fontIndex = FindOrAddFont(font);
    t.text = text;
    t.textWidth = cx / ctx.scaleX * grow;
    t.height = kValueFontHeight / ctx.scaleX * grow;
    t.dir = UnitVectorBetween(s, e);
    t.insert = s + (PointDistance(s, e) / 2 - t.textWidth / 2) * t.dir;
    if (!hidden)
        t.Draw(ctx);
}

int CKRVMparam::Draw(CKDrawContext& ctx)
{
    const tagDVT2D p1 = points[0], p2 = points[1], p3 = points[2];
    tagDVT2D s, e, a1, b1, a2, b2;
    if (mode == 0 || mode == 1) {
        // Work in (along, across) = (x, y) for mode 0 and (y, x) for mode 1.
        const bool v = mode == 1;
        auto across = [v](tagDVT2D p) { return v ? p.x : p.y; };
        auto make = [v](double along, double acr) {
            return v ? tagDVT2D{acr, along} : tagDVT2D{along, acr};
        };
        auto along = [v](tagDVT2D p) { return v ? p.y : p.x; };
        const double u1 = across(p3) - across(p1), u2 = across(p3) - across(p2);
        a1 = make(along(p1), across(p1) + StartOffset(u1));
        b1 = make(along(p1), across(p3) + Overshoot(u1));
        a2 = make(along(p2), across(p2) + StartOffset(u2));
        b2 = make(along(p2), across(p3) + Overshoot(u2));
        s = make(along(p1), across(p3));
        e = make(along(p2), across(p3));
    } else {
        tagDVT2D foot;
        const double d = DistanceToLine(p1, p2, p3, foot);
        const tagDVT2D n = UnitVectorBetween(foot, p3);
        s = p1 + d * n;
        e = p2 + d * n;
        const double l1 = PointDistance(s, p1), l2 = PointDistance(e, p2);
        const tagDVT2D q1 = UnitVectorBetween(p1, s), q2 = UnitVectorBetween(p2, e);
        a1 = p1 + StartOffset(l1) * q1;
        b1 = s + Overshoot(l1) * q1;
        a2 = p2 + StartOffset(l2) * q2;
        b2 = e + Overshoot(l2) * q2;
    }
    if (!hidden) {
        Piece(ctx, *this, a1, b1);
        Piece(ctx, *this, a2, b2);
        Piece(ctx, *this, s, e);
        const tagDVT2D w = UnitVectorBetween(e, s);
        const double len = Options().DimLine.termLength, half = 20.0 * kPi / 180.0;
        Piece(ctx, *this, e, e + len * RotateVector(w, half));
        Piece(ctx, *this, e, e + len * RotateVector(w, -half));
    }
    DrawValueText(ctx, s, e);
    return 1;
}
