/*
 * Chooses which host shows the program's dialogs and provides one that works without windows,
 * driven by scripted answers. Showing a dialog loads its fields into maps local to that call,
 * types an answer's values into them, presses its buttons and then ends with OK or cancel. Each
 * exchange with the dialog goes through a short-lived adapter over those same maps, so typed
 * values and modified marks last from one answer to the next. Answers must be queued or set as
 * standing before the dialog is shown, otherwise it is cancelled.
 */
#include "dialogs/model/dialog_host.h"

#include <stdexcept>

#include "environment/ck_profile.h"

namespace {

// Null stands for the scripted host.
DialogHost* installedHost = nullptr;

using EditFields = std::map<std::string, std::unique_ptr<CjxEdit>, std::less<>>;

// The fields as a script sees them: each loaded value, and whether the
// script has typed into it since. A field the DDX_ helpers ask for as an
// edit is one from then on, enabled as the dialog's rules say.
class FieldStore : public DataExchange {
public:
    FieldStore(ExchangeMode mode, std::map<std::string, FieldValue>& fields,
               const std::map<std::string, bool>& modified, EditFields& edits,
               const CjxDialog& dialog)
        : DataExchange(mode), fields_(fields), modified_(modified), edits_(edits), dialog_(dialog)
    {}

    CjxEdit* Edit(std::string_view field) override
    {
        auto it = edits_.find(field);
        if (it == edits_.end())
            it = edits_.emplace(std::string(field), std::make_unique<CjxEdit>(std::string(field)))
                     .first;
        // Set again on each request, since a value typed in between may have changed what the
        // dialog enables.
        it->second->SetEnabled(dialog_.FieldEnabled(field));
        return it->second.get();
    }

protected:
    std::optional<FieldValue> Read(std::string_view field) override
    {
        const auto it = fields_.find(std::string(field));
        if (it == fields_.end())
            return std::nullopt;
        return it->second;
    }
    bool Modified(std::string_view field) override
    {
        const auto it = modified_.find(std::string(field));
        return it != modified_.end() && it->second;
    }
    void Write(std::string_view field, const FieldValue& value) override
    {
        // The first load creates the entries here, and only a field with an entry can be typed
        // into later.
        fields_[std::string(field)] = value;
    }

private:
    // These refer to locals of Show, so a store must not outlive that call.
    std::map<std::string, FieldValue>& fields_;
    const std::map<std::string, bool>& modified_;
    EditFields& edits_;
    const CjxDialog& dialog_;
};

// What the script types into an edit: a number in its shortest exact form.
std::u16string TypedText(const FieldValue& value)
{
    if (const double* number = std::get_if<double>(&value))
        return FormatReal(*number, "%.17g");
    // Anything but a double must hold a string here, or std::get throws.
    return std::get<std::u16string>(value);
}

} // namespace

ScriptedDialogHost& scriptedDialogHost()
{
    static ScriptedDialogHost host;
    return host;
}

DialogHost& dialogHost()
{
    return installedHost ? *installedHost : scriptedDialogHost();
}

DialogHost* installDialogHost(DialogHost* host)
{
    // Taken through dialogHost(), so the caller gets the scripted host rather than null when none
    // was installed, and can pass the result back to restore it.
    DialogHost* previous = &dialogHost();
    installedHost = host;
    return previous;
}

void ScriptedDialogHost::Queue(DialogKind kind, Answer answer)
{
    queued_[kind].push_back(std::move(answer));
}

void ScriptedDialogHost::Always(DialogKind kind, Answer answer)
{
    standing_[kind] = std::move(answer);
}

void ScriptedDialogHost::Never(DialogKind kind)
{
    // Answers already queued for the kind stay.
    standing_.erase(kind);
}

void ScriptedDialogHost::Clear(DialogKind kind)
{
    queued_.erase(kind);
}

size_t ScriptedDialogHost::ShownCount(DialogKind kind) const
{
    size_t count = 0;
    for (const auto& dialog : shown)
        count += dialog->Kind() == kind;
    return count;
}

std::vector<std::map<std::string, FieldValue>> ScriptedDialogHost::Loaded(DialogKind kind) const
{
    std::vector<std::map<std::string, FieldValue>> fields;
    for (const auto& [k, loaded] : loaded_)
        if (k == kind)
            fields.push_back(loaded);
    return fields;
}

int ScriptedDialogHost::Show(CjxDialog& dialog)
{
    const DialogKind kind = dialog.Kind();
    shown.push_back(dialog.Clone());
    std::map<std::string, FieldValue> fields;
    std::map<std::string, bool> modified;
    EditFields edits;
    JxDialogEditOwner owner(dialog);
    FieldStore load(ExchangeMode::Load, fields, modified, edits, dialog);
    (void)dialog.UpdateData(load);
    for (const auto& [name, edit] : edits) {
        edit->SetOwner(&owner);
        // Gives each edit an entry too, so the check before typing finds it and the loaded
        // snapshot includes its text.
        fields[name] = edit->Text();
    }
    loaded_.emplace_back(kind, fields);
    for (;;) {
        Answer answer;
        if (auto& queue = queued_[kind]; !queue.empty()) {
            answer = std::move(queue.front());
            queue.pop_front();
        } else if (const auto it = standing_.find(kind); it != standing_.end()) {
            // Copied, not moved, so that the standing answer serves later dialogs as well.
            answer = it->second;
        } else {
            dialog.OnCancel();
            return kIdCancel;
        }
        // A plain cancel ends here, and its fields are never typed.
        if (answer.end != kIdOk && answer.presses.empty()) {
            dialog.OnCancel();
            return kIdCancel;
        }
        for (const auto& [field, value] : answer.fields) {
            // A script typing into a field the dialog lacks or keeps
            // disabled is a fault of the script. The fields typed before
            // count, as the face follows each change.
            if (!fields.contains(field) || !dialog.FieldEnabled(field))
                throw std::logic_error("no field to type into: " + field);
            if (const auto edit = edits.find(field); edit != edits.end()) {
                // Typed, then left: the field checks itself as it loses
                // the focus.
                edit->second->OnTextChanged(TypedText(value));
                edit->second->OnFocusLost();
            } else {
                fields[field] = value;
            }
            modified[field] = true;
            FieldStore follow(ExchangeMode::Save, fields, modified, edits, dialog);
            (void)dialog.UpdateData(follow);
        }
        for (const std::string& button : answer.presses) {
            if (dialog.ButtonTakesFields(button)) {
                // If the dialog refuses the fields, this press is skipped and the next one is
                // tried.
                FieldStore take(ExchangeMode::Save, fields, modified, edits, dialog);
                if (!dialog.UpdateData(take))
                    continue;
            }
            // Such a code ends the dialog at once: later presses, OnOK and OnCancel are not run.
            if (const int code = dialog.OnButton(button); code != CjxDialog::kKeepOpen)
                return code;
            // Loads again so that what the button changed reaches the fields before the next press
            // or OK.
            FieldStore again(ExchangeMode::Load, fields, modified, edits, dialog);
            (void)dialog.UpdateData(again);
        }
        if (answer.end != kIdOk) {
            dialog.OnCancel();
            return kIdCancel;
        }
        FieldStore save(ExchangeMode::Save, fields, modified, edits, dialog);
        // OnOK runs only once the dialog has accepted the fields.
        if (dialog.UpdateData(save) && dialog.OnOK())
            return kIdOk;
        if (dialog.cancelledOnOK)
            return kIdCancel;
        // Kept open: a standing answer would be given again and again.
        if (queued_[kind].empty())
            return kIdCancel;
    }
}
