// The models of the resize dialog and of the image turn's layer choice,
// without a display: the custom size from the image, the largest sheet,
// keep-aspect, the refused pairs and what the fields show after them, the
// papers offered, and the layer choice's question when no layer is left.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_img_layer_select.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/model/dlg_new_file.h"
#include "dialogs/model/dlg_resize_new.h"
#include "environment/option_values.h"
#include "platform/ui.h"

namespace {

constexpr char16_t kUnsupported[] = u"サポート外の用紙サイズです。";

class PageDialogsTest : public testing::Test {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;

    void SetUp() override { previousUi = installUiServices(&messages); }
    void TearDown() override { installUiServices(previousUi); }

    // A scan of 787 × 394 pixels at 200 dpi: 99.95 × 50.04 mm.
    static ResizeSettings scanRequest()
    {
        ResizeSettings r;
        r.widthPixels = 787;
        r.heightPixels = 394;
        r.rowDpi = r.columnDpi = 200;
        r.paperIndex = 1;
        r.orientation = 1;
        r.keepAspect = true;
        r.aspect = 394.0 / 787;
        r.scaleNumerator = 1;
        r.scaleDenominator = 50;
        return r;
    }
    size_t unsupportedMessages() const
    {
        size_t n = 0;
        for (const auto& m : messages.messages())
            n += m.text == kUnsupported;
        return n;
    }
};

TEST_F(PageDialogsTest, ResizeOpensWithTheImageInWholeMillimetres)
{
    const CDlgResizeNew model(scanRequest());
    EXPECT_EQ(model.customWidthMm, 100);
    EXPECT_EQ(model.customHeightMm, 50);
    EXPECT_EQ(model.dpi, 200);
    EXPECT_EQ(model.paperIndex, 1);
    EXPECT_EQ(model.scaleDenominator, 50);
    EXPECT_FALSE(model.CustomFieldsEnabled());
    EXPECT_TRUE(model.OrientationEnabled());
}

TEST_F(PageDialogsTest, LargestSheetEitherWayRound)
{
    const struct {
        double width, height;
        bool unsupported;
    } cases[] = {
        {364, 515, false}, {515, 364, false}, {365, 300, false},
        {365, 400, true},  {300, 516, true},  {516, 300, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnsupportedSheet(c.width, c.height), c.unsupported)
            << c.width << " × " << c.height;
}

TEST_F(PageDialogsTest, PapersOfferedUpToB3)
{
    // A5 A4 A3 A2 A1 A0 B5 B4 B3 B2 B1 B0 custom
    const bool offered[] = {true, true, true,  false, false, false, true,
                            true, true, false, false, false, true};
    for (int32_t i = 0; i < 13; ++i)
        EXPECT_EQ(PaperOffered(i), offered[i]) << i;
    CDlgResizeNew model(scanRequest());
    model.ChoosePaper(5);
    EXPECT_EQ(model.paperIndex, 1) << "A0 cannot be chosen";
    model.ChoosePaper(kPaperUser);
    EXPECT_TRUE(model.CustomFieldsEnabled());
    EXPECT_FALSE(model.OrientationEnabled());
}

// With keep-aspect on and an aspect of 2, a width of 100 makes the height
// 200 and a height of 200 the width 100; switching keep-aspect on takes the
// height from the width unrounded.
TEST_F(PageDialogsTest, KeepAspectFollowsEachField)
{
    ResizeSettings r = scanRequest();
    r.aspect = 2;
    CDlgResizeNew model(r);
    ASSERT_TRUE(model.CommitWidth(100));
    EXPECT_EQ(model.customHeightMm, 200);
    ASSERT_TRUE(model.CommitHeight(300));
    EXPECT_EQ(model.customWidthMm, 150);
    ASSERT_TRUE(model.CommitHeight(200));
    EXPECT_EQ(model.customWidthMm, 100);

    model.SetKeepAspect(false);
    ASSERT_TRUE(model.CommitWidth(101));
    EXPECT_EQ(model.customHeightMm, 200) << "without keep-aspect the height stays";
    model.aspect = 0.5;
    model.SetKeepAspect(true);
    EXPECT_EQ(model.customHeightMm, 50.5);
    EXPECT_EQ(unsupportedMessages(), 0u);
}

// A refused width or height leaves the field as it was (a height the user
// set stays, it does not fall back to 210).
// Each refusal says why once; OK with a refused pair stays open whatever
// the paper, and a good OK hands the fields to the command.
TEST_F(PageDialogsTest, UnsupportedSizesAreRefused)
{
    ResizeSettings r = scanRequest();
    r.keepAspect = false;
    CDlgResizeNew model(r);
    EXPECT_FALSE(model.CommitWidth(520));
    EXPECT_EQ(model.customWidthMm, 100);
    EXPECT_EQ(unsupportedMessages(), 1u);
    ASSERT_TRUE(model.CommitWidth(300));
    ASSERT_TRUE(model.CommitHeight(120));
    EXPECT_FALSE(model.CommitHeight(516));
    EXPECT_EQ(model.customHeightMm, 120);
    EXPECT_EQ(unsupportedMessages(), 2u);

    model.customWidthMm = 400;
    model.customHeightMm = 400;
    EXPECT_FALSE(model.Ok()) << "the custom pair counts with a paper of the table";
    EXPECT_EQ(unsupportedMessages(), 3u);

    model.customHeightMm = 300;
    model.dpi = 400;
    model.ChoosePaper(2);
    model.ChooseOrientation(0);
    ASSERT_TRUE(model.Ok());
    ResizeSettings answer = r;
    model.Answer(answer);
    EXPECT_EQ(answer.dpi, 400);
    EXPECT_EQ(answer.widthMm, 400);
    EXPECT_EQ(answer.heightMm, 300);
    EXPECT_EQ(answer.paperIndex, 2);
    EXPECT_EQ(answer.orientation, 0);
    EXPECT_EQ(unsupportedMessages(), 3u);
}

TEST_F(PageDialogsTest, ResizeFieldsOutsideTheirRangesKeepTheDialogOpen)
{
    const struct {
        double dpi;
        int32_t numerator;
        double width;
        bool ok;
    } cases[] = {
        {30, 1, 100, true},       {2000, 1, 100, true},   {29, 1, 100, false},
        {2001, 1, 100, false},    {200.5, 1, 100, false}, {200, 0, 100, false},
        {200, 32001, 100, false}, {200, 1, 0.5, false},
    };
    for (const auto& c : cases) {
        CDlgResizeNew model(scanRequest());
        model.dpi = c.dpi;
        model.scaleNumerator = c.numerator;
        model.customWidthMm = c.width;
        EXPECT_EQ(model.Ok(), c.ok) << c.dpi << " " << c.numerator << " " << c.width;
    }
}

// The new drawing's sheet, measured in the display unit as the margin check
// measures it: papers of the table long side across in landscape, the
// custom size as typed (landscape) or turned (portrait). Hand values:
// 297 mm = 11.69 in, cut to 11; 148 mm at 200 dpi = 1165.35 px, cut.
TEST_F(PageDialogsTest, NewFileSheetInTheDisplayUnit)
{
    const struct {
        int32_t paper, orientation, unit;
        double dpi, across, down;
    } cases[] = {
        {8, 1, 0, 200, 514, 364},    // B3, not 515
        {8, 0, 0, 200, 364, 514},    //
        {12, 1, 0, 200, 400, 300},   // custom 400 × 300
        {12, 0, 0, 200, 300, 400},   //
        {1, 1, 1, 200, 29.7, 21},    // A4 in cm
        {1, 1, 2, 200, 0.297, 0.21}, // in m
        {1, 1, 3, 200, 11, 8},       // in whole inches
        {0, 0, 4, 200, 1165, 1653},  // A5 portrait in whole pixels
    };
    for (const auto& c : cases) {
        NewFileSettings s;
        s.paperIndex = c.paper;
        s.orientation = c.orientation;
        s.customWidth = 400;
        s.customHeight = 300;
        CDlgNewFile model(s);
        model.unit = c.unit;
        model.unitDpi = c.dpi;
        EXPECT_DOUBLE_EQ(model.SheetAcross(), c.across) << c.paper << " " << c.unit;
        EXPECT_DOUBLE_EQ(model.SheetDown(), c.down) << c.paper << " " << c.unit;
    }
}

// OK refuses margins that leave no sheet, across first, with the sheet in
// the display unit: 11 whole inches of A4 take margins of 5.4 + 5.5 but
// not 5.5 + 5.5.
TEST_F(PageDialogsTest, NewFileRefusesMarginsWiderThanTheSheet)
{
    const struct {
        double margins[4];
        const char16_t* message;
    } cases[] = {
        {{5.4, 0, 5.5, 0}, nullptr},
        {{5.5, 0, 5.5, 0}, u"横方向のマージンが用紙サイズより大きくなっています"},
        {{0, 4, 0, 3.9}, nullptr},
        {{0, 4, 0, 4}, u"縦方向のマージンが用紙サイズより大きくなっています"},
        {{6, 4, 6, 4}, u"横方向のマージンが用紙サイズより大きくなっています"},
    };
    for (const auto& c : cases) {
        messages.reset();
        NewFileSettings s;
        s.paperIndex = 1;
        s.orientation = 1;
        std::copy(std::begin(c.margins), std::end(c.margins), s.margins);
        CDlgNewFile model(s);
        model.unit = 3;
        EXPECT_EQ(model.Ok(), c.message == nullptr) << c.margins[0];
        if (c.message) {
            ASSERT_EQ(messages.messages().size(), 1u);
            EXPECT_EQ(messages.messages()[0].text, c.message);
        } else {
            EXPECT_TRUE(messages.messages().empty());
        }
    }
}

// A refused custom side shows the last side accepted, at first the one the
// dialog opened with (not a fixed 297 × 210); OK refuses an unsupported
// pair whatever the paper.
TEST_F(PageDialogsTest, NewFileCustomSizeRefusals)
{
    NewFileSettings s;
    s.paperIndex = kPaperUser;
    s.customWidth = 350;
    s.customHeight = 250;
    CDlgNewFile model(s);
    EXPECT_FALSE(model.CommitWidth(520));
    EXPECT_EQ(model.settings.customWidth, 350);
    ASSERT_TRUE(model.CommitWidth(360));
    EXPECT_FALSE(model.CommitHeight(516));
    EXPECT_EQ(model.settings.customHeight, 250);
    ASSERT_TRUE(model.CommitHeight(370));
    EXPECT_FALSE(model.CommitWidth(380)) << "both sides past the short one";
    EXPECT_EQ(model.settings.customWidth, 360) << "the last accepted";
    ASSERT_TRUE(model.CommitHeight(515));
    EXPECT_EQ(unsupportedMessages(), 3u);

    model.settings.customWidth = 400;
    model.ChoosePaper(1);
    EXPECT_FALSE(model.Ok());
    EXPECT_EQ(unsupportedMessages(), 4u);
    model.settings.customWidth = 300;
    EXPECT_TRUE(model.Ok());
    model.ChoosePaper(4);
    EXPECT_EQ(model.settings.paperIndex, 1) << "A1 is not offered";
}

// Every layer a target at first; none left asks whether to choose again:
// Yes keeps the dialog, No cancels, and the command's flags stay as they
// were either way. An invert of all targets leaves none.
TEST_F(PageDialogsTest, LayerChoiceAsksWhenNoLayerIsLeft)
{
    std::array<int32_t, 255> choice{};
    choice.fill(1);
    CDlgImgLayerSelect model({u"LAYER1", u"LAYER2", u"LAYER3"}, choice);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(model.IsTarget(i));
    model.InvertAll();
    messages.queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(model.Ok(choice), CDlgImgLayerSelect::Outcome::StayOpen);
    messages.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(model.Ok(choice), CDlgImgLayerSelect::Outcome::Cancelled);
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[0].text, u"対象レイヤが指定されていません。\n再指定しますか？");
    EXPECT_EQ(messages.messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(std::count(choice.begin(), choice.end(), 1), 255) << "untouched";

    model.SelectAll();
    model.SetTarget(1, false);
    EXPECT_EQ(model.Ok(choice), CDlgImgLayerSelect::Outcome::Accepted);
    EXPECT_EQ(choice[0], 1);
    EXPECT_EQ(choice[1], 0);
    EXPECT_EQ(choice[2], 1);
    EXPECT_EQ(messages.messages().size(), 2u) << "no question with a target";
}

} // namespace
