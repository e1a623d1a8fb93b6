// Text placement on the operation bench: the box from clicks and typed
// heights, the preview's fit against hand computations with the model
// font (a character is half its height wide), the placed text, and the
// replace over a raster layer against a naive bit array of the picture.
//
// The bench shows 2 client pixels a millimetre; the image of the raster
// layer has 5 pixels a millimetre.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/model/text_settings.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_text.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/picture_bench.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_band.h"
#include "tests/support/operation_bench.h"

namespace {

constexpr uint32_t kColumns = 1000, kRows = 500;

const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

// Answers the text dialog by running `act` on the open model while the
// operation waits in it, then ending with `code`; the other dialogs go to
// the scripted host.
class ActingHost : public DialogHost {
public:
    std::function<int(CDlgMText&)> act;
    int shown = 0;

    int Show(CjxDialog& dialog) override
    {
        if (dialog.Kind() != DialogKind::MText)
            return scriptedDialogHost().Show(dialog);
        ++shown;
        return act ? act(static_cast<CDlgMText&>(dialog)) : kIdCancel;
    }
};

class TextTest : public PictureBenchTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        ResetTextSettings();
        PictureBenchTest::SetUp();
        savedFont_ = CurrentTextFont;
        previousHost_ = installDialogHost(&host);
        bench = std::make_unique<OperationBench>();
        Options().PointMode.on = 0; // the clicks as they come
        bench->Manager().UseFactoryTable(DrawFactoryTable());
        // One layer in use and shown, which new texts go on.
        ASSERT_TRUE(Doc().AllocLayerTable());
        Doc().layerCount = 1;
        Doc().Layer(0).visible = 1;
        Doc().activeLayer = 0;
        ASSERT_EQ(bench->Manager().CreateOperation(ID_INPUT_CHAR, 0), 1);
        op = dynamic_cast<VCKOpText*>(bench->Manager().MainOperation());
        ASSERT_NE(op, nullptr);
    }
    void TearDown() override
    {
        bench.reset();
        installDialogHost(previousHost_);
        CurrentTextFont = savedFont_;
        PictureBenchTest::TearDown();
        ResetTextSettings();
    }

    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    // Types `text` and presses `button` ("input", "replace") in the dialog.
    void Answer(std::u16string text, const char* button = "input")
    {
        host.act = [text, button](CDlgMText& dialog) {
            dialog.text = text;
            return dialog.OnButton(button);
        };
    }
    // The band the operation draws into a fresh context.
    std::vector<DcRecord> Band() { return BandOf(*bench, *op); }
    const CKRVText& Placed(int32_t index = 0)
    {
        const auto* text = dynamic_cast<const CKRVText*>(Root().At(index));
        EXPECT_NE(text, nullptr);
        return *text;
    }
    // The image layer 0 holding `picture`, shown and active.
    void LoadPicture() { ShowPicture(picture, "scan.tif"); }

    ActingHost host;
    VCKOpText* op = nullptr;
    BitModel picture{kRows, kColumns};

private:
    LogFont savedFont_;
    DialogHost* previousHost_ = nullptr;
};

} // namespace

// Baseline (0, 100) to (50, 100) and the height point (60, 90): the box
// 50 × 10 mm, 100 × 20 pixels; one line takes the whole height, 10 mm,
// and "AB" measures 2 × 10 pixels.
TEST_F(TextTest, BoxFromTheBaselineAndTheHeight)
{
    EXPECT_EQ(op->GetTitle(), u"文字");
    EXPECT_EQ(op->GetKeyInPrompt(), u"開始位置を指定");
    EXPECT_EQ(op->GetStatusPrompt(), u"開始位置を指定してください。");
    Answer(u"AB");
    Run({Click(0, 100)});
    EXPECT_EQ(op->GetStep(), 1);
    EXPECT_EQ(op->GetKeyInPrompt(), u"終了位置を指定");
    EXPECT_EQ(op->GetStatusPrompt(), u"終了位置を指定してください。");
    Run({Click(0, 100)}); // the start again: nothing
    EXPECT_EQ(op->GetStep(), 1);
    Run({Click(50, 100)});
    EXPECT_EQ(op->GetStep(), 2);
    EXPECT_EQ(op->GetKeyInPrompt(), u"高さを指定");
    EXPECT_EQ(op->GetStatusPrompt(), u"高さを指定してください。");
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{50, 100}));
    Run({Click(60, 90)});
    EXPECT_EQ(host.shown, 1);
    const auto& box = op->Box();
    const tagDVT2D want[5] = {{0, 100}, {50, 100}, {50, 90}, {0, 90}, {0, 100}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(box[size_t(i)], want[i]) << i;
    EXPECT_EQ(op->BoxWidthPixels(), 100);
    EXPECT_EQ(op->BoxHeightPixels(), 20);
    EXPECT_EQ(CurrentTextFont.escapement, 0);
    EXPECT_EQ(op->GetStep(), 0);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{60, 90}));

    ASSERT_EQ(Root().Count(), 1);
    const CKRVText& text = Placed();
    EXPECT_EQ(text.text, u"AB");
    EXPECT_EQ(text.insert, (tagDVT2D{0, 100}));
    EXPECT_EQ(text.dir, (tagDVT2D{1, 0}));
    EXPECT_DOUBLE_EQ(text.height, 10);
    EXPECT_DOUBLE_EQ(text.textWidth, 10);
    EXPECT_EQ(text.fontIndex, FindOrAddFont(CurrentTextFont));
    EXPECT_EQ(Doc().IsModified(), 1);
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 21);
    EXPECT_EQ(bench->Manager().CurrentOperation(), uint32_t{ID_INPUT_CHAR}) << "stays for more";

    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    EXPECT_EQ(Root().Count(), 0);
    ASSERT_EQ(Doc().UndoManager().Redo(), 1);
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Placed().text, u"AB");
    EXPECT_EQ(Placed().insert, (tagDVT2D{0, 100}));
    EXPECT_DOUBLE_EQ(Placed().height, 10);
}

// The escapement follows the baseline counter-clockwise on the sheet, in
// tenths of a degree within [0, 3600).
TEST_F(TextTest, EscapementOfTheBaseline)
{
    struct Case {
        tagDVT2D end, height;
        int32_t escapement;
    };
    const Case cases[] = {
        {{100, 40}, {90, 30}, 900},   // up the sheet
        {{50, 50}, {40, 60}, 1800},   // to the left
        {{100, 60}, {110, 70}, 2700}, // down the sheet
        {{110, 40}, {110, 30}, 450},
    };
    for (const Case& c : cases) {
        host.act = [](CDlgMText&) { return kIdCancel; };
        Run({Click(100, 50), Click(c.end.x, c.end.y), Click(c.height.x, c.height.y)});
        EXPECT_EQ(CurrentTextFont.escapement, c.escapement) << c.end.x << "," << c.end.y;
        EXPECT_EQ(op->GetStep(), 0);
    }
}

// A height point below the baseline, or on its line, would make a box of
// no height: it is refused like a coincident point, and the step stays.
TEST_F(TextTest, AHeightPointOnOrBelowTheBaselineIsRefused)
{
    Answer(u"AB");
    Run({Click(0, 100), Click(50, 100)});
    for (const tagDVT2D p : {tagDVT2D{60, 110}, tagDVT2D{60, 100}, tagDVT2D{-5, 100},
                             tagDVT2D{50, 100}, tagDVT2D{0, 100}}) {
        Run({Click(p.x, p.y)});
        EXPECT_EQ(op->GetStep(), 2) << p.x << "," << p.y;
        EXPECT_EQ(host.shown, 0);
        EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{50, 100}));
    }
    EXPECT_EQ(Root().Count(), 0);
    Run({Click(20, 95)});
    EXPECT_EQ(host.shown, 1);
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_DOUBLE_EQ(Placed().height, 5);
}

// A typed height makes a box that high in millimetres; 0 and negative
// heights do nothing; a bad number is shown as an error.
TEST_F(TextTest, TypedHeight)
{
    host.act = [](CDlgMText&) { return kIdCancel; };
    Run({Click(0, 100), Click(50, 100)});
    for (const char16_t* typed : {u"0", u"-3"}) {
        Run({Typed(typed)});
        EXPECT_EQ(op->GetStep(), 2) << std::u16string(typed).size();
        EXPECT_EQ(host.shown, 0);
    }
    Run({Typed(u"x")});
    EXPECT_EQ(op->GetStep(), 2);
    ASSERT_FALSE(bench->Frame().inputErrors.empty());
    EXPECT_EQ(bench->Frame().inputErrors.back(), 2);
    Run({Typed(u"8")});
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(op->Box()[2], (tagDVT2D{50, 92}));
    EXPECT_EQ(op->Box()[3], (tagDVT2D{0, 92}));
    EXPECT_EQ(op->BoxHeightPixels(), 16);
}

// The preview through the frame's command: the text as typed, the lines
// sharing the box height, a wide text scaled to the box width; the text
// placed as the preview showed it.
TEST_F(TextTest, PreviewFitsTheTextToTheBox)
{
    struct Case {
        const char16_t* text;
        int32_t fontHeight;   // device pixels of the preview
        double height, width; // the placed text, mm
    };
    const Case cases[] = {
        {u"AB\r\nCD", -10, 5, 5},        // two lines in 20 pixels
        {u"AB\uE084CD\r\nEF", -6, 3, 3}, // three lines: 20 / 3
        {u"ABCDEFGHIJKL", -17, 8.5, 48}, // 120 pixels in 100: 20 × 100 / 120
        {u"ABCDE", -20, 10, 25},         // fits as it is
    };
    for (const Case& c : cases) {
        std::vector<DcRecord> band;
        host.act = [&](CDlgMText& dialog) {
            bench->Frame().sent.clear();
            dialog.text = c.text;
            (void)dialog.OnButton("text");
            EXPECT_EQ(bench->Frame().sent, std::vector<uint32_t>{kTextChanged});
            EXPECT_TRUE(Doc().OnCmdMsg(kTextChanged)) << "the operation takes the change";
            EXPECT_EQ(op->Template().text, c.text);
            band = Band();
            return dialog.OnButton("input");
        };
        const int32_t before = Root().Count();
        Run({Click(0, 100), Click(50, 100), Click(50, 90)});
        EXPECT_EQ(CurrentTextFont.height, c.fontHeight) << std::u16string(c.text).size();
        EXPECT_FALSE(band.empty());
        ASSERT_EQ(Root().Count(), before + 1);
        const CKRVText& text = Placed(before);
        EXPECT_EQ(text.text, c.text);
        EXPECT_DOUBLE_EQ(text.height, c.height);
        EXPECT_DOUBLE_EQ(text.textWidth, c.width);
    }
}

// With the fixed text size on the text takes the typed size, whatever the
// box.
TEST_F(TextTest, FixedSizeOverridesTheBox)
{
    host.act = [&](CDlgMText& dialog) {
        dialog.text = u"AB";
        dialog.fixedSize = true;
        dialog.size = 4;
        (void)dialog.OnButton("fixedSize");
        EXPECT_TRUE(Doc().OnCmdMsg(kTextChanged));
        EXPECT_EQ(textSettings().textFont.height, -8) << "4 mm at 2 pixels a millimetre";
        return dialog.OnButton("input");
    };
    Run({Click(0, 100), Click(50, 100), Click(50, 90)});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_DOUBLE_EQ(Placed().height, 4);
    EXPECT_DOUBLE_EQ(Placed().textWidth, 4) << "2 characters 4 pixels wide";
    EXPECT_TRUE(textSettings().fixedSize);
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 4);
}

// Cancel places nothing, leaves the drawing unmarked and the operation
// waiting for a start; an empty text places nothing with either button.
TEST_F(TextTest, CancelAndAnEmptyTextPlaceNothing)
{
    textSettings().lastTypedSizeMm = 7;
    host.act = [](CDlgMText& dialog) {
        dialog.text = u"AB";
        dialog.fixedSize = true;
        dialog.size = 5;
        (void)dialog.OnButton("fixedSize");
        return kIdCancel;
    };
    Run({Click(0, 100), Click(50, 100), Click(50, 90)});
    EXPECT_EQ(op->GetStep(), 0);
    EXPECT_EQ(op->GetKeyInPrompt(), u"開始位置を指定");
    EXPECT_TRUE(op->Template().text.empty());
    EXPECT_FALSE(textSettings().recognitionFixedSize) << "the start state comes back";
    EXPECT_DOUBLE_EQ(textSettings().lastTypedSizeMm, 7);
    EXPECT_TRUE(textSettings().fixedSize) << "the fixed size stays as switched";
    for (const char* button : {"input", "replace"}) {
        Answer(u"", button);
        Run({Click(0, 100), Click(50, 100), Click(50, 90)});
    }
    EXPECT_EQ(host.shown, 3);
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(Doc().IsModified(), 0);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
}

// The right button: from the height or the end back to the end, and the
// cursor onto the end of the baseline; from the end back to the start.
TEST_F(TextTest, StepBack)
{
    Run({Click(0, 100), Click(50, 100)});
    bench->Window().warps.clear();
    bench->Run(kRight);
    EXPECT_EQ(op->GetStep(), 1);
    ASSERT_EQ(bench->Window().warps.size(), 1u);
    EXPECT_EQ(bench->Window().warps[0], bench->Client(Mm(50, 100)));
    bench->Run(kRight);
    EXPECT_EQ(op->GetStep(), 0);
    bench->Run(kRight);
    EXPECT_EQ(op->GetStep(), 0);
}

// "置換(&R)" over a scanned inscription: the black pixels inside the box
// go, those outside stay; the text goes in under one record of type 24,
// whose undo brings back both the pixels and the drawing, and whose redo
// erases them again to the same picture.
TEST_F(TextTest, ReplaceErasesTheRasterInsideTheBox)
{
    fillRect(picture, 100, 210, 200, 240); // inside the box 10 … 60 × 40 … 50 mm
    fillRect(picture, 400, 210, 450, 240); // right of it
    fillRect(picture, 100, 300, 200, 320); // below it
    LoadPicture();
    BitModel inside(kRows, kColumns);
    fillRect(inside, 100, 210, 200, 240);
    const BitModel erased = andNotModels(picture, inside);

    Answer(u"AB", "replace");
    Run({Click(10, 50), Click(60, 50), Click(60, 40)});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Placed().text, u"AB");
    EXPECT_EQ(whole(Doc().Layer(0)), erased);
    EXPECT_EQ(Doc().IsModified(), 1);
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 24);

    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(whole(Doc().Layer(0)), picture);
    ASSERT_EQ(Doc().UndoManager().Redo(), 1);
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Placed().text, u"AB");
    EXPECT_EQ(whole(Doc().Layer(0)), erased);
}

// Nothing black inside the box: the text goes in under a plain record and
// the picture stays.
TEST_F(TextTest, ReplaceOverBlankRasterIsAPlainText)
{
    fillRect(picture, 400, 210, 450, 240);
    LoadPicture();
    Answer(u"AB", "replace");
    Run({Click(10, 50), Click(60, 50), Click(60, 40)});
    ASSERT_EQ(Root().Count(), 1);
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 21);
    EXPECT_EQ(whole(Doc().Layer(0)), picture);
}

// A record that cannot keep the pixels (its work folder cannot be made):
// nothing goes in, the picture keeps every pixel and the drawing is not
// marked modified.
TEST_F(TextTest, AReplaceWithoutItsRecordChangesNothing)
{
    fillRect(picture, 100, 210, 200, 240);
    LoadPicture();
    {
        std::ofstream blocker(path("blocker"));
    }
    Options().WorkFolder = dir / "blocker" / "work";
    Answer(u"AB", "replace");
    Run({Click(10, 50), Click(60, 50), Click(60, 40)});
    Options().WorkFolder = dir;
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(Doc().IsModified(), 0);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    EXPECT_EQ(whole(Doc().Layer(0)), picture);
    EXPECT_EQ(op->GetStep(), 0);
}

// Typed points take the start and the end; with Ctrl the end turns onto
// the 45° step about the start; while the height is dragged the cursor is
// held on the line square to the baseline through its end.
TEST_F(TextTest, TypedPointsCtrlStepAndTheHeldCursor)
{
    Run({Typed(u"10,-50")}); // y counts up the sheet: (10, 50) on it
    EXPECT_EQ(op->GetStep(), 1);
    EXPECT_EQ(op->Box()[0], (tagDVT2D{10, 50}));
    Run({{.input = BenchInput::LeftDown, .at = Mm(50, 40), .keys = MK_CONTROL}});
    EXPECT_EQ(op->GetStep(), 2);
    // (40, −10) from the start lies at 14° on the sheet: the step takes 0°.
    const double length = std::hypot(40.0, 10.0);
    EXPECT_NEAR(op->Box()[1].x, 10 + length, 1e-9);
    EXPECT_NEAR(op->Box()[1].y, 50, 1e-9);

    bench->Window().warps.clear();
    Run({{.input = BenchInput::Move, .at = Mm(30, 40)}});
    const tagDVT2D held{10 + length, 40};
    EXPECT_NEAR(op->Box()[2].x, held.x, 1e-9);
    EXPECT_NEAR(op->Box()[2].y, held.y, 1e-9);
    ASSERT_FALSE(bench->Window().warps.empty());
    EXPECT_EQ(bench->Window().warps.back(), bench->Client(Mm(held.x, held.y)));
}
