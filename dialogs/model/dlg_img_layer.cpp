/*
 * Edits the visibility, colour and name of up to 255 layers in a working copy, with one layer
 * active. Clicks, buttons and the changes DoDataExchange finds in a save go through the same
 * methods: ChangeActiveLayer moves the active layer, ApplyCheck sets a visible flag, and both
 * refresh the page's checks from the copy. The two views share that copy, and view_ decides which
 * view's fields a save acts on. Result turns the copy back into layer entries at the end, whereas
 * the site's current raster layer follows at once and needs OnCancel to return.
 */
#include "dialogs/model/dlg_img_layer.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/ui.h"

namespace {

constexpr char16_t kEmptyName[] = u"レイヤ名が空白になっています";
constexpr char16_t kLongName[] = u"レイヤ名の文字数は半角40文字以内にしてください";
constexpr char16_t kGridRefusal[] =
    u"方眼補正コマンド実行中はラスターデータの無いレイヤへアクティブレイヤを変更できません。";
constexpr char16_t kMultiPointRefusal[] =
    u"多点補正コマンド実行中はアクティブレイヤを変更できません。";

void warn(std::u16string_view text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Warning);
}

std::u16string numberText(int32_t n)
{
    const std::string s = std::to_string(n);
    return {s.begin(), s.end()};
}

// A whole number, spaces around it allowed; none for other text.
std::optional<int64_t> wholeNumber(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7f)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    const size_t begin = ascii.find_first_not_of(' ');
    const size_t end = ascii.find_last_not_of(' ');
    if (begin == std::string::npos)
        return std::nullopt;
    const char* first = ascii.data() + begin;
    const char* last = ascii.data() + end + 1;
    // from_chars takes a minus sign but no plus, so " +3 " needs the plus skipped to give 3.
    if (*first == '+')
        ++first;
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || ptr != last)
        return std::nullopt;
    return value;
}

std::string slotField(const char* stem, int32_t k)
{
    return std::string(stem) + std::to_string(k);
}

std::string rowField(int32_t row, const char* part)
{
    return "row." + std::to_string(row) + "." + part;
}

} // namespace

CDlgImgLayer::View& CDlgImgLayer::RememberedView()
{
    static View view = View::ImageList;
    return view;
}

int32_t CDlgImgLayer::ShownColour(int32_t code)
{
    // Two codes share one shown colour, because the division drops the odd one: 20 and 21 both
    // give 278.
    return code >= 18 && code <= 29 ? 277 + (code - 18) / 2 : code;
}

int32_t CDlgImgLayer::StoredColour(int32_t shown)
{
    return shown >= 277 && shown <= 282 ? 18 + 2 * (shown - 277) : shown;
}

CDlgImgLayer::CDlgImgLayer(std::vector<ImgLayerEntry> layers, int32_t number, ImgLayerSite* site)
    : CjxDialog(DialogKind::ImgLayer), activeNumber(number), site_(site), view_(RememberedView())
{
    if (layers.size() > 255)
        layers.resize(255);
    // The three vectors stay parallel by index, which Result and ChangeActiveLayer rely on; none
    // is resized later.
    for (const ImgLayerEntry& e : layers) {
        items_.push_back({e.visible & 1, ShownColour(e.colour), e.name.substr(0, kMaxName)});
        openedCodes_.push_back(e.colour);
        blank_.push_back(e.blank);
    }
    // The last page starts on a multiple of eight: 20 layers give 16, 16 layers give 8, and eight
    // or fewer give 0, which also turns scrolling off.
    const int32_t count = LayerCount();
    lastFirstRow_ =
        count % kPageSize == 0 ? std::max(count - kPageSize, 0) : count - count % kPageSize;
    if (activeNumber < 1 || activeNumber > count)
        activeNumber = 1;
    numberText_ = numberText(activeNumber);
    // Pages start on a multiple of four, so active layer 7 opens at index 4; with 16 layers,
    // active layer 16 would give 12 and is capped to 8.
    firstRow_ = std::min((activeNumber - 1) / 4 * 4, lastFirstRow_);
    for (int32_t k = 0; k < kPageSize; ++k)
        checks[size_t(k)] = SlotLayer(k) >= 0 && items_[size_t(SlotLayer(k))].visible != 0;
    // Must be read before ChangeActiveLayer below, which may already make another raster layer
    // current; OnCancel would otherwise restore the wrong one.
    if (site_)
        openingRasterLayer_ = site_->CurrentRasterLayer();
    if (count > 0) {
        ChangeActiveLayer(activeNumber - 1, Source::None);
        SwitchView(view_);
    }
}

int32_t CDlgImgLayer::SlotLayer(int32_t k) const
{
    // k is tested as well, since callers pass -1 for a field or button name without a readable
    // number.
    const int32_t layer = firstRow_ + k;
    return k >= 0 && k < kPageSize && layer < LayerCount() ? layer : -1;
}

// The page's checks show the working copy, which the user's clicks change
// at once; so leaving a page, or switching from the name list, never
// writes a stale check back.
void CDlgImgLayer::StorePageChecks()
{
    for (int32_t k = 0; k < kPageSize; ++k) {
        const int32_t layer = SlotLayer(k);
        checks[size_t(k)] = layer >= 0 && items_[size_t(layer)].visible != 0;
    }
}

void CDlgImgLayer::ChangeActiveLayer(int32_t index, Source source)
{
    const int32_t count = LayerCount();
    if (count == 0)
        return;
    if (index < 0 || index >= count)
        index = 0;
    // A refusal returns before anything is stored, so the active number, the visible flags and the
    // site's layer stay as they were.
    const uint32_t operation = site_ ? site_->CurrentOperation() : 0;
    if (operation == kGridCorrection && blank_[size_t(index)]) {
        warn(kGridRefusal);
        return;
    }
    if (operation == kMultiPointCorrection) {
        warn(kMultiPointRefusal);
        return;
    }
    activeNumber = index + 1;
    // The number edit's own text is left alone here, because NumberEditLeft rewrites it
    // afterwards, after a refusal too.
    if (source != Source::NumberEdit)
        numberText_ = numberText(activeNumber);
    if (source != Source::List)
        listActiveRow_ = activeNumber;
    items_[size_t(index)].visible = 1; // the active layer is always shown
    StorePageChecks();
    if (site_)
        site_->MakeRasterLayerCurrent(index);
    // The name box belongs to the image view; SwitchView calls this method again on the way back
    // there, which fills nameText then.
    if (view_ == View::NameList) {
        listActiveRow_ = activeNumber;
        return;
    }
    nameText = items_[size_t(index)].name;
}

void CDlgImgLayer::ShowImagePage(int32_t row, bool force)
{
    row = std::clamp(row, 0, lastFirstRow_);
    if (!force && row == firstRow_)
        return;
    firstRow_ = row;
    StorePageChecks();
}

void CDlgImgLayer::Scroll(ScrollCode code, int32_t thumb)
{
    int32_t row = firstRow_;
    switch (code) {
    case ScrollCode::LineUp: row -= 4; break;
    case ScrollCode::LineDown: row += 4; break;
    case ScrollCode::PageUp: row -= kPageSize; break;
    case ScrollCode::PageDown: row += kPageSize; break;
    case ScrollCode::Thumb: row = thumb / 4 * 4; break;
    case ScrollCode::Top: row = 0; break;
    case ScrollCode::Bottom: row = lastFirstRow_; break;
    case ScrollCode::Other: break;
    }
    ShowImagePage(std::min(row, lastFirstRow_), false);
}

void CDlgImgLayer::SwitchView(View view)
{
    // Set before the calls below, because ChangeActiveLayer reads view_ to decide whether nameText
    // is filled.
    view_ = view;
    RememberedView() = view;
    if (view == View::NameList) {
        listActiveRow_ = activeNumber;
        return;
    }
    ShowImagePage((activeNumber - 1) / 4 * 4, true);
    ChangeActiveLayer(activeNumber - 1, Source::None);
}

void CDlgImgLayer::ApplyCheck(int32_t layer, bool on)
{
    if (layer < 0 || layer >= LayerCount())
        return;
    // The active layer cannot be hidden here: its flag is forced on, and StorePageChecks then
    // ticks the box the user cleared.
    if (layer == activeNumber - 1)
        on = true;
    items_[size_t(layer)].visible = on ? 1 : 0;
    StorePageChecks();
}

void CDlgImgLayer::ClickThumbnail(int32_t k)
{
    const int32_t layer = SlotLayer(k);
    if (layer < 0)
        return;
    // Read before the change, which would set the flag and the check; if ChangeActiveLayer
    // refuses, the layer thus keeps the visibility it had.
    const bool on = checks[size_t(k)];
    ChangeActiveLayer(layer, Source::None);
    ApplyCheck(layer, on);
}

void CDlgImgLayer::ClickCheck(int32_t k, bool on)
{
    ApplyCheck(SlotLayer(k), on);
}

void CDlgImgLayer::RefreshAfterAll()
{
    // Set here as well, because ChangeActiveLayer returns early when the running operation
    // refuses, and HideAll would then leave the active layer hidden.
    items_[size_t(activeNumber - 1)].visible = 1;
    StorePageChecks();
    ChangeActiveLayer(activeNumber - 1, Source::None);
}

void CDlgImgLayer::ShowAll()
{
    for (tagLAYERITEM& item : items_)
        item.visible = 1;
    RefreshAfterAll();
}

void CDlgImgLayer::HideAll()
{
    for (tagLAYERITEM& item : items_)
        item.visible = 0;
    RefreshAfterAll();
}

void CDlgImgLayer::InvertAll()
{
    for (tagLAYERITEM& item : items_)
        item.visible = item.visible ? 0 : 1;
    RefreshAfterAll();
}

void CDlgImgLayer::ListVisibleClicked(int32_t row, bool on)
{
    ApplyCheck(row, on);
}

void CDlgImgLayer::ListActiveClicked(int32_t row)
{
    if (row >= 0 && row < LayerCount())
        ChangeActiveLayer(row, Source::List);
}

bool CDlgImgLayer::ListSetName(int32_t row, std::u16string_view text)
{
    if (row < 0 || row >= LayerCount())
        return false;
    if (text.empty()) {
        warn(kEmptyName);
        return false;
    }
    if (text.size() > kMaxName) {
        warn(kLongName);
        return false;
    }
    items_[size_t(row)].name = text;
    if (row == activeNumber - 1)
        nameText = text;
    return true;
}

void CDlgImgLayer::ListSetColour(int32_t row, int32_t shown)
{
    if (row >= 0 && row < LayerCount())
        items_[size_t(row)].colour = shown;
}

void CDlgImgLayer::SetActiveColour(int32_t shown)
{
    ListSetColour(activeNumber - 1, shown);
}

bool CDlgImgLayer::NameEditLeft(std::u16string_view text)
{
    if (activeNumber < 1 || activeNumber > LayerCount())
        return true;
    tagLAYERITEM& item = items_[size_t(activeNumber - 1)];
    if (text.empty()) {
        warn(kEmptyName);
        nameText = item.name;
        return false;
    }
    item.name = text.substr(0, kMaxName);
    nameText = item.name;
    return true;
}

bool CDlgImgLayer::NameEditEnter(std::u16string_view text)
{
    // Tested before NameEditLeft, which would cut the name instead of refusing it.
    if (text.size() > kMaxName) {
        warn(kLongName);
        return false;
    }
    return NameEditLeft(text);
}

void CDlgImgLayer::NumberEditLeft(std::u16string_view text)
{
    // Compared in 64 bits before the cast, so a huge number counts as outside rather than wrapping
    // onto a valid index. With 20 layers, 5 gives index 4, while 0, 21 and -3 give index 0.
    if (const std::optional<int64_t> n = wholeNumber(text)) {
        const bool inside = *n >= 1 && *n <= LayerCount();
        ChangeActiveLayer(inside ? int32_t(*n - 1) : 0, Source::NumberEdit);
    }
    // Rewritten in every case, so "abc", " 07 " and a refused layer all end as the active number
    // in plain form.
    numberText_ = numberText(activeNumber);
}

std::vector<ImgLayerEntry> CDlgImgLayer::Result() const
{
    std::vector<ImgLayerEntry> result;
    for (size_t i = 0; i < items_.size(); ++i) {
        const tagLAYERITEM& item = items_[i];
        const int32_t opened = openedCodes_[i];
        // Opened code 21 shows as 278, and StoredColour alone would turn it into 20; while the
        // shown colour equals the opening one, even after a change and back, 21 is returned.
        const int32_t code =
            item.colour == ShownColour(opened) ? opened : StoredColour(item.colour);
        result.push_back({item.visible, code, item.name, blank_[i]});
    }
    return result;
}

bool CDlgImgLayer::Changed(DataExchange& dx, const std::string& field, const FieldValue& now,
                           const FieldValue& model)
{
    // `now` is what the model holds on a load and the field's content on
    // a save. A field left as last shown is stale, not changed, however
    // the model moved since; one the host lacks gives the model's value.
    auto it = shown_.find(field);
    // A first save without an earlier load only sets the baseline, so it does not count as a
    // change.
    if (!dx.Saving() || it == shown_.end()) {
        shown_[field] = now;
        return false;
    }
    // If show.2 was last shown as 0 and paging has since made the model's slot 2 on, an untouched
    // box still reads 0 and is skipped.
    const bool changed = it->second != now && now != model;
    it->second = now;
    return changed;
}

void CDlgImgLayer::DoDataExchange(DataExchange& dx)
{
    // The view goes first because later fields are judged by the view in force after it, and the
    // number comes before name and colour, which belong to the active layer.
    int32_t view = static_cast<int32_t>(view_);
    dx.Choice("view", view);
    if (Changed(dx, "view", double(view), double(view_)) && (view == 0 || view == 1))
        SwitchView(static_cast<View>(view));

    std::u16string number = numberText_;
    dx.Text("number", number);
    if (Changed(dx, "number", number, numberText_))
        NumberEditLeft(number);

    // Changed stands before the view test in the conditions below, so the last shown value is
    // updated even for a field of the other view.
    const bool images = view_ == View::ImageList;
    for (int32_t k = 0; k < kPageSize; ++k) {
        const std::string field = slotField("show.", k);
        bool on = checks[size_t(k)];
        dx.Check(field, on);
        if (Changed(dx, field, on ? 1.0 : 0.0, checks[size_t(k)] ? 1.0 : 0.0) && images)
            ClickCheck(k, on);
    }
    std::u16string name = nameText;
    dx.Text("name", name);
    if (Changed(dx, "name", name, nameText) && images)
        (void)NameEditLeft(name);
    const double activeColour = LayerCount() > 0 ? items_[size_t(activeNumber - 1)].colour : 0;
    double colour = activeColour;
    dx.Number("colour", colour);
    if (Changed(dx, "colour", colour, activeColour) && images)
        SetActiveColour(static_cast<int32_t>(colour));
    // The scroll position comes after the checks, because slot k means layer firstRow_ + k and a
    // moved page would send a tick to the wrong layer.
    double scroll = firstRow_;
    dx.Number("scroll", scroll);
    if (Changed(dx, "scroll", scroll, double(firstRow_)) && images)
        Scroll(ScrollCode::Thumb, static_cast<int32_t>(scroll));

    ExchangeRows(dx);
}

void CDlgImgLayer::ExchangeRows(DataExchange& dx)
{
    const bool list = view_ == View::NameList;
    for (int32_t row = 0; row < LayerCount(); ++row) {
        // The handlers below never add or remove layers, so this reference holds, and it shows at
        // once what an earlier field of the row changed.
        const tagLAYERITEM& item = items_[size_t(row)];
        const std::string activeField = rowField(row, "active");
        bool active = row + 1 == listActiveRow_;
        dx.Check(activeField, active);
        // Only a box switched on counts: the active layer moves by choosing another, not by
        // clearing its own box.
        if (Changed(dx, activeField, active ? 1.0 : 0.0, row + 1 == listActiveRow_ ? 1.0 : 0.0) &&
            list && active)
            ListActiveClicked(row);

        const std::string visibleField = rowField(row, "visible");
        bool visible = item.visible != 0;
        dx.Check(visibleField, visible);
        if (Changed(dx, visibleField, visible ? 1.0 : 0.0, item.visible != 0 ? 1.0 : 0.0) && list)
            ListVisibleClicked(row, visible);

        const std::string nameField = rowField(row, "name");
        std::u16string name = item.name;
        dx.Text(nameField, name);
        if (Changed(dx, nameField, name, item.name) && list)
            (void)ListSetName(row, name);

        const std::string colourField = rowField(row, "colour");
        double colour = item.colour;
        dx.Number(colourField, colour);
        if (Changed(dx, colourField, colour, double(item.colour)) && list)
            ListSetColour(row, static_cast<int32_t>(colour));
    }
}

bool CDlgImgLayer::FieldEnabled(std::string_view field) const
{
    if (field == "view" || field == "number")
        return true;
    const bool images = view_ == View::ImageList;
    if (field.starts_with("show.")) {
        // k stays -1 when no number can be read, and SlotLayer answers -1 for it, so the field is
        // disabled.
        int32_t k = -1;
        (void)std::from_chars(field.data() + 5, field.data() + field.size(), k);
        return images && SlotLayer(k) >= 0;
    }
    if (field == "scroll")
        return images && ScrollEnabled();
    if (field == "name" || field == "colour")
        return images;
    if (field.starts_with("row."))
        return !images;
    return true;
}

bool CDlgImgLayer::OnOK()
{
    return LayerCount() > 0;
}

void CDlgImgLayer::OnCancel()
{
    if (site_)
        site_->RestoreRasterLayer(openingRasterLayer_);
}

int CDlgImgLayer::OnButton(std::string_view button)
{
    if (button == "showAll")
        ShowAll();
    else if (button == "hideAll")
        HideAll();
    else if (button == "invert")
        InvertAll();
    else if (button == "lineUp")
        Scroll(ScrollCode::LineUp);
    else if (button == "lineDown")
        Scroll(ScrollCode::LineDown);
    else if (button == "pageUp")
        Scroll(ScrollCode::PageUp);
    else if (button == "pageDown")
        Scroll(ScrollCode::PageDown);
    else if (button == "top")
        Scroll(ScrollCode::Top);
    else if (button == "bottom")
        Scroll(ScrollCode::Bottom);
    else if (button.starts_with("thumb.")) {
        // An unreadable slot number leaves -1, which ClickThumbnail ignores.
        int32_t k = -1;
        (void)std::from_chars(button.data() + 6, button.data() + button.size(), k);
        ClickThumbnail(k);
    }
    return kKeepOpen;
}
