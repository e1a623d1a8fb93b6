// Snapping to the document's vector entities through the operation base:
// presses on the bench (2 client pixels a millimetre, so a pick tolerance
// of 4 mm) near a line from (20, 20) to (60, 20) on a shown layer, and
// the point the operation is handed against the line's end, middle and
// crossings worked out by hand; the operations' own snap of a given point.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "entities/line.h"
#include "environment/option_values.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/operation_bench.h"

namespace {

std::unique_ptr<CKRVLine> Line(tagDVT2D a, tagDVT2D b, int32_t layer = 0)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = a;
    line->end = b;
    line->layer = layer;
    return line;
}

// Records the snapped point of each press; may offer an entity it builds.
class PressOperation : public VCKOperate {
public:
    std::optional<tagDVT2D> pressed;
    std::unique_ptr<CKRVLine> building;
    int OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped) override
    {
        pressed = snapped;
        return 1;
    }
    CKRsVt* GetEntityInProgress() override { return building.get(); }
};

class EntitySnap : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = std::make_unique<PressOperation>();
        op = made.get();
        scene = std::make_unique<LayeredBench>(std::move(made));
        (void)scene->Add(Line({20, 20}, {60, 20}));
        Options().PointMode.on = 1;
    }
    void TearDown() override
    {
        op = nullptr;
        scene.reset();
    }
    void Press(tagDVT2D at)
    {
        op->pressed.reset();
        const BenchRow rows[] = {
            {.input = BenchInput::Move, .at = Mm(at.x, at.y)},
            {.input = BenchInput::LeftDown, .at = Mm(at.x, at.y)},
        };
        scene->bench->Run(rows);
    }
    int32_t LastSnap() { return scene->bench->Manager().lastSnapResult; }

    std::unique_ptr<LayeredBench> scene;
    PressOperation* op = nullptr;
};

} // namespace

TEST_F(EntitySnap, APressSnapsToTheEntitiesByThePointMode)
{
    struct Case {
        const char* what;
        int32_t kinds;
        tagDVT2D at;
        bool hiddenLine; // a second line over the first on a hidden layer
        bool building;   // the operation builds a line across x = 40
        int32_t result;
        std::optional<tagDVT2D> pressed;
    };
    const Case cases[] = {
        {"near the start, end points", 0x02, {21.5, 21}, false, false, 2, tagDVT2D{20, 20}},
        {"near the end, every kind", 0x2F, {59, 19.5}, false, false, 2, tagDVT2D{60, 20}},
        {"the middle, end points only", 0x02, {40, 21}, false, false, 0, std::nullopt},
        {"the middle, midpoints", 0x20, {40.5, 21}, false, false, 0x20, tagDVT2D{40, 20}},
        {"on the line", 0x10, {30, 21.5}, false, false, 0x10, tagDVT2D{30, 20}},
        {"far, with free points", 0x2F, {150, 80}, false, false, 1, tagDVT2D{150, 80}},
        {"far, without free points", 0x2E, {150, 80}, false, false, 0, std::nullopt},
        {"a hidden layer's end", 0x02, {100.5, 51}, true, false, 0, std::nullopt},
        {"the line being built", 0x04, {41, 21}, false, true, 4, tagDVT2D{40, 20}},
        {"nothing to cross alone", 0x04, {41, 21}, false, false, 0, std::nullopt},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        Options().PointMode.kinds = k.kinds;
        if (k.hiddenLine) {
            scene->Doc().Layer(2).visible = 0;
            (void)scene->Add(Line({100, 50}, {120, 50}, 2));
        }
        if (k.building)
            op->building = Line({40, 10}, {40, 30});
        Press(k.at);
        EXPECT_EQ(LastSnap(), k.result) << k.what;
        ASSERT_EQ(op->pressed.has_value(), k.pressed.has_value()) << k.what;
        if (k.pressed) {
            EXPECT_NEAR(op->pressed->x, k.pressed->x, 1e-9) << k.what;
            EXPECT_NEAR(op->pressed->y, k.pressed->y, 1e-9) << k.what;
        }
    }
}

// The operations' own snap: the full one, or the point held on an
// element, over the active document's shown layers.
TEST_F(EntitySnap, TheOperationsSnapOfAPoint)
{
    struct Case {
        const char* what;
        int32_t kinds;
        int withFlags;
        tagDVT2D at;
        int result;
        tagDVT2D out;
    };
    const Case cases[] = {
        {"full, end point", 0x02, 1, {21, 21}, 2, {20, 20}},
        {"full, far with free points", 0x2F, 1, {150, 80}, 1, {150, 80}},
        {"on element", 0x10, 0, {30, 21}, 0x10, {30, 20}},
        {"on element past the end stops there", 0x10, 0, {62, 21}, 0x10, {60, 20}},
        {"on element asked with end points only", 0x02, 0, {21, 21}, 0, {21, 21}},
    };
    for (const Case& k : cases) {
        Options().PointMode.kinds = k.kinds;
        op->SetPickTolerance(4);
        tagDVT2D out{-1, -1};
        EXPECT_EQ(op->SnapPointForOp(k.at, out, k.withFlags), k.result) << k.what;
        if (k.result != 0) {
            EXPECT_NEAR(out.x, k.out.x, 1e-9) << k.what;
            EXPECT_NEAR(out.y, k.out.y, 1e-9) << k.what;
        }
    }
}

TEST_F(EntitySnap, TheOperationsSnapNeedsAnActiveDocumentWithLayers)
{
    Options().PointMode.kinds = 0x2F;
    tagDVT2D out{};
    SetActiveDocument(nullptr);
    EXPECT_EQ(op->SnapPointForOp({21, 21}, out, 1), 0);
    OperationBench plain; // active, without a layer table
    EXPECT_EQ(op->SnapPointForOp({21, 21}, out, 1), 0);
}
