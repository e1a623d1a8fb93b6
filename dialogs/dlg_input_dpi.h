// The Qt face of the resolution dialog for converting PDF pages.
//
//   RunInputDpiFace   the face; false on Cancel
//   RunResolutionFace one field "dpi" of whole dots per inch under a
//                     title, which the new-file face shares
#pragma once

class CDlgInputDpi;
class CjxDialog;
class QString;
class QWidget;

bool RunInputDpiFace(QWidget* parent, CDlgInputDpi& model);
bool RunResolutionFace(QWidget* parent, const QString& title, double minDpi, double maxDpi,
                       CjxDialog& model);
