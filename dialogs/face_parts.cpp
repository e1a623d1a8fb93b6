/*
 * Small builders that create controls as children of the dialog or parent given, which then
 * deletes them; callers keep plain pointers.
 */
#include "dialogs/face_parts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"

QDialogButtonBox* OkCancelButtons(QDialog& dialog, const QString& ok, const QString& cancel)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The box was created with both standard buttons, so neither lookup gives null.
    buttons->button(QDialogButtonBox::Ok)->setText(ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(cancel);
    return buttons;
}

QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // In a dialog push buttons are auto-default from the start, and Enter could press one of them.
    button->setAutoDefault(false);
    return button;
}

void AddEditRow(QDialog& dialog, QGridLayout& grid, int row, const QString& label,
                const char* field, const QString& unit)
{
    auto* caption = new QLabel(label, &dialog);
    // The field name becomes part of the edit itself, so it must match the model's.
    auto* edit = new JxLineEdit(QString::fromLatin1(field), &dialog);
    caption->setBuddy(edit); // its access key shows and leads to the field
    grid.addWidget(caption, row, 0);
    grid.addWidget(edit, row, 1);
    grid.addWidget(new QLabel(unit, &dialog), row, 2);
}

FixedSizeRow AddFixedSizeRow(QDialog& dialog, QGridLayout& grid, int row, const char* field)
{
    // The ampersand makes Alt+S reach the box.
    auto* fixed = new QCheckBox(QStringLiteral("文字サイズ固定(&S)"), &dialog);
    fixed->setObjectName(QStringLiteral("fixedSize"));
    grid.addWidget(fixed, row, 0);
    auto* size = new JxLineEdit(QString::fromLatin1(field), &dialog);
    grid.addWidget(size, row, 1);
    grid.addWidget(new QLabel(QStringLiteral("mm"), &dialog), row, 2);
    // Handed back so that the caller can tie the two together; this row does not do it.
    return {fixed, size};
}
