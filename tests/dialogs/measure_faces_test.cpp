// The Qt faces of the scale and coordinate-management dialogs, offscreen
// and shown by the program's host: each opens with its model's values,
// its own buttons end it with their codes, and the hidden controls stay
// hidden.
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_measure.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

void press(QWidget& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// Replaces the field's text by typing.
QString shown(QWidget& dialog, const char* field)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
    return edit ? edit->text() : QStringLiteral("<none>");
}

CoordinateValues someValues()
{
    CoordinateValues v;
    v.numerator = 1;
    v.denominator = 500;
    v.unit = 3;
    v.offsetX = -12;
    v.offsetY = 34;
    v.originX = 5;
    v.originY = 6;
    return v;
}

class MeasureFacesTest : public DialogFaceTest {
protected:
    void SetUp() override { headlessUi().reset(); }
    void TearDown() override { headlessUi().reset(); }
};

} // namespace

// The measured length shows with its unit and is offered as the real
// length; the length typed is the answer.
TEST_F(MeasureFacesTest, Measure2PFace)
{
    CDlgMeasure2P model(10, 0);
    QString caption, measured, offered, unit;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        measured = shown(*dialog, "measured");
        offered = shown(*dialog, "real");
        unit = dialog->findChild<QLabel*>(QStringLiteral("unit"))->text();
        TypeInto(*dialog, "real", QStringLiteral("1000"));
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QStringLiteral("尺度の設定"));
    EXPECT_EQ(measured, QStringLiteral("10.000000 mm"));
    EXPECT_EQ(offered, QStringLiteral("10"));
    EXPECT_EQ(unit, QStringLiteral("mm"));
    EXPECT_EQ(model.real, 1000);
}

// In inches the measured length and the unit label follow the display
// unit: 50.8 mm shows as 2 inch (at 25.399999 mm an inch, to 6 decimals).
TEST_F(MeasureFacesTest, Measure2PFaceSpeaksTheDisplayUnit)
{
    ResetOptionValues();
    Options().DisplayUnit = 3;
    CDlgMeasure2P model(50.8, 0);
    QString measured, offered, unit;
    WhenShown([&](QWidget* dialog) {
        measured = shown(*dialog, "measured");
        offered = shown(*dialog, "real");
        unit = dialog->findChild<QLabel*>(QStringLiteral("unit"))->text();
        TypeInto(*dialog, "real", QStringLiteral("40"));
        PressOk(*dialog);
    });
    const int end = host.Show(model);
    ResetOptionValues();
    ASSERT_EQ(end, kIdOk);
    EXPECT_EQ(measured, QStringLiteral("2.000000 inch"));
    EXPECT_EQ(offered, QStringLiteral("2"));
    EXPECT_EQ(unit, QStringLiteral("inch"));
    EXPECT_EQ(model.measured, 2);
    EXPECT_EQ(model.real, 40);
}

// The scale opens as given; 3 / 7 typed is stored as 3/7; "測定" ends it
// as cancelled with the measure flag.
TEST_F(MeasureFacesTest, SetMeasureFace)
{
    CDlgSetMeasure typed(1, 100);
    QString numerator, denominator;
    WhenShown([&](QWidget* dialog) {
        numerator = shown(*dialog, "numerator");
        denominator = shown(*dialog, "denominator");
        TypeInto(*dialog, "numerator", QStringLiteral("3"));
        TypeInto(*dialog, "denominator", QStringLiteral("7"));
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(typed), kIdOk);
    EXPECT_EQ(numerator, QStringLiteral("1"));
    EXPECT_EQ(denominator, QStringLiteral("100"));
    int32_t a = 0, b = 0;
    typed.StoredScale(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 7);

    CDlgSetMeasure measure(1, 100);
    WhenShown([&](QWidget* dialog) { press(*dialog, "measure"); });
    EXPECT_EQ(host.Show(measure), kIdCancel);
    EXPECT_TRUE(measure.measure);
}

// Opens with the values, the unit box, its label and "保存(&S)" hidden;
// each pointing button ends with its code after taking the fields, OK
// and Cancel with theirs.
TEST_F(MeasureFacesTest, SetMeasure2FaceEndsWithTheButtonsCodes)
{
    struct Case {
        const char* button; // null: OK or Cancel
        bool ok;
        int code;
    };
    const Case cases[] = {
        {"measure", false, CDlgSetMeasure2::kMeasureCode},
        {"pick", false, CDlgSetMeasure2::kPickCode},
        {"threePoints", false, CDlgSetMeasure2::kThreePointsCode},
        {nullptr, true, kIdOk},
        {nullptr, false, kIdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CDlgSetMeasure2 model(someValues());
        QString caption, numerator, denominator, offsetX, offsetY;
        bool unitHidden = false, labelHidden = false, saveHidden = false, saveDisabled = false;
        int unitIndex = -1;
        WhenShown([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            numerator = shown(*dialog, "numerator");
            denominator = shown(*dialog, "denominator");
            offsetX = shown(*dialog, "offsetX");
            offsetY = shown(*dialog, "offsetY");
            auto* unit = dialog->findChild<QComboBox*>(QStringLiteral("unit"));
            ASSERT_NE(unit, nullptr);
            unitHidden = !unit->isVisible();
            unitIndex = unit->currentIndex();
            labelHidden = !dialog->findChild<QLabel*>(QStringLiteral("unitLabel"))->isVisible();
            auto* save = dialog->findChild<QPushButton*>(QStringLiteral("save"));
            ASSERT_NE(save, nullptr);
            saveHidden = !save->isVisible();
            saveDisabled = !save->isEnabled();
            TypeInto(*dialog, "denominator", QStringLiteral("250"));
            TypeInto(*dialog, "offsetY", QStringLiteral("7*6"));
            if (c.button)
                press(*dialog, c.button);
            else if (c.ok)
                PressOk(*dialog);
            else
                dialog->close();
        });
        ASSERT_EQ(host.Show(model), c.code);
        EXPECT_EQ(caption, QStringLiteral("座標管理"));
        EXPECT_EQ(numerator, QStringLiteral("1"));
        EXPECT_EQ(denominator, QStringLiteral("500"));
        EXPECT_EQ(offsetX, QStringLiteral("-12"));
        EXPECT_EQ(offsetY, QStringLiteral("34"));
        EXPECT_TRUE(unitHidden);
        EXPECT_TRUE(labelHidden);
        EXPECT_EQ(unitIndex, 3);
        EXPECT_TRUE(saveHidden);
        EXPECT_TRUE(saveDisabled);
        EXPECT_EQ(model.values.unit, 3);
        if (c.code != kIdCancel) {
            EXPECT_EQ(model.values.denominator, 250);
            EXPECT_EQ(model.values.offsetY, 42);
        }
    }
}

// A scale term outside the limits keeps the face open when a pointing
// button takes the fields; "原点初期化" answered OK stores the origin at once
// and shows "0" in both offset boxes, leaving the typed scale as typed.
TEST_F(MeasureFacesTest, SetMeasure2FaceRefusesAndResets)
{
    CDlgSetMeasure2 model(someValues());
    model.layerHeightMm = 210.7;
    std::vector<CoordinateValues> stored;
    model.storeOrigin = [&](const CoordinateValues& v) { stored.push_back(v); };
    bool stayedOpen = false;
    QString offsetX, offsetY, numerator;
    WhenShown([&](QWidget* dialog) {
        TypeInto(*dialog, "numerator", QStringLiteral("0"));
        press(*dialog, "pick");
        stayedOpen = QApplication::activeModalWidget() == dialog && dialog->isVisible();
        TypeInto(*dialog, "numerator", QStringLiteral("2"));
        press(*dialog, "resetOrigin");
        offsetX = shown(*dialog, "offsetX");
        offsetY = shown(*dialog, "offsetY");
        numerator = shown(*dialog, "numerator");
        PressOk(*dialog);
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_TRUE(stayedOpen);
    const auto& messages = headlessUi().messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find(u"数値の入力範囲は 1 から 32000 まで。"), std::u16string::npos);
    EXPECT_EQ(messages[1].text, u"測量原点を初期化しますか？");
    EXPECT_EQ(offsetX, QStringLiteral("0"));
    EXPECT_EQ(offsetY, QStringLiteral("0"));
    EXPECT_EQ(numerator, QStringLiteral("2"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].originY, 210);
    EXPECT_EQ(stored[0].flip, 1);
    EXPECT_EQ(model.values.numerator, 2);
    EXPECT_EQ(model.values.offsetX, 0);
    EXPECT_EQ(model.values.offsetY, 0);
}
