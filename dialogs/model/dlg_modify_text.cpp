/*
 * Edits the text, font and size of the selected texts, starting from the shared text settings. The
 * constructor clears the process-wide changed flag, OnButton sets it when the box, size or font
 * changes, and OnOK consults it when the text box is disabled. OnButton writes the box and size to
 * the shared settings straight away.
 */
#include "dialogs/model/dlg_modify_text.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/text_settings.h"

// textEnabled tests the member text, which is declared earlier and so already filled; the
// parameter has been moved from by then.
CDlgModifyText::CDlgModifyText(std::u16string shownText, const LogFont& shownFont)
    : CjxDialog(DialogKind::Text), font(shownFont), text(std::move(shownText)),
      size(textSettings().fixedSizeMm), fixedSize(textSettings().fixedSize),
      textEnabled(!text.empty())
{
    Changed() = false;
}

bool& CDlgModifyText::Changed()
{
    static bool changed = false;
    return changed;
}

void CDlgModifyText::DoDataExchange(DataExchange& dx)
{
    // The first refused field ends the exchange, so the fields after it keep their values.
    if (!DDX_LimitedText(dx, "text", text, kMaxTextLength))
        return;
    if (!DDX_CalcDoubleWithin(dx, "size", size, 0, kMaxSizeMm))
        return;
    dx.Check("fixedSize", fixedSize);
}

bool CDlgModifyText::FieldEnabled(std::string_view field) const
{
    if (field == "text")
        return textEnabled;
    if (field == "size")
        return fixedSize;
    return true;
}

int CDlgModifyText::OnButton(std::string_view button)
{
    TextSettings& settings = textSettings();
    if (button == "fixedSize") {
        Changed() = true;
        settings.fixedSize = fixedSize;
    } else if (button == "size") {
        Changed() = true;
        settings.fixedSizeMm = size;
    } else if (button == "font") {
        // The system dialog reports no angle: the text keeps its own.
        CDlgFont dialog(font, 0, settings.fixedSize);
        if (dialogHost().Show(dialog) == kIdOk) {
            LogFont chosen = dialog.font;
            chosen.escapement = font.escapement;
            chosen.orientation = font.orientation;
            chosen.outPrecision = 0;
            chosen.clipPrecision = 0;
            chosen.quality = 1;
            chosen.pitchAndFamily = 1;
            font = chosen;
            fontChanged = true;
            Changed() = true;
        }
    }
    return kKeepOpen;
}

bool CDlgModifyText::OnOK()
{
    if (textEnabled && text.empty())
        return false; // the face puts the focus back into the text
    // With the text box disabled an empty text is expected, so OK needs some other change to
    // apply.
    if (!textEnabled && !Changed())
        return false;
    textSettings().fixedSizeMm = size;
    return true;
}
