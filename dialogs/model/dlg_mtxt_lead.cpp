/*
 * Turns entity text into the box's editable form and back, and edits it there. The constructor
 * converts the text and loads the history; the selection arrives through DoDataExchange, and
 * Insert splices marks in at it. The caret Insert leaves is kept in process-wide statics, so a
 * later dialog without a reported selection starts from there. Clearing the history touches only
 * memory until OnOK writes it to the file.
 */
#include "dialogs/model/dlg_mtxt_lead.h"

#include <algorithm>
#include <cwctype>

#include "environment/ck_profile_tm_option.h"
#include "environment/startup_settings.h"
#include "platform/profile.h"

namespace {

constexpr char16_t kLineBreakMark = u'\uE084';

// Folds one UTF-16 unit at a time, so letters stored as surrogate pairs match only in the same
// case. The result depends on the C locale that towlower uses.
char16_t foldCase(char16_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return c; // half of a pair: compared as it is
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

} // namespace

std::u16string ToCrLfLines(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c == kLineBreakMark)
            out += u"\r\n";
        else
            out += c;
    }
    return out;
}

std::u16string ToSingleLine(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a full CR LF pair becomes a mark; a lone CR or LF is copied, and the size test
        // keeps a final CR from reading past the end.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += kLineBreakMark;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

CDlgMTxtLead::CDlgMTxtLead(std::u16string_view text, std::filesystem::path iniPath)
    : CjxDialog(DialogKind::MTxtLead), edit(ToCrLfLines(text)), ini(std::move(iniPath))
{
    const CkProfileTmOption profile(ini); // makes the file when it is missing
    profile.ReadTextStack(stack);
}

CDlgMTxtLead::CDlgMTxtLead(std::u16string_view text)
    : CDlgMTxtLead(text, settingsFolder() / kOptionIniName)
{}

int32_t& CDlgMTxtLead::LastSelectionStart()
{
    static int32_t start = -1;
    return start;
}

int32_t& CDlgMTxtLead::LastSelectionEnd()
{
    static int32_t end = -1;
    return end;
}

void CDlgMTxtLead::DoDataExchange(DataExchange& dx)
{
    dx.Text("edit", edit);
    double start = selStart, end = selEnd;
    dx.Number("selStart", start);
    dx.Number("selEnd", end);
    selStart = static_cast<int32_t>(start);
    selEnd = static_cast<int32_t>(end);
    dx.Choice("stack", chosen);
}

void CDlgMTxtLead::Insert(std::u16string_view inserted)
{
    // With "abcd" selected from 1 to 3, inserting "φ" gives "aφd" and the caret 2.
    int32_t start = selStart, end = selEnd;
    if (start < 0 || end < 0) {
        start = LastSelectionStart();
        end = LastSelectionEnd();
    }
    const auto size = static_cast<int32_t>(edit.size());
    if (start < 0 || end < 0)
        start = end = size;
    // A remembered selection may come from a longer text, and substr throws when its start lies
    // beyond the end.
    start = std::clamp(start, 0, size);
    end = std::clamp(end, 0, size);
    if (end < start)
        std::swap(start, end);
    edit = edit.substr(0, size_t(start)) + std::u16string(inserted) + edit.substr(size_t(end));
    caret = start + static_cast<int32_t>(inserted.size());
    selStart = selEnd = caret;
    LastSelectionStart() = LastSelectionEnd() = caret;
}

int CDlgMTxtLead::OnButton(std::string_view button)
{
    for (const TextInsertButton& b : kTextInsertButtons)
        if (button == b.name) {
            // A hidden button is still recognised, but inserts nothing.
            if (b.shown)
                Insert(b.inserted);
            return kKeepOpen;
        }
    if (button == "clearStack") {
        stack.clear(); // the file changes only with OK
        chosen = -1;
    } else if (button == "takeEntry") {
        if (chosen >= 0 && chosen < static_cast<int32_t>(stack.size()) &&
            !stack[size_t(chosen)].empty())
            edit = ToCrLfLines(stack[size_t(chosen)]);
    }
    return kKeepOpen;
}

bool CDlgMTxtLead::OnOK()
{
    // The stack holds the one-line form, so the box text is converted before it is compared or
    // added.
    const std::u16string single = ToSingleLine(edit);
    const bool known = std::any_of(stack.begin(), stack.end(), [&](const std::u16string& entry) {
        return equalIgnoringCase(entry, single);
    });
    if (!known && !single.empty())
        stack.push_back(single);
    // Written even when nothing was added, since the stack may have been cleared.
    const CkProfileTmOption profile(ini);
    (void)profile.WriteTextStack(stack); // a history that cannot be written is no reason to stay
    return true;
}
