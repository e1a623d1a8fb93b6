// Conversion parameter files: the bytes written against a hand-made file,
// a file read and written again byte for byte, the defaults of absent
// keys, the clamping of values the vectorizer cannot take, and the
// length conversions against hand-computed values.
#include "environment/cnv_settings.h"

#include "tests/support/scratch_folder.h"
#include "tests/support/utf16_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The file a record of distinct values gives, written out by hand.
std::u16string handMadeFile()
{
    // Must be kept in step with distinctValues: the order of sections and keys here is the order
    // the writer has to produce, and a value changed in one place needs the same change in the
    // other.
    std::u16string t = u"[CNVPARAM]\r\nSEPLAYER=1\r\nCNVTYPE=3\r\nENABLELAYER=1\r\nCNVUNIT=1\r\n";
    // The widths rise from first to last because reading lifts a width that falls below the one
    // before it. The last shows the number format: six significant digits turn 1000000 into 1e+06.
    const char* widths[16] = {"1.5",   "2.25", "3",  "4",  "5",  "6",  "7",  "8",
                              "9.125", "10",   "11", "12", "13", "14", "15", "1e+06"};
    for (int n = 0; n < 16; ++n) {
        // Keys count from 1 and the arrays from 0, so n = 8 gives LAYERWIDTH9=9.125 and
        // LAYERCOL9=1. The remainder by 7 keeps colours within 0 to 6, the range that reading
        // leaves alone.
        const std::string line = "LAYERWIDTH" + std::to_string(n + 1) + "=" + widths[n] +
                                 "\r\nLAYERCOL" + std::to_string(n + 1) + "=" +
                                 std::to_string(n % 7) + "\r\n";
        t += std::u16string(line.begin(), line.end());
    }
    t += u"SEPARC=1\r\nSEPARROW=0\r\nPOLYCUT=1\r\nPOLYCUTNUM=40\r\nOUTRASTIMAGE=0\r\n"
         u"OUTBLOCK=1\r\nDIMANALYZE=1\r\n"
         u"[CNVSINGLE]\r\nVECTONLY=1\r\n"
         u"[CNVMULTI]\r\nUSEFILLTER=1\r\nFILLTERHEIGHT=2.5\r\nFILLTERWIDTH=3\r\nCNVMODE=1\r\n"
         u"CNVSMOOTH=7\r\nMAXLINEWIDTH=12.75\r\nOUTTYPE=2\r\n";
    return t;
}

// SEPARROW and OUTRASTIMAGE are not set and rely on being 0 in a new record. The other values have
// to lie within the limits applied on reading, for instance CNVSMOOTH at most 9, or the file would
// not return the same record.
CnvSettings distinctValues()
{
    CnvSettings s;
    s.SEPLAYER = 1;
    s.CNVTYPE = 3;
    s.ENABLELAYER = 1;
    s.CNVUNIT = 1;
    s.LAYERWIDTH = {1.5, 2.25, 3, 4, 5, 6, 7, 8, 9.125, 10, 11, 12, 13, 14, 15, 1e6};
    for (int n = 0; n < 16; ++n)
        s.LAYERCOL[n] = n % 7;
    s.SEPARC = 1;
    s.POLYCUT = 1;
    s.POLYCUTNUM = 40;
    s.OUTBLOCK = 1;
    s.DIMANALYZE = 1;
    s.VECTONLY = 1;
    s.USEFILLTER = 1;
    s.FILLTERHEIGHT = 2.5;
    s.FILLTERWIDTH = 3;
    s.CNVMODE = 1;
    s.CNVSMOOTH = 7;
    s.MAXLINEWIDTH = 12.75;
    s.OUTTYPE = 2;
    return s;
}

} // namespace

TEST(CnvParamFile, WrittenAsTheHandMadeFile)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteCnvParamFile(folder / "a.cnv", distinctValues()));
    EXPECT_EQ(fileBytes(folder / "a.cnv"), Utf16Bytes(handMadeFile()));
}

TEST(CnvParamFile, ReadAndWrittenAgainByteForByte)
{
    ScratchFolder folder;
    putFileBytes(folder / "in.cnv", Utf16Bytes(handMadeFile()));
    CnvSettings read;
    ASSERT_TRUE(ReadCnvParamFile(folder / "in.cnv", read));
    // Checked before writing again, since a reader and a writer that swapped the same two keys
    // would still reproduce the file byte for byte.
    EXPECT_EQ(read, distinctValues());
    ASSERT_TRUE(WriteCnvParamFile(folder / "out.cnv", read));
    EXPECT_EQ(fileBytes(folder / "out.cnv"), fileBytes(folder / "in.cnv"));
}

// Only CNVTYPE present: the keys with a default take it, the others keep
// what the record held.
TEST(CnvParamFile, AbsentKeysKeepOrTakeTheirDefaults)
{
    ScratchFolder folder;
    putFileBytes(folder / "only.cnv", Utf16Bytes(u"[CNVPARAM]\r\nCNVTYPE=2\r\n"));
    // Starting from distinct values separates the two groups of keys: POLYCUTNUM has to drop from
    // 40 to 2, while CNVSMOOTH has to stay at 7.
    CnvSettings s = distinctValues();
    ASSERT_TRUE(ReadCnvParamFile(folder / "only.cnv", s));
    EXPECT_EQ(s.CNVTYPE, 2);
    for (int32_t v : {s.POLYCUT, s.OUTRASTIMAGE, s.OUTBLOCK, s.DIMANALYZE, s.OUTTYPE})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(s.FILLTERHEIGHT, 0);
    EXPECT_EQ(s.FILLTERWIDTH, 0);
    EXPECT_EQ(s.MAXLINEWIDTH, 0);
    EXPECT_EQ(s.POLYCUTNUM, 2);
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(s.LAYERWIDTH[n], 1.0);
        EXPECT_EQ(s.LAYERCOL[n], 0);
    }
    // Kept.
    const CnvSettings d = distinctValues();
    EXPECT_EQ(s.SEPLAYER, d.SEPLAYER);
    EXPECT_EQ(s.CNVUNIT, d.CNVUNIT);
    EXPECT_EQ(s.VECTONLY, d.VECTONLY);
    EXPECT_EQ(s.USEFILLTER, d.USEFILLTER);
    EXPECT_EQ(s.CNVMODE, d.CNVMODE);
    EXPECT_EQ(s.CNVSMOOTH, d.CNVSMOOTH);
}

TEST(CnvParamFile, MissingOrFolderIsRefusedAndChangesNothing)
{
    ScratchFolder folder;
    CnvSettings s = distinctValues();
    EXPECT_FALSE(ReadCnvParamFile(folder / "none.cnv", s));
    // The scratch folder itself exists, so testing for existence alone would not be enough to
    // refuse it.
    EXPECT_FALSE(ReadCnvParamFile(folder.path(), s));
    EXPECT_EQ(s, distinctValues());
    EXPECT_FALSE(std::filesystem::exists(folder / "none.cnv")); // a reader makes no file
}

// Values a hand-edited file may hold, and what the vectorizer gets.
TEST(CnvParamFile, OutsideValuesAreClamped)
{
    struct Case {
        const char16_t* line;
        CnvSettings expected;
    };
    // Builds an expected record from the built-in values and one change. The whole record is
    // compared, so the built-in values must agree with the defaults that reading gives to absent
    // keys.
    const auto with = [](auto set) {
        CnvSettings s;
        set(s);
        return s;
    };
    // Unlike the options file, a number outside its range moves to the nearest limit: CNVSMOOTH=40
    // becomes 9 and -5 becomes 1. The cases with an empty change end at 0, and nan is among them
    // because it has no nearest limit.
    const Case cases[] = {
        {u"[CNVMULTI]\r\nCNVSMOOTH=0", with([](CnvSettings& s) { s.CNVSMOOTH = 1; })},
        {u"[CNVMULTI]\r\nCNVSMOOTH=-5", with([](CnvSettings& s) { s.CNVSMOOTH = 1; })},
        {u"[CNVMULTI]\r\nCNVSMOOTH=40", with([](CnvSettings& s) { s.CNVSMOOTH = 9; })},
        {u"[CNVPARAM]\r\nCNVTYPE=7", with([](CnvSettings& s) { s.CNVTYPE = 3; })},
        {u"[CNVPARAM]\r\nCNVTYPE=-1", with([](CnvSettings& s) { s.CNVTYPE = 0; })},
        {u"[CNVMULTI]\r\nCNVMODE=9", with([](CnvSettings& s) { s.CNVMODE = 1; })},
        {u"[CNVMULTI]\r\nOUTTYPE=77", with([](CnvSettings& s) { s.OUTTYPE = 5; })},
        {u"[CNVPARAM]\r\nPOLYCUTNUM=1", with([](CnvSettings& s) { s.POLYCUTNUM = 2; })},
        {u"[CNVPARAM]\r\nLAYERCOL3=12", with([](CnvSettings& s) { s.LAYERCOL[2] = 6; })},
        {u"[CNVMULTI]\r\nFILLTERWIDTH=-3", with([](CnvSettings&) {})},
        {u"[CNVMULTI]\r\nMAXLINEWIDTH=1e300",
         with([](CnvSettings& s) { s.MAXLINEWIDTH = kCnvMaxPixels; })},
        {u"[CNVMULTI]\r\nFILLTERHEIGHT=nan", with([](CnvSettings&) {})},
        // A width below one pixel, and a table that falls back, rise again.
        {u"[CNVPARAM]\r\nLAYERWIDTH1=0\r\nLAYERWIDTH2=5\r\nLAYERWIDTH3=2\r\nLAYERWIDTH4=-1",
         with([](CnvSettings& s) {
             // Each width is at least 1 and at least the one before it: 0 becomes 1, 5 stays, 2
             // and -1 become 5. The twelve absent widths would default to 1 and are lifted to 5 as
             // well.
             s.LAYERWIDTH = {1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
         })},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        putFileBytes(folder / "c.cnv", Utf16Bytes(std::u16string(c.line) + u"\r\n"));
        CnvSettings s;
        ASSERT_TRUE(ReadCnvParamFile(folder / "c.cnv", s));
        std::u16string line(c.line);
        EXPECT_EQ(s, c.expected) << std::string(line.begin(), line.end());
    }
}

// 200 dpi: one pixel is 25.399999 / 200 mm; an inch is 200 pixels.
TEST(CnvParamFile, LengthConversions)
{
    // Unit 1 is the inch and unit 0 the millimetre. Results are rounded to six decimals: one pixel
    // is 0.126999995 mm and comes out as 0.127, and 1 mm is 200 / 25.399999 pixels, which gives
    // 7.874016.
    EXPECT_DOUBLE_EQ(CnvPixelsToUnit(200, 1, 200), 1.0);
    EXPECT_DOUBLE_EQ(CnvPixelsToUnit(200, 0, 200), 25.399999);
    EXPECT_DOUBLE_EQ(CnvPixelsToUnit(1, 0, 200), 0.127);
    EXPECT_DOUBLE_EQ(CnvUnitToPixels(1, 0, 200), 7.874016);
    EXPECT_DOUBLE_EQ(CnvUnitToPixels(0.5, 1, 400), 200);
    CnvSettings s;
    // The widths are fixed in millimetres and converted at the resolution given: 0.15 * 400 /
    // 25.399999 is 2.362205 after rounding.
    ResetLineWidths(s, 400);
    EXPECT_DOUBLE_EQ(s.LAYERWIDTH[0], 2.362205);    // 0.15 mm
    EXPECT_DOUBLE_EQ(s.LAYERWIDTH[15], 125.984257); // 8 mm
}
