/*
 * Supplies the base class of the pieces with two rotation mappings, a setter for crossing lists, a
 * copy of the shared fields and the zero answers a piece gives when it has no test of its own.
 */
#include "entities/sub_element.h"

tagDVT2D CMxSubEnt::RotateLineWise(tagDVT2D p, tagDVT2D b, double c, double s)
{
    const double dx = p.x - b.x, dy = p.y - b.y;
    return {b.x + dx * c - dy * s, b.y + dx * s + dy * c};
}

// Here c acts as the sine and s as the cosine: c = 1, s = 0 turns the offset (1, 0) into (0, 1).
tagDVT2D CMxSubEnt::RotateArcWise(tagDVT2D p, tagDVT2D b, double c, double s)
{
    const double dx = p.x - b.x, dy = p.y - b.y;
    return {b.x + dx * s - dy * c, b.y + dx * c + dy * s};
}

void CMxSubEnt::SetCrossings(CKVt2DMNAr& list, std::initializer_list<tagDVT2DMN> records)
{
    list.assign(records.begin(), records.end());
}

int CMxSubEnt::ScanLineCrossings(double, CKVt2DMNAr&) const { return 0; }

int CMxSubEnt::IsPointInside(tagDVT2D, double) const { return 0; }

void CMxSubEnt::CopySubTo(CMxSubEnt& other) const
{
    CopyCommonTo(other);
    other.flag = flag;
    other.value = value;
    other.partCode = partCode;
}

int CMxSubEnt::CountSegmentCrossings(const MxSegment&, int) const { return 0; }

int CMxSubEnt::DistanceTo(tagDVT2D, double&) const { return 0; }
