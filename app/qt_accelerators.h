// The accelerator table as Qt shortcuts on the main window.
//
//   KeySequenceOf        one accelerator record as a key sequence
//   InstallAccelerators  one window action per record, reporting its
//                        command when the keys are pressed
//
// Records hold Windows virtual-key codes (the keyboard map's form); a code
// with no Qt key gives an empty sequence and no action.
#pragma once

#include <functional>
#include <vector>

#include <QKeySequence>

#include "environment/keyboard_map.h"

class QAction;
class QWidget;

QKeySequence KeySequenceOf(const AccelRecord& record);
// The actions are children of `window`; earlier records win when two share
// their keys, as in an accelerator table.
std::vector<QAction*> InstallAccelerators(QWidget& window, const std::vector<AccelRecord>& table,
                                          std::function<void(uint16_t command)> onCommand);
