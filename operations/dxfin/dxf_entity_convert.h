// DXF entity records into the drawing's entities: the geometric kinds of
// the DXF append, with its layer and line-type mapping.
//
//   DxfSheetMap          file point → sheet point (base, rotation, scale, y flip)
//   DxfTables            the file's layer, line-type and style tables as
//                        the conversion asks them; the reader implements it
//   DxfLayerTarget       the document's layers and the append's layer settings
//   DxfLayerTargetOf     that of a document: its active layer, its layers'
//                        pens and the default line type of the settings
//   DxfLineTypeToIndex   a DXF line-type name → line type 0 … 4
//   DxfEntityLineType    an entity's, BYLAYER through its layer
//   ApplyDxfLayer        an entity's layer and pen from its DXF layer
//   ConvertDxfLine, ConvertDxfCircle, ConvertDxfArc, ConvertDxfPolyline,
//   ConvertDxfEllipse, ConvertDxfSolid, ConvertDxfSpline
//                        one record → one new entity, or none
//
// The map: r = RotateVector(p − base, θ), sheet = (s·r.x, −s·r.y); the sheet
// is y-down, the file y-up. File units are taken as millimetres.
//
// Every converter starts the entity on the active layer with that layer's
// pen, sets its line type from the record and width class 0, then applies
// the record's layer; a dropped layer, a record too short for its kind or
// an allocation that fails gives no entity.
//
// Layers: a name missing from the layer table keeps the active layer. With
// "skip hidden" a layer that is off or frozen drops the entity. With layer
// assignment on every entity keeps the active layer (the chosen one);
// otherwise a name the document's own layers bear (as the DXF output writes
// them, case aside) goes back to that layer, and any other name's position
// in the file's layer list is the document layer. The document has 255
// layers: a name at position 255 or beyond, as a name the list does not
// hold, keeps the active layer and makes it the chosen layer. The names are
// read and indexed once per pass, so the mapping costs the same for every
// entity however long the table.
//
// Polyline bulges are drawn as chords at most 10° apart; a closed
// polyline's last bulge bows its closing side. The arc's centre
// lies on the side of the chord its sweep asks for: left of P→Q for a
// counter-clockwise sweep under 180°, right of it above 180°.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/dxf/dxf_records.h"
#include "geometry/dvt2d.h"
#include "platform/math_constants.h"

class CFsDoc;
class CKRsVt;
class CKRVLine;
class CKRVCircle;
class CKRVArc;
class CKRVPolyLine;
class CKRVFill;
class CKRVNurbs;

struct DxfSheetMap {
    double rotation = 0; // degrees, counter-clockwise as seen on the sheet
    double scale = 1;    // drawing units to sheet millimetres
    tagDVT2D base;       // the file's base point

    double Radians() const { return rotation * (kPi / 180); }
    // R(v): the vector turned by the rotation, y still up, not scaled.
    tagDVT2D Turn(tagDVT2D v) const;
    // The sheet point of a file point.
    tagDVT2D Point(const tagDXFPOINT3& p) const;
    tagDVT2D Point(tagDVT2D p) const;
};

class DxfTables {
public:
    virtual ~DxfTables() = default;
    // The layer names in table order; false when they cannot be read.
    [[nodiscard]] virtual bool LayerNames(std::vector<std::u16string>& names) const = 0;
    virtual std::optional<tagDXFLAYER> Layer(const std::u16string& name) const = 0;
    virtual std::optional<tagDXFLTYPE> LineType(const std::u16string& name) const = 0;
    virtual std::optional<tagDXFSTYLE> Style(const std::u16string& name) const = 0;
};

// A layer that is not displayed: frozen (bit 0) or off (bit 1, or a
// negative colour as the file writes it).
bool IsHiddenDxfLayer(const tagDXFLAYER& layer);

struct DxfLayerTarget {
    int32_t activeLayer = 0;
    std::vector<int32_t> layerPens;         // pen of each document layer by index
    int32_t defaultLineType = 0;            // "LTypeDef"
    int layerAssignment = 1;                // 1: every entity on the chosen (active) layer
    int skipHidden = 1;                     // drop entities of hidden layers
    int32_t chosenLayer = 1;                // 1-based; set when a layer name is not placed
    std::vector<std::u16string> layerNames; // the file's, in table order
    // The document's layer names by index as the DXF output names them;
    // empty ones name nothing.
    std::vector<std::u16string> documentLayerNames;

    int32_t PenOf(int32_t layer) const;
    // Indexes `layerNames` and `documentLayerNames`; the pass calls it once
    // it has read the names.
    void IndexLayerNames();
    bool LayerNamesIndexed() const { return indexed_; }
    // The document layer a file layer name goes to, or -1.
    int32_t DocumentLayerOf(const std::u16string& name) const;

private:
    bool indexed_ = false;
    std::unordered_map<std::u16string, int32_t> filePositions_; // first position of a name
    std::unordered_map<std::u16string, int32_t> ownLayers_;     // upper-cased name → layer
};

// Layer assignment and skip-hidden on, chosen layer the active one + 1.
DxfLayerTarget DxfLayerTargetOf(const CFsDoc& document);

// What every converter of a pass shares.
struct DxfConversion {
    DxfSheetMap map;
    const DxfTables* tables = nullptr;
    DxfLayerTarget target;
    int textWidthAdjust = 0; // texts as wide as their width factor asks (×1.3)
    // Entities of kinds the pass does not convert, by type name, counted
    // in the order the kinds first appear.
    std::vector<std::pair<std::u16string, int32_t>> leftOut;
};

int32_t DxfLineTypeToIndex(const DxfTables& tables, const std::u16string& name,
                           int32_t defaultLineType);
// The line type an entity is drawn with: BYLAYER takes its layer's.
int32_t DxfEntityLineType(const DxfTables& tables, const tagDXFENTITY& record,
                          int32_t defaultLineType);

// 1 when the entity stays (its layer and pen set), 0 when it is dropped.
int ApplyDxfLayer(CKRsVt& entity, const std::u16string& layerName, DxfConversion& conversion);

std::unique_ptr<CKRVLine> ConvertDxfLine(const tagDXFLINE& record, DxfConversion& conversion);
std::unique_ptr<CKRVCircle> ConvertDxfCircle(const tagDXFCIRCLE& record, DxfConversion& conversion);
std::unique_ptr<CKRVArc> ConvertDxfArc(const tagDXFARC& record, DxfConversion& conversion);
std::unique_ptr<CKRVPolyLine> ConvertDxfPolyline(const tagDXFPOLYLINE& record,
                                                 DxfConversion& conversion);
// A CKRVOval for a whole ellipse (start 0, end 2π exactly), else a CKRVEarc.
std::unique_ptr<CKRsVt> ConvertDxfEllipse(const tagDXFELLIPSE& record, DxfConversion& conversion);
std::unique_ptr<CKRVFill> ConvertDxfSolid(const tagDXFSOLID& record, DxfConversion& conversion);
std::unique_ptr<CKRVNurbs> ConvertDxfSpline(const tagDXFSPLINE& record, DxfConversion& conversion);

// The vertices a polyline record becomes, bulges subdivided, on the sheet.
std::vector<tagDVT2D> DxfPolylineVertices(const tagDXFPOLYLINE& record, const DxfSheetMap& map);
