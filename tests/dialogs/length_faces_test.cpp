// The Qt faces of the array, corner, grid-spacing and layer dialogs,
// offscreen and shown by the program's host: what is typed reaches the
// model, a refusal keeps the face open, and the layer box answers with
// the layer chosen.
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_combo.h"
#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_ang_pros.h"
#include "dialogs/model/dlg_copy_array.h"
#include "dialogs/model/dlg_distance.h"
#include "dialogs/model/dlg_set_layer.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

class LengthFacesTest : public DialogFaceTest {
protected:
    void SetUp() override { headlessUi().reset(); }
    void TearDown() override { headlessUi().reset(); }
};

} // namespace

// At scale 1/2 in unit mm the 10 mm spacing shows 20; typed counts and a
// spacing of 30 come back as 15 mm.
TEST_F(LengthFacesTest, CopyArrayFace)
{
    DisplayConversion k;
    k.ratio = 0.5;
    CDlgCopyArray model(k, 1, 1, 10, 10);
    QString loaded, unit;
    WhenShown([&](QWidget* dialog) {
        loaded = FieldText(*dialog, "spacingX");
        unit = dialog->findChild<QLabel*>(QStringLiteral("spacingXUnit"))->text();
        TypeInto(*dialog, "columns", QStringLiteral("3"));
        TypeInto(*dialog, "rows", QStringLiteral("2"));
        TypeInto(*dialog, "spacingY", QStringLiteral("30"));
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(loaded, QStringLiteral("20"));
    EXPECT_EQ(unit, QStringLiteral("mm"));
    EXPECT_EQ(model.columns, 3);
    EXPECT_EQ(model.rows, 2);
    EXPECT_DOUBLE_EQ(model.spacingXMm, 10);
    EXPECT_DOUBLE_EQ(model.spacingYMm, 15);
}

// 5 mm shows 0.19685 in unit inch; the chamfer radio sets the mode.
TEST_F(LengthFacesTest, AngProsFace)
{
    CDlgAngPros model(0, 5.0, 3, 1, 0);
    QString loaded;
    WhenShown([&](QWidget* dialog) {
        loaded = FieldText(*dialog, "length");
        auto* modes = dialog->findChild<QButtonGroup*>(QStringLiteral("mode"));
        ASSERT_NE(modes, nullptr);
        EXPECT_TRUE(modes->button(0)->isChecked());
        auto* method = dialog->findChild<QGroupBox*>();
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->title(), QStringLiteral("処理方法"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("了解(&O)"));
        EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル(&C)"));
        modes->button(1)->click();
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(loaded, QStringLiteral("0.19685"));
    EXPECT_EQ(model.mode, 1);
}

// X = 0 is refused with the message and the face stays; 10 and 10 close
// it.
TEST_F(LengthFacesTest, DistanceFace)
{
    CDlgDistance model(100, 100);
    bool stayedOpen = false;
    WhenShown([&](QWidget* dialog) {
        TypeInto(*dialog, "gridX", QStringLiteral("0"));
        PressOk(*dialog);
        stayedOpen = QApplication::activeModalWidget() == dialog && dialog->isVisible();
        TypeInto(*dialog, "gridX", QStringLiteral("10"));
        TypeInto(*dialog, "gridY", QStringLiteral("10"));
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, u"正の整数を入力して下さい。");
    EXPECT_EQ(model.gridX, 10u);
    EXPECT_EQ(model.gridY, 10u);
}

// The copy command's face is captioned "レイヤコピー" and opens on the
// layer given; the layer chosen in the box is the answer.
TEST_F(LengthFacesTest, SetLayerFace)
{
    CDlgSetLayer model({{u"LAYER1", 1}, {u"LAYER2", 2}, {u"LAYER3", 3}}, 1, 1);
    QString caption;
    int32_t opened = -1;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        auto* box = dialog->findChild<QtComboBox*>(QStringLiteral("layer"));
        ASSERT_NE(box, nullptr);
        opened = box->currentIndex();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QStringLiteral("レイヤコピー"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(model.layer, 2);
}
