// Drawing state, mapping and clipping shared by every device context backend.
//
// Mapping arithmetic is exact: each coordinate is computed as a fraction of
// 128-bit integers and rounded half up, so backends, tests and callers that
// predict device points by hand agree to the unit.
#include "platform/dc.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

using Wide = __int128;

Wide floorDiv(Wide n, Wide d)
{
    Wide q = n / d;
    if (n % d != 0 && ((n < 0) != (d < 0)))
        --q;
    return q;
}

int32_t clampToInt32(Wide v)
{
    return static_cast<int32_t>(std::clamp<Wide>(v, INT32_MIN, INT32_MAX));
}

// to = toOrg + floor((v - fromOrg) * toExt / fromExt + 1/2)
int32_t mapAxis(int32_t v, int32_t fromOrg, int32_t fromExt, int32_t toOrg, int32_t toExt)
{
    // Every point drawn passes here: stay in 64 bits when the product
    // cannot overflow them (it is the same fraction, rounded the same way).
    const int64_t d = int64_t(v) - fromOrg;
    if (fromExt == toExt) // floor(d + 1/2) = d: the text mapping and its kin divide by nothing
        return clampToInt32(Wide(toOrg) + d);
    if (d > -(int64_t(1) << 30) && d < (int64_t(1) << 30) && fromExt != 0) {
        const int64_t n = 2 * d * toExt + fromExt;
        const int64_t m = 2 * int64_t(fromExt);
        int64_t q = n / m;
        if (n % m != 0 && ((n < 0) != (m < 0)))
            --q;
        return clampToInt32(Wide(toOrg) + q);
    }
    const Wide n = 2 * Wide(d) * toExt + fromExt;
    return clampToInt32(toOrg + floorDiv(n, 2 * Wide(fromExt)));
}

// sign(len) * floor(|len| * |toExt| / |fromExt| + 1/2)
int32_t scaleLength(int32_t len, int32_t fromExt, int32_t toExt)
{
    if (fromExt == toExt || int64_t(fromExt) == -int64_t(toExt)) // every pen width of every line
        return len;
    const Wide a = len < 0 ? -Wide(len) : Wide(len);
    const Wide f = fromExt < 0 ? -Wide(fromExt) : Wide(fromExt);
    const Wide t = toExt < 0 ? -Wide(toExt) : Wide(toExt);
    const Wide r = (2 * a * t + f) / (2 * f);
    return clampToInt32(len < 0 ? -r : r);
}

bool isAxisRectangle(const std::vector<DcPoint>& p)
{
    if (p.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const DcPoint& a = p[i];
        const DcPoint& b = p[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y)
            return false;
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------ rectangles

DcRect DcRect::normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

DcRect DcRect::intersected(const DcRect& o) const
{
    DcRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
             std::min(bottom, o.bottom)};
    if (r.isEmpty())
        return {};
    return r;
}

// ------------------------------------------------------------------ patterns and operations

bool hatchPatternBit(HatchStyle hatch, int i, int j)
{
    i &= 7;
    j &= 7;
    switch (hatch) {
    case HatchStyle::Horizontal: return j == 3;
    case HatchStyle::Vertical: return i == 4;
    case HatchStyle::ForwardDiagonal: return i == j;
    case HatchStyle::BackwardDiagonal: return i == 7 - j;
    case HatchStyle::Cross: return j == 3 || i == 4;
    case HatchStyle::DiagonalCross: return i == j || i == 7 - j;
    }
    return false;
}

uint32_t applyRop2(Rop2 rop, uint32_t pen, uint32_t dest)
{
    const uint32_t t = static_cast<uint32_t>(rop) - 1;
    uint32_t r = 0;
    if (t & 8)
        r |= pen & dest;
    if (t & 4)
        r |= pen & ~dest;
    if (t & 2)
        r |= ~pen & dest;
    if (t & 1)
        r |= ~pen & ~dest;
    return r;
}

uint32_t applyRasterOp(RasterOp rop, uint32_t p, uint32_t s, uint32_t d)
{
    const uint32_t t = (static_cast<uint32_t>(rop) >> 16) & 0xFF;
    uint32_t r = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        if (!(t & (1u << i)))
            continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

bool rasterOpUsesSource(RasterOp rop)
{
    const uint32_t t = (static_cast<uint32_t>(rop) >> 16) & 0xFF;
    // Independent of S when swapping the S bit of the index never changes the result.
    return ((t >> 2) & 0x33) != (t & 0x33);
}

bool rasterOpUsesPattern(RasterOp rop)
{
    const uint32_t t = (static_cast<uint32_t>(rop) >> 16) & 0xFF;
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// ------------------------------------------------------------------ regions

bool polygonCovers(std::span<const DcPoint> pts, PolyFillMode mode, int32_t x, int32_t y)
{
    const size_t n = pts.size();
    if (n < 3)
        return false;
    int winding = 0;
    int crossings = 0;
    for (size_t i = 0; i < n; ++i) {
        DcPoint a = pts[i];
        DcPoint b = pts[(i + 1) % n];
        if (a.y == b.y)
            continue;
        int dir = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        if (y < a.y || y >= b.y)
            continue;
        // crossing xc = a.x + (y - a.y)(b.x - a.x) / (b.y - a.y); counts when xc <= x
        const Wide dy = Wide(b.y) - a.y;
        const Wide num = Wide(a.x) * dy + (Wide(y) - a.y) * (Wide(b.x) - a.x);
        if (num <= Wide(x) * dy) {
            ++crossings;
            winding += dir;
        }
    }
    return mode == PolyFillMode::Alternate ? (crossings & 1) != 0 : winding != 0;
}

Region Region::rectangle(const DcRect& r0)
{
    const DcRect r = r0.normalized();
    Region region;
    if (r.isEmpty())
        return region;
    region.polygons_.push_back(
        {{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}},
         PolyFillMode::Alternate});
    return region;
}

Region Region::polygon(std::span<const DcPoint> points, PolyFillMode mode)
{
    Region region;
    if (points.size() >= 3)
        region.polygons_.push_back({std::vector<DcPoint>(points.begin(), points.end()), mode});
    return region;
}

void Region::combineXor(const Region& other)
{
    polygons_.insert(polygons_.end(), other.polygons_.begin(), other.polygons_.end());
}

void Region::offset(int32_t dx, int32_t dy)
{
    for (Polygon& p : polygons_)
        for (DcPoint& q : p.points) {
            q.x += dx;
            q.y += dy;
        }
}

DcRect Region::bounds() const
{
    if (polygons_.empty())
        return {};
    DcRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Polygon& p : polygons_)
        for (const DcPoint& q : p.points) {
            b.left = std::min(b.left, q.x);
            b.top = std::min(b.top, q.y);
            b.right = std::max(b.right, q.x);
            b.bottom = std::max(b.bottom, q.y);
        }
    return b.isEmpty() ? DcRect{} : b;
}

bool Region::contains(int32_t x, int32_t y) const
{
    bool in = false;
    for (const Polygon& p : polygons_)
        if (polygonCovers(p.points, p.mode, x, y))
            in = !in;
    return in;
}

// ------------------------------------------------------------------ capabilities

DeviceCaps DeviceCaps::forPixels(int32_t width, int32_t height, int32_t dpi, int32_t technology)
{
    DeviceCaps c;
    c.technology = technology;
    c.horzRes = width;
    c.vertRes = height;
    c.logPixelsX = dpi;
    c.logPixelsY = dpi;
    c.horzSizeMm =
        dpi > 0 ? static_cast<int32_t>((int64_t(width) * 254 + 5 * dpi) / (10 * dpi)) : 0;
    c.vertSizeMm =
        dpi > 0 ? static_cast<int32_t>((int64_t(height) * 254 + 5 * dpi) / (10 * dpi)) : 0;
    if (technology != Technology::RasterDisplay) {
        c.physicalWidth = width;
        c.physicalHeight = height;
    }
    return c;
}

int32_t DeviceContext::deviceCaps(DeviceCap cap) const
{
    switch (cap) {
    case DeviceCap::Technology: return caps_.technology;
    case DeviceCap::HorzSize: return caps_.horzSizeMm;
    case DeviceCap::VertSize: return caps_.vertSizeMm;
    case DeviceCap::HorzRes: return caps_.horzRes;
    case DeviceCap::VertRes: return caps_.vertRes;
    case DeviceCap::LogPixelsX: return caps_.logPixelsX;
    case DeviceCap::LogPixelsY: return caps_.logPixelsY;
    case DeviceCap::BitsPixel: return caps_.bitsPixel;
    case DeviceCap::Planes: return caps_.planes;
    case DeviceCap::PhysicalWidth: return caps_.physicalWidth;
    case DeviceCap::PhysicalHeight: return caps_.physicalHeight;
    case DeviceCap::PhysicalOffsetX: return caps_.physicalOffsetX;
    case DeviceCap::PhysicalOffsetY: return caps_.physicalOffsetY;
    }
    return 0;
}

// ------------------------------------------------------------------ objects and attributes

Pen DeviceContext::selectPen(const Pen& pen)
{
    const Pen previous = std::exchange(state_.pen, pen);
    penOrExtentsChanged();
    return previous;
}

Brush DeviceContext::selectBrush(const Brush& brush)
{
    return std::exchange(state_.brush, brush);
}

LogFont DeviceContext::selectFont(const LogFont& font)
{
    return std::exchange(state_.font, font);
}

Rop2 DeviceContext::setRop2(Rop2 rop)
{
    const int32_t v = static_cast<int32_t>(rop);
    if (v < 1 || v > 16)
        return state_.rop2; // not a mix mode: keep the current one
    return std::exchange(state_.rop2, rop);
}

Color DeviceContext::setTextColor(Color c)
{
    return std::exchange(state_.textColor, c & 0xFFFFFF);
}

Color DeviceContext::setBkColor(Color c)
{
    return std::exchange(state_.bkColor, c & 0xFFFFFF);
}

BkMode DeviceContext::setBkMode(BkMode mode)
{
    if (mode != BkMode::Transparent && mode != BkMode::Opaque)
        return state_.bkMode;
    return std::exchange(state_.bkMode, mode);
}

uint32_t DeviceContext::setTextAlign(uint32_t flags)
{
    return std::exchange(state_.textAlign, flags);
}

PolyFillMode DeviceContext::setPolyFillMode(PolyFillMode mode)
{
    if (mode != PolyFillMode::Alternate && mode != PolyFillMode::Winding)
        return state_.polyFillMode;
    return std::exchange(state_.polyFillMode, mode);
}

DcPoint DeviceContext::setBrushOrigin(DcPoint origin)
{
    return std::exchange(state_.brushOrigin, origin);
}

// ------------------------------------------------------------------ mapping

MapMode DeviceContext::setMapMode(MapMode mode)
{
    if (mode != MapMode::Text && mode != MapMode::Anisotropic)
        return state_.mapMode;
    if (mode == MapMode::Text) {
        state_.windowExt = {1, 1};
        state_.viewportExt = {1, 1};
        penOrExtentsChanged();
        clipOrMappingChanged();
    }
    return std::exchange(state_.mapMode, mode);
}

DcPoint DeviceContext::setWindowOrg(int32_t x, int32_t y)
{
    clipOrMappingChanged();
    return std::exchange(state_.windowOrg, DcPoint{x, y});
}

DcPoint DeviceContext::setViewportOrg(int32_t x, int32_t y)
{
    clipOrMappingChanged();
    return std::exchange(state_.viewportOrg, DcPoint{x, y});
}

bool DeviceContext::setWindowExt(int32_t cx, int32_t cy)
{
    if (state_.mapMode == MapMode::Text || cx == 0 || cy == 0)
        return false;
    state_.windowExt = {cx, cy};
    penOrExtentsChanged();
    clipOrMappingChanged();
    return true;
}

bool DeviceContext::setViewportExt(int32_t cx, int32_t cy)
{
    if (state_.mapMode == MapMode::Text || cx == 0 || cy == 0)
        return false;
    state_.viewportExt = {cx, cy};
    penOrExtentsChanged();
    clipOrMappingChanged();
    return true;
}

DcPoint DeviceContext::logicalToDevice(DcPoint p) const
{
    const State& s = state_;
    if (s.windowExt == s.viewportExt) // a shift only, as in the text mapping
        return shiftPoint(p, s.windowOrg, s.viewportOrg);
    return {mapAxis(p.x, s.windowOrg.x, s.windowExt.cx, s.viewportOrg.x, s.viewportExt.cx),
            mapAxis(p.y, s.windowOrg.y, s.windowExt.cy, s.viewportOrg.y, s.viewportExt.cy)};
}

DcPoint DeviceContext::deviceToLogical(DcPoint p) const
{
    const State& s = state_;
    if (s.windowExt == s.viewportExt)
        return shiftPoint(p, s.viewportOrg, s.windowOrg);
    return {mapAxis(p.x, s.viewportOrg.x, s.viewportExt.cx, s.windowOrg.x, s.windowExt.cx),
            mapAxis(p.y, s.viewportOrg.y, s.viewportExt.cy, s.windowOrg.y, s.windowExt.cy)};
}

int32_t DeviceContext::logicalToDeviceX(int32_t len) const
{
    return scaleLength(len, state_.windowExt.cx, state_.viewportExt.cx);
}

int32_t DeviceContext::logicalToDeviceY(int32_t len) const
{
    return scaleLength(len, state_.windowExt.cy, state_.viewportExt.cy);
}

int32_t DeviceContext::deviceToLogicalX(int32_t len) const
{
    return scaleLength(len, state_.viewportExt.cx, state_.windowExt.cx);
}

int32_t DeviceContext::deviceToLogicalY(int32_t len) const
{
    return scaleLength(len, state_.viewportExt.cy, state_.windowExt.cy);
}

std::vector<DcPoint> DeviceContext::toDevice(std::span<const DcPoint> points) const
{
    std::vector<DcPoint> out;
    out.reserve(points.size());
    for (const DcPoint& p : points)
        out.push_back(logicalToDevice(p));
    return out;
}

DcRect DeviceContext::toDevice(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    const DcPoint a = logicalToDevice({left, top});
    const DcPoint b = logicalToDevice({right, bottom});
    return DcRect{a.x, a.y, b.x, b.y}.normalized();
}

void DeviceContext::penOrExtentsChanged()
{
    Pen p = state_.pen;
    if (p.width < 0)
        p.width = 0;
    p.width = logicalToDeviceX(p.width);
    // A geometric pen that maps below one pixel still draws one pixel.
    if (state_.pen.width > 0 && p.width == 0)
        p.width = 1;
    devicePen_ = p;
}

LogFont DeviceContext::deviceFont() const
{
    LogFont f = state_.font;
    f.height = logicalToDeviceY(f.height);
    if (state_.font.height != 0 && f.height == 0)
        f.height = state_.font.height < 0 ? -1 : 1;
    f.width = logicalToDeviceX(f.width);
    return f;
}

// ------------------------------------------------------------------ drawing

bool DeviceContext::lineToMapped(DcPoint to)
{
    const DcPoint from = logicalToDevice(state_.position);
    state_.position = to;
    deviceLine(from, logicalToDevice(to));
    return true;
}

bool DeviceContext::lineChain(std::span<const DcPoint> points)
{
    if (points.empty())
        return false;
    state_.position = points.back();
    if (points.size() < 2)
        return false;
    const State& s = state_;
    chain_.resize(points.size());
    if (s.windowExt == s.viewportExt) {
        for (size_t i = 0; i < points.size(); ++i)
            chain_[i] = shiftPoint(points[i], s.windowOrg, s.viewportOrg);
    } else {
        for (size_t i = 0; i < points.size(); ++i)
            chain_[i] = logicalToDevice(points[i]);
    }
    deviceLineChain(chain_);
    return true;
}

void DeviceContext::deviceLineChain(std::span<const DcPoint> points)
{
    for (size_t i = 0; i + 1 < points.size(); ++i)
        deviceLine(points[i], points[i + 1]);
}

bool DeviceContext::rowRuns(int32_t y, std::span<const DcRun> runs)
{
    if (runs.empty())
        return false;
    state_.position = {runs.back().to, y};
    // Each axis maps on its own, so a row stays one row.
    const State& s = state_;
    const int32_t row = logicalToDevice({0, y}).y;
    const bool shiftOnly = s.windowExt == s.viewportExt; // as lineTo's
    const int64_t shift = int64_t(s.viewportOrg.x) - s.windowOrg.x;
    const auto shifted = [shift](int32_t x) {
        return static_cast<int32_t>(std::clamp<int64_t>(x + shift, INT32_MIN, INT32_MAX));
    };
    for (size_t done = 0; done < runs.size();) {
        const size_t n = std::min(kRowRunChunk, runs.size() - done);
        for (size_t i = 0; i < n; ++i) {
            const DcRun& r = runs[done + i];
            rowRuns_[i] = shiftOnly
                              ? DcRun{shifted(r.from), shifted(r.to)}
                              : DcRun{logicalToDevice({r.from, y}).x, logicalToDevice({r.to, y}).x};
        }
        deviceRowRuns(row, std::span<const DcRun>(rowRuns_.data(), n));
        done += n;
    }
    return true;
}

void DeviceContext::deviceRowRuns(int32_t y, std::span<const DcRun> runs)
{
    for (const DcRun& r : runs)
        deviceLine({r.from, y}, {r.to, y});
}

bool DeviceContext::polyline(std::span<const DcPoint> points)
{
    if (points.size() < 2)
        return false;
    const std::vector<DcPoint> d = toDevice(points);
    devicePolyline(d);
    return true;
}

bool DeviceContext::polygon(std::span<const DcPoint> points)
{
    if (points.size() < 2)
        return false;
    const std::vector<DcPoint> d = toDevice(points);
    devicePolygon(d);
    return true;
}

bool DeviceContext::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    deviceRectangle(toDevice(left, top, right, bottom));
    return true;
}

bool DeviceContext::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    deviceEllipse(toDevice(left, top, right, bottom));
    return true;
}

bool DeviceContext::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1,
                        int32_t y1, int32_t x2, int32_t y2)
{
    deviceArc(toDevice(left, top, right, bottom), logicalToDevice({x1, y1}),
              logicalToDevice({x2, y2}));
    return true;
}

bool DeviceContext::fillRect(const DcRect& rect, const Brush& brush)
{
    const DcPoint a = logicalToDevice({rect.left, rect.top});
    const DcPoint b = logicalToDevice({rect.right, rect.bottom});
    const DcRect d{a.x, a.y, b.x, b.y};
    if (d.isEmpty() || brush.style == BrushStyle::Null)
        return false;
    deviceFillRect(d, brush);
    return true;
}

bool DeviceContext::patBlt(int32_t x, int32_t y, int32_t width, int32_t height, RasterOp rop)
{
    if (rasterOpUsesSource(rop))
        return false;
    const DcRect d = toDevice(x, y, x + width, y + height);
    if (d.isEmpty())
        return false;
    deviceBlt(d, nullptr, {}, rop);
    return true;
}

bool DeviceContext::bitBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                           const DeviceContext* source, int32_t sx, int32_t sy, RasterOp rop)
{
    const bool needsSource = rasterOpUsesSource(rop);
    if (needsSource && source == nullptr)
        return false;
    const DcPoint a = logicalToDevice({x, y});
    const DcPoint b = logicalToDevice({x + width, y + height});
    if (b.x <= a.x || b.y <= a.y)
        return false;
    const DcPoint s = needsSource ? source->logicalToDevice({sx, sy}) : DcPoint{};
    deviceBlt({a.x, a.y, b.x, b.y}, needsSource ? source : nullptr, s, rop);
    return true;
}

bool DeviceContext::textOut(int32_t x, int32_t y, std::u16string_view text)
{
    if (text.empty())
        return true;
    deviceTextOut(logicalToDevice({x, y}), text);
    return true;
}

bool DeviceContext::strokePolyline(std::span<const DcPoint> points, const StrokeStyle& style)
{
    if (points.size() < 2)
        return false;
    deviceStroke(toDevice(points), style);
    return true;
}

DcSize DeviceContext::textExtent(std::u16string_view text) const
{
    const LogFont f = deviceFont();
    const FontMetricsProvider& m = fontMetrics();
    return {deviceToLogicalX(m.textWidth(f, text)), deviceToLogicalY(m.metrics(f).height)};
}

TextMetrics DeviceContext::textMetrics() const
{
    TextMetrics t = fontMetrics().metrics(deviceFont());
    t.height = deviceToLogicalY(t.height);
    t.ascent = deviceToLogicalY(t.ascent);
    t.descent = t.height - t.ascent;
    t.internalLeading = deviceToLogicalY(t.internalLeading);
    t.externalLeading = deviceToLogicalY(t.externalLeading);
    t.aveCharWidth = deviceToLogicalX(t.aveCharWidth);
    t.maxCharWidth = deviceToLogicalX(t.maxCharWidth);
    return t;
}

// ------------------------------------------------------------------ clipping

ClipKind DeviceContext::clipKind() const
{
    const State& s = state_;
    if (!s.clipRegion && !s.clipRect)
        return deviceBounds().isEmpty() ? ClipKind::Null : ClipKind::Simple;
    DcRect box = deviceBounds();
    if (s.clipRect)
        box = box.intersected(*s.clipRect);
    if (s.clipRegion)
        box = box.intersected(s.clipRegion->bounds());
    if (box.isEmpty())
        return ClipKind::Null;
    if (!s.clipRegion)
        return ClipKind::Simple;
    const auto& polys = s.clipRegion->polygons();
    return polys.size() == 1 && isAxisRectangle(polys[0].points) ? ClipKind::Simple
                                                                 : ClipKind::Complex;
}

ClipKind DeviceContext::selectClipRegion(const Region* region)
{
    state_.clipRect.reset();
    if (region)
        state_.clipRegion = *region;
    else
        state_.clipRegion.reset();
    clipOrMappingChanged();
    clipChanged();
    return clipKind();
}

ClipKind DeviceContext::intersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const DcRect r = toDevice(left, top, right, bottom);
    state_.clipRect = state_.clipRect ? state_.clipRect->intersected(r) : r;
    clipOrMappingChanged();
    clipChanged();
    return clipKind();
}

ClipKind DeviceContext::clipBox(DcRect& box) const
{
    if (clipBoxKnown_) {
        box = clipBox_;
        return clipBoxKind_;
    }
    DcRect d = deviceBounds();
    if (state_.clipRect)
        d = d.intersected(*state_.clipRect);
    if (state_.clipRegion)
        d = d.intersected(state_.clipRegion->bounds());
    // Asked for by every line drawn: without a region the kind follows from
    // the box at hand.
    const ClipKind kind = state_.clipRegion ? clipKind()
                          : d.isEmpty()     ? ClipKind::Null
                                            : ClipKind::Simple;
    if (d.isEmpty()) {
        box = {};
    } else {
        const DcPoint a = deviceToLogical({d.left, d.top});
        const DcPoint b = deviceToLogical({d.right, d.bottom});
        box = DcRect{a.x, a.y, b.x, b.y}.normalized();
    }
    clipBox_ = box;
    clipBoxKind_ = kind;
    clipBoxKnown_ = true;
    return kind;
}

bool DeviceContext::deviceClipContains(int32_t x, int32_t y) const
{
    const DcRect b = deviceBounds();
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom)
        return false;
    if (state_.clipRect) {
        const DcRect& r = *state_.clipRect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            return false;
    }
    return !state_.clipRegion || state_.clipRegion->contains(x, y);
}

bool DeviceContext::readPixels(const DcRect&, std::span<Color>) const
{
    return false; // a device without a surface of its own
}

// ------------------------------------------------------------------ saved states

int DeviceContext::saveState()
{
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::restoreState(int level)
{
    const int depth = static_cast<int>(saved_.size());
    const int index = level > 0 ? level - 1 : depth + level;
    if (level == 0 || index < 0 || index >= depth)
        return false;
    state_ = std::move(saved_[static_cast<size_t>(index)]);
    saved_.resize(static_cast<size_t>(index));
    penOrExtentsChanged();
    clipOrMappingChanged();
    clipChanged();
    return true;
}
