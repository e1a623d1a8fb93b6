// The survey grid: its lines, crossings and numbered labels on the sheet,
// and the survey overlay that shows them with the frame's origin mark.
//
//   CFsDoc::BuildSurveyGrid    the three caches and the grid points
//   CFsDoc::DrawSurveyOverlay  origin mark, labels, grid lines
//   CFsDoc::DrawSurveyLabels   the label numbers beside their crossings
//
// Method. The grid is laid out in frame coordinates (survey_frame.h), where
// its lines are axis-parallel: x = k·Dx and y = m·Dy, Dx and Dy the
// spacings in sheet mm (metres · 1000 · num / den). The sheet's corners
// taken into the frame give the box the lines are stepped over; each line
// is cut where it meets the sheet's edges, and each crossing inside the
// sheet becomes a label, numbered by rows from the top of the sheet.
//
// Limits. Spacings are whole metres, so a spacing or scale of 0 or less
// (Dx or Dy not a positive number) would step forever; such a grid is
// refused. So is a grid too dense to be of use that would still take
// astronomically many steps (more than kMaxLinesPerAxis lines across the
// box, or more than kMaxCrossings crossings): the caches are then emptied,
// not filled with a grid of some other spacing.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/survey_frame.h"
#include "document/view_helpers.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "geometry/lines.h"
#include "geometry/units.h"

namespace {

constexpr int64_t kMaxLinesPerAxis = 10000;
constexpr int64_t kMaxCrossings = 1000000;
constexpr double kLineOverhang = 30; // mm past the box, so edges are met

// Pen and colour entry of the survey marks.
constexpr int kSurveyPen = 2;

// The grid spacing on the sheet in mm; 0 when it is not a positive number.
double sheetSpacing(int32_t metres, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return 0;
    const double d = RoundTo6(double(metres) * 1000) * numerator / denominator;
    return std::isfinite(d) && d > 0 ? d : 0;
}

// The steps k with lo ≤ k·d ≤ hi, as the closed range [first, last]
// (empty when first > last).
struct StepRange {
    int64_t first = 0;
    int64_t last = -1;
    int64_t Count() const { return last >= first ? last - first + 1 : 0; }
};

// None when the range cannot be counted in 64 bits.
std::optional<StepRange> stepsWithin(double lo, double hi, double d)
{
    const double a = std::ceil(lo / d), b = std::floor(hi / d);
    if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a) > 1e15 || std::fabs(b) > 1e15)
        return std::nullopt;
    StepRange r{int64_t(a), int64_t(b)};
    // The quotients may round across a bound; the products decide.
    while (double(r.first - 1) * d >= lo)
        --r.first;
    while (double(r.first) * d < lo)
        ++r.first;
    while (double(r.last + 1) * d <= hi)
        ++r.last;
    while (double(r.last) * d > hi)
        --r.last;
    return r;
}

// Grid-line steps in their stepping order: 0, −1, −2, … down to the box,
// then 1, 2, … up to it; only those inside the box.
template <class F>
void forEachLineStep(const StepRange& r, F&& f)
{
    for (int64_t k = std::min<int64_t>(0, r.last); k >= r.first; --k)
        f(k);
    for (int64_t k = std::max<int64_t>(1, r.first); k <= r.last; ++k)
        f(k);
}

// Crossing steps: 0, 1, 2, … up to the box, then −1, −2, … down to it.
template <class F>
void forEachCrossingStep(const StepRange& r, F&& f)
{
    for (int64_t k = std::max<int64_t>(0, r.first); k <= r.last; ++k)
        f(k);
    for (int64_t k = std::min<int64_t>(-1, r.last); k >= r.first; --k)
        f(k);
}

// The segment of the line a–b that the sheet's edges cut out: the first
// two crossings of the edges (in corner order) whose coordinate `along`
// (0 x, 1 y) lies within [lo, hi]; with only one, from it to the farther
// of lo and hi. False when no edge is met there.
bool cutBySheet(const tagDVT2D (&corners)[4], tagDVT2D a, tagDVT2D b, int along, double lo,
                double hi, SurveyGridLine& out)
{
    tagDVT2D hits[2];
    int count = 0;
    for (int i = 0; i < 4 && count < 2; ++i) {
        tagDVT2D x;
        if (IntersectLines(a, b, corners[i], corners[(i + 1) % 4], x) == 0)
            continue;
        const double v = along == 0 ? x.x : x.y;
        if (v >= lo && v <= hi)
            hits[count++] = x;
    }
    if (count == 0)
        return false;
    if (count == 1) {
        hits[1] = hits[0];
        const double v = along == 0 ? hits[0].x : hits[0].y;
        const double far = std::fabs(lo - v) > std::fabs(hi - v) ? lo : hi;
        (along == 0 ? hits[1].x : hits[1].y) = far;
    }
    out = {hits[0], hits[1]};
    return true;
}

// Survey metres of a frame coordinate: den / num · mm / 1000, rounded to
// six decimals and truncated toward zero.
int32_t surveyMetres(int32_t origin, double frame, int32_t numerator, int32_t denominator)
{
    const double metres = RoundTo6(double(denominator) / double(numerator) * frame / 1000);
    return origin + static_cast<int32_t>(std::clamp(metres, -2.0e9, 2.0e9));
}

} // namespace

void CFsDoc::BuildSurveyGrid()
{
    surveyGridLines.clear();
    surveyCrossings.clear();
    surveyLabels.clear();
    gridPoints.clear();

    // The sheet is the active layer's image, which is the engine's current
    // layer whenever the view shows this document.
    double width = 0, height = 0;
    if (HasLayerTable()) {
        MakeEngineLayerCurrent(activeLayer);
        const reditLayerStatus s = CurrentLayerStatus();
        width = pixelsPerMmX > 0 ? s.imageWidth / pixelsPerMmX : 0;
        height = pixelsPerMmY > 0 ? s.imageHeight / pixelsPerMmY : 0;
    }
    const double dx = sheetSpacing(survey.gridX, scaleNumerator, scaleDenominator);
    const double dy = sheetSpacing(survey.gridY, scaleNumerator, scaleDenominator);

    const tagDVT2D sheet[4] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    tagDVT2D corners[4];
    DBox box = DBox::Empty();
    for (int i = 0; i < 4; ++i) {
        corners[i] = ToRotatedFrame(survey, sheet[i]);
        box.Add(corners[i]);
    }

    std::optional<StepRange> columns, rows;
    if (dx > 0 && dy > 0) {
        columns = stepsWithin(box.minX, box.maxX, dx);
        rows = stepsWithin(box.minY, box.maxY, dy);
    }
    if (!columns || !rows || columns->Count() > kMaxLinesPerAxis ||
        rows->Count() > kMaxLinesPerAxis || columns->Count() * rows->Count() > kMaxCrossings) {
        survey.gridShown = 0;
        documentFrame().UpdateAllViews(*this, 0, nullptr);
        return;
    }

    SurveyGridLine line;
    forEachLineStep(*columns, [&](int64_t k) {
        const double x = double(k) * dx;
        if (cutBySheet(corners, {x, box.minY - kLineOverhang}, {x, box.maxY + kLineOverhang}, 1,
                       box.minY, box.maxY, line))
            surveyGridLines.push_back(line);
    });
    forEachLineStep(*rows, [&](int64_t m) {
        const double y = double(m) * dy;
        if (cutBySheet(corners, {box.minX - kLineOverhang, y}, {box.maxX + kLineOverhang, y}, 0,
                       box.minX, box.maxX, line))
            surveyGridLines.push_back(line);
    });

    forEachCrossingStep(*columns, [&](int64_t k) {
        forEachCrossingStep(*rows, [&](int64_t m) {
            SurveyCrossing c;
            c.frame = {double(k) * dx, double(m) * dy};
            c.drawing = FromRotatedFrame(survey, c.frame);
            surveyCrossings.push_back(c);
        });
    });
    std::stable_sort(surveyCrossings.begin(), surveyCrossings.end(),
                     [](const SurveyCrossing& a, const SurveyCrossing& b) {
                         if (a.drawing.y != b.drawing.y)
                             return a.drawing.y < b.drawing.y;
                         return a.drawing.x < b.drawing.x;
                     });
    const auto inside = [&](const SurveyCrossing& c) {
        return c.drawing.x > 0 && c.drawing.x < width && c.drawing.y > 0 && c.drawing.y < height;
    };
    const auto rest = std::stable_partition(surveyCrossings.begin(), surveyCrossings.end(), inside);

    surveyLabels.reserve(size_t(rest - surveyCrossings.begin()));
    gridPoints.reserve(surveyLabels.capacity());
    for (auto c = surveyCrossings.begin(); c != rest; ++c) {
        c->kept = 1;
        SurveyLabel label;
        label.number = static_cast<int32_t>(surveyLabels.size()) + 1;
        label.frame = c->frame;
        label.drawing = c->drawing;
        label.surveyX = surveyMetres(survey.originX, c->frame.x, scaleNumerator, scaleDenominator);
        label.surveyY = surveyMetres(survey.originY, c->frame.y, scaleNumerator, scaleDenominator);
        surveyLabels.push_back(label);

        GridPoint point;
        point.number = label.number;
        point.target = label.drawing;
        point.grid[0] = label.surveyX;
        point.grid[1] = label.surveyY;
        point.grid[2] = label.number;
        gridPoints.push_back(point);
    }

    survey.gridShown = 1;
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

void CFsDoc::DrawSurveyOverlay(CKDrawContext& ctx)
{
    if (!ctx.dc)
        return;
    DeviceContext& dc = *ctx.dc;
    const Pen pen = Pen::solid(Options().PenColorTable[kSurveyPen], 1);

    // The origin mark: an x arrow with an X and a y arrow with a Y, drawn
    // for a flipped frame (y up the sheet); unflipped its y offsets turn
    // over, so that the y arrow points down the sheet.
    static constexpr DcPoint kMark[21] = {
        {-10, 10}, {70, 10},  {70, 20}, {86, 0},   {70, -20},  {70, -10},  {-10, -10},
        {62, 6},   {74, -6},  {62, -6}, {74, 6},   {-10, -70}, {-20, -70}, {0, -86},
        {20, -70}, {10, -70}, {10, 10}, {-6, -74}, {0, -70},   {6, -74},   {0, -62}};
    const tagDVT2D offset{survey.offsetX, survey.offsetY};
    DcPoint origin;
    ctx.DrawingToLogical(1, &offset, &origin);
    const double a = survey.rotation;
    const double c = std::cos(a), s = std::sin(a);
    std::array<DcPoint, 21> mark;
    for (size_t i = 0; i < mark.size(); ++i) {
        const double px = kMark[i].x;
        const double py = survey.flip == 1 ? kMark[i].y : -kMark[i].y;
        if (a == 0) {
            mark[i] = {origin.x + int32_t(px), origin.y + int32_t(py)};
        } else {
            mark[i] = {TruncToInt(px * c - py * s + origin.x),
                       TruncToInt(px * s + py * c + origin.y)};
        }
    }
    DrawMarkerFigure(dc, mark, pen);

    if (survey.gridShown == 0)
        return;
    DrawSurveyLabels(ctx);
    const Pen previousPen = dc.selectPen(pen);
    const Rop2 previousRop = dc.setRop2(Rop2::CopyPen);
    for (const SurveyGridLine& line : surveyGridLines) {
        const tagDVT2D ends[2] = {FromRotatedFrame(survey, line.from),
                                  FromRotatedFrame(survey, line.to)};
        DcPoint p[2];
        ctx.DrawingToLogical(2, ends, p);
        (void)dc.moveTo(p[0].x, p[0].y);
        (void)dc.lineTo(p[1].x, p[1].y);
    }
    (void)dc.setRop2(previousRop);
    (void)dc.selectPen(previousPen);
}

void CFsDoc::DrawSurveyLabels(CKDrawContext& ctx)
{
    if (surveyLabels.empty() || !ctx.dc)
        return;
    DeviceContext& dc = *ctx.dc;
    LogFont font;
    font.height = 14;
    font.weight = 400;
    font.charSet = 128;         // Shift-JIS
    font.pitchAndFamily = 0x31; // fixed pitch, modern family
    font.setFaceName(u"ＭＳ ゴシック");
    const LogFont previousFont = dc.selectFont(font);
    const BkMode previousMode = dc.setBkMode(BkMode::Transparent);
    const Color previousColor = dc.setTextColor(Options().PenColorTable[kSurveyPen]);
    const uint32_t previousAlign = dc.setTextAlign(TextAlign::Left | TextAlign::Top);
    for (const SurveyLabel& label : surveyLabels) {
        if (label.shown != 1)
            continue;
        const std::string digits = std::to_string(label.number); // "%d"
        // Two device pixels right of and below the crossing, whatever the
        // context's mapping.
        DcPoint at = dc.logicalToDevice(ctx.ToDevice(label.drawing));
        at = dc.deviceToLogical({at.x + 2, at.y + 2});
        (void)dc.textOut(at.x, at.y, std::u16string(digits.begin(), digits.end()));
    }
    (void)dc.setTextAlign(previousAlign);
    (void)dc.setTextColor(previousColor);
    (void)dc.setBkMode(previousMode);
    (void)dc.selectFont(previousFont);
}
