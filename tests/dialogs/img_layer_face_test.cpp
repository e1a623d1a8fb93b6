// The image layer dialog's face through the program's host, offscreen:
// twelve layers page by the scroll bar, a check hides its layer, the list
// refuses a name of 41 characters in its cell and keeps the row's name,
// and Cancel gives the interpreter's layer back.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_img_layer.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/ui.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Stands in for the program behind the dialog and records what the model asks of it. A layer made
// current is stored as 100 + layer, so layer 5 would give 105 and cannot be mistaken for the
// opening value 5. Once a layer has been made current, only a restore with 5 brings that value
// back.
class Site : public ImgLayerSite {
public:
    int32_t current = 5;
    int thumbnails = 0;
    uint32_t CurrentOperation() const override { return 0; }
    int32_t CurrentRasterLayer() const override { return current; }
    void MakeRasterLayerCurrent(int32_t layer) override { current = 100 + layer; }
    void RestoreRasterLayer(int32_t rasterLayer) override { current = rasterLayer; }
    void DrawThumbnail(DeviceContext& dc, const DcRect& rect, int32_t) override
    {
        ++thumbnails;
        Brush black;
        (void)dc.fillRect(rect, black);
    }
};

} // namespace

TEST(ImgLayerFace, PagesChecksAndTheListsNameLimit)
{
    (void)TestApplication();
    // With this installed, the message for the refused name is recorded and can be counted at the
    // end.
    HeadlessUi messages;
    UiServices* previousUi = installUiServices(&messages);
    // The remembered view outlives the dialog, so it is saved here and put back at the end.
    // Setting it to the image list makes the test start there whatever ran before.
    const CDlgImgLayer::View savedView = CDlgImgLayer::RememberedView();
    CDlgImgLayer::RememberedView() = CDlgImgLayer::View::ImageList;
    QWidget parent;
    QtDialogHost host(&parent);
    Site site;
    std::vector<ImgLayerEntry> layers;
    // The names run from "La" to "Ll", so row 2 is "Lc".
    for (int i = 0; i < 12; ++i)
        layers.push_back({1, 0, u"L" + std::u16string(1, char16_t(u'a' + i)), false});
    CDlgImgLayer model(layers, 1, &site);

    onDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("レイヤ設定"));
        auto* pages = dialog.findChild<QScrollBar*>(QStringLiteral("pages"));
        ASSERT_NE(pages, nullptr);
        EXPECT_TRUE(pages->isEnabled());
        // The scroll value is the first row shown. With twelve layers it stops at 8, and one step
        // moves it by 4.
        EXPECT_EQ(pages->maximum(), 8);
        pages->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(model.FirstRow(), 4);
        // Row controls are numbered from 0 on the page: first row 4 plus 3 is item 7, captioned 8
        // because captions count from 1.
        auto* show = dialog.findChild<QCheckBox*>(QStringLiteral("show.3"));
        EXPECT_EQ(show->text(), QStringLiteral("表示(8)"));
        show->click();
        EXPECT_EQ(model.Items()[7].visible, 0);
        pages->triggerAction(QAbstractSlider::SliderToMaximum);
        // From first row 8, control 4 would stand for item 12, past the last item 11, so it must
        // be hidden.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("thumb.4"))->isVisible());

        dialog.findChild<QRadioButton*>()->click(); // the name list
        auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("layerList"));
        ASSERT_TRUE(list->isVisible());
        // The check taken off in the image view has to show in the name list too, because both
        // views present the same items.
        EXPECT_EQ(list->item(7, 1)->checkState(), Qt::Unchecked);
        list->item(2, 3)->setText(QString(41, QLatin1Char('x')));
        // Events are processed before the cell is read, so that a refusal handled through the
        // event loop has put the old name back.
        QTest::qWait(0);
        EXPECT_EQ(list->item(2, 3)->text(), QStringLiteral("Lc")) << "the row keeps its name";
        // Forty characters is the longest name accepted, so this one must reach the model without
        // a message.
        list->item(2, 3)->setText(QString(40, QLatin1Char('y')));
        QTest::qWait(0);
        EXPECT_EQ(model.Items()[2].name, std::u16string(40, u'y'));
        auto* box = dialog.findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::RejectRole)
                button->click();
    });
    EXPECT_EQ(host.Show(model), kIdCancel);
    // Exactly one message proves that only the name of 41 characters was refused.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, u"レイヤ名の文字数は半角40文字以内にしてください");
    EXPECT_EQ(site.current, 5) << "the interpreter's layer of the opening";
    EXPECT_GT(site.thumbnails, 0);
    CDlgImgLayer::RememberedView() = savedView;
    installUiServices(previousUi);
}
