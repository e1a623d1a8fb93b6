// Arrow (type 4): drawn as the segments tip–first and tip–third.
#include "entities/arrow.h"

#include <cmath>

#include "entities/draw/draw_context.h"
#include "entities/draw/line_types.h"
#include "entities/record_io.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"

int CKRVArrow::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.Point(first);
    w.Point(tip);
    w.Point(third);
    return w.Ok();
}

int CKRVArrow::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.Point(first);
    r.Point(tip);
    r.Point(third);
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVArrow::Clone() const
{
    auto copy = std::make_unique<CKRVArrow>();
    CopyCommonTo(*copy);
    static_cast<tagRVARROW&>(*copy) = *this;
    return copy;
}

int CKRVArrow::GetBoundingBox(DBox& box) const
{
    const tagDVT2D pts[3] = {first, tip, third};
    CalcPointsBox(3, pts, box);
    return 1;
}

void CKRVArrow::MapDefiningPoints(const PointMap& map)
{
    map(first);
    map(tip);
    map(third);
}

int CKRVArrow::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    // The arrow alone draws its line type with the platform's pen styles.
    if (!externalPen)
        SelectLineTypePen(ctx, lineType, PenWidthOfClass(widthClass, ctx.scaleX));
    const DcPoint p0 = MapEntityPoint(ctx, first), p1 = MapEntityPoint(ctx, tip),
                  p2 = MapEntityPoint(ctx, third);
    ctx.dc->moveTo(p1.x, p1.y);
    ctx.dc->lineTo(p0.x, p0.y);
    ctx.dc->moveTo(p1.x, p1.y);
    ctx.dc->lineTo(p2.x, p2.y);
    EndEntityDraw(*this, ctx);
    return 1;
}
