/*
 * Edits a working copy of the command's layer flags. The constructor fills targets_, the setters
 * and the field exchange change only that copy, and Ok writes it back once at least one flag is
 * set. OnOK runs Ok on the dialog's own choice_.
 */
#include "dialogs/model/dlg_img_layer_select.h"

#include <algorithm>

#include "platform/ui.h"

CDlgImgLayerSelect::CDlgImgLayerSelect(std::vector<std::u16string> names,
                                       const std::array<int32_t, 255>& choice)
    : CjxDialog(DialogKind::LayerChoice), names_(std::move(names)), choice_(choice)
{
    // Caps the list at 255 so that the ranges here and in Ok stay inside the array: 300 names
    // leave 255, while 3 names take flags 0 to 2.
    names_.resize(std::min(names_.size(), choice.size()));
    targets_.assign(choice.begin(), choice.begin() + static_cast<std::ptrdiff_t>(names_.size()));
}

void CDlgImgLayerSelect::SetTarget(size_t layer, bool on)
{
    if (layer < targets_.size())
        targets_[layer] = on ? 1 : 0;
}

void CDlgImgLayerSelect::SelectAll()
{
    std::ranges::fill(targets_, 1);
}

void CDlgImgLayerSelect::ClearAll()
{
    std::ranges::fill(targets_, 0);
}

void CDlgImgLayerSelect::InvertAll()
{
    for (int32_t& t : targets_)
        t = t != 0 ? 0 : 1;
}

CDlgImgLayerSelect::Outcome CDlgImgLayerSelect::Ok(std::array<int32_t, 255>& choice) const
{
    if (std::ranges::none_of(targets_, [](int32_t t) { return t != 0; })) {
        const MessageAnswer again =
            ui().messageBox(u"対象レイヤが指定されていません。\n再指定しますか？", u"",
                            MessageButtons::YesNo, MessageIcon::Question);
        return again == MessageAnswer::Yes ? Outcome::StayOpen : Outcome::Cancelled;
    }
    // Overwrites only the leading entries; with 3 layers, entries 3 to 254 keep their values.
    std::ranges::copy(targets_, choice.begin());
    return Outcome::Accepted;
}

void CDlgImgLayerSelect::DoDataExchange(DataExchange& dx)
{
    for (size_t i = 0; i < targets_.size(); ++i) {
        bool on = targets_[i] != 0;
        dx.Check("layer." + std::to_string(i), on);
        targets_[i] = on ? 1 : 0;
    }
}

bool CDlgImgLayerSelect::OnOK()
{
    switch (Ok(choice_)) {
    case Outcome::Accepted: return true;
    // StayOpen returns false too, so cancelledOnOK is what tells the two apart.
    case Outcome::Cancelled: cancelledOnOK = true; return false;
    case Outcome::StayOpen: return false;
    }
    return false;
}
