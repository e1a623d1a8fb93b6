// The Qt face of the DXF append's re-settings, offscreen and shown by the
// program's host: the layer field opened by its check, Enter taking the
// fields and moving on, the values typed reaching the model, and
// "ファイルを開く" ending it with its own answer.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_resetting_dxf.h"
#include "dialogs/qt_dialog_host.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

class ResettingDxfFaceTest : public DialogFaceTest {
protected:
    // The test calls the model's DoModal instead of the host's Show, so the fixture's host has to
    // be the installed one.
    void SetUp() override { previousHost_ = installDialogHost(&host); }
    // Done while the fixture's host is still alive, so the installed pointer does not outlast it.
    void TearDown() override { installDialogHost(previousHost_); }

private:
    DialogHost* previousHost_ = nullptr;
};

TEST_F(ResettingDxfFaceTest, TheLayerCheckOpensTheLayerAndTheFileButtonEnds)
{
    // The same fields are filled on both passes; what differs is the button that ends the dialog
    // and the code it gives.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open file" : "OK");
        CDlgResettingDXF model(0, 1, false, false, 1, true);
        QString caption;
        bool layerBefore = true, layerAfter = false, enterMovedOn = false, enterTook = false;
        WhenShown([&](QWidget* dialog) {
            dialog->activateWindow();
            // The focus check further down goes through QApplication, which reports no focus
            // widget until a window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            caption = dialog->windowTitle();
            auto* layer = dialog->findChild<QLineEdit*>(QStringLiteral("layer"));
            layerBefore = layer->isEnabled();
            // The layer field is disabled until this click, so the check must come before the
            // typing.
            dialog->findChild<QCheckBox*>(QStringLiteral("layerGiven"))->click();
            layerAfter = layer->isEnabled();
            // Evaluated as an expression, so the model ends with layer 12.
            TypeInto(*dialog, "layer", QStringLiteral("2*6"));
            TypeInto(*dialog, "rotation", QStringLiteral("90"));
            auto* rotation = dialog->findChild<QLineEdit*>(QStringLiteral("rotation"));
            QTest::keyClick(rotation, Qt::Key_Return);
            // Return in the rotation field moves the focus on to the scale field instead of ending
            // the dialog.
            enterMovedOn = QApplication::focusWidget() ==
                           dialog->findChild<QLineEdit*>(QStringLiteral("scale"));
            // Read from the model while the dialog is still open and before a button is pressed,
            // so the 90 can have come from nothing but the Return key.
            enterTook = model.rotation == 90;
            TypeInto(*dialog, "scale", QStringLiteral("0.5"));
            if (open)
                dialog->findChild<QPushButton*>(QStringLiteral("openFile"))->click();
            else
                ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
        });
        EXPECT_EQ(model.DoModal(), open ? CDlgResettingDXF::kOpenFile : kIdOk);
        EXPECT_EQ(caption, QString::fromUtf16(u"DXF/DWG追加パラメータ再設定"));
        EXPECT_TRUE(enterMovedOn);
        EXPECT_TRUE(enterTook);
        EXPECT_FALSE(layerBefore);
        EXPECT_TRUE(layerAfter);
        // These hold on both passes: the file button hands over the typed values just as OK does.
        EXPECT_TRUE(model.layerGiven);
        EXPECT_EQ(model.layer, 12);
        EXPECT_EQ(model.rotation, 90);
        EXPECT_EQ(model.scale, 0.5);
    }
}

} // namespace
