#include "environment/option_values.h"

#include <gtest/gtest.h>

namespace {

// The values as at start, written out by hand.
void ExpectDefaults(const OptionValues& o)
{
    EXPECT_EQ(o.DisplayUnit, 0);
    EXPECT_EQ(o.DefaultDpi, 200.0);
    EXPECT_EQ(o.DimSettingsFlags, 0x016080C0u);
    EXPECT_EQ(o.DimUnitMmPerUnit, 1.0);
    EXPECT_TRUE(o.WorkFolder.empty());
    EXPECT_EQ(o.AngleStep, 45.0);
    EXPECT_EQ(o.NarrowCharPercent, 100);

    const double widths[16] = {0.15, 0.3, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(o.CurrentLineWidths.widths[i], widths[i]) << i;
        EXPECT_EQ(o.ExportLineWidths.widths[i], widths[i]) << i;
    }
    EXPECT_DOUBLE_EQ(o.CurrentLineWidths.thresholds[0], 0.225);
    EXPECT_EQ(o.CurrentLineWidths.thresholds[15], 20.0);
    EXPECT_EQ(o.CurrentLineTypePitches.pitch[1][0], 5);
    EXPECT_EQ(o.CurrentLineTypePitches.pitch[3][0], 4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(o.CurrentLineTypes.indexMap[i], i);
        EXPECT_EQ(o.CurrentLineTypes.penStyle[i], i);
    }

    // Sixteen base colours repeat over the pens; fixed entries after them.
    EXPECT_EQ(o.PenColorTable[2], rgb(255, 0, 0));
    EXPECT_EQ(o.PenColorTable[16 + 4], rgb(0, 0, 255));
    EXPECT_EQ(o.PenColorTable[17], rgb(0, 0, 0));
    EXPECT_EQ(o.PenColorTable[kEntryBackground], rgb(255, 255, 255));
    EXPECT_EQ(o.PenColorTable[kEntrySelectionIndex], 4u);
    EXPECT_EQ(o.PenColorTable[kEntryDefaultIndex], 10u);
    EXPECT_EQ(o.DrawColors.fadeOtherLayers, 0);
    EXPECT_EQ(o.DrawColors.printColorMode, 0);
    EXPECT_EQ(o.DrawColors.constructionColorIndex, 12);
    EXPECT_EQ(o.DimLine.termLength, 5.0);
    EXPECT_EQ(o.DimLine.distance, 2.0);
    EXPECT_EQ(o.DimLine.overshoot, 2.0);

    // The dimension byte pair: decimal rate 100, stack ratio 50.
    EXPECT_EQ(o.RatioWord & 0xFF, 100u);
    EXPECT_EQ((o.RatioWord >> 8) & 0xFF, 50u);
    EXPECT_EQ(o.TextAttrDefault.word, 0);
    const LogFont& f = o.TextAttrDefault.font;
    EXPECT_EQ(f.height, 10);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.escapement, 0);
    EXPECT_EQ(f.orientation, 0);
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.italic, 0);
    EXPECT_EQ(f.underline, 0);
    EXPECT_EQ(f.strikeOut, 0);
    EXPECT_EQ(f.charSet, 128);
    EXPECT_EQ(f.outPrecision, 0);
    EXPECT_EQ(f.clipPrecision, 0);
    EXPECT_EQ(f.quality, 1);
    EXPECT_EQ(f.pitchAndFamily, 1);
    EXPECT_EQ(f.face(), u"ＭＳ ゴシック");
    EXPECT_EQ(o.TextAttrDefault.flag, 0);
    EXPECT_EQ(o.TextAttrDefault.real, 0.0);
    EXPECT_EQ(o.Tolerance.number, 0.0);
    EXPECT_EQ(o.Tolerance.upper, 0.1);
    EXPECT_EQ(o.Tolerance.lower, -0.1);
    EXPECT_EQ(o.Tolerance.upperText, u"0.1");
    EXPECT_EQ(o.Tolerance.lowerText, u"-0.1");
}

} // namespace

TEST(OptionValues, ResetBringsBackTheValuesAsAtStart)
{
    ExpectDefaults(Options());

    Options().DisplayUnit = 3;
    Options().WorkFolder = "/tmp/elsewhere";
    Options().CurrentLineWidths.widths[4] = 9;
    Options().PenColorTable[kEntryBackground] = rgb(1, 2, 3);
    Options().DimLine.distance = 7;
    Options().TextAttrDefault.font.height = 30;
    Options().Tolerance.lowerText = u"-0.2";
    ResetOptionValues();
    ExpectDefaults(Options());
}
