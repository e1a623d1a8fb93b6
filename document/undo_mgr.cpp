// The undo manager: the array of records and the current index, and the
// document helper the undo and redo steps end with.
#include "document/undo_mgr.h"

#include <algorithm>
#include <optional>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/undo_cmd.h"
#include "document/undo_records.h"

namespace {

// Types whose record stays open while the rectangle tracker runs.
bool isTrackRecord(int32_t type)
{
    return type == 11 || type == 18;
}

Guid activeLayerId(const CFsDoc& doc)
{
    if (!doc.HasLayerTable() || doc.activeLayer < 0 || doc.activeLayer >= IMG_LAYER_COUNT)
        return Guid{};
    return doc.Layer(doc.activeLayer).guid;
}

std::vector<std::pair<Guid, int32_t>> blankFlags(const CFsDoc& doc)
{
    std::vector<std::pair<Guid, int32_t>> flags;
    if (!doc.HasLayerTable())
        return flags;
    for (int32_t i = 0; i < doc.layerCount; ++i)
        flags.emplace_back(doc.Layer(i).guid, doc.Layer(i).blank);
    return flags;
}

} // namespace

// The draw-order lists a step ends with and the room to reconcile them,
// made before the step changes anything: putting them in needs no memory.
struct CKUndoMgr::PreparedOrder {
    CKUndoCmd::DrawOrderLists lists;
    std::vector<EntityId> present;
    std::vector<EntityId> listed;
};

namespace {

// At most as many entities as the drawing has now and the record holds.
CKUndoMgr::PreparedOrder prepareOrder(const CKRsVtGrp& root, const CKUndoCmd& record,
                                      const CKUndoCmd::DrawOrderLists& lists)
{
    const size_t most = static_cast<size_t>(root.Count()) +
                        static_cast<size_t>(record.Row(0).Count()) +
                        static_cast<size_t>(record.Row(1).Count()) + record.EntityList().size();
    CKUndoMgr::PreparedOrder order;
    size_t listed = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        order.lists[i].reserve(lists[i].size() + most);
        order.lists[i] = lists[i];
        listed += lists[i].size() + most;
    }
    order.present.reserve(most);
    order.listed.reserve(listed);
    return order;
}

// The kept lists name the drawing as the record saw it; a record that put
// back less (or more) than that leaves ids without entities and entities
// without ids. Ids of entities that are gone go, entities missing from
// their list go to its end in array order, so every entity stays drawn.
// Works in the room the order was prepared with.
void reconcileDrawOrder(CKRsVtGrp& root, CKUndoMgr::PreparedOrder& order)
{
    std::vector<EntityId>& present = order.present;
    present.clear();
    for (int32_t i = 0; i < root.Count(); ++i)
        present.push_back(root.At(i)->id);
    std::sort(present.begin(), present.end());
    std::vector<EntityId>& listed = order.listed;
    listed.clear();
    for (auto& list : root.drawOrder) {
        std::erase_if(list, [&](const EntityId& id) {
            return !std::binary_search(present.begin(), present.end(), id);
        });
        listed.insert(listed.end(), list.begin(), list.end());
    }
    std::sort(listed.begin(), listed.end());
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt& e = *root.At(i);
        const int list = CKRsVtGrp::DrawOrderList(e.GetType());
        if (list >= 0 && !std::binary_search(listed.begin(), listed.end(), e.id))
            root.drawOrder[list].push_back(e.id);
    }
}

void copyDrawOrder(const CKRsVtGrp& root, CKUndoCmd::DrawOrderLists& lists)
{
    for (int i = 0; i < CKRsVtGrp::kDrawOrderLists; ++i)
        lists[static_cast<size_t>(i)] = root.drawOrder[i];
}

} // namespace

CKUndoMgr::CKUndoMgr(CFsDoc& doc, CKRsVtGrp& root) : doc_(doc), root_(root) {}

CKUndoMgr::~CKUndoMgr()
{
    Clear();
}

CKUndoCmd* CKUndoMgr::Record(int32_t index) const
{
    if (index < 0 || index >= RecordCount())
        return nullptr;
    return records_[static_cast<size_t>(index)].get();
}

void CKUndoMgr::DeleteFrom(size_t first)
{
    // Newest first: each destructor deletes the record's files.
    while (records_.size() > first)
        records_.pop_back();
}

int CKUndoMgr::BeginRecord(int32_t type, const UndoParam& param, int32_t count)
{
    count_ = count;
    open_ = false; // a refused record leaves none open for EndRecord
    std::unique_ptr<CKUndoCmd> record = MakeUndoRecord(*this, type, param, count);
    if (!record)
        return 0;

    if (CKUndoCmd* last = Current();
        last && current_ == RecordCount() - 1 && isTrackRecord(last->GetType()) && !last->closed) {
        (void)last->RecordAfter(); // a failed close leaves the state the tracker left
        last->closed = 1;
    }

    record->vectorModeBefore = doc_.vectorMode;
    record->activeLayerBefore = activeLayerId(doc_);
    record->blankBefore = blankFlags(doc_);
    copyDrawOrder(root_, record->drawOrderBefore);
    // A record that cannot keep its state is no step: it goes with its
    // files and the redo tail stays.
    if (!record->RecordBefore(param))
        return 0;

    DeleteFrom(static_cast<size_t>(current_ + 1));
    records_.push_back(std::move(record));
    current_ = RecordCount() - 1;
    open_ = true;
    return 1;
}

void CKUndoMgr::CloseTrackRecord()
{
    CKUndoCmd* last = Current();
    if (!last || current_ != RecordCount() - 1 || !isTrackRecord(last->GetType()) || last->closed)
        return;
    (void)last->RecordAfter(); // a failed close leaves the state the tracker left
    last->closed = 1;
}

void CKUndoMgr::EndRecord(int32_t result)
{
    // Only the record BeginRecord opened, or a track record the tracker is
    // still moving: after a refused BeginRecord the current record is an
    // earlier, closed one.
    CKUndoCmd* record = Current();
    if (record && !open_ &&
        !(current_ == RecordCount() - 1 && isTrackRecord(record->GetType()) && !record->closed))
        record = nullptr;
    open_ = false;
    if (!record || result == 0)
        return;
    if (!record->RecordAfter())
        return;
    copyDrawOrder(root_, record->drawOrderAfter);
    record->vectorModeAfter = doc_.vectorMode;
    record->activeLayerAfter = activeLayerId(doc_);
    record->blankAfter = blankFlags(doc_);
    record->hasAfter = true;
}

void CKUndoMgr::RetakeAfter()
{
    if (!Current())
        return;
    open_ = true;
    EndRecord(1);
}

bool CKUndoMgr::PutBack(const CKUndoCmd& record, bool after, PreparedOrder& order)
{
    for (int i = 0; i < CKRsVtGrp::kDrawOrderLists; ++i)
        root_.drawOrder[i].swap(order.lists[static_cast<size_t>(i)]);
    reconcileDrawOrder(root_, order);
    // A step that traded entities in place changed no list through the
    // group; lists that now read otherwise are an edit its box index must
    // see.
    for (int i = 0; i < CKRsVtGrp::kDrawOrderLists; ++i)
        if (root_.drawOrder[i] != order.lists[static_cast<size_t>(i)]) {
            root_.NoteEdited();
            break;
        }
    doc_.vectorMode = after ? record.vectorModeAfter : record.vectorModeBefore;
    const Guid& wanted = after ? record.activeLayerAfter : record.activeLayerBefore;
    if (!doc_.HasLayerTable())
        return false;
    for (int32_t i = 0; i < doc_.layerCount; ++i) {
        if (doc_.Layer(i).guid == wanted) {
            doc_.activeLayer = i;
            return true;
        }
    }
    return false;
}

namespace {

void putBackBlankFlags(CFsDoc& doc, const std::vector<std::pair<Guid, int32_t>>& flags)
{
    if (!doc.HasLayerTable())
        return;
    for (const auto& [id, blank] : flags)
        for (int32_t i = 0; i < doc.layerCount; ++i)
            if (doc.Layer(i).guid == id) {
                doc.Layer(i).blank = blank;
                break;
            }
}

// Nothing stays selected after a step: no entity (whatever its layer's
// visibility) and no raster selection.
void endStep(CFsDoc& doc, CKRsVtGrp& root)
{
    doc.Operations().RefreshTracker();
    (void)doc.RecountConstructionLines();
    for (int32_t i = 0; i < root.Count(); ++i)
        root.At(i)->AndStatus(~kStatusSelected);
    doc.selection.Empty();
    (void)doc.DropRasterSelections(); // a layer without a selection is no failure here
}

} // namespace

int CKUndoMgr::Undo()
{
    CKUndoCmd* record = Current();
    if (!record)
        return 0;
    open_ = false;
    // What the step needs memory for is made before the record changes
    // anything, and the record's own step is all or nothing: running out
    // of memory, the undo is no step at all rather than half of one that
    // a second undo would repeat.
    PreparedOrder order = prepareOrder(root_, *record, record->drawOrderBefore);
    const int result = record->Undo();
    if (result == CKUndoCmd::kNotDone)
        return 0;
    const bool layerFound = PutBack(*record, false, order);
    // Only a restore that succeeded may call a layer blank again: a blank
    // layer is left out of a saved file.
    if (result)
        putBackBlankFlags(doc_, record->blankBefore);
    --current_;
    if (layerFound)
        documentFrame().RefreshLayerCombo();
    endStep(doc_, root_);
    return result;
}

int CKUndoMgr::Redo()
{
    if (current_ + 1 >= RecordCount())
        return 0;
    open_ = false;
    CKUndoCmd& record = *records_[static_cast<size_t>(current_ + 1)];
    // All or nothing, as Undo.
    std::optional<PreparedOrder> order;
    if (record.hasAfter)
        order = prepareOrder(root_, record, record.drawOrderAfter);
    const int result = record.Redo();
    if (result == CKUndoCmd::kNotDone)
        return 0;
    // A record that never kept its after values leaves order, mode and
    // layer as they are rather than emptying the draw order.
    bool layerFound = false;
    if (order) {
        layerFound = PutBack(record, true, *order);
        if (result)
            putBackBlankFlags(doc_, record.blankAfter);
    }
    ++current_;
    if (layerFound)
        documentFrame().RefreshLayerCombo();
    endStep(doc_, root_);
    return result;
}

void CKUndoMgr::TruncateAfter(int32_t index)
{
    index = std::max<int32_t>(index, -1);
    if (index >= RecordCount())
        index = RecordCount() - 1;
    current_ = index;
    open_ = false;
    DeleteFrom(static_cast<size_t>(index + 1));
}

void CKUndoMgr::Clear()
{
    DeleteFrom(0);
    current_ = -1;
    open_ = false;
}

// ---------------------------------------------------------------------------

int CFsDoc::DropRasterSelections()
{
    if (!HasLayerTable())
        return 0;
    int result = 1;
    for (int32_t i = 0; i < layerCount; ++i) {
        CKImgLayer& layer = Layer(i);
        if (layer.engineLayer < 0) {
            result = 0;
            continue;
        }
        // The bounds query answers for the current engine layer: this one.
        MakeEngineLayerCurrent(i);
        const auto selected = [] {
            reditBounds bounds;
            (void)GetLayerBounds(&bounds); // always answers
            const gExtents& s = bounds.selection;
            return s.xmax - s.xmin != 0 || s.ymax - s.ymin != 0;
        };
        // A stale flag goes too: the engine ends a layer's selection when
        // another layer is made current.
        layer.hasSelection = selected() ? 1 : 0;
        if (!layer.ClearSelection())
            result = 0;
        // The flag as the engine now answers for this layer.
        layer.hasSelection = selected() ? 1 : 0;
    }
    if (activeLayer >= 0 && activeLayer < layerCount)
        MakeEngineLayerCurrent(activeLayer);
    return result;
}
