// The Qt face of the grid correction's point dialog ("方眼補正"): the list
// of the points in use, a delete button, the arrows and zoom buttons that
// move the view behind the dialog, OK and Cancel.
#pragma once

class CDlgWarpingGraph;
class QWidget;

// False on Cancel.
bool RunWarpingGraphFace(QWidget* parent, CDlgWarpingGraph& model);
