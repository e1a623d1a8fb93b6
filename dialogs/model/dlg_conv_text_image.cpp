/*
 * Runs the list of recognised texts and the nested dialog that edits one of them. SetItems fills
 * the list. After that, current picks the item which the counter, the first learning box and the
 * edit button act on. Saving takes over only the chosen position, while learn flags and texts
 * change in OnButton. Both OnButton methods show a further dialog through the host and copy its
 * answer back only on OK.
 */
#include "dialogs/model/dlg_conv_text_image.h"

#include <algorithm>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_get_string.h"

bool CDlgConvTextImage::SetItems(std::vector<ConvTextItem> shown)
{
    if (shown.empty())
        return false;
    items = std::move(shown);
    // Overwrites whatever learn flags the caller put in the items.
    for (ConvTextItem& item : items)
        item.learn = learning;
    current = 0;
    return true;
}

bool CDlgConvTextImage::AllLearn() const
{
    return std::all_of(items.begin(), items.end(), [](const ConvTextItem& i) { return i.learn; });
}

bool CDlgConvTextImage::NoneLearn() const
{
    return std::none_of(items.begin(), items.end(), [](const ConvTextItem& i) { return i.learn; });
}

std::u16string CDlgConvTextImage::Counter() const
{
    // Current counts from 0, the label from 1: current 2 of 5 items gives "3/5".
    const std::string s = std::to_string(current + 1) + "/" + std::to_string(items.size());
    return {s.begin(), s.end()};
}

void CDlgConvTextImage::DoDataExchange(DataExchange& dx)
{
    if (items.empty())
        return;
    int32_t chosen = current;
    dx.Choice("items", chosen);
    // A choice outside the list, such as -1 for no selection, leaves current as it was, so it
    // remains a usable index.
    if (dx.Saving()) {
        // The boxes show the flags; only their clicks change them.
        if (chosen >= 0 && chosen < static_cast<int32_t>(items.size()))
            current = chosen;
        return;
    }
    bool learnCurrent = items[size_t(current)].learn;
    bool all = AllLearn();
    bool none = NoneLearn();
    dx.Check("learnCurrent", learnCurrent);
    dx.Check("learnAll", all);
    dx.Check("learnNone", none);
    std::u16string counter = Counter();
    dx.Text("counter", counter);
}

bool CDlgConvTextImage::FieldEnabled(std::string_view field) const
{
    if (field == "learnCurrent" || field == "learnAll" || field == "learnNone")
        return learning;
    return true;
}

int CDlgConvTextImage::OnButton(std::string_view button)
{
    if (items.empty())
        return kKeepOpen;
    ConvTextItem& item = items[size_t(current)];
    if (button == "learnCurrent" && learning) {
        item.learn = !item.learn;
    } else if ((button == "learnAll" || button == "learnNone") && learning) {
        for (ConvTextItem& i : items)
            i.learn = button == "learnAll";
    } else if (button == "edit") {
        // The dialog gets a copy of the font with fontHeight, cut to a whole number, as its
        // height.
        LogFont shown = item.font;
        shown.height = static_cast<int32_t>(item.fontHeight);
        CDlgEditText dialog(item.text, shown);
        if (dialogHost().Show(dialog) == kIdOk) {
            // The whole font is replaced by the answer, so the item's own height is saved first
            // and put back; otherwise the height meant for display would stay in the item.
            const int32_t height = item.font.height;
            item.font = dialog.font;
            item.font.height = height;
            item.text = dialog.text;
        }
    }
    return kKeepOpen;
}

int CDlgEditText::OnButton(std::string_view button)
{
    if (button == "font") {
        CDlgFont dialog(font, CDlgFont::kNoSize, false);
        if (dialogHost().Show(dialog) == kIdOk)
            font = dialog.font;
        // Runs after a cancel as well, on the font as it then stands.
        SetRecognitionFontBytes(font);
    }
    return kKeepOpen;
}
