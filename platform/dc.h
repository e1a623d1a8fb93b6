// The device context that entity drawing, dimension drawing, the view and
// printing draw through: pens, brushes and fonts selected into a context,
// raster operations, a window/viewport mapping from logical to device units,
// clipping, text output and measuring, and the device's capabilities.
//
// Objects are small value records. Selecting one copies it into the context
// and returns the one it replaces; there is nothing to create or delete, so
// a caller that "deletes the replaced pen" simply drops the returned value.
//
// The base class holds the whole drawing state and the mapping, so every
// backend maps and rounds identically; backends implement only the device
// primitives (protected, in device coordinates) and the font metrics:
//   RecordingDC  records each call with its device points and state (tests)
//   QtRasterDC   draws pixels into a QImage with exact raster operations
//
// Pixel conventions, shared by all backends:
//   - A line from A to B covers A but not B; a polyline covers every vertex
//     except its last point.
//   - Rectangle, Ellipse, FillRect and PatBlt cover [left, right) x [top, bottom).
//   - A polygon or region covers the pixels whose integer point lies inside,
//     with points on a left or top edge inside and on a right or bottom edge
//     outside.
#pragma once

#include "platform/font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- colours

// 0x00BBGGRR, as stored in settings and documents.
using Color = uint32_t;

constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr uint8_t redOf(Color c)
{
    return static_cast<uint8_t>(c & 0xFF);
}
constexpr uint8_t greenOf(Color c)
{
    return static_cast<uint8_t>((c >> 8) & 0xFF);
}
constexpr uint8_t blueOf(Color c)
{
    return static_cast<uint8_t>((c >> 16) & 0xFF);
}

// One entry of a palette: a colour and its use flags.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// ---------------------------------------------------------------- geometry

struct DcPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const DcPoint&, const DcPoint&) = default;
};

// A run of pixels on one row, drawn as a line from `from` to `to`.
struct DcRun {
    int32_t from = 0;
    int32_t to = 0;
    friend bool operator==(const DcRun&, const DcRun&) = default;
};

struct DcSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const DcSize&, const DcSize&) = default;
};

// Right and bottom are exclusive.
struct DcRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    // Left <= right and top <= bottom.
    DcRect normalized() const;
    // The common part; an empty rectangle when there is none.
    DcRect intersected(const DcRect& other) const;
    // Grown by dx on the left and right and dy on the top and bottom.
    DcRect inflated(int32_t dx, int32_t dy) const
    {
        return {left - dx, top - dy, right + dx, bottom + dy};
    }
    friend bool operator==(const DcRect&, const DcRect&) = default;
};

// ---------------------------------------------------------------- objects

// Values 0 to 4 are the pen styles that line types map to; Null draws nothing.
enum class PenStyle : int32_t {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5
};

// Width in logical units; 0 is the cosmetic pen, one device pixel wide at
// every mapping. Styled pens wider than one pixel draw solid. The gaps of a
// styled pen take the background colour when the background mode is opaque.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int32_t width = 0;
    Color color = 0;

    static Pen solid(Color c, int32_t w = 0) { return {PenStyle::Solid, w, c}; }
    static Pen black() { return {PenStyle::Solid, 0, rgb(0, 0, 0)}; }
    static Pen white() { return {PenStyle::Solid, 0, rgb(255, 255, 255)}; }
    static Pen null() { return {PenStyle::Null, 0, 0}; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class HatchStyle : int32_t {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
    Cross = 4,
    DiagonalCross = 5
};

// Hatched brushes paint their lines in the brush colour and their gaps in the
// background colour when the background mode is opaque. The halftone brush is
// the 8 x 8 checkerboard of alternating pixels: text colour where x + y
// (from the brush origin) is even, background colour where it is odd.
enum class BrushStyle : int32_t { Solid = 0, Null = 1, Hatched = 2, Halftone = 3 };

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Color color = 0;
    HatchStyle hatch = HatchStyle::Horizontal;

    static Brush solid(Color c) { return {BrushStyle::Solid, c, HatchStyle::Horizontal}; }
    static Brush hatched(HatchStyle h, Color c) { return {BrushStyle::Hatched, c, h}; }
    static Brush null() { return {BrushStyle::Null, 0, HatchStyle::Horizontal}; }
    static Brush white() { return solid(rgb(255, 255, 255)); }
    static Brush black() { return solid(rgb(0, 0, 0)); }
    static Brush halftone() { return {BrushStyle::Halftone, 0, HatchStyle::Horizontal}; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

// True when the 8 x 8 hatch pattern sets pixel (i, j), i and j taken modulo
// 8 from the brush origin.
bool hatchPatternBit(HatchStyle hatch, int i, int j);

// ---------------------------------------------------------------- modes

// Mix modes of pens and brushes: result = f(pen, destination), bitwise on
// each colour channel. The values are the stored ROP2 codes (the ghost
// state keeps 10, NotXorPen); code - 1 is the truth table with bit
// (2 * pen + destination).
enum class Rop2 : int32_t {
    Black = 1,
    NotMergePen = 2,
    MaskNotPen = 3, // destination AND NOT pen
    NotCopyPen = 4,
    MaskPenNot = 5,
    Not = 6,
    XorPen = 7,
    NotMaskPen = 8,
    MaskPen = 9,
    NotXorPen = 10, // NOT (destination XOR pen)
    Nop = 11,
    MergeNotPen = 12,
    CopyPen = 13,
    MergePenNot = 14,
    MergePen = 15,
    White = 16,
};

// Applies a mix mode to 24-bit (or wider) colour words; any channel order.
uint32_t applyRop2(Rop2 rop, uint32_t pen, uint32_t dest);

// Block-transfer raster operations: bits 16 to 23 of the code are the truth
// table with bit (4 * pattern + 2 * source + destination).
enum class RasterOp : uint32_t {
    SrcCopy = 0x00CC0020,
    SrcPaint = 0x00EE0086,
    SrcAnd = 0x008800C6,
    SrcInvert = 0x00660046,
    DstInvert = 0x00550009,
    PatCopy = 0x00F00021,
    PatInvert = 0x005A0049,
    Blackness = 0x00000042,
    Whiteness = 0x00FF0062,
};

uint32_t applyRasterOp(RasterOp rop, uint32_t pattern, uint32_t source, uint32_t dest);
// Whether the operation reads the source or the pattern at all.
bool rasterOpUsesSource(RasterOp rop);
bool rasterOpUsesPattern(RasterOp rop);

enum class BkMode : int32_t { Transparent = 1, Opaque = 2 };
enum class PolyFillMode : int32_t { Alternate = 1, Winding = 2 };
enum class MapMode : int32_t { Text = 1, Anisotropic = 8 };

// Text alignment flags; horizontal and vertical parts are combined with |.
namespace TextAlign {
constexpr uint32_t Left = 0;
constexpr uint32_t Right = 2;
constexpr uint32_t Center = 6;
constexpr uint32_t Top = 0;
constexpr uint32_t Bottom = 8;
constexpr uint32_t Baseline = 24;
constexpr uint32_t HorizontalMask = 6;
constexpr uint32_t VerticalMask = 24;
} // namespace TextAlign

// ---------------------------------------------------------------- regions

// An area of device pixels: the exclusive-or of polygons, each filled by its
// own fill mode. A pixel is in the region when an odd number of the polygons
// cover it. Rectangles are four-point polygons; combining by exclusive or
// only gathers polygons, so it is exact.
class Region {
public:
    struct Polygon {
        std::vector<DcPoint> points;
        PolyFillMode mode = PolyFillMode::Alternate;
    };

    Region() = default;
    static Region rectangle(const DcRect& r);
    // Fewer than three points give an empty region.
    static Region polygon(std::span<const DcPoint> points, PolyFillMode mode);

    void combineXor(const Region& other);
    void offset(int32_t dx, int32_t dy);

    bool isEmpty() const { return polygons_.empty(); }
    // The box of all polygon vertices (right and bottom exclusive).
    DcRect bounds() const;
    // Pixel (x, y) under the pixel conventions above.
    bool contains(int32_t x, int32_t y) const;
    const std::vector<Polygon>& polygons() const { return polygons_; }

private:
    std::vector<Polygon> polygons_;
};

// Whether polygon `points` covers pixel (x, y) under `mode` (left and top
// edges in, right and bottom edges out).
bool polygonCovers(std::span<const DcPoint> points, PolyFillMode mode, int32_t x, int32_t y);

// What the clip functions report about the clip area.
enum class ClipKind : int32_t { Error = 0, Null = 1, Simple = 2, Complex = 3 };

// ---------------------------------------------------------------- capabilities

enum class DeviceCap : int32_t {
    Technology, // 0 plotter, 1 raster display, 2 raster printer
    HorzSize,   // millimetres
    VertSize,
    HorzRes, // pixels
    VertRes,
    LogPixelsX, // pixels per inch
    LogPixelsY,
    BitsPixel,
    Planes,
    PhysicalWidth, // printers: the whole page in pixels
    PhysicalHeight,
    PhysicalOffsetX, // printers: the unprintable margin in pixels
    PhysicalOffsetY,
};

namespace Technology {
constexpr int32_t Plotter = 0;
constexpr int32_t RasterDisplay = 1;
constexpr int32_t RasterPrinter = 2;
} // namespace Technology

struct DeviceCaps {
    int32_t technology = Technology::RasterDisplay;
    int32_t horzRes = 1024;
    int32_t vertRes = 768;
    int32_t logPixelsX = 96;
    int32_t logPixelsY = 96;
    int32_t horzSizeMm = 271; // 1024 px at 96 dpi
    int32_t vertSizeMm = 203;
    int32_t bitsPixel = 32;
    int32_t planes = 1;
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    int32_t physicalOffsetX = 0;
    int32_t physicalOffsetY = 0;
    // The colours a palette device shows now; empty for a device without
    // a palette (more than 8 bits per pixel).
    std::vector<PaletteEntry> systemPalette;

    // A display or page of the given pixel size and resolution; the sizes
    // in millimetres follow, rounded.
    static DeviceCaps forPixels(int32_t width, int32_t height, int32_t dpi = 96,
                                int32_t technology = Technology::RasterDisplay);
};

// ---------------------------------------------------------------- strokes

// Anti-aliased, possibly translucent or textured strokes (free-hand pen
// sketches), composed over the destination by their alpha; the mix mode
// does not apply. Pixels are colours with the alpha in the top byte,
// 0xAABBGGRR.
enum class StrokeJoin : int32_t { Round = 0, Bevel = 1 };
enum class StrokeCap : int32_t { Round = 0, Square = 1 };

struct StrokeTexture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels; // row by row, 0xAABBGGRR
    friend bool operator==(const StrokeTexture&, const StrokeTexture&) = default;
};

struct StrokeStyle {
    float width = 1.0f; // device units
    Color color = 0;    // solid strokes
    uint8_t alpha = 255;
    // When set the stroke paints the texture, tiled from the device origin,
    // instead of the colour.
    std::shared_ptr<const StrokeTexture> texture;
    StrokeJoin join = StrokeJoin::Round;
    StrokeCap cap = StrokeCap::Round;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

// ---------------------------------------------------------------- the context

class DeviceContext {
public:
    virtual ~DeviceContext() = default;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // A context of the same kind drawing onto a fresh surface of the given
    // device size (memory contexts for bands and off-screen feedback);
    // null when the surface cannot be made.
    [[nodiscard]] virtual std::unique_ptr<DeviceContext> createCompatible(int32_t width,
                                                                          int32_t height) const = 0;

    // Objects: each select returns the object it replaces.
    Pen selectPen(const Pen& pen);
    Brush selectBrush(const Brush& brush);
    LogFont selectFont(const LogFont& font);
    const Pen& pen() const { return state_.pen; }
    const Brush& brush() const { return state_.brush; }
    const LogFont& font() const { return state_.font; }

    // Attributes: each set returns the previous value.
    Rop2 setRop2(Rop2 rop);
    Rop2 rop2() const { return state_.rop2; }
    Color setTextColor(Color c);
    Color textColor() const { return state_.textColor; }
    Color setBkColor(Color c);
    Color bkColor() const { return state_.bkColor; }
    BkMode setBkMode(BkMode mode);
    BkMode bkMode() const { return state_.bkMode; }
    uint32_t setTextAlign(uint32_t flags);
    uint32_t textAlign() const { return state_.textAlign; }
    PolyFillMode setPolyFillMode(PolyFillMode mode);
    PolyFillMode polyFillMode() const { return state_.polyFillMode; }
    // In device units; hatch and halftone patterns start here.
    DcPoint setBrushOrigin(DcPoint origin);
    DcPoint brushOrigin() const { return state_.brushOrigin; }

    // Mapping. Device = viewport origin + (logical - window origin) x
    // viewport extent / window extent, rounded half up (floor(v + 1/2)),
    // computed exactly in integers. In MapMode::Text both extents are 1 and
    // cannot be set; switching to Text resets them.
    MapMode setMapMode(MapMode mode);
    MapMode mapMode() const { return state_.mapMode; }
    DcPoint setWindowOrg(int32_t x, int32_t y);
    DcPoint setViewportOrg(int32_t x, int32_t y);
    // False (and no change) in MapMode::Text or for a zero extent.
    bool setWindowExt(int32_t cx, int32_t cy);
    bool setViewportExt(int32_t cx, int32_t cy);
    DcPoint windowOrg() const { return state_.windowOrg; }
    DcPoint viewportOrg() const { return state_.viewportOrg; }
    DcSize windowExt() const { return state_.windowExt; }
    DcSize viewportExt() const { return state_.viewportExt; }
    DcPoint logicalToDevice(DcPoint p) const;
    DcPoint deviceToLogical(DcPoint p) const;
    // Lengths (pen widths, font heights) scale by the magnitude of the
    // extent ratio of their axis, rounded half up.
    int32_t logicalToDeviceX(int32_t length) const;
    int32_t logicalToDeviceY(int32_t length) const;
    int32_t deviceToLogicalX(int32_t length) const;
    int32_t deviceToLogicalY(int32_t length) const;

    // Lines and shapes, in logical units; false when nothing could be drawn.
    // Inline, as every line of a view passes here.
    DcPoint moveTo(int32_t x, int32_t y) // returns the previous position
    {
        const DcPoint previous = state_.position;
        state_.position = {x, y};
        return previous;
    }
    DcPoint currentPosition() const { return state_.position; }
    bool lineTo(int32_t x, int32_t y)
    {
        const State& s = state_;
        const DcPoint to{x, y};
        if (s.windowExt == s.viewportExt) { // a shift only, as the view's mapping is
            const DcPoint from = shiftPoint(s.position, s.windowOrg, s.viewportOrg);
            state_.position = to;
            deviceLine(from, shiftPoint(to, s.windowOrg, s.viewportOrg));
            return true;
        }
        return lineToMapped(to);
    }
    // moveTo the first point, then lineTo each of the others: every segment
    // is a line of its own (a join is drawn by both its segments), as many
    // lineTo calls would draw it, in one call. False for fewer than two.
    bool lineChain(std::span<const DcPoint> points);
    bool polyline(std::span<const DcPoint> points);
    // The runs of row y, in order, each drawn as moveTo(from, y) and
    // lineTo(to, y) would draw it, in one call: the raster display hands
    // over a row's runs at once. The position ends at the last run's end.
    // False when there is no run.
    bool rowRuns(int32_t y, std::span<const DcRun> runs);
    // Closed automatically; filled with the brush by the fill mode.
    bool polygon(std::span<const DcPoint> points);
    // Outlined with the pen, filled with the brush.
    bool rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The arc of the ellipse in the box, from where the ray from its centre
    // through (x1, y1) meets it, counter-clockwise as seen on the device, to
    // the ray through (x2, y2); equal rays give the whole ellipse.
    bool arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1,
             int32_t x2, int32_t y2);
    // Fills with the given brush regardless of the mix mode.
    bool fillRect(const DcRect& rect, const Brush& brush);
    // Pattern operations with the selected brush.
    bool patBlt(int32_t x, int32_t y, int32_t width, int32_t height, RasterOp rop);
    // Copies from `source` (its logical (sx, sy), mapped by its own mapping);
    // the size is in this context's logical units. The source may be null
    // for operations that do not read it.
    bool bitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* source,
                int32_t sx, int32_t sy, RasterOp rop);

    // Text in the selected font, text colour and alignment; opaque mode
    // first fills the text cell with the background colour. The mix mode
    // does not apply to text.
    bool textOut(int32_t x, int32_t y, std::u16string_view text);
    // One connected anti-aliased stroke through the logical points; false
    // for fewer than two.
    bool strokePolyline(std::span<const DcPoint> points, const StrokeStyle& style);
    // In logical units: the advance width of the text and the font's height.
    DcSize textExtent(std::u16string_view text) const;
    // The selected font's metrics, in logical units.
    TextMetrics textMetrics() const;

    // Clipping. Regions are in device units; rectangles in logical units.
    // Null removes the clip region.
    ClipKind selectClipRegion(const Region* region);
    ClipKind intersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The smallest logical rectangle around the drawable area: the clip area
    // within the device surface.
    ClipKind clipBox(DcRect& box) const;
    // Whether device pixel (x, y) may be drawn.
    bool deviceClipContains(int32_t x, int32_t y) const;

    // The colours of the device pixels of `rect`, row after row from the
    // top, into `out` (width × height of them); pixels outside the surface
    // read as 0. False, and `out` untouched, when the device keeps no
    // pixels or `out` has the wrong size.
    virtual bool readPixels(const DcRect& rect, std::span<Color> out) const;

    // The raster display draws an image's runs between these two calls: a
    // device that prints pictures gathers them into 1-bit images of its
    // resolution instead of drawing each run as a line. Pixel devices
    // draw the runs as they come.
    virtual void beginRasterRuns() {}
    virtual void endRasterRuns() {}

    // Saves the whole state and returns the new depth (>= 1). Restore takes
    // a depth, or a negative count back from the newest; false when there
    // is no such saved state.
    int saveState();
    bool restoreState(int level);

    int32_t deviceCaps(DeviceCap cap) const;
    const DeviceCaps& caps() const { return caps_; }
    bool isPrinting() const { return printing_; }
    void setPrinting(bool printing) { printing_ = printing; }

    // The selected pen and font as the device sees them (widths and heights
    // in device units).
    Pen devicePen() const { return devicePen_; }
    LogFont deviceFont() const;
    // The clip area in device units: the selected region, if any, and the
    // rectangle that intersections have left, if any.
    const std::optional<Region>& clipRegion() const { return state_.clipRegion; }
    const std::optional<DcRect>& clipRect() const { return state_.clipRect; }
    // The device surface, (0, 0, HorzRes, VertRes).
    DcRect deviceBounds() const { return {0, 0, caps_.horzRes, caps_.vertRes}; }

protected:
    explicit DeviceContext(const DeviceCaps& caps) : caps_(caps) {}
    void setCaps(const DeviceCaps& caps)
    {
        caps_ = caps;
        clipOrMappingChanged();
    }

    // Device primitives; points and rectangles already mapped.
    virtual void deviceLine(DcPoint from, DcPoint to) = 0;
    // Each segment as deviceLine draws it, in order; at least two points.
    virtual void deviceLineChain(std::span<const DcPoint> points);
    // Each run as deviceLine draws it from (from, y) to (to, y), in order.
    virtual void deviceRowRuns(int32_t y, std::span<const DcRun> runs);
    virtual void devicePolyline(std::span<const DcPoint> points) = 0;
    virtual void devicePolygon(std::span<const DcPoint> points) = 0;
    virtual void deviceRectangle(const DcRect& rect) = 0;
    virtual void deviceEllipse(const DcRect& rect) = 0;
    virtual void deviceArc(const DcRect& rect, DcPoint start, DcPoint end) = 0;
    virtual void deviceFillRect(const DcRect& rect, const Brush& brush) = 0;
    // `rect` is normalised; `source` null when the operation has none.
    virtual void deviceBlt(const DcRect& rect, const DeviceContext* source, DcPoint sourcePoint,
                           RasterOp rop) = 0;
    virtual void deviceTextOut(DcPoint reference, std::u16string_view text) = 0;
    virtual void deviceStroke(std::span<const DcPoint> points, const StrokeStyle& style) = 0;
    // Called after the clip area changed (select, intersect, restore).
    virtual void clipChanged() {}

public:
    // The metrics that measuring and text placement use; device units.
    virtual const FontMetricsProvider& fontMetrics() const = 0;

private:
    struct State {
        Pen pen = Pen::black();
        Brush brush = Brush::white();
        LogFont font = LogFont::system();
        Rop2 rop2 = Rop2::CopyPen;
        Color textColor = rgb(0, 0, 0);
        Color bkColor = rgb(255, 255, 255);
        BkMode bkMode = BkMode::Opaque;
        uint32_t textAlign = TextAlign::Left | TextAlign::Top;
        PolyFillMode polyFillMode = PolyFillMode::Alternate;
        DcPoint brushOrigin;
        MapMode mapMode = MapMode::Text;
        DcPoint windowOrg;
        DcPoint viewportOrg;
        DcSize windowExt{1, 1};
        DcSize viewportExt{1, 1};
        DcPoint position;
        std::optional<Region> clipRegion;
        std::optional<DcRect> clipRect;
    };

    // p - from + to, clamped: the mapping when the extents are equal.
    static DcPoint shiftPoint(DcPoint p, DcPoint from, DcPoint to)
    {
        const auto shift = [](int32_t v, int32_t f, int32_t t) {
            return static_cast<int32_t>(
                std::clamp<int64_t>(int64_t(v) - f + t, INT32_MIN, INT32_MAX));
        };
        return {shift(p.x, from.x, to.x), shift(p.y, from.y, to.y)};
    }
    bool lineToMapped(DcPoint to);
    ClipKind clipKind() const;
    // After a change of the pen or the mapping's extents; of the clip or
    // the mapping.
    void penOrExtentsChanged();
    void clipOrMappingChanged() { clipBoxKnown_ = false; }
    std::vector<DcPoint> toDevice(std::span<const DcPoint> points) const;
    DcRect toDevice(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    DeviceCaps caps_;
    bool printing_ = false;
    State state_;
    std::vector<State> saved_;
    // Asked for by every line drawn, so kept: the selected pen in device
    // units, and the logical clip box with its kind until the clip, the
    // mapping or the surface changes.
    Pen devicePen_ = Pen::black();
    mutable bool clipBoxKnown_ = false;
    mutable DcRect clipBox_;
    mutable ClipKind clipBoxKind_ = ClipKind::Null;
    std::vector<DcPoint> chain_; // lineChain's device points
    // rowRuns' device runs, a chunk at a time: a drawing that saving
    // also runs must not allocate on its way.
    static constexpr size_t kRowRunChunk = 256;
    std::array<DcRun, kRowRunChunk> rowRuns_{};
};
