// Parts the faces build alike.
//
//   OkCancelButtons  the OK and Cancel buttons, with the face's own texts
//   NamedButton      a push button of the face's own, known by its object
//                    name, that never takes Enter as the default button
//   AddEditRow       a label, the edit of a field and the unit after it on
//                    one row of a grid
//   AddFixedSizeRow  the text dialogs' fixed-size box, their size edit and
//                    "mm" on one row of a grid
#pragma once

#include <QString>

class JxLineEdit;
class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QPushButton;
class QWidget;

QDialogButtonBox* OkCancelButtons(QDialog& dialog, const QString& ok, const QString& cancel);
QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& text);
void AddEditRow(QDialog& dialog, QGridLayout& grid, int row, const QString& label,
                const char* field, const QString& unit);

struct FixedSizeRow {
    QCheckBox* fixed; // the field "fixedSize"
    JxLineEdit* size; // the field `field`
};
FixedSizeRow AddFixedSizeRow(QDialog& dialog, QGridLayout& grid, int row, const char* field);
