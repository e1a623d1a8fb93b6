// The DXF writer's in-memory drawing (dxf_writer.h) and its serialiser.
// Every text in it is already escaped (EscapeDxfText).
#pragma once

#include "exchange/dxf/dxf_records.h"
#include "exchange/dxfout/dxf_packed_records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct DxfHeaderVariable {
    std::u16string name;
    std::variant<int32_t, double, std::u16string, tagDXFPOINT2, tagDXFPOINT3> value;
};

// The two polyline forms share one record.
struct DxfHeavyPolyline {
    tagDXFPOLYLINE record;
};
struct DxfLightPolyline {
    tagDXFPOLYLINE record;
};

// The entities of a space, packed (dxf_packed_records.h): the writer holds
// less than the file they become.
using DxfEntities =
    DxfPackedList<tagDXFLINE, tagDXFCIRCLE, tagDXFARC, tagDXFMTEXT, DxfHeavyPolyline, tagDXFELLIPSE,
                  tagDXFSPLINE, tagDXFHATCH, tagDXFINSERT, tagDXFSOLID, DxfLightPolyline,
                  tagDXFDIMENSION, tagDXFIMAGE>;

struct DxfBlockEntry {
    tagDXFBLOCK record;
    DxfEntities entities;
    std::vector<std::u16string> inserts; // the blocks its inserts name, once each
};

struct DxfTextStyleEntry {
    tagDXFSTYLE record;   // escaped, as written
    tagDXFSTYLE original; // as handed over, for odReadDxfTableStyleData
};

struct DxfDatabase {
    std::vector<DxfHeaderVariable> header;
    std::vector<tagDXFLTYPE> lineTypes;
    std::vector<tagDXFLAYER> layers;
    std::vector<DxfTextStyleEntry> textStyles;
    std::vector<tagDXFDIMSTYLE> dimStyles;
    std::vector<DxfBlockEntry> blocks;
    DxfEntities modelSpace;
};

// DXF names compare without regard to ASCII case.
bool SameDxfName(const std::u16string& a, const std::u16string& b);

// Takes the file's bytes in their order, a few megabytes at a time; false
// when they could not be written.
using DxfSink = std::function<bool(std::string_view bytes)>;

// The whole file as code page 932 bytes, handed to `sink` as it is made:
// false when the sink failed.
bool SerializeDxf(const DxfDatabase& db, const DxfSink& sink);
// The same as an R12 (AC1009) file, for a database whose $ACADVER says so.
bool IsR12Database(const DxfDatabase& db);
bool SerializeDxfR12(const DxfDatabase& db, const DxfSink& sink);
// Whether a hatch's R12 form (its SOLIDs, LINEs and POINTs) would be cut
// short by the limit on pieces or lines too fine to draw.
bool R12HatchCut(const tagDXFHATCH& hatch);
