// The typed angle of the arc and elliptic arc inputs: the command line read
// as degrees, with the codes the command bar's error tip shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "document/doc_frame.h"
#include "operations/draw/draw_input.h"

namespace {

struct AngleCase {
    std::optional<std::u16string> line; // nullopt: no main frame
    int code;
    double degrees; // when the code is 0
};

TEST(ReadKeyInAngle, DegreesWithinAFullTurnAndTheErrorCodes)
{
    const AngleCase cases[] = {
        {u"90", 0, 90}, {u"360", 0, 360},   {u"-360", 0, -360},    {u"45*2", 0, 90},
        {u"0", 0, 0},   {u"360.5", 5, 0},   {u"-361", 5, 0},       {u"", 1, 0},
        {u"abc", 2, 0}, {u"1 2 3 4", 2, 0}, {std::nullopt, 99, 0},
    };
    HeadlessDocumentFrame frame;
    DocumentFrame* previous = installDocumentFrame(&frame);
    for (const AngleCase& c : cases) {
        frame.commandLine = c.line;
        double degrees = -1000;
        EXPECT_EQ(ReadKeyInAngle(degrees), c.code);
        EXPECT_EQ(degrees, c.code == 0 ? c.degrees : -1000) << "a refused line leaves the angle";
    }
    installDocumentFrame(previous);
}

} // namespace
