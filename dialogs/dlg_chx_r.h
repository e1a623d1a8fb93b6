// The Qt face of the radius-and-centre dialog ("半径と中心").
//
//   RunChxRFace   the face; false on Cancel
#pragma once

class DlgChxR;
class QWidget;

bool RunChxRFace(QWidget* parent, DlgChxR& model);
