// The Qt faces of the measuring results, offscreen and shown by the
// program's host: the texts the model worked out in their read-only
// fields beside the units, OK leaving the clipboard alone, and Esc or the
// "クリップボード" button putting the texts on the Qt clipboard.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_calc.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/math_constants.h"
#include "platform/qt_ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

QString field(QWidget& dialog, const char* name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!edit)
        return QStringLiteral("<none>");
    EXPECT_TRUE(edit->isReadOnly()) << name;
    return edit->text();
}

// The unit label's object name is the field's name with "Unit" added: "value" leads to
// "valueUnit", "area" to "areaUnit".
QString unit(QWidget& dialog, const char* name)
{
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral("Unit"));
    return label ? label->text() : QStringLiteral("<none>");
}

// The match is on the exact caption within the dialog's button box. Null means no box or no such
// caption, so callers assert before they click.
QAbstractButton* button(QWidget& dialog, const QString& text)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box)
        return nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

class CalcFacesTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        // The replaced services are kept for TearDown: qtUi is a member of the fixture, so it must
        // be uninstalled before the fixture is destroyed.
        previousUi = installUiServices(&qtUi);
        // A marker that no result equals: finding it afterwards proves that nothing was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override { (void)installUiServices(previousUi); }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
};

} // namespace

// 25.4 mm in inch: "1.000000"; OK closes and copies nothing, Esc copies.
TEST_F(CalcFacesTest, LengthFaceCopiesOnEscOnly)
{
    CDlgCalcLength model(u"2点間距離", 25.4, {kUnitInch, 1, 200});
    QString caption, value, shownUnit, label;
    // The answer is set up before host.Show, which returns only once the dialog has ended. The
    // locals captured by reference are therefore filled by the time they are compared.
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        value = field(*dialog, "value");
        shownUnit = unit(*dialog, "value");
        // The caption label is recognised by its closing "=", which the unit label lacks.
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->text().endsWith(QStringLiteral("=")))
                label = l->text();
        QAbstractButton* ok = button(*dialog, QStringLiteral("OK"));
        // A failed assertion here leaves only the lambda, which keeps the click off a null
        // pointer.
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QStringLiteral("2点間距離計測結果"));
    EXPECT_EQ(label, QStringLiteral("2点間距離="));
    EXPECT_EQ(value, QStringLiteral("1.000000"));
    EXPECT_EQ(shownUnit, QStringLiteral("inch"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // The same model is shown a second time, so the clipboard still holds the marker until Esc
    // replaces it.
    WhenShown([&](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    ASSERT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1.000000"));
}

TEST_F(CalcFacesTest, AngleFaceCopiesWithItsButton)
{
    // The model takes radians and shows degrees: π/2 becomes 90.
    CDlgCalcAngle model(kPi / 2);
    QString caption, value, shownUnit;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        value = field(*dialog, "value");
        shownUnit = unit(*dialog, "value");
        QAbstractButton* copy = button(*dialog, QStringLiteral("クリップボード"));
        ASSERT_NE(copy, nullptr);
        copy->click();
    });
    // The copying button ends the dialog with the same result as Esc, not with kIdOk.
    ASSERT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(caption, QStringLiteral("3点角度計測結果"));
    EXPECT_EQ(value, QStringLiteral("90.000000"));
    EXPECT_EQ(shownUnit, QStringLiteral("DEG"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("90.000000"));
}

// 100 mm² in cm shows 1.000000 c㎡; the clipboard takes the three lines.
TEST_F(CalcFacesTest, AreaFaceShowsAndCopiesItsThreeValues)
{
    // Lengths divide by 10 and the area by 10 × 10: 40 mm gives 4 cm, 30 mm gives 3 cm.
    CDlgCalcArea model(100, 40, 30, {kUnitCm, 1, 200});
    QString caption, area, perimeter, distance, areaUnit, lengthUnit;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        area = field(*dialog, "area");
        perimeter = field(*dialog, "perimeter");
        distance = field(*dialog, "distance");
        areaUnit = unit(*dialog, "area");
        lengthUnit = unit(*dialog, "distance");
        QAbstractButton* copy = button(*dialog, QStringLiteral("クリップボード"));
        ASSERT_NE(copy, nullptr);
        copy->click();
    });
    ASSERT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(caption, QStringLiteral("面積・周長計測結果"));
    EXPECT_EQ(area, QStringLiteral("1.000000"));
    EXPECT_EQ(perimeter, QStringLiteral("4.000000"));
    EXPECT_EQ(distance, QStringLiteral("3.000000"));
    EXPECT_EQ(areaUnit, QStringLiteral("c㎡"));
    EXPECT_EQ(lengthUnit, QStringLiteral("cm"));
    // The order is area, perimeter, distance, with CR LF between the values, none after the last,
    // and no units.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("1.000000\r\n4.000000\r\n3.000000"));
}
