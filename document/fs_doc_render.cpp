// Rendering the document into a 1-bit bitmap: the raster of one or all
// layers drawn whole at one pixel per image pixel, then the entities at
// the document's pixels per millimetre. The file writers and the layer
// commands take their pages from here.
//
// The bitmap is drawn through a memory device context of its own: each
// pixel holds a palette index, and a colour drawn takes the index of the
// nearer of the two palette entries, as a palette bitmap selected into a
// memory context does. The surface starts at index 0 everywhere.
#include <algorithm>
#include <cstring>

#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "platform/dc_scan.h"
#include "platform/glyphs.h"
#include "raster/edit/img_display.h"

namespace {

// Squared distance over the three colour bytes, enough for comparing without a root. The largest
// result, black against white, is 3 * 255 * 255 = 195075, so the sum stays well inside 32 bits.
int32_t channelDistance(Color a, Color b)
{
    int32_t d = 0;
    for (int shift : {0, 8, 16}) {
        const int32_t c =
            static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
        d += c * c;
    }
    return d;
}

Color quadColor(const RgbQuad& q)
{
    return rgb(q.red, q.green, q.blue);
}

// A memory device context over the bits of a 1-bit bottom-up bitmap.
class MonoBitmapDC : public DeviceContext {
public:
    // The bits are borrowed: the caller keeps them alive, unmoved and at least stride * height
    // bytes long while this context draws. The closing clipChanged() call is needed because clip_
    // starts empty, and an empty clip_ lets nothing be drawn.
    MonoBitmapDC(int32_t width, int32_t height, const RgbQuad palette[2], uint8_t* bits,
                 uint32_t stride, double dpi)
        : DeviceContext(DeviceCaps::forPixels(width, height, static_cast<int32_t>(dpi + 0.5))),
          width_(width), height_(height), bits_(bits), stride_(stride)
    {
        palette_[0] = quadColor(palette[0]);
        palette_[1] = quadColor(palette[1]);
        clipChanged();
    }

    [[nodiscard]] std::unique_ptr<DeviceContext> createCompatible(int32_t, int32_t) const override
    {
        return nullptr; // a rendering draws straight into its bitmap
    }
    const FontMetricsProvider& fontMetrics() const override
    {
        return glyphPainter() ? glyphPainter()->metrics() : modelFontMetrics();
    }

protected:
    // Only a solid pen of width 0 or 1 with no region mask takes the quick paths; dashes, wide
    // pens and region clipping go through stroke().
    void deviceLine(DcPoint from, DcPoint to) override
    {
        const Pen p = devicePen();
        if (p.style == PenStyle::Solid && p.width <= 1 && clipMask_.empty()) {
            const uint8_t index = indexOf(p.color);
            // fillRun overwrites pixels without reading them, so the byte-wise path holds for
            // CopyPen alone. Other raster operations need the old pixel and go through walkLine
            // and paint.
            if (from.y == to.y && rop2() == Rop2::CopyPen) {
                // Raster runs arrive as horizontal lines: set them a byte at a time.
                const int32_t lo = from.x <= to.x ? from.x : to.x + 1;
                // The end point is left out whichever way the line runs. From x = 3 to 7 gives the
                // half-open range 3..7, pixels 3 to 6; from 7 to 3 gives 4..8, pixels 7 down to 4.
                const int32_t hi = from.x <= to.x ? to.x : from.x + 1;
                // fillRun checks no bounds, so the row is tested and the range cut to clip_ here.
                // A run wholly outside ends up with its start at or past its end and sets nothing.
                if (from.y >= clip_.top && from.y < clip_.bottom)
                    fillRun(from.y, std::max(lo, clip_.left), std::min(hi, clip_.right), index);
                return;
            }
            walkLine(from, to, clip_, [&](int32_t x, int32_t y, int64_t) { paint(x, y, p.color); });
            return;
        }
        const DcPoint pts[] = {from, to};
        stroke(pts);
    }
    void devicePolyline(std::span<const DcPoint> points) override { stroke(points); }
    void devicePolygon(std::span<const DcPoint> points) override
    {
        std::vector<DcPoint> outline(points.begin(), points.end());
        // The stroke needs a closed outline, so the first point is repeated at the end, while the
        // fill takes the points as given. At least one point is required.
        outline.push_back(points.front());
        fillAndStroke(points, polyFillMode(), outline);
    }
    void deviceRectangle(const DcRect& r) override
    {
        if (r.isEmpty())
            return;
        // Right and bottom are exclusive, so the far corners lie one pixel inside them: a
        // rectangle from 0 to 10 has its outline on columns 0 and 9.
        const DcPoint c[] = {{r.left, r.top},
                             {r.right - 1, r.top},
                             {r.right - 1, r.bottom - 1},
                             {r.left, r.bottom - 1}};
        const DcPoint outline[] = {c[0], c[1], c[2], c[3], c[0]};
        fillAndStroke(c, PolyFillMode::Alternate, outline);
    }
    void deviceEllipse(const DcRect& r) override
    {
        if (r.isEmpty())
            return;
        const std::vector<DcPoint> outline = ellipseOutline(r);
        // The outline comes closed, with its last point repeating the first; the fill gets it
        // without that repeat, as deviceRectangle does with its four corners.
        fillAndStroke(std::span(outline).first(outline.size() - 1), PolyFillMode::Alternate,
                      outline);
    }
    void deviceArc(const DcRect& r, DcPoint start, DcPoint end) override
    {
        if (!r.isEmpty())
            stroke(arcOutline(r, start, end));
    }
    void deviceFillRect(const DcRect& r, const Brush& b) override
    {
        Spans spans;
        const DcRect c = r.intersected(clip_);
        for (int32_t y = c.top; y < c.bottom; ++y)
            spans.push_back({y, c.left, c.right});
        // A filled rectangle ignores the current raster operation and always copies the brush,
        // unlike the interior of a polygon.
        paintBrush(spans, b, Rop2::CopyPen);
    }
    void deviceBlt(const DcRect& r, const DeviceContext* source, DcPoint, RasterOp rop) override
    {
        // Only the pattern and constant operations: nothing renders from
        // another surface into a page.
        if (source)
            return;
        const Brush b = brush();
        Spans spans;
        const DcRect c = r.intersected(clip_);
        for (int32_t y = c.top; y < c.bottom; ++y)
            spans.push_back({y, c.left, c.right});
        // The operation works on full colours: the stored index is turned into its palette colour,
        // combined with the brush colour, and the result goes back to the nearer index. A null
        // brush counts as black here rather than skipping the pixels.
        forEach(spans, [&](int32_t x, int32_t y) {
            const Color dest = palette_[get(x, y)];
            const Color pattern = b.style == BrushStyle::Null ? 0 : b.color;
            set(x, y, indexOf(applyRasterOp(rop, pattern, 0, dest) & 0xFFFFFF));
        });
    }
    void deviceTextOut(DcPoint reference, std::u16string_view text) override
    {
        // The installed painter's glyphs in the text colour; without one (no
        // display) texts leave no pixels. The cell of an opaque background
        // is not filled: the document draws its texts transparently.
        const GlyphPainter* painter = glyphPainter();
        if (!painter)
            return;
        const uint8_t index = indexOf(textColor());
        // The index is worked out once, since a text has one colour. The mask lookup relies on the
        // painter reporting only pixels inside clip_, which it is given.
        painter->paint(
            deviceFont(), textAlign(), reference, text, clip_, [&](int32_t x, int32_t y) {
                if (clipMask_.empty() || clipMask_[static_cast<size_t>(y - clip_.top) *
                                                       static_cast<size_t>(clip_.width()) +
                                                   static_cast<size_t>(x - clip_.left)])
                    set(x, y, index);
            });
    }
    void deviceStroke(std::span<const DcPoint> points, const StrokeStyle& style) override
    {
        // Anti-aliasing has no place in two colours: the stroke's core is
        // drawn when it is mostly opaque.
        if (style.alpha < 128 || points.size() < 2)
            return;
        Spans spans;
        // The width is rounded to whole pixels but never below one: 0.3 becomes 1 and 2.5 becomes
        // 3. The pixels are then set outright, without regard to the raster operation.
        scanWidePolyline(points, std::max(1, static_cast<int32_t>(style.width + 0.5f)), clip_,
                         spans);
        forEach(spans, [&](int32_t x, int32_t y) { set(x, y, indexOf(style.color)); });
    }
    // Rebuilds clip_ and clipMask_ together, because the mask is indexed relative to clip_'s top
    // left corner and width; changing one alone would read the wrong bytes. clip_ never reaches
    // beyond the bitmap, which is what lets set() and get() go without bounds checks.
    void clipChanged() override
    {
        DcRect b = deviceBounds().intersected({0, 0, width_, height_});
        if (clipRect())
            b = b.intersected(*clipRect());
        if (clipRegion())
            b = b.intersected(clipRegion()->bounds());
        clip_ = b;
        clipMask_.clear();
        // An empty mask means that no region clips. It also stays empty when nothing is left of
        // the clip, which is harmless because clip_ then stops all drawing by itself.
        if (!clipRegion() || b.isEmpty())
            return;
        clipMask_ = scanRegionMask(*clipRegion(), b);
    }

private:
    // A tie goes to index 0. With white at 0 and black at 1, grey 128 is 3 * 127 * 127 from white
    // and 3 * 128 * 128 from black, so it becomes white.
    uint8_t indexOf(Color c) const
    {
        return channelDistance(c, palette_[1]) < channelDistance(c, palette_[0]) ? 1 : 0;
    }
    // Rows are stored bottom-up: in a bitmap 100 rows high, y = 0 is the row at offset 99 *
    // stride_.
    uint8_t* row(int32_t y) const { return bits_ + static_cast<size_t>(height_ - 1 - y) * stride_; }
    // The leftmost pixel of a byte is its highest bit. For x = 10 that is byte 1, shifted right by
    // 5.
    uint8_t get(int32_t x, int32_t y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void set(int32_t x, int32_t y, uint8_t index)
    {
        uint8_t& byte = row(y)[x >> 3];
        const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
        byte = index ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
    void paint(int32_t x, int32_t y, Color c)
    {
        if (!clipMask_.empty() &&
            !clipMask_[static_cast<size_t>(y - clip_.top) * static_cast<size_t>(clip_.width()) +
                       static_cast<size_t>(x - clip_.left)])
            return;
        set(x, y, indexOf(applyRop2(rop2(), c, palette_[get(x, y)]) & 0xFFFFFF));
    }
    // Writes whole bytes where eight aligned pixels fit and single bits at the ends. For 5..20,
    // pixels 5 to 7 are set singly, 8 to 15 as one byte and 16 to 19 singly. The caller must have
    // clipped the range, and no mask is consulted.
    void fillRun(int32_t y, int32_t x0, int32_t x1, uint8_t index)
    {
        uint8_t* r = row(y);
        for (int32_t x = x0; x < x1;) {
            if ((x & 7) == 0 && x + 8 <= x1) {
                r[x >> 3] = index ? 0xFF : 0x00;
                x += 8;
            } else {
                set(x, y, index);
                ++x;
            }
        }
    }
    // Calls f for each span pixel that passes both clip_ and the mask, so callers may hand in
    // spans that stick out. A pixel covered by two spans is visited twice, which matters for
    // operations such as XOR.
    template <class F>
    void forEach(const Spans& spans, F&& f)
    {
        for (const Span& s : spans) {
            if (s.y < clip_.top || s.y >= clip_.bottom)
                continue;
            for (int32_t x = std::max(s.x0, clip_.left); x < std::min(s.x1, clip_.right); ++x) {
                if (!clipMask_.empty() && !clipMask_[static_cast<size_t>(s.y - clip_.top) *
                                                         static_cast<size_t>(clip_.width()) +
                                                     static_cast<size_t>(x - clip_.left)])
                    continue;
                f(x, s.y);
            }
        }
    }
    void paintSpans(const Spans& spans, Color c)
    {
        forEach(spans, [&](int32_t x, int32_t y) {
            set(x, y, indexOf(applyRop2(rop2(), c, palette_[get(x, y)]) & 0xFFFFFF));
        });
    }
    void paintBrush(const Spans& spans, const Brush& b, Rop2 rop)
    {
        if (b.style == BrushStyle::Null)
            return;
        const bool opaque = bkMode() == BkMode::Opaque;
        const DcPoint o = brushOrigin();
        forEach(spans, [&](int32_t x, int32_t y) {
            Color src = b.color;
            // The 8 by 8 pattern is anchored at the brush origin. The second % 8 keeps the index
            // in 0..7 left of the origin: x = 2 with origin 5 gives -3, then 5. The 64-bit
            // difference cannot overflow.
            const int i = static_cast<int>(((int64_t{x} - o.x) % 8 + 8) % 8);
            const int j = static_cast<int>(((int64_t{y} - o.y) % 8 + 8) % 8);
            // Gaps of a hatch are left untouched in transparent mode and take the background
            // colour in opaque mode.
            if (b.style == BrushStyle::Hatched && !hatchPatternBit(b.hatch, i, j)) {
                if (!opaque)
                    return;
                src = bkColor();
            } else if (b.style == BrushStyle::Halftone) {
                // A halftone is a one-pixel checkerboard of text and background colour; the
                // brush's own colour plays no part.
                src = ((i + j) & 1) == 0 ? textColor() : bkColor();
            }
            set(x, y, indexOf(applyRop2(rop, src, palette_[get(x, y)]) & 0xFFFFFF));
        });
    }
    // Splits a stroke into pixels in the pen colour (on) and dash gaps in the background colour
    // (off). Both stay empty for a null pen. The wide scan takes no pen style, so a wide pen
    // yields no gaps.
    void strokeSpans(std::span<const DcPoint> points, Spans& on, Spans& off) const
    {
        const Pen p = devicePen();
        if (p.style == PenStyle::Null || clip_.isEmpty())
            return;
        if (p.width <= 1) {
            const bool gaps = p.style != PenStyle::Solid && bkMode() == BkMode::Opaque;
            scanThinPolyline(points, p.style, clip_, on, gaps ? &off : nullptr);
            normalizeSpans(on);
            normalizeSpans(off);
            // A pixel reached by both a dash and a gap, as where a line crosses itself, belongs to
            // the dash. Removing it from the gaps means it is painted once, not twice.
            off = subtractSpans(off, on);
        } else {
            scanWidePolyline(points, p.width, clip_, on);
            normalizeSpans(on);
        }
    }
    void stroke(std::span<const DcPoint> points)
    {
        Spans on, off;
        strokeSpans(points, on, off);
        paintSpans(off, bkColor());
        paintSpans(on, pen().color);
    }
    void fillAndStroke(std::span<const DcPoint> fillPoints, PolyFillMode mode,
                       std::span<const DcPoint> outline)
    {
        Spans on, off, fill;
        // The stroke is scanned before the fill so that its pixels can be taken out of the
        // interior. Otherwise a combining operation such as XOR would act twice on the border,
        // once with the brush and once with the pen.
        strokeSpans(outline, on, off);
        if (brush().style != BrushStyle::Null && !clip_.isEmpty()) {
            scanPolygon(fillPoints, mode, clip_, fill);
            normalizeSpans(fill);
            Spans penSpans = on;
            // Dash gaps are excluded too, as they are painted in the background colour below.
            penSpans.insert(penSpans.end(), off.begin(), off.end());
            normalizeSpans(penSpans);
            paintBrush(subtractSpans(fill, penSpans), brush(), rop2());
        }
        paintSpans(off, bkColor());
        paintSpans(on, pen().color);
    }

    int32_t width_;
    int32_t height_;
    // Not owned; top row last, stride_ bytes per row.
    uint8_t* bits_;
    uint32_t stride_;
    Color palette_[2] = {};
    // Half-open and always within the bitmap; the unchecked pixel access depends on it.
    DcRect clip_;
    std::vector<uint8_t> clipMask_; // one byte per pixel of clip_ while a region clips
};

// Looks only at the direct members of the group, not inside nested ones.
bool hasFillEntity(const CKRsVtGrp& root)
{
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->GetType() == kTypeFill)
            return true;
    return false;
}

// What one rendering should contain. The defaults draw nothing, so each caller fills in only what
// it wants.
struct RenderRequest {
    std::vector<int32_t> raster; // layers drawn whole, in this order
    int32_t sizeLayer = 0;       // the bitmap takes this layer's image size
    int inverted = 0;
    bool fills = false; // fills let the raster runs show through
    const CKRsVtGrp* entities = nullptr;
    int selectedOnly = 0;
    int layerFilter = 0;
    int32_t entityLayer = -1; // the only layer whose entities show; -1 the visible ones
};

// Draws the raster layers first and the entities over them. An empty result means that the layer
// table or size layer is unusable, the size is out of range, memory ran out or a non-blank layer
// could not be drawn.
std::optional<RenderedDib> renderCore(CFsDoc& doc, const RenderRequest& r)
{
    if (!doc.HasLayerTable() || r.sizeLayer < 0 || r.sizeLayer >= IMG_LAYER_COUNT)
        return std::nullopt;
    // Must come before the status is read, because CurrentLayerStatus reports on whichever layer
    // is current.
    doc.MakeEngineLayerCurrent(r.sizeLayer);
    const reditLayerStatus status = CurrentLayerStatus();
    const double w = status.imageWidth, h = status.imageHeight;
    // Written as a negated test so that NaN, which fails every comparison, is rejected along with
    // zero, negative and oversized values before the casts.
    if (!(w >= 1 && h >= 1 && w < 0x7fffffff && h < 0x7fffffff))
        return std::nullopt;
    const auto width = static_cast<int32_t>(w);
    const auto height = static_cast<int32_t>(h);
    // Rows are padded to four bytes: a width of 32 takes 4 bytes, 33 takes 8. The 64-bit
    // arithmetic keeps the size check below from overflowing.
    const uint64_t stride = ((uint64_t(width) + 31) / 32) * 4;
    if (stride * uint64_t(height) > 0x7fffffffu)
        return std::nullopt;

    RenderedDib dib;
    try {
        // Zero bytes give every pixel index 0, the page background.
        dib.bits.assign(static_cast<size_t>(stride * uint64_t(height)), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    BitmapInfoHeader& hd = dib.header;
    hd.size = sizeof(BitmapInfoHeader);
    hd.width = width;
    hd.height = height;
    hd.planes = 1;
    hd.bitCount = 1;
    hd.compression = 0;
    hd.sizeImage = static_cast<uint32_t>(stride * uint64_t(height));
    // Dots per inch to dots per metre: 300 becomes 11811, the fraction being cut off.
    hd.xPelsPerMeter = static_cast<int32_t>(doc.resolutionX * 1000 / 25.4);
    hd.yPelsPerMeter = static_cast<int32_t>(doc.resolutionY * 1000 / 25.4);
    hd.clrUsed = 2;
    hd.clrImportant = 0;
    const RgbQuad white{255, 255, 255, 0}, black{0, 0, 0, 0};
    // Inversion swaps the palette, not the bits, so the untouched background turns black. The
    // context matches colours against the swapped palette too, so black still draws as black.
    dib.palette[0] = r.inverted ? black : white;
    dib.palette[1] = r.inverted ? white : black;

    // The context writes straight into dib.bits, which must not be resized from here on.
    MonoBitmapDC dc(width, height, dib.palette, dib.bits.data(), static_cast<uint32_t>(stride),
                    doc.resolutionX);
    bool drawnOne = false;
    for (int32_t i : r.raster) {
        const CKImgLayer& layer = doc.Layer(i);
        const bool shown = doc.ShowOnlyEngineLayer(i);
        // Forgets the remembered layer number, using a value no layer index has, so that the
        // following call cannot take layer i for the current one.
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(i);
        const ImgLayerView view = ViewOf(layer);
        // Without fills the mode is always -2. With fills it is -1 up to and including the first
        // non-blank layer and 0 after it: for blank, filled, filled the modes are -1, -1, 0.
        const int mode = !r.fills ? -2 : (drawnOne ? 0 : -1);
        // The display leaves a null pen behind; each layer starts in black.
        (void)dc.selectPen(Pen::black());
        // Runs that could not be recorded only matter to translucent fills;
        // a layer the interpreter could not draw fails the rendering.
        rasterDisplayState().wholeRedrawStatus = REDIT_OK;
        (void)DrawLayerWhole(&view, dc, mode);
        // A blank layer has no image to lose, so its failures are ignored. For others, hiding the
        // rest, drawing and staying on the right engine layer must all have worked, or a page with
        // missing content would be returned as complete.
        if (layer.blank == 0 && (!shown || rasterDisplayState().wholeRedrawStatus != REDIT_OK ||
                                 InterpreterCurrentLayer() != layer.engineLayer)) {
            // The active layer is made current again before giving up.
            engineCurrentLayerNumber = INT32_MIN;
            doc.MakeEngineLayerCurrent(doc.activeLayer);
            return std::nullopt;
        }
        drawnOne = drawnOne || layer.blank == 0;
    }
    // The display switched the engine's current layer behind our back. An
    // interpreter that had to let its work images go during the last
    // drawing answers this switch with REDIT_RELEASED: that layer was not
    // drawn.
    const int switched = SetCurrentLayer(doc.Layer(doc.activeLayer).engineLayer);
    if (drawnOne && switched == REDIT_RELEASED)
        return std::nullopt;

    if (r.entities && r.entities->Count() > 0) {
        // Sheet size in millimetres from the image: 2000 pixels at 10 per millimetre are 200 mm.
        // If either side comes out below 1 mm, or its scale is not positive, both are taken from
        // the document's sheet less its margins.
        double sheetW = doc.pixelsPerMmX > 0 ? w / doc.pixelsPerMmX : 0;
        double sheetH = doc.pixelsPerMmY > 0 ? h / doc.pixelsPerMmY : 0;
        if (sheetW < 1 || sheetH < 1) {
            sheetW = doc.sheetWidth - doc.margins[0] - doc.margins[2];
            sheetH = doc.sheetHeight - doc.margins[1] - doc.margins[3];
        }
        // Counts every layer of the document, including hidden ones and those not drawn into this
        // bitmap.
        bool anyNonBlank = false;
        for (int32_t i = 0; i < doc.layerCount; ++i)
            anyNonBlank = anyNonBlank || doc.Layer(i).blank == 0;
        DrawView view;
        view.clientRect = {0, 0, width, height};
        view.fullRedraw = 1;
        view.visibleSheet = DBox{0, 0, sheetW, sheetH};
        CKDrawContext ctx;
        ctx.view = &view;
        ctx.dc = &dc;
        ctx.page = {0, 0, width, height};
        ctx.scaleX = doc.pixelsPerMmX;
        ctx.scaleY = doc.pixelsPerMmY;
        ctx.vectorMode = static_cast<uint32_t>(doc.vectorMode);
        ctx.activeLayer = static_cast<uint32_t>(doc.activeLayer);
        ctx.rasterPresent = anyNonBlank ? 1 : 0;
        // One entry per possible layer, not just the layers in use. With entityLayer 2 only entry
        // 2 is 1; with -1 each entry follows the low bit of the layer's visible flag.
        ctx.layerVisible.resize(IMG_LAYER_COUNT);
        for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
            ctx.layerVisible[static_cast<size_t>(i)] =
                r.entityLayer >= 0 ? (i == r.entityLayer ? 1 : 0) : doc.Layer(i).visible & 1;
        // The entities draw into memory; there is no failure to report.
        (void)const_cast<CKRsVtGrp*>(r.entities)
            ->DrawAll(ctx, r.selectedOnly, r.inverted, r.layerFilter);
    }
    return dib;
}

} // namespace

// Changes visibility in the interpreter and does not put it back. The result concerns the
// requested layer alone: failures to hide others are not reported, and a layer without an engine
// number counts as shown.
bool CFsDoc::ShowOnlyEngineLayer(int32_t index)
{
    bool shown = true;
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i) {
        const int32_t engine = Layer(i).engineLayer;
        if (engine < 0)
            continue;
        const int status = SetLayerVisible(engine, i == index ? 1 : 0);
        if (i == index)
            shown = status == REDIT_OK;
    }
    // The images of other open documents live in the same interpreter, whose
    // display draws every visible one: they are hidden too.
    HideOtherEngineLayers(Layer(index).engineLayer);
    return shown;
}

// Translates the part flags into a request sized by the active layer.
std::optional<RenderedDib> CFsDoc::RenderToDib(int32_t parts, int inverted, int allLayers)
{
    if (!HasLayerTable())
        return std::nullopt;
    RenderRequest r;
    r.sizeLayer = activeLayer;
    r.inverted = inverted;
    // The fill mode for raster runs is used only if the document holds a fill, even when fills
    // were asked for.
    r.fills = (parts & RENDER_FILLS) != 0 && hasFillEntity(root_);
    if (parts & RENDER_RASTER) {
        if (allLayers) {
            // Layers are drawn in ascending index order, so a later one lies over an earlier one.
            // Hidden and blank layers are left out here, whereas the single active layer below is
            // taken whatever its state.
            for (int32_t i = 0; i < layerCount; ++i)
                if ((Layer(i).visible & 1) && Layer(i).blank == 0)
                    r.raster.push_back(i);
        } else {
            r.raster.push_back(activeLayer);
        }
    }
    if (parts & (RENDER_FILLS | RENDER_ENTITIES)) {
        r.entities = &root_;
        // Asking for entities without fills draws only the selected ones; once RENDER_FILLS is
        // among the parts, the restriction is lifted.
        r.selectedOnly = (parts & RENDER_FILLS) == 0;
        r.layerFilter = allLayers;
    }
    return renderCore(*this, r);
}

// Draws the given layers in the given order, never inverted and without the fill mode. sizeLayer
// sets the bitmap size and is also the only layer whose entities show; null entities give a
// raster-only page. The entries of raster must be valid layer indices.
std::optional<RenderedDib> CFsDoc::RenderLayers(const std::vector<int32_t>& raster,
                                                int32_t sizeLayer, const CKRsVtGrp* entities)
{
    RenderRequest r;
    r.raster = raster;
    r.sizeLayer = sizeLayer;
    r.entities = entities;
    r.layerFilter = 1;
    r.entityLayer = sizeLayer;
    return renderCore(*this, r);
}
