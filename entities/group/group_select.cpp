// Selecting entities of a group by point, rectangle, segment and filter,
// keeping the document's selection record in step with the status bits.
#include <algorithm>
#include <cctype>

#include "entities/group/filter_values.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"

// Entities are selected by walking the group in array order, testing visibility and geometry, and
// passing each hit to ChangeEntity, which sets the status bit, applies the filter, carries the
// change to the rest of the entity's group and updates the optional record. A group is a run of
// neighbours in the array, a head followed by its members, so walks continue from the index
// ChangeEntity returns. The commands that select everything mark entities one by one instead. A
// switch value of 1 turns the group's filter on for those methods that consult it.
int32_t SelectionFilterSwitch = 0;

namespace {

constexpr uint32_t kGrouped = kStatusGroupHead | kStatusGroupMember;

bool IsGrouped(const CKRsVt& e)
{
    return (e.GetStatus() & kGrouped) != 0;
}
bool IsHead(const CKRsVt& e)
{
    return (e.GetStatus() & kStatusGroupHead) != 0;
}
// The head bit takes precedence: an entity carrying both bits starts a new group and does not
// continue the one before it.
bool IsMember(const CKRsVt& e)
{
    return !IsHead(e) && (e.GetStatus() & kStatusGroupMember) != 0;
}

// Construction lines follow the group's switch; the rest their layer, and
// nothing is shown without an active document.
bool IsShown(const CKRsVtGrp& group, const VectorDocumentServices* doc, const CKRsVt& e)
{
    if (e.IsConstructionLine())
        return group.constructionShown != 0;
    return doc && doc->LayerVisible(e.layer) != 0;
}

struct Rect {
    double minX, minY, maxX, maxY;
    // The corners may come in any order, so a rectangle dragged up or to the left works the same.
    Rect(tagDVT2D a, tagDVT2D b)
        : minX(std::min(a.x, b.x)), minY(std::min(a.y, b.y)), maxX(std::max(a.x, b.x)),
          maxY(std::max(a.y, b.y))
    {}
    bool Holds(const DBox& b) const
    {
        // The whole box must lie within; touching the edge counts as inside.
        return b.minX >= minX && b.maxX <= maxX && b.minY >= minY && b.maxY <= maxY;
    }
};

bool IsSpeckleSized(const DBox& b)
{
    // Both sides must be within their limits, so a long thin entity does not qualify.
    return b.maxX - b.minX <= Options().SpeckleX && b.maxY - b.minY <= Options().SpeckleY;
}

std::u16string Upper(std::u16string s)
{
    // Only a to z are raised; other letters stay as they are and are compared exactly.
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

bool Contains(const std::vector<int32_t>& list, int32_t v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

void Mark(CKRsVt& e, int remove)
{
    if (remove)
        e.AndStatus(~kStatusSelected);
    else
        e.OrStatus(kStatusSelected);
}

// Changes one entity and, when it changed and belongs to a group, the
// rest of its group. Returns the last index handled, so that the caller
// goes on after the group.
int32_t ChangeEntity(CKRsVtGrp& group, int32_t i, int toggle, CKSelection* record, bool filter,
                     bool& changed)
{
    CKRsVt& e = *group.At(i);
    int remove = 0;
    bool did = false;
    if (toggle) {
        // The old state decides: a selected entity is to be removed, an unselected one added.
        // Without toggle, a selected entity is left alone and did stays false.
        remove = e.IsSelected();
        Mark(e, remove);
        did = true;
    } else if (!e.IsSelected()) {
        Mark(e, 0);
        did = true;
    }
    // A rejection returns before changed is set and before the rest of the group is reached.
    if (filter && !group.PassesSelectionFilter(e)) {
        e.AndStatus(~kStatusSelected);
        return i;
    }
    if (!did)
        return i;
    changed = true;
    if (record)
        record->UpdateEntity(e, static_cast<uint32_t>(i), remove);
    if (!IsGrouped(e))
        return i;
    // The others receive the state given to the entity that was hit rather than being flipped one
    // by one, so a partly selected group ends up uniform.
    auto follow = [&](int32_t j) {
        Mark(*group.At(j), remove);
        if (record)
            record->UpdateEntity(*group.At(j), static_cast<uint32_t>(j), remove);
    };
    // Goes back up to and including the head. With a head at 3, members at 4 to 6 and a hit on 5,
    // this handles 4 and 3, the loop below handles 6, and 6 is returned.
    for (int32_t j = i; j > 0 && !IsHead(*group.At(j)) && IsGrouped(*group.At(j - 1));)
        follow(--j);
    int32_t last = i;
    while (last + 1 < group.Count() && IsMember(*group.At(last + 1)))
        follow(++last);
    return last;
}

// The box an area selection tests: the whole group's for grouped entities.
// last is the index to go on after when the box fails.
DBox AreaBox(const CKRsVtGrp& group, int32_t i, int32_t& last)
{
    DBox box;
    last = i;
    if (IsGrouped(*group.At(i)))
        group.GetGroupExtent(i, box, last);
    else
        group.At(i)->GetBoundingBox(box);
    return box;
}

// The kinds that carry a line type and a width class in their record.
bool HasLineKinds(int32_t type)
{
    // The ranges depend on the numeric order of the kind constants; a kind inserted between the
    // bounds is included automatically.
    return (type >= kTypeLine && type <= kTypeCircle) ||
           (type >= kTypePolyLine && type <= kTypeNurbs);
}

} // namespace

// Returns the width class, or -1 for an entity that has none. Dimensions are asked first because
// they hold it elsewhere than in the line attributes.
int32_t GetEntityStyleIndex(const CKRsVt& entity)
{
    if (entity.IsDimension())
        return entity.GetDimWidthClass();
    int32_t lineType, widthClass;
    if (!HasLineKinds(entity.GetType()) || !entity.GetLineAttr(lineType, widthClass))
        return -1;
    return widthClass;
}

int32_t MergedFilterKind(const CKRsVt& e)
{
    const int32_t kind = e.GetType();
    // Grouping is tested before the kind, so a circle in a group counts as a group and not as an
    // arc.
    if (IsGrouped(e))
        return kFilterKindGroup;
    if (kind == kTypeCircle)
        return kTypeArc;
    if (kind == kTypeOval)
        return kTypeEarc;
    if (kind >= kTypeDimDiameter && kind <= kTypeDimAngular)
        return kTypeDimLinear;
    return kind;
}

int32_t FilterLineType(const CKRsVt& e)
{
    const int32_t type = e.GetType();
    int32_t lineType = -1, wc = -1;
    // A fill is given no line type here, although GetEntityStyleIndex does not single it out.
    if (!HasLineKinds(type) || type == kTypeFill || !e.GetLineAttr(lineType, wc))
        return -1;
    return lineType;
}

// Every enabled criterion must hold, and a disabled one is not looked at. An enabled criterion
// with an empty list lets nothing through. Entities without a line type or width class carry -1
// and pass those tests only if the list contains -1.
int CKRsVtGrp::PassesSelectionFilter(const CKRsVt& e) const
{
    // Ungrouped construction lines fail even when no criterion is enabled.
    if (!IsGrouped(e) && e.IsConstructionLine())
        return 0;
    const int32_t kind = MergedFilterKind(e);
    const int32_t lineType = FilterLineType(e);
    const int32_t width = GetEntityStyleIndex(e);
    if (filter.kindEnabled && !Contains(filter.kinds, kind))
        return 0;
    if (filter.penEnabled && !Contains(filter.pens, e.pen))
        return 0;
    if (filter.lineTypeEnabled && !Contains(filter.lineTypes, lineType))
        return 0;
    if (filter.widthEnabled && !Contains(filter.widths, width))
        return 0;
    if (filter.layerEnabled) {
        if (filter.layerByIndex)
            return Contains(filter.layerIndices, e.layer) ? 1 : 0;
        const VectorDocumentServices* doc = VectorDocumentOf(this);
        const std::u16string name = Upper(doc ? doc->LayerName(e.layer) : std::u16string());
        // A wanted name matches anywhere in the layer name, regardless of case: "wall" finds
        // "Outer Walls". One match is enough.
        for (const std::u16string& wanted : filter.layerNames)
            if (name.find(Upper(wanted)) != std::u16string::npos)
                return 1;
        return 0;
    }
    return 1;
}

// DistanceTo supplies the nearest shown entity, and only that one is tried. The result says
// whether the selection changed, so picking an already selected entity without toggle gives 0.
int CKRsVtGrp::SelectAtPoint(tagDVT2D p, double tolerance, int toggle, CKSelection* record)
{
    int32_t index;
    double d;
    if (!DistanceTo(p, tolerance, index, d))
        return 0;
    bool changed = false;
    ChangeEntity(*this, index, toggle, record, SelectionFilterSwitch == 1, changed);
    return changed ? 1 : 0;
}

int CKRsVtGrp::SelectInRect(tagDVT2D p1, tagDVT2D p2, int toggle, CKSelection* record)
{
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    const Rect rect(p1, p2);
    bool changed = false;
    for (int32_t i = 0; i < Count(); ++i) {
        if (!IsShown(*this, doc, *At(i)))
            continue;
        int32_t last;
        // A grouped entity is judged by the box of its whole group; if that does not fit, the walk
        // skips the group at once.
        if (!rect.Holds(AreaBox(*this, i, last))) {
            i = last;
            continue;
        }
        // Going on after the group matters for toggling: visiting the next member again would flip
        // the whole group back.
        i = ChangeEntity(*this, i, toggle, record, SelectionFilterSwitch == 1, changed);
    }
    return changed ? 1 : 0;
}

int CKRsVtGrp::SelectCrossingSegment(tagDVT2D p, tagDVT2D q, int toggle, CKSelection* record,
                                     int forceFilter)
{
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    const bool useFilter = SelectionFilterSwitch == 1 || forceFilter;
    bool changed = false;
    // For a group, one crossed entity is enough, and the rest follows through ChangeEntity,
    // including members that lie before it in the array.
    for (int32_t i = 0; i < Count(); ++i)
        if (IsShown(*this, doc, *At(i)) && At(i)->CrossesSegment(p, q))
            i = ChangeEntity(*this, i, toggle, record, useFilter, changed);
    return changed ? 1 : 0;
}

int CKRsVtGrp::SelectTextInRect(tagDVT2D p1, tagDVT2D p2, int toggle, CKSelection* record)
{
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    const Rect rect(p1, p2);
    bool changed = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const CKRsVt& e = *At(i);
        if (e.GetType() != kTypeText || !IsShown(*this, doc, e))
            continue;
        int32_t last;
        const DBox box = AreaBox(*this, i, last);
        // A text in a group takes part only if the entities from it to the end of the group are
        // all texts, since selecting it would bring the others along.
        bool allTexts = true;
        for (int32_t j = i; j <= last; ++j)
            allTexts = allTexts && At(j)->GetType() == kTypeText;
        if (!allTexts || !rect.Holds(box)) {
            i = last;
            continue;
        }
        if (!toggle && e.IsSelected())
            continue;
        // The filter is left out here, whatever the switch says.
        i = ChangeEntity(*this, i, toggle, record, false, changed);
    }
    return changed ? 1 : 0;
}

int CKRsVtGrp::SelectSpecklesInRect(tagDVT2D p1, tagDVT2D p2, int toggle, CKSelection* record)
{
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    const Rect rect(p1, p2);
    bool changed = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const CKRsVt& e = *At(i);
        if (e.GetType() == kTypeText || IsGrouped(e) || !IsShown(*this, doc, e))
            continue;
        DBox box;
        e.GetBoundingBox(box);
        // Grouped entities were skipped above, so no others follow the change and the returned
        // index is not needed.
        if (IsSpeckleSized(box) && rect.Holds(box))
            ChangeEntity(*this, i, toggle, record, SelectionFilterSwitch == 1, changed);
    }
    return changed ? 1 : 0;
}

int CKRsVtGrp::SelectAll(int deselect, CKSelection* record)
{
    // Emptied first and filled again during the walk, so deselecting needs no removal entries.
    // This happens even for a group without entities, where the result is 0.
    if (record)
        record->Empty();
    if (Count() == 0)
        return 0;
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    for (int32_t i = 0; i < Count(); ++i) {
        CKRsVt& e = *At(i);
        if (!IsShown(*this, doc, e))
            continue;
        if (SelectionFilterSwitch == 1 && !PassesSelectionFilter(e)) {
            // Kept as it is, and still in the record when selected.
            if (e.IsSelected() && record)
                record->UpdateEntity(e, static_cast<uint32_t>(i), 0);
            continue;
        }
        // The walk reaches the members of a group by itself, so the change does not have to be
        // spread from one to the others.
        Mark(e, deselect);
        if (!deselect && record)
            record->UpdateEntity(e, static_cast<uint32_t>(i), 0);
    }
    return 1;
}

int CKRsVtGrp::SelectAllDrawable(CKSelection* record)
{
    if (record)
        record->Empty();
    if (Count() == 0)
        return 0;
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    for (int32_t i = 0; i < Count(); ++i) {
        CKRsVt& e = *At(i);
        const bool take = e.GetType() != kTypeText && !IsGrouped(e) && IsShown(*this, doc, e);
        // Whatever is not taken is deselected, hidden entities included, so that the bits agree
        // with the record that was just emptied.
        Mark(e, take ? 0 : 1);
        if (take && record)
            record->UpdateEntity(e, static_cast<uint32_t>(i), 0);
    }
    return 1;
}

int CKRsVtGrp::SelectAllSpeckles(CKSelection* record)
{
    if (record)
        record->Empty();
    if (Count() == 0)
        return 0;
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    for (int32_t i = 0; i < Count(); ++i) {
        CKRsVt& e = *At(i);
        // The same exclusions as in SelectSpecklesInRect: small texts and parts of groups are not
        // treated as speckles.
        if (e.GetType() == kTypeText || IsGrouped(e) || !IsShown(*this, doc, e))
            continue;
        DBox box;
        e.GetBoundingBox(box);
        if (!IsSpeckleSized(box))
            continue;
        Mark(e, 0);
        if (record)
            record->UpdateEntity(e, static_cast<uint32_t>(i), 0);
    }
    return 1;
}

void CKRsVtGrp::DeselectConstructionLines(CKSelection* record)
{
    for (int32_t i = 0; i < Count(); ++i) {
        CKRsVt& e = *At(i);
        if (!e.IsConstructionLine() || !e.IsSelected())
            continue;
        // Only the construction line itself is released; other entities of its group keep their
        // state.
        Mark(e, 1);
        if (record)
            record->UpdateEntity(e, static_cast<uint32_t>(i), 1);
    }
}

int CKRsVtGrp::SelectPenSketchCrossing(tagDVT2D p, tagDVT2D q, CKSelection* record)
{
    // PassesSelectionFilter reads the member, so the user's filter is set aside and put back after
    // the walk. The final argument of 1 makes the temporary filter apply even when the switch is
    // off.
    SelectionFilter saved = filter;
    filter = SelectionFilter{};
    filter.kinds = {kTypePenSketch};
    filter.kindEnabled = 1;
    const int result = SelectCrossingSegment(p, q, 0, record, 1);
    filter = std::move(saved);
    return result;
}

// On entry count is the room in both arrays, on return the number of pairs written. Selected
// entities without line attributes take up no place, and the walk stops once the arrays are full.
void CKRsVtGrp::GetSelectedLineAttrs(int32_t& count, int32_t* lineTypes,
                                     int32_t* widthClasses) const
{
    int32_t written = 0;
    for (int32_t i = 0; i < Count() && written < count; ++i) {
        const CKRsVt& e = *At(i);
        int32_t lt, wc;
        if (!e.IsSelected() || !e.GetLineAttr(lt, wc))
            continue;
        lineTypes[written] = lt;
        widthClasses[written] = wc;
        ++written;
    }
    count = written;
}

void CKRsVtGrp::SetSelectedLineAttr(int32_t lineType, int32_t widthClass, int which)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (At(i)->IsSelected())
            At(i)->SetLineAttr(lineType, widthClass, which);
}
