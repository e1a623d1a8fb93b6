/*
 * Builds, copies, measures and draws the pieces of a dimension. The adding methods fill a new
 * piece and pass it to Store, which takes ownership and grows the vector as needed. A slot may be
 * null, so the loops over the pieces test for that before using one.
 */
#include "entities/trace/sub_element_list.h"

#include "entities/draw/draw_context.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_circle.h"
#include "entities/trace/sub_line.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"

namespace {

bool OutsideView(const DBox& box, const DBox& view)
{
    // The margin of 1e-6 keeps a box that just touches the view: with view.maxX = 100, a box
    // starting at 100.0000005 still counts as visible.
    return box.minX - 1e-6 > view.maxX || view.minX > box.maxX + 1e-6 ||
           box.minY - 1e-6 > view.maxY || view.minY > box.maxY + 1e-6;
}

} // namespace

int CMxSubEntList::Store(int i, std::unique_ptr<CMxSubEnt> e)
{
    // The highest index is 65534, so the size never passes 65535 and still fits the uint16_t of
    // Count. A null piece is refused here too, which is how AddTerm reports a direction that is
    // too short.
    if (!e || i < 0 || i >= 65535)
        return 0;
    // Callers add at the count; a piece stored over is destroyed.
    const size_t at = static_cast<size_t>(i);
    // An index beyond the end leaves null slots before it: storing at 5 in a list of 3 leaves 3
    // and 4 empty.
    if (at >= elements_.size())
        elements_.resize(at + 1);
    elements_[at] = std::move(e);
    return 1;
}

int CMxSubEntList::AddLine(int i, tagDVT2D start, tagDVT2D end, int32_t partCode)
{
    auto e = std::make_unique<CMxSubLine>();
    e->start = start;
    e->end = end;
    e->partCode = partCode;
    return Store(i, std::move(e));
}

int CMxSubEntList::AddArc(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius)
{
    const int added = AddArcEx(i, centre, start, end, radius, 0x12000000);
    // AddArcEx sets direction 0, so it is changed after storing. The cast holds because a
    // CMxSubArc has just been put at i.
    if (added)
        static_cast<CMxSubArc&>(*elements_[static_cast<size_t>(i)]).direction = 1;
    return added;
}

int CMxSubEntList::AddArcEx(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius,
                            int32_t partCode)
{
    auto e = std::make_unique<CMxSubArc>();
    e->centre = centre;
    e->start = start;
    e->end = end;
    e->radius = radius;
    e->direction = 0;
    e->partCode = partCode;
    return Store(i, std::move(e));
}

int CMxSubEntList::AddTerm(int i, int32_t kind, tagDVT2D tip, tagDVT2D toward, double size)
{
    return Store(i, CreateSubTerm(kind, tip, toward, size));
}

int CMxSubEntList::AddPoly(int i, const tagDVT2D points[3])
{
    auto e = std::make_unique<CKMxSubPoly>();
    e->points.assign(points, points + 3);
    e->partCode = 0x4000000;
    return Store(i, std::move(e));
}

int CMxSubEntList::AddCircle(int i, tagDVT2D centre, double radius, int32_t partCode)
{
    auto e = std::make_unique<CMxSubCirc>();
    e->centre = centre;
    e->radius = radius;
    e->partCode = partCode;
    return Store(i, std::move(e));
}

int CMxSubEntList::CopyTo(CMxSubEntList& destination) const
{
    // Refusing a filled destination keeps its pieces from being overwritten or mixed with the
    // copies.
    if (destination.Count() != 0)
        return 0;
    // A piece's clone is a piece of the same kind.
    destination.elements_.resize(elements_.size());
    // Ownership passes from the clone's pointer to the slot through release and reset; a null
    // clone leaves the slot null, so indices match those of the source.
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i])
            destination.elements_[i].reset(
                static_cast<CMxSubEnt*>(elements_[i]->Clone().release()));
    destination.tag = tag;
    return 1;
}

int CMxSubEntList::SetSize(int n)
{
    if (n < 0 || n > 65535)
        return 0;
    const size_t m = static_cast<size_t>(n);
    // Shrinking destroys the pieces from n on, and growing adds null slots.
    elements_.resize(m);
    if (m == 0)
        elements_.shrink_to_fit();
    return 1;
}

void CMxSubEntList::GetExtent(DBox& box) const
{
    box = DBox::Empty();
    for (const auto& e : elements_) {
        if (!e)
            continue;
        DBox b;
        e->GetExtent(&b, nullptr);
        box.Add(b);
    }
}

int CMxSubEntList::Draw(CKDrawContext& ctx, const Pen& pen) const
{
    if (!ctx.dc)
        return 1;
    for (const auto& e : elements_) {
        if (!e)
            continue;
        DBox box;
        if (!e->GetBoundingBox(box))
            break;
        if (ctx.view && OutsideView(box, ctx.view->visibleSheet))
            break;
        const Pen previousPen = ctx.dc->selectPen(pen);
        const Rop2 previousRop = ctx.dc->setRop2(Rop2::CopyPen);
        e->Draw(ctx);
        // Pen and mix mode are put back after each piece, so the context leaves the loop as it
        // came.
        ctx.dc->selectPen(previousPen);
        ctx.dc->setRop2(previousRop);
    }
    return 1;
}
