/*
 * Edits a merged dimension style on the dialog's own copies, where a mask byte per row decides
 * whether the row is shown, left undecided or stored. SetStyle must come first, since the exchange
 * does nothing without a style. Loading fills the fields from the records and masks; saving
 * validates them, writes the records and sets or clears the selected bit. The combos go through
 * the choice array, which ChoiceFromRecord and StoreChoice translate from and to record values.
 * StoreDefaults then copies records and masks into the process-wide style.
 */
#include "dialogs/model/dlg_dim_style.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/jx_ddx.h"
#include "environment/evaluate_expression.h"
#include "platform/c_numbers.h"
#include "platform/text.h"

namespace {

constexpr double kMost = 1e15;
constexpr size_t kScaleMax = 254;

// A numeric row: its field, record value, mask byte and limits.
struct NumberRow {
    const char* field;
    // Points into the dialog's own records, so a successful exchange changes the style directly.
    double* value;
    uint8_t* mask;
    double min, max;
};

bool Undecided(uint8_t mask)
{
    // 0x80 alone is undecided; 0x81 is not, because the row has been given a value since.
    return (mask & kMaskDiffers) && !(mask & kMaskSelected);
}

// An empty edit in the several-values look, without a kind, so that
// passing through it asks nothing.
void ShowUndecided(DataExchange& dx, CjxEdit& edit, const char* field)
{
    edit.flags &= ~JxEditFlag::kKind;
    dx.SetFieldText(field, u"");
    edit.flags |= JxEditFlag::kSeveralAllowed | JxEditFlag::kSeveralValues;
}

// 0 when the field refused its text.
int ExchangeNumber(DataExchange& dx, const NumberRow& row)
{
    // A reference into the mask array, so the changes below reach the dialog's mask.
    uint8_t& mask = *row.mask;
    if (mask & kMaskNotApplicable)
        return 1;
    CjxEdit* edit = dx.Edit(row.field);
    if (!edit)
        return 1;
    if (!dx.Saving()) {
        if (Undecided(mask))
            ShowUndecided(dx, *edit, row.field);
        else
            (void)DDX_RangeDouble(dx, row.field, *row.value, row.min, row.max, row.min, 1);
        return 1;
    }
    // The several-values look is still on, so nothing was entered: the record keeps its value and
    // the row is marked as not given.
    if (edit->flags & JxEditFlag::kSeveralValues) {
        mask &= uint8_t(~kMaskSelected);
        return 1;
    }
    if (!DDX_RangeDouble(dx, row.field, *row.value, row.min, row.max, row.min, 1))
        return 0;
    // Reached only for an accepted number; a refused one leaves the mask as it was.
    mask |= kMaskSelected;
    edit->SetModified(false);
    return 1;
}

// Writes six decimals and strips what is not needed: 12.5 goes from "12.500000" to "12.5", and 3
// from "3.000000" by way of "3." to "3".
std::u16string Trimmed(double value)
{
    char buffer[64];
    snprintfC(buffer, sizeof buffer, "%f", value);
    std::string s = buffer;
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return std::u16string(s.begin(), s.end());
}

std::u16string ScaleTextOf(const DimStyleRecord& r)
{
    // The length is bounded by the array, so a text that fills it without a terminating zero is
    // still read correctly.
    const std::string_view bytes(r.szScale, strnlen(r.szScale, sizeof r.szScale));
    std::u16string text;
    (void)cp932ToUtf16(bytes, text, Unconvertible::Replace);
    return text;
}

// Cut at kScaleMax bytes, never inside a double-byte character.
void SetScaleText(DimStyleRecord& r, std::u16string_view text)
{
    std::string cut;
    for (const char16_t c : text) {
        std::string one;
        (void)utf16ToCp932(std::u16string_view(&c, 1), one, Unconvertible::Replace);
        // With 253 bytes taken, a two-byte character would make 255, so the text ends before it.
        if (cut.size() + one.size() > kScaleMax)
            break;
        cut += one;
    }
    // Clears the whole array first, so that no bytes of a longer former text stay behind the new
    // one.
    std::memset(r.szScale, 0, sizeof r.szScale);
    std::memcpy(r.szScale, cut.data(), cut.size());
}

} // namespace

DimStyleDefaults& DefaultDimStyle()
{
    // Built at the first call and handed out by reference: what one caller changes, every later
    // caller sees.
    static DimStyleDefaults defaults;
    return defaults;
}

CDlgDimStyle::CDlgDimStyle(std::vector<std::u16string> fontNames)
    : CjxDialog(DialogKind::DimStyle), fontNames_(std::move(fontNames))
{
    // Shows no selection in the combos until SetStyle loads the real positions.
    choice.fill(-1);
}

void CDlgDimStyle::SetStyle(const DimStyleRecord& a, const CMxFont& t, const DimStyleMask& am,
                            const DimFontMask& tm)
{
    attr = a;
    text = t;
    attrMask = am;
    textMask = tm;
    hasStyle_ = true;
    // Has to follow the assignments, because it reads the records and masks just copied.
    LoadChoices();
}

int CDlgDimStyle::DoModal()
{
    return dialogHost().Show(*this);
}

// The masks go along with the values, so the selected bits still tell which rows were given one.
void CDlgDimStyle::StoreDefaults() const
{
    DimStyleDefaults& d = DefaultDimStyle();
    d.attr = attr;
    d.text = text;
    d.attrMask = attrMask;
    d.textMask = textMask;
}

uint8_t CDlgDimStyle::MaskOf(Combo c) const
{
    // Reuses the switch of MaskRef; the cast changes nothing, as the byte is only read and
    // returned by value.
    return const_cast<CDlgDimStyle*>(this)->MaskRef(c);
}

// The font rows have their masks in textMask, the others in attrMask. kGroup leaves the switch for
// the final return, so every path returns a reference.
uint8_t& CDlgDimStyle::MaskRef(Combo c)
{
    switch (c) {
    case kFont: return textMask[8];
    case kItalic: return textMask[11];
    case kBold: return textMask[10];
    case kTermDir: return attrMask[DimMask::kTermDir];
    case kTerm1: return attrMask[DimMask::kTerm1];
    case kTerm2: return attrMask[DimMask::kTerm2];
    case kExt1: return attrMask[DimMask::kExtLine1];
    case kExt2: return attrMask[DimMask::kExtLine2];
    case kZeros: return attrMask[DimMask::kZeroOmit];
    case kGroup: break;
    }
    return attrMask[DimMask::kDigitGroup];
}

// Turns a record value into a combo position; StoreChoice is the way back. A terminator above 4 or
// a digit grouping above 2 has no entry in its combo and gives -1.
int32_t CDlgDimStyle::ChoiceFromRecord(Combo c) const
{
    switch (c) {
    case kFont: {
        // An index past the list shows the second name, or the last one
        // of a shorter list.
        const int32_t count = int32_t(fontNames_.size());
        if (count == 0)
            return -1;
        const int32_t i = text.m_nFontIndex;
        // With five names, index 3 stays 3, index 9 shows position 1 and index -2 shows position
        // 0; with a single name, index 9 shows position 0.
        return i >= 0 && i < count ? i : i < 0 ? 0 : std::min(1, count - 1);
    }
    case kItalic: return (text.m_bFontFlags & 0x02) ? 1 : 0;
    case kBold: return (text.m_bFontFlags & 0x01) ? 1 : 0;
    // Record value and position run opposite ways: 1 is the first entry, anything else the second.
    // The zeros row works the same way.
    case kTermDir: return attr.bTermDir == 1 ? 0 : 1;
    case kTerm1: return attr.nTerm1 <= 4 ? attr.nTerm1 : -1;
    case kTerm2: return attr.nTerm2 <= 4 ? attr.nTerm2 : -1;
    case kExt1: return attr.bExtLine1 ? 1 : 0;
    case kExt2: return attr.bExtLine2 ? 1 : 0;
    case kZeros: return attr.bZeroOmit == 1 ? 0 : 1;
    case kGroup: break;
    }
    return attr.nDigitGroup <= 2 ? attr.nDigitGroup : -1;
}

// Expects a position of 0 or more; DoDataExchange handles -1 itself, since the casts to a byte
// would turn it into 255.
void CDlgDimStyle::StoreChoice(Combo c, int32_t p)
{
    const auto bit = [](uint8_t& flags, uint8_t b, bool on) {
        // Touches one bit only, because italic and bold share the flags byte with each other.
        flags = uint8_t(on ? flags | b : flags & ~b);
    };
    switch (c) {
    case kFont: text.m_nFontIndex = p; break;
    case kItalic: bit(text.m_bFontFlags, 0x02, p == 1); break;
    case kBold: bit(text.m_bFontFlags, 0x01, p == 1); break;
    case kTermDir: attr.bTermDir = p == 0 ? 1 : 0; break;
    case kTerm1: attr.nTerm1 = uint8_t(p); break;
    case kTerm2: attr.nTerm2 = uint8_t(p); break;
    case kExt1: attr.bExtLine1 = uint8_t(p); break;
    case kExt2: attr.bExtLine2 = uint8_t(p); break;
    case kZeros: attr.bZeroOmit = p == 0 ? 1 : 0; break;
    case kGroup: attr.nDigitGroup = uint8_t(p); break;
    }
}

void CDlgDimStyle::LoadChoices()
{
    for (int i = 0; i < kComboCount; ++i) {
        const auto c = Combo(i);
        const uint8_t m = MaskOf(c);
        // Rows that do not apply and undecided rows show no selection, whatever value the record
        // holds.
        choice[size_t(i)] = (m & kMaskNotApplicable) || Undecided(m) ? -1 : ChoiceFromRecord(c);
    }
}

std::u16string CDlgDimStyle::LabelText(int row) const
{
    static constexpr const char16_t* kTemplate[] = {u"左端末記号", u"右端末記号", u"左補助線",
                                                    u"右補助線"};
    static constexpr const char16_t* kOne[] = {u"第一端末記号", u"第二端末記号", u"第一補助線",
                                               u"第二補助線"};
    static constexpr const char16_t* kBoth[] = {u"上端末記号", u"下端末記号", u"上補助線",
                                                u"下補助線"};
    if (row < 0 || row > 3)
        return {};
    const bool first = (orientation & 0x02) != 0, second = (orientation & 0x20) != 0;
    // Both bits set picks kBoth, exactly one picks kOne, none picks kTemplate. Orientation 0x22
    // with row 0 gives "上端末記号(&1)："; the access key is the row number plus one.
    const char16_t* name = first && second   ? kBoth[row]
                           : first != second ? kOne[row]
                                             : kTemplate[row];
    return std::u16string(name) + u"(&" + char16_t(u'1' + row) + u")：";
}

std::u16string CDlgDimStyle::SpacingText() const
{
    // A relative spacing that applies and is at least 1e-6 wins over the absolute one. 2.5 is
    // shown as "*+2.5", which the saving side reads back by dropping the star and evaluating
    // "+2.5".
    if (!(attrMask[DimMask::kSpare1] & kMaskNotApplicable) && attr.dSpare1 >= 1e-6)
        return u"*+" + Trimmed(attr.dSpare1);
    if (!(attrMask[DimMask::kDimDist] & kMaskNotApplicable))
        return Trimmed(attr.dDimDist);
    return {};
}

// One field serves two record values, the absolute dDimDist and the relative dSpare1, each with
// its own mask. The leading star decides which of them saving writes.
void CDlgDimStyle::ExchangeSpacing(DataExchange& dx)
{
    uint8_t& spacing = attrMask[DimMask::kDimDist];
    uint8_t& relative = attrMask[DimMask::kSpare1];
    if ((spacing & kMaskNotApplicable) && (relative & kMaskNotApplicable))
        return;
    CjxEdit* edit = dx.Edit("spacing");
    if (!edit)
        return;
    if (!dx.Saving()) {
        // One undecided value is enough to leave the shared field empty.
        if (Undecided(spacing) || Undecided(relative)) {
            ShowUndecided(dx, *edit, "spacing");
            return;
        }
        // The text may begin with a star, so loading leaves the field without a numeric kind;
        // saving sets one just before it validates.
        edit->flags &= ~JxEditFlag::kKind;
        dx.SetFieldText("spacing", SpacingText());
        return;
    }
    // The field was left undecided, so neither value counts as given.
    if (edit->flags & JxEditFlag::kSeveralValues) {
        spacing &= uint8_t(~kMaskSelected);
        relative &= uint8_t(~kMaskSelected);
        return;
    }
    std::u16string typed = SpacingText();
    DDX_EditText(dx, "spacing", typed);
    // Leaves before the numeric check, which a formula is not meant to go through; both masks stay
    // as they are too.
    if (freeSpacing && !typed.empty() && (typed[0] == u'a' || typed[0] == u'A'))
        return; // a formula for the calculator: the spacing keeps its value
    const bool star = !typed.empty() && typed[0] == u'*';
    // Has to be set before Validate runs, as the text still carries its star there.
    edit->flags |= JxEditFlag::kSkipStar;
    edit->SetRange(JxEditKind::kDouble, 0, freeSpacing ? 1e300 : kMost, 1.0);
    if (!edit->Validate(true)) {
        dx.Fail();
        return;
    }
    double value = 0;
    (void)EvaluateExpression(std::u16string_view(typed).substr(star ? 1 : 0), value);
    // Only the value and mask of the chosen kind change; the other kind keeps both.
    if (star) {
        attr.dSpare1 = value;
        relative |= kMaskSelected;
    } else {
        attr.dDimDist = value;
        spacing |= kMaskSelected;
    }
    edit->SetModified(false);
}

void CDlgDimStyle::DoDataExchange(DataExchange& dx)
{
    // Without SetStyle there are no records to show or fill.
    if (!hasStyle_)
        return;
    if (!dx.Saving())
        for (int row = 0; row < 4; ++row) {
            std::u16string label = LabelText(row);
            dx.Text("label" + std::to_string(row + 1), label);
        }
    // The field "dimDist" carries dExtGap, while dDimDist belongs to the "spacing" field. Zero is
    // allowed in these rows except for the text height, which must be at least 1e-6.
    const NumberRow rows[] = {
        {"dimDist", &attr.dExtGap, &attrMask[DimMask::kExtGap], 0, kMost},
        {"overshoot", &attr.dOvershoot, &attrMask[DimMask::kOvershoot], 0, kMost},
        {"termLen", &attr.dTermSize, &attrMask[DimMask::kTermSize], 0, kMost},
        {"height", &text.m_dHeight, &textMask[1], 1e-6, kMost},
        {"pitch", &text.m_dYInc, &textMask[3], 0, kMost},
    };
    // Collects refusals instead of stopping at the first, so the remaining rows are still
    // exchanged; the failure is reported at the end.
    int ok = 1;
    ExchangeSpacing(dx);
    for (const NumberRow& row : rows)
        ok &= ExchangeNumber(dx, row);

    // The decimals: a whole number row of its own.
    uint8_t& decimalsMask = attrMask[DimMask::kDecimals];
    if (!(decimalsMask & kMaskNotApplicable))
        if (CjxEdit* edit = dx.Edit("decimals")) {
            // The exchange needs a 32-bit integer while the record holds a byte; it is narrowed
            // only after the range 0 to 6 has passed.
            int32_t decimals = attr.nDecimals;
            if (!dx.Saving()) {
                if (Undecided(decimalsMask))
                    ShowUndecided(dx, *edit, "decimals");
                else
                    (void)DDX_RangeInt(dx, "decimals", decimals, 0, 6, 0);
            } else if (edit->flags & JxEditFlag::kSeveralValues) {
                decimalsMask &= uint8_t(~kMaskSelected);
            } else if (DDX_RangeInt(dx, "decimals", decimals, 0, 6, 0)) {
                attr.nDecimals = uint8_t(decimals);
                decimalsMask |= kMaskSelected;
                edit->SetModified(false);
            } else {
                ok = 0;
            }
        }

    // The scale text (its row is hidden); the scale value stays.
    uint8_t& scaleMask = attrMask[DimMask::kScale];
    if (!(scaleMask & kMaskNotApplicable)) {
        std::u16string scale = ScaleTextOf(attr);
        const std::u16string before = scale;
        DDX_EditText(dx, "scaleText", scale);
        // An undecided scale whose text did not change stays undecided. Any other case stores the
        // text and marks the row, even when a decided text was left alone.
        if (dx.Saving() && !(Undecided(scaleMask) && scale == before)) {
            SetScaleText(attr, scale);
            scaleMask |= kMaskSelected;
        }
    }

    // The loop below shows the choice array, so it must first match the records.
    if (!dx.Saving())
        LoadChoices();
    for (int i = 0; i < kComboCount; ++i) {
        const auto c = Combo(i);
        uint8_t& m = MaskRef(c);
        // Skipped on saving as well, so the record of a row that does not apply is never
        // overwritten.
        if (m & kMaskNotApplicable)
            continue;
        dx.Choice(kComboFields[size_t(i)], choice[size_t(i)]);
        if (!dx.Saving())
            continue;
        // No selection means still undecided: the record keeps its value and only the selected bit
        // goes.
        if (choice[size_t(i)] < 0) {
            m &= uint8_t(~kMaskSelected);
        } else {
            StoreChoice(c, choice[size_t(i)]);
            m |= kMaskSelected;
        }
    }
    // Accepted rows and combos have been written to the copies by now; a refusal does not take
    // them back.
    if (dx.Saving() && !ok)
        dx.Fail(); // the field has said why
}

bool CDlgDimStyle::FieldEnabled(std::string_view field) const
{
    // Enabled as soon as either of its two values applies, which matches the test in
    // ExchangeSpacing.
    if (field == "spacing")
        return !(attrMask[DimMask::kDimDist] & kMaskNotApplicable) ||
               !(attrMask[DimMask::kSpare1] & kMaskNotApplicable);
    struct Row {
        std::string_view field;
        uint8_t mask;
    };
    const Row rows[] = {
        {"dimDist", attrMask[DimMask::kExtGap]},
        {"overshoot", attrMask[DimMask::kOvershoot]},
        {"termLen", attrMask[DimMask::kTermSize]},
        {"height", textMask[1]},
        {"pitch", textMask[3]},
        {"decimals", attrMask[DimMask::kDecimals]},
        {"scaleText", attrMask[DimMask::kScale]},
    };
    for (const Row& r : rows)
        if (field == r.field)
            return !(r.mask & kMaskNotApplicable);
    for (int i = 0; i < kComboCount; ++i)
        if (field == kComboFields[size_t(i)])
            return !(MaskOf(Combo(i)) & kMaskNotApplicable);
    // Fields without a mask, such as the labels, are enabled.
    return true;
}

int CDlgDimStyle::OnButton(std::string_view /*button*/)
{
    return kKeepOpen; // the font's change: the host shows the values again
}
