#include "dialogs/model/dlg_op_hatch.h"

#include <algorithm>

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"

namespace {

// A field of a pattern: its label, limits and the value the range check
// falls back on.
struct FieldKind {
    std::u16string_view label;
    double min, max, fallback;
};

constexpr double kLeast = 1e-6, kMost = 1e15;
constexpr FieldKind kAngle{u"角度(&A)", -180, 180, -361};
constexpr FieldKind kAngle2{u"角度２(&R)", -180, 180, -361};
constexpr FieldKind kSpacing{u"間隔(&N)", kLeast, kMost, -1};
constexpr FieldKind kSpacing2{u"間隔２(&V)", kLeast, kMost, -1};
constexpr FieldKind kGap{u"隙間(&G)", kLeast, kMost, -361};
constexpr FieldKind kRate{u"間隔増加率(&G)", 1, kMost, -361};
constexpr FieldKind kHeight{u"ブロック高さ(&L)", kLeast, kMost, -1};
constexpr FieldKind kWidth{u"ブロック幅(&W)", kLeast, kMost, -1};
constexpr FieldKind kGapX{u"水平方向の隙間(&G)", kLeast, kMost, -1};
constexpr FieldKind kGapY{u"垂直方向の隙間(&V)", kLeast, kMost, -1};
constexpr FieldKind kTransparency{u"透明度(&T)", 0, 100, 100};

struct ShownField {
    const FieldKind* kind;
    int index; // into the record
};

struct Pattern {
    std::u16string_view name;
    bool inOptions;
    int count;
    ShownField fields[CDlgOpHatch::kSlots];
};

constexpr Pattern kPatterns[] = {
    {u"塗りつぶし", true, 1, {{&kTransparency, 27}}},
    {u"シングル", true, 2, {{&kAngle, 0}, {&kSpacing, 1}}},
    {u"クロス", true, 4, {{&kAngle, 2}, {&kSpacing, 4}, {&kAngle2, 3}, {&kSpacing2, 5}}},
    {u"ダブル", true, 3, {{&kAngle, 6}, {&kSpacing, 8}, {&kGap, 7}}},
    {u"細い砂", false, 0, {}},
    {u"粗い砂", false, 0, {}},
    {u"細いコンクリート", false, 0, {}},
    {u"粗いコンクリート", false, 0, {}},
    {u"地面", true, 2, {{&kAngle, 9}, {&kSpacing, 10}}},
    {u"木目", false, 0, {}},
    {u"円柱", true, 3, {{&kAngle, 11}, {&kSpacing, 12}, {&kRate, 13}}},
    {u"水", false, 0, {}},
    {u"イモメジ",
     true,
     5,
     {{&kAngle, 14}, {&kHeight, 15}, {&kWidth, 16}, {&kGapX, 17}, {&kGapY, 18}}},
    {u"ウマメジ",
     true,
     5,
     {{&kAngle, 19}, {&kHeight, 20}, {&kWidth, 21}, {&kGapX, 22}, {&kGapY, 23}}},
    {u"トリプル", true, 3, {{&kAngle, 24}, {&kSpacing, 26}, {&kGap, 25}}},
};
constexpr int32_t kPatternCount = 15;

const std::string kValueFields[CDlgOpHatch::kSlots] = {"value1", "value2", "value3", "value4",
                                                       "value5"};
const std::string kLabelFields[CDlgOpHatch::kSlots] = {"label1", "label2", "label3", "label4",
                                                       "label5"};

const Pattern& patternOf(int32_t code)
{
    return kPatterns[std::clamp(code, 0, kPatternCount - 1)];
}

} // namespace

CDlgOpHatch::CDlgOpHatch(int32_t optionsMode) : CjxDialog(DialogKind::OpHatch), mode_(optionsMode)
{
    for (int32_t code = 0; code < kPatternCount; ++code) {
        if (mode_ != 0 && !kPatterns[code].inOptions)
            continue;
        names_.emplace_back(kPatterns[code].name);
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
    const Pattern& p = patternOf(PatternCode());
    return slot >= 0 && slot < p.count ? p.fields[slot].kind->label : kUndefined;
}

bool CDlgOpHatch::SlotShown(int slot) const
{
    return slot >= 0 && slot < patternOf(PatternCode()).count;
}

void CDlgOpHatch::ShowPattern()
{
    const Pattern& p = patternOf(PatternCode());
    shown.fill(0);
    for (int i = 0; i < p.count; ++i)
        shown[size_t(i)] = values[size_t(p.fields[i].index)];
}

void CDlgOpHatch::StoreShown()
{
    const Pattern& p = patternOf(PatternCode());
    for (int i = 0; i < p.count; ++i)
        values[size_t(p.fields[i].index)] = shown[size_t(i)];
}

void CDlgOpHatch::DoDataExchange(DataExchange& dx)
{
    const Pattern& p = patternOf(PatternCode());
    if (!dx.Saving()) {
        selection_ = pattern;
        dx.Choice("pattern", selection_);
        for (int i = 0; i < kSlots; ++i) {
            std::u16string label(LabelText(i));
            dx.Text(kLabelFields[i], label);
        }
    }
    bool refused = false;
    for (int i = 0; i < p.count; ++i) {
        const FieldKind& kind = *p.fields[i].kind;
        if (!DDX_RangeDouble(dx, kValueFields[i], shown[size_t(i)], kind.min, kind.max,
                             kind.fallback, 1))
            refused = true;
    }
    if (!dx.Saving())
        return;
    if (refused) {
        dx.Fail(); // the field has said why
        return;
    }
    StoreShown();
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
    for (const int i : HatchFields(code))
        target[size_t(i)] = dialog.values[size_t(i)];
    return code;
}
