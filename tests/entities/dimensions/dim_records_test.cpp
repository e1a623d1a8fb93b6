// Style records and masks: the exchange with a dimension and the merge
// over a selection, against hand-worked words and bytes.
#include "entities/dimensions/dim_records.h"

#include <gtest/gtest.h>

#include "dim_fixture.h"
#include "entities/draw/face_names.h"

using DimRecords = DimTest;

TEST_F(DimRecords, MasksMarkWhatAStyleCodeDoesNotUse)
{
    DimStyleMask m;
    m.fill(0xAB);
    InitDimAttrMask(m, 8);
    EXPECT_EQ(m[DimMask::kDimDist], 0x40);
    EXPECT_EQ(m[DimMask::kExtGap], 0x00);
    EXPECT_EQ(m[DimMask::kOvershoot], 0x00);
    EXPECT_EQ(m[DimMask::kTermSize], 0x00);
    for (int code = 0; code <= 26; ++code) {
        if (code == 6 || code == 17)
            continue;
        m.fill(0);
        InitDimAttrMask(m, code);
        EXPECT_EQ(m[DimMask::kSlantAngle], 0x40) << code;
    }
    InitDimAttrMask(m, 6);
    EXPECT_EQ(m[DimMask::kSlantAngle], 0x00);

    // Codes without a row of their own set only a few bytes.
    for (int code : {17, 27, 200}) {
        m.fill(0xAB);
        InitDimAttrMask(m, code);
        for (size_t i = 0; i < m.size(); ++i) {
            uint8_t expected = 0xAB;
            if (i == 9 || i == 18)
                expected = 0x40;
            else if (i == 11 || i == 27 || i == 30 || i == 37 || i == 45 || i == 46)
                expected = 0x00;
            EXPECT_EQ(m[i], expected) << code << " byte " << i;
        }
    }
}

TEST_F(DimRecords, NewRecordsFollowTheSettings)
{
    Options().DimComm.decimals = 4;
    Options().DimComm.radiusExtLines = 0;
    Options().DimText.keepZeros = 1;
    DimStyleRecord r;
    InitDimAttrFromSettings(r, 4);
    EXPECT_EQ(r.nStyle, 3);
    EXPECT_EQ(r.nTerm1, 3);
    EXPECT_EQ(r.nTerm2, 1);
    EXPECT_EQ(r.nChainState, 2);
    EXPECT_EQ(r.nChainKey, 1);
    EXPECT_EQ(r.nDecimals, 4);
    EXPECT_EQ(r.bZeroOmit, 0);
    EXPECT_EQ(r.nStackRatio, 50);
    EXPECT_EQ(r.bLeaderLine, 1);
    EXPECT_STREQ(r.szScale, "1/1");
    InitDimAttrFromSettings(r, 0);
    EXPECT_EQ(r.nChainState, 0);
    EXPECT_EQ(r.bExtLine1, 1);
    InitDimAttrFromSettings(r, 13);
    EXPECT_EQ(r.bExtLine1, 0);
    EXPECT_EQ(r.bExtLine2, 0);
}

TEST_F(DimRecords, GetStyleReadsTheTextFormatWord)
{
    struct Case {
        uint32_t word;
        uint8_t stacked, leader, termClip, tolerance, tableB, tolPrint, hole, shaft, micro,
            className, ratioSet, ratio;
    };
    const Case cases[] = {
        {0x8000u | 5u << 7 | 9u << 16 | 0x2000u | 0x4000u | 0x400000u | 0x20000000u | 20u << 23 |
             0x3Eu,
         2, 0, 1, 1, 1, 2, 5, 9, 1, 2, 1, 70},
        {0x40u | 5u << 7 | 9u << 16, 0, 1, 0, 0, 0, 1, 9, 9, 0, 0, 0, 50},
        {0x4000u, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 50},
        {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(10);
        d->m_dwTextFlags = c.word;
        d->m_bDimFlags = 0x7F;
        DimStyleRecord r;
        d->GetStyle(r);
        SCOPED_TRACE(c.word);
        EXPECT_EQ(r.nStacked, c.stacked);
        EXPECT_EQ(r.bLeaderLine, c.leader);
        EXPECT_EQ(r.bTermClip, c.termClip);
        EXPECT_EQ(r.bTolerance, c.tolerance);
        EXPECT_EQ(r.bToleranceTableB, c.tableB);
        EXPECT_EQ(r.nTolPrint, c.tolPrint);
        EXPECT_EQ(r.nHoleClass, c.hole);
        EXPECT_EQ(r.nShaftClass, c.shaft);
        EXPECT_EQ(r.bMicrometres, c.micro);
        EXPECT_EQ(r.nClassName, c.className);
        EXPECT_EQ(r.bStackRatioSet, c.ratioSet);
        EXPECT_EQ(r.nStackRatio, c.ratio);
        EXPECT_EQ(r.bZeroOmit + r.bExtLine1 + r.bExtLine2 + r.bTermDir + r.bArcType + r.bAuxLen +
                      r.bTextFrozen,
                  7);
    }
}

// The class indexes are six bits each: a larger value must not reach the
// micrometre, class-name or shaft bits.
TEST_F(DimRecords, SetStyleMasksTheHoleClassToSixBits)
{
    auto d = MakeLinear(10);
    d->m_dwTextFlags = 0x00400001u; // far-side line and second class-name switch, left alone
    DimStyleRecord r;
    r.nHoleClass = 0xFF;
    r.nShaftClass = 0xFF;
    d->SetStyle(r);
    EXPECT_EQ(d->m_dwTextFlags, 0x007F1F81u);
    r.nShaftClass = 0;
    r.nHoleClass = 0x41; // 65: six bits of it are 1
    d->SetStyle(r);
    EXPECT_EQ(d->m_dwTextFlags, 0x00400081u);

    DimStyleMask mask{};
    mask.fill(0x40);
    mask[DimMask::kHoleClass] = 0x01;
    r.bTolerance = 1;
    r.nHoleClass = 0xC3;
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_EQ(d->m_dwTextFlags, 0x00400001u | 3u << 7);
}

TEST_F(DimRecords, SetStyleTakesTheRecordWhole)
{
    auto d = MakeLinear(10);
    d->m_nChainState = 2;
    d->m_nTextPos = 4;
    d->m_bDimFlags = 0xE0;
    DimStyleRecord r;
    r.nStyle = 6;
    r.nDecimals = 1;
    r.bZeroOmit = 2;
    r.bTermDir = 2; // only 1 sets the direction bit
    r.bArcType = 1;
    r.nTerm1 = 4;
    r.nTolPrint = 1;
    r.nStacked = 2;
    std::strcpy(r.szScale, "1/5");
    d->SetStyle(r);
    EXPECT_EQ(d->m_bDimFlags, 0xE0 | kDimZeroOmit | kDimArcType);
    EXPECT_EQ(d->m_nDimStyle, 6);
    EXPECT_EQ(d->m_nChainState, 0);
    EXPECT_EQ(d->m_nChainKey, 1);
    EXPECT_EQ(d->m_nTextPos, 0);
    EXPECT_EQ(d->m_nTerm1, 4);
    EXPECT_EQ(d->m_dwTextFlags, 0x42u);
    EXPECT_STREQ(d->m_szScale, "1/5");
    DimStyleRecord back;
    d->GetStyle(back);
    EXPECT_DOUBLE_EQ(back.dScale, 0.2);
    EXPECT_EQ(back.nTolPrint, 1);
}

TEST_F(DimRecords, ApplyStyleMaskedTakesOnlySelectedFields)
{
    auto d = MakeLinear(25.4);
    d->m_dwTextFlags = 3u << 7;
    DimStyleRecord r;
    r.nDecimals = 5;
    r.nTerm2 = 7;
    r.nHoleClass = 9;
    r.nStackRatio = 120;
    r.bLeaderLine = 0;
    DimStyleMask mask;
    mask.fill(0);
    mask[DimMask::kDecimals] = 0x81;  // selected, merged values differed
    mask[DimMask::kTerm2] = 0x41;     // selected but not applicable
    mask[DimMask::kHoleClass] = 0x01; // without a tolerance: left alone
    mask[DimMask::kStackRatio] = 0x01;
    mask[DimMask::kLeaderLine] = 0x01;
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_EQ(d->m_nDecimals, 5);
    EXPECT_EQ(d->m_nTerm2, 0);
    EXPECT_EQ(d->m_dwTextFlags, 3u << 7 | 50u << 23 | 0x4u);
    r.nStackRatio = 30;
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_EQ((d->m_dwTextFlags >> 23) & 0x3F, 0u);
    r.nStackRatio = 75;
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_EQ((d->m_dwTextFlags >> 23) & 0x3F, 25u);

    // The frozen switch: freezing keeps the text shown; thawing needs the
    // value in the text.
    mask.fill(0);
    mask[DimMask::kTextFrozen] = 0x01;
    d->m_nDecimals = 2;
    d->m_strText = u"L=\uE08B";
    r.bTextFrozen = 1;
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_TRUE(d->IsTextFrozen());
    EXPECT_EQ(d->m_strText, u"L=25.40");
    d->m_strText = u"no value";
    r.bTextFrozen = 0;
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_TRUE(d->IsTextFrozen());
    d->m_strText = u"L=25.40";
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_FALSE(d->IsTextFrozen());
}

TEST_F(DimRecords, MatchStyleAndTextFormatCompareSelectedFields)
{
    auto d = MakeLinear(10);
    d->m_nDecimals = 2;
    d->m_dwTextFlags = 0x40u | 4u << 7 | 6u << 16; // shaft deviations
    DimStyleRecord r;
    d->GetStyle(r);
    DimStyleMask all;
    all.fill(0x01);
    EXPECT_EQ(d->MatchStyle(r, all), 1);
    EXPECT_EQ(d->MatchTextFormat(r, all), 1);
    r.nDecimals = 3;
    EXPECT_EQ(d->MatchStyle(r, all), 0);
    DimStyleMask some = all;
    some[DimMask::kDecimals] = 0x41;
    EXPECT_EQ(d->MatchStyle(r, some), 1);
    // With shaft deviations the hole class is not compared.
    r.nHoleClass = 33;
    EXPECT_EQ(d->MatchTextFormat(r, all), 1);
    r.nShaftClass = 7;
    EXPECT_EQ(d->MatchTextFormat(r, all), 0);
}

// The chain state travels at index 28 and, like the chain key and the
// scale text, is never merged; index 44 is the class name.
TEST_F(DimRecords, ChainStateIsMaskEntry28)
{
    static_assert(DimMask::kChainState == 28);
    static_assert(DimMask::kClassName == 44);
    auto a = MakeLinear(10);
    a->m_nChainState = 2;
    auto b = MakeLinear(10);
    b->m_nChainState = 1;
    b->m_nChainKey = 5;
    b->m_dwTextFlags = 0x4000u;
    DimStyleRecord ra, rb;
    a->GetStyle(ra);
    b->GetStyle(rb);
    EXPECT_EQ(ra.nChainState, 2);
    EXPECT_EQ(rb.nChainState, 1);
    DimStyleMask ma, mb;
    ma.fill(0);
    mb.fill(0);
    MergeDimTextAttr(ma, ra, mb, rb);
    EXPECT_EQ(ma[DimMask::kChainState], 0x00);
    EXPECT_EQ(ma[DimMask::kChainKey], 0x00);
    EXPECT_EQ(ma[DimMask::kClassName], 0x80);
    EXPECT_EQ(ra.nChainState, 2);
}

TEST_F(DimRecords, MasksMergeOverMultiSelections)
{
    auto first = MakeLinear(10, 2, 0);
    auto second = MakeLinear(10, 3, 0);
    auto radius = MakeRadial(5, 10, 2);
    auto angle = MakeAngular(30, 2, 8);

    DimStyleRecord running, r;
    DimStyleMask runningMask, m;
    first->GetStyle(running);
    running.dDimDist = 10;
    InitDimAttrMask(runningMask, 0);
    runningMask[DimMask::kDecimals] |= 0x01;

    second->GetStyle(r);
    r.dDimDist = 10.0000005; // within 1e-6: equal
    InitDimAttrMask(m, 0);
    MergeDimTextAttr(runningMask, running, m, r);
    EXPECT_EQ(runningMask[DimMask::kDecimals], 0x81);
    EXPECT_EQ(running.nDecimals, 2); // the running value stays
    EXPECT_EQ(runningMask[DimMask::kDimDist], 0x00);

    // The radius does not use the dimension distance: it differs now, and
    // keeps the running value.
    radius->GetStyle(r);
    r.dDimDist = 99;
    InitDimAttrMask(m, 10);
    MergeDimTextAttr(runningMask, running, m, r);
    EXPECT_EQ(runningMask[DimMask::kDimDist], 0x80);
    EXPECT_EQ(running.dDimDist, 10);
    EXPECT_EQ(runningMask[DimMask::kSlantAngle], 0x40); // used by none of them

    // Starting from an angle, whose mask has no dimension distance, a
    // linear dimension brings its value along.
    angle->GetStyle(running);
    running.dDimDist = 0;
    InitDimAttrMask(runningMask, 8);
    runningMask[DimMask::kDimDist] |= 0x01;
    first->GetStyle(r);
    r.dDimDist = 12;
    InitDimAttrMask(m, 0);
    MergeDimTextAttr(runningMask, running, m, r);
    EXPECT_EQ(runningMask[DimMask::kDimDist], 0x81);
    EXPECT_EQ(running.dDimDist, 12);
    // Once differing, a byte takes nothing more.
    r.dDimDist = 13;
    MergeDimTextAttr(runningMask, running, m, r);
    EXPECT_EQ(running.dDimDist, 12);
}

TEST_F(DimRecords, FontRecordsMergeAndCompare)
{
    CMxFont a, b;
    a.m_vTextDir = {1, 0};
    b.m_vTextDir = {std::cos(2e-6), std::sin(2e-6)};
    DimFontMask mask{};
    EXPECT_EQ(DimAttrEquals(a, b, mask), 1);
    mask[0] = 0x01;
    EXPECT_EQ(DimAttrEquals(a, b, mask), 0);

    // Clip factors compare exactly here, within 1e-6 when merged.
    b.m_vTextDir = a.m_vTextDir;
    b.m_dClipFactor = 1.0000001;
    mask.fill(0x01);
    EXPECT_EQ(DimAttrEquals(a, b, mask), 0);
    DimFontMask running = DimensionFontMask(), other = DimensionFontMask();
    CMxFont merged = a;
    MergeDimAttr(running, merged, other, b);
    EXPECT_EQ(running[14], 0x00);

    // Flag bits merge one by one.
    b.m_bFontFlags = 0x01;
    b.m_dHeight = 5;
    MergeDimAttr(running, merged, other, b);
    EXPECT_EQ(running[10], 0x80);
    EXPECT_EQ(running[11], 0x00);
    EXPECT_EQ(running[1], 0x80);
    EXPECT_EQ(running[9], 0x40); // the anchor is not offered for dimensions

    // A not-applicable running byte takes the bit that first applies.
    DimFontMask na{};
    na.fill(0x40);
    CMxFont bits;
    bits.m_bFontFlags = 0x20;
    CMxFont with = a;
    with.m_bFontFlags = 0x12;
    DimFontMask applies{};
    MergeDimAttr(na, bits, applies, with);
    EXPECT_EQ(na[11], 0x80);
    EXPECT_EQ(bits.m_bFontFlags, 0x12);

    // An entity without a font record.
    DimFontMask r = DimensionFontMask();
    DimFontMask none{};
    EXPECT_EQ(MergeDimFontMask(r, none), 1);
    EXPECT_EQ(r[0], 0x80);
    EXPECT_EQ(r[1], 0x00);
    DimFontMask plain{};
    EXPECT_EQ(MergeDimFontMask(plain, none), 0);
}

TEST_F(DimRecords, FontIndexesResolveToTheFirstEntryOfTheirName)
{
    const FaceNameList saved = FontNameList;
    FontNameList = {};
    FontNameList.names = {u"Gothic", u"mincho", u"Mincho", u"MINCHO"};
    FontNameList.flags = {1, 1, 1, 1};
    struct Case {
        int32_t index, resolved;
    };
    const Case cases[] = {{0, 0}, {3, 1}, {2, 1}, {1, 1}, {9, 1}, {-4, 1}};
    for (const Case& c : cases) {
        CMxFont f;
        f.m_nFontIndex = c.index;
        EXPECT_EQ(GetDimFontNameByIndex(f), c.index);
        EXPECT_EQ(f.m_nFontIndex, c.resolved) << c.index;
    }
    EXPECT_EQ(FontNameList.names.size(), 4u);
    FontNameList = saved;
}
