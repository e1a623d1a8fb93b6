// QtRasterDC: device primitives on a QImage.
//
//   deviceLine, devicePolyline   pen spans (walkLine / wide strokes), mix mode
//   deviceLineChain              deviceLine's segments with one pen and surface
//   deviceRowRuns                a row's runs filled with one pen, clip and row
//   devicePolygon, deviceRectangle, deviceEllipse
//                                brush interior, then pen outline
//   deviceArc                    pen along the sampled arc
//   deviceFillRect               brush, copied
//   deviceBlt                    raster operation on pattern, source, destination
//   deviceTextOut                Qt glyph mask in the text colour
//   deviceStroke                 Qt anti-aliased stroke layer, composed by alpha
//
// Pixel words are 0xFFRRGGBB; colours 0x00BBGGRR are converted once per
// call. Mix modes and raster operations are bitwise and act on each channel
// alike, so the channel order does not change their result.
#include "platform/qt_raster_dc.h"

#include "platform/qt_font.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Gives 0x00RRGGBB with the top byte zero, so whoever stores it must add 0xFF000000. Red,
// 0x000000FF as a colour, becomes 0x00FF0000.
uint32_t toPixel(Color c)
{
    return (uint32_t(redOf(c)) << 16) | (uint32_t(greenOf(c)) << 8) | blueOf(c);
}

// The casts to uint8_t drop the 0xFF top byte, so a stored word comes back as a plain 0x00BBGGRR
// colour.
Color fromPixel(uint32_t p)
{
    return rgb(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
               static_cast<uint8_t>(p));
}

// A run of pixels of one value, two to a store: the compiler leaves a fill
// of unknown length a pixel at a time, and the raster layer's runs and the
// horizontal lines are most of what the surface is written with.
inline void fillPixels(uint32_t* p, size_t n, uint32_t v)
{
    // Both halves hold the same pixel, so byte order does not matter. The stores go through memcpy
    // because a run may start at an odd pixel, where the address is not a multiple of eight.
    const uint64_t two = uint64_t(v) << 32 | v;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::memcpy(p + i, &two, sizeof two);
        std::memcpy(p + i + 2, &two, sizeof two);
    }
    // The rest, at most three pixels: for n = 7 one pass above writes four and this loop three.
    for (; i < n; ++i)
        p[i] = v;
}

// The remainder of a negative number is negative in C++, so it is shifted back into 0..7: -3 gives
// 5. Patterns therefore continue unbroken to the left of and above the brush origin.
int mod8(int64_t v)
{
    return static_cast<int>(((v % 8) + 8) % 8);
}

// The pixels [x0, x1) a row run from `from` towards `to` (the end left
// out) covers within the clip's columns; false when none.
inline bool clipRowRun(int32_t from, int32_t to, const DcRect& c, int32_t& x0, int32_t& x1)
{
    if (from == to)
        return false;
    // A leftward run keeps its start and loses its end, as a rightward one does: from 10 to 6
    // covers pixels 7 to 10, so lo = 7 and hi = 11. The sums are 64-bit because adding 1 to
    // INT32_MAX would overflow.
    const int64_t lo = from < to ? int64_t(from) : int64_t(to) + 1;
    const int64_t hi = from < to ? int64_t(to) : int64_t(from) + 1;
    x0 = static_cast<int32_t>(std::max<int64_t>(lo, c.left));
    x1 = static_cast<int32_t>(std::min<int64_t>(hi, c.right));
    return x0 < x1;
}

} // namespace

// Negative sizes count as zero. The clip box is set up at the end of the constructor because the
// base constructor cannot reach this class's clipChanged().
QtRasterDC::QtRasterDC(int32_t width, int32_t height, Color fillColor, int32_t dpi,
                       int32_t technology)
    : DeviceContext(
          DeviceCaps::forPixels(std::max(0, width), std::max(0, height), dpi, technology)),
      image_(std::max(0, width), std::max(0, height), QImage::Format_RGB32)
{
    if (image_.isNull()) // too large to allocate: an empty surface, not a crash
        setCaps(DeviceCaps::forPixels(0, 0, dpi, technology));
    fill(fillColor);
    clipChanged();
}

// Conversion to RGB32 gives the 32-bit words that the drawing code casts to. An image already in
// that format is shared by Qt until one side writes, so drawing here does not alter the caller's
// image.
QtRasterDC::QtRasterDC(const QImage& image, int32_t dpi, int32_t technology)
    : DeviceContext(DeviceCaps::forPixels(image.width(), image.height(), dpi, technology)),
      image_(image.convertToFormat(QImage::Format_RGB32))
{
    clipChanged();
}

// Returns null for a size that is not positive and for a surface that could not be allocated, so
// callers must test the result. The new context starts black with this one's resolution and
// technology.
std::unique_ptr<DeviceContext> QtRasterDC::createCompatible(int32_t width, int32_t height) const
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto dc = std::make_unique<QtRasterDC>(width, height, rgb(0, 0, 0), caps().logPixelsX,
                                           caps().technology);
    // The constructor turns a failed allocation into an empty surface; here that becomes a null
    // result.
    if (dc->image().isNull())
        return nullptr;
    // deviceTextOut reads this flag, so without the copy, text drawn on the new surface could lose
    // thin strokes that this one keeps.
    dc->setKeepThinStrokes(keepThinStrokes_);
    return dc;
}

const FontMetricsProvider& QtRasterDC::fontMetrics() const
{
    return qtFontMetrics();
}

Color QtRasterDC::pixel(int32_t x, int32_t y) const
{
    // Outside the surface the answer is 0, which cannot be told from a black pixel.
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return 0;
    return fromPixel(reinterpret_cast<const uint32_t*>(image_.constScanLine(y))[x]);
}

bool QtRasterDC::readPixels(const DcRect& r, std::span<Color> out) const
{
    // The buffer must have exactly one entry per pixel, filled row by row: a 3 by 2 rectangle
    // needs 6, and out[4] is the second pixel of the second row. Parts of the rectangle outside
    // the surface read as 0 and do not make the call fail.
    if (r.isEmpty() || out.size() != size_t(r.width()) * size_t(r.height()))
        return false;
    size_t i = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            out[i++] = pixel(x, y);
    return true;
}

void QtRasterDC::fill(Color c)
{
    // Covers the whole surface whatever the clip is. A shared image may move to a new buffer here,
    // so the cached pointer is dropped afterwards.
    image_.fill(0xFF000000u | toPixel(c)); // detaches as bits() does: a kept pointer stays
    bits_ = nullptr;
}

// Reduces the clip to a box, clipBounds_, and, when a region is set, a mask with one byte per
// pixel of that box. The drawing methods rely on the box lying within the surface and do no other
// bounds check before writing.
void QtRasterDC::clipChanged()
{
    DcRect b = deviceBounds();
    if (clipRect())
        b = b.intersected(*clipRect());
    if (clipRegion())
        b = b.intersected(clipRegion()->bounds());
    clipBounds_ = b;
    // Cleared before the early return, because a mask is indexed by the width of its box and an
    // old one would not fit the new box. With a non-empty box, an empty mask means that the box
    // alone is the clip.
    clipMask_.clear();
    if (!clipRegion() || b.isEmpty())
        return;
    clipMask_ = scanRegionMask(*clipRegion(), b);
}

// Calls f for the span pixels that pass the box and the mask. Overlapping spans reach a pixel more
// than once, which shows with mixes that read the destination, so such callers must remove
// overlaps first.
template <class F>
void QtRasterDC::forEachPixel(const Spans& spans, F&& f)
{
    const DcRect& c = clipBounds_;
    if (c.isEmpty())
        return;
    uchar* bits = surface();
    const qsizetype stride = image_.bytesPerLine();
    const size_t w = static_cast<size_t>(c.width());
    const bool masked = !clipMask_.empty();
    for (const Span& s : spans) {
        if (s.y < c.top || s.y >= c.bottom)
            continue;
        const int32_t x0 = std::max(s.x0, c.left), x1 = std::min(s.x1, c.right);
        auto* row = reinterpret_cast<uint32_t*>(bits + stride * s.y);
        if (masked) {
            // The mask starts at the clip's corner, not the surface's: with left = 10, pixel x =
            // 12 is entry 2 of its row.
            const uint8_t* m = clipMask_.data() + static_cast<size_t>(s.y - c.top) * w;
            for (int32_t x = x0; x < x1; ++x)
                if (m[x - c.left])
                    f(row[x], x, s.y);
        } else {
            for (int32_t x = x0; x < x1; ++x)
                f(row[x], x, s.y);
        }
    }
}

void QtRasterDC::paintPen(const Spans& spans, Color c, Rop2 rop)
{
    const uint32_t pen = toPixel(c);
    if (rop == Rop2::CopyPen && clipMask_.empty()) {
        // The common case: each run is one fill of the row.
        const DcRect& b = clipBounds_;
        uchar* bits = surface();
        const qsizetype stride = stride_;
        for (const Span& s : spans) {
            if (s.y < b.top || s.y >= b.bottom)
                continue;
            // The test below also protects the length: a span wholly outside the clip gives x1 <
            // x0, and the difference would become a huge size_t.
            const int32_t x0 = std::max(s.x0, b.left), x1 = std::min(s.x1, b.right);
            if (x0 < x1)
                fillPixels(reinterpret_cast<uint32_t*>(bits + stride * s.y) + x0,
                           static_cast<size_t>(x1 - x0), 0xFF000000u | pen);
        }
        return;
    }
    // Mixes work on the full word and may change the top byte, so the result is cut to 24 bits and
    // 0xFF put back. Exclusive or of red 0x00FF0000 with white 0xFFFFFFFF gives 0xFF00FFFF, cyan.
    forEachPixel(spans, [&](uint32_t& px, int32_t, int32_t) {
        px = 0xFF000000u | (applyRop2(rop, pen, px) & 0xFFFFFFu);
    });
}

// With useRop false the mix mode is ignored and the brush is copied. The background mode still
// decides whether the gaps of a hatch are painted.
void QtRasterDC::paintBrush(const Spans& spans, const Brush& brush, bool useRop)
{
    if (brush.style == BrushStyle::Null)
        return;
    const Rop2 rop = useRop ? rop2() : Rop2::CopyPen;
    const uint32_t fg = toPixel(brush.color), bk = toPixel(bkColor()), text = toPixel(textColor());
    const bool opaque = bkMode() == BkMode::Opaque;
    const DcPoint o = brushOrigin();
    forEachPixel(spans, [&](uint32_t& px, int32_t x, int32_t y) {
        uint32_t src = fg;
        if (brush.style == BrushStyle::Hatched) {
            // The pattern is anchored at the brush origin, not at the shape, so neighbouring fills
            // join without a seam. In transparent mode a gap leaves the pixel as it was.
            if (!hatchPatternBit(brush.hatch, mod8(int64_t(x) - o.x), mod8(int64_t(y) - o.y))) {
                if (!opaque)
                    return;
                src = bk;
            }
        } else if (brush.style == BrushStyle::Halftone) {
            // A checkerboard of text and background colour: with origin (0, 0), pixel (3, 5) has
            // an even sum and takes the text colour, (4, 5) the background. The background mode
            // plays no part.
            src = ((mod8(int64_t(x) - o.x) + mod8(int64_t(y) - o.y)) & 1) == 0 ? text : bk;
        }
        px = 0xFF000000u | (applyRop2(rop, src, px) & 0xFFFFFFu);
    });
}

// Finds the pen's pixels without painting them: `on` for the marks, `off` for the gaps of a styled
// pen in opaque mode. Both are emptied first, so a null pen leaves nothing for the callers to
// paint.
void QtRasterDC::strokeSpans(std::span<const DcPoint> points, bool dedupe, Spans& on, Spans& off)
{
    on.clear();
    off.clear();
    const Pen p = devicePen();
    if (p.style == PenStyle::Null || clipBounds_.isEmpty())
        return;
    if (p.width <= 1) {
        const bool gaps = p.style != PenStyle::Solid && bkMode() == BkMode::Opaque;
        scanThinPolyline(points, p.style, clipBounds_, on, gaps ? &off : nullptr);
        // A path that crosses itself can have a pixel in both lists. Taking `on` out of `off`
        // gives it to the mark, so it is mixed with one colour only.
        if (dedupe) {
            normalizeSpans(on);
            normalizeSpans(off);
            off = subtractSpans(off, on);
        }
    } else {
        // Wide pens are scanned without their style, so a dashed wide pen comes out solid and
        // `off` stays empty. `dedupe` has no effect here.
        scanWidePolyline(points, p.width, clipBounds_, on);
    }
}

// on_ and off_ are scratch members that the next stroke or outlined shape overwrites. Both lists
// go through the current mix mode.
void QtRasterDC::stroke(std::span<const DcPoint> points, bool dedupe)
{
    strokeSpans(points, dedupe, on_, off_);
    paintPen(off_, bkColor(), rop2());
    paintPen(on_, pen().color, rop2());
}

// Draws `from` but not `to`, by one of three ways: a pointer walk for sloping or vertical copies
// inside the clip, a run for rows without a mask, and walkLine for the rest. `bits` must be the
// current surface pointer; passing it in lets a chain of lines fetch it once.
inline void QtRasterDC::thinSolidLine(uchar* bits, DcPoint from, DcPoint to, uint32_t pen, Rop2 rop)
{
    const qsizetype stride = stride_;
    const DcRect& c = clipBounds_;
    const size_t w = static_cast<size_t>(c.width());
    const uint8_t* mask = clipMask_.empty() ? nullptr : clipMask_.data();
    const auto inside = [&c](DcPoint p) {
        return p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom;
    };
    // The walk never leaves the box spanned by its two ends, so if both are inside the clip, no
    // pixel needs a test of its own. With a mask that does not hold, hence the `!mask`.
    if (rop == Rop2::CopyPen && !mask && from.y != to.y && inside(from) && inside(to)) {
        // Most lines of a drawing: walkLine's steps (the offset after k
        // major steps is ceil(k·m/M − 1/2)) as moves of a pixel pointer.
        const int32_t dx = to.x - from.x, dy = to.y - from.y;
        const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        const bool xMajor = ax >= ay;
        const int32_t major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
        const qsizetype pitch = stride / 4;
        const qsizetype stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -pitch : pitch;
        const qsizetype majorStep = xMajor ? stepX : stepY, minorStep = xMajor ? stepY : stepX;
        uint32_t* px = reinterpret_cast<uint32_t*>(bits + stride * from.y) + from.x;
        const uint32_t word = 0xFF000000u | pen;
        // From (0, 0) to (5, 2), err starts at -5 and gains 4 a step. It exceeds 0 after the
        // second and fourth pixels, each time moving down a row and losing 10, so the pixels are
        // (0,0), (1,0), (2,1), (3,1), (4,2). An exact tie, err = 0, stays on the row.
        int64_t err = -int64_t(major);
        for (int32_t k = 0; k < major; ++k) {
            *px = word;
            px += majorStep;
            err += 2 * int64_t(minor);
            if (err > 0) {
                px += minorStep;
                err -= 2 * int64_t(major);
            }
        }
        return;
    }
    // A line whose ends coincide also arrives here when there is no mask, and clipRowRun rejects
    // it, so nothing is drawn.
    if (from.y == to.y && !mask) {
        // A row of pixels (the raster layer is drawn as such runs): from
        // the start towards the end, the end left out.
        int32_t x0, x1;
        if (from.y < c.top || from.y >= c.bottom || !clipRowRun(from.x, to.x, c, x0, x1))
            return;
        uint32_t* row = reinterpret_cast<uint32_t*>(bits + stride * from.y) + x0;
        const auto n = static_cast<size_t>(x1 - x0);
        if (rop == Rop2::CopyPen) {
            fillPixels(row, n, 0xFF000000u | pen);
        } else {
            for (size_t i = 0; i < n; ++i)
                row[i] = 0xFF000000u | (applyRop2(rop, pen, row[i]) & 0xFFFFFFu);
        }
        return;
    }
    // walkLine is given the clip box, so the mask index below relies on x and y lying within it.
    walkLine(from, to, c, [&](int32_t x, int32_t y, int64_t) {
        if (mask && !mask[static_cast<size_t>(y - c.top) * w + static_cast<size_t>(x - c.left)])
            return;
        uint32_t& px = reinterpret_cast<uint32_t*>(bits + stride * y)[x];
        px = 0xFF000000u | (rop == Rop2::CopyPen ? pen : applyRop2(rop, pen, px) & 0xFFFFFFu);
    });
}

void QtRasterDC::deviceLine(DcPoint from, DcPoint to)
{
    const Pen p = devicePen();
    if (p.width <= 1 && p.style == PenStyle::Solid) {
        // The common case, drawn straight from the walk: one segment visits
        // each pixel once.
        thinSolidLine(surface(), from, to, toPixel(p.color), rop2());
        return;
    }
    // A thin styled segment needs no overlap removal, since a single segment does not return to a
    // pixel.
    const DcPoint pts[] = {from, to};
    stroke(pts, p.width > 1);
}

// Segments are drawn independently, each without its end, so a shared vertex is drawn by the
// following segment and the chain's last point is left out. A styled pen starts its dashes anew at
// each point, unlike in devicePolyline.
void QtRasterDC::deviceLineChain(std::span<const DcPoint> points)
{
    const Pen p = devicePen();
    if (p.width <= 1 && p.style == PenStyle::Solid) {
        uchar* bits = surface();
        const uint32_t pen = toPixel(p.color);
        const Rop2 rop = rop2();
        // Written as i + 1 < size() because size() - 1 would wrap round for an empty chain.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            thinSolidLine(bits, points[i], points[i + 1], pen, rop);
        return;
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const DcPoint pts[] = {points[i], points[i + 1]};
        stroke(pts, p.width > 1);
    }
}

void QtRasterDC::deviceRowRuns(int32_t y, std::span<const DcRun> runs)
{
    const Pen p = devicePen();
    // The fast path knows neither dashes, width nor masks; the base class handles those cases.
    if (p.width > 1 || p.style != PenStyle::Solid || !clipMask_.empty()) {
        DeviceContext::deviceRowRuns(y, runs);
        return;
    }
    // thinSolidLine's row of pixels for each run, the row and clip found once.
    const DcRect& c = clipBounds_;
    if (y < c.top || y >= c.bottom)
        return;
    uint32_t* row = reinterpret_cast<uint32_t*>(surface() + stride_ * y);
    const uint32_t pen = toPixel(p.color);
    const uint32_t word = 0xFF000000u | pen;
    const Rop2 rop = rop2();
    for (const DcRun& r : runs) {
        int32_t x0, x1;
        if (!clipRowRun(r.from, r.to, c, x0, x1))
            continue;
        const auto n = static_cast<size_t>(x1 - x0);
        if (rop == Rop2::CopyPen) {
            fillPixels(row + x0, n, word);
        } else {
            for (size_t i = 0; i < n; ++i)
                row[x0 + i] = 0xFF000000u | (applyRop2(rop, pen, row[x0 + i]) & 0xFFFFFFu);
        }
    }
}

void QtRasterDC::devicePolyline(std::span<const DcPoint> points)
{
    // The path is scanned as a whole with overlaps removed, so a pixel where it crosses itself is
    // mixed once. Under exclusive or, a second visit would undo the first.
    stroke(points, true);
}

void QtRasterDC::fillAndStroke(std::span<const DcPoint> fillPoints, PolyFillMode mode,
                               std::span<const DcPoint> outline)
{
    // The pen's pixels come first because the interior is cut around them. Otherwise a mix that
    // reads the destination would combine brush and pen along the edge.
    strokeSpans(outline, true, on_, off_);
    fill_.clear();
    if (brush().style != BrushStyle::Null && !clipBounds_.isEmpty()) {
        scanPolygon(fillPoints, mode, clipBounds_, fill_);
        normalizeSpans(fill_);
        if (!on_.empty() || !off_.empty()) {
            // A merged copy, because on_ and off_ are still needed separately for painting below.
            Spans pen = on_;
            pen.insert(pen.end(), off_.begin(), off_.end());
            normalizeSpans(pen);
            fill_ = subtractSpans(fill_, pen);
        }
        paintBrush(fill_, brush(), true);
    }
    paintPen(off_, bkColor(), rop2());
    paintPen(on_, pen().color, rop2());
}

void QtRasterDC::devicePolygon(std::span<const DcPoint> points)
{
    std::vector<DcPoint> outline(points.begin(), points.end());
    // Repeating the first point closes the outline for the pen; the fill takes the open list.
    // There must be at least one point.
    outline.push_back(points.front());
    fillAndStroke(points, polyFillMode(), outline);
}

void QtRasterDC::deviceRectangle(const DcRect& r)
{
    if (r.isEmpty())
        return;
    // Right and bottom are exclusive, so the pen runs on the last column and row inside: {0, 0, 4,
    // 3} has its far corner at (3, 2).
    const DcPoint corners[] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    const DcPoint outline[] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
    fillAndStroke(corners, PolyFillMode::Alternate, outline);
}

void QtRasterDC::deviceEllipse(const DcRect& r)
{
    if (r.isEmpty())
        return;
    const std::vector<DcPoint> outline = ellipseOutline(r);
    // The fill leaves out the outline's last point, which only serves to close the stroke.
    fillAndStroke(std::span(outline).first(outline.size() - 1), PolyFillMode::Alternate, outline);
}

void QtRasterDC::deviceArc(const DcRect& r, DcPoint start, DcPoint end)
{
    if (r.isEmpty())
        return;
    stroke(arcOutline(r, start, end), true);
}

void QtRasterDC::deviceFillRect(const DcRect& r, const Brush& b)
{
    fill_.clear();
    // Cutting to the clip box first keeps the span list no longer than the visible rows, however
    // large the rectangle is.
    const DcRect c = r.intersected(clipBounds_);
    for (int32_t y = c.top; y < c.bottom; ++y)
        fill_.push_back({y, c.left, c.right});
    paintBrush(fill_, b, false);
}

void QtRasterDC::deviceBlt(const DcRect& r, const DeviceContext* source, DcPoint sp, RasterOp rop)
{
    QImage src;
    if (source) {
        const auto* raster = dynamic_cast<const QtRasterDC*>(source);
        if (!raster)
            return; // nothing to read pixels from
        // A copy, so a transfer within one surface reads the pixels as they were.
        src = raster->image_.copy(sp.x, sp.y, r.width(), r.height());
        // Pixels that copy() took from outside the source surface are not transferred.
    }
    // The source surface seen from the destination's corner, as limits for u and v. With sp.x = -2
    // and a source 10 wide, u runs from 2 to 11, and the first two columns of the destination stay
    // untouched.
    const DcRect srcInside =
        source
            ? DcRect{-sp.x, -sp.y, -sp.x + source->caps().horzRes, -sp.y + source->caps().vertRes}
            : DcRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    const Brush b = brush();
    const bool usesPattern = rasterOpUsesPattern(rop);
    if (usesPattern && b.style == BrushStyle::Null)
        return; // the null brush has no pattern to transfer
    const uint32_t fg = toPixel(b.color), bk = toPixel(bkColor()), text = toPixel(textColor());
    const DcPoint o = brushOrigin();
    fill_.clear();
    const DcRect c = r.intersected(clipBounds_);
    for (int32_t y = c.top; y < c.bottom; ++y)
        fill_.push_back({y, c.left, c.right});
    forEachPixel(fill_, [&](uint32_t& px, int32_t x, int32_t y) {
        // Measured from the unclipped rectangle, so clipping hides part of the picture without
        // shifting it.
        const int32_t u = x - r.left, v = y - r.top;
        uint32_t s = 0;
        if (source) {
            if (u < srcInside.left || u >= srcInside.right || v < srcInside.top ||
                v >= srcInside.bottom)
                return;
            s = reinterpret_cast<const uint32_t*>(src.constScanLine(v))[u];
        }
        uint32_t p = fg;
        if (usesPattern) {
            // Hatch gaps take the background colour here even in transparent mode, unlike in
            // paintBrush, because the operation needs a pattern value for the pixel.
            if (b.style == BrushStyle::Hatched)
                p = hatchPatternBit(b.hatch, mod8(int64_t(x) - o.x), mod8(int64_t(y) - o.y)) ? fg
                                                                                             : bk;
            else if (b.style == BrushStyle::Halftone)
                p = ((mod8(int64_t(x) - o.x) + mod8(int64_t(y) - o.y)) & 1) == 0 ? text : bk;
        }
        px = 0xFF000000u | (applyRasterOp(rop, p, s, px) & 0xFFFFFFu);
    });
}

void QtRasterDC::deviceTextOut(DcPoint ref, std::u16string_view text)
{
    if (clipBounds_.isEmpty() || !qtFontsAvailable())
        return;
    const QtTextPlacement place(deviceFont(), textAlign(), ref, text);
    if (bkMode() == BkMode::Opaque) {
        // The cell is mapped as a polygon since the transform may turn it. Its first four points
        // are the corners, and the background is copied whatever the mix mode is.
        const QPolygonF quad = place.transform.map(QPolygonF(place.cell));
        std::vector<DcPoint> pts;
        for (int i = 0; i < 4; ++i)
            pts.push_back({static_cast<int32_t>(std::lround(quad[i].x())),
                           static_cast<int32_t>(std::lround(quad[i].y()))});
        fill_.clear();
        scanPolygon(pts, PolyFillMode::Alternate, clipBounds_, fill_);
        paintPen(fill_, bkColor(), Rop2::CopyPen);
    }
    // fill_ may still hold the background cell; left there, it would be painted over in the text
    // colour.
    fill_.clear();
    place.forEachPixel(
        clipBounds_, [&](int32_t x, int32_t y) { addPixel(fill_, x, y); },
        keepThinStrokes_ ? QtTextPlacement::ThinStrokes::Keep : QtTextPlacement::ThinStrokes::Drop);
    const uint32_t colour = toPixel(textColor());
    forEachPixel(fill_, [&](uint32_t& px, int32_t, int32_t) { px = 0xFF000000u | colour; });
}

void QtRasterDC::deviceStroke(std::span<const DcPoint> points, const StrokeStyle& style)
{
    // Written as a negated comparison so that a NaN width is refused too.
    if (clipBounds_.isEmpty() || points.size() < 2 || !(style.width > 0.0f))
        return;
    int32_t x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const DcPoint& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Square caps and bevels reach at most width / √2 beyond a vertex.
    const int32_t reach = static_cast<int32_t>(std::ceil(style.width)) + 2;
    const DcRect area =
        DcRect{x0 - reach, y0 - reach, x1 + reach + 1, y1 + reach + 1}.intersected(clipBounds_);
    if (area.isEmpty())
        return;
    QImage layer(area.width(), area.height(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    // A new QImage has undefined contents, and what is left in it would be blended onto the
    // surface.
    layer.fill(0);
    {
        // The inner block ends the painter before the layer's pixels are read below.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        QBrush brush;
        // A texture with an empty size or the wrong number of pixels is passed over for the plain
        // colour and alpha, so the tile loop cannot read past its data.
        if (style.texture && style.texture->width > 0 && style.texture->height > 0 &&
            style.texture->pixels.size() ==
                size_t(style.texture->width) * size_t(style.texture->height)) {
            QImage tile(style.texture->width, style.texture->height, QImage::Format_ARGB32);
            for (int32_t y = 0; y < tile.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
                for (int32_t x = 0; x < tile.width(); ++x) {
                    const uint32_t c =
                        style.texture->pixels[size_t(y) * size_t(tile.width()) + size_t(x)];
                    row[x] = qRgba(redOf(c), greenOf(c), blueOf(c), static_cast<int>(c >> 24));
                }
            }
            brush = QBrush(tile);
            // Tiled from the device origin, not from the layer's corner.
            brush.setTransform(QTransform::fromTranslate(-area.left, -area.top));
        } else {
            brush = QBrush(
                QColor(redOf(style.color), greenOf(style.color), blueOf(style.color), style.alpha));
        }
        QPen pen(brush, style.width, Qt::SolidLine,
                 style.cap == StrokeCap::Square ? Qt::SquareCap : Qt::RoundCap,
                 style.join == StrokeJoin::Bevel ? Qt::BevelJoin : Qt::RoundJoin);
        p.setPen(pen);
        QPolygonF poly;
        // Moves device points into the layer and onto pixel centres: with area.left = 6, x = 10
        // becomes 4.5.
        for (const DcPoint& pt : points)
            poly << QPointF(pt.x - area.left + 0.5, pt.y - area.top + 0.5);
        p.drawPolyline(poly);
    }
    // The layer's non-transparent pixels become spans so that forEachPixel applies the clip mask.
    // Each is gathered once, which the blend needs, as a second pass would darken or lighten it
    // again.
    fill_.clear();
    for (int32_t y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(layer.constScanLine(y));
        for (int32_t x = 0; x < layer.width(); ++x)
            if (qAlpha(row[x]) != 0)
                addPixel(fill_, area.left + x, area.top + y);
    }
    // Source over, premultiplied: out = src + dst · (1 − alpha).
    forEachPixel(fill_, [&](uint32_t& px, int32_t x, int32_t y) {
        const uint32_t s =
            reinterpret_cast<const uint32_t*>(layer.constScanLine(y - area.top))[x - area.left];
        const uint32_t keep = 255 - qAlpha(s);
        auto channel = [&](int shift) {
            // Adding 127 rounds the division to nearest. White at alpha 128 over white gives 128 +
            // (255 · 127 + 127) / 255 = 128 + 127 = 255, so white stays white. The cap keeps a sum
            // over 255 from spilling into the next channel.
            const uint32_t v = ((s >> shift) & 0xFF) + (((px >> shift) & 0xFF) * keep + 127) / 255;
            return std::min<uint32_t>(v, 255) << shift;
        };
        px = 0xFF000000u | channel(16) | channel(8) | channel(0);
    });
}
