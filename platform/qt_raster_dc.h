// A device context that draws into a QImage (Format_RGB32) with the exact
// pixel rules of dc.h.
//
// Lines, shapes, fills, block transfers and clipping are scan-converted by
// dc_scan and combined with the destination by the mix mode or raster
// operation, bit by bit, in our own code: QPainter's composition modes do
// not follow the device rules (its one-pixel lines draw their end point,
// its fills and wide strokes place edges differently), so only the glyphs
// come from Qt, rendered without antialiasing into a mask.
//
// Primitives other than text need no QGuiApplication; text and font
// metrics need one (the font database). Works with QT_QPA_PLATFORM=offscreen.
#pragma once

#include "platform/dc.h"
#include "platform/dc_scan.h"

#include <QImage>

class QtRasterDC : public DeviceContext {
public:
    // A surface filled with `fill`; the capabilities describe a device of
    // this pixel size at `dpi`.
    QtRasterDC(int32_t width, int32_t height, Color fill = rgb(255, 255, 255), int32_t dpi = 96,
               int32_t technology = Technology::RasterDisplay);
    // Draws into a copy of `image`, converted to Format_RGB32.
    explicit QtRasterDC(const QImage& image, int32_t dpi = 96,
                        int32_t technology = Technology::RasterDisplay);

    // New surfaces start black, as fresh bitmaps do.
    [[nodiscard]] std::unique_ptr<DeviceContext> createCompatible(int32_t width,
                                                                  int32_t height) const override;
    const FontMetricsProvider& fontMetrics() const override;

    // A caller may keep a copy that shares the pixels: the next drawing
    // call detaches the surface first.
    const QImage& image() const
    {
        bits_ = nullptr;
        return image_;
    }
    // Whether texts keep their strokes thinner than a pixel (off: they are
    // dropped, as in the rasters recognition reads). A screen turns it on;
    // compatible surfaces inherit it.
    void setKeepThinStrokes(bool keep) { keepThinStrokes_ = keep; }
    // The colour of a device pixel; 0 outside the surface.
    Color pixel(int32_t x, int32_t y) const;
    bool readPixels(const DcRect& rect, std::span<Color> out) const override;
    void fill(Color c);

protected:
    void deviceLine(DcPoint from, DcPoint to) override;
    void deviceLineChain(std::span<const DcPoint> points) override;
    void deviceRowRuns(int32_t y, std::span<const DcRun> runs) override;
    void devicePolyline(std::span<const DcPoint> points) override;
    void devicePolygon(std::span<const DcPoint> points) override;
    void deviceRectangle(const DcRect& rect) override;
    void deviceEllipse(const DcRect& rect) override;
    void deviceArc(const DcRect& rect, DcPoint start, DcPoint end) override;
    void deviceFillRect(const DcRect& rect, const Brush& brush) override;
    void deviceBlt(const DcRect& rect, const DeviceContext* source, DcPoint sourcePoint,
                   RasterOp rop) override;
    void deviceTextOut(DcPoint reference, std::u16string_view text) override;
    // Qt paints the anti-aliased stroke into a layer, composed here over
    // the clip.
    void deviceStroke(std::span<const DcPoint> points, const StrokeStyle& style) override;
    void clipChanged() override;

private:
    // The surface's pixels, detached from any copy the first time after
    // image() lent it out: QImage::bits() checks for that at every call.
    uchar* surface()
    {
        if (!bits_) {
            bits_ = image_.bits();
            stride_ = image_.bytesPerLine();
        }
        return bits_;
    }
    // A one-pixel solid line of the device pen's colour and the mix mode.
    void thinSolidLine(uchar* bits, DcPoint from, DcPoint to, uint32_t pen, Rop2 rop);
    // Calls f(pixel word, x, y) for every pixel of `spans` inside the clip.
    template <class F>
    void forEachPixel(const Spans& spans, F&& f);
    // Pen spans of a path (drawn pixels, and gap pixels for opaque styled pens).
    void strokeSpans(std::span<const DcPoint> points, bool dedupe, Spans& on, Spans& off);
    void stroke(std::span<const DcPoint> points, bool dedupe);
    // Fills `fill` with the brush and strokes `outline` with the pen, the
    // fill stopping where the pen draws.
    void fillAndStroke(std::span<const DcPoint> fillPoints, PolyFillMode mode,
                       std::span<const DcPoint> outline);
    void paintPen(const Spans& spans, Color c, Rop2 rop);
    void paintBrush(const Spans& spans, const Brush& brush, bool useRop);

    QImage image_;
    mutable uchar* bits_ = nullptr; // see surface()
    qsizetype stride_ = 0;          // bytes per row, with bits_
    std::vector<uint8_t> clipMask_; // one byte per pixel of clipBounds_ while a region clips
    DcRect clipBounds_;             // surface, clip rectangle and region bounds
    Spans on_, off_, fill_;         // reused buffers
    bool keepThinStrokes_ = false;
};
