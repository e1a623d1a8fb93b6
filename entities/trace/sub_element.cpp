/*
 * Supplies the answers a sub-element gives when its kind overrides nothing: no crossings, not
 * inside, no distance. It also holds the helpers for filling a crossing list and copying the
 * shared fields.
 */
#include "entities/trace/sub_element.h"

void CMxSubEnt::SetCrossings(CKVt2DMNAr& list, std::initializer_list<tagDVT2DMN> records)
{
    list.assign(records.begin(), records.end());
}

int CMxSubEnt::ScanLineCrossings(double, CKVt2DMNAr&) const
{
    return 0;
}

int CMxSubEnt::IsPointInside(tagDVT2D, double) const
{
    return 0;
}

void CMxSubEnt::CopySubTo(CMxSubEnt& other) const
{
    // Geometry is not copied here; each Clone adds its own record afterwards.
    CopyCommonTo(other);
    other.flag = flag;
    other.value = value;
    other.partCode = partCode;
}

int CMxSubEnt::CountSegmentCrossings(const MxSegment&, int) const
{
    return 0;
}

int CMxSubEnt::DistanceTo(tagDVT2D, double, double&) const
{
    return 0;
}
