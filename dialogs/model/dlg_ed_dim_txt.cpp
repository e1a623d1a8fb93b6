/*
 * Edits one value text on a working copy: the fields and buttons change edit, and value takes it
 * over only in OnOK, so a cancelled dialog leaves value as given. InsertText serves both the
 * symbol buttons and the composed tolerance, while a history pick replaces the whole text.
 * EditDimValueText wraps the dialog for callers that just want the text.
 */
#include "dialogs/model/dlg_ed_dim_txt.h"

#include "dialogs/model/dialog_host.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/startup_settings.h"
#include "platform/profile.h"

CDlgEdDimTxt::CDlgEdDimTxt(std::u16string_view text, std::filesystem::path iniPath)
    : CjxDialog(DialogKind::EdDimTxt), value(text), edit(text), ini(std::move(iniPath))
{
    const CkProfileTmOption profile(ini); // makes the file when it is missing
    profile.ReadTextStack(history);
}

CDlgEdDimTxt::CDlgEdDimTxt(std::u16string_view text)
    : CDlgEdDimTxt(text, settingsFolder() / kOptionIniName)
{}

void CDlgEdDimTxt::DoDataExchange(DataExchange& dx)
{
    dx.Text("value", edit);
    double start = selStart, end = selEnd;
    dx.Number("selStart", start);
    dx.Number("selEnd", end);
    selStart = static_cast<int32_t>(start);
    selEnd = static_cast<int32_t>(end);
    dx.Text("tolValue", tolValue);
    dx.Text("tolUpper", tolUpper);
    dx.Text("tolLower", tolLower);
    dx.Choice("history", chosen);
}

void CDlgEdDimTxt::InsertText(std::u16string_view inserted)
{
    caret = InsertAtSelection(edit, selStart, selEnd, inserted);
    // The selection collapses to the caret, so the next insert lands behind this one instead of
    // replacing it.
    selStart = selEnd = caret;
}

int CDlgEdDimTxt::OnButton(std::string_view button)
{
    for (const ValueInsertButton& b : kEdDimTxtButtons)
        if (button == b.name) {
            if (b.shown)
                InsertText(b.full);
            return kKeepOpen;
        }
    if (button == "clearHistory") {
        history.clear(); // the file changes only with OK
        chosen = -1;
    } else if (button == "tolerance") {
        const std::u16string composed = ComposeEditorTolerance(tolValue, tolUpper, tolLower);
        // Inserting an empty text would still remove the selected part, so an empty composition is
        // skipped.
        if (!composed.empty())
            InsertText(composed);
    } else if (button == "pickHistory") {
        // A choice of -1, an index past the end or an empty entry leaves the edited text
        // unchanged.
        if (chosen >= 0 && chosen < static_cast<int32_t>(history.size()) &&
            !history[size_t(chosen)].empty()) {
            edit = history[size_t(chosen)];
            caret = selStart = selEnd = static_cast<int32_t>(edit.size());
        }
    }
    return kKeepOpen;
}

bool CDlgEdDimTxt::OnOK()
{
    value = edit;
    (void)AddToHistory(history, value);
    const CkProfileTmOption profile(ini);
    (void)profile.WriteTextStack(history); // a history that cannot be written is no reason to stay
    return true;
}

bool EditDimValueText(std::u16string& value)
{
    CDlgEdDimTxt dialog(value);
    // With any result other than OK the caller's text stays untouched.
    if (dialogHost().Show(dialog) != kIdOk)
        return false;
    value = dialog.value;
    return true;
}
