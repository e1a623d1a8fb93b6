// The DXF output driver: the stages of one output, the block pass that
// writes groups as blocks, the entity pass, and the conversion of sheet
// coordinates into output units.
//
// The order is the writer's: header, line types, layers, text styles,
// dimension blocks and style, group blocks, images, model-space entities,
// then the file. The caller hands over an open file of its own; the writer
// puts the drawing at the output path only when the whole file is written
// (a temporary file renamed over it), so a stopped output leaves what stood
// there, never half a drawing.
#include "exchange/dxfout/dxf_exporter.h"

#include "entities/group/group.h"
#include "environment/active_document.h"
#include "exchange/dxfout/dxf_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::u16string DxfOutputPath;

namespace {

constexpr double kInchesPerMm = 0.03937007874015748;

std::u16string GroupBlockName(int n)
{
    char text[24];
    std::snprintf(text, sizeof text, "Group%1d", n);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string TemporaryFolder()
{
    std::error_code ec;
    std::u16string folder = std::filesystem::temp_directory_path(ec).u16string();
    if (ec)
        folder.clear();
    if (folder.size() > 1024)
        folder.resize(1024);
    return folder;
}

} // namespace

DxfExporter::~DxfExporter()
{
    if (outputFile)
        std::fclose(outputFile);
}

double DxfExporter::UnitFactor() const
{
    return settings.CNVUNIT == 0 ? 1.0 : kInchesPerMm;
}

tagDXFPOINT3 DxfExporter::ToOutput(tagDVT2D p) const
{
    const double u = UnitFactor();
    return {u * p.x * scale, u * (sheetHeight - p.y) * scale, 0};
}

double DxfExporter::ToOutputLength(double length) const
{
    return UnitFactor() * length * scale;
}

std::u16string DxfExporter::CurrentLayerName() const
{
    if (documentCurrentLayer < 0 || static_cast<size_t>(documentCurrentLayer) >= layerTable.size())
        return std::u16string();
    return DxfLayerName(layerTable[static_cast<size_t>(documentCurrentLayer)].name);
}

void DxfExporter::SetCurrentEntity(const CKRsVt& entity)
{
    currentEntity = &entity;
    currentDimension = entity.IsDimension() ? &entity : nullptr;
    colourNumber = entity.pen / 2;
    layerIndex = entity.layer;
    typeCode = entity.GetType();
    if (typeCode >= 1 && typeCode <= 14) {
        // Dimensions have no line attributes of their own: they are drawn
        // solid, never in the line type of the entity before them.
        int32_t lineType = 0, width = 0;
        if (!entity.GetLineAttr(lineType, width))
            lineType = width = 0;
        lineTypeIndex = lineType;
        widthClass = width;
    }
}

void DxfExporter::NoteUnwritten()
{
    const CKRsVt* entity = passEntity ? passEntity : currentEntity;
    // An entity is written whole before the next: a repeat is the last note.
    if (!unwritten.empty() && unwritten.back().index == passIndex && lastNoted_ == entity)
        return;
    lastNoted_ = entity;
    DxfUnwrittenEntity noted;
    noted.index = passIndex;
    noted.type = entity ? entity->GetType() : typeCode;
    noted.layer = entity ? entity->layer : layerIndex;
    unwritten.push_back(noted);
}

int DxfExporter::WriteCurrent(CKRsVtGrp& root, const std::u16string& block)
{
    if (currentDimension)
        return WriteDimension(root, block);
    return WriteEntity(block);
}

int DxfExporter::WriteBlockPass(CKRsVtGrp& root)
{
    std::u16string block; // empty: model space
    int n = 0;
    for (int32_t k = 0; k < root.Count(); ++k) {
        const CKRsVt& entity = *root.At(k);
        const uint32_t status = entity.GetStatus();
        if (status & kStatusGroupHead) {
            DBox box;
            int32_t last = 0;
            (void)root.GetGroupExtent(k, box, last); // a head always has a box
            tagDXFBLOCK record;
            record.layer = CurrentLayerName();
            record.name = GroupBlockName(n);
            record.lineType = u"CONTINUOUS";
            record.styleField = 7;
            // Base point in sheet millimetres: the insert of the entity pass
            // names the same point, so the members stay where they were.
            record.base = {box.minX, sheetHeight - box.maxY, 0};
            if (odWriteDxfBlockData(record))
                block = record.name;
            ++n;
        } else if (!(status & kStatusGroupMember)) {
            continue;
        }
        SetCurrentEntity(entity);
        passEntity = &entity;
        passIndex = k;
        if (!WriteCurrent(root, block))
            return 0;
    }
    passEntity = nullptr;
    passIndex = -1;
    return 1;
}

int DxfExporter::WriteEntityPass(CKRsVtGrp& root)
{
    const bool blocks = settings.OUTBLOCK != 0;
    int n = 0;
    for (int32_t k = 0; k < root.Count(); ++k) {
        const CKRsVt& entity = *root.At(k);
        const uint32_t status = entity.GetStatus();
        if (blocks && (status & kStatusGroupHead)) {
            DBox box;
            int32_t last = 0;
            (void)root.GetGroupExtent(k, box, last); // a head always has a box
            tagDXFINSERT insert;
            SetInsert(insert, GroupBlockName(n++), box.minX, sheetHeight - box.maxY);
            insert.colour = 0;
            insert.layer = CurrentLayerName();
            insert.lineType = u"BYBLOCK";
            if (!odWriteDxfInsertData(insert))
                return 0;
            continue;
        }
        if (blocks && (status & kStatusGroupMember))
            continue;
        SetCurrentEntity(entity);
        passEntity = &entity;
        passIndex = k;
        if (!WriteCurrent(root, std::u16string()))
            return 0;
    }
    passEntity = nullptr;
    passIndex = -1;
    return 1;
}

int DxfExporter::WriteDrawing(const std::vector<DxfLayerEntry>& layers, CKRsVtGrp& root,
                              double width, double height)
{
    // The caller could not create the output file: say so by the result
    // rather than write a drawing nobody asked to be written elsewhere.
    if (!outputFile)
        return 0;

    layerTable = layers;
    unwritten.clear();
    if (applyScale) {
        int32_t numerator = 1, denominator = 1;
        if (const DocumentServices* doc = ActiveDocumentServices())
            doc->GetMeasureScale(numerator, denominator);
        scale = numerator != 0 ? static_cast<double>(denominator) / numerator : 1.0;
    }

    root.UpdateExtent();
    extentMaxX = root.extent.maxX;
    extentMinY = root.extent.minY;
    extentMinX = root.extent.minX;
    extentMaxY = root.extent.maxY;
    sheetWidth = width;
    sheetHeight = height;

    if (!LoadFontMaps())
        return 0;
    textStyles.clear();
    dimStyles.clear();
    terminatorBlocks.clear();
    dimensionBlockCounter = 1;

    if (!LoadDxfWriter() || !odWriteDxfInit())
        return 0;
    (void)WriteHeader(); // a refused variable ends the header, not the output

    if (WriteLineTypes() && WriteLayers())
        (void)WriteStandardTextStyle(); // the writer keeps its own "STANDARD"

    colourNumber = 0;
    typeCode = 0;
    lineTypeIndex = 0;
    (void)WriteDimStandardTextStyle(); // dimension texts fall back to "STANDARD"

    const int32_t savedColour = colourNumber, savedLayer = layerIndex;
    colourNumber = -1;
    layerIndex = 0;
    // The terminator blocks serve the dimension styles of dimension
    // entities; exploded dimensions name none, and a drawing written
    // without them holds no blocks it never inserts.
    const int blocksWritten = settings.DIMANALYZE ? DefineTerminatorBlocks() : 1;
    colourNumber = savedColour;
    layerIndex = savedLayer;
    if (blocksWritten) {
        tagDXFDIMSTYLE standard;
        FillDimStyle(standard);
        (void)odWriteDxfTableDimStyleData(standard); // the writer keeps its own "STANDARD"
    }

    if (settings.OUTBLOCK && !WriteBlockPass(root))
        return 0;
    if (settings.OUTRASTIMAGE)
        WriteRasterImages();
    if (!WriteEntityPass(root))
        return 0;

    std::fclose(outputFile);
    outputFile = nullptr;
    const std::u16string temporary = TemporaryFolder();
    return odWriteDxfFile(DxfOutputPath, temporary, temporary, 0, 3) ? 1 : 0;
}
