// The measured-parameter mark: its pieces, its value in each unit and scale,
// and the value text centred on the dimension line.
#include <gtest/gtest.h>

#include <cmath>

#include "entities/draw/font_table.h"
#include "entities/mparam.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "platform/math_constants.h"
#include "support/draw_fixture.h"

namespace {

using Segs = std::vector<std::array<int32_t, 4>>;

class Document : public DocumentServices {
public:
    double Resolution() const override { return 200; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override
    {
        n = num;
        d = den;
    }
    void SetMeasureScale(int32_t, int32_t) override {}
    void SetSurveyOffset(int32_t, int32_t) override {}
    void SetMeasureOrigin(double, double, double, int32_t) override {}
    int32_t num = 1, den = 1;
};

Document* TheDocument = nullptr;

CKRVMparam Mark(tagDVT2D p1, tagDVT2D p2, tagDVT2D p3, int32_t mode)
{
    CKRVMparam m;
    m.points[0] = p1;
    m.points[1] = p2;
    m.points[2] = p3;
    m.mode = mode;
    return m;
}

} // namespace

class MparamDrawTest : public DrawTest {
protected:
    MparamDrawTest() : savedFonts_(GlobalFontTable)
    {
        Options().MparamDrawSettings = {};
        Options().DimLine.distance = 2;
        Options().DimLine.overshoot = 3;
        Options().DimLine.termLength = 3;
        Options().DimLine.font = {};
        TheDocument = &doc;
        SetActiveDocumentLookup([]() -> DocumentServices* { return TheDocument; });
    }
    ~MparamDrawTest() override
    {
        SetActiveDocumentLookup(nullptr);
        TheDocument = nullptr;
        GlobalFontTable = savedFonts_;
    }
    std::u16string ValueText() const
    {
        const auto t = Records(DcRecord::Kind::Text);
        return t.empty() ? u"" : t[0].text;
    }

    Document doc;

private:
    FontTable savedFonts_;
};

TEST_F(MparamDrawTest, HorizontalMarkPiecesAndValue)
{
    CKRVMparam m = Mark({10, 50}, {40, 50}, {25, 30}, 0);
    m.status = kStatusSelected; // drawn like an unselected mark
    Options().PenColorTable[6] = rgb(1, 2, 3);
    m.pen = 6;
    m.Draw(ctx);
    const Segs lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (Segs::value_type{10, 48, 10, 27}));
    EXPECT_EQ(lines[1], (Segs::value_type{40, 48, 40, 27}));
    EXPECT_EQ(lines[2], (Segs::value_type{10, 30, 40, 30}));
    // Arrowhead at E, 3 mm back along the line turned by ±20°.
    EXPECT_EQ(lines[3][0], 40);
    EXPECT_EQ(lines[3][2], static_cast<int32_t>(40 - 3 * std::cos(20 * kPi / 180) + 0.5));
    for (const auto& r : dc.records())
        EXPECT_EQ(r.kind == DcRecord::Kind::Text ? r.textColor : r.pen.color, rgb(1, 2, 3));
    EXPECT_EQ(ValueText(), u"30.000000");
    EXPECT_DOUBLE_EQ(m.value, 30.0);
    // Centred on the line, bottom on it: 9 characters of 7 units at height 15.
    const auto text = Records(DcRecord::Kind::Text)[0];
    EXPECT_EQ(text.font.height, -15);
    EXPECT_EQ(text.points[0], (DcPoint{-6, 30})) << text.points[0].x;
}

TEST_F(MparamDrawTest, ValuesFollowScaleAndUnit)
{
    doc.num = 1;
    doc.den = 2;
    CKRVMparam m = Mark({10, 50}, {40, 50}, {25, 30}, 0);
    m.Draw(ctx);
    EXPECT_EQ(ValueText(), u"60.000000");
    // Pixels ignore the measuring scale: 25.3 mm at 200 dpi is 199.21….
    Options().DisplayUnit = 4;
    dc.clear();
    CKRVMparam p = Mark({0, 50}, {25.3, 50}, {10, 30}, 0);
    p.Draw(ctx);
    EXPECT_EQ(ValueText(), u"199");
    EXPECT_NEAR(p.value, 200 / 25.399999 * 25.3, 1e-6);
    Options().DisplayUnit = 1;
    dc.clear();
    m.Draw(ctx);
    EXPECT_EQ(ValueText(), u"6.000000");
}

TEST_F(MparamDrawTest, GapsVerticalAlignedAndHidden)
{
    // The placement 1.5 mm from P1: the line starts the truncated 1 mm away.
    CKRVMparam m = Mark({10, 50}, {40, 50}, {25, 48.5}, 0);
    m.Draw(ctx);
    ASSERT_EQ(Lines().size(), 5u);
    EXPECT_EQ(Lines()[0], (Segs::value_type{10, 49, 10, 46})); // 48.5 − 3 = 45.5 → 46
    // Vertical: extension lines along y, the text reading bottom to top.
    dc.clear();
    CKRVMparam v = Mark({50, 10}, {50, 40}, {70, 25}, 1);
    v.Draw(ctx);
    ASSERT_EQ(Lines().size(), 5u);
    EXPECT_EQ(Lines()[0], (Segs::value_type{52, 10, 73, 10}));
    EXPECT_EQ(Lines()[2], (Segs::value_type{70, 10, 70, 40}));
    EXPECT_EQ(Records(DcRecord::Kind::Text)[0].font.escapement, 900);
    // Aligned: the line parallel to P1 P2 through P3.
    dc.clear();
    CKRVMparam a = Mark({100, 100}, {130, 140}, {60, 130}, 2);
    a.Draw(ctx);
    ASSERT_EQ(Lines().size(), 5u);
    EXPECT_EQ(Lines()[2], (Segs::value_type{60, 130, 90, 170}));
    EXPECT_DOUBLE_EQ(a.value, 50.0);
    // Hidden: nothing drawn, the value still follows the points.
    dc.clear();
    CKRVMparam h = Mark({0, 0}, {12, 0}, {5, 10}, 0);
    h.hidden = 1;
    h.Draw(ctx);
    EXPECT_TRUE(dc.records().empty());
    EXPECT_DOUBLE_EQ(h.value, 12.0);
}
