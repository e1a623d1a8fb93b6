// The operation manager's menu and toolbar commands: most start an
// operation, some prepare the document first (selection cleared, vector
// selection forced, guide lines shown), and each has an update rule that
// enables and checks its item. A rule that disables the item of the main
// operation replaces that operation by object selection, so that a move or
// warp whose selection is gone ends.
#include <algorithm>

#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_cmd.h"
#include "entities/rsvt.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/op_prop_sheet.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr uint32_t kEndTransient = 33101;
constexpr uint32_t kMoveSelectedRange = 33362;
constexpr uint32_t kChangeRadius = 33743;
constexpr uint32_t kVectorSelection = 33486;
constexpr uint32_t kLayerAdd[] = {33780, 33782};
constexpr uint32_t kFirstSelect = 33450, kLastSelect = 33479;
constexpr uint32_t kFirstInput = 33520, kLastInput = 33639;

// Move, copy, mirror and rotate: they work on the selection.
constexpr uint32_t kSelectionCommands[] = {
    ID_EDIT_COPY_2P,       ID_EDIT_COPY_RATE,    ID_EDIT_COPY_HMIRROR, ID_EDIT_COPY_VMIRROR,
    ID_EDIT_COPY_2PMIRROR, ID_EDIT_COPY_FREE,    ID_EDIT_COPY_NEW,     ID_EDIT_MOVE_2P,
    ID_EDIT_MOVE_RATE,     ID_EDIT_MOVE_HMIRROR, ID_EDIT_MOVE_VMIRROR, ID_EDIT_MOVE_2PMIRROR,
    ID_EDIT_MOVE_FREE,     ID_EDIT_MOVE_NEW,     kMoveSelectedRange,   ID_EDIT_ROTATE,
    ID_EDIT_ROTATE_FREE,
};
// Entity edits: they need an entity in the drawing and vector selection.
constexpr uint32_t kEntityCommands[] = {
    ID_EDIT_CLIPENT_DEL,      ID_EDIT_CLIPENT_SECTDEL,   ID_MODIFY_POINT_MOVE_RANG,
    ID_MODIFY_POINT_MOVE_EXP, ID_MODIFY_POINT_MOVE_HORI, ID_MODIFY_POINT_MOVE_VERT,
    ID_MODIFY_POLYLINE,       ID_MODIFY_POLYCUT,         ID_MODIFY_POLYHEIGHT,
    ID_MODIFY_ANG_PROCESS,    ID_MODIFY_PARAM,           ID_MODIFY_PARAMV,
    ID_MODIFY_PARAMF,         ID_MODIFY_POLYLINK,        ID_MODIFY_ARC2CIRC,
    ID_MODIFY_POLY2SP,        ID_MODIFY_PARAM_AUTO,
};
constexpr uint32_t kCalcCommands[] = {ID_CALC_LENGTH, ID_CALC_ANGLE, ID_CALC_AREA, ID_CALC_MLENGTH};

template <size_t N>
bool listed(const uint32_t (&list)[N], uint32_t command)
{
    return std::find(std::begin(list), std::end(list), command) != std::end(list);
}

bool isMirror(uint32_t command)
{
    return (command >= ID_EDIT_COPY_HMIRROR && command <= ID_EDIT_COPY_2PMIRROR) ||
           (command >= ID_EDIT_MOVE_HMIRROR && command <= ID_EDIT_MOVE_2PMIRROR);
}

bool isAlignCommand(uint32_t command)
{
    return command >= ID_MODIFY_ALIGN_LEFT && command <= ID_MODIFY_ALIGN_BOTTOM;
}

// Vector selection, no guide line, and at least two top-level items: two
// entities, a group and something else, or two groups.
bool alignItem(const CFsDoc& doc)
{
    const CKSelection& s = doc.selection;
    const auto count = static_cast<int32_t>(s.indices.size());
    if (!doc.vectorMode || s.constructionLines > 0)
        return false;
    if (s.groupHeads == 0)
        return count > 1;
    if (s.groupHeads == 1)
        return count - s.groupMembers > 1;
    return true;
}

bool isGuideCommand(uint32_t command)
{
    return command >= kFirstGuideLineOperation && command <= kLastGuideLineOperation;
}

bool hasEntity(const CFsDoc& doc)
{
    return doc.RootGroup()->Count() > 0;
}

bool activeLayerHasImage(const CFsDoc& doc)
{
    return doc.HasLayerTable() && doc.activeLayer >= 0 && doc.activeLayer < doc.layerCount &&
           doc.Layer(doc.activeLayer).blank == 0;
}

bool activeLayerHasSelection(const CFsDoc& doc)
{
    return doc.HasLayerTable() && doc.Layer(doc.activeLayer).hasSelection != 0;
}

// Starts (on 1) or ends (on 0) the speckle selection of the document's
// active layer; 1 when the layer did.
int selectSpeckles(CFsDoc& doc, int on)
{
    if (!doc.HasLayerTable())
        return 0;
    return doc.Layer(doc.activeLayer)
        .SelectSpeckles(on, Options().SpeckleX * doc.pixelsPerMmX,
                        Options().SpeckleY * doc.pixelsPerMmY);
}

// Clears the selection without drawing and puts the document in vector
// selection mode; the views are drawn again when either changed anything.
void enterVectorMode(CFsDoc& document)
{
    const int deselected = document.ClearSelection(0);
    if (!document.vectorMode) {
        document.vectorMode = 1;
        documentFrame().UpdateAllViews(document, 0, nullptr);
    } else if (deselected) {
        documentFrame().UpdateAllViews(document, 0, nullptr);
    }
}

} // namespace

void COpCmdManager::endFilterSelection()
{
    if (!document_.drawableOnly)
        return;
    (void)selectSpeckles(document_, 0); // the flag goes off either way
    document_.drawableOnly = 0;
}

void COpCmdManager::filter()
{
    CFsDoc& doc = document_;
    DocumentFrame& frame = documentFrame();
    if (doc.ClearSelection(0))
        frame.UpdateAllViews(doc, 0, nullptr);
    // One document at a time filters.
    if (!doc.drawableOnly) {
        for (CFsDoc* other : frame.OpenDocuments()) {
            if (!other || other == &doc)
                continue;
            if (!other->vectorMode && other->ClearSelection(0))
                frame.UpdateAllViews(*other, 0, nullptr);
            if (other->drawableOnly) {
                other->drawableOnly = 0;
                (void)selectSpeckles(*other, 0);
            }
        }
    }
    if (!doc.vectorMode) {
        if (!selectSpeckles(doc, doc.drawableOnly ? 0 : 1))
            return;
    }
    doc.drawableOnly = doc.drawableOnly ? 0 : 1;
    if (!doc.drawableOnly)
        return;
    doc.selectAndCut = 0;
    const uint32_t current = CurrentOperation();
    if (current != 0 && current != ID_SELECT_RECT && current != ID_SELECT_POLYGON) {
        documentCursor_ = 0; // the arrow
        frame.RefreshCommandBar(false);
    }
}

int COpCmdManager::start(uint32_t command)
{
    return CreateOperation(command, 0);
}

int COpCmdManager::startVector(uint32_t command)
{
    const int result = start(command);
    if (result == 0)
        return 0;
    enterVectorMode(document_);
    return result;
}

void COpCmdManager::pointMove(uint32_t command)
{
    if (!document_.vectorMode) {
        (void)startVector(ID_MODIFY_POINT_MOVE);
        (void)document_.ClearSelection(0);
    }
    if (start(command) == 0)
        return;
    const CKSelection& selection = document_.selection;
    if (selection.perType[kTypeLine - 1] > 0 && selection.perType[kTypePolyLine - 1] == 0)
        return; // lines alone are what the end-point move works on
    enterVectorMode(document_);
}

bool COpCmdManager::OnManagerCommand(uint32_t command)
{
    for (const CommandHandlerRow& row : handlers_)
        if (row.command == command) {
            row.handle(*this);
            return true;
        }
    if (command == kEndTransient) {
        EndTransientOperation();
    } else if (listed(kSelectionCommands, command) || listed(kCalcCommands, command) ||
               command == ID_MODIFY_WARPING || command == CMD_SELECT_DIMENSIONS ||
               (command >= kFirstSelect && command <= kLastSelect)) {
        (void)start(command);
    } else if (command == ID_EDIT_TRACKER) {
        if (CurrentOperation() == ID_EDIT_TRACKER)
            return true;
        if (start(command) == 0) {
            (void)CreateOperation(CMD_SELECT, 0);
            return true;
        }
        // An empty record marks where the tracker began.
        const int32_t type = document_.vectorMode ? 18 : 11;
        const bool opened = document_.BeginUndoRecord(type, 0, 0);
        document_.EndUndoRecord(opened ? 1 : 0);
        documentFrame().UpdateAllViews(document_, 0, nullptr);
    } else if (command == ID_EDIT_COPY2CLIP) {
        (void)start(command);
        (void)document_.ClearSelection(1);
    } else if (command == ID_EDIT_RS_ERASE) {
        (void)CreateOperation(command, 1);
        if (mainOp_)
            (void)mainOp_->Activate(0);
    } else if (listed(kEntityCommands, command) ||
               (command >= kFirstInput && command <= kLastInput)) {
        (void)startVector(command);
    } else if (command == ID_MODIFY_POINT_MOVE || command == ID_MODIFY_POINT_MOVE_ENT) {
        pointMove(command);
    } else if (command == ID_DISP_ORDER_ENT_FRONT || command == ID_DISP_ORDER_ENT_END) {
        (void)start(command); // it moves the selection as it stands
    } else if (command == ID_EDIT_OCRTEXT) {
        documentFrame().SetLastCommand(command);
        (void)start(command);
        (void)document_.ClearSelection(1);
    } else if (command == ID_MODIFY_STR_AREA) {
        (void)start(command);
        documentFrame().UpdateAllViews(document_, 0, nullptr);
    } else if (command == ID_MODIFY_HORLINE || command == ID_MODIFY_VERTLINE ||
               command == CMD_MODIFY_3POINT) {
        if (start(command) != 0) {
            endFilterSelection();
            (void)document_.ClearSelection(1);
        }
    } else if (command == ID_SELECT_SPECKLE) {
        filter();
    } else if (command == ID_ZOOM_RECT) {
        if (mainCommand_ != ID_ZOOM_RECT && transientCommand_ != ID_ZOOM_RECT)
            (void)CreateOperation(command, 1);
    } else if (isGuideCommand(command)) {
        document_.RootGroup()->constructionShown = 1;
        (void)startVector(command);
    } else if (command == kVectorSelection || command == ID_SELECT_RSMODE) {
        ToggleSelectMode();
    } else if (command == kChangeRadius || listed(kLayerAdd, command)) {
        // Taken, and nothing to do.
    } else if (command == ID_LAYER_MOVE || command == ID_LAYER_COPY) {
        LayerMoveCopy(command);
    } else if (command == ID_LAYER_IMAGE) {
        LayerImage();
    } else if (isAlignCommand(command)) {
        document_.AlignSelected(command);
    } else if (command == ID_EDIT_PROPERTY) {
        (void)OpenPropertySheet(*this);
    } else {
        return false;
    }
    return true;
}

bool COpCmdManager::checkCurrent(uint32_t command) const
{
    return CurrentOperation() == command && command != 0;
}

void COpCmdManager::fallBack(uint32_t command)
{
    if (mainOp_ && mainCommand_ == command)
        (void)CreateOperation(CMD_SELECT, 0);
}

bool COpCmdManager::selectionItem(uint32_t command)
{
    if (!document_.vectorMode)
        return activeLayerHasSelection(document_);
    const CKSelection& selection = document_.selection;
    const auto count = static_cast<int32_t>(selection.indices.size());
    return isMirror(command) ? count - selection.constructionLines > 0 : count > 0;
}

std::optional<DocumentOperations::CommandUpdate> COpCmdManager::OnManagerUpdate(uint32_t command)
{
    for (const CommandHandlerRow& row : handlers_)
        if (row.command == command)
            return row.update ? row.update(*this) : CommandUpdate{true, false};
    const bool vector = document_.vectorMode != 0;
    const bool current = checkCurrent(command);
    CommandUpdate update;
    if (listed(kSelectionCommands, command) || command == ID_EDIT_TRACKER) {
        update = {selectionItem(command), current};
        if (!update.enabled)
            fallBack(command);
    } else if (command == ID_EDIT_COPY2CLIP || listed(kLayerAdd, command)) {
        update = {true, false};
    } else if (command == kVectorSelection) {
        update = {true, vector};
    } else if (command == ID_SELECT_RSMODE) {
        update = {true, !vector};
    } else if (command == ID_SELECT_SPECKLE) {
        update = {true, document_.drawableOnly != 0};
    } else if (command == ID_EDIT_RS_ERASE) {
        update = current ? CommandUpdate{true, true}
                         : CommandUpdate{!vector && activeLayerHasImage(document_), false};
    } else if (listed(kEntityCommands, command) || command == ID_MODIFY_POINT_MOVE ||
               command == ID_MODIFY_POINT_MOVE_ENT) {
        update = {hasEntity(document_), current};
    } else if (command == ID_DISP_ORDER_ENT_FRONT || command == ID_DISP_ORDER_ENT_END) {
        const int front = command == ID_DISP_ORDER_ENT_FRONT ? 1 : 0;
        update = {vector && document_.RootGroup()->CanChangeDrawOrder(front, 1) != 0, current};
    } else if (command == ID_EDIT_OCRTEXT) {
        update = {!vector, false};
    } else if (command == ID_MODIFY_STR_AREA) {
        update = {!vector && activeLayerHasImage(document_), current};
    } else if (command == ID_MODIFY_HORLINE || command == ID_MODIFY_VERTLINE ||
               command == CMD_MODIFY_3POINT) {
        update = {activeLayerHasImage(document_), current};
    } else if (command == kChangeRadius) {
        update = {false, false};
    } else if (command == ID_EDIT_PROPERTY) {
        update = {!document_.selection.indices.empty(), false};
    } else if (command == ID_MODIFY_WARPING) {
        update = {activeLayerHasSelection(document_), current};
        if (!update.enabled)
            fallBack(command);
    } else if (listed(kCalcCommands, command) || command == ID_ZOOM_RECT ||
               (command >= kFirstInput && command <= kLastInput) || isGuideCommand(command)) {
        update = {true, current};
    } else if (command >= kFirstSelect && command <= kLastSelect) {
        const bool enabled = vector ? (command == ID_SELECT_CROSS || command == ID_SELECT_OBJECT) &&
                                          hasEntity(document_)
                                    : activeLayerHasImage(document_);
        update = {enabled, current};
    } else if (command == CMD_SELECT_DIMENSIONS) {
        update = {hasEntity(document_), false};
    } else if (command == ID_LAYER_MOVE || command == ID_LAYER_COPY) {
        update = OnUpdateLayerMoveCopy();
    } else if (command == ID_LAYER_IMAGE) {
        update = OnUpdateLayerImage();
    } else if (isAlignCommand(command)) {
        update = {alignItem(document_), false};
    } else {
        return std::nullopt;
    }
    return update;
}

// The source is cut and erased before the target takes the paste. From
// the cut on, whatever fails, the record ends as a success: it holds the
// source as it was, so Undo gives the raster back. Only a source whose
// state could not be kept is left untouched, with no record.
int COpCmdManager::MoveRasterToLayer(int32_t layer)
{
    CFsDoc& doc = document_;
    const int32_t source = doc.activeLayer;
    if (!doc.HasLayerTable() || layer == source || layer < 0 || layer >= doc.layerCount)
        return 0;
    // A layer without an image would paste into whichever engine layer is
    // current instead.
    if (doc.Layer(layer).engineLayer < 0)
        return 0;
    CKImgLayer& from = doc.Layer(source);
    from.Preamble();
    reditBounds bounds{};
    (void)RasterEdit(REDIT_BOUNDS, &bounds); // always answers
    // The paste's insert point: the left and, one row below the last, the
    // bottom of the selection's pixels.
    gPoint at{bounds.selection.xmin, bounds.selection.ymax + 1};

    DocumentChange change(doc, ID_LAYER_MOVE);
    if (!change.Open(36, UndoParam(layer)))
        return 0;
    CKUndoCmd& record = *doc.UndoManager().Current();
    if (!record.SaveLayerBefore(0)) {
        change.Abandon(); // nothing moved yet
        return 0;
    }
    if (!from.CutSelection()) {
        change.Commit();
        return 0;
    }
    (void)from.SelectWholeImage(1, 1); // nothing left selected is no failure
    (void)record.SaveLayerAfter(0);
    doc.SetActiveLayer(layer, 0);
    (void)record.SaveLayerBefore(1);
    const int pasted = doc.Layer(layer).PasteFileAt(&at, CutWorkFilePath().u16string());
    (void)record.SaveLayerAfter(1);
    change.Commit();
    (void)doc.Layer(layer).SelectWholeImage(1, 1);
    return pasted;
}
