// The Qt face of the colour dialog ("色の設定").
//
//   RunOpColorFace   the face; false on Cancel. The save button sets the
//                    model's save choice and ends the dialog as OK does.
//
// The two colour choices are rows of seven swatches (the colour table's
// entries 0, 2 … 12) rather than owner-drawn lists.
#pragma once

class CDlgOpColorNew;
class QWidget;

bool RunOpColorFace(QWidget* parent, CDlgOpColorNew& model);
