// The document commands' combined operations on a group: one transform of
// the selection, an array of copies of it, and polylines cut up for
// vector output.
//
//   TransformSelected, CopySelectedAtPoints, ConvertPolylines,
//   CopyWithPolylinesConverted
//
// ConvertPolylines rewrites the group it is called on for good: widths,
// heights, status bits and drawing-order places of the polylines are
// lost. Output of an open document therefore goes through
// CopyWithPolylinesConverted, which converts a deep copy and leaves the
// document (and its undo history) alone.
#include <algorithm>
#include <memory>
#include <vector>

#include "entities/group/group.h"
#include "entities/group/selected_ids.h"
#include "entities/line.h"
#include "entities/polyline.h"

int CKRsVtGrp::TransformSelected(tagDVT2D b, tagDVT2D t, tagDVT2D r, double a, double f)
{
    if (!MoveSelected(t.x - b.x, t.y - b.y))
        return 0;
    if (f != 1.0 && !ScaleSelected(t, f))
        return 0;
    return RotateSelected(r, a);
}

int CKRsVtGrp::CopySelectedAtPoints(const int32_t page[2], tagDVT2D /*base*/, int32_t c, int32_t r,
                                    double dx, double dy)
{
    CKRsVtGrp& paste = VectorPasteGroup();
    paste.Clear();
    for (auto& list : paste.drawOrder)
        list.clear();

    const std::vector<CKRsVt*> selected = SelectedInDrawOrder(*this);

    bool any = false;
    auto copyCell = [&](double cx, double cy) {
        for (const CKRsVt* e : selected) {
            std::unique_ptr<CKRsVt> copy = e->Clone();
            if (!copy)
                continue;
            CKRsVt* placed = copy.get();
            if (paste.AppendEntity(std::move(copy), 1) == 0)
                continue;
            placed->Move(cx, cy);
            any = true;
        }
    };
    // Row 0 starts at column 1: cell (0, 0) is the selection itself. Rows
    // go up the screen, against y.
    for (int32_t i = 1; i < c; ++i)
        copyCell(i * dx, 0);
    for (int32_t j = 1; j < r; ++j)
        for (int32_t k = 0; k < c; ++k)
            copyCell(k * dx, -j * dy);

    if (any) {
        paste.UpdateExtent();
        paste.sourcePage[0] = page[0];
        paste.sourcePage[1] = page[1];
    }
    return 1;
}

namespace {

// What a converted piece keeps of its polyline.
template <class Piece>
std::unique_ptr<Piece> PieceOf(const CKRVPolyLine& poly)
{
    auto piece = std::make_unique<Piece>();
    piece->lineType = poly.lineType;
    piece->widthClass = poly.widthClass;
    piece->layer = poly.layer;
    piece->pen = poly.pen;
    piece->drawn = 1;
    return piece;
}

void ConvertOne(const CKRVPolyLine& poly, int mode, std::vector<std::unique_ptr<CKRsVt>>& made)
{
    const std::vector<tagDVT2D>& v = poly.vertices;
    const size_t n = v.size();
    const bool closed = poly.open == 0;
    if (mode == 2) {
        const size_t segments = closed ? n : (n > 0 ? n - 1 : 0);
        for (size_t i = 1; i <= segments; ++i) {
            auto line = PieceOf<CKRVLine>(poly);
            line->start = v[i - 1];
            line->end = v[i % n];
            made.push_back(std::move(line));
        }
        return;
    }
    std::vector<tagDVT2D> walk = v;
    if (closed && n > 0)
        walk.push_back(v[0]);
    if (walk.empty())
        return;
    // Each piece starts on the last vertex of the one before.
    const size_t most = static_cast<size_t>(mode);
    for (size_t start = 0;;) {
        const size_t end = std::min(start + most - 1, walk.size() - 1);
        auto piece = PieceOf<CKRVPolyLine>(poly);
        piece->vertices.assign(walk.begin() + static_cast<std::ptrdiff_t>(start),
                               walk.begin() + static_cast<std::ptrdiff_t>(end) + 1);
        made.push_back(std::move(piece));
        if (end == walk.size() - 1)
            break;
        start = end;
    }
}

} // namespace

int CKRsVtGrp::ConvertPolylines(int mode)
{
    if (mode < 2)
        return 0;
    std::vector<std::unique_ptr<CKRsVt>> made;
    for (int32_t i = 0; i < Count();) {
        if (At(i)->GetType() != kTypePolyLine) {
            ++i;
            continue;
        }
        ConvertOne(static_cast<const CKRVPolyLine&>(*At(i)), mode, made);
        RemoveFromDrawOrder(At(i));
        (void)RemoveAt(i); // the polyline is done with and destroyed here
    }
    // Appending with a place gives every new entity a fresh id.
    for (auto& e : made)
        if (AppendEntity(std::move(e), 1) == 0)
            break;
    return 1;
}

std::unique_ptr<CKRsVtGrp> CKRsVtGrp::CopyWithPolylinesConverted(int mode) const
{
    std::unique_ptr<CKRsVtGrp> copy = DeepCopy();
    (void)copy->ConvertPolylines(mode); // modes below 2 leave the copy as it is
    return copy;
}
