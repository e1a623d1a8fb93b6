// The Qt faces of the shape dialogs of the drawing operations: the regular
// polygon ("多角形") and the parallel lines ("平行線").
#pragma once

class CDlgInputPaLine;
class CDlgInputPolygon;
class QWidget;

// False on Cancel; OK ends the dialog only with every field within its
// limits.
bool RunInputPolygonFace(QWidget* parent, CDlgInputPolygon& model);
bool RunInputPaLineFace(QWidget* parent, CDlgInputPaLine& model);
