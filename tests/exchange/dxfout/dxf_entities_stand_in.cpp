// Test-only stand-in for the entity writers, which live elsewhere: every
// entity becomes one LINE across its bounding box, with the layer, colour
// and line type the layer assignment gives it, in the block it is written
// to. Pen-sketch strokes, measured-parameter marks and construction lines
// write nothing, as the entity writer does. Removed when the entity
// writers join this tree.
#include "entities/group.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "exchange/dxfout/dxf_writer.h"

namespace {

int WriteBoxLine(DxfExporter& out, const std::u16string& block)
{
    const int type = out.typeCode;
    if (type == kTypePenSketch || type == kTypeMparam || type == kTypeCline)
        return 1;
    DBox box;
    if (!out.currentEntity->GetBoundingBox(box))
        box = DBox::Zero();
    tagDXFLINE line;
    (void)out.AssignLayer(line); // always 1
    line.start = out.ToOutput({box.minX, box.minY});
    line.end = out.ToOutput({box.maxX, box.maxY});
    return block.empty() ? odWriteDxfLineData(line) : odWriteDxfBlockLineData(block, line);
}

} // namespace

int DxfExporter::WriteEntity(const std::u16string& block)
{
    return WriteBoxLine(*this, block);
}

int DxfExporter::WriteDimension(CKRsVtGrp&, const std::u16string& block)
{
    return WriteBoxLine(*this, block);
}

void DxfExporter::WriteRasterImages() {}
