// What shows the dialogs' models: one call for every dialog.
//
//   DialogHost          the interface: shows a model modally and returns
//                       its end code (kIdOk, kIdCancel)
//   dialogHost          the installed host (the scripted one by default)
//   installDialogHost   installs another one; returns the previous
//   ScriptedDialogHost  the headless host: answers queued per dialog kind
//                       (fields to set, then OK or Cancel), a record of
//                       every model as it was shown
//
// A host loads the model's values into its fields, and on OK saves them
// back and asks the model's OnOK; a failed save or a refused OK keeps the
// dialog open.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/model/jx_dialog.h"

class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual int Show(CjxDialog& dialog) = 0;
};

DialogHost& dialogHost();
// Installs `host` (not owned; null restores the scripted default) and
// returns the previous one.
DialogHost* installDialogHost(DialogHost* host);

class ScriptedDialogHost : public DialogHost {
public:
    // What the user does in one showing: types into fields, presses the
    // dialog's own buttons in order, then OK or Cancel. A button that ends
    // the dialog ends the showing with its code.
    struct Answer {
        using Fields = std::vector<std::pair<std::string, FieldValue>>;
        Answer() = default;
        Answer(Fields typed, int ending = kIdOk, std::vector<std::string> pressed = {})
            : fields(std::move(typed)), end(ending), presses(std::move(pressed))
        {}

        Fields fields;
        int end = kIdOk;
        std::vector<std::string> presses;
    };

    // Answers are taken in order for their kind; a dialog kept open takes
    // the next one. With none queued the standing answer is used, and
    // without that the dialog is cancelled.
    void Queue(DialogKind kind, Answer answer);
    void Always(DialogKind kind, Answer answer);
    void Never(DialogKind kind); // the standing answer goes: Cancel
    void Clear(DialogKind kind); // the queued answers go

    // Every model as it was shown, in order.
    std::vector<std::unique_ptr<CjxDialog>> shown;
    size_t ShownCount(DialogKind kind) const;
    // The `index`th shown model of type T.
    template <class T>
    const T& Shown(DialogKind kind, size_t index = 0) const
    {
        for (const auto& dialog : shown)
            if (dialog->Kind() == kind && index-- == 0)
                return static_cast<const T&>(*dialog);
        throw std::out_of_range("no such dialog shown");
    }
    // The fields each showing of a kind loaded, in order.
    std::vector<std::map<std::string, FieldValue>> Loaded(DialogKind kind) const;

    int Show(CjxDialog& dialog) override;

private:
    std::map<DialogKind, std::deque<Answer>> queued_;
    std::map<DialogKind, Answer> standing_;
    std::vector<std::pair<DialogKind, std::map<std::string, FieldValue>>> loaded_;
};

// The host dialogHost() answers with until another is installed.
ScriptedDialogHost& scriptedDialogHost();
