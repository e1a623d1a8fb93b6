// The select feedback redraw on real pixel surfaces. The model is the
// plain screen drawing: a window painted by OnDraw on the background, with
// the operation's feedback drawn straight over it. After a feedback redraw
// the window must show exactly that inside its clip box and keep every
// pixel outside it.
//
// The document is the 200 × 100 mm sheet of the view tests with raster
// blocks and lines in and out of the clip boxes, one line selected.
#include <functional>

#include "document/fs_view.h"
#include "entities/line.h"
#include "platform/qt_raster_dc.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/document/fs_view_support.h"
#include "tests/raster/edit/redit_edit_support.h"

namespace {

const Color kStale = rgb(255, 0, 255); // what the window showed before

// A window surface that counts the bitmaps made from it and can refuse them.
class CountingDC : public QtRasterDC {
public:
    using QtRasterDC::QtRasterDC;
    mutable std::vector<DcSize> made;
    bool refuse = false;
    std::unique_ptr<DeviceContext> createCompatible(int32_t width, int32_t height) const override
    {
        made.push_back({width, height});
        return refuse ? nullptr : QtRasterDC::createCompatible(width, height);
    }
};

// What a select operation draws: a dotted rubber band inverted over the
// picture and two filled grips.
void drawRubberBand(CKDrawContext& ctx)
{
    DeviceContext& dc = *ctx.dc;
    const DcPoint a = ctx.ToDevice({30, 20}), b = ctx.ToDevice({150, 80});
    const Pen pen = dc.selectPen({PenStyle::Dot, 0, rgb(255, 0, 0)});
    const Rop2 rop = dc.setRop2(Rop2::NotXorPen);
    const DcPoint band[5] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
    (void)dc.polyline(band);
    (void)dc.setRop2(rop);
    (void)dc.selectPen(pen);
    for (const DcPoint g : {a, b})
        (void)dc.fillRect({g.x - 3, g.y - 3, g.x + 4, g.y + 4}, Brush::solid(rgb(0, 0, 255)));
}

bool isSelectOperation(uint32_t op)
{
    return op == 33451 || op == 33457 || op == 34027;
}

} // namespace

class FsViewFeedback : public ViewTest {
protected:
    void fill(CFsDoc& doc) override
    {
        BitModel m(787, 1575);
        fillRect(m, 100, 100, 400, 300);
        fillRect(m, 700, 50, 720, 700);
        fillRect(m, 1200, 400, 1500, 420);
        loadModel(doc.Layer(0), m);
        const std::pair<tagDVT2D, tagDVT2D> lines[] = {
            {{10, 10}, {190, 90}}, {{5, 50}, {195, 50}}, {{100, 2}, {100, 98}}};
        int n = 0;
        for (const auto& [s, e] : lines) {
            auto l = std::make_unique<CKRVLine>();
            l->start = s;
            l->end = e;
            if (n++ == 1)
                l->status |= kStatusSelected;
            ASSERT_NE(doc.Root().AppendEntity(std::move(l), 1), 0);
        }
        // The redraw outlines the sheet in plain black; so does the model.
        Options().PenColorTable[16] = rgb(0, 0, 0);
    }
    void SetUp() override
    {
        ViewTest::SetUp();
        operations(*owned).feedbackPainter = drawRubberBand;
    }

    // The window as a paint of the device rectangle `area` would leave it,
    // with the feedback drawn over. Entity and raster drawing follow the
    // clip box (lines are cut to it before they are rounded), so the model
    // paints the area the redraw paints.
    std::unique_ptr<QtRasterDC> model(bool withFeedback, const DcRect& area)
    {
        const DcSize client = window.client;
        auto dc = std::make_unique<QtRasterDC>(client.cx, client.cy,
                                               Options().PenColorTable[kEntryBackground]);
        view->OnPrepareDC(*dc);
        const DcPoint a = dc->deviceToLogical({area.left, area.top});
        const DcPoint b = dc->deviceToLogical({area.right, area.bottom});
        (void)dc->intersectClipRect(a.x, a.y, b.x, b.y);
        view->OnDraw(*dc);
        if (withFeedback) {
            CKDrawContext ctx = view->Context();
            ctx.dc = dc.get();
            ctx.drawPass = 3;
            drawRubberBand(ctx);
        }
        return dc;
    }

    // The bitmaps take the clip box grown by one, within the window.
    DcRect grown(const DcRect& clip) const
    {
        return clip.inflated(1, 1).intersected({0, 0, window.client.cx, window.client.cy});
    }

    // Pixels inside `clip` (device units) that differ from the model, and
    // pixels outside it that changed at all.
    static std::pair<int, int> differences(const QtRasterDC& window, const QtRasterDC& model,
                                           const DcRect& clip)
    {
        int inside = 0, outside = 0;
        for (int32_t y = 0; y < window.caps().vertRes; ++y)
            for (int32_t x = 0; x < window.caps().horzRes; ++x) {
                const bool in =
                    x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                if (in && window.pixel(x, y) != model.pixel(x, y))
                    ++inside;
                if (!in && window.pixel(x, y) != kStale)
                    ++outside;
            }
        return {inside, outside};
    }
};

// Clip boxes inside the window, on its edges and the whole of it, at zoom
// 1 and scrolled at zoom 3, under the three select operations and one that
// draws no feedback.
TEST_F(FsViewFeedback, WindowShowsTheDirectDrawingWithFeedbackInsideTheClipBoxOnly)
{
    struct Case {
        double zoom;
        DcRect clip; // device units
        uint32_t operation;
    };
    const Case cases[] = {
        {1.0, {37, 41, 211, 160}, 33451},   {1.0, {0, 0, 120, 90}, 33457},
        {1.0, {300, 200, 400, 300}, 34027}, {1.0, {0, 0, 400, 300}, 33451},
        {1.0, {37, 41, 211, 160}, 33452},   {3.0, {13, 29, 390, 251}, 33451},
        {3.0, {0, 150, 400, 300}, 33457},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " clip " << c.clip.left << ","
                                        << c.clip.top << " operation " << c.operation);
        view->zoom = c.zoom;
        ASSERT_EQ(view->UpdateScrollSizes(), 1);
        operations(*owned).operation = c.operation;
        operations(*owned).feedbackDraws.clear();
        const std::unique_ptr<QtRasterDC> expected =
            model(isSelectOperation(c.operation), grown(c.clip));

        QtRasterDC target(window.client.cx, window.client.cy, kStale);
        view->OnPrepareDC(target);
        const DcPoint a = target.deviceToLogical({c.clip.left, c.clip.top});
        const DcPoint b = target.deviceToLogical({c.clip.right, c.clip.bottom});
        (void)target.intersectClipRect(a.x, a.y, b.x, b.y);
        const Pen pen = target.pen();
        EXPECT_EQ(view->DrawSelectFeedback(target), 1);

        const auto [inside, outside] = differences(target, *expected, c.clip);
        EXPECT_EQ(inside, 0);
        EXPECT_EQ(outside, 0);
        // Only the select operations draw, into a bitmap, at pass 3.
        ASSERT_EQ(operations(*owned).feedbackDraws.size(),
                  isSelectOperation(c.operation) ? 1u : 0u);
        if (!operations(*owned).feedbackDraws.empty()) {
            EXPECT_NE(operations(*owned).feedbackDraws[0].dc, &target);
            EXPECT_EQ(operations(*owned).feedbackDraws[0].drawPass, 3);
        }
        EXPECT_EQ(target.pen(), pen);
        EXPECT_EQ(view->Context().drawPass, 0);
        EXPECT_EQ(view->Context().dc, &target);
    }
}

// The document image is kept in one client-size bitmap: made at the first
// redraw, reused while the client size stays, made again after a resize.
TEST_F(FsViewFeedback, ClientSizeBitmapIsKeptUntilTheSizeChanges)
{
    operations(*owned).operation = 33451;
    const auto redraw = [&](CountingDC& target, const DcRect& clip) {
        (void)target.selectClipRegion(nullptr);
        view->OnPrepareDC(target);
        (void)target.intersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
        (void)view->DrawSelectFeedback(target);
    };
    const auto clientSized = [&](const CountingDC& target) {
        int n = 0;
        for (const DcSize s : target.made)
            n += s == window.client ? 1 : 0;
        return n;
    };

    CountingDC first(400, 300, kStale);
    redraw(first, {10, 10, 50, 40});
    const DeviceContext* bitmap = view->Feedback().bitmap.get();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(view->Feedback().bitmapSize, (DcSize{400, 300}));
    // The update rectangle is the clip box grown by one.
    EXPECT_EQ(view->Feedback().update, (DcRect{9, 9, 51, 41}));
    redraw(first, {100, 120, 180, 200});
    EXPECT_EQ(clientSized(first), 1);
    EXPECT_EQ(view->Feedback().bitmap.get(), bitmap);
    // Besides it, one bitmap of the update rectangle per redraw.
    EXPECT_EQ(first.made.back(), (DcSize{82, 82}));
    EXPECT_EQ(first.made.size(), 3u);

    window.client = {500, 350};
    ASSERT_EQ(view->UpdateScrollSizes(), 1);
    CountingDC resized(500, 350, kStale);
    redraw(resized, {10, 10, 50, 40});
    EXPECT_EQ(clientSized(resized), 1);
    EXPECT_NE(view->Feedback().bitmap.get(), bitmap);
    EXPECT_EQ(view->Feedback().bitmapSize, (DcSize{500, 350}));

    // What the redraw draws matches the model after the resize as well.
    const std::unique_ptr<QtRasterDC> expected = model(true, grown({10, 10, 50, 40}));
    const auto [inside, outside] = differences(resized, *expected, {10, 10, 50, 40});
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 0);
}

// Without bitmaps the document and the feedback are drawn on the window
// itself, still inside the clip box only.
TEST_F(FsViewFeedback, WithoutBitmapsTheWindowIsDrawnDirectly)
{
    operations(*owned).operation = 33457;
    const DcRect clip{37, 41, 211, 160};
    // On the window itself its own clip box bounds the paint.
    const std::unique_ptr<QtRasterDC> expected = model(true, clip);
    CountingDC target(400, 300, kStale);
    target.refuse = true;
    view->OnPrepareDC(target);
    (void)target.intersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
    EXPECT_EQ(view->DrawSelectFeedback(target), 1);
    EXPECT_EQ(view->Feedback().bitmap, nullptr);
    EXPECT_EQ(view->Feedback().bitmapSize, (DcSize{0, 0}));
    ASSERT_EQ(operations(*owned).feedbackDraws.size(), 1u);
    EXPECT_EQ(operations(*owned).feedbackDraws[0].dc, &target);
    EXPECT_EQ(operations(*owned).feedbackDraws[0].drawPass, 3);
    const auto [inside, outside] = differences(target, *expected, clip);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(viewApp().drawing);
}

// An empty clip box redraws nothing.
TEST_F(FsViewFeedback, EmptyClipBoxDrawsNothing)
{
    operations(*owned).operation = 33451;
    CountingDC target(400, 300, kStale);
    view->OnPrepareDC(target);
    (void)target.intersectClipRect(50, 50, 50, 80);
    EXPECT_EQ(view->DrawSelectFeedback(target), 1);
    EXPECT_TRUE(target.made.empty());
    EXPECT_TRUE(operations(*owned).feedbackDraws.empty());
    const auto [inside, outside] = differences(target, target, {});
    EXPECT_EQ(outside, 0);
}
