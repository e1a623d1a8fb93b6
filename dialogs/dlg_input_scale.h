// The Qt face of the scale dialog ("倍率入力").
//
//   RunInputScaleFace  fields "xRatio" and "yRatio" (%); without the
//                      separate flag the y field is disabled and the x
//                      label reads "XY方向". False on Cancel.
#pragma once

class CDlgInputScale;
class QWidget;

bool RunInputScaleFace(QWidget* parent, CDlgInputScale& model);
