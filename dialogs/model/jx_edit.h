// The edit field of the program's dialogs, without a window: what it
// holds, which characters it takes, how it checks its text against its
// value kind and limits, and what it tells its dialog.
//
//   CjxEdit        the field: text, modified flag, flag word, value kind
//                  and limits, restore value, range-message template
//   JxEditOwner    the field's dialog: Enter, focus and correction
//                  notices, the caption of its messages, focus moves
//   JxEditFace     what shows the field: its text, its look, the beep of a
//                  refused character, the text limit
//   JxEditKind     the value kinds (flag bits 0-3)
//   JxEditFlag     the other bits of the flag word
//   JxStateColour  the backgrounds of the state looks (checked, several
//                  values, invalid, modified), shared with the combo boxes
//   ContrastText   the text colour on a state background
//
// Method. A text evaluates as a typed expression (EvaluateExpression:
// degree-minute-second groups and "a:b" slopes are rewritten, then the
// calculator reads it). The integer kinds compare the value truncated
// toward zero with the truncated limits as whole numbers, and never take
// a value their type cannot hold; the double kind compares the value as
// it is. A value the field refuses is replaced by the restore value, the
// last accepted one, and a message names the range.
//
// A field that allows it (JxEditFlag::kExtInput) opens its text in a
// larger field (CDlgJxEditExt) once typing scrolls the first character
// out of view.
//
// Check-box mode: a right click checks the field, a left click unchecks
// it, each telling the dialog as a button click does; BM_SETCHECK sets
// either state without notices. While checked, typing is ignored.
//
// Every handler here is the one the face calls for the event of the same
// name; a face that calls none of them still has a field that validates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "environment/dialog_helpers.h"
#include "platform/dc.h"

namespace JxEditKind {
inline constexpr uint32_t kNone = 0, kByte = 1, kWord = 2, kInt = 3, kLong = 4, kULong = 5,
                          kDouble = 6, kText = 7;
} // namespace JxEditKind

namespace JxEditFlag {
inline constexpr uint32_t kKind = 0x0000000F;
inline constexpr uint32_t kSeveralValues = 0x00000010;
inline constexpr uint32_t kRestoreValid = 0x00000020;
inline constexpr uint32_t kKeepSettings = 0x00000040;
inline constexpr uint32_t kSeveralAllowed = 0x00000080;
inline constexpr uint32_t kChecked = 0x00000100;
inline constexpr uint32_t kFilter = 0x00010000;
inline constexpr uint32_t kStateColors = 0x00020000;
inline constexpr uint32_t kTakesEnter = 0x00040000;
inline constexpr uint32_t kTakesTab = 0x00080000;
inline constexpr uint32_t kExtInput = 0x00100000;
inline constexpr uint32_t kMessagesOff = 0x00200000;
inline constexpr uint32_t kRestoreValid2 = 0x00400000;
inline constexpr uint32_t kInputMethod = 0x00800000;
inline constexpr uint32_t kSelectAll = 0x01000000;
inline constexpr uint32_t kCheckBox = 0x02000000;
inline constexpr uint32_t kAlwaysChecked = 0x04000000;
inline constexpr uint32_t kSkipStar = 0x80000000;
// Filter on, state colours on, takes Enter.
inline constexpr uint32_t kInitial = kFilter | kStateColors | kTakesEnter;
} // namespace JxEditFlag

namespace JxStateColour {
inline constexpr Color kChecked = rgb(0, 0, 0);
inline constexpr Color kSeveral = rgb(128, 128, 128);
inline constexpr Color kInvalid = rgb(128, 0, 0);
inline constexpr Color kModified = rgb(0, 128, 0);
} // namespace JxStateColour

// A state background and the text colour on it.
struct StateColours {
    Color background = 0;
    Color text = 0;
};

// The text colour on `background`: its inverse, or white when every
// channel lies within 2 of its inverse (middle grey).
Color ContrastText(Color background);
inline StateColours StateColoursOf(Color background)
{
    return {background, ContrastText(background)};
}

class CjxEdit;

class JxEditOwner {
public:
    virtual ~JxEditOwner() = default;
    // Enter in a field that takes it, after a valid check: true when the
    // dialog handled it, else the focus moves on.
    virtual bool OnEditEnter(CjxEdit& /*edit*/) { return false; }
    // Whether Enter in the field is the owner's (OnEditEnter above); when
    // it is not, Enter is the dialog's default button's key.
    virtual bool TakesEnter(const CjxEdit& /*edit*/) const { return true; }
    // After the field gained the focus, or lost it (after its check).
    virtual void OnEditFocus(CjxEdit& /*edit*/, bool /*gained*/) {}
    // Before a refused text is put back: true leaves the text as typed
    // (the message is still shown).
    virtual bool OnEditCorrection(CjxEdit& /*edit*/) { return false; }
    // The mark notice: 0 after a left click that cleared the several-values
    // look, 1 after a right click that checked a check-box field.
    virtual void OnEditMark(CjxEdit& /*edit*/, int32_t /*code*/) {}
    // Check-box mode: the user checked or unchecked the field.
    virtual void OnEditClicked(CjxEdit& /*edit*/) {}
    // The next control, or the previous one.
    virtual void MoveFocus(bool /*previous*/) {}
    // The dialog's caption, which begins the field's messages.
    virtual std::u16string Caption() const { return {}; }
};

class JxEditFace {
public:
    virtual ~JxEditFace() = default;
    // The field took a text other than by typing.
    virtual void ShowText(std::u16string_view text) = 0;
    // The look (modified, invalid) may have changed.
    virtual void Refresh() {}
    // A typed character was refused.
    virtual void Beep() {}
    // Select the whole text, when the field has the focus.
    virtual void SelectAll() {}
    // At most `length` characters; 0 is the control's own maximum.
    virtual void SetTextLimit(int32_t /*length*/) {}
    // Whether the first character has scrolled out of view to the left.
    virtual bool FirstCharacterHidden() const { return false; }
    // The field's top-left corner on the screen, when it is shown.
    virtual std::optional<ScreenPoint> ScreenTopLeft() const { return std::nullopt; }
    virtual void TakeFocus() {}
};

class CjxEdit {
public:
    static constexpr std::u16string_view kRangeTemplate = u"数値の入力範囲は %s から %s まで。";

    // What became of a typed character. ToDialog: an Enter that no rule of
    // the field or its owner takes, the dialog's default button's key.
    enum class Typed { Insert, Dropped, Handled, ToDialog };

    explicit CjxEdit(std::string name = {}) : name_(std::move(name)) {}
    ~CjxEdit();
    CjxEdit(const CjxEdit&) = delete;
    CjxEdit& operator=(const CjxEdit&) = delete;

    // The control's name in its dialog (its id).
    const std::string& Name() const { return name_; }
    void SetOwner(JxEditOwner* owner) { owner_ = owner; }
    void SetFace(JxEditFace* face) { face_ = face; }

    // Dialogs set bits of it directly.
    uint32_t flags = JxEditFlag::kInitial;
    // Multi-line fields: the most lines Enter may make (-1: no limit).
    int32_t maxLines = -1;
    // The message of a refused number; empty: none.
    std::u16string rangeTemplate{kRangeTemplate};

    uint32_t Kind() const { return flags & JxEditFlag::kKind; }
    double Lower() const { return lower_; }
    double Upper() const { return upper_; }
    double RestoreValue() const { return restore_; }
    bool RestoreValid() const;
    // Stores `value` as the restore value, valid.
    void SetRestoreValue(double value);

    const std::u16string& Text() const { return text_; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified);
    bool Enabled() const { return enabled_; }
    bool Shown() const { return shown_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    void SetShown(bool shown) { shown_ = shown; }

    // Back to no limits, no restore value and the default template.
    void ResetRange();
    // Kind and limits, each limit divided by `factor`; the text kind's
    // upper limit is the text limit.
    void SetRange(uint32_t kind, double lower, double upper, double factor = 1.0);
    // Whether the text passes; with `messages`, a refused number is put
    // back to the restore text and the range message shown.
    bool Validate(bool messages);
    // With the extended input allowed: the text in the enlarged-entry
    // dialog, and on OK back in the field, checked with messages.
    void ShowExtInput();
    // The limits as the range message shows them.
    void FormatRangeTexts(std::u16string& lower, std::u16string& upper) const;
    // `format` filled with the two texts in order, after the caption.
    void ShowMessage(std::u16string_view format, std::u16string_view first,
                     std::u16string_view second) const;

    // Sets the text as a program does (not typing): clears the modified
    // flag, and gives the restore value when there is none.
    void SetText(std::u16string_view text);
    // The user changed the text to `text` (typing, pasting, deleting).
    void OnTextChanged(std::u16string_view text);
    // One typed character; Insert: the face inserts it.
    Typed OnChar(char16_t c, bool shift = false);
    void OnEnterKey();
    void OnTabKey(bool shift);
    // Gained: whether the input method opens.
    bool OnFocusGained();
    void OnFocusLost();
    // Enter in a multi-line field, with the selection ending at `selEnd`
    // (-1: unknown): inserted as a line break, or dropped once the field
    // has `maxLines` lines; dropped from within the first line, the caret
    // goes to the end of the text.
    enum class LineBreak { Insert, Drop, DropCaretToEnd };
    LineBreak OnMultiLineEnter(int32_t selEnd) const;
    // A typed character found the text at the control's `limit`.
    void OnTextLimitReached(int32_t limit) const;

    // BM_SETCHECK: in check-box mode 1 checks, anything else unchecks;
    // no notices. Always 1.
    int32_t OnSetCheck(int32_t state);
    // BM_GETCHECK: 1 while checked.
    int32_t OnGetCheck() const { return (flags & JxEditFlag::kChecked) ? 1 : 0; }
    // Left button released (after the control's own handling).
    void OnLButtonUp();
    // Right button released: whether the control's own handling (its menu)
    // follows.
    bool OnRButtonUp();
    // The colours of the field's state; false: the default colours.
    bool StateColoursFor(StateColours& out) const;

    // The field whose text last failed while it was edited, or none.
    static const CjxEdit* InvalidField();

private:
    std::u16string RestoreText() const;
    // A text that passed as a number, put within the limits.
    double AcceptedNumber(std::u16string_view text) const;
    bool Passes(double value) const;
    bool Accepts(char16_t c) const;
    // The text changed, typed or set: the invalid field follows it.
    void AfterChange();
    void Refresh() const;

    std::string name_;
    JxEditOwner* owner_ = nullptr;
    JxEditFace* face_ = nullptr;
    std::u16string text_;
    bool modified_ = false;
    bool enabled_ = true;
    bool shown_ = true;
    double restore_ = 0;
    double lower_ = 0;
    double upper_ = 0;
    int32_t textLimit_ = 0;
};
