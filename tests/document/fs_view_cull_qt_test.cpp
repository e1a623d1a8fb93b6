// Frames of the view drawn with the culling of entities outside the window
// against the same frames drawn with nothing culled: the document drawn
// through a context without a view, which every entity reaches. Entities
// lie all over the sheet, many of them across or just beyond the window's
// edges at the zooms and scroll positions tried: thick lines, arcs whose
// bulge passes their ends, circles, polylines and texts.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "document/fs_view.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/document/fs_view_support.h"

namespace {

const Color kStale = rgb(255, 0, 255); // what the window showed before
constexpr double kThick = 1.6;         // mm, the widest class's width here

// A small deterministic generator: the same field in every run.
struct Lcg {
    uint32_t state = 12345;
    double next(double lo, double hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(state >> 8) / double(1u << 24);
    }
};

// The first pixel where two frames differ, for the failure message.
std::string mismatch(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "first difference at " + std::to_string(x) + ", " + std::to_string(y);
    return "";
}

QImage copyOf(const QtRasterDC& dc)
{
    return dc.image().copy();
}

} // namespace

class FsViewCull : public ViewTest {
protected:
    LineWidthTable savedWidths;

    void fill(CFsDoc& doc) override
    {
        savedWidths = Options().CurrentLineWidths;
        Options().CurrentLineWidths.widths[15] = kThick;
        Options().CurrentLineWidths.widths[8] = kThick / 2;
        Options().PenColorTable[16] = rgb(0, 0, 0);
        Lcg r;
        for (int i = 0; i < 400; ++i) {
            const tagDVT2D p{r.next(-5, 205), r.next(-5, 105)};
            std::unique_ptr<CKRsVt> e;
            switch (i % 6) {
            case 0:
            case 1: {
                auto l = std::make_unique<CKRVLine>();
                l->start = p;
                l->end = i % 2 ? tagDVT2D{p.x + r.next(-6, 6), p.y} : tagDVT2D{p.x, p.y + 4};
                l->widthClass = i % 3 == 0 ? 15 : 8;
                e = std::move(l);
                break;
            }
            case 2: {
                // A half circle bulging upwards: its box reaches a radius
                // beyond the chord between its ends.
                auto a = std::make_unique<CKRVArc>();
                const double radius = r.next(1, 8);
                a->centre = p;
                a->radius = radius;
                a->start = {p.x + radius, p.y};
                a->end = {p.x - radius, p.y};
                a->widthClass = 15;
                e = std::move(a);
                break;
            }
            case 3: {
                auto c = std::make_unique<CKRVCircle>();
                c->centre = p;
                c->radius = r.next(0.5, 6);
                c->widthClass = 8;
                e = std::move(c);
                break;
            }
            case 4: {
                auto l = std::make_unique<CKRVPolyLine>();
                l->vertices = {p, {p.x + 3, p.y + 2}, {p.x + 5, p.y - 1}};
                l->widthClass = 15;
                e = std::move(l);
                break;
            }
            default: {
                auto t = std::make_unique<CKRVText>();
                t->insert = p;
                t->height = r.next(2, 6);
                t->textWidth = t->height * 4;
                t->text = u"AbgW";
                e = std::move(t);
                break;
            }
            }
            if (i % 7 == 0)
                e->status |= kStatusSelected;
            e->pen = 1 + i % 6; // distinct colours in vector mode
            ASSERT_NE(doc.Root().AppendEntity(std::move(e), 1), 0);
        }
    }
    void TearDown() override
    {
        Options().CurrentLineWidths = savedWidths;
        ViewTest::TearDown();
    }

    void zoomTo(double zoom)
    {
        view->zoom = zoom;
        ASSERT_EQ(view->UpdateScrollSizes(), 1);
    }

    // The widget erases the update rectangle of a stale window before the
    // view paints it.
    void erase(DeviceContext& dc, const DcRect& clip)
    {
        (void)dc.fillRect({0, 0, window.client.cx, window.client.cy}, Brush::solid(kStale));
        (void)dc.fillRect(clip, Brush::solid(rgb(255, 255, 255)));
    }
    static void clipTo(DeviceContext& dc, const DcRect& clip)
    {
        const DcPoint a = dc.deviceToLogical({clip.left, clip.top});
        const DcPoint b = dc.deviceToLogical({clip.right, clip.bottom});
        (void)dc.intersectClipRect(a.x, a.y, b.x, b.y);
    }

    // The window as the view paints it, inside `clip` when one is given
    // (a partial repaint over the frame `under`).
    QImage frame(const DcRect* clip = nullptr)
    {
        QtRasterDC dc(window.client.cx, window.client.cy);
        if (clip)
            erase(dc, *clip);
        view->OnPrepareDC(dc);
        if (clip)
            clipTo(dc, *clip);
        view->OnDraw(dc);
        return copyOf(dc);
    }

    // The model: the sheet's outline and the document drawn through a
    // context without a view, so that nothing is culled.
    QImage unculled(const DcRect* clip = nullptr)
    {
        QtRasterDC dc(window.client.cx, window.client.cy);
        if (clip)
            erase(dc, *clip);
        view->OnPrepareDC(dc);
        if (clip)
            clipTo(dc, *clip);
        CKDrawContext ctx;
        (void)view->BuildDrawContext(dc, ctx);
        ctx.view = nullptr;
        const Pen previous = dc.selectPen(Pen::solid(Options().PenColorTable[16]));
        DrawRectOutline(dc, ctx.page);
        (void)dc.selectPen(previous);
        owned->Draw(ctx);
        return copyOf(dc);
    }
};

TEST_F(FsViewCull, FramesAndPartialRepaintsEqualUnculledFrames)
{
    struct Case {
        double zoom;
        DcPoint scroll; // added to the centred position
    } cases[] = {
        {1, {0, 0}},         {2, {0, 0}},       {2, {-197, 61}},  {3, {133, -77}},
        {5, {-401, 203}},    {8, {517, -311}},  {8, {-689, 143}}, {13, {1001, 257}},
        {21, {-2023, -377}}, {21, {1559, 389}},
    };
    const DcRect clips[] = {
        {0, 0, 400, 300}, {37, 11, 181, 97}, {200, 150, 400, 300}, {1, 0, 2, 300}};
    int drawnPixels = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zoom " << c.zoom << " scroll " << c.scroll.x << ", " << c.scroll.y);
        zoomTo(c.zoom);
        const DcPoint centred = window.scroll;
        window.ScrollTo({centred.x + c.scroll.x, centred.y + c.scroll.y});
        const QImage model = unculled();
        const QImage full = frame();
        ASSERT_TRUE(full == model) << mismatch(full, model);
        for (int y = 0; y < model.height(); ++y)
            for (int x = 0; x < model.width(); ++x)
                drawnPixels += model.pixel(x, y) != qRgb(255, 255, 255);
        // A partial repaint over a stale window changes its clip alone, as
        // the same repaint with nothing culled does.
        for (const DcRect& clip : clips) {
            SCOPED_TRACE(testing::Message() << "clip " << clip.left << ", " << clip.top);
            const QImage part = frame(&clip), partModel = unculled(&clip);
            ASSERT_TRUE(part == partModel);
            for (int y = 0; y < model.height(); ++y)
                for (int x = 0; x < model.width(); ++x) {
                    const bool inside =
                        x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    if (!inside && part.pixel(x, y) != qRgb(255, 0, 255)) {
                        ADD_FAILURE() << "pixel " << x << ", " << y << " outside the clip";
                        return;
                    }
                }
        }
        window.ScrollTo(centred);
    }
    EXPECT_GT(drawnPixels, 10000); // the frames are not empty
}

// The same comparison after each kind of edit, and after undoing and
// redoing them: the frames that find their entities through the group's
// box index follow every change.
TEST_F(FsViewCull, FramesAfterEditsUndoAndRedoEqualUnculledFrames)
{
    // Pens of their own colours, so that the drawing order shows.
    owned->vectorMode = 1;
    const Color colours[] = {rgb(200, 0, 0),   rgb(0, 160, 0),   rgb(0, 0, 220),
                             rgb(150, 150, 0), rgb(0, 120, 200), rgb(90, 40, 160)};
    for (size_t p = 0; p < std::size(colours); ++p)
        Options().PenColorTable[p + 1] = colours[p];
    CKRsVtGrp& root = owned->Root();
    const auto select = [&](int32_t step, int32_t from) {
        owned->OnSelectClear();
        for (int32_t i = from; i < root.Count(); i += step)
            ASSERT_EQ(owned->SelectEntity(i), 1);
    };
    const DcRect clip{37, 11, 181, 97};
    const auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        const struct {
            double zoom;
            DcPoint scroll;
        } views[] = {{1, {0, 0}}, {3, {133, -77}}, {8, {-689, 143}}, {21, {1559, 389}}};
        for (const auto& v : views) {
            SCOPED_TRACE(testing::Message() << "zoom " << v.zoom);
            zoomTo(v.zoom);
            const DcPoint centred = window.scroll;
            window.ScrollTo({centred.x + v.scroll.x, centred.y + v.scroll.y});
            const QImage model = unculled(), full = frame();
            ASSERT_TRUE(full == model) << mismatch(full, model);
            const QImage part = frame(&clip), partModel = unculled(&clip);
            ASSERT_TRUE(part == partModel) << mismatch(part, partModel);
            window.ScrollTo(centred);
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"as filled", [] {}},
        {"rotated",
         [&] {
             select(5, 1);
             owned->OnEditRotate90L();
         }},
        {"rotation undone", [&] { owned->OnEditUndo(); }},
        {"rotation redone", [&] { owned->OnEditRedo(); }},
        {"deleted",
         [&] {
             select(7, 2);
             owned->OnEditDelete();
         }},
        {"deletion undone", [&] { owned->OnEditUndo(); }},
        {"pasted",
         [&] {
             select(9, 4);
             owned->OnEditCopy();
             owned->OnEditPaste();
         }},
        {"brought to front",
         [&] {
             select(3, 0);
             (void)root.MoveSelectedInDrawOrder(1);
             owned->OnSelectClear();
         }},
        {"list reversed in place",
         [&] { std::reverse(root.drawOrder[2].begin(), root.drawOrder[2].end()); }},
        {"moved",
         [&] {
             select(4, 3);
             (void)root.MoveSelected(23, -11);
         }},
        {"paste undone", [&] { owned->OnEditUndo(); }},
        {"paste redone", [&] { owned->OnEditRedo(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        compare(name);
        if (HasFatalFailure())
            return;
    }
}
