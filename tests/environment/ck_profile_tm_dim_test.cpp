#include "environment/ck_profile_tm_option.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/text.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

namespace {

class DimensionGroups : public ::testing::Test {
protected:
    void SetUp() override { setSettingsFolder(dir_.path() / "settings"); }
    void TearDown() override { setSettingsFolder({}); }
    std::filesystem::path DimIni() const { return dir_.path() / "TmDimParam.ini"; }
    void Put(std::u16string_view text) const { putFileBytes(DimIni(), Utf16Bytes(text)); }

    void ReadAll(OptionValues& o) const
    {
        CkProfileTmOption p(dir_.path() / "TessmarlineLT.INI");
        p.SetIniPath(DimIni());
        p.ReadDimText(o);
        p.ReadDimComm(o);
        p.ReadDimCommExt(o);
        p.ReadDimDef(o);
    }

    ScratchFolder dir_;
};

void ExpectDimDefaults(const OptionValues& o)
{
    const DimTextSettings& t = o.DimText;
    EXPECT_EQ(t.penNo, 1);
    EXPECT_EQ(t.bold, 1);
    EXPECT_EQ(t.italic, 1);
    EXPECT_EQ(t.clip, 1);
    EXPECT_EQ(t.keepZeros, 1); // zeros shown
    EXPECT_EQ(t.digitGroup, 1);
    EXPECT_EQ(t.height, 5);
    EXPECT_EQ(t.width, 5);
    EXPECT_EQ(t.xInc, 0);
    EXPECT_EQ(t.yInc, 1);
    EXPECT_EQ(t.slant, 1.5707963267948966);
    EXPECT_EQ(t.fontFace, u"ＭＳ ゴシック");

    const DimCommSettings& c = o.DimComm;
    EXPECT_EQ(c.penNo, 2);
    EXPECT_EQ(c.decimals, 3);
    EXPECT_EQ(c.ordDecimals, 3);
    EXPECT_EQ(c.termType, 1);
    EXPECT_EQ(c.leaderTermType, 0);
    EXPECT_EQ(c.arcType, 0);
    EXPECT_EQ(c.termDir, 1);
    EXPECT_EQ(c.span, 10);
    EXPECT_EQ(c.gap, 1);
    EXPECT_EQ(c.overshoot, 1);
    EXPECT_EQ(c.outerLineLen, 6);
    EXPECT_EQ(c.shift, 5);
    EXPECT_EQ(c.slantAngle, 0.5235987755982988);
    EXPECT_EQ(c.termSize, 3);
    EXPECT_EQ(c.leaderTermSize, 5);
    EXPECT_EQ(c.scale, 1);
    EXPECT_STREQ(c.scaleText, "1/1");
    EXPECT_EQ(c.termTypeNr, 1);
    EXPECT_EQ(c.radiusExtLines, 1);
    EXPECT_EQ(c.autoReverseTerms, 1);
    EXPECT_EQ(c.autoReverseLen, 0);
    EXPECT_EQ(c.angularTermSwitch, 1);
    EXPECT_EQ(c.coordLineSw, 1);
    EXPECT_EQ(c.coordValType, 0);
    EXPECT_EQ(c.coordMark, 0);
    EXPECT_EQ(c.coordMarkHeight, 15);
    EXPECT_EQ(c.clipValue, 1);
    EXPECT_EQ(c.dimsLineScale, 50);
    EXPECT_EQ(c.termClip, 0);

    EXPECT_EQ(o.RatioWord & 0xFF, 100u);
    EXPECT_EQ(o.DimSettingsFlags & 0x70u, 0x40u); // "Std" 0, "Run" 1
}

} // namespace

TEST_F(DimensionGroups, AMissingFileIsCreatedAndReadsAsTheDefaults)
{
    ExpectDimDefaults(OptionValues());
    OptionValues o;
    o.DimText = {9, 0, 0, 0, 0, 2, 1, 1, 1, 1, 1, u"Other"};
    o.DimComm.coordMarkHeight = 1;
    o.DimComm.arcType = 1;
    o.DimComm.termDir = 0;
    o.RatioWord = 12900 - 100 + 50;
    o.DimSettingsFlags = (o.DimSettingsFlags & ~0x70u) | 0x30u;
    ReadAll(o);
    EXPECT_EQ(fileBytes(DimIni()), "\xFF\xFE");
    ExpectDimDefaults(o);
    EXPECT_EQ(o.RatioWord >> 8, 12900u >> 8); // the other bytes stay
}

TEST_F(DimensionGroups, SwitchesReadAndWriteThroughTheirValues)
{
    struct Case {
        std::u16string stored; // "ZOmit", "Commma", "ArcTp", "TmDir", "Std", "Run"
        int32_t keepZeros;
        uint8_t digitGroup, arcType, termDir;
        uint32_t unitBits;      // 0x70 of the unit word
        std::u16string written; // the same keys as written back
    };
    const Case cases[] = {
        {u"1,0,1,0,1,1", 0, 0, 1, 0, 0x50, u"1,0,1,0,1,1"},
        {u"5,2,0,1,3,2", 0, 2, 0, 1, 0x30, u"1,2,0,1,3,0"},
        {u"0,7,1,1,4,0", 1, 0, 1, 1, 0x00, u"0,0,1,1,0,0"},
        {u"0,1,0,1,2,1", 1, 1, 0, 1, 0x60, u"0,1,0,1,2,1"},
    };
    const char16_t* keys[6] = {u"ZOmit", u"Commma", u"ArcTp", u"TmDir", u"Std", u"Run"};
    const char16_t* sections[6] = {u"DimText", u"DimText", u"DimComm",
                                   u"DimComm", u"DimDef",  u"DimDef"};
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.stored));
        std::vector<std::u16string> values;
        for (size_t at = 0;;) {
            const size_t comma = c.stored.find(u',', at);
            values.push_back(c.stored.substr(at, comma - at));
            if (comma == std::u16string::npos)
                break;
            at = comma + 1;
        }
        std::filesystem::remove(DimIni());
        CkProfile raw(DimIni());
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(raw.WriteString(sections[i], keys[i], values[static_cast<size_t>(i)]));
        OptionValues o;
        ReadAll(o);
        EXPECT_EQ(o.DimText.keepZeros, c.keepZeros);
        EXPECT_EQ(o.DimText.digitGroup, c.digitGroup);
        EXPECT_EQ(o.DimComm.arcType, c.arcType);
        EXPECT_EQ(o.DimComm.termDir, c.termDir);
        EXPECT_EQ(o.DimSettingsFlags & 0x70u, c.unitBits);

        std::filesystem::remove(DimIni());
        CkProfileTmOption p(DimIni());
        ASSERT_TRUE(p.WriteDimText(o));
        ASSERT_TRUE(p.WriteDimComm(o));
        ASSERT_TRUE(p.WriteDimDef(o));
        std::u16string written;
        for (int i = 0; i < 6; ++i)
            written += (i ? u"," : u"") + p.GetString(sections[i], keys[i], u"?");
        EXPECT_EQ(written, c.written);
    }
}

// "DimDef" and "DimText" written into a fresh file, byte for byte.
TEST_F(DimensionGroups, TextAndDefaultsAreWrittenInTheirOrderAndForms)
{
    OptionValues o;
    o.DimText.height = 3.5;
    CkProfileTmOption p(DimIni());
    ASSERT_TRUE(p.WriteDimText(o));
    ASSERT_TRUE(p.WriteDimDef(o));
    EXPECT_EQ(fileBytes(DimIni()),
              Utf16Bytes(u"[DimText]\r\nTxPenNo=1\r\nTxBold=1\r\nTxItalic=1\r\nTxClip=1\r\n"
                         u"ZOmit=0\r\nCommma=1\r\nTxHeight=3.5\r\nTxWidth=5\r\nTxXInc=0\r\n"
                         u"TxYInc=1\r\nTxSlan=1.5707963268\r\nTxFont=ＭＳ ゴシック\r\n"
                         u"[DimDef]\r\nDeciRate=100\r\nStd=0\r\nRun=1\r\n"));
}

TEST_F(DimensionGroups, AChangedRecordComesBackWhole)
{
    OptionValues o;
    o.DimText.penNo = 7;
    o.DimText.slant = 1.2345678901;
    ASSERT_TRUE(SetDimTextFontFace(o.DimText, u"IPAexGothic"));
    o.DimComm.decimals = 1;
    o.DimComm.slantAngle = 0.25;
    o.DimComm.scale = 0.5;
    ASSERT_TRUE(SetDimScaleText(o.DimComm, u"1/2（縮尺）"));
    o.DimComm.termTypeNr = 4;
    o.DimComm.coordMarkHeight = 12.5;
    o.DimComm.termClip = 1;
    o.RatioWord = (o.RatioWord & ~0xFFu) | 70;
    CkProfileTmOption p(DimIni());
    ASSERT_TRUE(p.WriteDimText(o));
    ASSERT_TRUE(p.WriteDimComm(o));
    ASSERT_TRUE(p.WriteDimCommExt(o));
    ASSERT_TRUE(p.WriteDimDef(o));

    OptionValues back;
    ReadAll(back);
    EXPECT_EQ(back.DimText.penNo, 7);
    EXPECT_EQ(back.DimText.slant, 1.2345678901);
    EXPECT_EQ(back.DimText.fontFace, u"IPAexGothic");
    EXPECT_EQ(back.DimComm.decimals, 1);
    EXPECT_EQ(back.DimComm.slantAngle, 0.25);
    EXPECT_EQ(back.DimComm.scale, 0.5);
    EXPECT_EQ(DimScaleText(back.DimComm), u"1/2（縮尺）");
    EXPECT_EQ(back.DimComm.termTypeNr, 4);
    EXPECT_EQ(back.DimComm.coordMarkHeight, 12.5);
    EXPECT_EQ(back.DimComm.termClip, 1);
    EXPECT_EQ(back.RatioWord & 0xFF, 70u);
}

// A face not given keeps the default face; names and scale texts that do
// not fit their fields are refused where they are entered and read.
TEST_F(DimensionGroups, FaceNamesAndScaleTextsStayWithinTheirFields)
{
    Put(u"[DimText]\r\nTxHeight=4\r\n[DimComm]\r\nScaleS=" + std::u16string(255, u'9') + u"\r\n");
    OptionValues o;
    ReadAll(o);
    EXPECT_EQ(o.DimText.fontFace, u"ＭＳ ゴシック");
    EXPECT_EQ(o.DimText.height, 4);
    EXPECT_STREQ(o.DimComm.scaleText, "1/1");

    const std::u16string face31(31, u'F'), face32(32, u'F');
    Put(u"[DimText]\r\nTxFont=" + face32 + u"\r\n[DimComm]\r\nScaleS=" + std::u16string(254, u'9') +
        u"\r\n");
    ReadAll(o);
    EXPECT_EQ(o.DimText.fontFace, u"ＭＳ ゴシック");
    EXPECT_EQ(std::string(o.DimComm.scaleText), std::string(254, '9'));

    EXPECT_TRUE(SetDimTextFontFace(o.DimText, face31));
    EXPECT_FALSE(SetDimTextFontFace(o.DimText, face32));
    EXPECT_EQ(o.DimText.fontFace, face31);
    LogFont f = DimLineSettings::DefaultDimLineFont();
    EXPECT_FALSE(SetDimFontFace(f, face32));
    EXPECT_EQ(f.face(), u"ＭＳ ゴシック");
    EXPECT_TRUE(SetDimFontFace(f, face31));
    EXPECT_EQ(f.face(), face31);

    // 127 double-byte characters are 254 bytes; one more does not fit.
    EXPECT_TRUE(SetDimScaleText(o.DimComm, std::u16string(127, u'縮')));
    EXPECT_FALSE(SetDimScaleText(o.DimComm, std::u16string(128, u'縮')));
    EXPECT_FALSE(SetDimScaleText(o.DimComm, u"no ☃ in code page 932"));
    EXPECT_EQ(DimScaleText(o.DimComm), std::u16string(127, u'縮'));

    // The shape-line font's face read from the option INI.
    const auto ini = dir_.path() / "TessmarlineLT.INI";
    putFileBytes(ini, Utf16Bytes(u"[TessmarlineSettings]\r\nDimFontF=" + face32 + u"\r\n"));
    OptionValues s;
    ASSERT_TRUE(SetDimFontFace(s.DimLine.font, u"before"));
    CkProfileTmOption(ini).ReadDimLineSettings(s);
    EXPECT_EQ(s.DimLine.font.face(), u"ＭＳ ゴシック");
}
