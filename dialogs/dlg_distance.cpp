/*
 * Builds the modal grid spacing dialog with one row each for X and Y, and leaves the field
 * exchange and the OK check to the shared dialog code.
 */
#include "dialogs/dlg_distance.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_distance.h"
#include "dialogs/qt_field_exchange.h"

bool RunDistanceFace(QWidget* parent, CDlgDistance& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("方眼間隔の設定"));
    auto* grid = new QGridLayout(&dialog);
    // Puts a caption, an edit and the unit in one grid row; the edit is created under the given
    // field name, "gridX" or "gridY".
    const auto row = [&](int at, const QString& label, const char* field) {
        auto* caption = new QLabel(label, &dialog);
        auto* edit = new JxLineEdit(QString::fromLatin1(field), &dialog);
        caption->setBuddy(edit);
        grid->addWidget(caption, at, 0);
        grid->addWidget(edit, at, 1);
        grid->addWidget(new QLabel(QStringLiteral("ｍ"), &dialog), at, 2);
    };
    row(0, QStringLiteral("X="), "gridX");
    row(1, QStringLiteral("Y="), "gridY");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    grid->addWidget(buttons, 2, 0, 1, 3);
    // A local declared after the dialog, so it lasts through the modal run and is destroyed first.
    JxDialogRules rules(dialog, model);
    return RunFaceModal(dialog, *buttons, model);
}
