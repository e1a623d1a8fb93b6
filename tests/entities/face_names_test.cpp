// The face-name list: lookups without case, adding, and the enumeration
// callback's filter.
#include <gtest/gtest.h>

#include "entities/draw/face_names.h"

// FontNameList is shared by the whole program, so the fixture copies it, empties it, and puts the
// copy back afterwards. The indices and counts below hold because a test starts from an empty
// list.
class FaceNames : public ::testing::Test {
protected:
    FaceNames() : saved_(FontNameList) { FontNameList = {}; }
    ~FaceNames() override { FontNameList = saved_; }

private:
    FaceNameList saved_;
};

TEST_F(FaceNames, EnumerationKeepsTrueTypeFamiliesOnly)
{
    int32_t counter = 0;
    LogFont f;
    f.setFaceName(u"IPAGothic");
    EXPECT_EQ(CollectTrueTypeFontName(f, {}, kTrueTypeFontType, counter), 1);
    f.setFaceName(u"Fixedsys");
    EXPECT_EQ(CollectTrueTypeFontName(f, {}, 1, counter), 1); // a raster family
    f.setFaceName(u"ＭＳ 明朝");
    EXPECT_EQ(CollectTrueTypeFontName(f, {}, kTrueTypeFontType | 2, counter), 1);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(FontNameList.names, (std::vector<std::u16string>{u"IPAGothic", u"ＭＳ 明朝"}));
    EXPECT_EQ(FontNameList.flags, (std::vector<uint8_t>{1, 1}));
}

TEST_F(FaceNames, LookupIgnoresCaseAndAddsOnRequest)
{
    FindOrAddFontName(u"Arial", 1, 1);
    FindOrAddFontName(u"ＭＳ ゴシック", 1, 1);
    EXPECT_EQ(FindOrAddFontName(u"aRIAL", 0, 0), 0);
    EXPECT_EQ(FindOrAddFontName(u"ｍｓ ゴシック", 0, 0), 1);
    // A missing name with a second argument of 0 also yields 0, the same value as a hit at index
    // 0. The size check on the next line is what shows that nothing was added.
    EXPECT_EQ(FindOrAddFontName(u"Courier", 0, 7), 0);
    EXPECT_EQ(FontNameList.names.size(), 2u);
    EXPECT_EQ(FindOrAddFontName(u"Courier", 1, 7), 2);
    EXPECT_EQ(FontNameList.flags, (std::vector<uint8_t>{1, 1, 7}));
    EXPECT_EQ(FindOrAddFontName(u"COURIER", 1, 9), 2);
}
