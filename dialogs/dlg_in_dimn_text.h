// The Qt face of the dimension text dialog of the shape-line dimensions.
#pragma once

class CDlgInDimnText;
class QWidget;

bool RunInDimnTextFace(QWidget* parent, CDlgInDimnText& model);
