// Text recognition through the real main frame, offscreen, on a line of
// raster text drawn with the program's own text drawing: "文字認識変換"
// from the menu, three clicks around the line and the recognised-text
// dialog answered with OK; and "文字列" on the selected line, each
// character and the string confirmed. Either way the line becomes one
// text entity.
#include <QAction>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/model/dialog_host.h"
#include "document/doc_operations.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "environment/recognizer_training.h"
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
#include "raster/edit/redit.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"
#include "resources/command_ids.h"
#include "tests/app/conv_text_frame_fixture.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/raster/picture/picture_handle.h"
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <fstream>

namespace {
TEST_F(ConvTextFrameTest, ThreeClicksRecogniseALine)
{
    constexpr double kPpm = 200 / 25.4;
    constexpr int32_t kPixels = 32;
    ASSERT_NO_FATAL_FAILURE(trainAlphabet(kPixels));
    // Confident characters go in unasked; the strings are confirmed in the
    // document tests' answering host.
    Options().ConvText.mode = 1;
    Options().ConvText.minConfidence = 0;
    dialogs.Queue(DialogKind::ConvTextImage, ScriptedDialogHost::Answer());

    DocumentWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSheet(kPixels, window));
    CFsDoc& document = window->Document();
    const BitModel line = render(u"NO 305", kPixels); // as the sheet holds it

    QAction* item = ShownMenuItem(ID_MODIFY_STR_AREA);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"文字認識変換(&Z)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_STR_AREA});

    // The ink lies within x 200 … 200 + width, y 150 + 10 … 150 + 10 + 32.
    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    const auto client = [&view](double x, double y) {
        DcPoint at{};
        view.DrawingToDevice({x, y}, at);
        return QPoint(at.x, at.y);
    };
    const double left = 205 / kPpm, right = (200 + line.columns) / kPpm;
    const double bottom = (150 + 2 * kPixels + 5) / kPpm, top = 152 / kPpm;
    for (const QPoint at : {client(left, bottom), client(right, bottom), client(right, top)}) {
        ASSERT_TRUE(viewport->rect().contains(at));
        QTest::mouseMove(viewport, at);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::qWait(0);
    }

    EXPECT_EQ(dialogs.ShownCount(DialogKind::ConvTextImage), 1u);
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 1);
    ASSERT_EQ(root.At(0)->GetType(), kTypeText);
    std::u16string text = static_cast<const CKRVText*>(root.At(0))->text;
    text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
    EXPECT_EQ(text, u"NO305");
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
}

// "文字列" is greyed until the raster holds a selection; on the selected
// line it asks for each character and the string, and leaves one text and
// a free command bar.
TEST_F(ConvTextFrameTest, RecogniseTextCommandConfirmsTheSelectedLine)
{
    constexpr int32_t kPixels = 32;
    ASSERT_NO_FATAL_FAILURE(trainAlphabet(kPixels));
    dialogs.Always(DialogKind::ConvCharImage, ScriptedDialogHost::Answer());
    dialogs.Always(DialogKind::GetString, ScriptedDialogHost::Answer());

    DocumentWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSheet(kPixels, window));
    CFsDoc& document = window->Document();

    QAction* item = ShownMenuItem(ID_MODIFY_VEC_TEXT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"文字列(&S)"));
    EXPECT_FALSE(item->isEnabled());

    ASSERT_EQ(document.Layer(0).SelectWholeImage(0, 1), 1);
    document.Layer(0).UpdateSelectionFlag();
    item = ShownMenuItem(ID_MODIFY_VEC_TEXT);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);

    EXPECT_EQ(dialogs.ShownCount(DialogKind::GetString), 1u);
    EXPECT_GE(dialogs.ShownCount(DialogKind::ConvCharImage), 5u);
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 1);
    ASSERT_EQ(root.At(0)->GetType(), kTypeText);
    std::u16string text = static_cast<const CKRVText*>(root.At(0))->text;
    text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
    EXPECT_EQ(text, u"NO305");
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_MODIFY_VEC_TEXT});
    EXPECT_EQ(document.Layer(0).hasSelection, 0);
}

// What the user teaches by confirming characters reaches the settings
// folder's training file when the program is left through its menu, and
// the next start reads it back.
TEST_F(ConvTextFrameTest, TaughtCharactersAreSavedWhenTheProgramEnds)
{
    // The fixture's frame has no settings folder, so it opened no file.
    releaseFrame();
    IcrReleaseAll();
    TrainingFiles() = {};
    SettingsPaths paths;
    paths.settingsFolder = dir / "settings";
    paths.optionIni = paths.settingsFolder / "TessmarlineLT.INI";
    ASSERT_NO_FATAL_FAILURE(createFrame(paths)); // an empty default.icr, as shipped
    const std::filesystem::path file = paths.settingsFolder / "default.icr";
    ASSERT_EQ(TrainingFiles().files.size(), 1u);
    ASSERT_TRUE(IcrTrainingOn());

    // A character confirmed with training on is learned so.
    PictureHandle picture(pictureFromModel(render(u"K", 32)));
    TextComponentList components;
    ASSERT_EQ(TextTraceComponents(picture.get(), components), 1);
    ASSERT_EQ(components.size(), 1u);
    IcrPattern query{};
    IcrGlyphBox box;
    ASSERT_EQ(IcrMakeGlyph(components[0].points, 0, 1000, query, box), IcrGlyphStatus::Made);
    IcrAddPattern(std::make_unique<IcrPattern>(query), "K", 32, 0);
    EXPECT_EQ(std::filesystem::file_size(file), 0u); // in memory only so far

    QAction* exit = ShownMenuItem(ID_APP_EXIT);
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    QTest::qWait(0);
    EXPECT_FALSE(mainFrame->isVisible());
    EXPECT_TRUE(TrainingFiles().files.empty());
    EXPECT_FALSE(IcrTrainingOn()); // closed

    // One record after the 20-byte header: magic 0x4000, then label "K".
    const std::string bytes = fileBytes(file);
    ASSERT_EQ(bytes.size(), 20u + 416u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x40\x00", 2));
    EXPECT_EQ(bytes.substr(20, 8), std::string("K\0\0\0\0\0\0\0", 8));

    releaseFrame();
    IcrReleaseAll();
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    const IcrMatch match = IcrMatchGlyph(query);
    EXPECT_STREQ(match.label, "K");
    EXPECT_EQ(match.confidence, 100);
    TrainingFiles() = {};
}

} // namespace
