// The Qt faces of the line-type settings dialog ("線種の設定") and its
// pitch dialog ("ピッチの設定"): the width classes with their number
// combo, the default line type drawn in its pen style, the default width,
// "ピッチ(&P)", the settings file buttons; the pitch dialog's six values
// between the samples before and after.
#pragma once

class CDlgLinePitch;
class CDlgOptLT;
class QWidget;

// kIdOk, kIdCancel, or CDlgOptLT::kSave from the hidden save button.
int RunOptLTFace(QWidget* parent, CDlgOptLT& model);
bool RunLinePitchFace(QWidget* parent, CDlgLinePitch& model);
