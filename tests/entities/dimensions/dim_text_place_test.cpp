// Text directions, offsets, anchors and text points of dimensions, against
// positions worked by hand from the points of each case.
#include "entities/dimensions/dim_text_place.h"

#include <gtest/gtest.h>

#include <string>

#include "dim_fixture.h"
#include "platform/recording_dc.h"
#include "platform/text.h"
#include "support/fake_document.h"

namespace {

FakeDocument activeDocument;

class DimPlace : public DimTest {
protected:
    void SetUp() override
    {
        DimTest::SetUp();
        setScreenDevice(DeviceCaps{}, modelFontMetrics());
        activeDocument.root = &doc;
        activeDocument.sheetHeight = 1000.0;
        SetActiveFakeDocument(&activeDocument);
    }
    void TearDown() override
    {
        SetActiveFakeDocument(nullptr);
        DimTest::TearDown();
    }
};

void ExpectPoint(tagDVT2D got, tagDVT2D want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// A horizontal dimension measuring 20 with its line at y = 10, the
// extension lines ending at y = extEnd.
std::unique_ptr<CKRVDiml> Horizontal(double extEnd, int style = 0)
{
    auto d = MakeLinear(20, 0, style);
    d->m_ptLine1 = {0, 10};
    d->m_ptLine2 = {20, 10};
    d->m_ptExtStart1 = {0, 1};
    d->m_ptExtStart2 = {20, 1};
    d->m_ptExtEnd1 = {0, extEnd};
    d->m_ptExtEnd2 = {20, extEnd};
    d->m_ptLineMid = {10, 10};
    return d;
}

void SetTextStyle(int s)
{
    Options().DimSettingsFlags = (Options().DimSettingsFlags & ~0x30u) | (s << 4);
}

} // namespace

TEST_F(DimPlace, PageCoordinatesRoundInDoublesHalfAwayFromZero)
{
    struct Case {
        tagDVT2D p;
        double x, y;
    };
    // Sheet 1000 mm high; 1/32 mm is exactly representable, so every
    // product with 10,000 ends in exactly one half.
    const Case cases[] = {
        {{0.03125, 999.96875}, 0.0313, 0.0313},
        {{-0.03125, 1000.03125}, -0.0313, -0.0313},
        // 300 m: past what 10,000 times a 32-bit integer holds
        {{300000.03125, -299000.03125}, 300000.0313, 300000.0313},
        {{-300000.03125, 301000.03125}, -300000.0313, -300000.0313},
    };
    for (const Case& c : cases) {
        double x = 0, y = 0;
        ToPageCoords(c.p, x, y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.p.x;
        EXPECT_DOUBLE_EQ(y, c.y) << c.p.y;
    }
    SetActiveFakeDocument(nullptr);
    double x = 0, y = 0;
    ToPageCoords({-0.03125, 7.5}, x, y);
    EXPECT_EQ(x, -0.03125);
    EXPECT_EQ(y, 7.5);
}

TEST_F(DimPlace, TextDirectionsOfTheStylesAndTextStyles)
{
    struct Case {
        const char* what;
        int style, textStyle;
        tagDVT2D a, b;
        int result;
        tagDVT2D dir, rot;
    };
    const Case cases[] = {
        // a vertical line: down the drawing's y, up the page's
        {"vertical", 0, 0, {0, 0}, {0, 10}, 1, {0, 1}, {0, -1}},
        {"vertical upwards", 0, 0, {0, 10}, {0, 0}, 1, {0, 1}, {0, -1}},
        {"leftwards", 0, 0, {10, 0}, {0, 0}, 1, {1, 0}, {1, 0}},
        // drawing y up 4 is page y down 4
        {"slanted", 1, 0, {0, 0}, {3, 4}, 1, {0.6, -0.8}, {0.6, 0.8}},
        {"horizontal standard", 0, 2, {0, 0}, {0, 10}, 1, {1, 0}, {1, 0}},
        {"horizontal standard 3", 6, 3, {0, 0}, {3, 4}, 1, {1, 0}, {1, 0}},
        // progressive texts read across their line (style Run = 1 by default)
        {"progressive", 3, 0, {0, 0}, {10, 0}, 1, {0, 1}, {0, 1}},
        {"coincident", 0, 0, {5, 5}, {5, 5.0000005}, 0, {7, 7}, {7, 7}},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(10, 0, c.style);
        SetTextStyle(c.textStyle);
        d->m_vTextDir = d->m_vTextRot = {7, 7};
        EXPECT_EQ(d->SetTextDirections(c.a, c.b), c.result) << c.what;
        ExpectPoint(d->m_vTextDir, c.dir, std::string(c.what) + " dir");
        ExpectPoint(d->m_vTextRot, c.rot, std::string(c.what) + " rot");
    }
}

TEST_F(DimPlace, OutsideTextsFollowTheirLineWhateverTheStandard)
{
    auto d = MakeLinear(10);
    d->m_ptFoot1 = {0, 0};
    d->m_ptFoot2 = {0, 10};
    SetTextStyle(2);
    const uint32_t before = Options().DimSettingsFlags;
    d->m_nTextPos = 4;
    EXPECT_EQ(d->RefreshTextDirection(&d->m_ptDef1), 1);
    ExpectPoint(d->m_vTextRot, {0, -1}, "mode 4");
    EXPECT_EQ(Options().DimSettingsFlags, before);
    d->m_nTextPos = 0;
    EXPECT_EQ(d->RefreshTextDirection(&d->m_ptDef1), 1);
    ExpectPoint(d->m_vTextRot, {1, 0}, "mode 0");
    d->m_nTextPos = 6;
    EXPECT_EQ(d->RefreshTextDirection(&d->m_ptDef1), 0);
}

TEST_F(DimPlace, TextOnTheLineOrBeyondTheExtensionLines)
{
    struct Case {
        const char* what;
        int textStyle;
        bool vertical;
        double extEnd, length;
        int anchor;
        double dx, dy;
    };
    const Case cases[] = {
        {"fits", 0, false, 12, 10, 4, 0, 0},
        {"exactly as long", 0, false, 12, 20, 4, 0, 0},
        {"fits, style 1", 1, false, 12, 10, 5, 0, 0},
        {"fits, style 3 horizontal", 3, false, 12, 10, 4, 0, 0},
        // too long: the offset reaches the middle of the extension ends
        {"too long, lines up the sheet", 0, false, 12, 25, 6, 0, 2},
        {"too long, lines down the sheet", 0, false, 8, 25, 4, 0, -2},
        {"too long, style 2 not horizontal", 2, true, 12, 25, 5, 0, 0},
    };
    for (const Case& c : cases) {
        auto d = Horizontal(c.extEnd);
        if (c.vertical)
            d->m_ptFoot2 = {0.0, 20.0};
        SetTextStyle(c.textStyle);
        tagDVT2D dir;
        d->TextOffsetDirection(c.length, dir);
        double dx = 9, dy = 9;
        EXPECT_EQ(d->TextOffsetOnLine(dx, dy, dir, c.length), c.anchor) << c.what;
        EXPECT_NEAR(dx, c.dx, 1e-12) << c.what;
        EXPECT_NEAR(dy, c.dy, 1e-12) << c.what;
    }
}

TEST_F(DimPlace, AutomaticPlacementMeasuresTheText)
{
    // Text 4 mm high: a digit is 2 mm, "3" fits on a 3 mm line, "3.00"
    // (8 mm) does not and goes to the extension ends.
    struct Case {
        int decimals;
        int anchor;
        tagDVT2D offset, text;
    };
    const Case cases[] = {{0, 4, {0, 0}, {1.5, 10}}, {2, 6, {0, 2}, {1.5, 10}}};
    for (const Case& c : cases) {
        auto d = Horizontal(12);
        d->m_nDecimals = static_cast<uint8_t>(c.decimals);
        SetLength(*d, 3);
        d->m_ptLine2 = {3, 10};
        d->m_ptExtEnd2 = {3, 12};
        d->m_ptLineMid = {1.5, 10};
        d->m_dHeight = d->m_dWidth = 4;
        d->UpdateTextPlacement(&doc);
        EXPECT_EQ(d->m_nAnchor, c.anchor) << c.decimals;
        ExpectPoint({d->m_dExtra2, d->m_dExtra1}, c.offset, "offset");
        ExpectPoint(d->m_ptText, c.text, "text point");
    }
    // Mode 1 keeps its offset and refreshes only the anchor.
    auto d = Horizontal(12);
    SetLength(*d, 3);
    d->m_nDecimals = 2;
    d->m_dHeight = d->m_dWidth = 4;
    d->m_nTextPos = 1;
    d->m_dExtra2 = 1;
    d->m_dExtra1 = -1;
    d->UpdateTextPlacement(&doc);
    EXPECT_EQ(d->m_nTextPos, 1);
    EXPECT_EQ(d->m_nAnchor, 6);
    ExpectPoint({d->m_dExtra2, d->m_dExtra1}, {1, -1}, "kept offset");
}

TEST_F(DimPlace, ProgressiveTextOffsets)
{
    auto d = MakeLinear(10, 0, 3);
    d->m_ptLine1 = {0, 5};
    d->m_ptLine2 = {10, 5};
    d->m_ptExtEnd2 = {10, 9};
    d->m_nTerm2 = 3;
    d->m_dTermSize2 = 6;
    double dx = 0, dy = 0;
    // Run 1: the text point is the end of the second extension line.
    EXPECT_EQ(d->ProgressiveTextOffset(dx, dy, {0, 1}, 2, 1.0), 8);
    ExpectPoint({dx, dy}, {0, 4}, "run 1");
    EXPECT_EQ(d->m_dPlaceCache, -4);
    EXPECT_EQ(d->ProgressiveTextOffset(dx, dy, {1, 0}, 2, 1.0), 2);
    // Run 0: terminator 6 / 6 plus half a character, back along the line.
    Options().DimSettingsFlags &= ~0x40u;
    EXPECT_EQ(d->ProgressiveTextOffset(dx, dy, {0, 1}, 2, 1.0), 7);
    ExpectPoint({dx, dy}, {-2, 0}, "run 0");
    d->m_nTerm2 = 0;
    EXPECT_EQ(d->ProgressiveTextOffset(dx, dy, {0, 1}, 2, 1.0), 7);
    ExpectPoint({dx, dy}, {-1, 0}, "no terminator");
}

TEST_F(DimPlace, TextPointsOfTheModes)
{
    struct Case {
        const char* what;
        int style, mode;
        tagDVT2D offset;
        int result, modeAfter;
        tagDVT2D text, offsetAfter;
    };
    const Case cases[] = {
        {"on the line", 0, 0, {3, 4}, 1, 0, {10, 10}, {3, 4}},
        {"free", 0, 2, {3, 4}, 1, 2, {13, 14}, {3, 4}},
        {"outside beyond the line", 0, 4, {3, 0}, 1, 4, {23, 10}, {3, 0}},
        // inside the line: terminator 2 beyond |P10 - P4| = 10 along P10 to P5
        {"outside over the line", 0, 4, {-5, 0}, 1, 4, {22, 10}, {12, 1}},
        {"outside at the first end", 0, 5, {5, 0}, 1, 5, {-2, 10}, {-12, 1}},
        {"progressive", 3, 2, {3, 4}, 1, 2, {10, 10}, {3, 4}},
        {"beside", 5, 2, {3, 4}, 1, 2, {0, 7}, {3, 4}},
        {"no text point", 17, 0, {3, 4}, 0, 0, {-9, -9}, {3, 4}},
    };
    for (const Case& c : cases) {
        auto d = Horizontal(7, c.style);
        d->m_dExtra2 = c.offset.x;
        d->m_dExtra1 = c.offset.y;
        tagDVT2D text{-9, -9};
        uint8_t mode = static_cast<uint8_t>(c.mode);
        EXPECT_EQ(d->PlaceTextPoint(&d->m_ptDef1, text, mode, 2.0), c.result) << c.what;
        EXPECT_EQ(mode, c.modeAfter) << c.what;
        ExpectPoint(text, c.text, c.what);
        ExpectPoint({d->m_dExtra2, d->m_dExtra1}, c.offsetAfter, std::string(c.what) + " offset");
    }
}

TEST_F(DimPlace, RadiusTextPointFallsBackInsideTheCircle)
{
    // Code 10: a free text on the centre's side of point 1 goes back to
    // point 2 and the mode to automatic.
    tagDVT2D p[4] = {{0, 0}, {10, 0}, {12, 0}, {15, 0}};
    auto d = MakeRadial(10, 10, 0);
    struct Case {
        tagDVT2D offset;
        int mode;
        tagDVT2D text;
    };
    const Case cases[] = {{{-5, 0}, 0, {12, 0}}, {{3, 1}, 2, {15, 1}}};
    for (const Case& c : cases) {
        d->m_dExtra2 = c.offset.x;
        d->m_dExtra1 = c.offset.y;
        tagDVT2D text;
        uint8_t mode = 2;
        EXPECT_EQ(d->PlaceTextPoint(p, text, mode, 0.0), 1);
        EXPECT_EQ(mode, c.mode);
        ExpectPoint(text, c.text, "radius");
    }
}

TEST_F(DimPlace, PickedOutsideTexts)
{
    struct Case {
        tagDVT2D pick;
        int anchor, mode;
        tagDVT2D p12, text, offset;
    };
    const Case cases[] = {
        // beyond P5: at the foot of the pick
        {{25, 14}, 1, 4, {25, 10}, {25, 10}, {5, 0}},
        // over the line near P4: at P4, the terminator length outwards
        {{2, 13}, 7, 5, {0, 10}, {-3, 10}, {-3, 0}},
        {{-4, 8}, 7, 5, {-4, 10}, {-4, 10}, {-4, 0}},
    };
    for (const Case& c : cases) {
        auto d = Horizontal(12);
        d->m_dTermSize1 = 3;
        tagDVT2D text;
        EXPECT_EQ(PlaceDimTextOnLine(*d, c.pick, text), c.anchor);
        EXPECT_EQ(d->m_nAnchor, c.anchor);
        EXPECT_EQ(d->m_nTextPos, c.mode);
        ExpectPoint(d->m_ptText, c.p12, "P12");
        ExpectPoint(text, c.text, "text point");
        ExpectPoint({d->m_dExtra2, d->m_dExtra1}, c.offset, "offset");
    }
}

TEST_F(DimPlace, LeaderTextsReadRightwards)
{
    struct Case {
        tagDVT2D direction;
        int anchor, mode;
        tagDVT2D reading;
    };
    const Case cases[] = {
        {{0, -5}, 7, 3, {0, 1}},      {{0, 5}, 1, 2, {0, 1}}, {{3, 4}, 1, 2, {0.6, 0.8}},
        {{-3, 4}, 7, 3, {0.6, -0.8}}, {{0, 0}, 1, 2, {1, 0}},
    };
    for (const Case& c : cases) {
        CMxFont f;
        uint8_t mode = 0;
        EXPECT_EQ(TextAlignFromDirection(c.direction, {5, 6}, {1, 1}, f, &mode), &mode);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(f.m_nAnchor, c.anchor);
        ExpectPoint(f.m_vTextDir, c.reading, "reading");
        ExpectPoint({f.m_dExtra2, f.m_dExtra1}, {4, 5}, "offset");
    }
}

TEST_F(DimPlace, OutsideOffsetTurnsWithItsEnd)
{
    const tagDVT2D oldEnds[2] = {{0, 0}, {20, 0}};
    // The line turned a quarter counter-clockwise about its middle.
    const tagDVT2D newEnds[2] = {{10, -10}, {10, 10}};
    double x = 3, y = 0;
    uint8_t anchor = 1;
    RotateOutsideTextOffset(4, x, y, anchor, oldEnds, newEnds, {1, 0});
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 3, 1e-12);
    EXPECT_EQ(anchor, 1);
    RotateOutsideTextOffset(4, x, y, anchor, newEnds, oldEnds, {1, 0});
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    // Unchanged ends leave everything.
    anchor = 9;
    RotateOutsideTextOffset(5, x, y, anchor, oldEnds, oldEnds, {1, 0});
    EXPECT_EQ(anchor, 9);
}

TEST_F(DimPlace, StackedTextBoxHoldsEveryLine)
{
    struct Case {
        std::u16string text;
        int anchor;
        tagDVT2D corners[4];
    };
    // Lines 4 high with 1 between: 9 high in all. The text point moves
    // across by all but the first line, so the box's foot lies 5 below it.
    const std::u16string longLine(2000, u'A');
    const Case cases[] = {
        {u"10\r\ncd", 1, {{10, 15}, {14, 15}, {14, 6}, {10, 6}}},
        {u"10\uE084cd", 1, {{10, 15}, {14, 15}, {14, 6}, {10, 6}}},
        // a line of 2000 characters is measured whole: 4000 wide
        {u"10\r\n" + longLine, 1, {{10, 15}, {4010, 15}, {4010, 6}, {10, 6}}},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(10, 0);
        d->m_dwTextFlags |= 0x2;
        d->m_strText = c.text;
        d->m_dHeight = d->m_dWidth = 4;
        d->m_dYInc = 1;
        d->m_nAnchor = static_cast<uint8_t>(c.anchor);
        d->BuildTextLayout(&doc, {10, 20});
        for (int i = 0; i < 4; ++i)
            ExpectPoint(d->m_ptTextBox[i], c.corners[i], "corner " + std::to_string(i));
    }
}

// Every style code on every kind in every text mode: a code of another
// kind (a damaged file) lays out without reading past the kind's record.
TEST_F(DimPlace, StylesOfOtherKindsStayInsideTheRecord)
{
    for (int32_t type : {kTypeDimLinear, kTypeDimDiameter, kTypeDimRadius, kTypeDimAngular}) {
        for (int style = 0; style <= 26; ++style) {
            for (int mode = 0; mode <= 5; ++mode) {
                std::unique_ptr<CKRVDim> d;
                if (type == kTypeDimLinear)
                    d = MakeLinear(20, 1, style);
                else if (type == kTypeDimAngular)
                    d = MakeAngular(60, 1, style);
                else if (type == kTypeDimRadius)
                    d = MakeRadial(10, style, 1);
                else
                    d = std::make_unique<CKRVDimd>();
                d->m_nDimStyle = static_cast<uint8_t>(style);
                d->m_nTextPos = static_cast<uint8_t>(mode);
                d->m_dExtra2 = 3;
                d->SetDefiningPoints(&doc, nullptr, 1);
                DBox box;
                d->GetExtent(&box, &doc);
            }
        }
    }
}
