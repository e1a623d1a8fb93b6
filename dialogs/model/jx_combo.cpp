/*
 * Holds the state of combo boxes in layers: a plain list with a selection and a text, then a layer
 * with an edit field, a mixed-value look and a check state, and on top of it a font box and an
 * on/off box. Typing reaches OnEditTextChanged, which drops the selection; Enter or a loss of
 * focus then passes from the edit field to the box, where the font box matches the text against
 * its list again. The mixed-value mark sits in both box and field, so code that clears one clears
 * the other.
 */
#include "dialogs/model/jx_combo.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui.h"

// ---------------------------------------------------------------- the list

ComboBoxModel::ComboBoxModel(std::string name, ComboStyle style)
    : name_(std::move(name)), style_(style)
{}

void ComboBoxModel::EnableWindow(bool on)
{
    enabled_ = on;
    Refresh();
}

// In a sorted box the binary search puts a new text after its equals, comparing code units, so
// case counts. It relies on the list being in order already.
int32_t ComboBoxModel::AddString(std::u16string_view text, uint32_t data)
{
    auto at = items_.end();
    if (style_.sorted)
        at =
            std::upper_bound(items_.begin(), items_.end(), text,
                             [](std::u16string_view t, const Item& item) { return t < item.text; });
    // The position is taken before the insert, which invalidates the iterator.
    const auto index = int32_t(at - items_.begin());
    items_.insert(at, Item{std::u16string(text), data});
    // The selection follows its item: with item 2 selected, an insert at 1 or 2 makes it 3. No
    // selection (-1) is below every index and stays.
    if (selected_ >= index)
        ++selected_;
    Refresh();
    return index;
}

// An index out of range appends. The sort style is not consulted, so in a sorted box the caller
// answers for the order that AddString searches by.
int32_t ComboBoxModel::InsertString(int32_t index, std::u16string_view text, uint32_t data)
{
    if (index < 0 || index > GetCount())
        index = GetCount();
    items_.insert(items_.begin() + index, Item{std::u16string(text), data});
    if (selected_ >= index)
        ++selected_;
    Refresh();
    return index;
}

// Returns the number of items left, or -1 for a bad index. Deleting the selected item clears the
// selection but leaves the edit text as it was.
int32_t ComboBoxModel::DeleteString(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    items_.erase(items_.begin() + index);
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    Refresh();
    return GetCount();
}

void ComboBoxModel::ResetContent()
{
    items_.clear();
    selected_ = -1;
    editText_.clear();
    Refresh();
}

std::u16string ComboBoxModel::GetLBText(int32_t index) const
{
    return index >= 0 && index < GetCount() ? items_[size_t(index)].text : std::u16string();
}

uint32_t ComboBoxModel::GetItemData(int32_t index) const
{
    return index >= 0 && index < GetCount() ? items_[size_t(index)].data : 0;
}

bool ComboBoxModel::SetItemData(int32_t index, uint32_t data)
{
    if (index < 0 || index >= GetCount())
        return false;
    items_[size_t(index)].data = data;
    return true;
}

// The search starts after `start`, wraps round and looks at `start` itself last: with 3 items and
// start 1 the order is 2, 0, 1. A start of -1 searches from the top. Case must match.
int32_t ComboBoxModel::FindStringExact(int32_t start, std::u16string_view text) const
{
    const int32_t n = GetCount();
    if (n == 0)
        return -1;
    const int32_t first = start < 0 || start >= n ? 0 : start + 1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = (first + k) % n;
        if (items_[size_t(i)].text == text)
            return i;
    }
    return -1;
}

// Unlike OnUserSelect this sends no notice. -1 clears the selection, and so does an index out of
// range; either way the edit text stays.
int32_t ComboBoxModel::SetCurSel(int32_t index)
{
    if (index < -1 || index >= GetCount()) {
        selected_ = -1;
        Refresh();
        return -1;
    }
    selected_ = index;
    if (index >= 0)
        editText_ = items_[size_t(index)].text;
    Refresh();
    return index;
}

std::u16string ComboBoxModel::WindowText() const
{
    return style_.editable ? editText_ : GetLBText(selected_);
}

void ComboBoxModel::OnUserSelect(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Selection and text are both set before the notice, so its handler reads the new state.
    selected_ = index;
    editText_ = items_[size_t(index)].text;
    Refresh();
    NotifySelChange();
}

// Without a face, or when it reports a negative height, the box's field height is left alone and
// -1 comes back.
int32_t MatchComboSelectionHeight(ComboBoxModel& box)
{
    const int32_t height = box.Face() ? box.Face()->StandardSelectionHeight() : -1;
    if (height < 0)
        return -1;
    box.selectionFieldHeight = height;
    return height;
}

// ---------------------------------------------------------------- the edit field

CjxComboEdit::CjxComboEdit(CjxComboBox& box) : CjxEdit(box.Name() + ".edit"), box_(box)
{
    // The field is its own owner, so the notices below come back to it and can be passed on to the
    // combo box.
    SetOwner(this);
}

void CjxComboEdit::OnComboEnter()
{
    OnEnterKey();
    box_.CommitText();
}

void CjxComboEdit::OnComboFocusLost(int32_t selStart, int32_t selEnd)
{
    selStart_ = selStart;
    selEnd_ = selEnd;
    OnFocusLost();
    box_.ValidateText();
}

// Typing ends the mixed-value look, so the mark goes from both field and box.
void CjxComboEdit::OnComboKey()
{
    flags &= ~JxEditFlag::kSeveralValues;
    box_.flags &= ~JxComboFlag::kSeveralShown;
}

bool CjxComboEdit::OnEditEnter(CjxEdit& /*edit*/)
{
    // The notice goes to the combo box's parent; it has no answer here, so
    // the focus moves on.
    return false;
}

void CjxComboEdit::OnEditFocus(CjxEdit& /*edit*/, bool /*gained*/) {}

void CjxComboEdit::MoveFocus(bool previous)
{
    if (box_.Owner())
        box_.Owner()->MoveFocus(previous);
}

// ---------------------------------------------------------------- the base

CjxComboBox::CjxComboBox(std::string name, ComboStyle style) : ComboBoxModel(std::move(name), style)
{}

CjxComboBox::~CjxComboBox() = default;

// Runs once until Destroy allows it again. The flags are reset to own colours alone, so flags
// meant to last must be set afterwards; the old ones are saved only to see whether the height is
// to be kept.
void CjxComboBox::Subclass()
{
    if (subclassed_)
        return;
    subclassed_ = true;
    const uint16_t old = flags;
    flags = JxComboFlag::kOwnColours;
    if (Style().editable && !noEdit && !edit_)
        edit_ = std::make_unique<CjxComboEdit>(*this);
    if (Style().ownerDraw != OwnerDraw::None && !(old & JxComboFlag::kKeepHeight))
        MatchComboSelectionHeight(*this);
}

void CjxComboBox::Destroy()
{
    edit_.reset();
    subclassed_ = false;
}

// A field the user has modified wins: asking for the mixed look then takes the off branch and
// clears the marks instead.
void CjxComboBox::SetIndeterminate(bool on)
{
    constexpr uint16_t look = JxComboFlag::kSeveralShown | JxComboFlag::kSeveralAllowed;
    if (on && !(edit_ && edit_->Modified())) {
        flags |= look;
        if (edit_)
            edit_->flags |= JxEditFlag::kSeveralValues;
    } else {
        flags &= uint16_t(~look);
        if (edit_)
            edit_->flags &= ~JxEditFlag::kSeveralValues;
    }
    Refresh();
}

// Only 1 checks; other values uncheck. Without kCheckBox the call changes nothing, yet still
// returns 1. The box is not redrawn here.
int32_t CjxComboBox::OnSetCheck(int32_t check)
{
    if (flags & JxComboFlag::kCheckBox) {
        if (check == 1)
            flags |= JxComboFlag::kChecked;
        else
            flags &= uint16_t(~JxComboFlag::kChecked);
    }
    return 1;
}

int32_t CjxComboBox::OnGetCheck() const
{
    constexpr uint16_t both = JxComboFlag::kChecked | JxComboFlag::kCheckBox;
    return (flags & both) == both ? 1 : 0;
}

bool CjxComboBox::OnLButtonDown()
{
    // The first press on a mixed box only removes the mixed look, even when the box is read-only.
    // kSeveralAllowed stays set, which lets OnRButtonUp bring the look back.
    if (flags & JxComboFlag::kSeveralShown) {
        flags &= uint16_t(~JxComboFlag::kSeveralShown);
        if (edit_)
            edit_->flags &= ~JxEditFlag::kSeveralValues;
        Refresh();
        return false;
    }
    if (readOnly)
        return false;
    if (flags & JxComboFlag::kCheckBox) {
        flags &= uint16_t(~JxComboFlag::kChecked);
        Refresh();
    }
    return true;
}

bool CjxComboBox::OnRButtonUp()
{
    // True only when the mixed look is allowed but not showing at present. It takes precedence
    // over the check toggle below, and a modified edit field does not get its mark back.
    if ((flags & (JxComboFlag::kSeveralShown | JxComboFlag::kSeveralAllowed)) ==
        JxComboFlag::kSeveralAllowed) {
        flags |= JxComboFlag::kSeveralShown;
        if (edit_ && !edit_->Modified())
            edit_->flags |= JxEditFlag::kSeveralValues;
        Refresh();
        return true;
    }
    if (flags & JxComboFlag::kCheckBox) {
        flags ^= JxComboFlag::kChecked;
        Refresh();
        if (Owner())
            Owner()->OnComboCommand(*this, 0);
        return true;
    }
    return false;
}

bool CjxComboBox::OnKeyDown()
{
    if (Face())
        Face()->CloseList();
    return true;
}

// The mixed look outranks the checked one. On false `out` is left untouched.
bool CjxComboBox::StateColoursFor(bool enabled, bool dropped, StateColours& out) const
{
    if (!(flags & JxComboFlag::kOwnColours) || !enabled || dropped)
        return false;
    if (flags & JxComboFlag::kSeveralShown) {
        out = StateColoursOf(JxStateColour::kSeveral);
        return true;
    }
    if ((flags & JxComboFlag::kCheckBox) && (flags & JxComboFlag::kChecked)) {
        out = StateColoursOf(JxStateColour::kChecked);
        return true;
    }
    return false;
}

// The edit field gets its text before the base class runs, because the base sends the notice and a
// handler calling Text() reads the field.
void CjxComboBox::OnUserSelect(int32_t index)
{
    if (index >= 0 && index < GetCount()) {
        flags &= uint16_t(~JxComboFlag::kSeveralShown);
        if (edit_) {
            edit_->flags &= ~JxEditFlag::kSeveralValues;
            edit_->SetText(GetLBText(index));
        }
    }
    ComboBoxModel::OnUserSelect(index);
}

int32_t CjxComboBox::SetCurSel(int32_t index)
{
    const int32_t at = ComboBoxModel::SetCurSel(index);
    if (edit_ && at >= 0)
        edit_->SetText(GetLBText(at));
    return at;
}

// Typed text belongs to no list item until it is matched, so the selection goes to -1. The font
// box's ValidateText takes a selection of 0 or more as proof that nothing needs checking.
void CjxComboBox::OnEditTextChanged(std::u16string_view text)
{
    editText_ = text;
    SetSelected(-1);
    if (edit_) {
        edit_->OnTextChanged(text);
        edit_->flags &= ~JxEditFlag::kSeveralValues;
    }
    flags &= uint16_t(~JxComboFlag::kSeveralShown);
}

// Where an edit field exists its text counts, not the model's copy.
std::u16string CjxComboBox::Text() const
{
    if (edit_)
        return edit_->Text();
    return WindowText();
}

void CjxComboBox::SetWindowText(std::u16string_view text)
{
    editText_ = text;
    if (edit_)
        edit_->SetText(text);
    Refresh();
}

// ---------------------------------------------------------------- font box

FontChoices& SharedFontChoices()
{
    // Created on the first call and shared from then on, so a font one box adds to the map is seen
    // by the others using it.
    static FontChoices choices;
    return choices;
}

// While true, GetCurSel and SetCurSel of every font box work in list positions instead of font
// indices.
bool CkFontComboBox::guard = false;

namespace {

// The font box's validation does not run again while its message is up.
bool fontMessageUp = false;

// Folds only A to Z; other letters must match exactly. The size test comes first because
// std::equal reads as many characters of `b` as `a` has.
bool SameWithoutCase(std::u16string_view a, std::u16string_view b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Sets the selection with the guard on, so the translating SetCurSel of a
// font box passes it through.
struct FontGuard {
    // The earlier value is restored instead of false, so guards can nest.
    bool was = CkFontComboBox::guard;
    FontGuard() { CkFontComboBox::guard = true; }
    ~FontGuard() { CkFontComboBox::guard = was; }
};

} // namespace

CkFontComboBox::CkFontComboBox(std::string name, FontChoices& fonts)
    : CjxComboBox(std::move(name), ComboStyle{true, true, OwnerDraw::None, true}), fonts_(fonts)
{
    // Must precede FillFonts: Subclass resets the flags and would wipe the kTabMoves set there.
    Subclass();
    FillFonts(0);
}

void CkFontComboBox::FillFonts(int32_t parameter)
{
    parameter_ = parameter;
    flags |= JxComboFlag::kTabMoves;
    // The list counts as current only while it is as long as fonts_.list; when faces were left out
    // below, it is rebuilt on each call.
    if (size_t(GetCount()) != fonts_.list.size())
        filled_ = 0;
    if (!filled_) {
        ResetContent();
        int32_t widest = 0;
        for (const std::u16string& face : fonts_.list) {
            if (face.empty())
                continue;
            // An empty map filters nothing.
            if (!fonts_.map.empty() && !fonts_.map.contains(face))
                continue;
            AddString(face);
            if (Face())
                widest = std::max(widest, Face()->TextWidth(face));
        }
        // With a widest name of 120 and a scroll bar of 17 this gives 141; without a face it is 4.
        droppedWidth = widest + (Face() ? Face()->ScrollBarWidth() : 0) + 4;
        filled_ = 1;
    }
    SetIndeterminate(parameter != 0);
}

// Turns the sorted list position into an index in fonts_.list by name. With fonts B, A the box
// shows A, B, so position 0 gives index 1. A name no longer in fonts_.list gives 0.
int32_t CkFontComboBox::GetCurSel() const
{
    if (guard || !Style().sorted || Selected() < 0)
        return Selected();
    const std::u16string name = GetLBText(Selected());
    for (size_t i = 0; i < fonts_.list.size(); ++i)
        if (SameWithoutCase(fonts_.list[i], name))
            return int32_t(i);
    return 0;
}

// Takes an index into fonts_.list, not a list position. An index out of range returns -1 and,
// unlike in the base class, keeps the selection. A font the map lacks is added to map and list so
// that it can be selected.
int32_t CkFontComboBox::SetCurSel(int32_t fontIndex)
{
    if (guard || !Style().sorted)
        return CjxComboBox::SetCurSel(fontIndex);
    if (fontIndex < 0 || size_t(fontIndex) >= fonts_.list.size())
        return -1;
    const std::u16string& name = fonts_.list[size_t(fontIndex)];
    if (!fonts_.map.empty() && !fonts_.map.contains(name)) {
        fonts_.map.insert(name);
        AddString(name);
    }
    const int32_t at = FindStringExact(-1, name);
    return at < 0 ? -1 : CjxComboBox::SetCurSel(at);
}

int32_t CkFontComboBox::GetCurSelQuiet()
{
    // Under the guard the remembered value is a list position, which CommitText and ValidateText
    // compare and restore as such.
    FontGuard on;
    lastSelection_ = GetCurSel();
    return lastSelection_;
}

void CkFontComboBox::CommitText()
{
    // A composition still open ends with the commit; the field may take the
    // input method again when it next gets the focus.
    if (ComboBoxFace* face = Face())
        face->CloseInputMethod();
    const std::u16string typed = Text();
    const int32_t found = FindStringExact(-1, typed);
    // Committing the font already remembered sends no notice; if typing had dropped its selection,
    // ValidateText below selects it again.
    if (found >= 0 && found != lastSelection_) {
        {
            // The guard ends with this block, before the notice, so a handler calling GetCurSel
            // gets a font index.
            FontGuard on;
            SetCurSel(found);
        }
        lastSelection_ = found;
        NotifySelChange();
    }
    ValidateText();
}

// Returns 1 only when the name was rejected; the box then goes back to the last remembered item,
// or to the first. The message can take the focus and so lead back here, where fontMessageUp stops
// a second message.
int32_t CkFontComboBox::ValidateText()
{
    if (fontMessageUp || Selected() >= 0)
        return 0;
    const std::u16string typed = Text();
    const int32_t found = FindStringExact(-1, typed);
    FontGuard on;
    if (found >= 0) {
        SetCurSel(found);
        return 0;
    }
    ShowError(kBadName);
    SetCurSel(lastSelection_ >= 0 ? lastSelection_ : 0);
    return 1;
}

void CkFontComboBox::OnTabKey(bool shift)
{
    if (Style().tabStop && Owner())
        Owner()->MoveFocus(shift);
}

void CkFontComboBox::ShowError(std::u16string_view text)
{
    fontMessageUp = true;
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Warning);
    fontMessageUp = false;
}

void CkFontComboBox::Destroy()
{
    // Marks the list as unfilled, so the next FillFonts builds it again.
    filled_ = 0;
    lastSelection_ = -1;
    ResetContent();
    CjxComboBox::Destroy();
}

// ---------------------------------------------------------------- on/off box

CkOnoffComboBox::CkOnoffComboBox(std::string name, ComboStyle style)
    : CjxComboBox(std::move(name), style)
{
    Fill();
}

void CkOnoffComboBox::Fill()
{
    ResetContent();
    // Off is item 0 and on is item 1, so the selected index doubles as the value. A sorted box
    // keeps this order, since フ comes before ン.
    AddString(u"オフ");
    AddString(u"オン");
    filled = 1;
}

void CkOnoffComboBox::Destroy()
{
    ResetContent();
    filled = 0;
    CjxComboBox::Destroy();
}
