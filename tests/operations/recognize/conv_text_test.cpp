// The rotated-rectangle recognition on the bench: a rendered title-block
// line, upright and turned a quarter turn, becomes one text entity whose
// text, insertion point, height and direction are checked against the
// drawn pixels; undo brings the erased raster back and takes the text
// away in one step.
#include "tests/operations/recognize/conv_text_fixture.h"

#include <cmath>

namespace {

using Answer = ScriptedDialogHost::Answer;

const std::u16string kAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int32_t kPixels = 40;

std::u16string withoutSpaces(std::u16string s)
{
    s.erase(std::remove(s.begin(), s.end(), u' '), s.end());
    return s;
}

TEST_F(ConvTextTest, UprightLineBecomesOneTextAndUndoTakesItBack)
{
    Train(kAlphabet, kPixels);
    const BitModel line = RenderText(u"DWG 42A", kPixels);
    Load(line, 300, 400); // the line's cell from (30, 40) mm
    const auto ink = BlackBox(sheet);
    const BitModel before = Picture();
    host.Always(DialogKind::ConvCharImage, Answer());
    host.Queue(DialogKind::ConvTextImage, Answer());
    Start();
    // Base line under the ink, then a height above it.
    const double left = ink[0] / 10.0 - 1, right = ink[2] / 10.0 + 1;
    const double bottom = ink[3] / 10.0 + 1, top = ink[1] / 10.0 - 1;
    Click(left, bottom);
    Click(right, bottom);
    Click(right, top);

    ASSERT_EQ(host.ShownCount(DialogKind::ConvTextImage), 1u);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    const CKRVText& t = *texts[0];
    EXPECT_EQ(withoutSpaces(t.text), u"DWG42A");
    EXPECT_NEAR(t.dir.x, 1, 1e-9);
    EXPECT_NEAR(t.dir.y, 0, 1e-9);
    // Height: the font height in pixels at 10 pixels a mm.
    EXPECT_NEAR(t.height, ExpectedFontPixels(u"DWG 42A", kPixels) / 10.0, 1e-6);
    // The string's anchor is the ink's bottom-left pixel; the insertion
    // point lies h / 11 before it and h / 6 below it.
    EXPECT_NEAR(t.insert.x, ink[0] / 10.0 - t.height / 11, 0.25);
    EXPECT_NEAR(t.insert.y, ink[3] / 10.0 + t.height / 6, 0.25);
    // The recognised raster is gone; the selection is empty; step 0.
    EXPECT_EQ(BlackBox(Picture())[2], 0u) << "no black pixel left";
    EXPECT_EQ(Doc().Layer(0).hasSelection, 0);
    EXPECT_EQ(Doc().Operations().CurrentOperationStep(), 0);

    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Picture() == before);
}

// The same kind of line turned a quarter turn clockwise: the rectangle's
// base runs down the screen (angle 3π/2), the text's direction points
// down the sheet (y down), (0, 1).
TEST_F(ConvTextTest, QuarterTurnedLineKeepsItsAngle)
{
    Train(kAlphabet, kPixels, true);
    const BitModel line = TurnQuarterClockwise(RenderText(u"REV 7C", kPixels));
    Load(line, 600, 200);
    const auto ink = BlackBox(sheet);
    host.Always(DialogKind::ConvCharImage, Answer());
    host.Queue(DialogKind::ConvTextImage, Answer());
    Start();
    const double left = ink[0] / 10.0 - 1, right = ink[2] / 10.0 + 1;
    const double bottom = ink[3] / 10.0 + 1, top = ink[1] / 10.0 - 1;
    Click(left, top); // the base line on the left, downward
    Click(left, bottom);
    Click(right, bottom);
    auto* op = dynamic_cast<VCKOpConvText*>(bench->Manager().CurrentOp());
    ASSERT_NE(op, nullptr);
    EXPECT_NEAR(op->Angle(), 1.5 * std::acos(-1.0), 1e-9);

    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    const CKRVText& t = *texts[0];
    EXPECT_EQ(withoutSpaces(t.text), u"REV7C");
    EXPECT_NEAR(t.dir.x, 0, 1e-9);
    EXPECT_NEAR(t.dir.y, 1, 1e-9);
    EXPECT_NEAR(t.height, ExpectedFontPixels(u"REV 7C", kPixels) / 10.0, 1e-6);
    // The baseline runs down the left of the ink from its top; in the
    // text's frame the insertion point lies h / 11 before the anchor and
    // h / 6 below the baseline, to the left on the sheet.
    EXPECT_NEAR(t.insert.x, ink[0] / 10.0 - t.height / 6, 0.25);
    EXPECT_NEAR(t.insert.y, ink[1] / 10.0 - t.height / 11, 0.25);
}

// Cancelling the confirmation rolls the erased raster back and leaves no
// text.
TEST_F(ConvTextTest, CancelledConfirmationLeavesTheRaster)
{
    Train(kAlphabet, kPixels);
    Load(RenderText(u"AB12", kPixels), 300, 400);
    const auto ink = BlackBox(sheet);
    const BitModel before = Picture();
    host.Always(DialogKind::ConvCharImage, Answer());
    host.Queue(DialogKind::ConvTextImage, Answer({}, kIdCancel));
    Start();
    Click(ink[0] / 10.0 - 1, ink[3] / 10.0 + 1);
    Click(ink[2] / 10.0 + 1, ink[3] / 10.0 + 1);
    Click(ink[2] / 10.0 + 1, ink[1] / 10.0 - 1);
    EXPECT_EQ(host.ShownCount(DialogKind::ConvTextImage), 1u);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Picture() == before);
    EXPECT_EQ(recognitionGlue().cancel, 1);
}

} // namespace
