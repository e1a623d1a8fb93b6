// The painter context against the raster context, an independent drawing
// of the same device rules: each shape drawn on a QImage through a
// painter covers the pixels the raster context sets, within a pixel at
// its edges. A recording paint engine shows what reaches a printer: the
// raster display's runs as 1-bit images, everything else as paths.
#include "platform/qt_painter_dc.h"
#include "platform/qt_raster_dc.h"

#include <gtest/gtest.h>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <functional>
#include <vector>

namespace {

constexpr int kW = 160, kH = 120;
const Color white = rgb(255, 255, 255);
const Color black = rgb(0, 0, 0);

bool inked(QRgb c)
{
    return (c & 0xFFFFFFu) != 0xFFFFFFu;
}

// Pixels of `a` inked where `b` has no inked pixel within `reach`.
int strays(const QImage& a, const QImage& b, int reach)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!inked(a.pixel(x, y)))
                continue;
            bool near = false;
            for (int v = std::max(0, y - reach); v <= std::min(b.height() - 1, y + reach) && !near;
                 ++v)
                for (int u = std::max(0, x - reach); u <= std::min(b.width() - 1, x + reach); ++u)
                    if (inked(b.pixel(u, v))) {
                        near = true;
                        break;
                    }
            n += !near;
        }
    return n;
}

int inkedCount(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += inked(image.pixel(x, y));
    return n;
}

// A device on which a painter records what reaches the engine.
class RecordingEngine : public QPaintEngine {
public:
    struct Image {
        QImage::Format format;
        QList<QRgb> colours;
        QRectF at;
    };
    std::vector<Image> images;
    int paths = 0;

    RecordingEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF& r, const QImage& image, const QRectF&,
                   Qt::ImageConversionFlags) override
    {
        images.push_back({image.format(), image.colorTable(), r});
    }
    void drawPath(const QPainterPath&) override { ++paths; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++paths; }
    void drawLines(const QLineF*, int) override { ++paths; }
    void drawRects(const QRectF*, int) override { ++paths; }
    Type type() const override { return User; }
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingEngine engine;
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return kW;
        case PdmHeight: return kH;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmWidthMM: return kW * 254 / 960;
        case PdmHeightMM: return kH * 254 / 960;
        case PdmNumColors: return 0xFFFFFF;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// The raster display's way of drawing: runs between the two marks.
void drawRuns(DeviceContext& dc, Color colour, const std::vector<DcRect>& runs)
{
    dc.beginRasterRuns();
    (void)dc.selectPen(Pen::solid(colour, 1));
    for (const DcRect& r : runs)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            (void)dc.moveTo(r.left, y);
            (void)dc.lineTo(r.right, y);
        }
    dc.endRasterRuns();
}

QImage paintedBy(const std::function<void(DeviceContext&)>& draw)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QtPainterDC dc(painter, DeviceCaps::forPixels(kW, kH, 96, Technology::RasterPrinter),
                   QTransform());
    draw(dc);
    dc.finish();
    return image;
}

} // namespace

// Each shape through the painter lands where the raster context puts its
// pixels: no inked pixel of either lies more than a pixel from one of the
// other, and the two ink about as many.
TEST(QtPainterDC, ShapesCoverTheRasterContextsPixels)
{
    struct Case {
        const char* what;
        std::function<void(DeviceContext&)> draw;
    };
    const DcPoint star[] = {{80, 10}, {100, 100}, {20, 40}, {140, 40}, {60, 100}};
    const Case cases[] = {
        {"lines",
         [](DeviceContext& dc) {
             (void)dc.moveTo(10, 10);
             (void)dc.lineTo(150, 90);
             (void)dc.moveTo(10, 100);
             (void)dc.lineTo(150, 100);
         }},
        {"wide polyline",
         [](DeviceContext& dc) {
             (void)dc.selectPen(Pen::solid(black, 7));
             const DcPoint p[] = {{20, 20}, {120, 30}, {60, 100}};
             (void)dc.polyline(p);
         }},
        {"dashed line",
         [](DeviceContext& dc) {
             (void)dc.selectPen({PenStyle::Dash, 0, black});
             (void)dc.setBkMode(BkMode::Transparent);
             (void)dc.moveTo(5, 60);
             (void)dc.lineTo(155, 60);
         }},
        {"alternate star",
         [&star](DeviceContext& dc) {
             (void)dc.selectBrush(Brush::solid(rgb(200, 0, 0)));
             (void)dc.polygon(star);
         }},
        {"winding star",
         [&star](DeviceContext& dc) {
             (void)dc.selectBrush(Brush::solid(rgb(0, 0, 200)));
             (void)dc.setPolyFillMode(PolyFillMode::Winding);
             (void)dc.polygon(star);
         }},
        {"rectangle and ellipse",
         [](DeviceContext& dc) {
             (void)dc.selectBrush(Brush::solid(rgb(0, 160, 0)));
             (void)dc.rectangle(10, 10, 70, 50);
             (void)dc.ellipse(80, 20, 150, 110);
         }},
        {"arc", [](DeviceContext& dc) { (void)dc.arc(20, 20, 140, 100, 140, 60, 20, 60); }},
        {"fill clipped to a region",
         [](DeviceContext& dc) {
             const DcPoint tri[] = {{10, 110}, {80, 10}, {150, 110}};
             const DcPoint hole[] = {{60, 70}, {100, 70}, {100, 100}, {60, 100}};
             Region r = Region::polygon(tri, PolyFillMode::Alternate);
             r.combineXor(Region::polygon(hole, PolyFillMode::Alternate));
             (void)dc.selectClipRegion(&r);
             (void)dc.fillRect({0, 0, kW, kH}, Brush::solid(rgb(90, 90, 90)));
         }},
        {"runs in two colours",
         [](DeviceContext& dc) {
             drawRuns(dc, black, {{10, 10, 100, 60}});
             drawRuns(dc, rgb(0, 0, 255), {{50, 40, 150, 110}});
         }},
        {"runs under a line",
         [](DeviceContext& dc) {
             drawRuns(dc, black, {{10, 10, 60, 40}, {30, 70, 140, 71}});
             (void)dc.selectPen(Pen::solid(rgb(255, 0, 0), 3));
             (void)dc.moveTo(0, 0);
             (void)dc.lineTo(159, 119);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtRasterDC model(kW, kH, white, 96, Technology::RasterPrinter);
        model.setPrinting(true);
        c.draw(model);
        const QImage painted = paintedBy(c.draw);
        const QImage& expected = model.image();
        const int n = inkedCount(expected);
        ASSERT_GT(n, 20);
        EXPECT_EQ(strays(painted, expected, 1), 0);
        EXPECT_EQ(strays(expected, painted, 1), 0);
        EXPECT_NEAR(inkedCount(painted), n, n * 0.15 + 10);
    }
}

// Where runs of two colours meet the later one shows, as on a pixel
// device; the page shows both colours and the black runs where they are.
TEST(QtPainterDC, LaterRunsTakeThePixel)
{
    const QImage painted = paintedBy([](DeviceContext& dc) {
        drawRuns(dc, black, {{10, 10, 100, 60}});
        drawRuns(dc, rgb(0, 0, 255), {{50, 40, 150, 110}});
    });
    EXPECT_EQ(painted.pixel(20, 20) & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(painted.pixel(70, 50) & 0xFFFFFFu, 0x0000FFu) << "the overlap";
    EXPECT_EQ(painted.pixel(140, 100) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(painted.pixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(painted.pixel(99, 59) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(painted.pixel(100, 30) & 0xFFFFFFu, 0xFFFFFFu) << "the runs' ends are not drawn";
}

// A row's runs handed over in one call paint the page as their own lines
// do: runs of two colours, touching, reversed, past the page and cut by a
// clip rectangle.
TEST(QtPainterDC, RowRunsPaintAsTheirLines)
{
    struct Row {
        Color colour;
        int32_t y;
        std::vector<DcRun> runs;
    };
    const std::vector<Row> rows = {
        {black, 10, {{10, 40}, {40, 41}, {60, 50}}},
        {black, 11, {{-20, 5}, {kW - 5, kW + 30}}},
        {rgb(0, 0, 255), 11, {{3, 30}}},
        {rgb(0, 0, 255), 40, {{0, kW}}},
        {black, 70, {{20, 180}}},
    };
    const auto draw = [&rows](bool inOneCall) {
        return paintedBy([&](DeviceContext& dc) {
            (void)dc.intersectClipRect(0, 0, kW, 60);
            dc.beginRasterRuns();
            for (const Row& row : rows) {
                (void)dc.selectPen(Pen::solid(row.colour, 1));
                if (inOneCall) {
                    (void)dc.rowRuns(row.y, row.runs);
                } else {
                    for (const DcRun& r : row.runs) {
                        (void)dc.moveTo(r.from, row.y);
                        (void)dc.lineTo(r.to, row.y);
                    }
                }
            }
            dc.endRasterRuns();
        });
    };
    const QImage lines = draw(false);
    EXPECT_EQ(draw(true), lines);
    EXPECT_EQ(lines.pixel(10, 10) & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(lines.pixel(55, 10) & 0xFFFFFFu, 0x000000u) << "the reversed run";
    EXPECT_EQ(lines.pixel(20, 11) & 0xFFFFFFu, 0x0000FFu) << "the later colour";
    EXPECT_EQ(lines.pixel(50, 70) & 0xFFFFFFu, 0xFFFFFFu) << "clipped away";
}

// What reaches a printer's engine: the runs of one layer as one 1-bit
// black-and-white image over their box, at the device's resolution; the
// vectors as paths, never as pictures; a second colour as a second
// image, transparent where it is blank; a raster band copied from a pixel
// context in black and white as a 1-bit image too.
TEST(QtPainterDC, RasterReachesThePrinterAsOneBitImages)
{
    RecordingDevice device;
    {
        QPainter painter(&device);
        QtPainterDC dc(painter, DeviceCaps::forPixels(kW, kH, 96, Technology::RasterPrinter),
                       QTransform::fromScale(2, 2));
        drawRuns(dc, black, {{10, 20, 90, 60}, {30, 70, 40, 80}});
        drawRuns(dc, black, {{100, 5, 120, 15}}); // another layer, same colour
        drawRuns(dc, rgb(255, 0, 0), {{0, 100, 50, 101}});
        EXPECT_TRUE(device.engine.images.empty()) << "gathered until a vector comes";
        (void)dc.moveTo(0, 0);
        (void)dc.lineTo(100, 100);
        (void)dc.rectangle(5, 5, 50, 50);
        QtRasterDC band(40, 10, white, 96, Technology::RasterPrinter);
        (void)band.fillRect({0, 0, 20, 10}, Brush::black());
        (void)dc.bitBlt(10, 110, 40, 10, &band, 0, 0, RasterOp::SrcCopy);
        dc.finish();
    }
    const auto& images = device.engine.images;
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].format, QImage::Format_Mono);
    EXPECT_EQ(images[0].colours, (QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    EXPECT_EQ(images[0].at, QRectF(10, 5, 110, 75)) << "the box of both layers' runs";
    EXPECT_EQ(images[1].format, QImage::Format_Mono);
    EXPECT_EQ(images[1].colours, (QList<QRgb>{qRgb(255, 0, 0), qRgba(0, 0, 0, 0)}));
    EXPECT_EQ(images[2].format, QImage::Format_Mono);
    EXPECT_EQ(images[2].at, QRectF(10, 110, 40, 10));
    EXPECT_GE(device.engine.paths, 2);
}
