// The Qt faces of the rectangle and cloud dialogs, offscreen and shown by
// the program's host: the captions, units and buttons, what is typed
// reaching the model, and the rectangle's face staying open for a side
// without length.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_input_rect.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/option_values.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class InputRectFacesTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        headlessUi().reset();
        CloudReverseMode() = 0;
        // The rectangle face keeps its position in the settings: a folder
        // of the test's own.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setSettingsFolder(folder);
    }
    void TearDown() override
    {
        headlessUi().reset();
        CloudReverseMode() = 0;
        ResetOptionValues();
        setSettingsFolder({});
        std::filesystem::remove_all(folder);
    }

    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "input_rect_faces_settings";
};

} // namespace

// In unit pixel at 200 dpi the 5 mm pitch shows 39.37008 whatever the
// scale; the reverse box ticked comes back set.
TEST_F(InputRectFacesTest, CloudFace)
{
    Options().DisplayUnit = 4;
    Options().DefaultDpi = 200;
    CDlgInputPitch model(0.5);
    model.SetPitch(5);
    QString caption, loaded, unit, ok, cancel;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        loaded = FieldText(*dialog, "pitch");
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("pixel"))
                unit = label->text();
        QAbstractButton* accept = ButtonOf(*dialog, QDialogButtonBox::AcceptRole);
        QAbstractButton* reject = ButtonOf(*dialog, QDialogButtonBox::RejectRole);
        ASSERT_TRUE(accept && reject);
        ok = accept->text();
        cancel = reject->text();
        auto* reverse = dialog->findChild<QCheckBox*>(QStringLiteral("reverse"));
        ASSERT_NE(reverse, nullptr);
        EXPECT_EQ(reverse->text(), QStringLiteral("反転モード"));
        reverse->click();
        accept->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QStringLiteral("雲マーク－パラメータ"));
    EXPECT_EQ(loaded, QStringLiteral("39.37008"));
    EXPECT_EQ(unit, QStringLiteral("pixel"));
    EXPECT_EQ(ok, QStringLiteral("OK"));
    EXPECT_EQ(cancel, QStringLiteral("キャンセル"));
    EXPECT_EQ(model.reverse, 1);
    EXPECT_EQ(CloudReverseMode(), 1);
}

// A width of 0 keeps the face open without a message; 5 closes it.
TEST_F(InputRectFacesTest, RectangleFaceStaysOpenForNoWidth)
{
    CDlgInputRectWH model;
    model.width = 100;
    model.height = 50;
    QString caption;
    bool stayedOpen = false;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        TypeInto(*dialog, "width", QStringLiteral("0"));
        QAbstractButton* accept = ButtonOf(*dialog, QDialogButtonBox::AcceptRole);
        ASSERT_NE(accept, nullptr);
        accept->click();
        stayedOpen = QApplication::activeModalWidget() == dialog && dialog->isVisible();
        TypeInto(*dialog, "width", QStringLiteral("5"));
        dialog->findChild<QCheckBox*>(QStringLiteral("lowerLeft"))->click();
        accept->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QStringLiteral("矩形"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(headlessUi().messages().empty());
    EXPECT_DOUBLE_EQ(model.width, 5);
    EXPECT_DOUBLE_EQ(model.height, 50);
    EXPECT_EQ(model.lowerLeft, 1);
}
