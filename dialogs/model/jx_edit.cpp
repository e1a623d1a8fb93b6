/*
 * Holds a dialog field's text and judges it as a number or by its length. OnChar screens a typed
 * character and OnTextChanged takes the resulting text, while program text comes through SetText;
 * both end in AfterChange, which checks quietly and keeps the file-wide invalidField in step.
 * Losing the focus, Enter and an accepted enlarged entry check with messages, which may put the
 * restore value back. Limits belong before text, because SetText takes a missing restore value
 * within the limits set by then. Owner and face may be null and are tested before use.
 */
#include "dialogs/model/jx_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_jx_edit_ext.h"
#include "environment/ck_profile.h"
#include "environment/evaluate_expression.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

// One pointer for all fields, so a newer failure replaces an older one. It is not owned; the
// destructor clears it so that it cannot outlive its field.
const CjxEdit* invalidField = nullptr;

bool IsIntegerKind(uint32_t kind)
{
    return kind >= JxEditKind::kByte && kind <= JxEditKind::kULong;
}

// The values an integer kind's type holds.
struct WholeRange {
    double min, max;
};

WholeRange TypeRange(uint32_t kind)
{
    switch (kind) {
    case JxEditKind::kByte: return {0, UINT8_MAX};
    case JxEditKind::kWord: return {0, UINT16_MAX};
    case JxEditKind::kULong: return {0, UINT32_MAX};
    // kInt and kLong share the signed 32-bit range. Other kinds would land here too, so callers
    // test IsIntegerKind first.
    default: return {INT32_MIN, INT32_MAX};
    }
}

// The limits of an integer kind as whole numbers its type holds; the
// comparison is of whole values, never of their low bits.
WholeRange EffectiveRange(uint32_t kind, double lower, double upper)
{
    // For kByte, limits of -5.5 and 300.7 truncate to -5 and 300 and end as 0 and 255.
    const WholeRange type = TypeRange(kind);
    return {std::max(std::trunc(lower), type.min), std::min(std::trunc(upper), type.max)};
}

std::u16string WholeText(double value)
{
    // The 64-bit step lets the largest kULong value, 4294967295, print in full.
    return toUtf16(std::to_string(static_cast<int64_t>(value)));
}

std::u16string Filled(std::u16string_view format, std::u16string_view first,
                      std::u16string_view second)
{
    // At most two %s are filled; a third stays in the text, so "%s-%s-%s" with 1 and 2 gives
    // "1-2-%s". A % before any other character is copied as it is.
    std::u16string out;
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u's' && used < 2) {
                out += used++ == 0 ? first : second;
                ++i;
                continue;
            }
            if (format[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

} // namespace

Color ContrastText(Color background)
{
    // The complement also sets the top byte, which the mask clears to leave a plain colour. Grey
    // 128 inverts to 127, too close to read, and so takes the white below.
    const Color inverse = ~background & 0x00FFFFFF;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    if (near(redOf(background), redOf(inverse)) && near(greenOf(background), greenOf(inverse)) &&
        near(blueOf(background), blueOf(inverse)))
        return rgb(255, 255, 255);
    return inverse;
}

CjxEdit::~CjxEdit()
{
    if (invalidField == this)
        invalidField = nullptr;
}

const CjxEdit* CjxEdit::InvalidField()
{
    return invalidField;
}

bool CjxEdit::RestoreValid() const
{
    // Both bits must be set, so clearing one, as SetRange does, is enough to make the restore
    // value count as missing.
    const uint32_t both = JxEditFlag::kRestoreValid | JxEditFlag::kRestoreValid2;
    return (flags & both) == both;
}

void CjxEdit::SetRestoreValue(double value)
{
    restore_ = value;
    flags |= JxEditFlag::kRestoreValid | JxEditFlag::kRestoreValid2;
}

void CjxEdit::SetModified(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    Refresh();
}

void CjxEdit::Refresh() const
{
    if (face_ && (flags & JxEditFlag::kStateColors))
        face_->Refresh();
}

void CjxEdit::ResetRange()
{
    maxLines = -1;
    restore_ = 0;
    lower_ = upper_ = 0;
    rangeTemplate = kRangeTemplate;
}

void CjxEdit::SetRange(uint32_t kind, double lower, double upper, double factor)
{
    const uint32_t oldKind = Kind();
    const double oldLower = lower_, oldUpper = upper_;
    flags = (flags & ~JxEditFlag::kKind) | (kind & JxEditFlag::kKind);
    // The text kind's upper limit is a whole count of characters: the
    // larger of the two as given.
    const double longest =
        std::clamp(std::max(std::trunc(lower), std::trunc(upper)), 0.0, double(INT32_MAX));
    // With a factor of exactly 25.4 both limits first move toward zero by a millionth of
    // themselves: 254 becomes 253.999746 and is then stored as 9.99999.
    if (factor == 25.4) {
        lower -= lower / 1000000;
        upper -= upper / 1000000;
    }
    lower_ = lower / factor;
    upper_ = upper / factor;
    // The character count was taken from the limits before the division, so the factor does not
    // change it: an upper limit of 40.9 over a lower one of 0 allows 40 characters.
    if (Kind() == JxEditKind::kText) {
        upper_ = longest;
        textLimit_ = static_cast<int32_t>(longest);
        if (face_)
            face_->SetTextLimit(textLimit_);
    }
    // A restore value taken under another kind or other limits may no longer fit. Dropping its
    // valid bit makes the next SetText, or the next passed check on losing the focus, take a new
    // one; setting the same range again keeps it.
    if (Kind() != oldKind || lower_ != oldLower || upper_ != oldUpper)
        flags &= ~JxEditFlag::kRestoreValid;
}

bool CjxEdit::Passes(double value) const
{
    const uint32_t kind = Kind();
    if (kind == JxEditKind::kDouble)
        return lower_ <= value && value <= upper_;
    // The fraction is cut before comparing, so with limits 0 to 10 a kByte field passes 10.9 as 10
    // but refuses 11.
    if (IsIntegerKind(kind)) {
        const WholeRange range = EffectiveRange(kind, lower_, upper_);
        const double whole = std::trunc(value);
        return range.min <= whole && whole <= range.max;
    }
    return true;
}

std::u16string CjxEdit::RestoreText() const
{
    const uint32_t kind = Kind();
    // The clamp is to the type and not to the field's limits: a restore value of 300 in a kByte
    // field reads 255. It also keeps the cast in WholeText within range.
    if (IsIntegerKind(kind)) {
        const WholeRange type = TypeRange(kind);
        return WholeText(std::clamp(std::trunc(restore_), type.min, type.max));
    }
    return FormatReal(restore_, "%g");
}

void CjxEdit::FormatRangeTexts(std::u16string& lower, std::u16string& upper) const
{
    const uint32_t kind = Kind();
    // These are the same bounds Passes applies, so the message names what is really accepted: a
    // kWord field set to 0 to 70000 shows 0 and 65535.
    if (IsIntegerKind(kind)) {
        const WholeRange range = EffectiveRange(kind, lower_, upper_);
        lower = WholeText(range.min);
        upper = WholeText(range.max);
        return;
    }
    // Kinds without a numeric range give empty texts, overwriting whatever the caller passed in.
    if (kind != JxEditKind::kDouble) {
        lower.clear();
        upper.clear();
        return;
    }
    // Nine digits may round a limit outward; the text shown must itself
    // lie within the range.
    lower = FormatReal(lower_, "%.9g");
    upper = FormatReal(upper_, "%.9g");
    double back = 0;
    if (EvaluateExpression(lower, back) && back < lower_)
        lower = FormatReal(lower_ + (lower_ - back), "%.9g");
    if (EvaluateExpression(upper, back) && back > upper_)
        upper = FormatReal(upper_ - (back - upper_), "%.9g");
}

void CjxEdit::ShowMessage(std::u16string_view format, std::u16string_view first,
                          std::u16string_view second) const
{
    if ((flags & JxEditFlag::kMessagesOff) || format.empty())
        return;
    std::u16string text = owner_ ? owner_->Caption() : std::u16string();
    text += u": \n\n";
    text += Filled(format, first, second);
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Warning);
}

bool CjxEdit::Validate(bool messages)
{
    // A hidden or disabled field passes whatever it holds, even text that would fail if it were in
    // use.
    if (!shown_ || !enabled_)
        return true;
    const uint32_t kind = Kind();
    if (kind == JxEditKind::kText) {
        // Equal limits, as in a new field, switch the length check off. Otherwise the length
        // counts UTF-16 units, so a surrogate pair counts as two.
        if (lower_ == upper_)
            return true;
        const double length = double(text_.size());
        if (std::trunc(lower_) <= length && length <= std::trunc(upper_))
            return true;
        if (messages) {
            const std::u16string range =
                WholeText(std::trunc(lower_)) + u" から " + WholeText(std::trunc(upper_));
            ShowMessage(u"入力文字数は %s まで。", range, u"");
        }
        // Text of a wrong length stays as typed; only refused numbers are put back.
        return false;
    }
    // An upper limit below the lower one turns the check off altogether, so even text that is no
    // number passes.
    if (upper_ < lower_ || kind == JxEditKind::kNone)
        return true;

    // One leading star is skipped for the evaluation alone: "*12" is judged as 12 while text_
    // keeps the star.
    std::u16string_view typed = text_;
    if ((flags & JxEditFlag::kSkipStar) && !typed.empty() && typed[0] == u'*')
        typed.remove_prefix(1);
    double value = 0;
    if (EvaluateExpression(typed, value) && Passes(value))
        return true;
    // Quiet checks must end before the text is touched: SetText below runs AfterChange, which
    // calls Validate(false) again, and that nested call must not correct anything.
    if (!messages)
        return false;
    // SetText clears the modified flag, so it is set again afterwards. The result stays false even
    // when the restored text would pass, which tells OnEnterKey to keep the focus here.
    if (!owner_ || !owner_->OnEditCorrection(*this)) {
        SetText(RestoreText());
        SetModified(true);
    }
    std::u16string lower, upper;
    FormatRangeTexts(lower, upper);
    ShowMessage(rangeTemplate, lower, upper);
    return false;
}

double CjxEdit::AcceptedNumber(std::u16string_view text) const
{
    double value = 0;
    // Text that does not evaluate still gives the number it begins with.
    if (!EvaluateExpression(text, value))
        value = ParseLeadingReal(text);
    // Anything outside the limits becomes the lower limit, not the nearer one: with 5 to 10, a 12
    // gives 5. Limits that are equal or reversed are not applied.
    if (upper_ > lower_ && !(lower_ <= value && value <= upper_))
        value = lower_;
    return value;
}

void CjxEdit::AfterChange()
{
    // A passing field clears only its own mark, never that of another field.
    if (!Validate(false))
        invalidField = this;
    else if (invalidField == this)
        invalidField = nullptr;
    flags &= ~JxEditFlag::kSeveralValues;
    Refresh();
}

void CjxEdit::SetText(std::u16string_view text)
{
    SetModified(false);
    // A restore value that is still valid is kept, so later texts do not replace it until SetRange
    // drops it.
    if (!RestoreValid())
        SetRestoreValue(AcceptedNumber(text));
    text_ = text;
    if (face_)
        face_->ShowText(text_);
    // The check reads text_, so it has to follow the assignment.
    AfterChange();
    if ((flags & JxEditFlag::kSelectAll) && face_)
        face_->SelectAll();
}

void CjxEdit::OnTextChanged(std::u16string_view text)
{
    text_ = text;
    SetModified(true);
    AfterChange();
    // This comes last because the enlarged dialog copies text_ and the modified flag, which must
    // already be current.
    if (!text_.empty() && face_ && face_->FirstCharacterHidden())
        ShowExtInput();
}

void CjxEdit::ShowExtInput()
{
    using namespace JxEditFlag;
    if (!(flags & kExtInput))
        return;
    std::u16string lower, upper;
    FormatRangeTexts(lower, upper);
    CDlgJxEditExt dialog;
    dialog.text = text_;
    if (face_)
        if (const std::optional<ScreenPoint> at = face_->ScreenTopLeft()) {
            dialog.x = at->x;
            dialog.y = at->y;
        }
    dialog.modified = modified_ ? 1 : 0;
    // Without kExtInput the inner field cannot open a further dialog, and without the Enter bit
    // its Enter goes to the dialog. Its messages are off because this field checks the text itself
    // after OK.
    dialog.innerFlags = (flags & ~(kSeveralValues | kTakesEnter | kTakesTab | kExtInput)) |
                        kRestoreValid | kKeepSettings | kMessagesOff | kRestoreValid2;
    dialog.innerRestore = restore_;
    dialog.innerLower = lower_;
    dialog.innerUpper = upper_;
    const uint32_t kind = Kind();
    if (kind >= JxEditKind::kByte && kind <= JxEditKind::kDouble && !lower.empty())
        dialog.label = u"数値の入力範囲: " + lower + u" ～ " + upper;
    // Any other answer leaves text, flags and focus as they were.
    if (dialogHost().Show(dialog) != kIdOk)
        return;
    // The restore value stays the field's own.
    const bool changed = dialog.text != text_;
    text_ = dialog.text;
    if (face_)
        face_->ShowText(text_);
    // An earlier change still counts when the dialog returns the same text. The check with
    // messages comes after this and may still put the restore text back.
    SetModified(modified_ || changed);
    AfterChange();
    (void)Validate(true);
    if (face_)
        face_->TakeFocus();
}

bool CjxEdit::Accepts(char16_t c) const
{
    const uint32_t kind = Kind();
    if (!(flags & JxEditFlag::kFilter) || kind < JxEditKind::kByte || kind > JxEditKind::kDouble)
        return true;
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    if (std::u16string_view(u"\b ().:_").find(c) != std::u16string_view::npos)
        return true;
    // Signs and operators only where the type has a sign.
    if (kind == JxEditKind::kInt || kind == JxEditKind::kLong || kind == JxEditKind::kDouble)
        return std::u16string_view(u"*+-/^").find(c) != std::u16string_view::npos;
    return false;
}

CjxEdit::Typed CjxEdit::OnChar(char16_t c, bool shift)
{
    // Enter is looked at before the checked state, so a checked field still passes it to the
    // dialog while its other characters are dropped.
    if (c == u'\r') {
        if (!(flags & JxEditFlag::kChecked) && (flags & JxEditFlag::kTakesEnter) && owner_ &&
            owner_->TakesEnter(*this)) {
            OnEnterKey();
            return Typed::Handled;
        }
        return Typed::ToDialog;
    }
    if (flags & JxEditFlag::kChecked)
        return Typed::Dropped;
    if (c == u'\t') {
        if (flags & JxEditFlag::kTakesTab)
            OnTabKey(shift);
        else if (!(flags & JxEditFlag::kInputMethod) && owner_)
            owner_->MoveFocus(shift);
        return Typed::Handled;
    }
    if (!Accepts(c)) {
        if (face_)
            face_->Beep();
        return Typed::Dropped;
    }
    return Typed::Insert;
}

void CjxEdit::OnEnterKey()
{
    // A refused text keeps the focus in the field and the owner hears nothing of the Enter.
    if (!Validate(true))
        return;
    if (owner_ && !owner_->OnEditEnter(*this))
        owner_->MoveFocus(false);
}

void CjxEdit::OnTabKey(bool shift)
{
    if (owner_)
        owner_->MoveFocus(shift);
}

bool CjxEdit::OnFocusGained()
{
    if (owner_)
        owner_->OnEditFocus(*this, true);
    if ((flags & JxEditFlag::kSelectAll) && face_)
        face_->SelectAll();
    return (flags & JxEditFlag::kInputMethod) != 0;
}

void CjxEdit::OnFocusLost()
{
    // A refused text has already been dealt with inside Validate, so only an accepted one may
    // supply a missing restore value.
    if (Validate(true)) {
        if (!RestoreValid())
            SetRestoreValue(AcceptedNumber(text_));
        if (invalidField == this)
            invalidField = nullptr;
    }
    // Sent whether or not the check passed.
    if (owner_)
        owner_->OnEditFocus(*this, false);
}

void CjxEdit::OnTextLimitReached(int32_t limit) const
{
    ShowMessage(u"入力文字数は半角%s文字以内にしてください", WholeText(limit), u"");
}

int32_t CjxEdit::OnSetCheck(int32_t state)
{
    if (flags & JxEditFlag::kCheckBox) {
        if (state == 1)
            flags |= JxEditFlag::kChecked;
        else
            flags &= ~JxEditFlag::kChecked;
        Refresh();
    }
    return 1;
}

void CjxEdit::OnLButtonUp()
{
    // The owner is told while the bit is still set; the click notice further down goes out after
    // its bit is cleared, so the owner then reads the new state.
    if ((flags & JxEditFlag::kSeveralValues) && owner_)
        owner_->OnEditMark(*this, 0);
    flags &= ~JxEditFlag::kSeveralValues;
    Refresh();
    if ((flags & JxEditFlag::kCheckBox) && (flags & JxEditFlag::kChecked)) {
        flags &= ~JxEditFlag::kChecked;
        Refresh();
        if (owner_)
            owner_->OnEditClicked(*this);
    }
}

bool CjxEdit::OnRButtonUp()
{
    if (flags & JxEditFlag::kCheckBox) {
        // Already checked: nothing changes and no notice is sent.
        if (flags & JxEditFlag::kChecked)
            return true;
        flags |= JxEditFlag::kChecked;
        Refresh();
        if (owner_) {
            owner_->OnEditClicked(*this);
            owner_->OnEditMark(*this, 1);
        }
        return false;
    }
    // Only an unmodified field can take the several-values look, so typed input is not covered by
    // it.
    if ((flags & JxEditFlag::kSeveralAllowed) && !(flags & JxEditFlag::kSeveralValues) &&
        !modified_) {
        flags |= JxEditFlag::kSeveralValues;
        Refresh();
    }
    return !(flags & JxEditFlag::kChecked);
}

bool CjxEdit::StateColoursFor(StateColours& out) const
{
    if (!(flags & JxEditFlag::kStateColors) || !enabled_)
        return false;
    Color background;
    // The order is the precedence: a field just typed wrong is both modified and invalid, and
    // shows as invalid. With no state to show, `out` is left untouched.
    if (((flags & JxEditFlag::kCheckBox) && (flags & JxEditFlag::kChecked)) ||
        (flags & JxEditFlag::kAlwaysChecked))
        background = JxStateColour::kChecked;
    else if (flags & JxEditFlag::kSeveralValues)
        background = JxStateColour::kSeveral;
    else if (invalidField == this)
        background = JxStateColour::kInvalid;
    else if (modified_)
        background = JxStateColour::kModified;
    else
        return false;
    out = StateColoursOf(background);
    return true;
}

CjxEdit::LineBreak CjxEdit::OnMultiLineEnter(int32_t selEnd) const
{
    if (maxLines <= 0)
        return LineBreak::Insert;
    // Lines are breaks plus one. With maxLines 3, "a\nb" has two, so one more break is let in and
    // the next is not.
    const auto lines = std::count(text_.begin(), text_.end(), u'\n') + 1;
    if (lines < maxLines)
        return LineBreak::Insert;
    const size_t firstBreak = text_.find(u'\n');
    // In "ab\ncd" the second line starts at 3: a selection ending at 0 to 3 sends the caret to the
    // end, one ending at 4 just drops the Enter. Without a break the -1 makes every known position
    // a plain drop.
    const int64_t secondLine = firstBreak == std::u16string::npos ? -1 : int64_t(firstBreak) + 1;
    if (selEnd < 0 || selEnd > secondLine)
        return LineBreak::Drop;
    return LineBreak::DropCaretToEnd;
}
