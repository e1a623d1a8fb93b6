/*
 * Decides which paper radios are enabled and shows the unsupported-sheet message, one box at a
 * time.
 */
#include "dialogs/model/paper_choice.h"

#include "platform/ui.h"

namespace {

bool sheetMessageOpen = false;

} // namespace

bool PaperOffered(int32_t index)
{
    switch (index) {
    case 3:  // A2
    case 4:  // A1
    case 5:  // A0
    case 9:  // B2
    case 10: // B1
    case 11: // B0
        return false;
    // The custom size, index 12, passes; -1 and 13 do not.
    default: return index >= 0 && index <= kPaperUser;
    }
}

void RefuseSheet()
{
    if (sheetMessageOpen)
        return;
    sheetMessageOpen = true;
    (void)ui().messageBox(u"サポート外の用紙サイズです。", u"", MessageButtons::Ok,
                          MessageIcon::Error);
    sheetMessageOpen = false;
}
