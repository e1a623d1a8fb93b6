// The eraser's bitmap editor through the real main frame, offscreen: "消去"
// from the ラスタ menu shows the editor beside the view; a click in its
// window clears the layer's pixel there, its Undo button puts it back,
// the slider zooms, and 終了 ends the eraser.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "app/main_menu.h"
#include "dialogs/dlg_sketch.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "operations/op_cmd_manager.h"
#include "operations/raster/eraser_size.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook for its suppression list. The entry drops leaks whose stack
    // passes through libfontconfig.so, and other leaks are still reported.
    return "leak:libfontconfig.so\n";
}

namespace {

class EraserEditorFaceTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        // The host takes the frame as its parent, so it can be made only after the base set-up.
        palettes = std::make_unique<QtModelessHost>(mainFrame.get());
        previous = installModelessHost(palettes.get());
    }
    void TearDown() override
    {
        // The frame goes while the palette host is still installed. The previous host is then put
        // back before this one is destroyed, so the installed pointer never refers to a dead host.
        releaseFrame();
        (void)installModelessHost(previous);
        palettes.reset();
        ProgramFrameFixture::TearDown();
    }
    std::unique_ptr<QtModelessHost> palettes;
    ModelessHost* previous = nullptr;
};

TEST_F(EraserEditorFaceTest, EditsTheLayerFromItsWindow)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm at 200 dpi
    // 200 / 25.4 gives about 7.874 pixels per mm on both axes.
    doc->pixelsPerMmX = doc->pixelsPerMmY = 200 / 25.4;
    // The two sizes go in the opposite order to those given to build. Every pixel is set to 1, so
    // an erased one stands out as 0.
    BitModel black(394, 787);
    std::fill(black.px.begin(), black.px.end(), uint8_t{1});
    writeTiff(path("black.tif"), black, 200, 200);
    ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("black.tif")), 1);
    ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    // The centre is set before the eraser starts and lies well inside the image, so the cell
    // clicked below falls on a real pixel.
    doc->eraser.centreX = 300;
    doc->eraser.centreY = 200;
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    document.MakeEngineLayerCurrent(0);

    QAction* item = ShownMenuItem(ID_EDIT_RS_ERASE);
    ASSERT_NE(item, nullptr);
    item->trigger();
    QTest::qWait(0);
    auto& manager = dynamic_cast<COpCmdManager&>(document.Operations());
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_EDIT_RS_ERASE});
    // Each cast gives null if another operation or editor is running, so the checks also prove
    // that the menu item started the eraser with its bitmap editor.
    auto* eraser = dynamic_cast<VCKOpRsErase*>(manager.CurrentOp());
    ASSERT_NE(eraser, nullptr);
    auto* model = dynamic_cast<CEraserSize*>(eraser->Editor());
    ASSERT_NE(model, nullptr);
    QWidget* face = palettes->Face(*model);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->isVisible());
    EXPECT_EQ(face->windowTitle(), QString::fromUtf16(u"消しゴム ビットマップエディタ"));

    // Cell (3, 4) of the window is image pixel (300 - half + 3, 200 - half + 4).
    const int32_t z = model->Zoom();
    // The halves are integer divisions. If 20 cells were shown across, column 3 would be pixel 300
    // - 10 + 3 = 293.
    const int32_t x = int32_t(model->CentreX()) - model->CellsAcross() / 2 + 3;
    const int32_t y = int32_t(model->CentreY()) - model->CellsDown() / 2 + 4;
    // The cells start 10 pixels in and are z pixels wide; z / 2 moves the click to the middle of
    // the cell. At a zoom of 8 the point would be (38, 46).
    const QPoint cell(10 + 3 * z + z / 2, 10 + 4 * z + z / 2);
    QTest::mouseClick(face, Qt::LeftButton, {}, cell);
    QTest::qWait(0);
    BitModel now = whole(document.Layer(0));
    document.MakeEngineLayerCurrent(0);
    EXPECT_EQ(now.at(uint32_t(x), uint32_t(y)), 0);
    // The neighbour to the right must stay black, so the click may not spill over to it.
    EXPECT_EQ(now.at(uint32_t(x + 1), uint32_t(y)), 1);
    EXPECT_FALSE(model->CellBlack(3, 4));

    QToolButton* undo = nullptr;
    for (QToolButton* b : face->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Undo"))
            undo = b;
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    QTest::qWait(0);
    now = whole(document.Layer(0));
    document.MakeEngineLayerCurrent(0);
    EXPECT_EQ(now.at(uint32_t(x), uint32_t(y)), 1);
    // The click was the only edit, so one undo leaves the button nothing to take back.
    EXPECT_FALSE(undo->isEnabled());

    auto* slider = face->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    // The slider's value is a position and not the zoom itself: position 0 stands for zoom 1.
    slider->setValue(0);
    EXPECT_EQ(model->Zoom(), 1);
    bool labelled = false;
    for (QLabel* label : face->findChildren<QLabel*>())
        labelled = labelled || label->text() == QString::fromUtf16(u"1倍");
    EXPECT_TRUE(labelled);

    QPushButton* finish = nullptr;
    for (QPushButton* b : face->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf16(u"終了"))
            finish = b;
    ASSERT_NE(finish, nullptr);
    QTest::mouseClick(finish, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_NE(document.Operations().CurrentOperation(), uint32_t{ID_EDIT_RS_ERASE});
    // The zoom last used in the editor is kept in the document's eraser settings after the eraser
    // ends.
    EXPECT_EQ(document.eraser.zoom, 1);
    // The editor's own undo had already restored the pixel, so ending the eraser must leave no
    // record in the document's undo list.
    EXPECT_EQ(document.UndoManager().RecordCount(), 0); // the run changed nothing
}

} // namespace
