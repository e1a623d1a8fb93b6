// The DXF reader on arbitrary bytes: the file is read or refused with a
// reason, never a crash, a hang or a runaway allocation. A file read lists
// entities whose records can all be had, only of their own kind, with
// finite numbers and no more vertices, knots or points than the file has
// lines; the thumbnail of the same file is drawn or refused alike.
#include "exchange/dxfin/dxf_reader.h"
#include "exchange/dxfin/dxf_reader_library.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool Finite(const tagDXFPOINT3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

template <class Record>
void Entity(const DxfInputDatabase& db, size_t i, int32_t kind, int32_t recordKind, size_t lines)
{
    Record record;
    Check(db.Get(i, record) == (kind == recordKind));
    if constexpr (requires { record.vertices; })
        Check(record.vertices.size() <= lines);
    if constexpr (requires { record.knots; })
        Check(record.knots.size() + record.controlPoints.size() + record.fitPoints.size() +
                  record.weights.size() <=
              lines);
    if constexpr (requires { record.start; })
        Check(Finite(record.start) && Finite(record.end));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (char c : bytes)
        lines += c == '\n';

    DxfInputDatabase db;
    if (!db.Parse(bytes)) {
        Check(!db.error().empty() && db.EntityCount() == 0);
        return 0;
    }
    Check(db.EntityCount() <= lines);
    for (size_t i = 0; i < db.EntityCount(); ++i) {
        const int32_t kind = db.EntityKind(i);
        Entity<tagDXFLINE>(db, i, kind, kDxfLine, lines);
        Entity<tagDXFARC>(db, i, kind, kDxfArc, lines);
        Entity<tagDXFCIRCLE>(db, i, kind, kDxfCircle, lines);
        Entity<tagDXFTEXT>(db, i, kind, kDxfText, lines);
        Entity<tagDXFMTEXT>(db, i, kind, kDxfMtext, lines);
        Entity<tagDXFPOLYLINE>(db, i, kind, kDxfPolyline, lines);
        Entity<tagDXFSOLID>(db, i, kind, kDxfSolid, lines);
        Entity<tagDXFELLIPSE>(db, i, kind, kDxfEllipse, lines);
        Entity<tagDXFSPLINE>(db, i, kind, kDxfSpline, lines);
    }
    for (const tagDXFLAYER& layer : db.layers())
        Check(db.FindLayer(layer.name) != nullptr && layer.flags >= 0 && layer.flags <= 3);

    static const std::string folder = [] {
        char name[] = "/tmp/tm_fuzz_dxf_reader_XXXXXX";
        if (!::mkdtemp(name))
            __builtin_trap();
        return std::string(name);
    }();
    const std::string dxf = folder + "/in.dxf", bmp = folder + "/out.bmp";
    if (FILE* f = std::fopen(dxf.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        const std::u16string source(dxf.begin(), dxf.end()), target(bmp.begin(), bmp.end());
        Check(MakeDxfThumbnail(source, target, 196, 155) == 1);
    }
    return 0;
}
