// Parts the faces build alike.
//
//   OkCancelButtons  the OK and Cancel buttons, with the face's own texts
//   NamedButton      a push button of the face's own, known by its object
//                    name, that never takes Enter as the default button
//   AddEditRow       a label, the edit of a field and the unit after it on
//                    one row of a grid
#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QPushButton;
class QWidget;

QDialogButtonBox* OkCancelButtons(QDialog& dialog, const QString& ok, const QString& cancel);
QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& text);
void AddEditRow(QDialog& dialog, QGridLayout& grid, int row, const QString& label,
                const char* field, const QString& unit);
