// Parts the faces build alike.
//
//   OkCancelButtons  the OK and Cancel buttons, with the face's own texts
//   AddEditRow       a label, the edit of a field and the unit after it on
//                    one row of a grid
#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QGridLayout;

QDialogButtonBox* OkCancelButtons(QDialog& dialog, const QString& ok, const QString& cancel);
void AddEditRow(QDialog& dialog, QGridLayout& grid, int row, const QString& label,
                const char* field, const QString& unit);
