// The conversion pass of the DXF append; see dxf_convert_pass.h.
#include "operations/dxfin/dxf_convert_pass.h"

#include <algorithm>
#include <new>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "operations/dxfin/dxf_text_convert.h"
#include "operations/dxfin/font_name_list.h"

namespace {

// The record `read` gives, converted by `convert`; none when it cannot be
// read.
template <class Record, class Read, class Convert>
std::unique_ptr<CKRsVt> ReadAndConvert(Read read, Convert convert)
{
    // `convert` is reached only with a record in hand, so the converters need no check for a
    // missing one. An unreadable record and a refused one both come back as null, and the pass
    // treats them alike.
    const std::optional<Record> record = read();
    if (!record)
        return nullptr;
    return convert(*record);
}

} // namespace

const char16_t* DxfMeshName(int32_t polylineFlags)
{
    // The polyface bit is tested first: flags 80, with both bits set, are counted as a polyface
    // mesh.
    if (polylineFlags & 64)
        return u"POLYLINE (polyface mesh)";
    if (polylineFlags & 16)
        return u"POLYLINE (polygon mesh)";
    return nullptr;
}

int32_t ConvertDxfEntities(const DxfEntitySource& source, DxfConversion& conversion,
                           DxfTextMeasure& measure, std::vector<std::unique_ptr<CKRsVt>>& ghost)
{
    using namespace dxf_kind;
    // Emptied before the first possible return, so a caller that gets 0 because the names failed
    // does not find entities of an earlier pass here.
    ghost.clear();
    // The converters look up layers and line types through this pointer. It stays set after the
    // pass, so `source` must live as long as `conversion` is used with it.
    conversion.tables = &source;
    conversion.leftOut.clear();
    auto leaveOutAs = [&](const std::u16string& name) {
        auto& list = conversion.leftOut;
        // A linear search keeps the order of first appearance: INSERT, POINT, INSERT gives
        // (INSERT, 2), (POINT, 1).
        auto at = std::find_if(list.begin(), list.end(),
                               [&](const auto& entry) { return entry.first == name; });
        if (at == list.end())
            list.emplace_back(name, 1);
        else
            ++at->second;
    };
    auto leaveOut = [&](int32_t i) { leaveOutAs(source.EntityName(i)); };
    // A name's position in this list can decide its document layer, so names of an earlier pass
    // must not stay in front of the new ones.
    conversion.target.layerNames.clear();
    if (!source.LayerNames(conversion.target.layerNames) || !LoadFontNameList())
        return 0;
    // Must come after the names are read and before the first entity; ApplyDxfLayer then finds the
    // index ready and does not read the names again.
    conversion.target.IndexLayerNames();
    int32_t converted = 0;
    const int32_t count = source.EntityCount();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CKRsVt> entity;
        // The try block surrounds a single entity, from reading its record to storing it, so
        // running out of memory costs that one and the loop goes on with the next.
        try {
            switch (source.EntityType(i)) {
            case kLine:
                entity = ReadAndConvert<tagDXFLINE>(
                    [&] { return source.ReadLine(i); },
                    [&](const tagDXFLINE& r) { return ConvertDxfLine(r, conversion); });
                break;
            case kPolyline:
                entity = ReadAndConvert<tagDXFPOLYLINE>(
                    [&] { return source.ReadPolyline(i); },
                    [&](const tagDXFPOLYLINE& r) -> std::unique_ptr<CKRsVt> {
                        // A mesh's vertex list runs through no edge of it.
                        if (const char16_t* mesh = DxfMeshName(r.flags)) {
                            // Counted here because null alone would look like an unreadable
                            // record, which is not counted. The mesh's layer has not been looked
                            // at yet, so one on a hidden layer is counted too.
                            leaveOutAs(mesh);
                            return nullptr;
                        }
                        return ConvertDxfPolyline(r, conversion);
                    });
                break;
            case kArc:
                entity = ReadAndConvert<tagDXFARC>(
                    [&] { return source.ReadArc(i); },
                    [&](const tagDXFARC& r) { return ConvertDxfArc(r, conversion); });
                break;
            case kCircle:
                entity = ReadAndConvert<tagDXFCIRCLE>(
                    [&] { return source.ReadCircle(i); },
                    [&](const tagDXFCIRCLE& r) { return ConvertDxfCircle(r, conversion); });
                break;
            case kText:
                entity = ReadAndConvert<tagDXFTEXT>(
                    [&] { return source.ReadText(i); },
                    [&](const tagDXFTEXT& r) { return ConvertDxfText(r, conversion, measure); });
                break;
            case kMtext:
                entity = ReadAndConvert<tagDXFMTEXT>(
                    [&] { return source.ReadMtext(i); },
                    [&](const tagDXFMTEXT& r) { return ConvertDxfMtext(r, conversion, measure); });
                break;
            case kSolid:
                entity = ReadAndConvert<tagDXFSOLID>(
                    [&] { return source.ReadSolid(i); },
                    [&](const tagDXFSOLID& r) { return ConvertDxfSolid(r, conversion); });
                break;
            case kEllipse:
                entity = ReadAndConvert<tagDXFELLIPSE>(
                    [&] { return source.ReadEllipse(i); },
                    [&](const tagDXFELLIPSE& r) { return ConvertDxfEllipse(r, conversion); });
                break;
            case kSpline:
                entity = ReadAndConvert<tagDXFSPLINE>(
                    [&] { return source.ReadSpline(i); },
                    [&](const tagDXFSPLINE& r) { return ConvertDxfSpline(r, conversion); });
                break;
            // `entity` stays null here, so the test below skips to the next index.
            default: leaveOut(i); break; // dimensions, block references and the rest
            }
            // Null stands for an unreadable record, a dropped layer, a record the converter
            // refused, a mesh or a kind left out.
            if (!entity)
                continue;
            // Stored first, counted second: if push_back throws, the entity is freed and not
            // counted, so the result equals the size of `ghost`.
            ghost.push_back(std::move(entity));
            ++converted;
        } catch (const std::bad_alloc&) {
            continue; // that entity only
        }
    }
    return converted;
}
