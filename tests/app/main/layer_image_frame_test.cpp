// The layer image command through the real main frame, offscreen, with the
// program's operations and the dialog's Qt face: the Layer menu's item
// opens "レイヤ設定", clicks hide every layer but a new active one and a
// name is typed; OK makes it one undo step, and Undo from the Edit menu
// gives the layers back.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "dialogs/model/dlg_img_layer.h"
#include "dialogs/qt_dialog_host.h"
#include "document/undo_mgr.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class LayerImageFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        savedView = CDlgImgLayer::RememberedView();
        CDlgImgLayer::RememberedView() = CDlgImgLayer::View::ImageList;
        ProgramFrameFixture::SetUp();
        dialogs = std::make_unique<QtDialogHost>(mainFrame.get());
        previousHost = installDialogHost(dialogs.get());
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        dialogs.reset();
        ProgramFrameFixture::TearDown();
        CDlgImgLayer::RememberedView() = savedView;
    }

    std::unique_ptr<QtDialogHost> dialogs;
    DialogHost* previousHost = nullptr;
    CDlgImgLayer::View savedView = CDlgImgLayer::View::ImageList;
};

} // namespace

TEST_F(LayerImageFrameTest, TheLayerMenuOpensTheDialogAndOkIsOneUndoStep)
{
    auto owned = std::make_unique<CFsDoc>();
    build(*owned, 400, 300);
    owned->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(owned));
    ASSERT_NE(window, nullptr);
    CFsDoc& doc = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_LAYER_IMAGE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("レイヤイメージ(&I)..."));
    ASSERT_TRUE(item->isEnabled());

    bool answered = false;
    onDialog([&](QDialog& dialog) {
        answered = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("レイヤ設定"));
        // The second thumbnail makes layer 2 active; "全非表示" hides the rest.
        auto* thumb = dialog.findChild<QPushButton*>(QStringLiteral("thumb.1"));
        ASSERT_NE(thumb, nullptr);
        ASSERT_TRUE(thumb->isVisible());
        QTest::mouseClick(thumb, Qt::LeftButton);
        EXPECT_TRUE(thumb->isChecked()) << "drawn pressed in: the active layer";
        auto* number = dialog.findChild<QLineEdit*>(QStringLiteral("number"));
        EXPECT_EQ(number->text(), QStringLiteral("2"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("hideAll")),
                          Qt::LeftButton);
        auto* show1 = dialog.findChild<QCheckBox*>(QStringLiteral("show.1"));
        auto* show2 = dialog.findChild<QCheckBox*>(QStringLiteral("show.2"));
        EXPECT_TRUE(show1->isChecked());
        EXPECT_FALSE(show2->isChecked());
        EXPECT_EQ(show2->text(), QStringLiteral("表示(3)"));
        // The active layer's name, typed and left with Enter.
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("name"));
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("roads"));
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << "Enter does not end the dialog";
        // The name list shows what the image list changed.
        QTest::mouseClick(dialog.findChild<QRadioButton*>(), Qt::LeftButton);
        auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("layerList"));
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(list->item(1, 3)->text(), QStringLiteral("roads"));
        EXPECT_EQ(list->item(1, 0)->checkState(), Qt::Checked);
        EXPECT_EQ(list->item(2, 1)->checkState(), Qt::Unchecked);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(button, Qt::LeftButton);
    });
    item->trigger();
    QTest::qWait(0);
    ASSERT_TRUE(answered);

    EXPECT_EQ(doc.activeLayer, 1);
    EXPECT_EQ(std::u16string(doc.Layer(1).name), u"roads");
    EXPECT_EQ(doc.Layer(0).visible, 0);
    EXPECT_EQ(doc.Layer(1).visible, 1);
    EXPECT_EQ(doc.Layer(254).visible, 0);
    ASSERT_EQ(doc.UndoManager().RecordCount(), 1);

    QAction* undo = ShownMenuItem(ID_EDIT_UNDO);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(doc.activeLayer, 0);
    EXPECT_EQ(std::u16string(doc.Layer(1).name), u"LAYER2");
    for (int32_t i = 0; i < doc.layerCount; ++i)
        ASSERT_EQ(doc.Layer(i).visible, 1) << i;
}
