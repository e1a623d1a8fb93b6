/*
 * Gathers the style and text attributes of the selected dimensions into common records and writes
 * changed ones back. Collecting runs through DimAt, which drops what is not a dimension, and turns
 * backward-running styles round with DimDirectionCode and SwapSidePairs before merging.
 * ApplyDimStyleToSelected is the main writing path: it first lists what differs, then applies
 * scale text, text attributes, style and number format in that order, and finally takes the box.
 * Rebuilding work runs inside a DimRebuildScope that is closed before the selected extents are
 * refreshed. MoveSelectedDims and CollectDimensionedArcs stand apart and deal with geometry.
 */
#include "entities/dimensions/dim_selection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_value.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/int_list.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"

namespace {

constexpr int32_t kUndoMoveDimensions = 41;

// The 64-bit parameter takes both the unsigned selection indexes and the signed list indexes
// without wrapping. The range is checked before narrowing, so the cast loses nothing. Out of
// range, an empty slot and another entity type all give null.
CKRVDim* DimAt(const CKRsVtGrp& group, int64_t index)
{
    if (index < 0 || index >= group.Count())
        return nullptr;
    CKRsVt* e = group.At(static_cast<int32_t>(index));
    return e && e->IsDimension() ? static_cast<CKRVDim*>(e) : nullptr;
}

// Angular dimensions are left out, so the text refreshes that use this test pass them over.
bool IsLengthKind(const CKRVDim& d)
{
    const int32_t t = d.GetType();
    return t == kTypeDimLinear || t == kTypeDimRadius || t == kTypeDimDiameter;
}

// The style mask of one dimension: the scale does not apply to angles,
// to style 26 nor to a frozen text.
DimStyleMask StyleMaskOf(const CKRVDim& d)
{
    DimStyleMask mask;
    InitDimAttrMask(mask, d.m_nDimStyle);
    const uint8_t s = d.m_nDimStyle;
    // ORing leaves the other bits alone, and 0x40 wins over a selection: 0x01 becomes 0x41, which
    // IsMaskSelected rejects.
    if (s == 8 || s == 9 || s == 26 || d.IsTextFrozen())
        mask[DimMask::kScale] |= kMaskNotApplicable;
    return mask;
}

// The text mask of an entity with text attributes under the caller's
// selection bits.
DimFontMask TextMaskWith(const DimFontMask& given)
{
    // Starting from the dimension's own mask keeps its closed fields closed whatever the caller
    // selects: 0x40 | 0x01 is 0x41 and fails the 0x01 test, while 0x00 | 0x01 passes.
    DimFontMask mask = DimensionFontMask();
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] |= given[i];
    return mask;
}

bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Keeps the order of `to` and adds each index once, even when `from` repeats it, because the
// search sees what was just added.
void AppendMissing(std::vector<int32_t>& to, const std::vector<int32_t>& from)
{
    for (int32_t i : from)
        if (!Contains(to, i))
            to.push_back(i);
}

// The characters of a formatted value that stand in a user text.
bool IsValueCharacter(char16_t c)
{
    // The last codes are the full-width minus, full stop and digits. Anything else, such as a
    // letter, a space or a comma, is rejected.
    return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == u'°' || c == u'′' ||
           c == u'″' || c == 0xFF0D || c == 0xFF0E || (c >= 0xFF10 && c <= 0xFF19);
}

// The text recomposed around its value, as the number format asks.
std::u16string ComposedText(const CKRVDim& d, CKRsVtGrp& group)
{
    // The flag is inverted: bit 0x10 set means remove = 0. Bit 0x8000 separately picks which
    // composing function is used.
    const int remove = (d.m_dwTextFlags & 0x10) ? 0 : 1;
    return (d.m_dwTextFlags & 0x8000) ? d.ComposeValueWithAffixes(d.m_strText, remove)
                                      : d.ComposeText(&group, d.m_strText, remove);
}

void RefreshSelectedExtents(CKRsVtGrp& group)
{
    (void)group.GetSelectedExtent(nullptr); // only the refresh is wanted
}

} // namespace

// Reduces each kind to a vector from e to f and codes its dominant axis. The low bit means
// backwards, which is what callers test with & 1. A vector of (-5, 3) gives 1, (0, -2) gives 3,
// and a zero vector gives 0.
int DimDirectionCode(const CKRsVt& entity)
{
    tagDVT2D e, f;
    switch (entity.GetType()) {
    case kTypeDimLinear: {
        const auto& d = static_cast<const CKRVDiml&>(entity);
        e = d.m_ptLine1;
        f = d.m_ptLine2;
        break;
    }
    case kTypeDimDiameter: {
        const auto& d = static_cast<const CKRVDimd&>(entity);
        e = d.m_ptOnCircle;
        // The opposite end is the circle point mirrored through the centre: centre (10, 0) and
        // point (13, 4) give (7, -4), so the vector is (-6, -8) and the code 3. A radius with the
        // same points has half that vector and hence the same code.
        f = {2 * d.m_ptCentre.x - e.x, 2 * d.m_ptCentre.y - e.y};
        break;
    }
    case kTypeDimRadius: {
        const auto& d = static_cast<const CKRVDimr&>(entity);
        e = d.m_ptOnCircle;
        f = d.m_ptCentre;
        break;
    }
    case kTypeDimAngular: {
        const auto& d = static_cast<const CKRVDima&>(entity);
        e = d.m_ptArcEnd;
        f = d.m_ptArcStart;
        break;
    }
    default: return 0;
    }
    const double dx = f.x - e.x, dy = f.y - e.y;
    // Ties go to x, so an exact diagonal gets 0 or 1. Past this test dy cannot be zero.
    if (std::fabs(dx) >= std::fabs(dy))
        return dx >= 0 ? 0 : 1;
    return dy > 0 ? 2 : 3;
}

// The exchange is its own inverse, so the same call serves for reading a backward dimension and
// for writing to one.
void SwapSidePairs(DimStyleRecord& r)
{
    std::swap(r.nTerm1, r.nTerm2);
    std::swap(r.bExtLine1, r.bExtLine2);
}

// Must accompany the swap of the record, otherwise the mask bytes would speak for the opposite
// side.
void SwapSidePairs(DimStyleMask& m)
{
    std::swap(m[DimMask::kTerm1], m[DimMask::kTerm2]);
    std::swap(m[DimMask::kExtLine1], m[DimMask::kExtLine2]);
}

int CollectSelectedDimAttrs(DimStyleRecord& style, DimStyleMask* mask, int32_t* direction,
                            int32_t* textDiffers)
{
    VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return 0;
    const CKSelection& selection = doc->Selection();
    const CKRsVtGrp& group = doc->Root();
    const int n = static_cast<int>(selection.indices.size());
    // The per-type counters are indexed by type code minus one. They allow leaving early, before
    // any output is written.
    const int32_t dims =
        selection.perType[kTypeDimLinear - 1] + selection.perType[kTypeDimDiameter - 1] +
        selection.perType[kTypeDimRadius - 1] + selection.perType[kTypeDimAngular - 1];
    if (n == 0 || dims == 0)
        return 0;

    const CKRVDim* first = nullptr;
    DimStyleRecord common;
    DimStyleMask running{};
    int k0 = 0, largestOther = 0, differs = 0;
    for (uint32_t index : selection.indices) {
        const CKRVDim* d = DimAt(group, index);
        if (!d)
            continue;
        DimStyleRecord record;
        d->GetStyle(record);
        DimStyleMask own = StyleMaskOf(*d);
        const int k = DimDirectionCode(*d);
        // Record and mask are turned before they seed or join the merge, so the merge compares
        // like sides.
        if (k & 1) {
            SwapSidePairs(record);
            SwapSidePairs(own);
        }
        if (!first) {
            first = d;
            common = record;
            running = own;
            k0 = k;
            continue;
        }
        largestOther = std::max(largestOther, k);
        // Without a mask nothing is merged and `style` comes back as the first dimension's own.
        if (mask)
            MergeDimTextAttr(running, common, own, record);
        if (d->m_strText != first->m_strText)
            differs = 0x80;
    }
    // The counters may report dimensions while no index resolves to one; the outputs then stay
    // untouched.
    if (!first)
        return 0;
    style = common;
    if (mask)
        *mask = running;
    // First code 2 with others 0 and 3 gives 2 * 16 + 3 = 35; alone it gives 34. Since n counts
    // other entities too, the same dimension selected together with a line gives 32.
    if (direction)
        *direction = k0 * 16 + (n == 1 ? k0 : largestOther);
    if (textDiffers)
        *textDiffers = differs;
    return n;
}

// The result counts all selected entities, so a nonzero answer does not prove that `attrs` was
// filled.
int CollectSelectedDimTextAttrs(CMxFont& attrs, DimFontMask& mask)
{
    VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc || doc->Selection().indices.empty())
        return 0;
    const CKRsVtGrp& group = doc->Root();
    const auto& indices = doc->Selection().indices;
    bool copied = false;
    for (size_t i = 0; i < indices.size(); ++i) {
        const CKRVDim* d = DimAt(group, indices[i]);
        if (d && !copied) {
            attrs = *d;
            copied = true;
        }
        // The mask is started here just when the first selected entity is a dimension. Otherwise
        // merging continues from the caller's bytes, so `mask` must come in initialised.
        if (i == 0) {
            if (d)
                mask = DimensionFontMask();
            continue;
        }
        if (d)
            MergeDimAttr(mask, attrs, DimensionFontMask(), *d);
        else
            (void)MergeDimFontMask(mask, DimFontMask{}); // whether any byte was open: not asked
    }
    return static_cast<int>(indices.size());
}

int CollectTextAttrChanges(const std::vector<int32_t>* list, std::vector<int32_t>& result,
                           const CMxFont& attrs, const DimFontMask& given)
{
    // Clearing comes before the list is read, so `list` and `result` must not be the same vector.
    result.clear();
    VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return 0;
    const CKRsVtGrp& group = doc->Root();
    std::vector<int32_t> selected;
    if (!list) {
        for (uint32_t i : doc->Selection().indices)
            selected.push_back(static_cast<int32_t>(i));
        list = &selected;
    }
    const DimFontMask mask = TextMaskWith(given);
    for (int32_t i : *list)
        if (const CKRVDim* d = DimAt(group, i); d && !DimAttrEquals(*d, attrs, mask))
            result.push_back(i);
    return static_cast<int>(result.size());
}

// Appends without clearing, unlike CollectTextAttrChanges, so the count includes whatever `result`
// already held.
int CollectSelectedForDimTest(std::vector<int32_t>& result, const DimStyleRecord& style,
                              const DimStyleMask& mask)
{
    VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return 0;
    const CKRsVtGrp& group = doc->Root();
    for (uint32_t i : doc->Selection().indices)
        if (const CKRVDim* d = DimAt(group, i); d && !d->MatchTextFormat(style, mask))
            result.push_back(static_cast<int32_t>(i));
    return static_cast<int>(result.size());
}

void ApplyDimTextAttrs(const std::vector<int32_t>& indices, const CMxFont& attrs,
                       const DimFontMask& given)
{
    VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return;
    DimFontMask mask = TextMaskWith(given);
    CMxFont source = attrs;
    // Without their own character width, dimension characters are as wide
    // as they are high.
    if (!Options().CharWidthOption) {
        // Opens the width byte even if the caller left it unselected; a 0x40 there would still
        // block it. The width is changed in a copy, leaving the caller's attributes alone.
        mask[2] |= kMaskSelected;
        source.m_dWidth = source.m_dHeight;
    }
    for (int32_t i : indices)
        if (CKRVDim* d = DimAt(doc->Root(), i))
            CopyDimAttrMasked(*d, source, mask);
}

void ApplyDimStyle(CKRsVtGrp& group, const std::vector<int32_t>& indices,
                   const DimStyleRecord& style, const DimStyleMask& mask)
{
    // Both orientations are prepared once, and each dimension then takes the one matching its
    // direction.
    DimStyleRecord swapped = style;
    DimStyleMask swappedMask = mask;
    SwapSidePairs(swapped);
    SwapSidePairs(swappedMask);
    const bool formatChanges =
        IsMaskSelected(mask[DimMask::kDecimals]) || IsMaskSelected(mask[DimMask::kDigitGroup]);
    for (int32_t i : indices) {
        CKRVDim* d = DimAt(group, i);
        if (!d)
            continue;
        int start = 0, end = 0, placeholder = 0;
        // The value's place in the text has to be found before the style is applied, while text
        // and format still belong together. The cheap tests come first, so LayoutText runs just
        // for texts that may be rewritten.
        const bool relocate = formatChanges && !d->IsTextFrozen() && d->m_nDimStyle != 24 &&
                              d->m_nDimStyle != 26 &&
                              d->LayoutText(&group, d->m_strText, start, end, placeholder, 0);
        if (DimDirectionCode(*d) & 1)
            d->ApplyStyleMasked(&group, swapped, swappedMask);
        else
            d->ApplyStyleMasked(&group, style, mask);
        // A text holding the placeholder mark contains no literal value to replace and stays as it
        // is.
        if (!relocate || d->m_strText.find(kMarkPlaceholder) != std::u16string::npos)
            continue;
        // Only the value changes: the user's prefix and suffix stay.
        std::u16string text = d->m_strText.substr(0, static_cast<size_t>(start));
        // FormatValueText runs after the style was applied and so yields the new format. With
        // `end` inclusive, "2x 12.50 mm" has start 3 and end 7; a new value of 12.5 gives "2x 12.5
        // mm".
        for (char16_t c : d->FormatValueText())
            if (IsValueCharacter(c))
                text += c;
        // Nothing follows when the value ends the text; the test also keeps substr from starting
        // beyond the end, which would throw.
        if (static_cast<size_t>(end) + 1 < d->m_strText.size())
            text += d->m_strText.substr(static_cast<size_t>(end) + 1);
        d->m_strText = text;
        d->ClearSel();
    }
}

void RefreshDimTexts(CKRsVtGrp& group, const std::vector<int32_t>& indices)
{
    {
        // The inner block ends this scope before the selection's extents are refreshed.
        DimRebuildScope rebuilding;
        for (int32_t i : indices) {
            CKRVDim* d = DimAt(group, i);
            if (!d || !IsLengthKind(*d) || d->IsTextFrozen())
                continue;
            d->SetText(ComposedText(*d, group), &group);
            d->GetExtent(nullptr, &group);
        }
    }
    RefreshSelectedExtents(group);
}

// Filters by the same conditions as RefreshDimTexts, so an answer of 0 also means that no extents
// were refreshed.
int RestyleDimsByIndex(CKRsVtGrp& group, const std::vector<int32_t>& indices)
{
    std::vector<int32_t> kept;
    for (int32_t i : indices)
        if (const CKRVDim* d = DimAt(group, i); d && IsLengthKind(*d) && !d->IsTextFrozen())
            kept.push_back(i);
    if (kept.empty())
        return 0;
    RefreshDimTexts(group, kept);
    return 1;
}

int SetTextOfSelectedDims(CKRsVtGrp& group, const std::u16string& text,
                          const std::u16string* second)
{
    bool any = false;
    {
        DimRebuildScope rebuilding;
        for (int32_t i = 0; i < group.Count(); ++i) {
            CKRVDim* d = DimAt(group, i);
            if (!d || !d->IsSelected())
                continue;
            // Set before the style test, so a selection holding nothing but style 24 still answers
            // 1.
            any = true;
            if (d->m_nDimStyle == 24)
                continue;
            d->SetText(text, &group);
            if (second)
                d->SetText(*second, &group);
            d->GetExtent(nullptr, &group);
        }
    }
    if (!any)
        return 0;
    RefreshSelectedExtents(group);
    return 1;
}

int ApplyDimStyleToSelected(CKRsVtGrp& group, const CMxFont& attrs, const DimFontMask& attrMask,
                            const DimStyleRecord& style, const DimStyleMask& styleMask, DBox& box)
{
    VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return 0;
    // Holds dimensions alone, which is why the loops over it use DimAt without a null test.
    std::vector<int32_t> selected;
    for (uint32_t i : doc->Selection().indices)
        if (DimAt(group, i))
            selected.push_back(static_cast<int32_t>(i));

    std::vector<int32_t> names, texts, styles, formats;
    // Repeats the exclusions of StyleMaskOf, so scale text never reaches angles, style 26 or
    // frozen texts.
    if (IsMaskSelected(styleMask[DimMask::kScale])) {
        for (int32_t i : selected) {
            const CKRVDim* d = DimAt(group, i);
            const uint8_t s = d->m_nDimStyle;
            if (s != 8 && s != 9 && s != 26 && !d->IsTextFrozen() &&
                std::strncmp(d->m_szScale, style.szScale, sizeof d->m_szScale) != 0)
                names.push_back(i);
        }
    }
    (void)CollectTextAttrChanges(nullptr, texts, attrs, attrMask); // the list is the answer
    DimStyleRecord swapped = style;
    DimStyleMask swappedMask = styleMask;
    SwapSidePairs(swapped);
    SwapSidePairs(swappedMask);
    for (int32_t i : selected) {
        const CKRVDim* d = DimAt(group, i);
        const bool odd = DimDirectionCode(*d) & 1;
        if (!(odd ? d->MatchStyle(swapped, swappedMask) : d->MatchStyle(style, styleMask)))
            styles.push_back(i);
    }
    (void)CollectSelectedForDimTest(formats, style, styleMask); // the list is the answer
    // These indexes were checked against the active document's root, so `group` must be that root
    // for the unguarded access to hold. The texts are recomposed here before ApplyDimStyle locates
    // the value in them.
    for (int32_t i : formats) {
        CKRVDim* d = DimAt(group, i);
        d->m_strText = ComposedText(*d, group);
    }

    {
        DimRebuildScope rebuilding;
        // One zeroed byte more than the field, so a scale text filling all 255 bytes is still
        // terminated.
        char scale[sizeof style.szScale + 1] = {};
        std::memcpy(scale, style.szScale, sizeof style.szScale);
        for (int32_t i : names)
            DimAt(group, i)->ApplyText(&group, scale);
    }
    if (!texts.empty()) {
        // Tested again because applying the scale text may have changed these dimensions. A second
        // vector is needed since the collector clears its result first.
        std::vector<int32_t> still;
        (void)CollectTextAttrChanges(&texts, still, attrs, attrMask); // the list is the answer
        ApplyDimTextAttrs(still, attrs, attrMask);
    }
    if (!styles.empty() || !formats.empty()) {
        // Number format changes travel through ApplyDimStyle too, so their dimensions join the
        // list; the texts are then recomposed under the new format.
        AppendMissing(styles, formats);
        ApplyDimStyle(group, styles, style, styleMask);
        if (!formats.empty())
            (void)RestyleDimsByIndex(group, formats); // 0 only when none was refreshed
    }
    // `formats` needs no test of its own: it has already been merged into `styles`.
    if (names.empty() && texts.empty() && styles.empty())
        return 0;
    // Restyled dimensions rebuild their parts while their box is taken.
    std::optional<DimRebuildScope> rebuilding;
    // Must be decided before names and texts are appended, as the list then no longer tells
    // whether anything was restyled.
    if (!styles.empty())
        rebuilding.emplace();
    AppendMissing(styles, names);
    AppendMissing(styles, texts);
    group.GetIndicesBoundingBox(static_cast<int32_t>(styles.size()), styles.data(), box);
    rebuilding.reset();
    RefreshSelectedExtents(group);
    return 1;
}

int MoveSelectedDims(CKRsVtGrp& group, DBox& box, tagDVT2D point, int32_t curve)
{
    CKIntList indices;
    DocumentServices* doc = DocumentOf(&group);
    // The undo record is opened after the indexes were copied, so an early return here leaves none
    // open.
    if (!CopySelectionIndices(&group, indices) || !doc->BeginUndoRecord(kUndoMoveDimensions, 0, 1))
        return 0;
    bool moved = false;
    for (int32_t k = 0; k < indices.Count(); ++k)
        if (CKRVDim* d = DimAt(group, indices[k])) {
            int done = 0;
            if (d->GetType() == kTypeDimRadius)
                done = static_cast<CKRVDimr*>(d)->MoveDimLineTo(&group, point, curve);
            else if (d->GetType() == kTypeDimDiameter)
                done = static_cast<CKRVDimd*>(d)->MoveDimLineTo(&group, point, curve);
            else
                done = d->MoveDimLineTo(&group, point);
            // The move has already run when this is evaluated, so an earlier success does not skip
            // later dimensions.
            moved = done != 0 || moved;
        }
    // Reached on every path after a successful BeginUndoRecord, also when nothing moved.
    doc->EndUndoRecord(1);
    if (!moved)
        return 0;
    {
        DimRebuildScope rebuilding;
        // The box covers all copied indexes, including those that did not move.
        group.GetIndicesBoundingBox(indices.Count(), indices.Data(), box);
    }
    RefreshSelectedExtents(group);
    return 1;
}

int CollectDimensionedArcs(const CKRVDim& dim, const tagDVT2D* point, double tolerance,
                           std::vector<int32_t>* out)
{
    tagDVT2D c, a, q;
    if (dim.GetType() == kTypeDimRadius) {
        const auto& d = static_cast<const CKRVDimr&>(dim);
        c = d.m_ptCentre;
        a = d.m_ptOnCircle;
        q = d.m_ptAnchor;
    } else if (dim.GetType() == kTypeDimDiameter) {
        const auto& d = static_cast<const CKRVDimd&>(dim);
        c = d.m_ptCentre;
        a = d.m_ptOnCircle;
        q = d.m_ptAnchor;
    } else {
        return 0;
    }
    const auto near = [](tagDVT2D u, tagDVT2D v) {
        return std::hypot(u.x - v.x, u.y - v.y) <= 1e-6;
    };
    // b serves both as the pick point and as the end from which the comparison radius is measured.
    const tagDVT2D b = near(q, a) ? a : q;
    const double rho = std::hypot(b.x - c.x, b.y - c.y);

    std::vector<CKRsVt*> hits;
    std::vector<int32_t> indices;
    (void)CKRsVtGrp::CollectHitEntitiesIndexed(b, tolerance, hits,
                                               indices); // every hit is looked at
    int counted = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        const CKRsVt& e = *hits[i];
        double radius;
        tagDVT2D centre;
        if (e.GetType() == kTypeArc) {
            const auto& arc = static_cast<const CKRVArc&>(e);
            centre = arc.centre;
            // Measured from the dimension's centre; the centre test below makes this agree with
            // the arc's own radius to within 1e-6.
            radius = std::hypot(arc.start.x - c.x, arc.start.y - c.y);
        } else if (e.GetType() == kTypeCircle) {
            centre = static_cast<const CKRVCircle&>(e).centre;
            radius = static_cast<const CKRVCircle&>(e).radius;
        } else {
            continue;
        }
        if (!near(centre, c) || std::fabs(radius - rho) > 1e-6)
            continue;
        // DistanceTo needs these outputs, but only its yes or no is used. Without a point the test
        // is skipped.
        int32_t part;
        double d2;
        if (point && !e.DistanceTo(*point, tolerance, part, d2))
            continue;
        ++counted;
        // hits and indices run in parallel. The list is appended to, not cleared, and may be null
        // when the count is enough.
        if (out)
            out->push_back(indices[i]);
    }
    return counted;
}
