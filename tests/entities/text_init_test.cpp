// A text set up from a recognised string: insertion point, direction and
// size against values worked out by hand with the arithmetic font model
// (height E, ASCII characters E / 2 wide) that the screen context measures
// with in the tests.
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/text.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FakeDocument : public VectorDocumentServices {
public:
    mutable CKRsVtGrp root;
    CKSelection selection;
    double Resolution() const override { return 254; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override { n = d = 1; }
    void SetMeasureScale(int32_t, int32_t) override {}
    void SetSurveyOffset(int32_t, int32_t) override {}
    void SetMeasureOrigin(double, double, double, int32_t) override {}
    CKRsVtGrp* RootGroup() const override { return &root; }
    CKSelection& Selection() override { return selection; }
    int32_t ActiveLayer() const override { return 5; }
    int32_t LayerColor(int32_t layer) const override { return 40 + layer; }
};

FakeDocument* gDocument = nullptr;

class TextInitTest : public ::testing::Test {
protected:
    FakeDocument document;
    void SetUp() override
    {
        gDocument = &document;
        SetActiveDocumentLookup([]() -> DocumentServices* { return gDocument; });
    }
    void TearDown() override
    {
        SetActiveDocumentLookup(nullptr);
        gDocument = nullptr;
    }
};

LogFont recognitionFont(int32_t height, int32_t escapement)
{
    LogFont f;
    f.height = height;
    f.escapement = escapement;
    f.charSet = 128;
    f.quality = 1;
    f.pitchAndFamily = 1;
    f.setFaceName(u"ＭＳ ゴシック");
    return f;
}

TEST_F(TextInitTest, PlacesTheBaselineBelowTheRecognisedCornerInTheTextsOwnFrame)
{
    // 254 dpi: 10 pixels a millimetre. "AB" at 20 pixels is 20 by 20
    // pixels: 2 by 2 mm. The corner (200, 100) px is (20, 10) mm; the
    // insertion point moves h / 11 back along the baseline and h / 6
    // across it, turned with the text.
    const double h = 2.0;
    struct Case {
        int32_t escapement;
        double dirX, dirY, x, y;
    } cases[] = {
        {0, 1, 0, 20 - h / 11, 10 + h / 6},
        {900, 0, -1, 20 + h / 6, 10 + h / 11},
        {1800, -1, 0, 20 + h / 11, 10 - h / 6},
        {-900, 0, 1, 20 - h / 6, 10 - h / 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        CKRVText text;
        const double position[2] = {200, 100};
        ASSERT_EQ(text.InitText(&document.root, recognitionFont(-20, c.escapement), u"AB", position,
                                VectorizerScale{10, 10}),
                  1);
        EXPECT_EQ(text.text, u"AB");
        EXPECT_NEAR(text.height, h, 1e-6);
        EXPECT_NEAR(text.textWidth, 2.0, 1e-6);
        EXPECT_NEAR(text.dir.x, c.dirX, 1e-12);
        EXPECT_NEAR(text.dir.y, c.dirY, 1e-12);
        EXPECT_NEAR(text.insert.x, c.x, 1e-6);
        EXPECT_NEAR(text.insert.y, c.y, 1e-6);
        EXPECT_EQ(text.layer, 5);
        EXPECT_EQ(text.pen, 45);
    }
}

TEST_F(TextInitTest, MeasuresAtTheHeightsMagnitudeAndConvertsEachAxisByItsOwnScale)
{
    // A positive height measures the same; x and y take their own scales.
    CKRVText text;
    const double position[2] = {300, 100};
    ASSERT_EQ(text.InitText(&document.root, recognitionFont(40, 0), u"ABCD", position,
                            VectorizerScale{20, 5}),
              1);
    EXPECT_NEAR(text.height, 4.0, 1e-6);
    EXPECT_NEAR(text.textWidth, 8.0, 1e-6);
    EXPECT_NEAR(text.insert.x, 15 - 4.0 / 11, 1e-6);
    EXPECT_NEAR(text.insert.y, 20 + 4.0 / 6, 1e-6);
}

TEST_F(TextInitTest, WithoutAnActiveDocumentGivesZero)
{
    SetActiveDocumentLookup(nullptr);
    CKRVText text;
    const double position[2] = {0, 0};
    EXPECT_EQ(text.InitText(nullptr, recognitionFont(-20, 0), u"A", position, {10, 10}), 0);
}

} // namespace
