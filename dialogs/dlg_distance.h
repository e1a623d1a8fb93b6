// The Qt face of the grid spacing dialog ("方眼間隔の設定"): X and Y in
// whole metres.
#pragma once

class CDlgDistance;
class QWidget;

// False on Cancel; OK ends the dialog only with both spacings positive.
bool RunDistanceFace(QWidget* parent, CDlgDistance& model);
