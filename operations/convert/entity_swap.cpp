/*
 * Exchanges one root-group entity for another under a single undo record. Whatever can be refused
 * comes first: the index check, the room in the lists, the opening of the record. After that the
 * swap runs through to the close, with the new entity marked selected just for that moment.
 */
#include "operations/convert/entity_swap.h"

#include "document/doc_change.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"

namespace {

// The record keeps the entities selected at its close, and the selection
// ends empty whatever the close did.
class SelectedForTheRecord {
public:
    SelectedForTheRecord(CFsDoc& doc, CKRsVt& entity) : doc_(doc), entity_(entity)
    {
        entity_.OrStatus(kStatusSelected);
    }
    ~SelectedForTheRecord()
    {
        entity_.AndStatus(~kStatusSelected);
        doc_.selection.Empty();
    }
    SelectedForTheRecord(const SelectedForTheRecord&) = delete;
    SelectedForTheRecord& operator=(const SelectedForTheRecord&) = delete;

private:
    CFsDoc& doc_;
    CKRsVt& entity_;
};

} // namespace

bool SwapEntityWithUndo(CFsDoc& doc, int32_t index, std::unique_ptr<CKRsVt> replacement,
                        int32_t type, DrawPlace place)
{
    CKRsVtGrp& root = *doc.RootGroup();
    if (!replacement || index < 0 || index >= root.Count())
        return false;
    replacement->id = NewEntityId();
    if (!PrepareReplacement(root, *replacement))
        return false;
    UndoParam param;
    // The record is given the old entity while it still stands in the group; the swap takes it out
    // and destroys it.
    param.entities.push_back(root.At(index));
    DocumentChange change(doc);
    if (!change.Open(type, param))
        return false;
    // Bound before the pointer is moved from, since the selection flag is set through it
    // afterwards.
    CKRsVt& placed = *replacement;
    std::unique_ptr<CKRsVt> old = ReplaceEntity(root, index, std::move(replacement), place);
    old.reset(); // the record holds its copy
    doc.SetModifiedFlag(1);
    const SelectedForTheRecord selected(doc, placed);
    change.Close(1);
    return true;
}

bool DrawsOnScreen(const CKDrawContext& ctx)
{
    return ctx.dc && !ctx.IsPrinting() && ctx.DeviceTechnology() == Technology::RasterDisplay;
}
