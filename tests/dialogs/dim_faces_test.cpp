// The Qt faces of the dimension line settings, the dimension element
// environment and the dimension style dialog, offscreen and shown by the
// program's host: captions, what the fields start with, a typed value and
// a chosen combo item reaching the model, the save button's end code, the
// preview following the style chosen, and the style dialog's undecided
// and disabled rows.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_dim_style.h"
#include "dialogs/model/dlg_op_ann_dim.h"
#include "dialogs/model/dlg_op_def_dim.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

class DimFaces : public DialogFaceTest {
protected:
    void SetUp() override
    {
        headlessUi().reset();
        ResetOptionValues();
    }
    void TearDown() override
    {
        headlessUi().reset();
        ResetOptionValues();
    }
};

QString textOf(QWidget& dialog, const char* field)
{
    auto* edit = dialog.findChild<JxLineEdit*>(QString::fromLatin1(field));
    return edit ? edit->text() : QStringLiteral("<none>");
}

QComboBox* comboOf(QWidget& dialog, const char* field)
{
    return dialog.findChild<QComboBox*>(QString::fromLatin1(field));
}

} // namespace

// The span shows the option's 10; 12 typed and "外寸" chosen, "保存(&S)"
// ends with its code and the model holds both.
TEST_F(DimFaces, AnnDimTypedValuesAndSave)
{
    CDlgOpAnnDim model(Options(), {u"Arial"});
    QString title, span, termDir;
    WhenShown([&](QWidget* dialog) {
        title = dialog->windowTitle();
        span = textOf(*dialog, "span");
        QComboBox* direction = comboOf(*dialog, "termDir");
        ASSERT_NE(direction, nullptr);
        termDir = direction->currentText();
        TypeInto(*dialog, "span", QStringLiteral("12"));
        direction->setCurrentIndex(2);
        dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    });
    EXPECT_EQ(host.Show(model), CDlgOpAnnDim::kSaveCode);
    EXPECT_EQ(title, QStringLiteral("寸法線設定"));
    EXPECT_EQ(span, QStringLiteral("10"));
    EXPECT_EQ(termDir, QStringLiteral("自動判定"));
    EXPECT_EQ(model.span, 12);
    EXPECT_EQ(model.termDir, 2);
}

// Choosing "累進" MOD2 shows the sixth picture, a normal style afterwards
// that style's picture; Cancel ends it.
TEST_F(DimFaces, DefDimPreviewFollowsTheCombos)
{
    CDlgOpDefDim model(Options(), [](int32_t index) {
        return DialogPicture(10, 10, 0x102030u * uint32_t(index + 1));
    });
    QString title;
    int afterProgressive = -1, afterNormal = -1;
    QRgb shown = 0;
    WhenShown([&](QWidget* dialog) {
        title = dialog->windowTitle();
        comboOf(*dialog, "progressive")->setCurrentIndex(0);
        comboOf(*dialog, "progressive")->setCurrentIndex(1);
        afterProgressive = model.PreviewIndex();
        comboOf(*dialog, "normal")->setCurrentIndex(3);
        afterNormal = model.PreviewIndex();
        auto* frame = dialog->findChild<QLabel*>(QStringLiteral("preview"));
        ASSERT_NE(frame, nullptr);
        shown = frame->pixmap().toImage().pixel(5, 5);
        ButtonOf(*dialog, QDialogButtonBox::RejectRole)->click();
    });
    EXPECT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(title, QStringLiteral("寸法要素の環境設定"));
    EXPECT_EQ(afterProgressive, 5);
    EXPECT_EQ(afterNormal, 3);
    EXPECT_EQ(shown & 0xFFFFFFu, 0x102030u * 4u);
}

// Two dimensions that differ in the overshoot: the edit starts empty and,
// left alone, stays undecided after OK; a row that does not apply is
// disabled; the row labels follow the orientation; a chosen terminator
// is written back.
TEST_F(DimFaces, StyleUndecidedAndDisabledRows)
{
    DimStyleRecord attr{};
    attr.dExtGap = 1.5;
    attr.dOvershoot = 2;
    attr.nTerm1 = 1;
    CMxFont text{};
    text.m_dHeight = 5;
    DimStyleMask attrMask{};
    attrMask[DimMask::kOvershoot] = kMaskDiffers;
    attrMask[DimMask::kTermSize] = kMaskNotApplicable;
    DimFontMask textMask{};
    CDlgDimStyle model({u"Arial", u"Courier"});
    model.SetStyle(attr, text, attrMask, textMask);
    model.orientation = 0x22;
    QString title, overshoot, dimDist, label1;
    bool termLenEnabled = true;
    WhenShown([&](QWidget* dialog) {
        title = dialog->windowTitle();
        overshoot = textOf(*dialog, "overshoot");
        dimDist = textOf(*dialog, "dimDist");
        termLenEnabled = dialog->findChild<JxLineEdit*>(QStringLiteral("termLen"))->isEnabled();
        label1 = dialog->findChild<QLabel*>(QStringLiteral("label1"))->text();
        comboOf(*dialog, "term1")->setCurrentIndex(3);
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    EXPECT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(title, QStringLiteral("寸法スタイル"));
    EXPECT_EQ(overshoot, QString());
    EXPECT_EQ(dimDist, QStringLiteral("1.5"));
    EXPECT_FALSE(termLenEnabled);
    EXPECT_EQ(label1, QStringLiteral("上端末記号(&1)："));
    EXPECT_EQ(model.attrMask[DimMask::kOvershoot], kMaskDiffers);
    EXPECT_EQ(model.attr.dOvershoot, 2);
    EXPECT_EQ(model.attr.nTerm1, 3);
    EXPECT_EQ(model.attrMask[DimMask::kTerm1], kMaskSelected);
    EXPECT_EQ(model.attrMask[DimMask::kExtGap], kMaskSelected);
}
