// The text settings the text dialogs and the text operations share for the
// life of the process (never written to the settings file).
//
//   TextSettings       the fixed text size switch, the fixed size of each
//                      text kind, the size last typed, the start state of
//                      the fixed-size boxes and the working font of the
//                      font buttons
//   textSettings       the one instance
//   ResetTextSettings  back to the start values (tests)
//   DefaultTextDialogFont  the working font's start value
#pragma once

#include "platform/font.h"

LogFont DefaultTextDialogFont();

struct TextSettings {
    // New texts take fixedSizeMm instead of the height they were given.
    bool fixedSize = false;
    double fixedSizeMm = 3.0;
    double lastTypedSizeMm = 3.0;
    // Where the fixed-size box of the text input dialogs starts; their
    // box writes this and fixedSize together.
    bool recognitionFixedSize = false;
    LogFont textFont = DefaultTextDialogFont();
};

TextSettings& textSettings();
void ResetTextSettings();
