/*
 * Runs the multi-line text dialog, whose size, box and font live partly in the shared text
 * settings so that a preview can follow each change. DoDataExchange takes the fields, OnButton
 * publishes the box state and calls the preview, and OnCancel restores the two settings saved at
 * construction. "input" and "replace" end the dialog with their own codes.
 */
#include "dialogs/model/dlg_mtext.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_mtxt_lead.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/text_settings.h"

// The default font is kept by address and written by ChooseFont, so it must outlive the dialog.
CDlgMText::CDlgMText(std::u16string startText, LogFont& defaultFont, std::function<void()> preview)
    : CjxDialog(DialogKind::MText), text(std::move(startText)),
      fixedSize(textSettings().recognitionFixedSize), size(textSettings().lastTypedSizeMm),
      recognitionBefore_(fixedSize), lastTypedBefore_(size), defaultFont_(&defaultFont),
      preview_(std::move(preview))
{}

void CDlgMText::DoDataExchange(DataExchange& dx)
{
    dx.Text("text", text);
    dx.Check("fixedSize", fixedSize);
    // A size that is off is not a size: what the greyed box shows ("-1")
    // is neither taken nor remembered as the size last typed.
    double typed = size;
    // The check works on a copy, so a refused or unevaluated entry leaves size at its last good
    // value.
    const int valid = DDX_RangeDouble(dx, "size", typed, 0, kMaxSizeMm, -1, fixedSize ? 1 : 0);
    if (fixedSize && valid && typed >= 0 && typed <= kMaxSizeMm) {
        size = typed;
        textSettings().lastTypedSizeMm = size;
    }
}

void CDlgMText::OnCancel()
{
    textSettings().recognitionFixedSize = recognitionBefore_;
    textSettings().lastTypedSizeMm = lastTypedBefore_;
}

bool CDlgMText::FieldEnabled(std::string_view field) const
{
    return field != "size" || fixedSize;
}

void CDlgMText::Preview() const
{
    if (preview_)
        preview_();
}

int CDlgMText::OnButton(std::string_view button)
{
    TextSettings& settings = textSettings();
    if (button == "input" || button == "replace") {
        // Both closing buttons publish the size before the caller sees the result code.
        settings.fixedSizeMm = size;
        return button == "input" ? kInput : kReplace;
    }
    if (button == "fixedSize") {
        settings.fixedSize = fixedSize;
        settings.recognitionFixedSize = fixedSize;
        Preview();
    } else if (button == "text" || button == "size") {
        Preview();
    } else if (button == "font") {
        ChooseFont();
    } else if (button == "edit") {
        EditText();
    }
    return kKeepOpen;
}

void CDlgMText::ChooseFont()
{
    // The size is typed here in millimetres, so the font dialog never
    // shows its own while it is open.
    TextSettings& settings = textSettings();
    // The shared flag is forced on only while the font dialog is open. It is put back before the
    // result is tested, so cancelling restores it too.
    const bool fixedBefore = settings.fixedSize;
    settings.fixedSize = true;
    CDlgFont dialog(settings.textFont, 0, true);
    const int result = dialogHost().Show(dialog);
    settings.fixedSize = fixedBefore;
    if (result != kIdOk)
        return;
    settings.textFont = dialog.font;
    // Only the style, character set and face are copied; the default font's other fields, such as
    // its height and angles, stay as they are.
    LogFont& target = *defaultFont_;
    target.weight = dialog.font.weight;
    target.italic = dialog.font.italic;
    target.underline = dialog.font.underline;
    target.strikeOut = dialog.font.strikeOut;
    target.charSet = dialog.font.charSet;
    target.faceName = dialog.font.faceName;
    Preview();
}

void CDlgMText::EditText()
{
    CDlgMTxtLead dialog(text);
    if (dialogHost().Show(dialog) != kIdOk)
        return;
    // The edited text replaces the old one only after OK, with its line breaks brought to CR LF
    // first.
    text = ToCrLfLines(dialog.edit);
    Preview();
}
