/*
 * Turns sheet geometry into pen strokes on a device context. BeginEntityDraw and EndEntityDraw
 * bracket an entity's output: they settle its colour and compare it with ctx.PenState, the record
 * of the last pen selected, so a new pen is made only on a change. That record holds only while
 * pens are changed through the functions here, and ResetPenState has to start it. Curves take one
 * path: the device radius picks a step in degrees, the step becomes whole half-degrees, a
 * tessellator reads points from the shared sine table, and OutputPolyline clips, rounds and emits
 * them.
 */
#include "entities/draw/draw_context.h"

#include <algorithm>
#include <cmath>

#include "entities/rsvt.h"
#include "environment/option_values.h"
#include "environment/pen_tables.h"
#include "geometry/angles.h"
#include "geometry/boxes.h"
#include "geometry/ellipses.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

std::array<double, 181> MakeHalfDegreeSines()
{
    std::array<double, 181> s{};
    for (int i = 0; i < 180; ++i)
        s[static_cast<size_t>(i)] = std::sin(i * 0.5 * kPi / 180.0);
    // Set rather than computed, so that the table's cosine of 0° is exactly 1 and the axis points
    // of a circle lie exactly r from its centre.
    s[180] = 1.0;
    return s;
}

Color Channelwise(Color c, auto&& f)
{
    // The mask keeps the low byte and does not clamp: an f that returned 256 would give 0. The
    // caller's f has to stay within 0 … 255.
    return rgb(static_cast<uint8_t>(f(redOf(c)) & 0xFF), static_cast<uint8_t>(f(greenOf(c)) & 0xFF),
               static_cast<uint8_t>(f(blueOf(c)) & 0xFF));
}

// The option values, asked for several times by every entity drawn: they
// live at one address for the whole process, so the reference is taken once.
inline const OptionValues& Opts()
{
    static const OptionValues& values = Options();
    return values;
}

} // namespace

const std::array<double, 181> HalfDegreeSineTable = MakeHalfDegreeSines();

Color IndexedPenColor(int entry)
{
    // The entry read here is itself an index into the same table. An index past the end falls back
    // to entry 0; `entry` itself is not checked.
    Color index = Opts().PenColorTable[static_cast<size_t>(entry)];
    return index < static_cast<Color>(kPenColorEntries) ? Opts().PenColorTable[index]
                                                        : Opts().PenColorTable[0];
}
Color SelectionColor()
{
    return IndexedPenColor(kEntrySelectionIndex);
}
Color DefaultPenColor()
{
    return IndexedPenColor(kEntryDefaultIndex);
}

bool ClipToClipBox(const DcRect& box, tagDVT2D& a, tagDVT2D& b)
{
    return ClipSegmentToRect(box.left - 1, box.top - 1, box.right, box.bottom, a, b) != 0;
}

// ---------------------------------------------------------------- context

int32_t CKDrawContext::DeviceTechnology() const
{
    return dc ? dc->deviceCaps(DeviceCap::Technology) : Technology::RasterDisplay;
}

bool CKDrawContext::IsLayerVisible(int32_t layer) const
{
    if (layer < 0 || static_cast<size_t>(layer) >= layerVisible.size())
        return true;
    return layerVisible[static_cast<size_t>(layer)] != 0;
}

void CKDrawContext::DrawingToLogical(int count, const tagDVT2D* points, DcPoint* out) const
{
    for (int i = 0; i < count; ++i)
        out[i] = ToDevice(points[i]);
}

DcRect CKDrawContext::CircleSquare(tagDVT2D centre, double r) const
{
    // The origin is added after truncation, so it has no effect on the rounding. With scale 2,
    // origin 0, centre 10 and r 3.1, left is T(13.8 + 0.5) = 14 and right is T(26.2 + 0.5) = 26.
    return {TruncToInt((centre.x - r) * scaleX + 0.5) + page.left,
            TruncToInt((centre.y - r) * scaleY + 0.5) + page.top,
            TruncToInt((centre.x + r) * scaleX + 0.5) + page.left,
            TruncToInt((centre.y + r) * scaleY + 0.5) + page.top};
}

void CKDrawContext::DrawLine(tagDVT2D a, tagDVT2D b) const
{
    if (!dc)
        return;
    // The origin is added before rounding here, unlike in ToDevice, so the two can differ by a
    // unit left of the origin: a scaled x of -0.7 with page.left 10 gives 9 here and 10 there.
    const tagDVT2D p = ToDeviceDouble(a), q = ToDeviceDouble(b);
    dc->moveTo(RoundHalfAway(p.x), RoundHalfAway(p.y));
    dc->lineTo(RoundHalfAway(q.x), RoundHalfAway(q.y));
}

// ---------------------------------------------------------------- colour

uint32_t CKRsVt::GetDrawColor(const CKDrawContext& ctx) const
{
    // The tests run in order of precedence: selection wins over everything below, including the
    // fading and the printing substitutions.
    if (IsSelected())
        return SelectionColor();
    // Outside vector mode unselected entities share one colour on screen.
    if (ctx.vectorMode == 0 && !ctx.IsPrinting())
        return Opts().PenColorTable[17];
    Color c;
    // A pen number outside the table is caught first, so it is never used as an index; such an
    // entity takes the default colour and is not faded.
    if (pen < 0 || pen >= kPenCount) {
        c = DefaultPenColor();
    } else if (Opts().DrawColors.fadeOtherLayers &&
               static_cast<uint32_t>(layer) != ctx.activeLayer) {
        // Each channel goes 80 % of the way to the background's low byte.
        const int b = redOf(Opts().PenColorTable[kEntryBackground]);
        // With a background byte of 0 a channel of 200 becomes 40. The result lies between k and
        // b, so Channelwise's mask cuts nothing off.
        c = Channelwise(Opts().PenColorTable[static_cast<size_t>(pen)],
                        [b](int k) { return static_cast<int>((k - b) * 0.2 + b); });
    } else if (ctx.rasterBand && ctx.vectorPass) {
        c = Opts().PenColorTable[0];
    } else {
        c = Opts().PenColorTable[static_cast<size_t>(pen)];
    }
    // The exchange goes by pen number, not by the colour found above, so for these four pens it
    // also overrides a faded or vector pass colour.
    if (ctx.IsPrinting() && Opts().DrawColors.printColorMode == 1) {
        if (pen == 0 || pen == 1)
            return Opts().PenColorTable[14];
        if (pen == 14 || pen == 15)
            return Opts().PenColorTable[0];
    }
    return c;
}

// ---------------------------------------------------------------- pens

void ResetPenState(CKDrawContext& ctx, Color color)
{
    // Only the record changes; no pen is selected. Width 1 is a value SelectPenWidth never stores,
    // since it turns 1 into 0, so a SelectPenWidth that follows directly always makes a pen.
    ctx.PenState = {color, 0, 1};
}

static void MakeCurrentPen(CKDrawContext& ctx)
{
    const PenStateRecord& pen = ctx.PenState;
    // Selecting replaces (and so releases) whatever pen was selected.
    ctx.dc->selectPen(Pen{static_cast<PenStyle>(pen.style), pen.width, pen.color});
}

// Makes a pen on every call, without testing for a change; BeginEntityDraw and EndEntityDraw
// compare the colour before they call it.
void SelectPenColor(CKDrawContext& ctx, Color color)
{
    ctx.PenState.color = color;
    ctx.dc->setTextColor(color);
    MakeCurrentPen(ctx);
}

void SelectPenWidth(CKDrawContext& ctx, int32_t width)
{
    PenStateRecord& pen = ctx.PenState;
    const int32_t w = width == 1 ? 0 : width;
    const int32_t solid = Opts().CurrentLineTypes.penStyle[0];
    // The style is compared as well as the width: after a styled pen, which has width 0, a request
    // for a solid pen of width 0 or 1 differs in style alone.
    if (w != pen.width || pen.style != solid) {
        pen.style = solid;
        pen.width = w;
        MakeCurrentPen(ctx);
    }
}

void SelectLineTypePen(CKDrawContext& ctx, int32_t lineType, int32_t width)
{
    // Line types outside 0 … 4 count as style 0 and get a solid pen of the requested width. For
    // the other styles the width is dropped and 0 is used.
    const int32_t style =
        lineType >= 0 && lineType < 5 ? Opts().CurrentLineTypes.penStyle[lineType] : 0;
    if (style == 0) {
        SelectPenWidth(ctx, width);
        return;
    }
    PenStateRecord& pen = ctx.PenState;
    if (style != pen.style) {
        pen.style = style;
        pen.width = 0;
        MakeCurrentPen(ctx);
    }
}

int32_t PenWidthOfClass(int32_t widthClass, double scale)
{
    // Clamping keeps the index inside the table: class -3 reads entry 0 and class 20 reads entry
    // 15. A width of 0.25 at scale 10 gives T(3.0) = 3, while 0.04 gives T(0.9) = 0.
    const int32_t c = std::clamp(widthClass, 0, 15);
    return TruncToInt(Opts().CurrentLineWidths.widths[c] * scale + 0.5);
}

// ---------------------------------------------------------------- ghost

tagDVT2D GhostTransform(const CKDrawContext& ctx, tagDVT2D p)
{
    const GhostDrawStateRecord& ghost = ctx.GhostDrawState;
    tagDVT2D d = p - ghost.base;
    // Scaling and turning act on the offset from the base, before the target is added. With base
    // (10, 0), scale 2, angle 0 and target (50, 50), the point (13, 0) goes to (56, 50). A zero or
    // negative scale leaves the size as it is.
    if (ghost.scale >= 1e-12)
        d = ghost.scale * d;
    return ghost.target + RotateVector(d, ghost.angle);
}

int CKRsVt::DrawWithPen(CKDrawContext& ctx, Rop2 rop2, const Pen& drawPen, CKRsVtGrp* group)
{
    DBox box;
    // These cases return 1, with nothing drawn and no state touched, so the result does not tell
    // whether anything was drawn.
    if (!GetDrawExtent(box, group) || ctx.drawPass != 3 || !ctx.dc)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const int32_t savedFlags = drawFlags, savedExternal = externalPen;
    drawFlags |= 1;
    // This flag makes BeginEntityDraw return before it selects a colour, width or mix mode, and
    // EndEntityDraw return at once, so the pen and mix mode set below last through Draw.
    externalPen = 1;
    const Pen previousPen = dc.selectPen(drawPen);
    const Rop2 previousRop = dc.setRop2(rop2);
    // Cleared before Draw so that a nonzero value afterwards can only come from this call.
    fontMade = 0;
    dc.selectFont(LogFont::systemFixed());
    const int r = Draw(ctx);
    if (fontMade) {
        // Selecting the stock font again releases the one the Draw made.
        dc.selectFont(LogFont::systemFixed());
        fontMade = 0;
    }
    // PenState is not updated for drawPen, so the earlier pen has to go back for the record to
    // match the device context again.
    dc.selectPen(previousPen);
    dc.setRop2(previousRop);
    externalPen = savedExternal;
    // Only bit 0 returns to its earlier value; changes that Draw made to the other flag bits are
    // kept.
    drawFlags = (drawFlags & ~1) | (savedFlags & 1);
    return r;
}

bool BeginEntityDraw(const CKRsVt& entity, CKDrawContext& ctx, int32_t penWidth)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return false;
    // Drawn with a caller's pen: pen, colour and mix mode stay the caller's.
    if (entity.externalPen)
        return true;
    // The context's flag is weaker than the entity's: it holds back the colour only, and the mix
    // mode or the width below is still set.
    if (!ctx.externalPen) {
        const Color c = entity.GetDrawColor(ctx);
        if (c != ctx.PenState.color)
            SelectPenColor(ctx, c);
    }
    if (ctx.GhostDrawState.active)
        ctx.dc->setRop2(static_cast<Rop2>(ctx.GhostDrawState.rop2));
    else if (penWidth >= 0)
        SelectPenWidth(ctx, penWidth);
    return true;
}

void EndEntityDraw(const CKRsVt& entity, CKDrawContext& ctx)
{
    // A selected entity leaves its selection colour current; the next BeginEntityDraw sees the
    // difference in PenState and changes it if needed.
    if (!ctx.dc || entity.IsSelected() || ctx.externalPen || entity.externalPen)
        return;
    const Color d = DefaultPenColor();
    if (d != ctx.PenState.color)
        SelectPenColor(ctx, d);
}

// ---------------------------------------------------------------- curves

double ChooseArcStepDegrees(double r, bool printing, double divisor, bool plotter)
{
    if (printing) {
        static constexpr double radii[12] = {0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1000};
        static constexpr double steps[12] = {45, 30, 20, 15, 12, 8, 6, 4, 3, 2, 1, 0.5};
        double step = 0.5;
        for (int i = 0; i < 12; ++i) {
            // The first table radius not below r / divisor decides: r = 10 with divisor 1 stops at
            // 16 and gives 8°, which a plotter refines to 1°. Beyond 1000 the initial 0.5° stays.
            if (radii[i] >= r / divisor) {
                step = steps[i];
                break;
            }
        }
        return plotter ? std::max(step * 0.125, 0.5) : step;
    }
    // On screen the divisor and the plotter flag play no part. The limits belong to the coarser
    // step, except that a radius of exactly 102 already gets 6°.
    if (r <= 1)
        return 90;
    if (r <= 2)
        return 45;
    if (r <= 8)
        return 22.5;
    if (r <= 16)
        return 18;
    if (r <= 32)
        return 15;
    if (r < 102)
        return 10;
    if (r <= 410)
        return 6;
    if (r <= 1230)
        return 4.5;
    if (r <= 4981)
        return 2.5;
    if (r <= 9341)
        return 2;
    if (r <= 18682)
        return 1.5;
    return 1;
}

int32_t HalfDegreeStep(double degrees)
{
    // The lower clamp keeps the division from meeting zero. The inner division counts whole steps
    // in a quarter turn and the outer one spreads them over it, so 12° gives 24, then 7, then 25
    // half-degrees. The result is never finer than asked and need not divide 180 evenly.
    const int32_t half = std::clamp(TruncToInt(2 * degrees), 1, 180);
    return 180 / (180 / half);
}

int TessellateCircleDevice(tagDVT2D centre, double r, tagDVT2D* buffer, int32_t step)
{
    const auto& S = HalfDegreeSineTable;
    // Points per quarter, rounded up: step 25 gives 8, at 0, 25 … 175, and the last piece of each
    // quarter is shorter. The index k * step therefore stays below 180. The step must be at least
    // 1.
    const int n = 180 / step + (180 % step != 0 ? 1 : 0);
    if (!buffer)
        return 4 * n + 1;
    // The first quarter from the table, the second turned by 90°, the
    // second half mirrored through the centre.
    tagDVT2D o[2 * 180];
    for (int k = 0; k < n; ++k)
        o[k] = {r * S[static_cast<size_t>(180 - k * step)], r * S[static_cast<size_t>(k * step)]};
    for (int k = 0; k < n; ++k)
        o[n + k] = {-o[k].y, o[k].x};
    int w = 0;
    for (int j = 0; j < 2 * n; ++j)
        buffer[w++] = centre + o[j];
    for (int j = 0; j < 2 * n; ++j)
        buffer[w++] = centre - o[j];
    // Copying the first point, instead of computing it again, closes the circle exactly.
    buffer[w++] = buffer[0];
    return w;
}

namespace {

// The unit-circle point of half-degree k (0 … 1439) from the table.
tagDVT2D TablePoint(int32_t k)
{
    const auto& S = HalfDegreeSineTable;
    const int32_t q = k / 180;
    // The complement supplies the cosine. For k = 200, q is 1 and m is 20, giving (-sin 10°, cos
    // 10°), the point at 100°. The quadrant is taken modulo 4 because a sweep may run on into a
    // second turn.
    const size_t m = static_cast<size_t>(k % 180), mc = 180 - m;
    switch (q % 4) {
    case 0: return {S[mc], S[m]};
    case 1: return {-S[m], S[mc]};
    case 2: return {-S[mc], -S[m]};
    default: return {S[m], -S[mc]};
    }
}

double ToDegrees(double a)
{
    return a * 180.0 / kPi;
}

// Shared by the circular and elliptic tessellators: angles alpha, beta of
// the start and end (already exchanged when not forward and normalised), the
// point of a half-degree, and the exact ends.
template <class PointAt>
int TessellateHalfDegrees(double alpha, double beta, tagDVT2D start, tagDVT2D end, tagDVT2D* buffer,
                          int32_t step, bool forward, double* lengthOut, PointAt pointAt)
{
    // g and h are the last and first half-degrees used between the ends, h strictly past the start
    // and g at least half a unit short of the end. From 10.2° to 20.4°, h is 21 and g is 40; step
    // 10 then gives the points 21 and 31 and a count of 4.
    const int32_t g = TruncToInt(2 * ToDegrees(beta) - 0.5);
    const int32_t h = 1 - TruncToInt(-2 * ToDegrees(alpha));
    const int count = g < h ? 2 : (g - h) / step + 3;
    if (!buffer)
        return count;
    // The walk always goes through increasing angles. When not forward it begins at `end` and
    // fills the buffer from the back, so buffer[0] is `start` and the last entry is `end` either
    // way.
    int idx = forward ? 0 : count - 1;
    const int dir = forward ? 1 : -1;
    double length = 0.0;
    tagDVT2D last = forward ? start : end;
    buffer[idx] = last;
    idx += dir;
    for (int32_t k = h; k <= g; k += step) {
        const tagDVT2D p = pointAt(k);
        length += PointDistance(last, p);
        buffer[idx] = last = p;
        idx += dir;
    }
    const tagDVT2D fin = forward ? end : start;
    length += PointDistance(last, fin);
    buffer[idx] = fin;
    // The sum of the chords, not the true arc length. It is written only when a buffer is given,
    // as the counting call has already returned.
    if (lengthOut)
        *lengthOut = length;
    return count;
}

void NormaliseSweep(double& alpha, double& beta, bool forward)
{
    // The exchange comes first so that the sweep always increases. From 350° to 10°, beta becomes
    // 370° and the sweep is 20°. Equal angles stay a zero sweep, not a full circle.
    if (!forward)
        std::swap(alpha, beta);
    if (alpha < 0)
        alpha += 2 * kPi;
    if (beta < 0)
        beta += 2 * kPi;
    if (alpha > beta)
        beta += 2 * kPi;
}

} // namespace

int TessellateArcDevice(tagDVT2D centre, tagDVT2D start, tagDVT2D end, double r, tagDVT2D* buffer,
                        int32_t step, bool forward, double* lengthOut)
{
    // Only the angles of start and end are used for the points between; the ends themselves are
    // emitted as given, even if they lie slightly off the circle.
    double alpha = std::atan2(start.y - centre.y, start.x - centre.x);
    double beta = std::atan2(end.y - centre.y, end.x - centre.x);
    NormaliseSweep(alpha, beta, forward);
    return TessellateHalfDegrees(alpha, beta, start, end, buffer, step, forward, lengthOut,
                                 [&](int32_t k) { return centre + r * TablePoint(k); });
}

int TessellateEllipticArcDevice(tagDVT2D centre, tagDVT2D start, tagDVT2D end, double a, double b,
                                double phi, tagDVT2D* buffer, int32_t step, bool forward,
                                double* lengthOut)
{
    const double c = std::cos(phi), s = std::sin(phi);
    const MxEllipse shape{centre, a, b, phi};
    // These are parameter angles of the ellipse, not directions from its centre, so that the
    // half-degrees between them can be put through the same table as a circle's.
    double alpha = WrapToTurn(EccentricAngle(shape, start)),
           beta = WrapToTurn(EccentricAngle(shape, end));
    NormaliseSweep(alpha, beta, forward);
    return TessellateHalfDegrees(
        alpha, beta, start, end, buffer, step, forward, lengthOut, [&](int32_t k) {
            // The unit point is stretched by the half axes first and then turned by phi; the other
            // order would skew the ellipse.
            const tagDVT2D u = TablePoint(k);
            const double gx = a * u.x, gy = b * u.y;
            return tagDVT2D{centre.x + gx * c - gy * s, centre.y + gx * s + gy * c};
        });
}

void PolylineRounded(DeviceContext& dc, int count, const tagDVT2D* points)
{
    std::vector<DcPoint> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = {RoundHalfAway(points[i].x), RoundHalfAway(points[i].y)};
    dc.polyline(out);
}

void CKDrawContext::OutputPolyline(int count, const tagDVT2D* points) const
{
    if (!dc || count < 1)
        return;
    const DcRect client = view ? view->clientRect : dc->deviceBounds();
    // The smaller and larger sides are sorted out because the rectangle may be flipped, and one
    // unit is added all round.
    const double x0 = std::min(client.left, client.right) - 1.0,
                 x1 = std::max(client.left, client.right) + 1.0;
    const double y0 = std::min(client.top, client.bottom) - 1.0,
                 y1 = std::max(client.top, client.bottom) + 1.0;
    const int32_t clipRight = TruncToInt(x1), clipBottom = TruncToInt(y1);

    std::vector<tagDVT2D> out;
    out.reserve(static_cast<size_t>(count));
    out.push_back(points[0]);
    const bool inside =
        points[0].x >= x0 && points[0].x <= x1 && points[0].y >= y0 && points[0].y <= y1;
    bool restarted = inside;
    for (int i = 1; i < count; ++i) {
        // A point equal to its predecessor is dropped, so a zero-length segment is never taken for
        // the first one to clip.
        if (points[i] == points[i - 1])
            continue;
        if (restarted) {
            out.push_back(points[i]);
            continue;
        }
        // Started outside: only the first segment is cut back to the view.
        tagDVT2D a = points[i - 1], b = points[i];
        (void)ClipSegmentToRect(-1, -1, clipRight, clipBottom, a, b); // a miss is drawn as it is
        // Replaces the outside starting point with the clipped pair; from here on the points are
        // appended unchanged.
        out.assign({a, b});
        restarted = true;
    }
    PolylineRounded(*dc, static_cast<int>(out.size()), out.data());
}

void CKDrawContext::DrawCircleCtx(tagDVT2D centre, double radius) const
{
    if (!dc)
        return;
    const tagDVT2D c = ToDeviceDouble(centre);
    const double r = scaleX * radius;
    const int32_t step = HalfDegreeStep(ChooseArcStepDegrees(
        r, IsPrinting(), 1.0, IsPrinting() && DeviceTechnology() == Technology::Plotter));
    // The finest step, 1, gives 4 · 180 + 1 = 721 points, so a smaller buffer could overflow. The
    // arcs need room for nearly a full turn plus both ends.
    tagDVT2D buffer[800];
    const int n = TessellateCircleDevice(c, r, buffer, step);
    OutputPolyline(n, buffer);
}

void CKDrawContext::DrawArcCtx(const ArcRecord& arc) const
{
    if (!dc)
        return;
    const double r = scaleX * arc.radius;
    const int32_t step = HalfDegreeStep(ChooseArcStepDegrees(
        r, IsPrinting(), 1.0, IsPrinting() && DeviceTechnology() == Technology::Plotter));
    tagDVT2D buffer[800];
    const int n =
        TessellateArcDevice(ToDeviceDouble(arc.centre), ToDeviceDouble(arc.start),
                            ToDeviceDouble(arc.end), r, buffer, step, arc.direction == 0, nullptr);
    OutputPolyline(n, buffer);
}

void CKDrawContext::DrawEllipticArcCtx(const EllipticArcRecord& arc) const
{
    if (!dc)
        return;
    // Both half axes scale by scaleX, as the circle's radius does, so the curve primitives rely on
    // scaleY being equal. Below, rot is passed negated: the a axis points along (cos rot, −sin
    // rot) on the device.
    const double a = scaleX * arc.a, b = scaleX * arc.b;
    const int32_t step = HalfDegreeStep(
        ChooseArcStepDegrees(std::max(a, b), IsPrinting(), 1.0,
                             IsPrinting() && DeviceTechnology() == Technology::Plotter));
    tagDVT2D buffer[800];
    const int n = TessellateEllipticArcDevice(ToDeviceDouble(arc.centre), ToDeviceDouble(arc.start),
                                              ToDeviceDouble(arc.end), a, b, -arc.rot, buffer, step,
                                              arc.direction == 0, nullptr);
    OutputPolyline(n, buffer);
}

int CKDrawContext::DrawPolylineCtx(int count, const tagDVT2D* points) const
{
    if (!dc || count < 2)
        return 0;
    int result = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const tagDVT2D a = ToDeviceDouble(points[i]), b = ToDeviceDouble(points[i + 1]);
        dc->moveTo(RoundHalfAway(a.x), RoundHalfAway(a.y));
        // Each pass overwrites the result, so the return value reports the last segment only.
        result = dc->lineTo(RoundHalfAway(b.x), RoundHalfAway(b.y)) ? 1 : 0;
    }
    return result;
}

std::optional<Region> CKDrawContext::RegionFromPolygon(int count, const tagDVT2D* points) const
{
    if (!dc || !view || count < 1 || !points)
        return std::nullopt;
    std::vector<DcPoint> pts(static_cast<size_t>(count));
    DrawingToLogical(count, points, pts.data());
    // Regions are in device units: the context's own mapping takes the
    // logical points there, scrolled views and preview scaling included.
    for (auto& p : pts)
        p = dc->logicalToDevice(p);
    // With the alternate mode, parts that a self-crossing outline encloses twice are left out.
    // DrawFillRegion gives up when its first boundary yields no region and passes over later ones
    // that yield none.
    Region r = Region::polygon(pts, PolyFillMode::Alternate);
    if (r.isEmpty())
        return std::nullopt;
    return r;
}
