// Drawing into contexts other than the view's window: the drag feedback,
// a file dialog's preview and a layer's thumbnail, against device points
// worked out by hand.
//
// The sheet is 200 × 100 mm (1575 × 787 pixels at 200 dpi). A preview or
// thumbnail rectangle of 104 × 104 device units loses 2 on every side:
// 100 × 100, so the scale is 0.5 unit per mm and the sheet, 100 × 50 units,
// sits at left 7 + 0 and top 7 + 25.
#include "document/drawing_transform.h"
#include "document/fs_view.h"
#include "entities/line.h"
#include "platform/recording_dc.h"
#include "tests/document/fs_doc_object_support.h"

namespace {

using Segment = std::pair<DcPoint, DcPoint>;

std::vector<Segment> lines(const RecordingDC& dc, std::vector<Color>* colours = nullptr)
{
    std::vector<Segment> out;
    for (const DcRecord& r : dc.records())
        if (r.kind == DcRecord::Kind::Line) {
            out.emplace_back(r.points[0], r.points[1]);
            if (colours)
                colours->push_back(r.pen.color);
        }
    return out;
}

} // namespace

class FsDocDc : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> doc;
    RecordingViewWindow window;
    std::unique_ptr<CFsView> view;

    void SetUp() override
    {
        DocObjectTest::SetUp();
        doc = std::make_unique<CFsDoc>();
        build(*doc, 1575, 787);
        docApp().active = doc.get();
        view = std::make_unique<CFsView>(*doc, window);
        view->OnInitialUpdate();
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        DocObjectTest::TearDown();
    }
    CKRVLine* addLine(tagDVT2D a, tagDVT2D b, int32_t layer, bool selected = false)
    {
        auto l = std::make_unique<CKRVLine>();
        l->start = a;
        l->end = b;
        l->layer = layer;
        if (selected)
            l->status = kStatusSelected;
        CKRVLine* raw = l.get();
        EXPECT_NE(doc->Root().AppendEntity(std::move(l), 1), 0);
        return raw;
    }
};

TEST_F(FsDocDc, ViewsRegisterWhileTheyLive)
{
    EXPECT_EQ(doc->Views(), std::vector<CFsView*>{view.get()});
    {
        RecordingViewWindow other;
        CFsView second(*doc, other);
        EXPECT_EQ(doc->Views(), (std::vector<CFsView*>{view.get(), &second}));
    }
    EXPECT_EQ(doc->Views(), std::vector<CFsView*>{view.get()});
}

TEST_F(FsDocDc, PreviewFitsAWideSheetAcrossAndCentresItDown)
{
    addLine({10, 10}, {60, 10}, 0);
    addLine({0, 98}, {100, 98}, 0);
    doc->vectorMode = 1;
    view->zoom = 3;
    RecordingDC dc(window.screen);
    doc->DrawPreview(dc, {0, 0, 104, 104});
    EXPECT_EQ(lines(dc), (std::vector<Segment>{{{12, 37}, {37, 37}}, {{7, 81}, {57, 81}}}));
    EXPECT_EQ(view->zoom, 1.0);
    EXPECT_EQ(view->preview, 1);
    EXPECT_EQ(doc->vectorMode, 0); // left in raster mode
}

TEST_F(FsDocDc, ThumbnailShowsOnlyItsLayersEntitiesAndRestoresTheView)
{
    addLine({10, 10}, {60, 10}, 0);
    addLine({20, 20}, {40, 20}, 1);
    addLine({20, 40}, {40, 40}, 1, true); // selected: the second pass
    view->zoom = 2.5;
    view->centerX = 0.25;
    RecordingDC dc(window.screen);
    doc->DrawThumbnail(dc, {0, 0, 104, 104}, 1);
    EXPECT_EQ(lines(dc), (std::vector<Segment>{{{17, 42}, {27, 42}}, {{17, 52}, {27, 52}}}));
    EXPECT_EQ(view->zoom, 2.5);
    EXPECT_EQ(view->centerX, 0.25);
    EXPECT_EQ(view->centerY, 0.5);
}

TEST_F(FsDocDc, FeedbackDrawsOnlySelectedEntitiesInTheFeedbackColour)
{
    addLine({10, 10}, {60, 10}, 0);
    addLine({10, 20}, {60, 20}, 0, true);
    RecordingDC dc(window.screen);
    view->OnPrepareDC(dc);
    doc->DrawOnDC(dc);
    std::vector<Color> colours;
    // The view's transform: 2 units per mm, the sheet 50 units down.
    EXPECT_EQ(lines(dc, &colours), (std::vector<Segment>{{{20, 90}, {120, 90}}}));
    EXPECT_EQ(colours, std::vector<Color>{0xff4080});
}

// Under the Alt+Space switch the feedback goes through the transform
// record: a move of (7.5, −3) mm is (15, −6) units at 2 units per mm, and
// the record's raster operation mixes it. With the switch off the record
// is not read.
TEST_F(FsDocDc, TheSwitchDrawsTheFeedbackThroughTheTransformRecord)
{
    addLine({10, 10}, {60, 10}, 0);
    addLine({10, 20}, {60, 20}, 0, true);
    DrawingTransform& record = drawingTransform();
    const DrawingTransform savedRecord = record;
    record.oldOrigin = {10, 20};
    record.newOrigin = {17.5, 17};
    record.oldOriginDevice = {20, 90};
    record.newOriginDevice = {35, 84};
    record.scaleX = record.scaleY = 1;
    record.angle = 0;
    record.rop = Rop2::NotXorPen;
    struct Case {
        int32_t on;
        Segment line;
        Rop2 rop;
    };
    for (const Case& c : {Case{1, {{35, 84}, {135, 84}}, Rop2::NotXorPen},
                          Case{0, {{20, 90}, {120, 90}}, Rop2::CopyPen}}) {
        SCOPED_TRACE(c.on);
        AltSpaceSwitch = c.on;
        RecordingDC dc(window.screen);
        view->OnPrepareDC(dc);
        doc->DrawOnDC(dc);
        AltSpaceSwitch = 0;
        EXPECT_EQ(lines(dc), std::vector<Segment>{c.line});
        for (const DcRecord& r : dc.records())
            EXPECT_TRUE(r.kind != DcRecord::Kind::Line || r.rop2 == c.rop);
    }
    record = savedRecord;
}

TEST_F(FsDocDc, WithoutAViewNothingIsDrawn)
{
    addLine({10, 10}, {60, 10}, 0, true);
    view.reset();
    RecordingDC dc(window.screen);
    doc->DrawOnDC(dc);
    doc->DrawPreview(dc, {0, 0, 104, 104});
    doc->DrawThumbnail(dc, {0, 0, 104, 104}, 0);
    EXPECT_TRUE(lines(dc).empty());
}

// Another open drawing's images live in the same interpreter: the view of
// one document draws exactly what it draws when it is alone.
TEST_F(FsDocDc, AViewDrawsNoOtherDocumentsRaster)
{
    BitModel mine(787, 1575), theirs(787, 1575);
    fillRect(mine, 10, 10, 50, 50);
    fillRect(theirs, 500, 300, 600, 400);
    loadModel(doc->Layer(0), mine, "mine.tif");
    doc->Layer(0).colorIndex = 2;
    const auto drawn = [&] {
        RecordingDC dc(window.screen);
        view->OnPrepareDC(dc);
        view->OnDraw(dc);
        return dc.records().size();
    };
    const size_t alone = drawn();
    ASSERT_GT(alone, 1u);

    CFsDoc other;
    build(other, 1575, 787);
    loadModel(other.Layer(0), theirs, "theirs.tif");
    other.Layer(0).colorIndex = 2;
    EXPECT_EQ(drawn(), alone);
}
