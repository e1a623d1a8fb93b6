// Pen sketch (type 15): free-hand strokes drawn with one pen kind (0 plain,
// 1 textured, 2 marker) and one pen width. Documents older than the
// current stamp cannot hold it; the document writer burns it into raster.
#include "entities/pen_sketch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_fill.h"
#include "entities/draw/draw_text.h"
#include "entities/hit_test.h"
#include "entities/line.h"
#include "entities/record_io.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "geometry/corners.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"
#include "geometry/segment_intersections.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

int32_t CKRVPenSketch::GetFileSize() const
{
    int64_t size = 20;
    for (const auto& s : strokes)
        size += 4 + 16 * static_cast<int64_t>(s.size());
    return static_cast<int32_t>(size);
}

int CKRVPenSketch::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.U32(status);
    w.I32(penKind);
    w.F32(penWidth);
    w.I32(StrokeCount());
    for (const auto& s : strokes) {
        w.I32(static_cast<int32_t>(s.size()));
        w.Points(s.data(), static_cast<int64_t>(s.size()));
    }
    return w.Ok();
}

int CKRVPenSketch::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    int32_t count = 0;
    r.U32(status);
    r.U32(status);
    r.I32(penKind);
    r.F32(penWidth);
    // Each stroke takes at least its 4-byte count.
    if (!r.Count(count, 4))
        return 0;
    std::vector<std::vector<tagDVT2D>> read(static_cast<size_t>(count));
    for (auto& s : read) {
        int32_t m = 0;
        if (!r.Count(m, 16))
            return 0;
        s.resize(static_cast<size_t>(m));
        r.Points(s.data(), m);
        if (!r.Ok())
            return 0;
    }
    strokes = std::move(read);
    return 1;
}

std::unique_ptr<CKRsVt> CKRVPenSketch::Clone() const
{
    auto copy = std::make_unique<CKRVPenSketch>();
    CopyCommonTo(*copy);
    static_cast<tagPENSKETCH&>(*copy) = *this;
    return copy;
}

void CKRVPenSketch::RefreshBox(DBox& out) const
{
    DBox b = DBox::Empty();
    for (const auto& s : strokes)
        for (const auto& p : s)
            b.Add(p);
    if (b.minX <= b.maxX) {
        const double h = penWidth / 2.0;
        b = {b.minX - h, b.minY - h, b.maxX + h, b.maxY + h};
    }
    out = b;
}

int CKRVPenSketch::GetBoundingBox(DBox& out) const
{
    RefreshBox(out);
    return 1;
}

int CKRVPenSketch::ReserveStrokes(int32_t n)
{
    if (n > StrokeCount())
        strokes.resize(static_cast<size_t>(n));
    return 1;
}

int CKRVPenSketch::SetStrokePoints(int32_t i, int32_t count, const tagDVT2D* points)
{
    if (i < 0 || i >= StrokeCount())
        return 0;
    if (count >= 0 && points)
        strokes[static_cast<size_t>(i)].assign(points, points + count);
    else
        strokes[static_cast<size_t>(i)].clear();
    return 1;
}

// Pen sketch: strokes are found with the looser trace tolerance.

int CKRVPenSketch::DistanceTo(tagDVT2D p, double, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, TraceTolerance))
        return 0;
    bool measured = false;
    double best = 0;
    for (const auto& stroke : strokes) {
        if (stroke.size() < 2)
            continue;
        int index;
        double d;
        if (!FindNearestSegment(static_cast<int>(stroke.size()), stroke.data(), sizeof(tagDVT2D), p,
                                index, d))
            continue;
        part = index;
        if (!measured || d < best)
            best = d;
        measured = true;
    }
    if (!measured)
        return 0;
    dist2 = best;
    return 1;
}

int CKRVPenSketch::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    const MxSegment s{p.x, p.y, q.x, q.y};
    for (const auto& stroke : strokes) {
        if (stroke.empty())
            continue;
        tagDVT2D x[2];
        if (IntersectSegmentPolyline(x, s, static_cast<int>(stroke.size()), stroke.data(), 1) > 0)
            return 1;
        for (const tagDVT2D& point : stroke)
            if (IntersectSegmentCurve(x, s, point, penWidth / 2.0, 1) > 0)
                return 1;
    }
    return 0;
}

// Pen-sketch drawing: anti-aliased strokes through the device context's
// stroke call, with the pencil texture of kind 1 tinted per drawing.
namespace {

constexpr int32_t kTextureSize = 96;
constexpr uint8_t kMarkerAlpha = 0x6E;
constexpr uint32_t kTextureAlpha = 0xA0;

StrokeTexture MakePencilTexture()
{
    // Grey grain: fine noise over faint diagonal streaks, as graphite on
    // paper. Fixed, so every run tints the same texture.
    StrokeTexture t{kTextureSize, kTextureSize, {}};
    t.pixels.resize(size_t(kTextureSize) * kTextureSize);
    FillRandom rnd(1128);
    for (int32_t y = 0; y < kTextureSize; ++y) {
        for (int32_t x = 0; x < kTextureSize; ++x) {
            const int streak = ((x + 2 * y) % 12 < 3) ? 40 : 0;
            const int v = std::clamp(110 + rnd.Next() % 120 + streak, 0, 255);
            t.pixels[size_t(y) * kTextureSize + size_t(x)] =
                0xFF000000u | rgb(uint8_t(v), uint8_t(v), uint8_t(v));
        }
    }
    return t;
}

} // namespace

const StrokeTexture& LoadPenTexture()
{
    static const StrokeTexture texture = MakePencilTexture();
    return texture;
}

std::shared_ptr<const StrokeTexture> MakeTintedTextureBrush(bool plain, Color colour)
{
    const StrokeTexture& source = LoadPenTexture();
    auto tinted = std::make_shared<StrokeTexture>(source);
    for (uint32_t& px : tinted->pixels) {
        const double t = (0.2126 * redOf(px) + 0.7152 * greenOf(px) + 0.0722 * blueOf(px)) / 255.0;
        auto channel = [&](int c) {
            const int v = plain ? 255 - static_cast<int>((255 - c) * t) : static_cast<int>(c * t);
            return static_cast<uint8_t>(v);
        };
        px = (kTextureAlpha << 24) |
             rgb(channel(redOf(colour)), channel(greenOf(colour)), channel(blueOf(colour)));
    }
    return tinted;
}

void CKRVPenSketch::ToDevicePoints(const CKDrawContext& ctx, int32_t count, const tagDVT2D* points,
                                   DcPoint* out)
{
    for (int32_t i = 0; i < count; ++i) {
        const tagDVT2D d = ctx.ToDeviceDouble(points[i]);
        out[i] = {RoundHalfAway(d.x), RoundHalfAway(d.y)};
    }
}

void CKRVPenSketch::DrawStroke(const CKDrawContext& ctx, int32_t kind, int32_t width, Color colour,
                               int32_t count, const tagDVT2D* points)
{
    if (!ctx.dc || count < 2 || !points)
        return;
    std::vector<tagDVT2D> pts(points, points + count);
    float w = static_cast<float>(width);
    if (ctx.IsPrinting() && ctx.printerRatio > 0.0) {
        // The print path scales the view's context by the printer ratio.
        for (auto& p : pts)
            p = (1.0 / ctx.printerRatio) * p;
        w = static_cast<float>(w / ctx.printerRatio);
    }
    std::vector<DcPoint> device(pts.size());
    ToDevicePoints(ctx, count, pts.data(), device.data());
    // A dot: two points on one device point draw a one-unit diagonal.
    if (count == 2 && device[0] == device[1])
        device[1] = {device[1].x + 1, device[1].y + 1};

    StrokeStyle style;
    style.width = w;
    style.color = colour;
    switch (kind & 0xFF) {
    case 1: {
        const bool plain = Options().DrawColors.printColorMode == 0 || ctx.IsPrinting();
        style.texture = MakeTintedTextureBrush(plain, ctx.externalPen ? rgb(0, 0, 0) : colour);
        break;
    }
    case 2:
        style.alpha = ctx.externalPen ? 0xFF : kMarkerAlpha;
        style.join = StrokeJoin::Bevel;
        style.cap = StrokeCap::Square;
        break;
    default: break;
    }
    ctx.dc->strokePolyline(device, style);
}

int CKRVPenSketch::Draw(CKDrawContext& ctx)
{
    if (!ctx.dc)
        return 1;
    int32_t w = static_cast<uint16_t>(TruncToInt(penWidth * ctx.scaleX + 0.5));
    if (w == 0)
        w = 1;
    deviceWidth = w;
    const Color colour = GetDrawColor(ctx);
    if (ctx.GhostDrawState.active) {
        // The drag preview shows the strokes as plain lines.
        CKRVLine line;
        line.widthClass = 1;
        line.pen = static_cast<int32_t>(Options().PenColorTable[kEntrySelectionIndex]);
        for (const auto& stroke : strokes) {
            for (size_t k = 1; k < stroke.size(); ++k) {
                line.start = stroke[k - 1];
                line.end = stroke[k];
                line.Draw(ctx);
            }
        }
        return 1;
    }
    for (const auto& stroke : strokes)
        if (!stroke.empty())
            DrawStroke(ctx, penKind, w, colour, static_cast<int32_t>(stroke.size()), stroke.data());
    return 1;
}
