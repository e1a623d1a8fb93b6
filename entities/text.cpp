// Text (type 5): one or more lines (CR LF or U+E084 break them) drawn from
// an insertion point along a baseline direction. The font is an index into
// GlobalFontTable; the group maps it to the file's own table on writing.
#include "entities/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/font_table.h"
#include "entities/hit_test.h"
#include "entities/pick_helpers.h"
#include "entities/record_io.h"
#include "entities/vector_document.h"
#include "entities/vectorizer_fill.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "geometry/corners.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"
#include "geometry/segment_intersections.h"
#include "geometry/text_helpers.h"
#include "geometry/vectors.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"
#include "platform/recording_dc.h"

int CKRVText::Write(ByteStream& file, uint32_t v) const
{
    return WriteBody(file, v, fontIndex);
}

int CKRVText::WriteCommonPart(ByteStream& file, uint32_t v, int32_t position, int32_t font) const
{
    return WriteRecordHeader(file, v, position) ? WriteBody(file, v, font) : 0;
}

int CKRVText::WriteBody(ByteStream& file, uint32_t v, int32_t font) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(font);
    w.F64(textWidth);
    w.F64(height);
    w.Point(insert);
    w.Point(dir);
    return w.Ok() && WriteVersionedString(file, text, v);
}

int CKRVText::Read(ByteStream& file, uint32_t v)
{
    RecordReader r(file);
    r.U32(status);
    r.I32(fontIndex);
    r.F64(textWidth);
    r.F64(height);
    r.Point(insert);
    r.Point(dir);
    return r.Ok() && ReadVersionedString(file, text, v);
}

std::unique_ptr<CKRsVt> CKRVText::Clone() const
{
    auto copy = std::make_unique<CKRVText>();
    CopyCommonTo(*copy);
    copy->fontIndex = fontIndex;
    copy->textWidth = textWidth;
    copy->height = height;
    copy->squeeze = squeeze;
    copy->insert = insert;
    copy->dir = dir;
    copy->text = text;
    return copy;
}

int CKRVText::LineCount() const
{
    if (text.empty())
        return 0;
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            ++lines;
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (text[i] == 0xE084) {
            ++lines;
        }
    }
    return lines;
}

void CKRVText::GetTextBox(tagDVT2D corners[4]) const
{
    const double up = height * LineCount();
    const tagDVT2D normal{dir.y, -dir.x};
    corners[0] = insert;
    corners[1] = insert + textWidth * dir;
    corners[2] = corners[1] + up * normal;
    corners[3] = insert + up * normal;
}

int CKRVText::GetBoundingBox(DBox& box) const
{
    tagDVT2D corners[4];
    GetTextBox(corners);
    CalcPointsBox(4, corners, box);
    return 1;
}

void CKRVText::Scale(tagDVT2D b, double f)
{
    CKRsVt::Scale(b, f);
    textWidth *= f;
    height *= f;
}

void CKRVText::Rotate(tagDVT2D b, double c, double s)
{
    CKRsVt::Rotate(b, c, s);
    tagDVT2D u{dir.x * c + dir.y * s, dir.y * c - dir.x * s};
    double l = std::hypot(u.x, u.y);
    if (l > 0)
        dir = {u.x / l, u.y / l};
}

void CKRVText::Mirror(int mode, const int32_t* page, tagDVT2D m)
{
    // The text stays readable: the far end of the baseline, mirrored,
    // becomes the new insertion point.
    const tagDVT2D far = insert + textWidth * dir;
    if (MirrorsX(mode)) {
        if (mode == 0 && !page)
            return;
        double k = mode == 0 ? page[0] * 0.5 : m.x;
        insert = {2 * k - far.x, far.y};
        dir = {dir.x, -dir.y};
    } else if (MirrorsY(mode)) {
        if (mode == 1 && !page)
            return;
        double k = mode == 1 ? page[1] * 0.5 : m.y;
        insert = {far.x, 2 * k - far.y};
        dir = {-dir.x, dir.y};
    }
}

// Text: hit anywhere inside its box, never near it.

int CKRVText::DistanceTo(tagDVT2D p, double, int32_t& part, double& dist2) const
{
    tagDVT2D c[4];
    GetTextBox(c);
    if (!IsPointInTriangle(c[0], c[1], c[2], p) && !IsPointInTriangle(c[2], c[3], c[0], p))
        return 0;
    part = 0;
    dist2 = 0;
    return 1;
}

int CKRVText::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    DBox b;
    GetBoundingBox(b);
    if (InBox(b, p) || InBox(b, q))
        return 1;
    const tagDVT2D c[4] = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    return ChainCrosses(p, q, c, 4, true);
}

namespace {

constexpr int32_t kMaxTextHeight = 1 << 20;

// The font of a text for a height in device units.
LogFont TextFont(int32_t fontIndex, int32_t height, tagDVT2D dir)
{
    LogFont font;
    MakeLogFont(fontIndex, height, dir.x, dir.y, font);
    return font;
}

} // namespace

int CKRVText::Draw(CKDrawContext& ctx)
{
    const Rop2 previousRop = ctx.dc ? ctx.dc->rop2() : Rop2::CopyPen;
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    DeviceContext& dc = *ctx.dc;
    if (ctx.GhostDrawState.active) {
        // The ghost of a text is its box; Begin set the ghost mix mode.
        DBox b;
        GetBoundingBox(b);
        const tagDVT2D corners[5] = {{b.minX, b.minY},
                                     {b.maxX, b.minY},
                                     {b.maxX, b.maxY},
                                     {b.minX, b.maxY},
                                     {b.minX, b.minY}};
        DcPoint pts[5];
        for (int i = 0; i < 5; ++i)
            pts[i] = ctx.ToDevice(GhostTransform(ctx, corners[i]));
        dc.polyline(pts);
        dc.setRop2(previousRop);
        return 1;
    }
    const int32_t h = TruncToInt(ctx.scaleX * height + 0.5);
    // A text a million device units tall cannot be seen whole on any
    // device; such heights come only from damaged files, and their glyph
    // metrics would leave the integer range.
    if (h > kMaxTextHeight) {
        EndEntityDraw(*this, ctx);
        return 1;
    }
    DrawTextFitted(dc, text, ctx.ToDevice(insert), dir, TextFont(fontIndex, h, dir), h);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVText::MeasureText(DeviceContext& dc, int32_t deviceHeight, DcSize& size) const
{
    return MeasureTextRuns(dc, text, TextFont(fontIndex, deviceHeight, dir), size);
}

namespace {

// A value as "%.6f" prints it, as the measured sizes are kept.
double roundSixDecimals(double value)
{
    char buffer[64];
    snprintfC(buffer, sizeof buffer, "%.6f", value);
    return strtodC(buffer, nullptr);
}

} // namespace

// The recognizer's position is the top left of the character cells; the
// insertion point sits on the baseline, so it moves by fractions of the
// measured height in the text's own frame (a ninth-ish left margin of the
// glyph cell, a sixth down to the baseline).
int CKRVText::InitText(CKRsVtGrp*, const LogFont& font, std::u16string_view string,
                       const double* position, const VectorizerScale& pixelsPerMm)
{
    std::unique_ptr<DeviceContext> dc = createScreenContext();
    SetStatus(0);
    text.assign(string);
    insert = {position[0] / pixelsPerMm.x, position[1] / pixelsPerMm.y};
    const double a = font.escapement * kPi / 1800.0;
    dir = RotateVector({1.0, 0.0}, -a);
    fontIndex = FindOrAddFont(font);
    const VectorDocumentServices* doc = ActiveVectorDocument();
    const double resolution = doc ? doc->Resolution() : Options().DefaultDpi;
    const double p = resolution / 25.399999;
    DcSize size;
    if (dc)
        (void)MeasureText(*dc, std::abs(font.height), size);
    textWidth = roundSixDecimals(size.cx / p);
    height = roundSixDecimals(size.cy / p);
    if (!putOnActiveLayer(*this))
        return 0;
    tagDVT2D own = RotateVector(insert, a);
    own.x -= height / 11.0;
    own.y += height / 6.0;
    insert = RotateVector(own, -a);
    return 1;
}
