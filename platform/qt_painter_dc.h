// A device context that draws on a QPainter as a printer device draws: the
// vectors as vectors, the raster as 1-bit images at the context's own
// resolution. On a QPrinter the painter's PDF or print engine keeps them
// so, and a PDF stays sharp at any zoom.
//
//   QtPainterDC        the context; its device units are pixels of `caps`,
//                      mapped onto the painter by `toPainter`
//
// Pixel conventions (dc.h) become areas: device pixel (x, y) is the unit
// square at (x, y), so points of lines and polygons go to pixel centres
// (+0.5) and rectangles fill their squares. Pens one unit wide or less are
// one device unit wide; styled pens keep the dash lengths of the pixel
// devices.
//
// Raster:
//   - the runs the raster display draws between beginRasterRuns and
//     endRasterRuns (horizontal lines, one-row rectangles) go into one
//     1-bit plane per colour over the page, a later colour taking the
//     pixel from an earlier one; the planes are drawn as images when the
//     next vector comes or the context finishes. The first drawing on an
//     empty page in black is a plain black-and-white image; other planes
//     are painted transparently where they are blank. Runs gathered under
//     a clip region (those a translucent fill lets show through) are
//     drawn through the painter's clip path of that region.
//   - a block transfer from a pixel context (the raster printer's bands)
//     draws that part of its surface as an image: 1-bit when it holds only
//     black and white.
//
// What a page cannot show is left out: mix modes and raster operations
// that read the page (exclusive or, invert), and transfers from contexts
// without pixels. Needs a QGuiApplication for text.
#pragma once

#include "platform/dc.h"

#include <QImage>
#include <QTransform>

#include <vector>

class QPainter;
class QPainterPath;

class QtPainterDC : public DeviceContext {
public:
    // The painter must stay active while the context draws; its state is
    // saved here and restored by finish().
    QtPainterDC(QPainter& painter, const DeviceCaps& caps, const QTransform& toPainter);
    ~QtPainterDC() override;

    // Draws what is gathered and gives the painter back as it was. The
    // context draws nothing afterwards.
    void finish();

    // Band memories: pixel contexts of the same resolution, starting black.
    [[nodiscard]] std::unique_ptr<DeviceContext> createCompatible(int32_t width,
                                                                  int32_t height) const override;
    const FontMetricsProvider& fontMetrics() const override;

    void beginRasterRuns() override;
    void endRasterRuns() override;

protected:
    void deviceLine(DcPoint from, DcPoint to) override;
    void devicePolyline(std::span<const DcPoint> points) override;
    void devicePolygon(std::span<const DcPoint> points) override;
    void deviceRectangle(const DcRect& rect) override;
    void deviceEllipse(const DcRect& rect) override;
    void deviceArc(const DcRect& rect, DcPoint start, DcPoint end) override;
    void deviceFillRect(const DcRect& rect, const Brush& brush) override;
    void deviceBlt(const DcRect& rect, const DeviceContext* source, DcPoint sourcePoint,
                   RasterOp rop) override;
    void deviceTextOut(DcPoint reference, std::u16string_view text) override;
    void deviceStroke(std::span<const DcPoint> points, const StrokeStyle& style) override;
    void clipChanged() override;

private:
    // One colour of gathered raster: the page's pixels, 0 where inked (the
    // order Qt writes as a 1-bit image), and the box of what was inked.
    struct Plane {
        Color color = 0;
        QImage bits;
        DcRect inked;
    };

    // False when the context cannot draw (finished, or the painter ended).
    bool drawable() const;
    // Before any vector: the gathered raster goes onto the page first.
    void flushRaster();
    // A run of raster pixels [x0, x1) on row y; false when no plane can
    // hold it (the caller then draws it as a vector).
    bool addRun(int32_t y, int32_t x0, int32_t x1, Color color);
    // The pen as a page draws it; false for the null pen or a mix mode
    // that cannot be drawn.
    bool pagePen(QPen& pen, bool& gaps) const;
    // Strokes the path with the pen, the gaps first when they are opaque.
    void strokePath(const QPainterPath& path);
    void fillAndStroke(const QPainterPath& fill, const QPainterPath& outline);
    // Draws `image` (device pixels) at device rectangle `at`.
    void drawPicture(const QImage& image, const DcRect& at);

    QPainter* painter_;
    QTransform toPainter_;
    bool finished_ = false;
    int rasterDepth_ = 0;
    bool drawnAny_ = false; // the page has something on it
    std::vector<Plane> planes_;
    // The planes were gathered under a clip region, which the painter's
    // clip path holds until they are drawn (a change of the clip draws
    // them first).
    bool planesUnderRegion_ = false;
};
