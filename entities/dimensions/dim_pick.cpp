// Picking a dimension: by its text boxes and by the sub-elements it draws.

#include "entities/dimensions/dimension.h"
#include "entities/hit_test.h"
#include "geometry/boxes.h"
#include "geometry/lines.h"

namespace {

// Without a sub-element list a dimension is measured by its text alone,
// and only for styles 24 to 26 with flag 0x02 clear.
bool PickableByTextAlone(const CKRVDim& dim)
{
    const uint8_t style = dim.m_nDimStyle;
    return (style == 24 || style == 25 || style == 26) && !(dim.m_bDimFlags & kDimExtLine1);
}

} // namespace

// Finds the nearest part of the dimension. The outputs are written only on a hit, so a caller must
// not read them after 0.
int CKRVDim::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsPointInBox(m_rcExtent, p, tolerance))
        return 0;
    if (!m_pSubEnts && !PickableByTextAlone(*this))
        return 0;

    double best = 3.4e38;
    int32_t bestPart = -1;
    int32_t edge;
    double d;
    // The second box is tried only when the first gives no answer, so d belongs to the box that
    // was hit.
    if (TextBoxDistance(m_ptTextBox, p, edge, d) ||
        (m_bHasTextBox2 && TextBoxDistance(m_ptTextBox2, p, edge, d))) {
        bestPart = 0;
        best = d;
    }
    if (m_pSubEnts) {
        for (int i = 0; i < m_pSubEnts->Count(); ++i) {
            const CMxSubEnt* element = m_pSubEnts->At(i);
            // The strict comparison lets the text, or the earlier element, win a tie.
            if (element && element->DistanceTo(p, tolerance, d) && d < best) {
                best = d;
                // Index and part code share one number: element 2 with code 0x1000000 gives
                // 0x1000002. Text alone gives 0.
                bestPart = i + element->partCode;
            }
        }
    }
    if (bestPart < 0)
        return 0;
    part = bestPart;
    dist2 = best;
    return 1;
}

// Tries the edges of the first text box, then the elements, and stops at the first crossing.
int CKRVDim::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    // Corner pairs that close the outline; their order does not affect the answer.
    static constexpr int kEdges[4][2] = {{0, 1}, {3, 0}, {1, 2}, {2, 3}};
    tagDVT2D x;
    for (const auto& e : kEdges)
        if (IntersectSegments(p, q, m_ptTextBox[e[0]], m_ptTextBox[e[1]], x))
            return 1;
    if (!m_pSubEnts)
        return 0;
    const MxSegment segment{p.x, p.y, q.x, q.y};
    int crossings = 0;
    for (int i = 0; i < m_pSubEnts->Count() && crossings < 1; ++i)
        if (const CMxSubEnt* element = m_pSubEnts->At(i))
            crossings += element->CountSegmentCrossings(segment, 1);
    return crossings >= 1 ? 1 : 0;
}
