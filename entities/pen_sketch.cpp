#include "entities/pen_sketch.h"

#include "entities/record_io.h"

int32_t CKRVPenSketch::GetFileSize() const
{
    int64_t size = 20;
    for (const auto& s : strokes)
        size += 4 + 16 * static_cast<int64_t>(s.size());
    return static_cast<int32_t>(size);
}

int CKRVPenSketch::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.U32(status);
    w.I32(penKind);
    w.F32(penWidth);
    w.I32(StrokeCount());
    for (const auto& s : strokes) {
        w.I32(static_cast<int32_t>(s.size()));
        w.Points(s.data(), static_cast<int64_t>(s.size()));
    }
    return w.Ok();
}

int CKRVPenSketch::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    int32_t count = 0;
    r.U32(status);
    r.U32(status);
    r.I32(penKind);
    r.F32(penWidth);
    // Each stroke takes at least its 4-byte count.
    if (!r.Count(count, 4))
        return 0;
    std::vector<std::vector<tagDVT2D>> read(static_cast<size_t>(count));
    for (auto& s : read) {
        int32_t m = 0;
        if (!r.Count(m, 16))
            return 0;
        s.resize(static_cast<size_t>(m));
        r.Points(s.data(), m);
        if (!r.Ok())
            return 0;
    }
    strokes = std::move(read);
    return 1;
}

std::unique_ptr<CKRsVt> CKRVPenSketch::Clone() const
{
    auto copy = std::make_unique<CKRVPenSketch>();
    CopyCommonTo(*copy);
    static_cast<tagPENSKETCH&>(*copy) = *this;
    return copy;
}

void CKRVPenSketch::RefreshBox(DBox& out) const
{
    DBox b = DBox::Empty();
    for (const auto& s : strokes)
        for (const auto& p : s)
            b.Add(p);
    if (b.minX <= b.maxX) {
        const double h = penWidth / 2.0;
        b = {b.minX - h, b.minY - h, b.maxX + h, b.maxY + h};
    }
    out = b;
}

int CKRVPenSketch::GetBoundingBox(DBox& out) const
{
    RefreshBox(out);
    return 1;
}

int CKRVPenSketch::ReserveStrokes(int32_t n)
{
    if (n > StrokeCount())
        strokes.resize(static_cast<size_t>(n));
    return 1;
}

int CKRVPenSketch::SetStrokePoints(int32_t i, int32_t count, const tagDVT2D* points)
{
    if (i < 0 || i >= StrokeCount())
        return 0;
    if (count >= 0 && points)
        strokes[static_cast<size_t>(i)].assign(points, points + count);
    else
        strokes[static_cast<size_t>(i)].clear();
    return 1;
}
