// The document's recognise-text command on the bench's document: two
// rendered title-block lines selected whole, every character and string
// confirmed in its dialog, give two text entities checked against the
// drawn pixels under one undo record; a stop or a recognition that finds
// nothing gives the raster back untouched.
#include "tests/operations/recognize/conv_text_fixture.h"

#include <cmath>

namespace {

using Answer = ScriptedDialogHost::Answer;

const std::u16string kAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int32_t kPixels = 40;
constexpr char16_t kLockMessage[] = u"文字を確認、配置してください。";

std::u16string withoutSpaces(std::u16string s)
{
    s.erase(std::remove(s.begin(), s.end(), u' '), s.end());
    return s;
}

// `below` under `above`, 150 pixels lower.
BitModel stacked(const BitModel& above, const BitModel& below)
{
    BitModel m(above.rows + 150, std::max(above.columns, below.columns));
    for (uint32_t y = 0; y < above.rows; ++y)
        for (uint32_t x = 0; x < above.columns; ++x)
            m.at(x, y) = above.at(x, y);
    for (uint32_t y = 0; y < below.rows; ++y)
        for (uint32_t x = 0; x < below.columns; ++x)
            m.at(x, y + 150) = m.at(x, y + 150) || below.at(x, y);
    return m;
}

class VecTextTest : public ConvTextTest {
protected:
    void SelectAll()
    {
        CKImgLayer& layer = Doc().Layer(0);
        ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
        layer.UpdateSelectionFlag();
        ASSERT_EQ(layer.hasSelection, 1);
    }
    bool Run() { return Doc().OnCmdMsg(ID_MODIFY_VEC_TEXT); }
    HeadlessDocumentFrame& Frame() { return bench->Frame(); }
};

TEST_F(VecTextTest, TwoLinesBecomeTwoTextsUnderOneRecord)
{
    Train(kAlphabet, kPixels);
    Load(stacked(RenderText(u"DWG 42A", kPixels), RenderText(u"NO 305", kPixels)), 300, 400);
    // The ink of each line, found in the drawing of that line alone.
    const auto first = BlackBox(RenderText(u"DWG 42A", kPixels));
    const auto second = BlackBox(RenderText(u"NO 305", kPixels));
    const BitModel before = Picture();
    SelectAll();
    // A turned rectangle of an earlier recognition must not turn this one.
    recognitionGlue().textAngle = 1;
    host.Always(DialogKind::ConvCharImage, Answer());
    host.Always(DialogKind::GetString, Answer());
    ASSERT_TRUE(Run());

    EXPECT_EQ(host.ShownCount(DialogKind::GetString), 2u);
    EXPECT_GE(host.ShownCount(DialogKind::ConvCharImage), 11u);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    std::sort(texts.begin(), texts.end(),
              [](const CKRVText* a, const CKRVText* b) { return a->insert.y < b->insert.y; });
    struct Expected {
        std::u16string text, drawn;
        std::array<uint32_t, 4> ink;
        uint32_t top;
    };
    const Expected expected[] = {{u"DWG42A", u"DWG 42A", first, 400},
                                 {u"NO305", u"NO 305", second, 550}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CKRVText& t = *texts[i];
        const Expected& e = expected[i];
        EXPECT_EQ(withoutSpaces(t.text), e.text);
        EXPECT_NEAR(t.dir.x, 1, 1e-9);
        EXPECT_NEAR(t.dir.y, 0, 1e-9);
        EXPECT_NEAR(t.height, ExpectedFontPixels(e.drawn, kPixels) / 10.0, 1e-6);
        // The anchor is the ink's bottom-left pixel; the insertion point
        // lies h / 11 before it and h / 6 below it.
        EXPECT_NEAR(t.insert.x, (300 + e.ink[0]) / 10.0 - t.height / 11, 0.25);
        EXPECT_NEAR(t.insert.y, (e.top + e.ink[3]) / 10.0 + t.height / 6, 0.25);
    }
    EXPECT_EQ(BlackBox(Picture())[2], 0u) << "no black pixel left";
    EXPECT_EQ(Frame().lastCommand, uint32_t{ID_MODIFY_VEC_TEXT});
    EXPECT_EQ(Frame().commandBarLocks, std::vector<std::u16string>{kLockMessage});
    EXPECT_FALSE(Frame().commandBarLocked);

    // One step takes both texts away and brings the raster back.
    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Picture() == before);
}

// A stop, on any string, or skipping every string, keeps nothing: not the
// strings confirmed before the stop, not the erased raster.
TEST_F(VecTextTest, StopOrSkippingEverythingGivesTheRasterBack)
{
    Train(kAlphabet, kPixels);
    Load(stacked(RenderText(u"AB12", kPixels), RenderText(u"CD34", kPixels)), 300, 400);
    const BitModel before = Picture();
    host.Always(DialogKind::ConvCharImage, Answer());
    const Answer ok({}, kIdOk), stop({}, kIdOk, {"stop"}), cancel({}, kIdCancel);
    struct Case {
        const char* name;
        std::vector<Answer> strings;
    };
    const Case cases[] = {{"stop on the first", {stop}},
                          {"stop on the second", {ok, stop}},
                          {"both skipped", {cancel, cancel}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Clear(DialogKind::GetString);
        host.shown.clear();
        for (const Answer& a : c.strings)
            host.Queue(DialogKind::GetString, a);
        SelectAll();
        ASSERT_TRUE(Run());
        EXPECT_EQ(host.ShownCount(DialogKind::GetString), c.strings.size());
        EXPECT_TRUE(Texts().empty());
        EXPECT_TRUE(Picture() == before);
        EXPECT_EQ(recognitionGlue().cancel, 1);
        EXPECT_EQ(Doc().Layer(0).hasSelection, 0);
        EXPECT_FALSE(Frame().commandBarLocked);
        EXPECT_EQ(Frame().lastCommand, uint32_t{ID_MODIFY_VEC_TEXT});
        Frame().lastCommand = 0;
    }
}

// A selection holding only a block far larger than any character: the
// recognizer delivers nothing, no dialog is shown and the raster is as it
// was, unselected.
TEST_F(VecTextTest, NothingRecognisedAsksNothingAndKeepsTheRaster)
{
    Train(kAlphabet, kPixels);
    BitModel block(300, 300);
    for (uint32_t y = 0; y < block.rows; ++y)
        for (uint32_t x = 0; x < block.columns; ++x)
            block.at(x, y) = 1;
    Load(block, 500, 300);
    const BitModel before = Picture();
    SelectAll();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Picture() == before);
    EXPECT_EQ(Doc().Layer(0).hasSelection, 0);
}

// Enabled in raster mode with a raster selection only.
TEST_F(VecTextTest, EnabledOnlyForARasterSelection)
{
    Load(RenderText(u"AB", kPixels), 300, 400);
    struct Case {
        int32_t vectorMode;
        bool selected;
        bool enabled;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vectorMode << " " << c.selected);
        Doc().vectorMode = c.vectorMode;
        CKImgLayer& layer = Doc().Layer(0);
        ASSERT_EQ(layer.SelectWholeImage(c.selected ? 0 : 1, 1), 1);
        layer.UpdateSelectionFlag();
        EXPECT_EQ(Doc().OnUpdateVectorizeCommand(ID_MODIFY_VEC_TEXT).enabled, c.enabled);
    }
}

} // namespace
