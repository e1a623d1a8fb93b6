// A text set up from a recognised string: insertion point, direction and
// size against values worked out by hand with the arithmetic font model
// (height E, ASCII characters E / 2 wide) that the screen context measures
// with in the tests. Also the two set-ups through the entity interface:
// only a text takes a recognised string and only a line takes two points
// and a width as they are.
#include "entities/factory.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/line.h"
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

// Every kind the conversion and the recognizer make, each asked for both
// set-ups through the interface: a text answers the string, a line the
// points, every other kind neither.
TEST_F(TextInitTest, EachSetUpBelongsToItsKind)
{
    const double position[2] = {200, 100};
    for (int32_t type : {kTypeLine, kTypeArc, kTypeCircle, kTypeArrow, kTypeText, kTypePolyLine}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CKRsVt> entity = CreateEntityByType(type);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->InitText(&document.root, recognitionFont(-20, 0), u"AB", position,
                                   VectorizerScale{10, 10}),
                  type == kTypeText ? 1 : 0);
        std::unique_ptr<CKRsVt> other = CreateEntityByType(type);
        EXPECT_EQ(other->SetFromVectorizerReal(&document.root, {100, 50}, {300, 250}, 10,
                                               VectorizerScale{10, 20}),
                  type == kTypeLine ? 1 : 0);
    }
}

// Points and width divided by the scales and nothing added: (100, 50) and
// (300, 250) pixels at 10 and 20 pixels a mm are (10, 2.5) and (30, 12.5)
// mm; 10 pixels wide is 1 mm, between the thresholds 0.875 and 1.25 of the
// pen widths 0.75, 1 and 1.5 mm: class 4.
TEST_F(TextInitTest, LineFromPointsTakesThemAsTheyAre)
{
    ResetOptionValues(); // the pen widths as they ship
    CKRVLine line;
    line.lineType = 3;
    line.status = 0x40;
    CKRsVt& entity = line;
    ASSERT_EQ(entity.SetFromVectorizerReal(&document.root, {100, 50}, {300, 250}, 10,
                                           VectorizerScale{10, 20}),
              1);
    EXPECT_DOUBLE_EQ(line.start.x, 10);
    EXPECT_DOUBLE_EQ(line.start.y, 2.5);
    EXPECT_DOUBLE_EQ(line.end.x, 30);
    EXPECT_DOUBLE_EQ(line.end.y, 12.5);
    EXPECT_DOUBLE_EQ(line.width, 1);
    EXPECT_EQ(line.widthClass, 4);
    EXPECT_EQ(line.lineType, 0);
    EXPECT_EQ(line.status, 0u);
    EXPECT_EQ(line.layer, 5);
    EXPECT_EQ(line.pen, 45);

    SetActiveDocumentLookup(nullptr);
    CKRVLine orphan;
    EXPECT_EQ(orphan.SetFromVectorizerReal(nullptr, {0, 0}, {10, 0}, 1, {10, 10}), 0);
}

} // namespace
