// Combo boxes without a window: the item list, the selection and the rules
// of the program's combo-box family, for a face (controls/qt_jx_combo.h in
// the program, nothing in the tests) to show.
//
//   ComboBoxModel     the platform combo box: items with texts and data
//                     words, the selection, owner-drawn item drawing
//                     through a DeviceContext, what a user's choice tells
//                     the owner
//   ComboBoxOwner     the box's parent: selection changes, commands and
//                     private messages, focus moves
//   ComboBoxFace      what shows the box: redraws, text widths, the
//                     standard selection-field height and the edit
//                     field's input method
//   CjxComboBox       the dialogs' base: the several-values look, the
//                     check-box mode, clicks and keys on the box, the
//                     state colours and the subclassed edit field
//   CjxComboEdit      the edit field of an editable CjxComboBox
//   CkFontComboBox    the face-name box over a font list and font map
//   CkOnoffComboBox   "オフ" / "オン"
//   MatchComboSelectionHeight  a box's selection field as high as a
//                     standard drop-down list's
//
// Item texts are exact: FindStringExact compares with case, so a typed
// face name that differs from a listed one only in case is refused.
// Everything runs on the user-interface thread; the re-entrancy guards are
// process-wide.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/jx_edit.h"
#include "platform/dc.h"

class ComboBoxModel;

namespace ComboMessage {
// Posted to the parent after the user chose a colour through the dialog.
inline constexpr int kColourChosen = 1029;
} // namespace ComboMessage

class ComboBoxOwner {
public:
    virtual ~ComboBoxOwner() = default;
    // The selection changed by the user's choice or a subclass's notice.
    virtual void OnComboSelChange(ComboBoxModel& /*box*/) {}
    // WM_COMMAND from the box with a notification code (check-box toggle: 0).
    virtual void OnComboCommand(ComboBoxModel& /*box*/, int /*code*/) {}
    // A private message of the box (ComboMessage).
    virtual void OnComboMessage(ComboBoxModel& /*box*/, int /*message*/) {}
    // The next control, or the previous one.
    virtual void MoveFocus(bool /*previous*/) {}
};

class ComboBoxFace {
public:
    virtual ~ComboBoxFace() = default;
    // Items, selection, look or enabled state may have changed.
    virtual void Refresh() = 0;
    // The open list closes.
    virtual void CloseList() {}
    // Width of `text` in the parent's font, pixels.
    virtual int32_t TextWidth(std::u16string_view /*text*/) const { return 0; }
    virtual int32_t ScrollBarWidth() const { return 0; }
    // The selection-field height of a standard drop-down list with the
    // parent's font; -1 when none can be made.
    virtual int32_t StandardSelectionHeight() const { return -1; }
    // The edit field's input method switches off: what is being composed
    // ends and typing goes on directly.
    virtual void CloseInputMethod() {}
};

enum class OwnerDraw { None, Fixed, Variable };

struct ComboStyle {
    bool editable = false; // a drop-down with an edit field, else a drop-down list
    bool sorted = false;
    OwnerDraw ownerDraw = OwnerDraw::None;
    bool tabStop = true;
};

// One owner-drawn item to draw. `item` is -1 for an empty box.
struct ComboDrawItem {
    enum class Action { Entire, Select, Focus };
    int32_t item = -1;
    DcRect rect;
    Action action = Action::Entire;
    bool selected = false;
    bool focused = false;
    bool disabled = false;
    // Drawn in the selection field of the closed box, not in the list.
    bool inField = false;
};

// The platform's system colours as the controls paint with them.
namespace SysColour {
inline constexpr Color kWindow = rgb(255, 255, 255);
inline constexpr Color kWindowText = rgb(0, 0, 0);
inline constexpr Color kWindowFrame = rgb(0, 0, 0);
inline constexpr Color kButtonFace = rgb(240, 240, 240);
inline constexpr Color kDisabled = rgb(240, 240, 240);
} // namespace SysColour

class ComboBoxModel {
public:
    struct Item {
        std::u16string text;
        uint32_t data = 0;
    };

    explicit ComboBoxModel(std::string name = {}, ComboStyle style = {});
    virtual ~ComboBoxModel() = default;
    ComboBoxModel(const ComboBoxModel&) = delete;
    ComboBoxModel& operator=(const ComboBoxModel&) = delete;

    const std::string& Name() const { return name_; }
    const ComboStyle& Style() const { return style_; }
    void SetOwner(ComboBoxOwner* owner) { owner_ = owner; }
    ComboBoxOwner* Owner() const { return owner_; }
    void SetFace(ComboBoxFace* face) { face_ = face; }
    ComboBoxFace* Face() const { return face_; }

    bool Enabled() const { return enabled_; }
    void EnableWindow(bool on);

    // The list. AddString keeps a sorted box sorted (stable after equal
    // texts) and returns the item's position.
    int32_t AddString(std::u16string_view text, uint32_t data = 0);
    int32_t InsertString(int32_t index, std::u16string_view text, uint32_t data = 0);
    // The count left, or -1 for no such item.
    int32_t DeleteString(int32_t index);
    void ResetContent();
    int32_t GetCount() const { return int32_t(items_.size()); }
    const std::vector<Item>& Items() const { return items_; }
    std::u16string GetLBText(int32_t index) const;
    uint32_t GetItemData(int32_t index) const;
    bool SetItemData(int32_t index, uint32_t data);
    // The first item from `start` + 1 on (wrapping) whose text equals
    // `text`, with case; -1 when none.
    int32_t FindStringExact(int32_t start, std::u16string_view text) const;

    // The selection as outside code speaks of it; subclasses translate.
    virtual int32_t GetCurSel() const { return selected_; }
    // Selects `index` (-1 none) and returns it, or -1 when out of range.
    virtual int32_t SetCurSel(int32_t index);
    // The position in the list, untranslated.
    int32_t Selected() const { return selected_; }
    // The text of the selection field.
    std::u16string WindowText() const;

    // The user chose `index` in the open list (mouse or keys).
    virtual void OnUserSelect(int32_t index);

    // Owner-drawn boxes.
    virtual void DrawItem(DeviceContext& /*dc*/, const ComboDrawItem& /*item*/) const {}
    // An item's height; -1: the selection field's.
    virtual int32_t MeasureItemHeight() const { return selectionFieldHeight; }

    // -1 until known.
    int32_t selectionFieldHeight = -1;
    // The open list's width; 0 as wide as the box.
    int32_t droppedWidth = 0;

protected:
    void Refresh() const
    {
        if (face_)
            face_->Refresh();
    }
    void NotifySelChange()
    {
        if (owner_)
            owner_->OnComboSelChange(*this);
    }
    // Without telling anybody.
    void SetSelected(int32_t index) { selected_ = index; }

private:
    std::string name_;
    ComboStyle style_;
    ComboBoxOwner* owner_ = nullptr;
    ComboBoxFace* face_ = nullptr;
    std::vector<Item> items_;
    int32_t selected_ = -1;
    bool enabled_ = true;
    std::u16string editText_;
    friend class CjxComboBox;
};

// The selection-field height of a standard drop-down list made with the
// parent's font, set as the box's; -1 when there is no face to ask.
int32_t MatchComboSelectionHeight(ComboBoxModel& box);

namespace JxComboFlag {
inline constexpr uint16_t kSeveralShown = 0x0001;
inline constexpr uint16_t kOwnColours = 0x0010;
inline constexpr uint16_t kSeveralAllowed = 0x0080;
inline constexpr uint16_t kChecked = 0x0100;
inline constexpr uint16_t kCheckBox = 0x0200;
inline constexpr uint16_t kKeepHeight = 0x0400;
inline constexpr uint16_t kTabMoves = 0x8000;
} // namespace JxComboFlag

class CjxComboBox;

class CjxComboEdit : public CjxEdit, private JxEditOwner {
public:
    explicit CjxComboEdit(CjxComboBox& box);

    // Enter: checked as any field, the parent told, then the box commits.
    void OnComboEnter();
    // The selection of the text as it lost the focus, then the field's
    // own checks and the box's ValidateText.
    void OnComboFocusLost(int32_t selStart, int32_t selEnd);
    // A typed key clears the several-values look.
    void OnComboKey();
    int32_t SelStart() const { return selStart_; }
    int32_t SelEnd() const { return selEnd_; }

private:
    bool OnEditEnter(CjxEdit& edit) override;
    void OnEditFocus(CjxEdit& edit, bool gained) override;
    void MoveFocus(bool previous) override;

    CjxComboBox& box_;
    int32_t selStart_ = 0;
    int32_t selEnd_ = 0;
};

class CjxComboBox : public ComboBoxModel {
public:
    explicit CjxComboBox(std::string name = {}, ComboStyle style = {});
    ~CjxComboBox() override;

    int32_t readOnly = 0;
    uint16_t flags = JxComboFlag::kOwnColours;
    int32_t noEdit = 0;

    // The edit field of an editable box after Subclass; null otherwise.
    CjxComboEdit* Edit() const { return edit_.get(); }

    // Attaching to a dialog control, once: flags back to own colours, the
    // edit field made for an editable box, the selection field of an
    // owner-drawn box matched unless the old flags kept it.
    void Subclass();
    bool Subclassed() const { return subclassed_; }
    // The window goes: the edit field with it.
    virtual void Destroy();

    // Shows or clears the several-values look; an edit the user changed
    // keeps its text and the look stays off.
    void SetIndeterminate(bool on);
    bool Indeterminate() const { return (flags & JxComboFlag::kSeveralShown) != 0; }

    // BM_SETCHECK (always 1) and BM_GETCHECK.
    int32_t OnSetCheck(int32_t check);
    int32_t OnGetCheck() const;

    // Left button down on the closed box: true when the list opens.
    bool OnLButtonDown();
    // Double click: false when it is ignored.
    bool OnLButtonDblClk() const { return readOnly == 0; }
    // Right button up: true when the box handled it.
    bool OnRButtonUp();
    // A key on the box itself only closes the list; always consumed.
    bool OnKeyDown();

    // The colours of a drop-down list without edit field; none: defaults.
    bool StateColoursFor(bool enabled, bool dropped, StateColours& out) const;

    // The user's choice clears the several-values look.
    void OnUserSelect(int32_t index) override;
    // The edit field shows the selected item's text.
    int32_t SetCurSel(int32_t index) override;
    // The user changed the edit field's text: no item is selected.
    void OnEditTextChanged(std::u16string_view text);

    // The family's slots, empty here.
    virtual void CommitText() {}
    virtual int32_t GetCurSelQuiet() { return Selected(); }
    virtual void OnTabKey(bool /*shift*/) {}
    virtual int32_t ValidateText() { return 0; }
    virtual void ShowError(std::u16string_view /*text*/) {}

    // The edit field's text, or the selected item's.
    std::u16string Text() const;
    // Sets the edit field's text as a program does.
    void SetWindowText(std::u16string_view text);

private:
    std::unique_ptr<CjxComboEdit> edit_;
    bool subclassed_ = false;
};

// The font list and font map that the font boxes offer; the program's
// face-name list fills them at start-up. A non-empty map limits the boxes
// to its names.
struct FontChoices {
    std::vector<std::u16string> list;
    std::set<std::u16string> map;
};
FontChoices& SharedFontChoices();

class CkFontComboBox : public CjxComboBox {
public:
    static constexpr std::u16string_view kBadName = u"フォント:\nフォント名が正しくありません";

    // An editable, sorted drop-down over `fonts`, filled with FillFonts(0).
    explicit CkFontComboBox(std::string name = {}, FontChoices& fonts = SharedFontChoices());

    void FillFonts(int32_t parameter);
    bool Filled() const { return filled_ != 0; }
    int32_t LastSelection() const { return lastSelection_; }

    // Font-list indices (while the guard is off).
    int32_t GetCurSel() const override;
    int32_t SetCurSel(int32_t fontIndex) override;

    int32_t GetCurSelQuiet() override;
    void CommitText() override;
    int32_t ValidateText() override;
    void OnTabKey(bool shift) override;
    void ShowError(std::u16string_view text) override;
    void Destroy() override;

    // The box gained the focus or its list opened.
    void OnFocusOrDrop() { (void)GetCurSelQuiet(); }

    // Set while the program itself changes a font box's selection.
    static bool guard;

private:
    FontChoices& fonts_;
    int32_t filled_ = 0;
    int32_t lastSelection_ = -1;
    int32_t parameter_ = 0;
};

class CkOnoffComboBox : public CjxComboBox {
public:
    explicit CkOnoffComboBox(std::string name = {}, ComboStyle style = {});
    // "オフ" then "オン": selection 0 off, 1 on.
    void Fill();
    void Destroy() override;

    int32_t parameter = 0;
    int32_t filled = 0;
};
