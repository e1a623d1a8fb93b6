/*
 * Edits the hatch pattern of fills and up to five values belonging to it. The record kept holds
 * values for all patterns by record index, while values holds the slots the current pattern shows;
 * ShowKept and Keep copy between them. DoDataExchange stores the typed values under the old
 * pattern before it switches to a new one. OnApply then writes the ticked slots into each matching
 * boundary, whose params follow the order given by HatchBlock.
 */
#include "dialogs/model/prop_page_fill.h"

#include <algorithm>
#include <string>

#include "dialogs/model/jx_ddx.h"
#include "entities/fill.h"
#include "environment/option_values.h"
#include "geometry/units.h"

namespace {

// The page works with 0 for solid, and OnApply writes it as 15.
constexpr int32_t kSolid = 0, kSolidStored = 15;
constexpr int kTransparency = 27; // record index
const std::string kValueNames[CDlgPropFill::kSlots] = {"value1", "value2", "value3", "value4",
                                                       "value5"};

// Stored 0 and 15 are both the solid fill.
bool SamePattern(int32_t a, int32_t b)
{
    const auto solid = [](int32_t p) { return p == kSolid || p == kSolidStored; };
    return a == b || (solid(a) && solid(b));
}

const CKRVFillSub* FirstBoundary(const CKRsVt* entity)
{
    // Null for an entity that is no fill and for a fill without boundaries; otherwise the fill
    // still owns the result.
    const auto* fill = dynamic_cast<const CKRVFill*>(entity);
    return fill && !fill->boundaries.empty() ? fill->boundaries.front().get() : nullptr;
}

// The place of record value `index` in a boundary's block of `kind`.
int BlockPlace(int32_t kind, int index)
{
    // A boundary stores its values in block order, not by record index: in a block listing 12 and
    // 27, record value 27 sits at place 1. The result is -1 when the pattern does not store the
    // value.
    const auto block = HatchBlock(kind);
    const auto it = std::find(block.begin(), block.end(), index);
    return it == block.end() ? -1 : int(it - block.begin());
}

// A stored boundary's values into the record; a stored solid 0 has none
// and is opaque.
void KeepBoundary(const CKRVFillSub& region, HatchValues& kept)
{
    if (region.patternType == kSolid) {
        kept[kTransparency] = 100;
        return;
    }
    const auto block = HatchBlock(region.patternType);
    // Bounded by both lists, so a boundary with too few params leaves the remaining record values
    // as they were.
    for (size_t i = 0; i < block.size() && i < region.params.size(); ++i)
        kept[size_t(block[i])] = region.params[i];
}

} // namespace

std::u16string_view CDlgPropFill::LabelText(int slot) const
{
    const auto fields = HatchShownFields(pattern);
    return slot >= 0 && size_t(slot) < fields.size() ? fields[size_t(slot)].label : kUndefined;
}

bool CDlgPropFill::SlotShown(int slot) const
{
    return slot >= 0 && size_t(slot) < HatchShownFields(pattern).size();
}

void CDlgPropFill::ShowKept()
{
    const auto fields = HatchShownFields(pattern);
    // Clears the slots the pattern does not use, so none keeps a value of the pattern shown
    // before.
    values.fill(0);
    for (size_t i = 0; i < fields.size(); ++i)
        values[i] = kept[size_t(fields[i].index)];
}

void CDlgPropFill::Keep()
{
    // Must run while pattern is still the one the values were typed for; under another, they would
    // land at the wrong record indices.
    const auto fields = HatchShownFields(pattern);
    for (size_t i = 0; i < fields.size(); ++i)
        kept[size_t(fields[i].index)] = values[i];
}

void CDlgPropFill::OnInitDialog()
{
    // Starts from the options, which supply the values of patterns the selection does not use.
    kept = HatchValuesOf(Options().Hatch);
    pattern = -1;
    const CKRVFillSub* first = FirstBoundary(Sheet().entities.front());
    bool shared = first != nullptr;
    if (first) {
        // Stored 15 becomes 0, and a number outside the known patterns becomes -1, with which
        // Applies stays false.
        pattern = first->patternType == kSolidStored ? kSolid : first->patternType;
        if (pattern < 0 || pattern >= kHatchPatternCount)
            pattern = -1;
        // Compares the front boundary of each fill; entities without one have no say.
        for (size_t i = 1; i < Sheet().entities.size(); ++i)
            if (const CKRVFillSub* other = FirstBoundary(Sheet().entities[i]))
                if (!SamePattern(other->patternType, first->patternType))
                    shared = false;
        // When the patterns differ, the option values are shown for the first fill's pattern.
        if (shared)
            KeepBoundary(*first, kept);
    }
    ShowKept();
    choice = PropShown{pattern, pattern};
    // The box tells whether the fills share the pattern; it only applies
    // once the user sets it or chooses a pattern.
    applyPattern = PropShown{shared ? 1 : 0, shared ? 1 : 0};
    patternTouched_ = false;
    // Only values the user types or a chosen pattern brings are written:
    // boxes on at the start would put the first fill's values into every
    // other fill.
    applyValue.fill(PropShown{});
}

void CDlgPropFill::DoDataExchange(DataExchange& dx)
{
    const auto fields = HatchShownFields(pattern);
    bool refused = false;
    // The values first, under the pattern they were typed for.
    for (int s = 0; s < kSlots; ++s) {
        const std::string field = Field(kValueNames[s]);
        applyValue[size_t(s)].Exchange(dx, field + ".apply", false);
        double& value = values[size_t(s)];
        // Slots beyond the pattern's fields are loaded with zero limits and not read back.
        if (size_t(s) >= fields.size()) {
            if (!dx.Saving())
                (void)DDX_PropDouble(dx, field, value, 0, 0, 0, 0);
            continue;
        }
        const HatchField& kind = fields[size_t(s)];
        // Text that is no number falls below the limits and is refused.
        const double fallback = kind.min - 1;
        CjxEdit* edit = dx.Edit(field);
        if (!dx.Saving()) {
            (void)DDX_PropDouble(dx, field, value, kind.min, kind.max, fallback, 0);
            continue;
        }
        // An untyped value keeps its exact value, whatever its range.
        if (!edit || !edit->Modified())
            continue;
        applyValue[size_t(s)].value = 1;
        // A refusal does not end the loop, so the remaining typed slots are still exchanged.
        if (!DDX_PropDouble(dx, field, value, kind.min, kind.max, fallback, 1))
            refused = true;
    }
    if (!dx.Saving()) {
        choice = PropShown{pattern, pattern};
        choice.Exchange(dx, Field("pattern"), true);
        applyPattern.Exchange(dx, Field("pattern.apply"), false);
        return;
    }
    // The box may be on from the start, so its value alone does not show a user's decision; a
    // change from the previous value does.
    const int32_t boxBefore = applyPattern.value;
    applyPattern.Exchange(dx, Field("pattern.apply"), false);
    if (applyPattern.value != boxBefore)
        patternTouched_ = true;
    choice.Exchange(dx, Field("pattern"), true);
    if (refused) {
        choice.value = pattern; // the pattern stays until its values pass
        return;
    }
    // Stored before the switch, so a record value both patterns show carries over, and the others
    // are there again if the user returns to the old pattern.
    Keep();
    if (choice.value == pattern || choice.value < 0 || choice.value >= kHatchPatternCount)
        return;
    pattern = choice.value;
    ShowKept();
    patternTouched_ = true;
    applyPattern.value = 1;
    const auto shown = HatchShownFields(pattern);
    for (int s = 0; s < kSlots; ++s) {
        // A new pattern brings its whole set of values, so the box of each shown slot goes on.
        applyValue[size_t(s)].value = size_t(s) < shown.size() ? 1 : 0;
        if (size_t(s) >= shown.size())
            continue;
        // The fields follow at once, as a host that reloads would show.
        if (CjxEdit* edit = dx.Edit(Field(kValueNames[s]))) {
            // The edit still has the limits of the old pattern's field and needs the new ones
            // along with the new text.
            edit->SetRange(JxEditKind::kDouble, shown[size_t(s)].min, shown[size_t(s)].max);
            edit->SetRestoreValue(values[size_t(s)]);
            edit->SetText(FormatTrimmedNumber(values[size_t(s)]));
        }
    }
}

bool CDlgPropFill::FieldEnabled(std::string_view field) const
{
    for (int s = 0; s < kSlots; ++s) {
        const std::string name = Field(kValueNames[s]);
        if (field == name || field == name + ".apply")
            return SlotShown(s);
    }
    return true;
}

bool CDlgPropFill::Applies() const
{
    if (pattern < 0)
        return false;
    // A box that was on at the start does not count until the user has touched it or chosen a
    // pattern.
    if (patternTouched_ && applyPattern.value)
        return true;
    const size_t used = HatchShownFields(pattern).size();
    for (size_t s = 0; s < used; ++s)
        if (applyValue[s].value)
            return true;
    return false;
}

int CDlgPropFill::OnApply()
{
    if (!Applies())
        return 0;
    const int32_t written = pattern == kSolid ? kSolidStored : pattern;
    const bool takePattern = patternTouched_ && applyPattern.value;
    const HatchValues defaults = HatchValuesOf(Options().Hatch);
    // The values were laid out by the fields of pattern, so 0 and 15 have to show the same fields
    // in the same order.
    const auto fields = HatchShownFields(written);
    for (CKRsVt* entity : Sheet().entities) {
        auto* fill = dynamic_cast<CKRVFill*>(entity);
        if (!fill || fill->boundaries.empty())
            continue;
        // Slots have a meaning for one pattern alone. With the page on 3 and the pattern not
        // taken, a fill on 5 is left as it is.
        if (!takePattern && !SamePattern(fill->boundaries.front()->patternType, written))
            continue;
        for (const auto& region : fill->boundaries) {
            // Params of another pattern follow another block order and cannot be reused, so they
            // are rebuilt from the options. This also happens to a later boundary that differs
            // from its fill's first.
            if (region->patternType != written) {
                // A stored solid 0 keeps its look: opaque.
                HatchValues start = defaults;
                if (region->patternType == kSolid && written == kSolidStored)
                    start[kTransparency] = 100;
                region->patternType = written;
                region->params.clear();
                for (const int index : HatchBlock(written))
                    region->params.push_back(start[size_t(index)]);
            }
            // Brings a boundary that already had the pattern to the full count too, so the indexed
            // write below stays within params.
            region->params.resize(size_t(FillPatternParamCount(written)));
            for (size_t s = 0; s < fields.size(); ++s) {
                // A shown field the pattern does not store has no place and is skipped.
                const int place = BlockPlace(written, fields[s].index);
                if (applyValue[s].value && place >= 0)
                    region->params[size_t(place)] = values[s];
            }
        }
    }
    return 1;
}
