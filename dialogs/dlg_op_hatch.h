// The Qt face of the hatch parameter dialog ("ハッチング間隔"): the
// pattern combo, five labelled values of which the pattern shows as many
// as it has, "保存(&S)" in options mode, "了解(&O)" and "キャンセル(&C)".
#pragma once

class CDlgOpHatch;
class QWidget;

// kIdOk (also after "保存(&S)", the model's saveRequested set) or
// kIdCancel.
int RunOpHatchFace(QWidget* parent, CDlgOpHatch& model);
