/*
 * Shows the line type, width class and layer of the selected entities and writes back the ones the
 * user ticks. OnInitDialog reads the first entity, drops the fields a later kind rules out and
 * merges the rest into one value per field. Negative values carry the state: FieldEnabled, Applies
 * and OnApply test the sign, so a field without a real value is never written. DoDataExchange
 * changes a value when the user picks another item, and that also turns its box on.
 */
#include "dialogs/model/prop_page_attr.h"

#include "entities/dimensions/dimension.h"
#include "entities/rsvt.h"

namespace {

// The kinds that carry a line type and a width class.
bool IsLinedType(int32_t type)
{
    switch (type) {
    case kTypeLine:
    case kTypeArc:
    case kTypeCircle:
    case kTypePolyLine:
    case kTypeOval:
    case kTypeEarc:
    case kTypeNurbs: return true;
    default: return false;
    }
}

bool IsDimensionType(int32_t type)
{
    // Relies on the dimension kinds being numbered without gaps from kTypeDimLinear to
    // kTypeDimAngular.
    return type >= kTypeDimLinear && type <= kTypeDimAngular;
}

// The entity's line type and width class as the page reads them;
// kNotApplicable where the kind has none.
void ReadAttributes(const CKRsVt& entity, int32_t& lineType, int32_t& width)
{
    // Set first, so a kind without attributes, or a failed GetLineAttr, leaves both at
    // kNotApplicable.
    lineType = width = CDlgPropAttr::kNotApplicable;
    const int32_t type = entity.GetType();
    if (IsLinedType(type) || type == kTypeFill) {
        int32_t t = 0, w = 0;
        if (entity.GetLineAttr(t, w)) {
            if (type != kTypeFill)
                lineType = t;
            width = w;
        }
    } else if (IsDimensionType(type)) {
        width = entity.GetDimWidthClass();
    }
}

// The item a value shows; -1: none.
int32_t ShownItem(int32_t value)
{
    if (value == CDlgPropAttr::kNotApplicable || value == CDlgPropAttr::kSeveral)
        return -1;
    // A stored -3 shows as item 3; the two markers above must be caught first or they would become
    // items 1000 and 2000.
    return value < 0 ? -value : value;
}

// A later entity's value against the first's: kSeveral once they differ.
void Merge(int32_t& value, int32_t other)
{
    // Negative values take no part, so kSeveral is final: 2, 5, 2 gives kSeveral at the 5, and the
    // last 2 cannot bring it back.
    if (value >= 0 && other >= 0 && other != value)
        value = CDlgPropAttr::kSeveral;
}

// The choice field's exchange: the model's value follows the field only
// once the user chose another item than the one shown.
void ExchangeItem(DataExchange& dx, const std::string& field, int32_t& value, int32_t& shown,
                  PropShown& apply)
{
    // The box is read before the item, so that a newly chosen item can still turn it on below.
    apply.Exchange(dx, field + ".apply", false);
    if (!dx.Saving()) {
        shown = ShownItem(value);
        int32_t item = shown;
        dx.Choice(field, item);
        return;
    }
    // Starting from the shown item lets an untouched field compare equal: a value of -3, shown as
    // 3, stays -3, and kSeveral stays kSeveral.
    int32_t item = shown;
    dx.Choice(field, item);
    if (item != shown && item >= 0) {
        value = shown = item;
        apply.value = 1;
    }
}

} // namespace

std::u16string CDlgPropAttr::WidthName(int32_t widthClass)
{
    // Classes count from 0 and names from 1: class 0 gives W01, class 9 gives W10, class 15 gives
    // W16.
    const int32_t n = widthClass + 1;
    return std::u16string{u'W', char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)};
}

void CDlgPropAttr::OnInitDialog()
{
    lineType = width = layer = kNotApplicable;
    const std::vector<CKRsVt*>& list = Sheet().entities;
    if (!list.empty()) {
        const CKRsVt& first = *list.front();
        layer = first.layer;
        ReadAttributes(first, lineType, width);
        // Later kinds only take fields away.
        for (size_t i = 1; i < list.size(); ++i) {
            const int32_t type = list[i]->GetType();
            if (type == kTypeText || type == kTypeCline || type == kTypeMparam ||
                type == kTypeMparam + 1) {
                lineType = width = kNotApplicable;
                break;
            }
            if (type == kTypeFill || IsDimensionType(type)) {
                lineType = kNotApplicable;
                break;
            }
        }
        // Values that differ show as several.
        for (size_t i = 1; i < list.size(); ++i) {
            // Runs after the loop above; a field already set to kNotApplicable is negative and
            // passes through Merge unchanged.
            int32_t t = 0, w = 0;
            ReadAttributes(*list[i], t, w);
            Merge(lineType, t);
            Merge(width, w);
            Merge(layer, list[i]->layer);
        }
    }
    applyLineType = applyWidth = applyLayer = PropShown{};
}

void CDlgPropAttr::DoDataExchange(DataExchange& dx)
{
    ExchangeItem(dx, Field("lineType"), lineType, shownLineType_, applyLineType);
    ExchangeItem(dx, Field("width"), width, shownWidth_, applyWidth);
    ExchangeItem(dx, Field("layer"), layer, shownLayer_, applyLayer);
}

bool CDlgPropAttr::FieldEnabled(std::string_view field) const
{
    const auto rule = [field, this](std::string_view name, int32_t value) -> std::optional<bool> {
        const std::string box = Field(name);
        // kSeveral is negative yet enabled, so the user can choose one item for all. A value such
        // as -3 disables the field but leaves its box enabled.
        if (field == box)
            return value >= 0 || value == kSeveral;
        if (field == box + ".apply")
            return value != kNotApplicable;
        return std::nullopt;
    };
    for (const auto& [name, value] : {std::pair<std::string_view, int32_t>{"lineType", lineType},
                                      {"width", width},
                                      {"layer", layer}})
        if (const std::optional<bool> enabled = rule(name, value))
            return *enabled;
    return true;
}

bool CDlgPropAttr::Applies() const
{
    return (applyLineType.value && lineType >= 0) || (applyWidth.value && width >= 0) ||
           (applyLayer.value && layer >= 0);
}

int CDlgPropAttr::OnApply()
{
    // -1 stands for a field that is not written. A ticked box over kSeveral or kNotApplicable is
    // negative too and fails the same tests below.
    const int32_t newType = applyLineType.value ? lineType : -1;
    const int32_t newWidth = applyWidth.value ? width : -1;
    const int32_t newLayer = applyLayer.value ? layer : -1;
    if (newType < 0 && newWidth < 0 && newLayer < 0)
        return 0;
    for (CKRsVt* entity : Sheet().entities) {
        if (newLayer >= 0) {
            entity->layer = newLayer;
            // The pen follows the layer, so both have to change together.
            entity->pen = Sheet().Site().LayerColor(newLayer);
        }
        const int32_t type = entity->GetType();
        if (IsLinedType(type)) {
            // Type and width go in separate calls, so either can be written alone.
            if (newType >= 0)
                (void)entity->SetLineAttr(newType, 0, 1);
            if (newWidth >= 0)
                (void)entity->SetLineAttr(0, newWidth, 2);
        } else if (type == kTypeFill) {
            if (newWidth >= 0)
                (void)entity->SetLineAttr(0, newWidth, 2);
        } else if (IsDimensionType(type)) {
            if (auto* dim = dynamic_cast<CKRVDim*>(entity); dim && newWidth >= 0)
                dim->m_nLineWidth = newWidth;
        }
    }
    return 1;
}
