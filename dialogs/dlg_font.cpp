/*
 * Shows the font dialog over its model: widgets are built and named after model fields,
 * FieldEnabled is asked once for each, and RunFaceModal runs the dialog and gives the result.
 * Since the enabling is settled before the dialog opens, it does not follow later changes.
 */
#include "dialogs/dlg_font.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "dialogs/model/dlg_font.h"
#include "dialogs/qt_field_exchange.h"

bool RunFontFace(QWidget* parent, CDlgFont& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("フォント"));
    auto* form = new QFormLayout(&dialog);
    auto* face = new QFontComboBox(&dialog);
    face->setObjectName(QStringLiteral("face"));
    face->setFontFilters(QFontComboBox::ScalableFonts);
    form->addRow(QStringLiteral("フォント名(&F):"), face);
    // One name serves as object name and as the FieldEnabled key, so the two cannot drift apart.
    const auto check = [&](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, &dialog);
        box->setObjectName(QString::fromLatin1(name));
        box->setEnabled(model.FieldEnabled(name));
        form->addRow(box);
    };
    check("bold", QStringLiteral("太字(&B)"));
    check("italic", QStringLiteral("斜体(&I)"));
    check("underline", QStringLiteral("下線(&U)"));
    check("strikeOut", QStringLiteral("取り消し線(&K)"));
    face->setEnabled(model.FieldEnabled("face"));
    // With the text size fixed the size is typed in the calling dialog.
    if (model.SizeShown()) {
        auto* size = new QSpinBox(&dialog);
        size->setObjectName(QStringLiteral("size"));
        // A spin box starts with the range 0 to 99 and clamps to it; without this a size of 250
        // would become 99.
        size->setRange(1, 10000);
        size->setEnabled(model.FieldEnabled("size"));
        form->addRow(QStringLiteral("サイズ(&S):"), size);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    return RunFaceModal(dialog, *buttons, model);
}
