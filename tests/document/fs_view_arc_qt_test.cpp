// A bolt hole of almost a whole turn in the view, frame by frame at every
// zoom step from the whole sheet in: the view shows it all round.
#include <cmath>
#include <memory>

#include "document/fs_view.h"
#include "entities/arc.h"
#include "environment/option_values.h"
#include "platform/math_constants.h"
#include "platform/qt_raster_dc.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/document/fs_view_support.h"

namespace {

constexpr tagDVT2D kCentre{100.37, 50.61}; // mm, off the pixel grid
constexpr double kRadius = 4.5;
constexpr double kStart = 172.1 * kPi / 180, kSweep = 357.6 * kPi / 180;

// Counter-clockwise on the screen as the angle grows.
tagDVT2D onArc(double t)
{
    return {kCentre.x + kRadius * std::cos(t), kCentre.y - kRadius * std::sin(t)};
}

class FsViewArc : public ViewTest {
protected:
    void fill(CFsDoc& doc) override
    {
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = kCentre;
        arc->radius = kRadius;
        arc->start = onArc(kStart);
        arc->end = onArc(kStart + kSweep);
        arc->pen = 1;
        ASSERT_NE(doc.Root().AppendEntity(std::move(arc), 1), 0);
    }
};

} // namespace

TEST_F(FsViewArc, ABoltHoleShowsAllRoundAtEveryZoomStep)
{
    const double step = Options().General.panZoomFactor;
    ASSERT_GT(step, 1);
    int checked = 0;
    for (int k = 0; k <= 12; ++k) {
        view->zoom = std::pow(step, k);
        ASSERT_EQ(view->UpdateScrollSizes(), 1) << "zoom " << view->zoom;
        QtRasterDC dc(window.client.cx, window.client.cy);
        view->OnPrepareDC(dc);
        view->OnDraw(dc);
        CKDrawContext ctx;
        (void)view->BuildDrawContext(dc, ctx);
        const auto pixelOf = [&](tagDVT2D sheet) {
            const tagDVT2D p = ctx.ToDeviceDouble(sheet);
            return dc.logicalToDevice({RoundHalfAway(p.x), RoundHalfAway(p.y)});
        };
        const DcPoint middle = pixelOf(kCentre);
        const Color paper = dc.pixel(middle.x, middle.y); // inside the hole
        const int samples = 720;
        int bare = 0;
        for (int i = 0; i <= samples; ++i) {
            const DcPoint p = pixelOf(onArc(kStart + kSweep * i / samples));
            if (p.x < 3 || p.y < 3 || p.x + 3 >= window.client.cx || p.y + 3 >= window.client.cy)
                continue; // beyond the window at this zoom
            ++checked;
            bool near = false;
            for (int32_t y = p.y - 3; y <= p.y + 3; ++y)
                for (int32_t x = p.x - 3; x <= p.x + 3; ++x)
                    near = near || dc.pixel(x, y) != paper;
            bare += !near;
        }
        EXPECT_EQ(bare, 0) << "zoom " << view->zoom << ": points of the arc without ink";
    }
    EXPECT_GT(checked, 720 * 4);
}
