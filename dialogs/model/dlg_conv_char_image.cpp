/*
 * Moves one recognised character and its angle between the model and the dialog's fields, and can
 * undo that. The first load keeps a copy of both values. Saving writes straight into the members,
 * so ignore and cancel go back through RestoreShown. A successful OK drops the copy, and the next
 * load takes a fresh one.
 */
#include "dialogs/model/dlg_conv_char_image.h"

#include <algorithm>
#include <string>

#include "dialogs/model/jx_ddx.h"

namespace {

// One character: a surrogate pair counts as one.
size_t characterCount(std::u16string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i, ++count)
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size())
            ++i;
    return count;
}

} // namespace

void CDlgConvCharImage::DoDataExchange(DataExchange& dx)
{
    // Later loads of the same showing must not overwrite the copy, or cancel would bring back
    // typed values.
    if (!dx.Saving() && !remembered_) {
        remembered_ = true;
        shownCharacter_ = character;
        shownAngle_ = angle;
    }
    DDX_CalcDouble(dx, "angle", angle);
    if (dx.Failed())
        return;
    std::u16string typed = character;
    dx.Text("character", typed);
    // Checked on a local copy, so a refused text never reaches the member; a lone surrogate pair
    // passes as one.
    if (dx.Saving() && characterCount(typed) > 1) {
        dx.Fail();
        return;
    }
    character = std::move(typed);
    // Shown only: the user cannot change what the classifier found.
    if (!dx.Saving()) {
        const std::string shown = std::to_string(std::clamp(confidence, 0, 100));
        std::u16string text(shown.begin(), shown.end());
        dx.Text("confidence", text);
    }
}

bool CDlgConvCharImage::FieldEnabled(std::string_view field) const
{
    if (field == "character")
        return !(disableFlags & kNoCharacter);
    if (field == "angle")
        return !(disableFlags & kNoAngle);
    if (field == "confidence")
        return false;
    return true;
}

int CDlgConvCharImage::OnButton(std::string_view button)
{
    if (button != "ignore")
        return kKeepOpen;
    RestoreShown();
    return kIdIgnore;
}

bool CDlgConvCharImage::OnOK()
{
    // The copy survives this refusal, so a later cancel can still restore.
    if (character.empty())
        return false;
    remembered_ = false;
    return true;
}

void CDlgConvCharImage::RestoreShown()
{
    if (!remembered_)
        return;
    character = shownCharacter_;
    angle = shownAngle_;
    remembered_ = false;
}
