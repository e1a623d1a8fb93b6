// The move and copy preview's entity copies.
//
//   ClonePreviewCopies   one copy per selected entity, in group order
//   ClearPreviewCopies   the copies go; none left
//
// A pen sketch is shown by lines, one per pair of consecutive points of
// each stroke: its strokes cannot follow a transform as one entity does.
#include <memory>

#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/pen_sketch.h"
#include "environment/option_values.h"
#include "operations/operate.h"

void VCKOperate::ClearPreviewCopies()
{
    previewCopies_.clear();
    previewCopies_.shrink_to_fit();
}

void VCKOperate::ClonePreviewCopies()
{
    ClearPreviewCopies();
    if (!document_)
        return;
    const CKRsVtGrp& root = *document_->RootGroup();
    previewCopies_.reserve(static_cast<size_t>(document_->selection.total) + 1);
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt& entity = *root.At(i);
        if (!entity.IsSelected())
            continue;
        const auto* sketch = dynamic_cast<const CKRVPenSketch*>(&entity);
        if (!sketch) {
            if (std::unique_ptr<CKRsVt> copy = entity.Clone())
                previewCopies_.push_back(std::move(copy));
            continue;
        }
        for (const std::vector<tagDVT2D>& stroke : sketch->strokes)
            for (size_t k = 1; k < stroke.size(); ++k) {
                auto line = std::make_unique<CKRVLine>();
                line->start = stroke[k - 1];
                line->end = stroke[k];
                ApplyCurrentAttributes(line.get());
                line->lineType = 0;
                line->widthClass = 1;
                line->pen = static_cast<int32_t>(Options().PenColorTable[kEntrySelectionIndex]);
                previewCopies_.push_back(std::move(line));
            }
    }
}
