/*
 * Builds a modal form for an array copy, with two counts and two spacings, and hands it to
 * RunFaceModal together with the model. Values are not touched here; the edits are known by their
 * field names.
 */
#include "dialogs/dlg_copy_array.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_copy_array.h"
#include "dialogs/qt_field_exchange.h"

bool RunCopyArrayFace(QWidget* parent, CDlgCopyArray& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("配列コピー"));
    auto* grid = new QGridLayout(&dialog);
    const QString unit = QString::fromStdU16String(model.UnitText());
    const auto row = [&](int at, const QString& label, const char* field, bool withUnit) {
        auto* caption = new QLabel(label, &dialog);
        auto* edit = new JxLineEdit(QString::fromLatin1(field), &dialog);
        caption->setBuddy(edit);
        grid->addWidget(caption, at, 0);
        grid->addWidget(edit, at, 1);
        if (withUnit) {
            auto* shownUnit = new QLabel(unit, &dialog);
            // The unit label is named after its field, so "spacingX" gives "spacingXUnit" and the
            // label can be found apart from the edit.
            shownUnit->setObjectName(QStringLiteral("%1Unit").arg(QString::fromLatin1(field)));
            grid->addWidget(shownUnit, at, 2);
        }
    };
    row(0, QStringLiteral("水平方向点数(&H):"), "columns", false);
    row(1, QStringLiteral("鉛直方向点数(&V):"), "rows", false);
    row(2, QStringLiteral("水平方向間隔(&W):"), "spacingX", true);
    row(3, QStringLiteral("鉛直方向間隔(&A):"), "spacingY", true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    grid->addWidget(buttons, 4, 0, 1, 3);
    // A named local, so the object lives until RunFaceModal has returned; a temporary would be
    // destroyed before the dialog opened.
    JxDialogRules rules(dialog, model);
    return RunFaceModal(dialog, *buttons, model);
}
