// The Qt face of the text editing dialog with the formatting buttons and
// the text stack.
#pragma once

class CDlgMTxtLead;
class QWidget;

// False on Cancel.
bool RunMTxtLeadFace(QWidget* parent, CDlgMTxtLead& model);
