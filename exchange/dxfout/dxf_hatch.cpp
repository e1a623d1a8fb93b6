// Hatch output: a fill entity as one DXF hatch with a loop of line edges
// per boundary and the definition lines of a named standard pattern.
//
//   WriteHatch   the record, written into model space or a block
//
// The first boundary's pattern code decides the pattern of the whole
// hatch. Boundaries are converted like every point of the output. The line
// fills (codes 1, 2, 3, 14) carry their own angles and spacings: their
// definition lines are the lines the screen draws, through the corner of
// the fills' box it starts from, spaced as the sheet spaces them (unit and
// scale, like the boundaries), under the name of the standard pattern
// whose angle and scale give the same; tiles and bricks (12, 13) likewise
// carry their angle, block sizes and gaps as the dashed sides of their
// blocks. The other patterns' definition
// lines follow the unit (a pattern in millimetres under inch boundaries
// would be 25.4 times too coarse to show) but not the scale, since they
// describe the pattern, not the drawing.
#include "exchange/dxfout/dxf_exporter.h"

#include "entities/draw/draw_fill.h"
#include "entities/fill.h"
#include "exchange/dxfout/dxf_writer.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

std::u16string DashText(double value)
{
    char buf[64];
    snprintfC(buf, sizeof buf, "%.10f", value);
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// A definition line given in millimetres, written in output units u.
tagDXFPATTERNLINE Line(double u, double angle, double baseX, double baseY, double offsetX,
                       double offsetY, std::initializer_list<double> dashes = {})
{
    tagDXFPATTERNLINE line;
    line.angle = angle;
    line.baseX = u * baseX;
    line.baseY = u * baseY;
    line.offsetX = u * offsetX;
    line.offsetY = u * offsetY;
    for (double d : dashes)
        line.dashes.push_back(DashText(u * d));
    return line;
}

// AR-SAND: angle, base x and y, offset x and y, six dashes; all but the
// angle in eighths of a millimetre.
constexpr double kSand[4][11] = {
    {37.5, 0, 0, -0.2, 6.115, 0, -4.826, 0, -5.3975, 0, -5.159375},
    {7.5, 0, 0, 3.81, 5.6515, 0, -3.1115, 0, -5.3975, 0, -5.159375},
    {-32.5, -0.3175, 0, 7.747, 3.6195, 0, -4.2545, 0, -4.826, 0, -3.0734},
    {-37.5, -0.3175, 0, 7.4549, 2.5273, 0, -2.286, 0, -4.826, 0, -2.8702},
};
constexpr double kSandUnit = 0.125;

// AR-CONC: angle, base x and y, an offset in the line's own frame and
// dashes (two, or six for the last four lines); lengths in two thirds of
// a millimetre.
struct ConcreteLine {
    double angle, baseX, baseY, dx, dy;
    int dashCount;
    double dashes[6];
};
constexpr ConcreteLine kConcrete[13] = {
    {50, 0, 0, 15.7344, -22.47105, 2, {2.8575, -31.4325}},
    {355, 0, 0, -7.1628, 24.0354, 2, {2.2860, -25.1460}},
    {100.4514, 2.2773, -0.1993, 24.6761, 18.7101, 2, {2.9060, -31.9665}},
    {46.1842, 0, 1.5875, 23.6017, -33.7053, 2, {4.2863, -47.1488}},
    {96.6356, 3.4149, 0.8888, 37.0134, 28.0652, 2, {4.3590, -47.9498}},
    {351.1842, 0, 1.5875, -10.7442, 36.0531, 2, {3.4290, -37.7190}},
    {21, 1.5875, 1.5875, 15.2388, 30.1052, 2, {2.2860, -25.1460}},
    {326, 1.5875, 1.5875, 0.8548, 34.9567, 2, {1.9050, -20.9550}},
    {71.4514, 3.1750, 3.5255, 27.3329, 12.6302, 2, {2.0002, -22.0027}},
    {37.5, 0, 0, 0.3937, 14.1198, 6, {0, -19.4468, 0, -21.4000, 0, -20.4787}},
    {7.5, 0, 0, 7.4791, 10.7327, 6, {0, -12.5697, 0, -21.4000, 0, -20.4787}},
    {-32.5, -7.7849, 0, 15.2527, 6.7564, 6, {0, -16.7742, 0, -19.2893, 0, -12.1755}},
    {-42.5, -7.7849, 0, 14.6731, 4.6072, 6, {0, -9.0200, 0, -19.2893, 0, -11.3693}},
};
constexpr double kConcreteUnit = 1.5;

std::vector<tagDXFPATTERNLINE> SandLines(double u)
{
    std::vector<tagDXFPATTERNLINE> lines;
    for (const auto& v : kSand) {
        const double k = kSandUnit;
        lines.push_back(Line(u, v[0], v[1] * k, v[2] * k, v[3] * k, v[4] * k,
                             {v[5] * k, v[6] * k, v[7] * k, v[8] * k, v[9] * k, v[10] * k}));
    }
    return lines;
}

std::vector<tagDXFPATTERNLINE> ConcreteLines(double u)
{
    std::vector<tagDXFPATTERNLINE> lines;
    for (const ConcreteLine& c : kConcrete) {
        const double k = kConcreteUnit;
        // The table's offset lies in the line's own frame; the record's
        // lies in the drawing's.
        const double r = std::hypot(c.dx, c.dy) * k;
        const double phi = std::atan2(c.dy, c.dx);
        const double a = c.angle * kPi / 180 + phi;
        tagDXFPATTERNLINE line =
            Line(u, c.angle, c.baseX * k, c.baseY * k, r * std::cos(a), r * std::sin(a));
        for (int i = 0; i < c.dashCount; ++i)
            line.dashes.push_back(DashText(u * c.dashes[i] * k));
        lines.push_back(std::move(line));
    }
    return lines;
}

// Name, solid flag, scale and definition lines of a pattern code, the lines
// in output units u.
void SetPattern(tagDXFHATCH& r, int32_t code, double u)
{
    constexpr double d = 6.735192090801862, e = 6.735192090801865;
    constexpr double earth = 19.04999999999998, earthDash = 19.04999999999999;
    constexpr double brick = 38.09999999999998;
    switch (code) {
    case 0:
    case 15:
        r.patternName = u"SOLID";
        r.solid = 1;
        r.patternScale = 0;
        return;
    case 1:
    case 9:
    case 10:
    case 11:
        r.patternName = u"ANSI31";
        r.patternScale = 3.0;
        r.patternLines = {Line(u, 45, 0, 0, -6.735192090801863, e)};
        return;
    case 2:
        r.patternName = u"ANSI37";
        r.patternScale = 3.0;
        r.patternLines = {Line(u, 45, 0, 0, -d, e), Line(u, 135, 0, 0, -d, -e)};
        return;
    case 3: {
        constexpr double o = 20.20557627240559;
        r.patternName = u"ANSI32";
        r.patternScale = 3.0;
        r.patternLines = {Line(u, 45, 0, 0, -o, o), Line(u, 45, 13.47039, 0, -o, o)};
        return;
    }
    case 4:
    case 5:
        r.patternName = u"AR-SAND";
        r.patternScale = 8.0;
        r.patternLines = SandLines(u);
        return;
    case 6:
    case 7:
        r.patternName = u"AR-CONC";
        r.patternScale = 2.0 / 3.0;
        r.patternLines = ConcreteLines(u);
        return;
    case 8: {
        r.patternName = u"EARTH";
        r.patternScale = 3.0;
        const std::initializer_list<double> dashes = {earthDash, -earthDash};
        for (double y : {0.0, 7.14375, 14.2875})
            r.patternLines.push_back(Line(u, 0, 0, y, earth, earth, dashes));
        for (double x : {2.381249999999999, 9.524999999999997, 16.66875})
            r.patternLines.push_back(Line(u, 90, x, 16.66875, -earth, earth, dashes));
        return;
    }
    case 12:
        r.patternName = u"GRATE";
        r.patternScale = 3.0;
        r.patternLines = {Line(u, 0, 0, 0, 0, 2.381249999999999),
                          Line(u, 90, 0, 0, -9.52499999999999, 6e-16)};
        return;
    case 13:
        r.patternName = u"BRICK";
        r.patternScale = 3.0;
        r.patternLines = {Line(u, 0, 0, 0, 0, earth),
                          Line(u, 90, 0, 0, -brick, 2e-15, {earth, -earth}),
                          Line(u, 90, earth, 0, -brick, 2.3e-15, {-earth, earth})};
        return;
    case 14: {
        constexpr double o = 40.41115254481119;
        r.patternName = u"ANSI34";
        r.patternScale = 3.0;
        for (double x : {0.0, 13.47039, 26.94078, 40.4112})
            r.patternLines.push_back(Line(u, 45, x, 0, -o, o));
        return;
    }
    default:
        r.patternName.clear();
        r.solid = 0;
        r.patternScale = 0;
        return;
    }
}

// The fill's own parameter i (0 past its count), as the screen reads it.
double Param(const CKRVFillSub& b, size_t i)
{
    return i < b.params.size() ? b.params[i] : 0.0;
}

// The families of parallel lines the screen draws for a line fill (codes
// 1, 2, 3 and 14): each at its angle (degrees, the sheet's counter-
// clockwise, which the output's y-up frame keeps), through the corner of
// the fill's box the screen starts from, shifted `phase` mm across, one
// every `period` mm.
struct LineFamily {
    double angle, phase, period;
};

std::vector<LineFamily> LineFamilies(const CKRVFillSub& b)
{
    const int32_t code = b.patternType;
    if (code == 1)
        return {{Param(b, 0), 0, FillSafeSpacing(Param(b, 1))}};
    if (code == 2)
        return {{Param(b, 0), 0, FillSafeSpacing(Param(b, 2))},
                {Param(b, 1), 0, FillSafeSpacing(Param(b, 3))}};
    // Alternating spacings: lines at sp, sp + gap, 2 sp + gap ... from the
    // corner, two families a period sp + gap apart; three spacings (sp,
    // gap, gap) make three.
    const double sp = FillSafeSpacing(Param(b, 1)), gap = FillSafeSpacing(Param(b, 2));
    if (code == 3)
        return {{Param(b, 0), 0, sp + gap}, {Param(b, 0), sp, sp + gap}};
    if (code == 14)
        return {{Param(b, 0), 0, sp + 2 * gap},
                {Param(b, 0), sp, sp + 2 * gap},
                {Param(b, 0), sp + gap, sp + 2 * gap}};
    return {};
}

// The standard pattern each line fill is named by and the spacing (mm) of
// its definition at scale 1, its lines at 45°.
struct NamedLines {
    const char16_t* name;
    double period;
};
NamedLines NameOfLines(int32_t code)
{
    switch (code) {
    case 2: return {u"ANSI37", 3.175};
    case 3: return {u"ANSI32", 9.525};
    case 14: return {u"ANSI34", 19.05};
    default: return {u"ANSI31", 3.175};
    }
}

// One family of dashed lines on the sheet (mm, y down): its direction in
// the output's degrees, a point the first line passes where its dashes
// start, the step to the next line, and the dashes (dash > 0, gap < 0;
// none for a solid line).
struct DashedFamily {
    double angle;
    tagDVT2D base, step;
    std::vector<double> dashes;
};

// The outlines of the tiles (code 12) or bricks (13, every other row
// shifted by half a block) the screen draws over the box: a grid turned
// by the angle about the box's centre, blocks `wide` × `high` one every
// `du` along and `dv` across, from the corner the screen starts at. Each
// side of the blocks is a family of dashed lines. None for sizes the
// screen would not draw as blocks.
std::vector<DashedFamily> BlockFamilies(const CKRVFillSub& b, const DBox& box)
{
    const bool bricks = b.patternType == 13;
    const double angle = Param(b, 0), high = Param(b, 1), wide = Param(b, 2);
    const double gapAlong = Param(b, 3), gapAcross = Param(b, 4);
    if (!std::isfinite(angle) || !(high > 0) || !(wide > 0) || !(gapAlong >= 0) ||
        !(gapAcross >= 0) || !std::isfinite(high + wide + gapAlong + gapAcross))
        return {};
    // The screen's grid frame: u along the angle, v across it.
    const double a = std::fmod(angle, 360.0) * kPi / 180;
    const double cs = std::cos(a), sn = std::sin(a);
    const tagDVT2D c{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
    const double bw = box.maxX - box.minX, bh = box.maxY - box.minY;
    const double w = bw * std::fabs(cs) + bh * std::fabs(sn) + (bricks ? wide : 0);
    const double h = bw * std::fabs(sn) + bh * std::fabs(cs);
    const tagDVT2D U{cs, -sn}, V{sn, cs};
    auto at = [&](double u, double v) { return c + u * U + v * V; };
    const double du = FillSafeSpacing(wide + gapAlong), dv = FillSafeSpacing(high + gapAcross);
    const double u0 = -w / 2, v0 = -h / 2;
    const double along = std::fmod(angle, 360.0), across = along - 90;
    auto dashes = [](double dash, double period) {
        return period > dash ? std::vector<double>{dash, -(period - dash)} : std::vector<double>{};
    };
    std::vector<DashedFamily> families;
    // Rows: each row's lower and upper sides; bricks repeat every two rows.
    const int rowKinds = bricks ? 2 : 1;
    for (int row = 0; row < rowKinds; ++row) {
        const double shift = row == 1 ? wide / 2 : 0, v = v0 + row * dv;
        for (double side : {0.0, high})
            families.push_back(
                {along, at(u0 + shift, v + side), rowKinds * dv * V, dashes(wide, du)});
        // The blocks' ends: a side every du along, one block high every
        // row of this kind.
        for (double end : {0.0, wide})
            families.push_back(
                {across, at(u0 + shift + end, v), du * U, dashes(high, rowKinds * dv)});
    }
    return families;
}

} // namespace

void DxfExporter::SetLinePattern(tagDXFHATCH& r, const CKRVFillSub& boundary, const DBox& box) const
{
    const double length = ToOutputLength(1.0);
    if (boundary.patternType == 12 || boundary.patternType == 13) {
        const std::vector<DashedFamily> families = BlockFamilies(boundary, box);
        if (families.empty())
            return;
        r.patternLines.clear();
        for (const DashedFamily& f : families) {
            const tagDXFPOINT3 base = ToOutput(f.base);
            tagDXFPATTERNLINE line;
            line.angle = f.angle;
            line.baseX = base.x;
            line.baseY = base.y;
            // The step in the output's frame (y up).
            line.offsetX = f.step.x * length;
            line.offsetY = -f.step.y * length;
            for (double d : f.dashes)
                line.dashes.push_back(DashText(d * length));
            r.patternLines.push_back(std::move(line));
        }
        r.patternAngle = families.front().angle;
        return;
    }
    const std::vector<LineFamily> families = LineFamilies(boundary);
    if (families.empty())
        return;
    r.patternLines.clear();
    for (const LineFamily& f : families) {
        const double deg = FillReduceHalfTurn(f.angle);
        const double a = deg * kPi / 180;
        // The screen's corner for this angle and its lines' normal on the
        // sheet (y down).
        const tagDVT2D corner =
            deg <= 90 ? tagDVT2D{box.maxX, box.maxY} : tagDVT2D{box.maxX, box.minY};
        const tagDVT2D normal{std::sin(a), std::cos(a)};
        const tagDXFPOINT3 base = ToOutput(corner - f.phase * normal);
        tagDXFPATTERNLINE line;
        line.angle = deg;
        line.baseX = base.x;
        line.baseY = base.y;
        // Across the lines in the output's frame (y up).
        line.offsetX = -std::sin(a) * f.period * length;
        line.offsetY = std::cos(a) * f.period * length;
        r.patternLines.push_back(std::move(line));
    }
    // Name, angle and scale of the standard pattern that shows the same to
    // a reader that draws by name: its lines turned to the first family's
    // angle and spread to its period.
    const NamedLines named = NameOfLines(boundary.patternType);
    r.patternName = named.name;
    r.solid = 0;
    r.patternAngle = FillReduceHalfTurn(families.front().angle) - 45;
    r.patternScale = families.front().period * length / (named.period * UnitFactor());
}

bool DxfExporter::WriteHatch(const CKRsVt& fill, const std::u16string& block)
{
    const auto& boundaries = static_cast<const CKRVFill&>(fill).boundaries;
    if (boundaries.empty())
        return false;
    tagDXFHATCH r;
    AssignLayer(r);
    SetPattern(r, boundaries.front()->patternType, UnitFactor());
    for (const auto& boundary : boundaries) {
        const std::vector<tagDVT2D>& points = boundary->vertices;
        if (points.empty())
            continue; // nothing to bound
        tagDXFHATCHLOOP loop;
        loop.flags = 1;
        // Consecutive points, then the edge that closes the loop.
        for (size_t i = 0; i < points.size(); ++i) {
            const tagDXFPOINT3 a = ToOutput(points[i]);
            const tagDXFPOINT3 b = ToOutput(points[(i + 1) % points.size()]);
            AddLineEdge(loop, a.x, a.y, b.x, b.y);
        }
        r.loops.push_back(std::move(loop));
    }
    r.patternType = 1;
    r.patternAngle = 0;
    r.patternDouble = 0;
    // Line fills carry their own angle and spacing: the pattern lines are
    // the lines the screen draws over the fill's box.
    const CKRVFillSub& first = *boundaries.front();
    DBox box = DBox::Empty();
    for (const auto& boundary : boundaries)
        for (tagDVT2D p : boundary->vertices)
            box.Add(p);
    if (box.minX <= box.maxX && box.minY <= box.maxY)
        SetLinePattern(r, first, box);
    if (WriteDxfEntity(block, r, odWriteDxfHatchData, odWriteDxfBlockHatchData) == 0)
        return false;
    // An R12 file draws the fill as pieces: one their limit would cut short
    // is left out of the file and named with the entities not written.
    if (odWriteDxfLastHatchCut())
        NoteUnwritten();
    return true;
}
