// The DXF reader library's calls: one current database (dxf_reader.h) that
// a read replaces and the other calls ask.
//
//   LoadDxfReader                 nothing to load; always succeeds
//   odReadDxfFileFast             reads a file into the current database
//   odReadDxfHeaderData           extent and base point
//   odReadDxfTableLayerCnt, odReadDxfTableLayerName, odReadDxfTableLayer
//   odReadDxfTableLtype, odReadDxfTableStyle
//   odReadDxfEntityCnt, odReadDxfEntityType (DxfEntityKind), odReadDxfEntityName
//   odReadDxf<Kind>Data           one model-space entity into its record
//   odClear*                      empties a record (or the name array)
//   odReadDxfError                why the last read failed
//   MakeDxfThumbnail              a 24-bit BMP of a file's model space
//
// Every call answers nonzero on success. Before a successful read, after a
// failed one and for an index or a kind that does not fit, the calls answer
// 0 and leave the record as the clear would. A failed read leaves no
// current database: a caller cannot go on with the file read before.
//
// Read arguments: the support and temporary folders are not used (the
// reader needs neither fonts nor a scratch file); the text width flag is
// kept for the caller (odReadDxfTextWidthFlag), the converter applies it.
// The three trailing values and the pointer are accepted and ignored.
//
// The names come in table order, all of them; the document holds
// kDxfDocumentLayers (255) layers, so a caller mapping a position to a
// document layer treats positions from 255 on as not found.
//
// One current database per process; the calls run on one thread.
#pragma once

#include "exchange/dxfin/dxf_reader.h"

#include <cstdint>
#include <string>
#include <vector>

[[nodiscard]] int32_t LoadDxfReader();

[[nodiscard]] int32_t odReadDxfFileFast(const std::u16string& path,
                                        const std::u16string& supportFolder,
                                        const std::u16string& temporaryFolder,
                                        uint8_t textWidthFlag, int32_t zero, int32_t one,
                                        uint8_t byteOne, const void* reserved);
const std::string& odReadDxfError();
uint8_t odReadDxfTextWidthFlag();

[[nodiscard]] int32_t odReadDxfHeaderData(tagDXFHEADER& record);
void odClearSecHeader(tagDXFHEADER& record);

[[nodiscard]] int32_t odReadDxfTableLayerCnt();
// The first `count` layer names (fewer when the table holds fewer) into
// `names`, which is resized to what was given.
[[nodiscard]] int32_t odReadDxfTableLayerName(int32_t count, std::vector<std::u16string>& names);
void odClearNames(int32_t count, std::vector<std::u16string>& names);

[[nodiscard]] int32_t odReadDxfTableLayer(const std::u16string& name, tagDXFLAYER& record);
void odClearTabLayer(tagDXFLAYER& record);
[[nodiscard]] int32_t odReadDxfTableLtype(const std::u16string& name, tagDXFLTYPE& record);
void odClearTabLtype(tagDXFLTYPE& record);
[[nodiscard]] int32_t odReadDxfTableStyle(const std::u16string& name, tagDXFSTYLE& record);
void odClearTabStyle(tagDXFSTYLE& record);

[[nodiscard]] int32_t odReadDxfEntityCnt();
// The kind of the entity at `index` (from 0): DxfEntityKind; 0 for any
// other entity and for an index out of range.
[[nodiscard]] int32_t odReadDxfEntityType(int32_t index);
// The type name the file gives the entity at `index` ("HATCH", "INSERT");
// empty out of range.
std::u16string odReadDxfEntityName(int32_t index);

// The entity calls, a read and a clear per kind (index from 0, record):
// every read clears the record first and answers 0 for an index or a
// kind that does not fit. The polyline's read takes LWPOLYLINE and
// POLYLINE alike. An ellipse's start and end (the record's parameter
// fields) are the angles of the arc's end points from the major axis,
// counter-clockwise in radians, taken from the file's parameters
// (DxfEllipseAngle); a whole ellipse keeps exactly 0 and 2 pi. A solid's
// corners come in drawing order (the file's first, second, fourth,
// third), so that joining them as given outlines it.
#define TM_DXF_ENTITY_CALLS(X)                                                                     \
    X(odReadDxfLineData, odClearEntLine, tagDXFLINE)                                               \
    X(odReadDxfCircData, odClearEntCircle, tagDXFCIRCLE)                                           \
    X(odReadDxfArcData, odClearEntArc, tagDXFARC)                                                  \
    X(odReadDxfTextData, odClearEntText, tagDXFTEXT)                                               \
    X(odReadDxfMtextData, odClearEntMtext, tagDXFMTEXT)                                            \
    X(odReadDxfPolylineData, odClearEntPolyline, tagDXFPOLYLINE)                                   \
    X(odReadDxfEllipseData, odClearEntEllipse, tagDXFELLIPSE)                                      \
    X(odReadDxfSolidData, odClearEntSolid, tagDXFSOLID)                                            \
    X(odReadDxfSplineData, odClearEntSpline, tagDXFSPLINE)

#define TM_DXF_DECLARE_ENTITY_CALLS(Read, Clear, Record)                                           \
    [[nodiscard]] int32_t Read(int32_t index, Record& record);                                     \
    void Clear(Record& record);
TM_DXF_ENTITY_CALLS(TM_DXF_DECLARE_ENTITY_CALLS)
#undef TM_DXF_DECLARE_ENTITY_CALLS

// A `width` × `height` 24-bit BMP (1..4096 each; the file dialog asks for
// 196 × 155) of the model space of `source`, fitted with a margin, black on
// white. Reads into a database of its own: the current one stays. 0 when
// the source cannot be read or the bitmap cannot be written (no file is
// left then); an existing bitmap file is replaced whole.
[[nodiscard]] int32_t MakeDxfThumbnail(const std::u16string& source, const std::u16string& bitmap,
                                       int32_t width, int32_t height);
