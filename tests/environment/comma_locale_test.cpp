// Under a locale whose decimal mark is a comma (Qt's application object
// takes the locale from the environment), settings and typed values still
// read and write "." and the values come back whole: "1.5" read as 1 by a
// comma locale's strtod would be rewritten as "1" at the next exit.
#include <gtest/gtest.h>

#include "environment/ck_profile.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/cnv_settings.h"
#include "environment/evaluate_expression.h"
#include "environment/option_values.h"
#include "platform/text.h"
#include "support/comma_locale.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

TEST(CommaLocale, SettingsKeepThePoint)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be made";
    ScratchFolder folder;
    const std::filesystem::path ini = folder / "settings.ini";

    putFileBytes(ini, Utf16Bytes(u"[TessmarlineSettings]\r\nPenSkWidth0=1.5\r\n"
                                 u"PenSkLayer0=3\r\nHatchSL_S=12.25\r\n"));
    OptionValues o;
    {
        const CkProfileTmOption p(ini);
        p.ReadPenSketch(o);
        p.ReadHatch(o);
    }
    EXPECT_EQ(o.PenSketch.width[0], 1.5);
    EXPECT_EQ(o.Hatch.SL_S, 12.25);

    std::filesystem::remove(ini);
    o.PenSketch = {{0.5, 1, 2.25}, {3, 0, 12}};
    {
        const CkProfileTmOption p(ini);
        ASSERT_TRUE(p.WritePenSketch(o));
    }
    EXPECT_EQ(fileBytes(ini), Utf16Bytes(u"[TessmarlineSettings]\r\n"
                                         u"PenSkWidth0=0.5\r\nPenSkLayer0=3\r\n"
                                         u"PenSkWidth1=1\r\nPenSkLayer1=0\r\n"
                                         u"PenSkWidth2=2.25\r\nPenSkLayer2=12\r\n"));

    const CkProfile profile(folder / "plain.ini", u"S");
    ASSERT_TRUE(profile.WriteDouble(u"S", u"Real", 0.125));
    EXPECT_EQ(profile.GetDouble(u"S", u"Real", 0), 0.125);
    EXPECT_EQ(fileBytes(folder / "plain.ini").find(Utf16Bytes(u"0,125").substr(2)),
              std::string::npos);

    // A conversion parameter file: its widths in pixels, written "%.6f".
    CnvSettings cnv;
    cnv.FILLTERWIDTH = 2.5;
    cnv.LAYERWIDTH[0] = 1.75;
    ASSERT_TRUE(WriteCnvParamFile(folder / "p.cnv", cnv));
    EXPECT_EQ(fileBytes(folder / "p.cnv").find(Utf16Bytes(u"2,5").substr(2)), std::string::npos);
    CnvSettings back;
    ASSERT_TRUE(ReadCnvParamFile(folder / "p.cnv", back));
    EXPECT_EQ(back.FILLTERWIDTH, 2.5);
    EXPECT_EQ(back.LAYERWIDTH[0], 1.75);
}

TEST(CommaLocale, TypedValuesKeepThePoint)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be made";
    struct Case {
        std::u16string text;
        double value;
    };
    for (const Case& c : {Case{u"1.5*2", 3}, Case{u"10 30", 10.5}, Case{u"10 30 36", 10.51},
                          Case{u"1:1", 45}, Case{u"0.5:0.5", 45}, Case{u"sin(30)", 0.5}}) {
        double v = -1;
        ASSERT_NE(EvaluateExpression(c.text, v), 0) << toUtf8(c.text);
        EXPECT_NEAR(v, c.value, 1e-9) << toUtf8(c.text);
    }
    std::u16string group = u"10 30";
    ASSERT_EQ(ConvertDmsText(group), 1);
    EXPECT_EQ(group, u"1.050000e+01");
}
