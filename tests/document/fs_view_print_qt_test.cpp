// Fills and hatches on paper as on the screen: the view prints a solid
// fill and two hatchings of a 40 × 30 mm square on a raster printer of 10
// pixels per mm, in bands and drawn directly, and they are where the
// square is: the solid fill covers it, a hatching of lines 2 mm apart
// inks one row in twenty across it (the count worked out by hand), and
// nothing is inked outside it.
#include <functional>
#include <set>

#include "document/fs_view.h"
#include "entities/fill.h"
#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/document/fs_view_support.h"

namespace {

// The square in mm.
constexpr double kX0 = 50, kY0 = 30, kX1 = 90, kY1 = 60;

struct Pattern {
    const char* what;
    int32_t type;
    std::vector<double> params;
};

bool dark(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c) < 3 * 200;
}

} // namespace

class FsViewPrint : public ViewTest {
protected:
    Pattern pattern{"solid", 0, {}};

    void fill(CFsDoc& doc) override
    {
        doc.vectorMode = 1;
        auto fill = std::make_unique<CKRVFill>();
        auto region = std::make_unique<CKRVFillSub>();
        region->patternType = pattern.type;
        region->params = pattern.params;
        region->vertices = {{kX0, kY0}, {kX1, kY0}, {kX1, kY1}, {kX0, kY1}};
        fill->boundaries.push_back(std::move(region));
        ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(fill), 1), 0);
    }

    // The page printed at 1:1 on 2400 × 1800 pixels at 254 dpi.
    QImage printed(int32_t standardPrinting)
    {
        Options().General.standardPrinting = standardPrinting;
        viewApp().actualSize = true;
        QtRasterDC page(2400, 1800, rgb(255, 255, 255), 254, Technology::RasterPrinter);
        page.setPrinting(true);
        view->OnDraw(page);
        return page.image().copy();
    }
};

TEST_F(FsViewPrint, FillsAndHatchesPrint)
{
    const Pattern patterns[] = {
        {"solid", 0, {}},
        {"lines at 0° 2 mm apart", 1, {0, 2}},
        {"crossed lines at 0° and 90°, 2 mm apart", 2, {0, 90, 2, 2}},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.what);
        pattern = p;
        view.reset();
        owned = std::make_unique<CFsDoc>();
        build(*owned, 1575, 787);
        fill(*owned);
        docApp().active = owned.get();
        view = std::make_unique<CFsView>(*owned, window);
        view->OnInitialUpdate();
        for (int32_t standard : {0, 1}) {
            SCOPED_TRACE(standard ? "drawn directly" : "in bands");
            const QImage page = printed(standard);
            const DcRect& sheet = view->Context().page;
            ASSERT_DOUBLE_EQ(view->Context().scaleX, 10.0);
            const DcRect square{sheet.left + int32_t(kX0 * 10), sheet.top + int32_t(kY0 * 10),
                                sheet.left + int32_t(kX1 * 10), sheet.top + int32_t(kY1 * 10)};
            int64_t inside = 0, outside = 0;
            std::set<int32_t> rows;
            for (int32_t y = 0; y < 1800; ++y)
                for (int32_t x = 0; x < 2400; ++x) {
                    if (!dark(page.pixel(int(x), int(y))))
                        continue;
                    const bool in = x >= square.left - 2 && x < square.right + 2 &&
                                    y >= square.top - 2 && y < square.bottom + 2;
                    (in ? inside : outside) += 1;
                    // Rows inked along most of the square's width.
                    if (in && x == (square.left + square.right) / 2 + 7)
                        rows.insert(y);
                }
            EXPECT_EQ(outside, 0);
            const int64_t area = int64_t(square.width()) * square.height();
            if (p.type == 0) {
                EXPECT_GE(inside, area) << "the whole square";
            } else if (p.type == 1) {
                // 30 mm of lines 2 mm apart: 15 or 16 of them, each a row
                // or two of pixels.
                EXPECT_GE(rows.size(), 14u);
                EXPECT_LE(rows.size(), 34u);
                EXPECT_GE(inside, int64_t(14) * square.width());
                EXPECT_LT(inside, area / 2);
            } else {
                // And 20 lines across the 40 mm the other way.
                EXPECT_GE(inside, int64_t(14) * square.width() + int64_t(19) * square.height());
                EXPECT_LT(inside, area / 2);
            }
        }
    }
}
