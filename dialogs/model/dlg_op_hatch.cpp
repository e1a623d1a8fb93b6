/*
 * Edits the parameters of the hatch patterns, showing one pattern's values at a time in up to five
 * slots. The record `values` holds the parameters of all patterns; ShowPattern copies the current
 * pattern's entries into `shown`, and StoreShown puts them back after a successful save. A pattern
 * change must store first and switch second, so DoDataExchange saves under the old pattern and
 * only then does OnButton call ChoosePattern. ApplyOpHatch and TakeChosenPattern carry the record
 * out once the dialog has ended with OK.
 */
#include "dialogs/model/dlg_op_hatch.h"

#include <algorithm>

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"

namespace {

// The patterns the options hold values for; the others have none.
constexpr bool kInOptions[] = {true, true,  true, true,  false, false, false, false,
                               true, false, true, false, true,  true,  true};
constexpr int32_t kPatternCount = kHatchPatternCount;

const std::string kValueFields[CDlgOpHatch::kSlots] = {"value1", "value2", "value3", "value4",
                                                       "value5"};
const std::string kLabelFields[CDlgOpHatch::kSlots] = {"label1", "label2", "label3", "label4",
                                                       "label5"};

std::span<const HatchField> fieldsOf(int32_t code)
{
    return HatchShownFields(std::clamp(code, 0, kPatternCount - 1));
}

} // namespace

CDlgOpHatch::CDlgOpHatch(int32_t optionsMode) : CDlgBase(DialogKind::OpHatch), mode_(optionsMode)
{
    // Combo positions and pattern codes differ once patterns are left out: in options mode code 8
    // sits at position 4, as codes 4 to 7 are skipped. Anything that needs the pattern itself has
    // to go through codes_.
    for (int32_t code = 0; code < kPatternCount; ++code) {
        if (mode_ != 0 && !kInOptions[code])
            continue;
        names_.emplace_back(HatchPatternName(code));
        codes_.push_back(code);
    }
    ShowPattern();
}

void CDlgOpHatch::SetHatchParams(const HatchValues& record)
{
    values = record;
    ShowPattern();
}

void CDlgOpHatch::SelectPatternCode(int32_t code)
{
    const auto it = std::find(codes_.begin(), codes_.end(), code);
    pattern = it == codes_.end() ? 0 : int32_t(it - codes_.begin());
    selection_ = pattern;
    ShowPattern();
}

void CDlgOpHatch::ChoosePattern(int32_t position)
{
    if (position < 0 || size_t(position) >= codes_.size() || position == pattern)
        return;
    pattern = selection_ = position;
    ShowPattern();
}

int32_t CDlgOpHatch::PatternCode() const
{
    return pattern >= 0 && size_t(pattern) < codes_.size() ? codes_[size_t(pattern)] : 0;
}

std::u16string_view CDlgOpHatch::LabelText(int slot) const
{
    const auto fields = fieldsOf(PatternCode());
    return slot >= 0 && size_t(slot) < fields.size() ? fields[size_t(slot)].label : kUndefined;
}

bool CDlgOpHatch::SlotShown(int slot) const
{
    return slot >= 0 && size_t(slot) < fieldsOf(PatternCode()).size();
}

void CDlgOpHatch::ShowPattern()
{
    const auto fields = fieldsOf(PatternCode());
    // Clears the slots past the pattern's last field, which would otherwise keep the previous
    // pattern's numbers.
    shown.fill(0);
    for (size_t i = 0; i < fields.size(); ++i)
        shown[i] = values[size_t(fields[i].index)];
}

void CDlgOpHatch::StoreShown()
{
    const auto fields = fieldsOf(PatternCode());
    for (size_t i = 0; i < fields.size(); ++i)
        values[size_t(fields[i].index)] = shown[i];
}

void CDlgOpHatch::DoDataExchange(DataExchange& dx)
{
    const auto fields = fieldsOf(PatternCode());
    if (!dx.Saving()) {
        selection_ = pattern;
        dx.Choice("pattern", selection_);
        for (int i = 0; i < kSlots; ++i) {
            std::u16string label(LabelText(i));
            dx.Text(kLabelFields[i], label);
        }
    }
    bool refused = false;
    // The remaining fields are still checked after a refusal, but a single refusal stores nothing:
    // the record and the selection stay as they were.
    for (size_t i = 0; i < fields.size(); ++i) {
        const HatchField& kind = fields[i];
        if (!DDX_RangeDouble(dx, kValueFields[i], shown[i], kind.min, kind.max, kind.fallback, 1))
            refused = true;
    }
    if (!dx.Saving())
        return;
    if (refused) {
        dx.Fail(); // the field has said why
        return;
    }
    StoreShown();
    // Read last, and into selection_ rather than `pattern`: PatternCode must still name the old
    // pattern while StoreShown runs, and OnButton then passes the new position to ChoosePattern.
    dx.Choice("pattern", selection_);
}

bool CDlgOpHatch::FieldEnabled(std::string_view field) const
{
    for (int i = 0; i < kSlots; ++i)
        if (field == kValueFields[i] || field == kLabelFields[i])
            return SlotShown(i);
    return field != "save" || mode_ != 0;
}

int CDlgOpHatch::OnButton(std::string_view button)
{
    if (button == "pattern") {
        ChoosePattern(selection_);
        return kKeepOpen;
    }
    if (button == "save" && mode_ != 0) {
        // Save and OK end with the same code, so this flag is what tells ApplyOpHatch to write the
        // file as well.
        saveRequested = true;
        return kIdOk;
    }
    return kKeepOpen;
}

bool CDlgOpHatch::ButtonTakesFields(std::string_view button) const
{
    return button == "pattern" || button == "save";
}

OpHatchResult ApplyOpHatch(const CDlgOpHatch& dialog, int end, OptionValues& o,
                           const std::filesystem::path& optionIni)
{
    OpHatchResult result;
    if (end != kIdOk)
        return result;
    StoreHatchValues(dialog.values, o.Hatch);
    result.changed = true;
    if (dialog.saveRequested)
        result.writeFailed = !CkProfileTmOption(optionIni).WriteHatch(o);
    return result;
}

int32_t TakeChosenPattern(const CDlgOpHatch& dialog, int end, HatchValues& target)
{
    if (end != kIdOk)
        return -1;
    const int32_t code = dialog.PatternCode();
    // Only the entries HatchFields lists for this pattern are copied; `target` keeps its own
    // values in the rest, even where the dialog edited them.
    for (const int i : HatchFields(code))
        target[size_t(i)] = dialog.values[size_t(i)];
    return code;
}
