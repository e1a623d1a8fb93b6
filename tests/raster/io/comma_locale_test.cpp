// The plotter and printer streams under a locale whose decimal mark is a
// comma: the HP-GL/2 pen width and the PostScript translation carry "."
// and the streams come out as under the C locale, byte for byte.
#include <gtest/gtest.h>

#include "raster/io/rio.h"
#include "rio_device_support.h"
#include "support/comma_locale.h"

using namespace riotest;

TEST(CommaLocale, DeviceStreamsKeepThePoint)
{
    const Picture p = pictureWith(100, 5, {{0, 10, 20}, {1, 15, 25}}, 200);
    struct Case {
        int format;
        const char* number; // the stream's one decimal number
    };
    const Case cases[] = {{29, "PW0.13"}, {9, "75.000000 75.000000 translate"}};
    std::vector<std::vector<uint8_t>> underC;
    for (const Case& c : cases) {
        underC.push_back(writeDevice(p, c.format).bytes);
        const std::string text(underC.back().begin(), underC.back().end());
        EXPECT_NE(text.find(c.number), std::string::npos) << c.format;
    }
    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be made";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(writeDevice(p, cases[i].format).bytes == underC[i]) << cases[i].format;
}
