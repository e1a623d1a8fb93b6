// The view in its Qt scroll area, offscreen: a document with a raster
// layer and a line entity painted into the viewport at zoom 1 and 2, the
// pixels checked at the places the sheet's scale puts them; wheel and key
// events zoom as the view's input does, and the middle button pans.
//
// The sheet is 100 × 50 mm (787 × 394 pixels at 200 dpi) in a viewport of
// 400 × 300: 4 device units per mm at zoom 1, the sheet 50 units down.
#include <array>
#include <utility>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/fs_view_widget.h"
#include "entities/line.h"
#include "environment/color_table.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

namespace {

constexpr double kPixelsPerMm = 200 / 25.4;

} // namespace

class FsViewWidgetTest : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> owned;
    std::unique_ptr<FsViewWidget> widget;
    Color background = 0, rasterColor = 0;

    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        BuildColorTable(Background::White);
        viewApp() = ViewApp{};
        owned = std::make_unique<CFsDoc>();
        CFsDoc& doc = *owned;
        build(doc, 787, 394);
        // A black block of image pixels 250 … 449 across, 150 … 299 down.
        BitModel m(394, 787);
        fillRect(m, 250, 150, 449, 299);
        loadModel(doc.Layer(0), m, "block.tif");
        doc.Layer(0).colorIndex = 2;
        doc.activeLayer = 0;
        auto l = std::make_unique<CKRVLine>();
        l->start = {10, 40};
        l->end = {90, 40};
        ASSERT_NE(doc.Root().AppendEntity(std::move(l), 1), 0);
        docApp().active = &doc;
        background = Options().PenColorTable[kEntryBackground];
        rasterColor = Options().PenColorTable[2];
        ASSERT_NE(background, rasterColor);

        widget = std::make_unique<FsViewWidget>(doc);
        // The viewport keeps its size whatever the scroll ranges.
        widget->setFrameShape(QFrame::NoFrame);
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->resize(400, 300);
        widget->show();
        ASSERT_EQ(widget->ClientSize(), (DcSize{400, 300}));
        widget->View().OnInitialUpdate();
    }
    void TearDown() override
    {
        widget.reset();
        owned.reset();
        viewApp() = ViewApp{};
        DocObjectTest::TearDown();
    }

    QImage grab() const { return widget->viewport()->grab().toImage(); }
    static Color colorAt(const QImage& image, double x, double y)
    {
        const QRgb c = image.pixel(int(x), int(y));
        return rgb(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
    }
    // The device point of an image pixel's centre and of a point in mm.
    static double deviceX(double scale, double imageX, double scrollX)
    {
        return (imageX + 0.5) / kPixelsPerMm * scale - scrollX;
    }
};

TEST_F(FsViewWidgetTest, RasterAndLineAtZoomOneAndTwo)
{
    struct Case {
        double zoom;
        double scale;
        DcPoint scroll;
        int32_t sheetTop; // logical
    };
    // Zoom 2: 800 × 400 units centred, scrolled to (200, 50).
    const Case cases[] = {{1, 4, {0, 0}, 50}, {2, 8, {200, 50}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        widget->View().zoom = c.zoom;
        ASSERT_EQ(widget->View().UpdateScrollSizes(), 1);
        ASSERT_EQ(widget->ScrollPosition(), c.scroll);
        const QImage image = grab();
        ASSERT_EQ(image.size(), QSize(400, 300));
        const auto at = [&](double imageX, double imageY) {
            const double x = deviceX(c.scale, imageX, c.scroll.x);
            const double y = (imageY + 0.5) / kPixelsPerMm * c.scale + c.sheetTop - c.scroll.y;
            return colorAt(image, x, y);
        };
        // Inside the block, and a few image pixels either side of its edges.
        EXPECT_EQ(at(350, 225), rasterColor);
        EXPECT_EQ(at(252, 152), rasterColor);
        EXPECT_EQ(at(447, 297), rasterColor);
        EXPECT_EQ(at(246, 225), background);
        EXPECT_EQ(at(453, 225), background);
        EXPECT_EQ(at(350, 146), background);
        EXPECT_EQ(at(300, 120), background);
        // The line at y = 40 mm from x = 10 to 90 mm: drawn at its row,
        // not two units away.
        const double lineY = 40 * c.scale + c.sheetTop - c.scroll.y;
        const double lineX = 30 * c.scale - c.scroll.x;
        EXPECT_NE(colorAt(image, lineX, lineY), background);
        EXPECT_EQ(colorAt(image, lineX, lineY + 3), background);
        EXPECT_EQ(colorAt(image, lineX, lineY - 3), background);
    }
}

// The runs a paint keeps for the next one go with a change of the image:
// after the interpreter inverts the layer between paints, the view shows
// the inverted block, as a paint with nothing kept does.
TEST_F(FsViewWidgetTest, APaintAfterARasterCommandShowsTheChangedImage)
{
    // The widget paints again what the view calls stale.
    const auto repaint = [this] {
        widget->Invalidate(nullptr, true);
        return grab();
    };
    const QImage first = repaint();
    ASSERT_EQ(repaint(), first) << "painted twice, nothing changed";
    const auto at = [](const QImage& image, double imageX, double imageY) {
        return colorAt(image, deviceX(4, imageX, 0), (imageY + 0.5) / kPixelsPerMm * 4 + 50);
    };
    ASSERT_EQ(at(first, 350, 225), rasterColor);
    owned->MakeEngineLayerCurrent(0);
    ASSERT_EQ(RasterEdit(REDIT_INVERT, nullptr), REDIT_OK);
    const QImage after = repaint();
    EXPECT_EQ(at(after, 350, 225), background);
    EXPECT_EQ(at(after, 300, 120), rasterColor);
    reditForgetDisplayRuns();
    EXPECT_EQ(repaint(), after);
}

// A wheel notch forward zooms by PrmPanZoom about the cursor, backward
// zooms out again; PageUp zooms about the window's centre.
TEST_F(FsViewWidgetTest, WheelAndKeysZoom)
{
    QWidget* port = widget->viewport();
    const auto wheel = [&](QPoint at, int delta) {
        QWheelEvent e(QPointF(at), QPointF(port->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &e);
    };
    CFsView& view = widget->View();
    wheel({300, 150}, 120);
    EXPECT_DOUBLE_EQ(view.zoom, 1.4);
    EXPECT_DOUBLE_EQ(view.centerX, 0.75);
    // 560 units across: 0.75 × 560 − 200 = 220, beyond the range of 160.
    EXPECT_EQ(widget->horizontalScrollBar()->value(), 160);
    EXPECT_EQ(widget->verticalScrollBar()->value(), 0);
    wheel({200, 150}, -120);
    EXPECT_DOUBLE_EQ(view.zoom, 1.0);
    EXPECT_EQ(widget->horizontalScrollBar()->value(), 0);

    QTest::keyClick(port, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(view.zoom, 1.4);
    EXPECT_EQ(widget->horizontalScrollBar()->value(), 80);
    QTest::keyClick(port, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(view.zoom, 1.0);
}

// The middle button drags the drawing with the mouse through Qt's own
// events: a table of presses, moves and releases against the scroll
// position, which never leaves 0 … the range (400 × 100 at zoom 2: 800 ×
// 400 units in the 400 × 300 viewport). Zoom and centre stay; the pan
// never reaches the operation.
TEST_F(FsViewWidgetTest, MiddleButtonPansThroughQtEvents)
{
    CFsView& view = widget->View();
    view.zoom = 2;
    ASSERT_EQ(view.UpdateScrollSizes(), 1);
    ASSERT_EQ(widget->ScrollPosition(), (DcPoint{200, 50}));
    QWidget* port = widget->viewport();
    enum class Act { Press, Move, Release };
    struct Step {
        const char* what;
        Act act;
        QPoint at;
        DcPoint scroll;
        bool panCursor;
    };
    const Step steps[] = {
        {"press", Act::Press, {100, 100}, {200, 50}, true},
        {"right and up", Act::Move, {130, 90}, {170, 60}, true},
        {"left and down", Act::Move, {60, 140}, {240, 10}, true},
        {"far to the bottom right", Act::Move, {399, 299}, {0, 0}, true},
        // QTest reads the point 0, 0 as the widget's centre: 1, 1 instead.
        {"back to the top left", Act::Move, {1, 1}, {398, 100}, true},
        {"release", Act::Release, {1, 1}, {398, 100}, false},
        {"move without the button", Act::Move, {200, 150}, {398, 100}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const size_t inputsBefore = operations(*owned).operationInputs.size();
        switch (s.act) {
        case Act::Press: QTest::mousePress(port, Qt::MiddleButton, {}, s.at); break;
        case Act::Move: QTest::mouseMove(port, s.at); break;
        case Act::Release: QTest::mouseRelease(port, Qt::MiddleButton, {}, s.at); break;
        }
        EXPECT_EQ(widget->ScrollPosition(), s.scroll);
        EXPECT_DOUBLE_EQ(view.zoom, 2);
        EXPECT_DOUBLE_EQ(view.centerX, 0.5);
        EXPECT_DOUBLE_EQ(view.centerY, 0.5);
        EXPECT_EQ(port->cursor().shape() == Qt::ClosedHandCursor, s.panCursor);
        if (s.panCursor) {
            EXPECT_EQ(operations(*owned).operationInputs.size(), inputsBefore);
        }
    }
}

// A ghost drawn with NOT-XOR through the view's client context reaches
// the screen and stays through a repaint that invalidates nothing; drawn a
// second time it leaves every pixel as it was. What the view invalidates
// is drawn again from the document, which takes a ghost away.
TEST_F(FsViewWidgetTest, ClientContextGhostsReachTheScreenAndDrawingTwiceRestoresIt)
{
    const QImage before = grab();
    const auto ghost = [&] {
        const std::unique_ptr<DeviceContext> dc = widget->ClientDC();
        widget->View().OnPrepareDC(*dc);
        (void)dc->setRop2(Rop2::NotXorPen);
        (void)dc->selectPen(Pen::solid(rgb(255, 0, 0)));
        const DcPoint scroll = widget->ScrollPosition();
        // Across the raster block and the line: device row 140, 20 … 380.
        (void)dc->polyline(std::array{DcPoint{20 + scroll.x, 140 + scroll.y},
                                      DcPoint{380 + scroll.x, 140 + scroll.y}});
    };
    // Pixels that differ from `before`, as (x, y) pairs.
    const auto changed = [&](const QImage& now) {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (now.pixel(x, y) != before.pixel(x, y))
                    out.emplace_back(x, y);
        return out;
    };

    ghost();
    QImage shown = grab();
    std::vector<std::pair<int, int>> diff = changed(shown);
    ASSERT_FALSE(diff.empty());
    for (const auto& [x, y] : diff)
        EXPECT_EQ(y, 140) << "x " << x;
    EXPECT_GE(diff.size(), 300u); // NOT-XOR with red changes every pixel it crosses

    widget->viewport()->repaint();
    EXPECT_EQ(changed(grab()), diff);

    ghost();
    EXPECT_TRUE(changed(grab()).empty());

    ghost();
    const DcRect all{0, 0, 400, 300};
    widget->Invalidate(&all, true);
    EXPECT_TRUE(changed(grab()).empty());
}

// A warp moves the cursor onto a client point; the move the window system
// sends for it is no input, while the user's next move is.
TEST_F(FsViewWidgetTest, AWarpsMoveNeverReachesTheOperation)
{
    operations(*owned).operation = 33521; // an operation takes the moves
    QWidget* port = widget->viewport();
    QTest::mouseMove(port, {50, 60});
    QApplication::processEvents();
    const size_t before = operations(*owned).operationInputs.size();

    widget->WarpCursor({120, 130});
    QApplication::processEvents();
    EXPECT_EQ(port->mapFromGlobal(QCursor::pos()), QPoint(120, 130));
    EXPECT_EQ(operations(*owned).operationInputs.size(), before);

    QTest::mouseMove(port, {140, 150});
    ASSERT_EQ(operations(*owned).operationInputs.size(), before + 1);
    const DocumentOperations::OperationInput& last = operations(*owned).operationInputs.back();
    EXPECT_EQ(last.input, DocumentOperations::ViewInput::Move);
    EXPECT_EQ(last.x, 140);
    EXPECT_EQ(last.y, 150);
}
