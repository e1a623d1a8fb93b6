// The Qt faces of the dimension value editors, the balloon and marker
// text dialog and the shape-line settings dialog, offscreen and shown by
// the program's host: what the user clicks and types reaches the model.
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_dim_text.h"
#include "dialogs/model/dlg_ed_dim_txt.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/dlg_op_dimn.h"
#include "dialogs/model/text_settings.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/ck_profile_tm_option.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"
#include "tests/support/scratch_folder.h"

namespace {

class DimTextFacesTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        ResetTextSettings();
        headlessUi().reset();
        previousHost_ = installDialogHost(&host);
        CDlgDimText::LastSelectionStart() = CDlgDimText::LastSelectionEnd() = -1;
    }
    void TearDown() override
    {
        installDialogHost(previousHost_);
        headlessUi().reset();
        ResetTextSettings();
    }
    std::filesystem::path Ini() const { return dir.path() / "TessmarlineLT.INI"; }

    ScratchFolder dir;

private:
    DialogHost* previousHost_ = nullptr;
};

template <class T>
T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

// "φ" replaces the selected "R", the tolerance composer appends to the
// caret, Enter on the history entry takes it, and OK stores the text.
TEST_F(DimTextFacesTest, ValueEditorFace)
{
    ASSERT_TRUE(CkProfileTmOption(Ini()).WriteTextStack({u"C5"}));
    CDlgEdDimTxt model(u"R20", Ini());
    QString afterInsert, afterTolerance, afterPick, caption;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        auto* value = child<QLineEdit>(*dialog, "value");
        ASSERT_NE(value, nullptr);
        value->setSelection(0, 1);
        child<QPushButton>(*dialog, "diameter")->click();
        afterInsert = value->text();
        child<QLineEdit>(*dialog, "tolUpper")->setText(QStringLiteral("0.1"));
        child<QLineEdit>(*dialog, "tolLower")->setText(QStringLiteral("-0.1"));
        value->setCursorPosition(int(value->text().size()));
        child<QPushButton>(*dialog, "tolerance")->click();
        afterTolerance = value->text();
        auto* list = child<QListWidget>(*dialog, "historyList");
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        afterPick = value->text();
        value->setText(QStringLiteral("φ30"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QStringLiteral("寸法値編集"));
    EXPECT_EQ(afterInsert, QStringLiteral("φ20"));
    EXPECT_EQ(afterTolerance, QStringLiteral("φ20±0.1"));
    EXPECT_EQ(afterPick, QStringLiteral("C5"));
    EXPECT_EQ(model.value, u"φ30");
    std::vector<std::u16string> stored;
    CkProfileTmOption(Ini()).ReadTextStack(stored);
    EXPECT_EQ(stored, (std::vector<std::u16string>{u"C5", u"φ30"}));
}

// The tolerance button waits for a use mark; marking the upper value
// normalises it; the decimals typed come back as changed.
TEST_F(DimTextFacesTest, ValueTextFace)
{
    CDlgDimText model(Ini());
    model.workingText = u"20";
    model.decimals.value = 1;
    model.Start();
    bool enabledBefore = true, enabledAfter = false;
    QString upperShown, valueShown;
    WhenShown([&](QWidget* dialog) {
        auto* tolerance = child<QPushButton>(*dialog, "tolerance");
        enabledBefore = tolerance->isEnabled();
        child<QLineEdit>(*dialog, "upper")->setText(QStringLiteral("+00.2"));
        child<QCheckBox>(*dialog, "useUpper")->click();
        enabledAfter = tolerance->isEnabled();
        upperShown = child<QLineEdit>(*dialog, "upper")->text();
        tolerance->click();
        valueShown = child<QLineEdit>(*dialog, "value")->text();
        child<QSpinBox>(*dialog, "decimals")->setValue(3);
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_FALSE(enabledBefore);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(upperShown, QStringLiteral("+0.2"));
    EXPECT_EQ(valueShown, QString::fromUtf16(u"20\uE082＋0.2\uE086"));
    EXPECT_EQ(model.resultText, u"20\uE082＋0.2\uE086");
    EXPECT_TRUE(model.decimals.changed);
    EXPECT_EQ(model.decimals.value, 3);
}

// "寸法数値(&C)：" is a numeric edit: it starts at the tolerance default in
// its short form, and a typed expression is taken as its value.
TEST_F(DimTextFacesTest, DimensionNumberShowsItsShortFormAndTakesExpressions)
{
    CDlgDimText model(Ini());
    model.workingText = u"80.000";
    model.Start();
    QString shown;
    WhenShown([&](QWidget* dialog) {
        auto* number = child<QLineEdit>(*dialog, "number");
        ASSERT_NE(number, nullptr);
        shown = number->text();
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("40*2"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(shown, QStringLiteral("0"));
    EXPECT_EQ(model.number, 80);
}

// "連続(&U)：" with the letter type enables the letter fields only; the
// run starts at the letter typed.
TEST_F(DimTextFacesTest, MakerTextFace)
{
    CDlgMakerTextNew model(CDlgMakerTextNew::kMarkerKind);
    bool letterBefore = true, letterAfter = false, numberAfter = true;
    QString caption;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        letterBefore = child<QLineEdit>(*dialog, "letterStart")->isEnabled();
        child<QRadioButton>(*dialog, "mode_1")->click();
        child<QRadioButton>(*dialog, "labelType_1")->click();
        letterAfter = child<QLineEdit>(*dialog, "letterStart")->isEnabled();
        numberAfter = child<QSpinBox>(*dialog, "numberStart")->isEnabled();
        child<QLineEdit>(*dialog, "letterStart")->setText(QStringLiteral("B"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QStringLiteral("マーカー入力"));
    EXPECT_FALSE(letterBefore);
    EXPECT_TRUE(letterAfter);
    EXPECT_FALSE(numberAfter);
    BalloonSequence run;
    EXPECT_EQ(StartSequence(model, run), u"B");
    EXPECT_EQ(AdvanceSequence(run), u"C");
}

// The shape-line face shows the values, hides "保存(&S)" and hands back
// the typed ones with OK.
TEST_F(DimTextFacesTest, ShapeLineFace)
{
    CDlgOpDimn model(DimLineSettings{}, Ini(), 200);
    QString shownMark;
    bool saveVisible = true;
    WhenShown([&](QWidget* dialog) {
        shownMark = child<QLineEdit>(*dialog, "markSize")->text();
        saveVisible = child<QPushButton>(*dialog, "save")->isVisible();
        child<QRadioButton>(*dialog, "termStyle_1")->click();
        TypeInto(*dialog, "slashAngle", QStringLiteral("45"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(shownMark, QStringLiteral("10"));
    EXPECT_FALSE(saveVisible);
    EXPECT_EQ(model.values.termStyle, 1);
    EXPECT_EQ(model.values.slashAngle, 45);
}

} // namespace
