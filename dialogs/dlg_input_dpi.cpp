#include "dialogs/dlg_input_dpi.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/qt_field_exchange.h"

bool RunInputDpiFace(QWidget* parent, CDlgInputDPI& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("解像度"));
    auto* column = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    // The list's own line edit is the field, so typed text is checked like
    // every other number.
    auto* list = new QComboBox(&dialog);
    list->setEditable(true);
    auto* field = new JxLineEdit(QStringLiteral("dpi"), list);
    list->setLineEdit(field);
    for (const int32_t entry : CDlgInputDPI::kEntries)
        list->addItem(QString::number(entry));
    list->setInsertPolicy(QComboBox::NoInsert);
    // A pick from the list is typed in, as far as the field's model knows.
    QObject::connect(list, &QComboBox::textActivated, field, [field](const QString& text) {
        field->Model().OnTextChanged(text.toStdU16String());
    });
    auto* label = new QLabel(QStringLiteral("解像度(&D):"), &dialog);
    label->setBuddy(list);
    row->addWidget(label);
    row->addWidget(list);
    row->addWidget(new QLabel(QStringLiteral("DPI"), &dialog));
    column->addLayout(row);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    JxDialogRules rules(dialog, model);
    return RunFaceModal(dialog, *buttons, model);
}
