// The colour dialog's face through the program's host: the fields load
// from the model, a swatch and a radio reach it, and the save button ends
// the dialog as the save choice.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_op_color.h"
#include "dialogs/qt_dialog_host.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/qt_application.h"

namespace {

// The groups are found by object name, so a test can read and click choices by button id without
// knowing the captions.
QButtonGroup& group(QDialog& dialog, const char* name)
{
    auto* g = dialog.findChild<QButtonGroup*>(QString::fromLatin1(name));
    EXPECT_NE(g, nullptr) << name;
    return *g;
}

// Compares the whole caption, the mnemonic mark "&" included, and returns the first match or null.
QAbstractButton* buttonNamed(QDialog& dialog, const QString& text)
{
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(OpColorFace, LoadsChoosesAndEndsBySaveOrOk)
{
    (void)TestApplication();
    QWidget parent;
    QtDialogHost host(&parent);
    struct Case {
        const char* button;
        int end;
    };
    // A fresh model for each case makes both endings start from the same values.
    for (const Case c : {Case{"保存(&S)", kIdSave}, Case{"了解(&O)", kIdOk}}) {
        SCOPED_TRACE(c.button);
        CDlgOpColorNew model;
        model.rasterMode = 1;
        model.selection = 2;
        model.guide = 6;
        model.background = 0;
        std::vector<int> loaded;
        // The handler must be in place before host.Show, because it is what clicks the button that
        // ends the modal dialog.
        onDialog([&](QDialog& dialog) {
            for (const char* field : {"raster", "vector", "selection", "guide", "background"})
                loaded.push_back(group(dialog, field).checkedId());
            group(dialog, "selection").button(5)->click();
            group(dialog, "background").button(1)->click();
            QAbstractButton* end = buttonNamed(dialog, QString::fromUtf8(c.button));
            ASSERT_NE(end, nullptr);
            end->click();
        });
        const int end = model.End(host.Show(model));
        // The ids follow the order of the field names in the handler; the vector id 0 is the
        // model's own default, which the test never sets.
        EXPECT_EQ(loaded, (std::vector<int>{1, 0, 2, 6, 0}));
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(model.selection, 5);
        EXPECT_EQ(model.background, 1);
        // No raster button was clicked, so saving must leave the loaded 1 alone.
        EXPECT_EQ(model.rasterMode, 1);
    }
}
