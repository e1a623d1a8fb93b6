// DXF writer: builds a drawing database from records handed over one at a
// time and writes it as an ASCII DXF file of version AC1015 (R2000), or
// AC1009 (R12) when the header's $ACADVER says so (dxf_writer_file_r12.cpp
// gives the R12 forms of what R12 has not).
//
//   LoadDxfWriter                 always succeeds
//   odWriteDxfInit                starts an empty database
//   odWriteDxfHeader*Data         header variables
//   odWriteDxfTable*Data          line types, layers, text and dimension styles
//   odReadDxfTableStyleData       a text style back from the database
//   odWriteDxfBlockData           defines a block
//   odWriteDxf<Kind>Data          an entity in model space
//   odWriteDxfBlock<Kind>Data     an entity in a defined block
//   odWriteDxfImageData           a raster image in model space
//   odWriteDxfFile                writes the database to a ".dxf" file
//   ReplaceFileWhole              writes bytes through a new file renamed
//                                 over the target
//   EscapeDxfText                 the escaping every text goes through
//
// Every call answers non-zero when it accepted its data. A call before
// odWriteDxfInit, a record with a non-finite coordinate, an entity for a
// block that was not defined, an insert of an unknown block or a record
// the file could not hold correctly (a spline whose counts disagree, an
// ellipse ratio outside (0, 1]) is refused and changes nothing.
//
// Texts. Each text field is escaped on the way in (EscapeDxfText): a
// character that survives a round trip through code page 932 stays, any
// other becomes "\U+XXXX", its UTF-16 code in four upper-case hex digits.
// The file is written in code page 932 ($DWGCODEPAGE "ANSI_932"). On the
// way out control characters become caret pairs ("^J" for LF, "^M" for CR,
// "^I" for tab) and a caret becomes "^ ", so that no value can break a line
// of the file; multi-line text contents are otherwise written as given
// (their backslash codes and braces are formatting).
//
// Tables. A record replaces an earlier one of the same name (names compare
// without regard to case, as in DXF). The database starts with what every
// R2000 file needs: line types BYBLOCK, BYLAYER and CONTINUOUS, layer "0",
// text style "STANDARD", dimension style "STANDARD" and application "ACAD".
// A layer, line type or text style that an entity names but no record
// defined is added with default values when the file is written.
//
// Blocks. A block's name is unique (a second definition is refused); the
// blocks "*Model_Space" and "*Paper_Space" exist from the start and cannot
// be defined. A dimension names its anonymous block, which must be defined
// first. Dimension styles name their terminator blocks by block name
// ("later" fields, else the older ones).
//
// The file: HEADER (the variables handed over, in their order, with
// $ACADVER, $DWGCODEPAGE and $HANDSEED always present), CLASSES, TABLES,
// BLOCKS, ENTITIES and OBJECTS (root dictionary, ACAD_GROUP, the layouts
// "Model" and "Layout1", and the image definitions). Handles are assigned
// when the file is written: every object gets a unique one and names its
// owner. The file appears only when complete: it is written to a
// temporary file in the target's folder and renamed over the target.
//
// One database per process, held in module state: the calls are not
// re-entrant and run on one thread.
#pragma once

#include "exchange/dxf/dxf_records.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Nothing to load: the writer is linked into the program; always succeeds.
[[nodiscard]] int32_t LoadDxfWriter();

[[nodiscard]] int32_t odWriteDxfInit();

[[nodiscard]] int32_t odWriteDxfHeaderIntData(const std::u16string& name, int32_t value);
[[nodiscard]] int32_t odWriteDxfHeaderFltData(const std::u16string& name, double value);
[[nodiscard]] int32_t odWriteDxfHeaderStrData(const std::u16string& name,
                                              const std::u16string& value);
[[nodiscard]] int32_t odWriteDxfHeader2DpntData(const std::u16string& name, double x, double y);
[[nodiscard]] int32_t odWriteDxfHeader3DpntData(const std::u16string& name, double x, double y,
                                                double z);

[[nodiscard]] int32_t odWriteDxfTableLtypeData(const tagDXFLTYPE& record);
[[nodiscard]] int32_t odWriteDxfTableLayerData(const tagDXFLAYER& record);
[[nodiscard]] int32_t odWriteDxfTableStyleData(const tagDXFSTYLE& record);
[[nodiscard]] int32_t odWriteDxfTableDimStyleData(const tagDXFDIMSTYLE& record);
// 1 and `record` filled as it was handed over when a style of that name is
// in the database, else 0.
[[nodiscard]] int32_t odReadDxfTableStyleData(const std::u16string& name, tagDXFSTYLE& record);

[[nodiscard]] int32_t odWriteDxfBlockData(const tagDXFBLOCK& record);

// The entity calls, one pair per kind: X(model-space call, block call,
// record, how it is stored). The block call takes the block's name first.
// The polyline's calls store the heavy form (VERTEX entities to a SEQEND)
// or the lightweight one; a dimension call takes the DXF types its name
// says (linear: rotated and aligned) and refuses the others.
#define TM_DXF_ENTITY_WRITES(X)                                                                    \
    X(odWriteDxfLineData, odWriteDxfBlockLineData, tagDXFLINE, AsGiven)                            \
    X(odWriteDxfCircData, odWriteDxfBlockCircData, tagDXFCIRCLE, AsGiven)                          \
    X(odWriteDxfArcData, odWriteDxfBlockArcData, tagDXFARC, AsGiven)                               \
    X(odWriteDxfMtextData, odWriteDxfBlockMtextData, tagDXFMTEXT, AsGiven)                         \
    X(odWriteDxfSplnPolylineData, odWriteDxfBlockSplnPolylineData, tagDXFPOLYLINE, HeavyPolyline)  \
    X(odWriteDxfEllipseData, odWriteDxfBlockEllipseData, tagDXFELLIPSE, AsGiven)                   \
    X(odWriteDxfSplineData, odWriteDxfBlockSplineData, tagDXFSPLINE, AsGiven)                      \
    X(odWriteDxfHatchData, odWriteDxfBlockHatchData, tagDXFHATCH, AsGiven)                         \
    X(odWriteDxfInsertData, odWriteDxfBlockInsertData, tagDXFINSERT, AsGiven)                      \
    X(odWriteDxfSolidData, odWriteDxfBlockSolidData, tagDXFSOLID, AsGiven)                         \
    X(odWriteDxfLWPolylineData, odWriteDxfBlockLWPolylineData, tagDXFPOLYLINE, LightPolyline)      \
    X(odWriteDxfDimlData, odWriteDxfBlockDimlData, tagDXFDIMENSION, LinearDimension)               \
    X(odWriteDxfDimdData, odWriteDxfBlockDimdData, tagDXFDIMENSION, DiameterDimension)             \
    X(odWriteDxfDimrData, odWriteDxfBlockDimrData, tagDXFDIMENSION, RadiusDimension)               \
    X(odWriteDxfDimaData, odWriteDxfBlockDimaData, tagDXFDIMENSION, AngularDimension)

#define TM_DXF_DECLARE_ENTITY_WRITES(Model, Block, Record, Store)                                  \
    [[nodiscard]] int32_t Model(const Record& record);                                             \
    [[nodiscard]] int32_t Block(const std::u16string& block, const Record& record);
TM_DXF_ENTITY_WRITES(TM_DXF_DECLARE_ENTITY_WRITES)
#undef TM_DXF_DECLARE_ENTITY_WRITES

// 1 when the hatch the last hatch call took is left out of an R12 file:
// its pieces would pass their limit, or its lines are too fine to draw.
// The call answered 1 (the output goes on) and wrote nothing of it. 0 for
// one written whole, for an R2000 file and after a refusal.
[[nodiscard]] int32_t odWriteDxfLastHatchCut();

// An entity written in model space for an empty block name, else in that
// block, through one pair of the calls above.
template <class Record>
int32_t WriteDxfEntity(const std::u16string& block, const Record& record,
                       int32_t (*model)(const Record&),
                       int32_t (*inBlock)(const std::u16string&, const Record&))
{
    return block.empty() ? model(record) : inBlock(block, record);
}

// A raster image, in model space only.
[[nodiscard]] int32_t odWriteDxfImageData(const tagDXFIMAGE& record);

// Writes the database to `path`. Only ".dxf" (any case) is written: a
// ".dwg" or any other target is refused and nothing is written. The two
// folders, the 0 and the 3 select nothing here. The database stays as it
// was, so it can be written again.
[[nodiscard]] int32_t odWriteDxfFile(const std::u16string& path, const std::u16string& tempFolder,
                                     const std::u16string& tempFolder2, int32_t reserved,
                                     uint8_t mode);
// The bytes go to a new file in the target's folder, which is renamed over
// the target once written whole, keeping the permissions of the file it
// replaces: a failure leaves the target as it was and no file behind. A
// target that is a symbolic link stays one: the file it leads to is
// replaced (saveTarget).
[[nodiscard]] bool ReplaceFileWhole(const std::filesystem::path& target, const std::string& bytes);
// The same with the bytes in pieces, written in their order.
[[nodiscard]] bool ReplaceFileWhole(const std::filesystem::path& target,
                                    const std::vector<std::string>& pieces);
// The same with the bytes that `write` puts into the new file; false from
// it fails the whole.
[[nodiscard]] bool ReplaceFileWhole(const std::filesystem::path& target,
                                    const std::function<bool(std::FILE*)>& write);

std::u16string EscapeDxfText(const std::u16string& text);
