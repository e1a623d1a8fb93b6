// The conversion, character conversion and default values dialogs through
// the real main frame's Options menu, offscreen: each item opens its
// dialog on the running values; OK changes them for the run, Cancel keeps
// them. The conversion mode chosen decides what vectorizing makes of a
// ring, and the defaults dialog's live display changes are undone by its
// Cancel.
#include <QAction>
#include <QTest>

#include <cmath>

#include "app/frame/tm_toolbar_mgr.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_conv.h"
#include "dialogs/model/dlg_op_def.h"
#include "entities/circle.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class OptionDialogsFrameTest : public ProgramFrameFixture {
protected:
    // Runs the Options item of `command` with `answer` queued for `kind`.
    void runOption(uint32_t command, const char16_t* text, DialogKind kind, Answer answer)
    {
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf16(text));
        ASSERT_TRUE(item->isEnabled());
        const size_t before = dialogs.ShownCount(kind);
        dialogs.Queue(kind, std::move(answer));
        mainFrame->lastCommand = 0;
        item->trigger();
        QTest::qWait(0);
        ASSERT_EQ(dialogs.ShownCount(kind), before + 1);
        EXPECT_EQ(mainFrame->lastCommand, command);
    }
    // Vectorizes a drawing of one ring, radius 120 pixels at 200 dpi;
    // the circles and closed polylines it made.
    std::pair<int, int> vectorizeRing();
};

std::pair<int, int> OptionDialogsFrameTest::vectorizeRing()
{
    constexpr double kPpm = 200 / 25.4;
    BitModel drawn(394, 787);
    for (uint32_t y = 0; y < drawn.rows; ++y)
        for (uint32_t x = 0; x < drawn.columns; ++x)
            drawn.at(x, y) = std::abs(std::hypot(x - 550.0, y - 200.0) - 120) <= 2;
    writeTiff(path("ring.tif"), drawn, 200, 200);
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394);
    doc->pixelsPerMmX = doc->pixelsPerMmY = kPpm;
    EXPECT_EQ(doc->Layer(0).PasteFileFloating(u16("ring.tif")), 1);
    EXPECT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    document.MakeEngineLayerCurrent(0);
    EXPECT_EQ(document.Layer(0).SelectWholeImage(0, 1), 1);
    document.Layer(0).UpdateSelectionFlag();
    QAction* item = ShownMenuItem(ID_MODIFY_AREA);
    EXPECT_TRUE(item && item->isEnabled());
    if (item)
        item->trigger();
    QTest::qWait(0);
    int circles = 0, closed = 0;
    const CKRsVtGrp& root = *document.RootGroup();
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt* e = root.At(i);
        if (e->GetType() == kTypeCircle) {
            ++circles;
        } else if (e->GetType() == kTypePolyLine) {
            const auto* p = static_cast<const CKRVPolyLine*>(e);
            const tagDVT2D a = p->vertices.front(), b = p->vertices.back();
            closed += std::hypot(a.x - b.x, a.y - b.y) * kPpm < 2;
        }
    }
    return {circles, closed};
}

TEST_F(OptionDialogsFrameTest, ConversionModeChosenDecidesWhatVectorizeMakes)
{
    Options().Convert.mode = 0;
    Options().Convert.deleteRaster = 1;
    runOption(ID_OPTION_CONVERT, u"変換モードの設定(&C)...", DialogKind::OpConvNew,
              Answer({{"mode", 1.0}, {"smooth", 4.0}}, kIdOk));
    EXPECT_EQ(std::get<double>(dialogs.Loaded(DialogKind::OpConvNew).back().at("mode")), 0);
    EXPECT_EQ(Options().Convert.mode, 1);
    EXPECT_EQ(Options().Convert.smooth, 4);
    EXPECT_EQ(vectorizeRing(), std::make_pair(0, 1)); // contour: a closed polyline

    runOption(ID_OPTION_CONVERT, u"変換モードの設定(&C)...", DialogKind::OpConvNew,
              Answer({{"mode", 0.0}}, kIdCancel));
    EXPECT_EQ(Options().Convert.mode, 1);
    runOption(ID_OPTION_CONVERT, u"変換モードの設定(&C)...", DialogKind::OpConvNew,
              Answer({{"mode", 0.0}}, kIdOk));
    EXPECT_EQ(Options().Convert.mode, 0);
    EXPECT_EQ(vectorizeRing(), std::make_pair(1, 0)); // drawing: a circle
}

TEST_F(OptionDialogsFrameTest, CharacterConversionEditsTheRunningValues)
{
    runOption(ID_OPTION_CONVTEXT, u"文字変換の設定(&T)...", DialogKind::OpConvText,
              Answer({{"mode", 1.0}, {"minConfidence", 60.0}, {"maxSize", 12.0}}, kIdOk));
    EXPECT_EQ(Options().ConvText.mode, 1);
    EXPECT_EQ(Options().ConvText.minConfidence, 60);
    EXPECT_EQ(Options().ConvText.maxSize, 12);
    runOption(ID_OPTION_CONVTEXT, u"文字変換の設定(&T)...", DialogKind::OpConvText,
              Answer({{"minConfidence", 70.0}}, kIdCancel));
    EXPECT_EQ(Options().ConvText.minConfidence, 60);
}

// A face that picks the large icons and another display style, looks at
// the window, then cancels.
class LiveDisplayPeek : public DialogHost {
public:
    explicit LiveDisplayPeek(CMainFrame& frame) : frame_(frame) {}
    int Show(CjxDialog& dialog) override
    {
        auto& d = static_cast<CDlgOpDefNew&>(dialog);
        d.iconSize = 1;
        (void)d.OnButton("iconSize");
        d.style = d.style == 2 ? 3 : 2; // "Office XP look" (3), else "Office 2003 look" (4)
        (void)d.OnButton("style");
        iconsWhileOpen = frame_.ToolBarManager()->ImageKind();
        lookWhileOpen = frame_.LookNumber();
        d.OnCancel();
        return kIdCancel;
    }
    int32_t iconsWhileOpen = -1;
    int32_t lookWhileOpen = -1;

private:
    CMainFrame& frame_;
};

TEST_F(OptionDialogsFrameTest, DefaultValuesLiveDisplayAndBackupTimer)
{
    const int32_t look = mainFrame->LookNumber();
    ASSERT_NE(mainFrame->ToolBarManager(), nullptr);
    const int32_t icons = mainFrame->ToolBarManager()->ImageKind();
    ASSERT_EQ(icons, 0);
    {
        LiveDisplayPeek peek(*mainFrame);
        DialogHost* previous = installDialogHost(&peek);
        QAction* item = ShownMenuItem(ID_OPTION_PARAMETER);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf16(u"デフォルト値の設定(&D)..."));
        item->trigger();
        QTest::qWait(0);
        (void)installDialogHost(previous);
        EXPECT_EQ(peek.iconsWhileOpen, 1);
        EXPECT_EQ(peek.lookWhileOpen, look == 3 ? 4 : 3);
    }
    EXPECT_EQ(mainFrame->LookNumber(), look);
    EXPECT_EQ(mainFrame->ToolBarManager()->ImageKind(), icons);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_PARAMETER});

    // OK with automatic backup every ten minutes starts its timer.
    Options().General.autoSave = 0;
    const std::u16string work = u16("");
    runOption(
        ID_OPTION_PARAMETER, u"デフォルト値の設定(&D)...", DialogKind::OpDefNew,
        Answer({{"workDirectory", work}, {"autoSave", 1.0}, {"autoSaveInterval", 1.0}}, kIdOk));
    EXPECT_EQ(Options().General.autoSaveMinutes, 10);
    EXPECT_TRUE(mainFrame->AutoBackupRunning());
    EXPECT_EQ(mainFrame->autoBackupInterval, 600000);
    // Cancel keeps them.
    runOption(ID_OPTION_PARAMETER, u"デフォルト値の設定(&D)...", DialogKind::OpDefNew,
              Answer({{"autoSave", 0.0}}, kIdCancel));
    EXPECT_TRUE(mainFrame->AutoBackupRunning());
}

} // namespace
