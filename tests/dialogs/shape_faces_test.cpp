// The Qt faces of the polygon and parallel-line dialogs, offscreen and
// shown by the program's host: the lengths and values loaded, what is
// typed and chosen reaching the model, Cancel putting values back, and the
// dialog position the two share.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_input_rect.h"
#include "dialogs/model/dlg_input_shape.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

void press(QWidget& dialog, QDialogButtonBox::ButtonRole role)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role) {
            button->click();
            return;
        }
    FAIL() << "no such button";
}

class ShapeFacesTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        headlessUi().reset();
        ResetOptionValues();
        // The faces keep their position in the settings: a folder of the
        // test's own.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setSettingsFolder(folder);
    }
    void TearDown() override
    {
        headlessUi().reset();
        ResetOptionValues();
        setSettingsFolder({});
        std::filesystem::remove_all(folder);
    }

    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "shape_faces_settings";
};

// Every input dialog that keeps the shared place, the text dialogs too:
// each opens where the one before it was left, and leaves its own place.
const struct {
    const char* name;
    std::function<std::unique_ptr<CjxDialog>()> make;
} kPlacedDialogs[] = {
    {"polygon", [] { return std::make_unique<CDlgInputPolygon>(); }},
    {"parallel lines", [] { return std::make_unique<CDlgInputPaLine>(); }},
    {"rectangle", [] { return std::make_unique<CDlgInputRectWH>(); }},
    {"text input",
     [] {
         static LogFont font;
         return std::make_unique<CDlgMText>(u"", font, [] {});
     }},
    {"text editing", [] { return std::make_unique<CDlgModifyText>(u"AB", LogFont{}); }},
};

} // namespace

TEST_F(ShapeFacesTest, EveryInputDialogOpensWhereTheLastWasLeft)
{
    const CkProfileTmOption settings(folder / kOptionIniName);
    ASSERT_TRUE(settings.WriteDialogPos(120, 90));
    QPoint expected(120, 90);
    int n = 0;
    for (const auto& kind : kPlacedDialogs) {
        std::unique_ptr<CjxDialog> model = kind.make();
        const QPoint moved(130 + 7 * n, 95 + 5 * n);
        QPoint openedAt;
        WhenShown([&](QWidget* dialog) {
            openedAt = dialog->pos();
            dialog->move(moved);
            dialog->close(); // by the title bar's button
        });
        (void)host.Show(*model);
        EXPECT_EQ(openedAt, expected) << kind.name;
        int32_t x = 0, y = 0;
        settings.ReadDialogPos(x, y);
        EXPECT_EQ(QPoint(x, y), moved) << kind.name;
        expected = moved;
        ++n;
    }
}

// Opened in the edges' mode with 25 mm, 6 corners and 15°: the values
// shown, then 40, 8 corners and the corners' radio taken on OK.
TEST_F(ShapeFacesTest, PolygonFace)
{
    CDlgInputPolygon model;
    model.SetValues(25, 6, 15, 1);
    QString radius, count, rotation, title;
    bool edgesChecked = false;
    WhenShown([&](QWidget* dialog) {
        title = dialog->windowTitle();
        radius = FieldText(*dialog, "radius");
        count = FieldText(*dialog, "count");
        rotation = FieldText(*dialog, "rotation");
        QRadioButton* corners = nullptr;
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) {
            if (radio->text() == QString::fromUtf16(u"外接円(&O)"))
                edgesChecked = radio->isChecked();
            if (radio->text() == QString::fromUtf16(u"内接円(&I)"))
                corners = radio;
        }
        ASSERT_NE(corners, nullptr);
        TypeInto(*dialog, "radius", QStringLiteral("40"));
        TypeInto(*dialog, "count", QStringLiteral("8"));
        corners->click();
        press(*dialog, QDialogButtonBox::AcceptRole);
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(title, QString::fromUtf16(u"多角形"));
    EXPECT_EQ(radius, QStringLiteral("25"));
    EXPECT_EQ(count, QStringLiteral("6"));
    EXPECT_EQ(rotation, QStringLiteral("15"));
    EXPECT_TRUE(edgesChecked);
    EXPECT_DOUBLE_EQ(model.radius, 40);
    EXPECT_EQ(model.count, 8);
    EXPECT_DOUBLE_EQ(model.rotation, 15);
    EXPECT_EQ(model.mode, 0);
}

// Both widths shown in cm; Cancel after typing leaves them as given.
TEST_F(ShapeFacesTest, ParallelLineFaceCancelled)
{
    Options().DisplayUnit = 1;
    CDlgInputPaLine model;
    model.SetValues(12, 4);
    QString total, line;
    WhenShown([&](QWidget* dialog) {
        total = FieldText(*dialog, "totalWidth");
        line = FieldText(*dialog, "lineWidth");
        TypeInto(*dialog, "totalWidth", QStringLiteral("3"));
        press(*dialog, QDialogButtonBox::RejectRole);
    });
    ASSERT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(total, QStringLiteral("1.2"));
    EXPECT_EQ(line, QStringLiteral("0.4"));
    EXPECT_DOUBLE_EQ(model.totalWidth, 1.2);
    EXPECT_DOUBLE_EQ(model.lineWidth, 0.4);
}

// The polygon dialog opens at the stored position and leaves where it was
// moved to; the parallel-line dialog then opens there.
TEST_F(ShapeFacesTest, InputDialogsShareTheirPosition)
{
    const CkProfileTmOption settings(folder / kOptionIniName);
    ASSERT_TRUE(settings.WriteDialogPos(120, 90));
    CDlgInputPolygon polygon;
    QPoint polygonAt, lineAt;
    WhenShown([&](QWidget* dialog) {
        polygonAt = dialog->pos();
        dialog->move(200, 150);
        press(*dialog, QDialogButtonBox::RejectRole);
    });
    ASSERT_EQ(host.Show(polygon), kIdCancel);
    CDlgInputPaLine line;
    WhenShown([&](QWidget* dialog) {
        lineAt = dialog->pos();
        press(*dialog, QDialogButtonBox::RejectRole);
    });
    ASSERT_EQ(host.Show(line), kIdCancel);
    EXPECT_EQ(polygonAt, QPoint(120, 90));
    EXPECT_EQ(lineAt, QPoint(200, 150));
    int32_t x = 0, y = 0;
    settings.ReadDialogPos(x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
}
