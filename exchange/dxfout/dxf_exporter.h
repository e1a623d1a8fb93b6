// DXF/DWG output context: the state of one output and the writers that
// work on it. WriteDrawing runs the whole output through the writer
// library (dxf_writer.h); each writer below is a member working on the
// exporter's state, in the file named beside it.
//
//   WriteDrawing, the passes, coordinate conversion   dxf_exporter.cpp
//   WriteHeader, FillDimStyle                         dxf_header.cpp
//   WriteLineTypes, WriteLayers, AssignLayer          dxf_layers.cpp
//   LoadFontMaps, the fixed styles, GetDimTextStyle   dxf_fonts.cpp
//   WriteEntity, WriteDimension, WriteSubElement,
//   WriteLineSegment                                  dxf_entities.cpp
//   Dimension entities, their blocks and styles,
//   the terminator blocks                             dxf_dimensions.cpp
//   WriteHatch                                        dxf_hatch.cpp
//   WriteRasterImages                                 dxf_images.cpp
//   ComposeMText                                      dxf_mtext.cpp
//
// Coordinates: a sheet point p (mm, y down) becomes (u·p.x·s, u·(H − p.y)·s,
// 0), a length l becomes u·l·s, with H the sheet height, s the scale and u
// 1 for millimetres or 1/25.4 for inches. One output per exporter, on the
// user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/dxf/dxf_records.h"
#include "exchange/dxf/font_name_file.h"
#include "geometry/dvt2d.h"

class CKMxSubTerm;
class CKRsVt;
class CKRsVtGrp;
class CKRVFillSub;
class CKRVDim;
class CMxSubEnt;
class CMxSubEntList;
struct CKImgLayer;

// The failure of an unusable font list, the list's path after it.
inline constexpr char16_t kFontListUnreadable[] =
    u"フォント名リストを読み込めないため、DXF ファイルを出力できません: ";

// One entry of the layer table handed to WriteDrawing: only the name is
// read here.
struct DxfLayerEntry {
    int32_t value1 = 0;
    int32_t value2 = 0;
    std::u16string name; // up to 42 characters
};

// A "WinFont%d" text style made for dimension texts (dxf_fonts.cpp). Named
// apart from the writer's own DxfTextStyleEntry: two classes of one name
// in one program break the one-definition rule.
struct DxfTextStyleCacheEntry {
    std::u16string faceName;
    double height = 0;
    double widthFactor = 1;
    std::u16string styleName;
};

// A terminator block of the dimension styles.
struct DxfTerminatorBlock {
    uint64_t key = 0;
    std::u16string name;
};

// What a dimension text asks of GetDimTextStyle.
struct DxfDimTextAttributes {
    int32_t fontIndex = 0; // into the face-name list
    double height = 0;     // mm
    int32_t flags = 0;     // bit 0 bold, bit 1 italic
};

// The conversion settings the output reads (the vector-output switches of
// the program's conversion settings). Lengths are millimetres.
struct DxfOutputSettings {
    int32_t CNVTYPE = 0;      // layer split: 0 single, 1 by layer, 2 by element, 3 by width
    int32_t ENABLELAYER = 0;  // layer names from the document
    int32_t CNVUNIT = 0;      // 0 millimetres, else inches
    int32_t OUTTYPE = 0;      // 0 and 1 R2000, 2 and 3 R12 (AC1009)
    int32_t OUTBLOCK = 0;     // groups as blocks
    int32_t OUTRASTIMAGE = 0; // raster companion images
    int32_t DIMANALYZE = 0;   // dimensions as DIMENSION entities, else exploded
    // The colour number of each width class's layer ("LAYERCOL1" … 16).
    std::array<int32_t, 16> LAYERCOL{};
    double dimTextGap = 0; // the dimension text gap, 0 at start-up
};

// An entity of the root group that went out incomplete or not at all
// (the writer refused a record of it, a text has no height, or an R12 fill
// would pass the writer's limit on pieces and is left out); the output goes
// on without it and the caller names it to the user.
struct DxfUnwrittenEntity {
    int32_t index = -1; // in the root group; -1 outside the passes
    int32_t type = 0;
    int32_t layer = 0;
};

class DxfExporter {
public:
    DxfExporter() = default;
    ~DxfExporter();
    DxfExporter(const DxfExporter&) = delete;
    DxfExporter& operator=(const DxfExporter&) = delete;

    // The whole output; 1 when the library wrote the file, 0 when a stage
    // stopped it. Without an output file (the caller could not create it)
    // the answer is 0 before anything reaches the library, so nothing is
    // written at the path.
    [[nodiscard]] int WriteDrawing(const std::vector<DxfLayerEntry>& layers, CKRsVtGrp& root,
                                   double sheetWidth, double sheetHeight);

    // Conversion into output units.
    tagDXFPOINT3 ToOutput(tagDVT2D p) const;
    double ToOutputLength(double length) const;
    double UnitFactor() const;

    // Header and dimension style.
    [[nodiscard]] int WriteHeader();
    void FillDimStyle(tagDXFDIMSTYLE& style) const;
    // The terminator block of that name (exact case), or null.
    const DxfTerminatorBlock* FindTerminatorBlock(const std::u16string& name) const;
    static bool SameDimStyle(const tagDXFDIMSTYLE& a, const tagDXFDIMSTYLE& b);
    // The Julian day number of the drawing's date at that moment (Japan's
    // calendar day, UTC + 9 h), as "$TDCREATE" holds it.
    static double DrawingDate(int64_t utcSeconds);

    // Line types, layers and the layer of each record.
    [[nodiscard]] int WriteLineTypes();
    [[nodiscard]] int WriteLayers();
    int AssignLayer(tagDXFENTITY& record);
    int AssignLayerByGroup(tagDXFENTITY& record);
    int AssignLayerFlat(tagDXFENTITY& record);
    // A layer-table or document layer name as the output names it.
    static std::u16string DxfLayerName(const std::u16string& name);
    // The element layer name of a type code 1 … 14 ("LINE" … "DIMA"),
    // empty for the others.
    static std::u16string ElementName(int32_t type);

    // Fonts and text styles. A font list that cannot be read, is empty or
    // larger than kMaxFontListBytes stops the output with `failure` set.
    static constexpr uintmax_t kMaxFontListBytes = kMaxFontNameListBytes;
    [[nodiscard]] int LoadFontMaps();
    [[nodiscard]] int WriteStandardTextStyle();
    [[nodiscard]] int WriteDimStandardTextStyle();
    std::u16string GetDimTextStyle(const DxfDimTextAttributes& attributes, int kind);

    // Entities. An empty block name means model space.
    [[nodiscard]] int WriteEntity(const std::u16string& block);
    [[nodiscard]] int WriteDimension(CKRsVtGrp& root, const std::u16string& block);
    void WriteSubElement(const CMxSubEnt& element, const std::u16string& block);
    [[nodiscard]] int WriteLineSegment(tagDVT2D start, tagDVT2D end, const std::u16string& block);
    [[nodiscard]] bool WriteHatch(const CKRsVt& fill, const std::u16string& block);
    // The definition lines, name, angle and scale of a line fill (codes 1,
    // 2, 3 and 14), or the definition lines and angle of tiles and bricks
    // (12, 13), over the box of its boundaries; other codes keep what they
    // have.
    void SetLinePattern(tagDXFHATCH& record, const CKRVFillSub& boundary, const DBox& box) const;
    void WriteRasterImages();

    // Dimension entities (dxf_dimensions.cpp). Each writer answers 1, or 0
    // when the dimension has no pieces or the writer refused its block,
    // contents or entity.
    [[nodiscard]] int WriteDimensionEntity(CKRsVtGrp& root, const std::u16string& block);
    [[nodiscard]] int WriteLinearDimension(CKRsVtGrp& root, const std::u16string& block);
    [[nodiscard]] int WriteDiameterDimension(CKRsVtGrp& root, const std::u16string& block);
    [[nodiscard]] int WriteRadiusDimension(CKRsVtGrp& root, const std::u16string& block);
    [[nodiscard]] int WriteAngularDimension(CKRsVtGrp& root, const std::u16string& block);
    [[nodiscard]] int DefineTerminatorBlocks();
    // A BLOCK on the layer the layer mapping gives document layer `layer`;
    // base (0, 0) when none is given.
    [[nodiscard]] int DefineBlock(const std::u16string& name, const tagDVT2D* base, int32_t layer,
                                  int32_t flags);
    [[nodiscard]] int WriteDimensionBlockContents(CKRsVtGrp& root, const std::u16string& block,
                                                  CKRVDim& dim);
    [[nodiscard]] int WriteDimensionSubElements(const CKRVDim& dim, const CMxSubEntList& list,
                                                const std::u16string& block);
    [[nodiscard]] int WriteDimensionTerminator(const CKRVDim& dim, const CKMxSubTerm& term,
                                               const std::u16string& block);
    // The dimension's display text, as it is drawn.
    std::u16string GetDimensionText(CKRsVtGrp& root, CKRVDim& dim);
    // "STANDARD" or the "DIMSTYEX_%d" style of the dimension's look, made
    // at its first use; `textPart` gets the text override ("<>" for the
    // value, empty when the text is the value alone).
    std::u16string GetDimensionStyle(CKRsVtGrp& root, CKRVDim& dim, std::u16string& textPart);
    static void CopyDimStyle(tagDXFDIMSTYLE& to, const tagDXFDIMSTYLE& from);
    // The colour the layer mapping gives an entity drawn BYLAYER.
    int32_t GetByLayerColour();
    // The pitch-and-family value the system's font enumeration reports for
    // a face with character set 0, 0 when the face is not installed; none
    // set (headless) answers 0 for every face.
    int (*facePitchAndFamily)(std::u16string_view face) = nullptr;

    // Static: composing reads two option values and none of the output's state.
    static std::u16string ComposeMText(std::u16string source, const std::u16string& valueText,
                                       bool reduceDecimals);

    // --- State of the output (the order of the output context) -------------
    double sheetWidth = 0;  // mm
    double sheetHeight = 0; // mm, the base of the y flip
    double extentMaxX = 0, extentMinY = 0, extentMinX = 0, extentMaxY = 0;
    std::vector<std::unique_ptr<DxfTextStyleCacheEntry>> textStyles;
    std::map<std::u16string, std::u16string> fileToFace;
    std::map<std::u16string, std::u16string> faceToFile;
    std::map<std::u16string, int32_t> faceToNumber;
    std::vector<std::unique_ptr<DxfTerminatorBlock>> terminatorBlocks;
    std::vector<std::unique_ptr<tagDXFDIMSTYLE>> dimStyles;
    int32_t dimensionBlockCounter = 1; // the number of the next "*D%d"
    const CKRsVt* currentEntity = nullptr;
    const CKRsVt* currentDimension = nullptr; // the current entity when a dimension
    // The root group's entity the passes are writing (the current entity
    // may be a piece made from it) and its index.
    const CKRsVt* passEntity = nullptr;
    int32_t passIndex = -1;
    std::vector<DxfUnwrittenEntity> unwritten; // in the order met, each once
    // Why WriteDrawing stopped, when a stage knows more than its 0 says
    // (the font list); empty otherwise.
    std::u16string failure;
    int32_t lineTypeIndex = 0;
    int32_t widthClass = 0;
    int32_t typeCode = 0;
    FILE* outputFile = nullptr; // the caller's; the drawing goes to DxfOutputPath
    std::u16string lineTypeNames[16];
    double scale = 1.0;
    int32_t applyScale = 0;
    int32_t colourNumber = 0; // pen number / 2
    int32_t layerIndex = 0;
    int32_t documentLayerCount = 0;
    int32_t documentCurrentLayer = 0;
    std::vector<const CKImgLayer*> rasterLayers; // raster output only
    std::vector<DxfLayerEntry> layerTable;       // kept by WriteDrawing for AssignLayer
    DxfOutputSettings settings;

    // Notes the entity being written as one that did not go out whole.
    void NoteUnwritten();

private:
    // The passes of WriteDrawing (dxf_exporter.cpp).
    void SetCurrentEntity(const CKRsVt& entity);
    [[nodiscard]] int WriteCurrent(CKRsVtGrp& root, const std::u16string& block);
    [[nodiscard]] int WriteBlockPass(CKRsVtGrp& root);
    [[nodiscard]] int WriteEntityPass(CKRsVtGrp& root);
    // Parts of the dimension writers (dxf_dimensions.cpp).
    CKRVDim* BeginDimension(CKRsVtGrp& root, std::u16string& blockName);
    [[nodiscard]] int FinishDimension(CKRsVtGrp& root, CKRVDim& dim, tagDXFDIMENSION& record,
                                      const std::u16string& block);
    void ReadDimensionTextParts(CKRsVtGrp& root, CKRVDim& dim, tagDXFDIMSTYLE& style,
                                std::u16string& textPart);
    void SetTextPlacement(CKRVDim& dim, tagDXFDIMSTYLE& style);
    [[nodiscard]] int WriteDimensionTextEntity(CKRsVtGrp& root, CKRVDim& dim,
                                               const std::u16string& block);
    std::u16string CurrentLayerName() const;

    const CKRsVt* lastNoted_ = nullptr; // the entity of the last note
};

// A text's own characters made literal inside formatted (MTEXT) text:
// backslashes, braces and "%%" would otherwise open codes.
std::u16string EscapeMTextSource(std::u16string_view text);

// The shared output-path buffer: the full output path, filled by the caller.
extern std::u16string DxfOutputPath;
