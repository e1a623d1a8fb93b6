// The Edit menu's clipboard commands, delete, undo and redo. The clipboard
// is the program's own: the vector paste group and the raster cut work
// file, with one kind shared by every document saying which a paste takes.
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "platform/ui.h"

#include <algorithm>

namespace {

enum ClipboardKind : int32_t { CLIP_NONE = 0, CLIP_RASTER = 1, CLIP_VECTOR = 2 };

void sheetSizeMm(CFsDoc& doc, int32_t page[2])
{
    if (doc.HasLayerTable())
        doc.MakeEngineLayerCurrent(doc.activeLayer);
    (void)GetLayerImageSizeMm(0, page); // never below 1
}

} // namespace

void CFsDoc::OnEditCut()
{
    DocumentChange change(*this, ID_EDIT_CUT);
    bool cut = false;
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        if (vectorMode) {
            int32_t page[2] = {0, 0};
            sheetSizeMm(*this, page);
            // A nested group has no place in the paste group and stays in
            // the drawing; deselected first, the record does not put a
            // second copy of it back on undo.
            for (int32_t i = 0; i < Root().Count(); ++i)
                if (CKRsVt& e = *Root().At(i); e.IsSelected() && e.GetType() == kTypeGroup) {
                    e.AndStatus(~kStatusSelected);
                    selection.UpdateEntity(e, static_cast<uint32_t>(i), 1);
                }
            if (change.Open(UNDO_CUT_VT)) {
                CKRsVtGrp& root = Root();
                // The entities move into the paste group with new ids; their
                // old ids leave the drawing's draw-order lists.
                std::vector<std::pair<EntityId, int>> noted;
                for (int32_t i = 0; i < root.Count(); ++i)
                    if (const CKRsVt* e = root.At(i); e->IsSelected())
                        noted.emplace_back(e->id, CKRsVtGrp::DrawOrderList(e->GetType()));
                const int result = root.CopySelectedToBuffer(page, selection);
                for (const auto& [id, list] : noted) {
                    if (list < 0)
                        continue; // groups have no list of their own
                    auto& order = root.drawOrder[list];
                    if (auto at = std::find(order.begin(), order.end(), id); at != order.end())
                        order.erase(at);
                }
                change.Close(result);
                cut = result != 0;
            }
        } else if (HasLayerTable() && change.Open(UNDO_CUT)) {
            cut = Layer(activeLayer).CutSelection() != 0;
            change.Close(cut ? 1 : 0);
        }
    }
    if (cut) {
        docApp().clipboardKind = vectorMode ? CLIP_VECTOR : CLIP_RASTER;
        change.Commit();
    } else {
        documentFrame().SetLastCommand(ID_EDIT_CUT); // a failed cut redraws nothing
    }
}

void CFsDoc::OnEditCopy()
{
    if (vectorMode) {
        int32_t page[2] = {0, 0};
        sheetSizeMm(*this, page);
        if (Root().CopySelectedTo(page, VectorPasteGroup(), 1))
            docApp().clipboardKind = CLIP_VECTOR;
    } else if (HasLayerTable() && Layer(activeLayer).CutSelectionToCutFile()) {
        docApp().clipboardKind = CLIP_RASTER;
    }
    documentFrame().SetLastCommand(ID_EDIT_COPY);
}

void CFsDoc::OnEditPaste()
{
    DocumentChange change(*this); // no last command
    int pasted = 0;
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        (void)ClearSelection(0); // whether anything was selected does not matter
        if (docApp().clipboardKind == CLIP_VECTOR) {
            int32_t page[2] = {0, 0};
            sheetSizeMm(*this, page);
            vectorMode = 1;
            if (!change.Open(UNDO_PASTE_VT))
                return;
            const int32_t colour = HasLayerTable() ? Layer(activeLayer).colorIndex : 0;
            pasted = Root().PasteAt(page, selection, screenFactor, activeLayer, colour);
        } else {
            vectorMode = 0;
            if (!HasLayerTable() || !change.Open(UNDO_PASTE))
                return;
            pasted = Layer(activeLayer).PasteFileFloating(CutWorkFilePath().u16string());
        }
        change.Close(pasted);
    }
    if (pasted) {
        Operations().StartOperation(ID_EDIT_TRACKER); // the pasted piece is placed at once
        change.Commit();
    }
}

void CFsDoc::OnEditDelete()
{
    DocumentChange change(*this, ID_EDIT_DELETE);
    SetModifiedFlag(1);
    DBox box = DBox::Zero();
    const bool haveBox = GetSelectionExtents(box) != 0;
    if (vectorMode) {
        if (change.Open(UNDO_ERASE_VT)) {
            auto removed = Root().RemoveSelected(selection);
            // Nothing removed is no change: the record keeps no after-state.
            const int result = removed.empty() ? 0 : 1;
            removed.clear(); // the record holds copies of its own
            change.Close(result);
        }
    } else if (HasLayerTable() && change.Open(UNDO_ERASE)) {
        change.Close(Layer(activeLayer).EraseSelection());
    }
    Operations().RefreshTracker();
    std::optional<DBox> redraw;
    if (haveBox)
        redraw = box;
    if (!grips.empty()) {
        if (const auto gripBox = Operations().OperationGripBox()) {
            if (redraw)
                redraw->Add(*gripBox);
            else
                redraw = *gripBox;
        }
    }
    // With nothing selected the whole view is redrawn.
    change.Commit(redraw ? 1 : 0, redraw ? &*redraw : nullptr);
}

void CFsDoc::OnEditUndo()
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_EDIT_UNDO);
    int done = 0;
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        // Operations that keep their own selection or state across an undo.
        const uint32_t operation = Operations().CurrentOperation();
        const bool keeps = operation == ID_SELECT_OBJECT || operation == ID_INPUT_DIMB ||
                           operation == ID_INPUT_DIMM || operation == ID_INPUT_OFFSET ||
                           operation == ID_INPUT_DXF;
        const bool offsetUnset =
            operation == ID_INPUT_OFFSET && (Operations().CurrentOperationStep() < 12 ||
                                             Operations().CurrentOperationOffset() == 0);
        if (!keeps || offsetUnset)
            OnSelectEscape();
        done = undo_->Undo();
    }
    if (!done)
        return;
    if (Options().General.dynamicDrag && Options().General.dragPointEntityMax > 0)
        Operations().RebuildOperationGrips();
    frame.UpdateAllViews(*this, 0, nullptr);
}

void CFsDoc::OnEditRedo()
{
    DocumentFrame& frame = documentFrame();
    int done = 0;
    {
        WaitCursor wait;
        SetModifiedFlag(1);
        done = undo_->Redo();
    }
    if (done)
        frame.UpdateAllViews(*this, 0, nullptr);
    frame.SetLastCommand(ID_EDIT_REDO);
}

CFsDoc::CommandState CFsDoc::OnUpdateEditCommand(uint32_t command)
{
    CommandState state;
    const uint32_t operation = Operations().CurrentOperation();
    switch (command) {
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_DELETE:
        if (!HasLayerTable())
            break;
        state.enabled = vectorMode ? selection.total > 0 && operation != ID_MODIFY_POINT_MOVE
                                   : Layer(activeLayer).hasSelection != 0;
        break;
    case ID_EDIT_PASTE:
        state.enabled =
            docApp().clipboardKind == CLIP_RASTER || docApp().clipboardKind == CLIP_VECTOR;
        break;
    case ID_EDIT_UNDO:
        state.enabled =
            operation != ID_EDIT_RS_ERASE && undo_->RecordCount() > 0 && undo_->CurrentIndex() >= 0;
        break;
    case ID_EDIT_REDO:
        state.enabled = operation != ID_EDIT_RS_ERASE && undo_->CurrentIndex() >= -1 &&
                        undo_->CurrentIndex() < undo_->RecordCount() - 1;
        break;
    default: state.enabled = true;
    }
    return state;
}
