// Exploding dimensions into plain entities; see dim_explode.h.
//
// The pieces are walked by EmitPlainPieces, as for the records of old
// stamps, so an exploded dimension and one saved for an older release
// consist of the same strokes; only the filled dot differs, a fill here
// where the record has a circle.
#include "entities/dimensions/dim_explode.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_plain_pieces.h"
#include "entities/dimensions/dim_text_measure.h"
#include "entities/draw/font_table.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/text.h"
#include "entities/vector_document.h"
#include "environment/active_document.h"
#include "platform/math_constants.h"

namespace {

// The undo record type of this command.
constexpr int32_t kUndoExplodeDimensions = 64;

// A filled dot becomes a polygon whose chords stay within this distance
// of the circle, with at most 45 degrees between neighbours.
constexpr double kDotChordTolerance = 0.001;

bool Append(CKRsVtGrp& root, std::unique_ptr<CKRsVt> e, std::vector<int32_t>& added)
{
    const int32_t count = root.AppendEntity(std::move(e), 1);
    if (count <= 0)
        return false;
    added.push_back(count - 1);
    return true;
}

template <class E>
std::unique_ptr<E> Plain(const CKRVDim& dim)
{
    auto e = std::make_unique<E>();
    e->layer = dim.layer;
    e->pen = dim.pen;
    e->lineType = 0;
    e->widthClass = dim.m_nLineWidth;
    return e;
}

// The dot's circle from (tip.x + r, tip.y) round to the same point in
// equal steps no larger than the step the tolerance allows, so that the
// last chord is no longer than the others.
std::vector<tagDVT2D> DotOutline(tagDVT2D tip, double r)
{
    // A radius below the tolerance gives no angle: the 45 degrees then.
    double step = std::min(kPi / 4, 2 * std::acos((r - kDotChordTolerance) / r));
    if (!(step > 1e-4))
        step = 1e-4; // bounds the point count of huge dots
    const int n = static_cast<int>(std::ceil(2 * kPi / step - 1e-9));
    std::vector<tagDVT2D> points;
    points.reserve(static_cast<size_t>(n) + 1);
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n;
        points.push_back({tip.x + r * std::cos(a), tip.y + r * std::sin(a)});
    }
    points.push_back(points.front());
    return points;
}

class EntitySink final : public PlainPieceSink {
public:
    EntitySink(const CKRVDim& dim, CKRsVtGrp& root, std::vector<int32_t>& added)
        : dim_(dim), root_(root), added_(added)
    {}
    bool Line(tagDVT2D a, tagDVT2D b) override
    {
        return ExplodeAddLine(dim_, root_, a, b, added_) != 0;
    }
    bool Arc(tagDVT2D c, double r, tagDVT2D s, tagDVT2D e) override
    {
        auto arc = Plain<CKRVArc>(dim_);
        arc->centre = c;
        arc->radius = r;
        arc->start = s;
        arc->end = e;
        arc->direction = 0;
        return Append(root_, std::move(arc), added_);
    }
    bool Circle(tagDVT2D c, double r, bool filled) override
    {
        if (!filled) {
            auto circle = Plain<CKRVCircle>(dim_);
            circle->centre = c;
            circle->radius = r;
            return Append(root_, std::move(circle), added_);
        }
        auto fill = Plain<CKRVFill>(dim_);
        auto boundary = std::make_unique<CKRVFillSub>();
        boundary->vertices = DotOutline(c, r);
        fill->boundaries.push_back(std::move(boundary));
        return Append(root_, std::move(fill), added_);
    }

private:
    const CKRVDim& dim_;
    CKRsVtGrp& root_;
    std::vector<int32_t>& added_;
};

} // namespace

int ExplodeAddLine(const CKRVDim& dim, CKRsVtGrp& root, tagDVT2D a, tagDVT2D b,
                   std::vector<int32_t>& added)
{
    auto line = Plain<CKRVLine>(dim);
    line->drawn = dim.drawn;
    line->start = a;
    line->end = b;
    line->width = 0.0;
    return Append(root, std::move(line), added) ? 1 : 0;
}

int ExplodeSubElement(const CKRVDim& dim, CKRsVtGrp& root, const CMxSubEnt& element,
                      std::vector<int32_t>& added)
{
    EntitySink sink(dim, root, added);
    return EmitPlainPieces(element, sink) ? 1 : 0;
}

int ExplodeDimension(CKRVDim& dim, CKRsVtGrp& root, std::vector<int32_t>& added)
{
    if (!dim.m_pSubEnts)
        dim.GetExtent(nullptr, &root);
    if (!dim.m_pSubEnts)
        return 0;
    for (int i = 0; i < dim.m_pSubEnts->Count(); ++i)
        if (const CMxSubEnt* e = dim.m_pSubEnts->At(i))
            (void)ExplodeSubElement(dim, root, *e, added); // a piece not added leaves a gap only
    auto text = std::make_unique<CKRVText>();
    text->layer = dim.layer;
    text->pen = dim.pen;
    dim.MakeTextEntity(&root, *text);
    text->fontIndex = dim.RegisterTextFont();
    Append(root, std::move(text), added);
    return 1;
}

int ExplodeSelectedDimensions(CKRsVtGrp& root, const std::vector<uint32_t>& indices)
{
    DocumentServices* doc = DocumentOf(&root);
    if (!doc || !doc->BeginUndoRecord(kUndoExplodeDimensions, 0, 1))
        return 0;

    std::vector<std::unique_ptr<CKRsVt>> copies;
    for (uint32_t i : indices) {
        if (i >= static_cast<uint32_t>(root.Count()) ||
            !root.At(static_cast<int32_t>(i))->IsDimension())
            continue;
        if (std::unique_ptr<CKRsVt> copy = root.At(static_cast<int32_t>(i))->Clone())
            copies.push_back(std::move(copy));
    }

    CKSelection scratch;
    auto* vectorDoc = dynamic_cast<VectorDocumentServices*>(doc);
    CKSelection* selection = vectorDoc ? &vectorDoc->Selection() : &scratch;
    // Only the dimensions go; other selected entities stay where they are.
    // The undo record holds the group as it was.
    for (int32_t i = 0; i < root.Count(); ++i) {
        CKRsVt* e = root.At(i);
        if (e->IsSelected() && !e->IsDimension()) {
            e->AndStatus(~kStatusSelected);
            if (vectorDoc)
                selection->UpdateEntity(*e, static_cast<uint32_t>(i), 1);
        }
    }
    (void)root.RemoveSelected(*selection);
    if (selection->total > 0)
        root.SelectAll(1, selection);

    std::vector<int32_t> added;
    for (auto& copy : copies)
        (void)ExplodeDimension(static_cast<CKRVDim&>(*copy), root,
                               added); // none built: nothing added
    copies.clear();

    // Selected while the record closes, so it keeps them as the step's
    // result; not left selected.
    for (int32_t i : added)
        root.At(i)->OrStatus(kStatusSelected);
    doc->EndUndoRecord(1);
    for (int32_t i : added)
        if (root.At(i)->IsSelected())
            root.At(i)->AndStatus(~kStatusSelected);
    return static_cast<int>(added.size());
}
