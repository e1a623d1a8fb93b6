// The DXF output under a locale whose decimal mark is a comma: the MTEXT
// height codes and the hatch patterns' dashes, R2000 and R12 alike, come
// out as under the C locale, byte for byte.
#include <gtest/gtest.h>

#include "dxf_entity_harness.h"

#include "entities/fill.h"
#include "environment/option_values.h"
#include "platform/text.h"
#include "support/comma_locale.h"

namespace {

// A triangle filled with one pattern, as the whole file the writer makes
// (R12 draws the pattern's dashes as pieces of its own).
std::string HatchFile(int code, bool r12 = false)
{
    EntityOutput out;
    if (r12)
        EXPECT_EQ(odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009"), 1);
    CKRVFill fill;
    auto boundary = std::make_unique<CKRVFillSub>();
    boundary->patternType = code;
    boundary->vertices = {{0, 0}, {8, 0}, {8, 8}};
    boundary->params.assign(static_cast<size_t>(FillPatternParamCount(code)), 0.0);
    fill.boundaries.push_back(std::move(boundary));
    EXPECT_EQ(out.Write(fill), 1);
    EXPECT_EQ(odWriteDxfFile(out.dxf.u16string(), u"", u"", 0, 3), 1);
    return fileBytes(out.dxf);
}

} // namespace

TEST(CommaLocale, DxfNumbersKeepThePoint)
{
    ResetOptionValues();
    const std::u16string superscript = u"m\uE0822\uE086";
    const std::u16string mtext = DxfExporter::ComposeMText(superscript, u"", false);
    EXPECT_EQ(toUtf8(mtext), R"(m{\H0.50x;\A2\S2;})");
    // EARTH (8) and AR-SAND (4) have dashes; AR-CONC (6) a scale of 2/3.
    const int codes[] = {8, 4, 6};
    std::vector<std::string> underC, r12UnderC;
    for (int code : codes) {
        underC.push_back(HatchFile(code));
        r12UnderC.push_back(HatchFile(code, true));
    }
    EXPECT_NE(underC[0].find("\n19.05"), std::string::npos);
    EXPECT_NE(r12UnderC[1].find("POINT\n"), std::string::npos) << "AR-SAND's dots";

    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be made";
    EXPECT_EQ(toUtf8(DxfExporter::ComposeMText(superscript, u"", false)), toUtf8(mtext));
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_TRUE(HatchFile(codes[i]) == underC[i]) << "pattern " << codes[i];
        EXPECT_TRUE(HatchFile(codes[i], true) == r12UnderC[i]) << "R12 pattern " << codes[i];
    }
}
