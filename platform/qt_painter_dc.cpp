// QtPainterDC: device primitives as painter paths, raster runs as 1-bit
// images.
//
//   deviceLine, devicePolyline      a stroked path (or runs of a plane)
//   devicePolygon, deviceRectangle, deviceEllipse
//                                   the brush's fill, then the pen
//   deviceArc                       the sampled arc, stroked
//   deviceFillRect                  the brush's fill (or runs of a plane)
//   deviceBlt                       a pixel context's surface as an image;
//                                   pattern fills
//   deviceTextOut                   Qt text, placed as the pixel devices
//                                   place it
//   deviceStroke                    an antialiased stroke
//
// Mix modes act as on white paper: the colour a mode gives over white is
// drawn (MaskPen draws the pen, NotCopyPen its inverse); a mode that gives
// white, or needs what lies under it, draws nothing.
#include "platform/qt_painter_dc.h"

#include "platform/dc_scan.h"
#include "platform/qt_font.h"
#include "platform/qt_raster_dc.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);

// The result is opaque, since just the three colour channels are taken; deviceStroke needs alpha
// and builds its colours itself.
QColor toQColor(Color c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

// What a mix mode leaves on white paper; none when it leaves the paper
// white or depends on what was drawn before.
std::optional<Color> onPaper(Rop2 rop, Color pen)
{
    // These modes need the page's own pixels. Worked out over white, Not would come out black and
    // XorPen as the pen's inverse, so without this exit they would be drawn as solid colours.
    switch (rop) {
    case Rop2::Nop:
    case Rop2::Not:
    case Rop2::XorPen:
    case Rop2::NotXorPen: return std::nullopt;
    default: break;
    }
    // The mask drops the top byte, which a complementing mode can set and which would spoil the
    // comparison with kWhite.
    const Color c = applyRop2(rop, pen, kWhite) & 0xFFFFFFu;
    // White is kept when it was asked for: CopyPen with a white pen returns white and covers
    // earlier drawing, while a mode that ors a red pen into the page gives white too and is
    // dropped.
    if (c == kWhite && pen != kWhite && rop != Rop2::White)
        return std::nullopt;
    return c;
}

// Pixel (x, y) covers x to x + 1 and y to y + 1. A one-pixel stroke along y = 3 therefore runs at
// 3.5 and fills exactly the row from 3 to 4.
QPointF centre(DcPoint p)
{
    return {p.x + 0.5, p.y + 0.5};
}

QPainterPath openPath(std::span<const DcPoint> points)
{
    // A single point leaves a path with a start but no segment, and no points leave an empty path.
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(centre(points.front()));
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(centre(points[i]));
    return path;
}

// An open line of a one-pixel pen, which covers its first point's pixel
// and stops short of its last one's: through the pixels' centres, both
// ends pulled back half a pixel, as a flat-capped stroke then covers.
QPainterPath thinLinePath(std::span<const DcPoint> points)
{
    QPainterPath path;
    if (points.size() < 2)
        return path;
    // Half a pixel from `at` towards `other` (a negative step: away).
    const auto step = [](QPointF at, QPointF other, double by) {
        const QPointF d = other - at;
        const double length = std::hypot(d.x(), d.y());
        // Two equal points have no direction, so the point stays where it is instead of dividing
        // by zero.
        return length > 0 ? at + d * (by / length) : at;
    };
    std::vector<QPointF> p;
    p.reserve(points.size());
    for (const DcPoint& point : points)
        p.push_back(centre(point));
    const size_t n = p.size();
    // From (2, 0) to (5, 0) the centres are 2.5 and 5.5. The start moves back to 2 and the end to
    // 5, so the flat-capped stroke covers pixels 2, 3 and 4 and leaves out 5.
    path.moveTo(step(p[0], p[1], -0.5));
    for (size_t i = 1; i + 1 < n; ++i)
        path.lineTo(p[i]);
    path.lineTo(step(p[n - 1], p[n - 2], 0.5));
    return path;
}

QPainterPath closedPath(std::span<const DcPoint> points, PolyFillMode mode)
{
    QPainterPath path = openPath(points);
    if (!points.empty())
        path.closeSubpath();
    path.setFillRule(mode == PolyFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    return path;
}

// A clip region's area: the exclusive or of its polygons.
QPainterPath regionPath(const Region& region)
{
    const auto& polygons = region.polygons();
    // One Winding polygon is enough to send the whole region through the set operations below,
    // because a shared odd-even rule would punch holes where that polygon overlaps itself.
    const bool alternate = std::all_of(polygons.begin(), polygons.end(), [](const auto& p) {
        return p.mode == PolyFillMode::Alternate;
    });
    QPainterPath area;
    area.setFillRule(Qt::OddEvenFill);
    for (const Region::Polygon& polygon : polygons) {
        QPainterPath one = closedPath(polygon.points, polygon.mode);
        if (alternate) {
            // Crossings add up: the odd-even rule over all of them is
            // the exclusive or of each one's own.
            area.addPath(one);
        } else {
            // Union minus intersection is the exclusive or, with the polygon's own fill rule
            // respected: a second copy of the same polygon cancels the first.
            area = area.united(one).subtracted(area.intersected(one));
        }
    }
    return area;
}

// Pixel x of a 1-bit row (most significant bit first) inked (0) or not.
void markBits(uchar* row, int32_t x0, int32_t x1, bool ink)
{
    // The range is half open and is not checked against the row, so callers must clip it first;
    // addRun does so for both of its calls.
    for (int32_t x = x0; x < x1;) {
        uchar& byte = row[x >> 3];
        // Whole bytes are set at once when x is on a byte boundary with eight pixels left. For 5
        // to 20, pixels 5 to 7 go singly, 8 to 15 as one byte, and 16 to 19 singly.
        if ((x & 7) == 0 && x + 8 <= x1) {
            byte = ink ? 0x00 : 0xFF;
            x += 8;
            continue;
        }
        const auto bit = static_cast<uchar>(0x80u >> (x & 7));
        byte = ink ? static_cast<uchar>(byte & ~bit) : static_cast<uchar>(byte | bit);
        ++x;
    }
}

} // namespace

// The painter is borrowed, not owned, and must outlive this context, whose destructor still asks
// it whether it is active.
QtPainterDC::QtPainterDC(QPainter& painter, const DeviceCaps& caps, const QTransform& toPainter)
    : DeviceContext(caps), painter_(&painter), toPainter_(toPainter)
{
    setPrinting(true);
    // With no save() made, finish() must not call restore(), so the context counts as finished
    // from the start and the primitives draw nothing.
    if (!painter_->isActive()) {
        finished_ = true;
        return;
    }
    // Paired with the restore() in finish(): the transform, hints and clip set from here on are
    // undone there.
    painter_->save();
    painter_->setTransform(toPainter_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    // Scans and hairlines would blur and speckle as JPEG.
    painter_->setRenderHint(QPainter::LosslessImageRendering, true);
    clipChanged();
}

QtPainterDC::~QtPainterDC()
{
    finish();
}

void QtPainterDC::finish()
{
    if (finished_)
        return;
    // Pending runs go out before restore(), as they are drawn under this context's transform and
    // clip. If the painter has been ended meanwhile, flushRaster drops them and there is nothing
    // to restore.
    flushRaster();
    finished_ = true;
    if (painter_->isActive())
        painter_->restore();
}

bool QtPainterDC::drawable() const
{
    // The owner may end the painter while this context still exists, so its state is asked for
    // again at each call.
    return !finished_ && painter_->isActive();
}

std::unique_ptr<DeviceContext> QtPainterDC::createCompatible(int32_t width, int32_t height) const
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // The context is a QtRasterDC because deviceBlt takes pixels from no other kind of source.
    auto dc =
        std::make_unique<QtRasterDC>(width, height, kBlack, caps().logPixelsX, caps().technology);
    if (dc->image().isNull())
        return nullptr;
    return dc;
}

const FontMetricsProvider& QtPainterDC::fontMetrics() const
{
    // These metrics and QtTextPlacement both build their font with qtFont, so measured widths
    // agree with the text drawn.
    return qtFontMetrics();
}

void QtPainterDC::beginRasterRuns()
{
    // The calls nest. While the depth is above zero, thin solid horizontal lines and solid fills
    // are gathered as bits instead of being drawn.
    ++rasterDepth_;
}

void QtPainterDC::endRasterRuns()
{
    // Nothing is flushed here: the planes wait for the next other drawing, a clip change or
    // finish(), so neighbouring sequences can share one image. An unmatched call stops at zero.
    rasterDepth_ = std::max(0, rasterDepth_ - 1);
}

void QtPainterDC::clipChanged()
{
    if (!drawable())
        return;
    // The raster gathered so far was clipped as it came.
    flushRaster();
    // Without a clip rectangle the whole device area is the box.
    DcRect box = deviceBounds();
    if (clipRect())
        box = box.intersected(*clipRect());
    QPainterPath area;
    // The sizes are held at zero because a rectangle of negative width would still enclose an area
    // in the path and let drawing through.
    area.addRect(QRectF(box.left, box.top, std::max(0, box.width()), std::max(0, box.height())));
    if (clipRegion())
        area = area.intersected(regionPath(*clipRegion()));
    // This replaces the previous clip instead of narrowing it, and is read in device units through
    // the transform set in the constructor.
    painter_->setClipPath(area);
}

// ------------------------------------------------------------ raster

bool QtPainterDC::addRun(int32_t y, int32_t x0, int32_t x1, Color color)
{
    // A region clips to polygons: the painter's clip path does that when
    // the planes are drawn, the box here.
    if (clipRegion())
        planesUnderRegion_ = true;
    DcRect box = deviceBounds();
    if (clipRect())
        box = box.intersected(*clipRect());
    // True means the run is dealt with, which includes one wholly outside the box. False is left
    // for a plane that could not be allocated, and the callers then draw the shape as a path.
    if (y < box.top || y >= box.bottom)
        return true;
    x0 = std::max(x0, box.left);
    x1 = std::min(x1, box.right);
    if (x0 >= x1)
        return true;
    // There is one plane per colour, kept in the order the colours first came.
    auto plane = std::find_if(planes_.begin(), planes_.end(),
                              [color](const Plane& p) { return p.color == color; });
    if (plane == planes_.end()) {
        Plane fresh;
        fresh.color = color;
        // A plane spans the whole device area, so a run's coordinates index its bits directly.
        fresh.bits = QImage(caps().horzRes, caps().vertRes, QImage::Format_Mono);
        if (fresh.bits.isNull())
            return false;
        // Index 0 is ink and index 1 paper, as markBits writes them; flushRaster may swap in the
        // real colours.
        fresh.bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        fresh.bits.fill(1);
        planes_.push_back(std::move(fresh));
        // The push may have moved the vector's storage, so the iterator is taken anew.
        plane = planes_.end() - 1;
    }
    // The last colour drawn on a pixel is the one it shows.
    for (Plane& other : planes_)
        if (other.color != color && !other.inked.isEmpty())
            markBits(other.bits.scanLine(y), x0, x1, false);
    // With these pixels cleared in the other planes, a pixel is inked in one plane at most, so the
    // order in which flushRaster paints the planes does not matter.
    markBits(plane->bits.scanLine(y), x0, x1, true);
    const DcRect run{x0, y, x1, y + 1};
    // The bounds grow to enclose every run and do not shrink when another colour takes pixels
    // away. Runs 10 to 20 on row 5 and 15 to 30 on row 7 give left 10, top 5, right 30, bottom 8.
    DcRect& inked = plane->inked;
    inked = inked.isEmpty()
                ? run
                : DcRect{std::min(inked.left, run.left), std::min(inked.top, run.top),
                         std::max(inked.right, run.right), std::max(inked.bottom, run.bottom)};
    return true;
}

void QtPainterDC::flushRaster()
{
    // The path, text and picture primitives call this before drawing, which keeps runs gathered
    // earlier underneath what comes later.
    if (planes_.empty())
        return;
    // The planes and their region flag are taken out together, so the next run starts a fresh set
    // even when the painter is no longer active and these are dropped.
    std::vector<Plane> planes = std::move(planes_);
    planes_.clear();
    const bool underRegion = std::exchange(planesUnderRegion_, false);
    if (!painter_->isActive())
        return;
    // Keeps the clipping switched off below from lasting beyond this flush.
    painter_->save();
    // Runs were cut to the clip box as they came; a region's polygons
    // still cut them through the clip path set for it.
    if (!underRegion)
        painter_->setClipping(false);
    for (Plane& plane : planes) {
        if (plane.inked.isEmpty())
            continue;
        const DcRect& r = plane.inked;
        // Just the inked bounds are sent, not the whole page.
        QImage part = plane.bits.copy(r.left, r.top, r.width(), r.height());
        // Black on an empty page is a plain 1-bit image; anything else is
        // painted only where it is inked.
        if (drawnAny_ || plane.color != kBlack) {
            const QColor ink = toQColor(plane.color);
            // Ink gets the plane's colour and paper becomes transparent, so what lies under the
            // uninked pixels stays visible.
            part.setColorTable({ink.rgb(), qRgba(0, 0, 0, 0)});
        }
        painter_->drawImage(QRectF(r.left, r.top, r.width(), r.height()), part);
        // Set inside the loop: a second plane must already see the page as drawn on, or its opaque
        // paper would cover the first.
        drawnAny_ = true;
    }
    painter_->restore();
}

void QtPainterDC::drawPicture(const QImage& image, const DcRect& at)
{
    painter_->drawImage(QRectF(at.left, at.top, at.width(), at.height()), image);
    drawnAny_ = true;
}

// ------------------------------------------------------------ pens and paths

bool QtPainterDC::pagePen(QPen& pen, bool& gaps) const
{
    const Pen p = devicePen();
    if (p.style == PenStyle::Null)
        return false;
    // A mode that leaves no colour on paper means no stroke at all, reported like a null pen.
    const std::optional<Color> colour = onPaper(rop2(), p.color);
    if (!colour)
        return false;
    // Widths 0 and 1 both give a stroke of one device unit. Its caps are flat because thinLinePath
    // places the ends itself.
    if (p.width <= 1) {
        pen = QPen(toQColor(*colour), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        const std::span<const int32_t> pattern = penDashPattern(p.style);
        // Asks strokePath to put the background colour under the dashes, as opaque background mode
        // fills the gaps.
        gaps = !pattern.empty() && bkMode() == BkMode::Opaque;
        if (!pattern.empty()) {
            QList<qreal> dashes;
            for (int32_t v : pattern)
                dashes.append(v);
            // Qt counts dash lengths in pen widths; at width 1.0 the pattern's numbers are device
            // units.
            pen.setDashPattern(dashes);
        }
    } else {
        // Styled pens wider than a pixel draw solid.
        pen = QPen(toQColor(*colour), p.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        gaps = false;
    }
    return true;
}

void QtPainterDC::strokePath(const QPainterPath& path)
{
    QPen pen;
    bool gaps = false;
    if (!pagePen(pen, gaps))
        return;
    // The solid background stroke has to come first, or it would hide the dashes.
    if (gaps)
        painter_->strokePath(path, QPen(toQColor(bkColor()), pen.widthF(), Qt::SolidLine,
                                        Qt::FlatCap, Qt::MiterJoin));
    painter_->strokePath(path, pen);
    drawnAny_ = true;
}

void QtPainterDC::fillAndStroke(const QPainterPath& fill, const QPainterPath& outline)
{
    const Brush b = brush();
    switch (b.style) {
    case BrushStyle::Null: break;
    case BrushStyle::Solid:
        // A solid brush goes through the mix mode like a pen; the hatched and halftone fills below
        // use their colours unmixed.
        if (const std::optional<Color> c = onPaper(rop2(), b.color)) {
            painter_->fillPath(fill, toQColor(*c));
            drawnAny_ = true;
        }
        break;
    case BrushStyle::Hatched:
    case BrushStyle::Halftone: {
        // A halftone always gets its background, while a hatch in transparent mode leaves its gaps
        // open.
        if (b.style == BrushStyle::Halftone || bkMode() == BkMode::Opaque)
            painter_->fillPath(fill, toQColor(bkColor()));
        // The table is indexed by the numeric value of b.hatch, so its order must follow that
        // enumeration. A value past the end falls back to horizontal lines.
        static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                      Qt::FDiagPattern, Qt::BDiagPattern,
                                                      Qt::CrossPattern, Qt::DiagCrossPattern};
        const auto hatch = static_cast<size_t>(b.hatch);
        const QBrush pattern =
            b.style == BrushStyle::Halftone
                ? QBrush(toQColor(textColor()), Qt::Dense4Pattern)
                : QBrush(toQColor(b.color),
                         hatch < std::size(kHatches) ? kHatches[hatch] : Qt::HorPattern);
        painter_->fillPath(fill, pattern);
        drawnAny_ = true;
        break;
    }
    }
    // The pen comes last so that it lies over the fill's edge, and it is drawn even when the brush
    // is null.
    strokePath(outline);
}

// ------------------------------------------------------------ primitives

void QtPainterDC::deviceLine(DcPoint from, DcPoint to)
{
    if (!drawable())
        return;
    if (rasterDepth_ > 0 && from.y == to.y && from.x != to.x && devicePen().width <= 1 &&
        devicePen().style == PenStyle::Solid) {
        // A run: the start is drawn, the end is not.
        const int32_t x0 = from.x < to.x ? from.x : to.x + 1;
        // Going left from x = 9 to x = 5 the range is 6 to 10, which inks pixels 6 to 9; going
        // right from 5 to 9 it inks 5 to 8.
        const int32_t x1 = from.x < to.x ? to.x : from.x + 1;
        const std::optional<Color> c = onPaper(rop2(), pen().color);
        // No colour means there is nothing to draw. If the run could not be stored, control falls
        // through and the line is stroked as a path.
        if (!c || addRun(from.y, x0, x1, *c))
            return;
    }
    flushRaster();
    const DcPoint points[] = {from, to};
    // Thin lines leave out their last pixel; wider ones run from centre to centre with round caps.
    strokePath(devicePen().width <= 1 ? thinLinePath(points) : openPath(points));
}

void QtPainterDC::devicePolyline(std::span<const DcPoint> points)
{
    if (!drawable() || points.size() < 2)
        return;
    flushRaster();
    strokePath(devicePen().width <= 1 ? thinLinePath(points) : openPath(points));
}

void QtPainterDC::devicePolygon(std::span<const DcPoint> points)
{
    if (!drawable() || points.empty())
        return;
    flushRaster();
    std::vector<DcPoint> outline(points.begin(), points.end());
    // Repeating the first point gets the closing edge stroked, and openPath pulls no end back, as
    // a closed outline has no last pixel to omit.
    outline.push_back(points.front());
    fillAndStroke(closedPath(points, polyFillMode()), openPath(outline));
}

void QtPainterDC::deviceRectangle(const DcRect& r)
{
    if (!drawable() || r.isEmpty())
        return;
    flushRaster();
    QPainterPath fill;
    fill.addRect(QRectF(r.left, r.top, r.width(), r.height()));
    // The outline runs through the centres of the border pixels. For a rectangle from 0 to 10 it
    // goes from 0.5 to 9.5, and a one-pixel pen then covers exactly 0 to 10, level with the fill.
    const DcPoint outline[] = {{r.left, r.top},
                               {r.right - 1, r.top},
                               {r.right - 1, r.bottom - 1},
                               {r.left, r.bottom - 1},
                               {r.left, r.top}};
    fillAndStroke(fill, openPath(outline));
}

void QtPainterDC::deviceEllipse(const DcRect& r)
{
    if (!drawable() || r.isEmpty())
        return;
    flushRaster();
    const std::vector<DcPoint> outline = ellipseOutline(r);
    fillAndStroke(closedPath(outline, PolyFillMode::Alternate), openPath(outline));
}

void QtPainterDC::deviceArc(const DcRect& r, DcPoint start, DcPoint end)
{
    if (!drawable() || r.isEmpty())
        return;
    flushRaster();
    const std::vector<DcPoint> arc = arcOutline(r, start, end);
    // An arc is an open line, so a thin pen stops short of its last pixel here too.
    strokePath(devicePen().width <= 1 ? thinLinePath(arc) : openPath(arc));
}

void QtPainterDC::deviceFillRect(const DcRect& r, const Brush& b)
{
    if (!drawable() || r.isEmpty())
        return;
    if (rasterDepth_ > 0 && b.style == BrushStyle::Solid) {
        bool gathered = true;
        // The brush colour is used directly, without the mix mode. If a row cannot be stored,
        // those already gathered are flushed below and the full rectangle is painted over them.
        for (int32_t y = r.top; y < r.bottom && gathered; ++y)
            gathered = addRun(y, r.left, r.right, b.color);
        if (gathered)
            return;
    }
    flushRaster();
    // A fill ignores the mix mode.
    const Brush saved = selectBrush(b);
    const Rop2 rop = setRop2(Rop2::CopyPen);
    // The null pen makes the stroke in fillAndStroke do nothing. The previous brush, mode and pen
    // are put back afterwards, so the caller's selections survive.
    const Pen pen = selectPen(Pen::null());
    QPainterPath fill;
    fill.addRect(QRectF(r.left, r.top, r.width(), r.height()));
    fillAndStroke(fill, {});
    (void)selectPen(pen);
    (void)setRop2(rop);
    (void)selectBrush(saved);
}

void QtPainterDC::deviceBlt(const DcRect& r, const DeviceContext* source, DcPoint sp, RasterOp rop)
{
    if (!drawable() || r.isEmpty())
        return;
    flushRaster();
    // The first three operations need no source and become fills, so they work with a null source
    // as well.
    switch (rop) {
    case RasterOp::Blackness:
    case RasterOp::Whiteness:
    case RasterOp::PatCopy: {
        const Brush b = rop == RasterOp::PatCopy     ? brush()
                        : rop == RasterOp::Blackness ? Brush::black()
                                                     : Brush::white();
        deviceFillRect(r, b);
        return;
    }
    case RasterOp::SrcCopy:
    case RasterOp::SrcAnd:
    case RasterOp::SrcPaint: break;
    default: return; // needs the page's pixels
    }
    // A null source or another kind of context gives null here, and nothing is drawn.
    const auto* raster = dynamic_cast<const QtRasterDC*>(source);
    if (!raster)
        return;
    const DcRect inside =
        DcRect{sp.x, sp.y, sp.x + r.width(), sp.y + r.height()}.intersected(source->deviceBounds());
    if (inside.isEmpty())
        return;
    const QImage part =
        raster->image().copy(inside.left, inside.top, inside.width(), inside.height());
    // The target shrinks with the clipped source. With sp.x = -2, a width of 10 and r.left = 50,
    // source columns 0 to 8 land on 52 to 60, not stretched over 50 to 60.
    const DcRect at{r.left + inside.left - sp.x, r.top + inside.top - sp.y,
                    r.left + inside.right - sp.x, r.top + inside.bottom - sp.y};
    // And keeps what is under the white, Or what is under the black.
    const QRgb clear = rop == RasterOp::SrcAnd ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    // A picture of pure black and white can go out as a 1-bit image. The scan stops at the first
    // other colour and ignores the top byte.
    bool twoTone = true;
    for (int y = 0; y < part.height() && twoTone; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = 0; x < part.width() && twoTone; ++x)
            twoTone = (row[x] & 0xFFFFFFu) == 0 || (row[x] & 0xFFFFFFu) == 0xFFFFFFu;
    }
    if (twoTone) {
        QImage bits(part.size(), QImage::Format_Mono);
        if (bits.isNull())
            return;
        bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < part.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            uchar* out = bits.scanLine(y);
            // A new QImage holds undefined bytes, and the loop below just sets the bits of white
            // pixels, so the row must start at zero.
            std::fill_n(out, bits.bytesPerLine(), uchar{0});
            for (int x = 0; x < part.width(); ++x)
                if ((row[x] & 0xFFFFFFu) != 0)
                    out[x >> 3] = static_cast<uchar>(out[x >> 3] | (0x80u >> (x & 7)));
        }
        // The colour that leaves the page unchanged becomes transparent: white, index 1, for And;
        // black, index 0, for Or. A plain copy keeps both opaque.
        if (rop == RasterOp::SrcAnd)
            bits.setColor(1, qRgba(0, 0, 0, 0));
        else if (rop == RasterOp::SrcPaint)
            bits.setColor(0, qRgba(0, 0, 0, 0));
        drawPicture(bits, at);
        return;
    }
    if (rop == RasterOp::SrcCopy) {
        drawPicture(part, at);
        return;
    }
    // The format needs an alpha channel for the cleared pixels. The remaining colours are painted
    // as they are, not combined with what is on the page.
    QImage keyed = part.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == (clear & 0xFFFFFFu))
                row[x] = 0;
    }
    drawPicture(keyed, at);
}

void QtPainterDC::deviceTextOut(DcPoint reference, std::u16string_view text)
{
    if (!drawable() || text.empty() || !qtFontsAvailable())
        return;
    flushRaster();
    const QtTextPlacement place(deviceFont(), textAlign(), reference, text);
    painter_->save();
    // Qt applies the left factor first: text space goes to device units, then to the painter. The
    // other order would turn and move the text in the painter's units.
    painter_->setTransform(place.transform * toPainter_);
    // The cell is given in text space, so the background turns with the text.
    if (bkMode() == BkMode::Opaque)
        painter_->fillRect(place.cell, toQColor(bkColor()));
    painter_->setFont(place.font);
    painter_->setPen(toQColor(textColor()));
    painter_->drawText(place.origin, place.text);
    painter_->restore();
    drawnAny_ = true;
}

void QtPainterDC::deviceStroke(std::span<const DcPoint> points, const StrokeStyle& style)
{
    // Written as a negation so that a width that is not a number is turned away as well.
    if (!drawable() || points.size() < 2 || !(style.width > 0.0f))
        return;
    flushRaster();
    QBrush brush(
        QColor(redOf(style.color), greenOf(style.color), blueOf(style.color), style.alpha));
    const auto& t = style.texture;
    // A texture whose pixel count does not match its size is ignored, which keeps the indexing
    // below in range, and the plain colour is used.
    if (t && t->width > 0 && t->height > 0 &&
        t->pixels.size() == size_t(t->width) * size_t(t->height)) {
        QImage tile(t->width, t->height, QImage::Format_ARGB32);
        for (int32_t y = 0; y < tile.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
            for (int32_t x = 0; x < tile.width(); ++x) {
                const uint32_t c = t->pixels[size_t(y) * size_t(tile.width()) + size_t(x)];
                // The texture brings its own alpha in the top byte; style.alpha has no part in a
                // textured stroke.
                row[x] = qRgba(redOf(c), greenOf(c), blueOf(c), static_cast<int>(c >> 24));
            }
        }
        brush = QBrush(tile);
    }
    const QPen pen(brush, style.width, Qt::SolidLine,
                   style.cap == StrokeCap::Square ? Qt::SquareCap : Qt::RoundCap,
                   style.join == StrokeJoin::Bevel ? Qt::BevelJoin : Qt::RoundJoin);
    // Limits antialiasing to this stroke; the constructor turned it off for everything else.
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->strokePath(openPath(points), pen);
    painter_->restore();
    drawnAny_ = true;
}
