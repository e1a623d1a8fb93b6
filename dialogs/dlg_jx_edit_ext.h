// The Qt face of the enlarged-entry dialog: a long entry of an edit field
// in a larger multi-line field, with the field's range above it.
//
//   RunJxEditExtFace  the face; false on Cancel
//
// Layout (ours to choose): the label "label" (hidden when empty), the
// multi-line field "edit" about five lines high and half again as wide as
// a dialog's usual field, OK and Cancel. It opens at the model's point,
// pulled back left and up so that it ends on the screen, with the caret
// at the end of the text.
#pragma once

class CDlgJxEditExt;
class QWidget;

bool RunJxEditExtFace(QWidget* parent, CDlgJxEditExt& model);
