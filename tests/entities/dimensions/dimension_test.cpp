// The dimension model: the kinds from the factory, copies that share
// nothing, the value range, the linear kind's small operations and the
// chain walk.
#include "entities/dimensions/dimension.h"

#include <gtest/gtest.h>

#include "dim_fixture.h"
#include "entities/factory.h"
#include "entities/line.h"

using DimensionModel = DimTest;

TEST_F(DimensionModel, TheFactoryBuildsTheFourKinds)
{
    Options().DisplayUnit = 3;
    ASSERT_TRUE(RegisterDimensionKinds());
    for (int32_t type : {11, 12, 13, 14}) {
        std::unique_ptr<CKRsVt> e = CreateEntityByType(type);
        ASSERT_NE(e, nullptr) << type;
        EXPECT_EQ(e->GetType(), type);
        EXPECT_EQ(e->IsDimension(), 1);
        auto* d = dynamic_cast<CKRVDim*>(e.get());
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->m_szScale, "1/1");
        EXPECT_EQ(d->m_nUnit, 3);
        EXPECT_EQ(d->GetSelStart(), -1);
        EXPECT_EQ(d->GetSelEnd(), -1);
        EXPECT_EQ(d->m_pSubEnts, nullptr);
        EXPECT_EQ(d->m_dClipFactor, 1.0);
        EXPECT_EQ(d->HasTextFormat(), type == 14 ? 0 : 1);
    }
    for (int32_t type : {11, 12, 13, 14})
        (void)RegisterEntityMaker(type, nullptr); // back to no maker for the next test
}

// Copies never share the sub-element list: the copy drops it and builds
// its own from its points; the linear kind's kept span is copied too.
TEST_F(DimensionModel, AssignNeverSharesTheSubElementList)
{
    auto source = MakeLinear(25.4);
    source->m_strText = u"L=25.40";
    source->SetSel(2, 0);
    source->m_nDimStyle = 6;
    source->m_dSpan = 12;
    source->m_dTermSize1 = 2.5;
    source->m_ptText = {3, 4};
    source->layer = 7;
    source->m_dHeight = 3.5;
    source->m_rcExtent = {1, 2, 3, 4};
    source->m_pSubEnts = std::make_unique<CMxSubEntList>();
    source->m_pSubEnts->AddLine(0, {0, 0}, {1, 1}, 0x1000000);
    source->m_pPrevSpan = std::make_unique<double>(12);
    SetScale(*source, "1/2");

    std::unique_ptr<CKRsVt> copied = source->Clone();
    auto* copy = dynamic_cast<CKRVDiml*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_pSubEnts, nullptr);
    ASSERT_NE(copy->m_pPrevSpan, nullptr);
    EXPECT_NE(copy->m_pPrevSpan.get(), source->m_pPrevSpan.get());
    EXPECT_EQ(*copy->m_pPrevSpan, 12);

    source.reset(); // the copy owns all it holds
    EXPECT_EQ(copy->m_strText, u"L=25.40");
    EXPECT_EQ(copy->GetSelStart(), 2);
    EXPECT_EQ(copy->m_nDimStyle, 6);
    EXPECT_EQ(copy->m_dSpan, 12);
    EXPECT_EQ(copy->m_dTermSize1, 2.5);
    EXPECT_EQ(copy->m_ptText.y, 4);
    EXPECT_EQ(copy->layer, 7);
    EXPECT_EQ(copy->m_dHeight, 3.5);
    EXPECT_EQ(copy->m_rcExtent.maxY, 4);
    EXPECT_STREQ(copy->m_szScale, "1/2");
    EXPECT_DOUBLE_EQ(copy->GetMeasuredValue(0), 25.4);

    // Assigning over a dimension that has a list of its own drops that list.
    auto target = MakeLinear(1);
    target->m_pSubEnts = std::make_unique<CMxSubEntList>();
    target->m_pSubEnts->AddLine(0, {0, 0}, {2, 2}, 0);
    target->Assign(*copy);
    EXPECT_EQ(target->m_pSubEnts, nullptr);
    EXPECT_EQ(target->m_strText, u"L=25.40");

    // The other kinds copy their records alike.
    auto radius = MakeRadial(4, 10, 1);
    radius->m_pSubEnts = std::make_unique<CMxSubEntList>();
    radius->m_nArcExtCcw = 1;
    auto radiusCopy = radius->Clone();
    EXPECT_EQ(dynamic_cast<CKRVDimr&>(*radiusCopy).m_nArcExtCcw, 1);
    EXPECT_EQ(dynamic_cast<CKRVDimr&>(*radiusCopy).m_pSubEnts, nullptr);
    EXPECT_DOUBLE_EQ(dynamic_cast<CKRVDim&>(*radiusCopy).GetMeasuredValue(0), 4);
    auto angle = MakeAngular(30, 0);
    EXPECT_NEAR(dynamic_cast<CKRVDim&>(*angle->Clone()).GetMeasuredValue(0), 30, 1e-9);
    auto diameter = std::make_unique<CKRVDimd>();
    diameter->m_nDimStyle = 13;
    diameter->m_ptOnCircle = {0, 3};
    EXPECT_DOUBLE_EQ(dynamic_cast<CKRVDim&>(*diameter->Clone()).GetMeasuredValue(0), 6);
}

// A range is valid when both ends are set, each lies inside the text and
// prefix and suffix together do not reach past it.
TEST_F(DimensionModel, ValidateSelTestsPrefixPlusSuffixAgainstTheLength)
{
    struct Case {
        const char16_t* text;
        int32_t start, end;
        int valid;
        bool cleared;
    };
    const Case cases[] = {
        {u"L=25.40 mm", 2, 3, 1, false},  {u"L=25.40 mm", 5, 5, 1, false},
        {u"L=25.40 mm", 0, 0, 1, false},  {u"L=25.40 mm", 6, 5, 0, true},
        {u"L=25.40 mm", 9, 9, 0, true},   {u"L=25.40 mm", 10, 0, 0, true},
        {u"L=25.40 mm", 0, 10, 0, true},  {u"L=25.40 mm", -1, -1, 0, false},
        {u"L=25.40 mm", 2, -1, 0, false}, {u"", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(25.4);
        d->m_strText = c.text;
        d->SetSel(c.start, c.end);
        EXPECT_EQ(d->ValidateSel(), c.valid) << c.start << " " << c.end;
        EXPECT_EQ(d->GetSelStart(), c.cleared ? -1 : c.start) << c.start << " " << c.end;
        EXPECT_EQ(d->GetSelEnd(), c.cleared ? -1 : c.end) << c.start << " " << c.end;
    }
}

TEST_F(DimensionModel, LinearAuxLengthAndTextDirection)
{
    auto d = MakeLinear(10);
    d->m_bDimFlags = 0x41;
    EXPECT_EQ(d->SetAuxLength(4, 1), 0x41);
    EXPECT_EQ(d->m_bDimFlags, 0x61);
    EXPECT_EQ(d->SetAuxLength(4, 0), 0x41);
    EXPECT_EQ(d->m_bDimFlags, 0x41);
    double length = 0;
    int on = -1;
    EXPECT_EQ(d->GetAuxLength(length, on), 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(on, 0);
    d->m_nDimStyle = 8;
    EXPECT_EQ(d->GetAuxLength(length, on), 0);

    tagDVT2D dir{9, 9};
    EXPECT_EQ(d->GetTextDirection(dir), 0);
    EXPECT_EQ(dir.x, 0);
    d->m_nTextPos = 2;
    d->m_ptLineMid = {1, 1};
    d->m_ptText = {1, 4};
    EXPECT_EQ(d->GetTextDirection(dir), 1);
    EXPECT_EQ(dir.x, 0);
    EXPECT_EQ(dir.y, 1);
    d->m_vLeaderDir = {-1, 0};
    d->GetTextDirection(dir);
    EXPECT_EQ(dir.x, -1);
}

TEST_F(DimensionModel, MoveDimLineToShiftsTheLineAcrossItsNormal)
{
    auto place = [](int style) {
        auto d = MakeLinear(20, 2, style);
        d->m_ptLine1 = {0, 10};
        d->m_ptLine2 = {20, 10};
        d->m_ptLineMid = {10, 10};
        d->m_ptText = {10, 11};
        d->m_dSpan = 10;
        return d;
    };
    // Ends that coincide refuse and change nothing.
    auto flat = place(0);
    flat->m_ptLine2 = {0, 10};
    EXPECT_EQ(flat->MoveDimLineTo(&doc, {5, 5}), 0);
    EXPECT_EQ(flat->m_ptLine1.y, 10);

    auto d = place(0);
    EXPECT_EQ(d->MoveDimLineTo(&doc, {7, 15}), 1);
    EXPECT_EQ(d->m_ptLine1.y, 15);
    EXPECT_EQ(d->m_ptLine2.y, 15);
    EXPECT_EQ(d->m_ptFoot2.y, 5);
    EXPECT_EQ(d->m_ptLineMid.y, 15);
    // The rebuild puts an automatic text back on its anchor.
    EXPECT_EQ(d->m_ptText.y, 15);
    EXPECT_EQ(d->m_dSpan, 10);
    // Past the measured points: the feet came along to y = -15, so the
    // rebuild finds the line on the positive side of them again.
    EXPECT_EQ(d->MoveDimLineTo(&doc, {3, -5}), 1);
    EXPECT_EQ(d->m_ptLine1.y, -5);
    EXPECT_EQ(d->m_ptFoot1.y, -15);
    EXPECT_EQ(d->m_dSpan, 10);

    // Progressive dimensions keep their feet; the line goes where it is
    // dragged, its span the new distance from the feet, on either side.
    struct Case {
        int style;
        double y, span;
    } const progressiveCases[] = {{3, 15, 15}, {4, 15, 15}, {3, 4, 4}, {4, -6, 6}};
    for (const Case& c : progressiveCases) {
        SCOPED_TRACE(c.y);
        auto progressive = place(c.style);
        ASSERT_EQ(progressive->MoveDimLineTo(&doc, {7, c.y}), 1);
        EXPECT_EQ(progressive->m_ptFoot1.y, 0);
        EXPECT_EQ(progressive->m_ptFoot2.y, 0);
        EXPECT_NEAR(progressive->m_ptLine1.y, c.y, 1e-9);
        EXPECT_NEAR(progressive->m_ptLine2.y, c.y, 1e-9);
        EXPECT_NEAR(progressive->m_ptLine2.x, 20, 1e-9);
        EXPECT_NEAR(std::fabs(progressive->m_dSpan), c.span, 1e-9);
    }

    // Slanted: the distance grows by 1/cos s and the ends move along the
    // slant: d = (0, 5/cos 30°) turned by 30° = (-2.886751…, 5). The
    // rebuild turns the feet back to (0, 5.773503), lays the line at the
    // span 10 beyond them and turns it forward by 30° about P0 and P1.
    auto slanted = place(6);
    slanted->m_dSlantAngle = std::acos(-1.0) / 6;
    slanted->MoveDimLineTo(&doc, {7, 15});
    const double along = 10 + 5.773502691896258;
    EXPECT_NEAR(slanted->m_ptLine1.x, -along / 2, 1e-12);
    EXPECT_NEAR(slanted->m_ptLine1.y, along * std::sqrt(3.0) / 2, 1e-12);
    EXPECT_NEAR(slanted->m_ptFoot1.x, -2.886751345948129, 1e-12);
    EXPECT_NEAR(slanted->m_ptFoot1.y, 5, 1e-12);
    EXPECT_NEAR(slanted->m_ptLineMid.y, along * std::sqrt(3.0) / 2, 1e-12);
}

TEST_F(DimensionModel, ChainStartIsFoundByStyleKeyStateAndDirection)
{
    auto member = [](int state, int key = 1, int style = 0, tagDVT2D ext = {0, 1}) {
        auto d = MakeLinear(10, 2, style);
        d->m_nChainState = static_cast<uint8_t>(state);
        d->m_nChainKey = static_cast<uint8_t>(key);
        d->m_ptExtStart1 = {0, 0};
        d->m_ptExtEnd1 = ext;
        return d;
    };
    struct Case {
        const char* name;
        std::vector<std::unique_ptr<CKRsVt>> entities;
        int32_t at, lowest;
        int series;
        int32_t start;
    };
    std::vector<Case> cases;
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(std::make_unique<CKRVLine>());
        v.push_back(member(2));
        v.push_back(member(1));
        v.push_back(member(1));
        cases.push_back({"first member found", std::move(v), 3, 0, 0, 1});
    }
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(member(2));
        v.push_back(member(1, 2));
        v.push_back(member(1));
        cases.push_back({"other key ends the chain", std::move(v), 2, 0, 0, 2});
    }
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(member(2));
        v.push_back(member(1, 1, 0, {1, 0}));
        v.push_back(member(1));
        cases.push_back({"other direction ends the chain", std::move(v), 2, 0, 0, 2});
    }
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(member(3));
        v.push_back(member(1, 1, 0, {1, 0}));
        v.push_back(member(1));
        cases.push_back({"a series ignores direction", std::move(v), 2, 0, 1, 0});
    }
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(member(1));
        v.push_back(member(1, 1, 4));
        v.push_back(member(1, 1, 4));
        cases.push_back({"other style ends the chain", std::move(v), 2, 0, 0, 1});
    }
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(member(1));
        v.push_back(member(1));
        v.push_back(member(1));
        cases.push_back({"no first member: the lowest index", std::move(v), 2, 1, 0, 1});
    }
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(member(2));
        v.push_back(member(2));
        cases.push_back({"a first member starts its own chain", std::move(v), 1, 0, 0, 1});
    }
    {
        std::vector<std::unique_ptr<CKRsVt>> v;
        v.push_back(member(1));
        v.push_back(member(0));
        v.push_back(member(1));
        cases.push_back({"a dimension outside chains ends it", std::move(v), 2, 0, 0, 2});
    }
    for (Case& c : cases) {
        CKRsVtGrp group;
        for (auto& e : c.entities)
            ASSERT_GE(group.AppendEntity(std::move(e), 0), 0);
        EXPECT_EQ(FindChainStart(group, c.at, c.lowest, c.series), c.start) << c.name;
    }
}
