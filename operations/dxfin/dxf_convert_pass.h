// The conversion pass of the DXF append: every model-space entity of the
// file the reader holds, converted in file order into the ghost.
//
//   DxfEntitySource      the reader as the pass asks it: the tables, the
//                        entity count, each entity's kind and record
//   ConvertDxfEntities   the pass
//
// Kinds: 1 LINE, 2 POLYLINE, 5 ARC, 6 CIRCLE, 7 TEXT, 10 SOLID, 24 ELLIPSE,
// 25 SPLINE, 26 MTEXT are converted; 14 DIMENSION and every other kind
// (block references, points, hatches ...) add nothing, nor do polygon and
// polyface meshes (POLYLINE flags 16 and 64), whose vertex list is no edge
// of theirs; all of these are counted by name. A record that cannot be
// read skips its entity only. The layer names and the font-name map are
// read first (the names once, indexed for the whole pass); when either
// fails the ghost stays empty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operations/dxfin/dxf_entity_convert.h"

class CKRsVt;
class DxfTextMeasure;

namespace dxf_kind {
inline constexpr int32_t kLine = 1, kPolyline = 2, kArc = 5, kCircle = 6, kText = 7, kSolid = 10,
                         kDimension = 14, kEllipse = 24, kSpline = 25, kMtext = 26;
} // namespace dxf_kind

class DxfEntitySource : public DxfTables {
public:
    virtual int32_t EntityCount() const = 0;
    virtual int32_t EntityType(int32_t index) const = 0;
    virtual std::optional<tagDXFLINE> ReadLine(int32_t index) const = 0;
    virtual std::optional<tagDXFPOLYLINE> ReadPolyline(int32_t index) const = 0;
    virtual std::optional<tagDXFARC> ReadArc(int32_t index) const = 0;
    virtual std::optional<tagDXFCIRCLE> ReadCircle(int32_t index) const = 0;
    virtual std::optional<tagDXFTEXT> ReadText(int32_t index) const = 0;
    virtual std::optional<tagDXFMTEXT> ReadMtext(int32_t index) const = 0;
    virtual std::optional<tagDXFSOLID> ReadSolid(int32_t index) const = 0;
    virtual std::optional<tagDXFELLIPSE> ReadEllipse(int32_t index) const = 0;
    virtual std::optional<tagDXFSPLINE> ReadSpline(int32_t index) const = 0;
    // The type the file names the entity by, for telling what was left out.
    virtual std::u16string EntityName(int32_t index) const = 0;
};

// The name a mesh is counted under among the kinds left out, from its
// POLYLINE flags; null for a polyline that is a line.
const char16_t* DxfMeshName(int32_t polylineFlags);

// Empties `ghost`, then appends an entity for each converted record; the
// number of entities converted. `conversion.tables` is set to `source`;
// `conversion.leftOut` lists the kinds the pass does not convert.
int32_t ConvertDxfEntities(const DxfEntitySource& source, DxfConversion& conversion,
                           DxfTextMeasure& measure, std::vector<std::unique_ptr<CKRsVt>>& ghost);
