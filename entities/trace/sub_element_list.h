// The list of sub-elements a dimension owns and draws.
//
//   CMxSubEntList   AddLine, AddArc, AddArcEx, AddTerm, AddPoly, AddCircle
//                   store a new piece at an index; CopyTo, SetSize,
//                   GetExtent, Draw
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "entities/trace/sub_element.h"
#include "platform/dc.h"

class CMxSubEntList {
public:
    CMxSubEntList() = default;
    CMxSubEntList(const CMxSubEntList&) = delete;
    CMxSubEntList& operator=(const CMxSubEntList&) = delete;

    uint16_t Count() const { return static_cast<uint16_t>(elements_.size()); }
    uint16_t tag = 0;
    // Null for a slot left empty by CopyTo.
    CMxSubEnt* At(int i) const { return elements_[static_cast<size_t>(i)].get(); }

    // Each stores its new element at index i (callers pass the count) and
    // returns 1, or 0 when nothing was added.
    int AddLine(int i, tagDVT2D start, tagDVT2D end, int32_t partCode);
    int AddArc(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius);
    int AddArcEx(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius,
                 int32_t partCode);
    int AddTerm(int i, int32_t kind, tagDVT2D tip, tagDVT2D toward, double size);
    int AddPoly(int i, const tagDVT2D points[3]);
    // A whole circle, for a dimension arc whose ends meet.
    int AddCircle(int i, tagDVT2D centre, double radius, int32_t partCode);
    // Into an empty list: clones (terminators and leaders have none and
    // leave their slots empty) and the tag.
    [[nodiscard]] int CopyTo(CMxSubEntList& destination) const;
    int SetSize(int n);
    void GetExtent(DBox& box) const;
    // In order until an element without a box or wholly outside the
    // view's visible sheet; each with `pen` and the copy mix mode.
    int Draw(CKDrawContext& ctx, const Pen& pen) const;

private:
    [[nodiscard]] int Store(int i, std::unique_ptr<CMxSubEnt> e);
    std::vector<std::unique_ptr<CMxSubEnt>> elements_;
};
