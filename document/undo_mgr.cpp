// The undo manager: the array of records and the current index, and the
// document helper the undo and redo steps end with.
#include "document/undo_mgr.h"

#include <algorithm>
#include <cstring>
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

using Lists = CKUndoCmd::DrawOrderLists;

// Ids compared a block at a time: the lists of a large drawing are read
// whole at each record, and a block's memcmp runs far ahead of a loop of
// single comparisons.
constexpr size_t kBlock = 512;

bool sameIds(const EntityId* a, const EntityId* b, size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(EntityId)) == 0;
}

// The count of ids a and b share at their start, of the first n.
size_t sharedHead(const EntityId* a, const EntityId* b, size_t n)
{
    size_t head = 0;
    while (head + kBlock <= n && sameIds(a + head, b + head, kBlock))
        head += kBlock;
    while (head < n && a[head] == b[head])
        ++head;
    return head;
}

// The count of ids the n before aEnd and bEnd share at their end.
size_t sharedTail(const EntityId* aEnd, const EntityId* bEnd, size_t n)
{
    size_t tail = 0;
    while (tail + kBlock <= n && sameIds(aEnd - tail - kBlock, bEnd - tail - kBlock, kBlock))
        tail += kBlock;
    while (tail < n && aEnd[-1 - static_cast<std::ptrdiff_t>(tail)] ==
                           bEnd[-1 - static_cast<std::ptrdiff_t>(tail)])
        ++tail;
    return tail;
}

bool drawingHolds(const CKRsVtGrp& root, const Lists& lists)
{
    for (size_t i = 0; i < lists.size(); ++i)
        if (root.drawOrder[i].size() != lists[i].size() ||
            !sameIds(root.drawOrder[i].data(), lists[i].data(), lists[i].size()))
            return false;
    return true;
}

Lists drawingLists(const CKRsVtGrp& root)
{
    Lists lists;
    for (size_t i = 0; i < lists.size(); ++i)
        lists[i] = root.drawOrder[i];
    return lists;
}

// Where the drawing's lists differ from `before`, kept in the record when
// that is at most a quarter of their ids: its steps then put back those
// places alone instead of the whole lists of a large drawing.
void keepOrderChanges(CKUndoCmd& record, const Lists& before, const CKRsVtGrp& root)
{
    size_t changed = 0, total = 0;
    for (size_t i = 0; i < record.orderChanges.size(); ++i) {
        const std::vector<EntityId>& b = before[i];
        const std::vector<EntityId>& a = root.drawOrder[i];
        const size_t shared = std::min(b.size(), a.size());
        const size_t head = sharedHead(b.data(), a.data(), shared);
        const size_t tail = sharedTail(b.data() + b.size(), a.data() + a.size(), shared - head);
        CKUndoCmd::OrderChange& change = record.orderChanges[i];
        change.head = head;
        change.tail = tail;
        change.before.assign(b.begin() + static_cast<std::ptrdiff_t>(head),
                             b.end() - static_cast<std::ptrdiff_t>(tail));
        change.after.assign(a.begin() + static_cast<std::ptrdiff_t>(head),
                            a.end() - static_cast<std::ptrdiff_t>(tail));
        changed += change.before.size() + change.after.size();
        total += b.size() + a.size();
    }
    record.orderChangesKept = changed <= total / 4;
    if (!record.orderChangesKept)
        for (CKUndoCmd::OrderChange& change : record.orderChanges)
            change = {};
}

// Room in `lists` (the record's other side) for its changed places.
void reserveChanges(const CKUndoCmd& record, bool after, Lists& lists)
{
    for (size_t i = 0; i < record.orderChanges.size(); ++i) {
        const CKUndoCmd::OrderChange& change = record.orderChanges[i];
        const size_t from = (after ? change.before : change.after).size();
        const size_t to = (after ? change.after : change.before).size();
        if (to > from)
            lists[i].reserve(lists[i].size() - from + to);
    }
}

// Turns `lists` from the record's other side into its `after` side (or
// before) at the places it changed; needs no memory once reserveChanges
// made the room.
void applyChanges(const CKUndoCmd& record, bool after, Lists& lists)
{
    for (size_t i = 0; i < record.orderChanges.size(); ++i) {
        const CKUndoCmd::OrderChange& change = record.orderChanges[i];
        const std::vector<EntityId>& from = after ? change.before : change.after;
        const std::vector<EntityId>& to = after ? change.after : change.before;
        std::vector<EntityId>& list = lists[i];
        if (list.size() < change.head + from.size())
            continue; // not the other side: the chain of records was broken
        const auto at = list.begin() + static_cast<std::ptrdiff_t>(change.head);
        if (from.size() == to.size())
            std::copy(to.begin(), to.end(), at);
        else
            list.insert(list.erase(at, at + static_cast<std::ptrdiff_t>(from.size())), to.begin(),
                        to.end());
    }
}

// Whether the record's sides come from whole lists it keeps rather than
// from the lists of its neighbour.
bool keepsWholeLists(const CKUndoCmd& record)
{
    return record.listsBefore || record.listsAfter;
}

// The record's `after` side (or before) from `other`, the lists at its
// other side; a record that keeps whole lists needs no `other`.
Lists sideLists(const CKUndoCmd& record, bool after, const Lists& other)
{
    const std::unique_ptr<Lists>& side = after ? record.listsAfter : record.listsBefore;
    if (side)
        return *side;
    const std::unique_ptr<Lists>& opposite = after ? record.listsBefore : record.listsAfter;
    Lists lists = opposite ? *opposite : other;
    // A record without an after side has the same lists on both.
    if (record.hasAfter && record.orderChangesKept)
        applyChanges(record, after, lists);
    return lists;
}

// Whether the drawing's lists read as the record's kept side (after for
// an undo, before for a redo) at the places it changed, comparing those
// places only; makes the room the other side's ids need.
bool orderChangesFit(CKRsVtGrp& root, const CKUndoCmd& record, bool undo)
{
    if (!record.hasAfter || !record.orderChangesKept)
        return false;
    for (size_t i = 0; i < record.orderChanges.size(); ++i) {
        const CKUndoCmd::OrderChange& change = record.orderChanges[i];
        const std::vector<EntityId>& from = undo ? change.after : change.before;
        const std::vector<EntityId>& list = root.drawOrder[i];
        if (list.size() != change.head + from.size() + change.tail ||
            !std::equal(from.begin(), from.end(),
                        list.begin() + static_cast<std::ptrdiff_t>(change.head)))
            return false;
    }
    for (size_t i = 0; i < record.orderChanges.size(); ++i) {
        const CKUndoCmd::OrderChange& change = record.orderChanges[i];
        const size_t from = (undo ? change.after : change.before).size();
        const size_t to = (undo ? change.before : change.after).size();
        root.drawOrder[i].reserve(root.drawOrder[i].size() - from + to);
    }
    return true;
}

// Puts the other side's ids at the changed places (room made); true when
// a list now reads otherwise.
bool putBackOrderChanges(CKRsVtGrp& root, const CKUndoCmd& record, bool undo)
{
    bool changed = false;
    for (size_t i = 0; i < record.orderChanges.size(); ++i) {
        const CKUndoCmd::OrderChange& change = record.orderChanges[i];
        const std::vector<EntityId>& from = undo ? change.after : change.before;
        const std::vector<EntityId>& to = undo ? change.before : change.after;
        std::vector<EntityId>& list = root.drawOrder[i];
        const auto at = list.begin() + static_cast<std::ptrdiff_t>(change.head);
        if (from.size() == to.size()) {
            if (!std::equal(to.begin(), to.end(), at)) {
                std::copy(to.begin(), to.end(), at);
                changed = true;
            }
            continue;
        }
        list.insert(list.erase(at, at + static_cast<std::ptrdiff_t>(from.size())), to.begin(),
                    to.end());
        changed = true;
    }
    return changed;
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
    // The lists as the records left them are this record's before side,
    // read and not copied. Lists changed since (by what kept no record)
    // are copied whole: this record's before side, and the after side of
    // the record before it, which then no longer follows from this one.
    std::optional<Lists> fresh;
    std::unique_ptr<Lists> lastAfter;
    if (!listsKnown_ || !drawingHolds(root_, lists_)) {
        fresh = drawingLists(root_);
        if (listsKnown_ && Current()) {
            record->listsBefore = std::make_unique<Lists>(*fresh);
            if (!Current()->listsAfter)
                lastAfter = std::make_unique<Lists>();
        }
    }
    // A record that cannot keep its state is no step: it goes with its
    // files and the redo tail stays.
    if (!record->RecordBefore(param))
        return 0;

    DeleteFrom(static_cast<size_t>(current_ + 1));
    if (fresh) {
        if (lastAfter) {
            *lastAfter = std::move(lists_);
            Current()->listsAfter = std::move(lastAfter);
        }
        lists_ = std::move(*fresh);
        listsKnown_ = true;
    }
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
    // lists_ holds the record's before side, or its after side when it is
    // taken again.
    if (record->hasAfter) {
        // The record after it began where this one's old after side ends.
        if (current_ + 1 < RecordCount() &&
            !records_[static_cast<size_t>(current_ + 1)]->listsBefore)
            records_[static_cast<size_t>(current_ + 1)]->listsBefore =
                std::make_unique<Lists>(lists_);
        Lists before = sideLists(*record, false, lists_);
        lists_ = std::move(before);
    }
    keepOrderChanges(*record, lists_, root_);
    record->listsAfter.reset();
    if (record->orderChangesKept) {
        reserveChanges(*record, true, lists_);
        applyChanges(*record, true, lists_);
    } else {
        // A change too large for its places: both sides whole.
        if (!record->listsBefore)
            record->listsBefore = std::make_unique<Lists>(std::move(lists_));
        record->listsAfter = std::make_unique<Lists>(drawingLists(root_));
        lists_ = *record->listsAfter;
    }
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
    return PutBackModeAndLayer(record, after);
}

bool CKUndoMgr::PutBackModeAndLayer(const CKUndoCmd& record, bool after)
{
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
// visibility) and no raster selection. A trade in place has deselected
// what was selected and kept the count of construction lines already.
void endStep(CFsDoc& doc, CKRsVtGrp& root, bool inPlace)
{
    doc.Operations().RefreshTracker();
    if (!inPlace) {
        (void)doc.RecountConstructionLines();
        for (int32_t i = 0; i < root.Count(); ++i)
            root.At(i)->AndStatus(~kStatusSelected);
    }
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
    // A step that trades entities in place, of a record whose lists
    // changed at few places, puts back those places alone: its cost
    // follows the edit, not the drawing. The check and the room come
    // first, as the whole lists' do.
    const bool byChanges = record->StepsInPlace(true) && orderChangesFit(root_, *record, true);
    // The lists the step ends with: the kept places changed in the
    // manager's lists, or whole lists made before the step.
    std::optional<Lists> before;
    if (byChanges && !keepsWholeLists(*record))
        reserveChanges(*record, false, lists_);
    else
        before = sideLists(*record, false, lists_);
    std::optional<PreparedOrder> order;
    if (!byChanges)
        order = prepareOrder(root_, *record, *before);
    record->tradedInPlace = false;
    const int result = record->Undo();
    if (result == CKUndoCmd::kNotDone)
        return 0;
    bool layerFound = false;
    const bool inPlace = record->tradedInPlace;
    if (byChanges && inPlace) {
        if (putBackOrderChanges(root_, *record, true))
            root_.NoteEdited();
        layerFound = PutBackModeAndLayer(*record, false);
    } else {
        if (!before) // the step did not trade as it said it would
            before = sideLists(*record, false, lists_);
        if (!order)
            order = prepareOrder(root_, *record, *before);
        layerFound = PutBack(*record, false, *order);
    }
    if (before)
        lists_ = std::move(*before);
    else
        applyChanges(*record, false, lists_);
    // Only a restore that succeeded may call a layer blank again: a blank
    // layer is left out of a saved file.
    if (result)
        putBackBlankFlags(doc_, record->blankBefore);
    --current_;
    if (layerFound)
        documentFrame().RefreshLayerCombo();
    endStep(doc_, root_, inPlace);
    return result;
}

int CKUndoMgr::Redo()
{
    if (current_ + 1 >= RecordCount())
        return 0;
    open_ = false;
    CKUndoCmd& record = *records_[static_cast<size_t>(current_ + 1)];
    // All or nothing, as Undo.
    const bool byChanges = record.StepsInPlace(false) && orderChangesFit(root_, record, false);
    // As Undo; a record without an after side changes no list.
    std::optional<Lists> after;
    if (byChanges && !keepsWholeLists(record))
        reserveChanges(record, true, lists_);
    else if (record.hasAfter || keepsWholeLists(record))
        after = sideLists(record, true, lists_);
    std::optional<PreparedOrder> order;
    if (record.hasAfter && !byChanges)
        order = prepareOrder(root_, record, *after);
    record.tradedInPlace = false;
    const int result = record.Redo();
    if (result == CKUndoCmd::kNotDone)
        return 0;
    // A record that never kept its after values leaves order, mode and
    // layer as they are rather than emptying the draw order.
    bool layerFound = false;
    const bool inPlace = record.tradedInPlace;
    if (record.hasAfter) {
        if (byChanges && inPlace) {
            if (putBackOrderChanges(root_, record, false))
                root_.NoteEdited();
            layerFound = PutBackModeAndLayer(record, true);
        } else {
            if (!after) // the step did not trade as it said it would
                after = sideLists(record, true, lists_);
            if (!order)
                order = prepareOrder(root_, record, *after);
            layerFound = PutBack(record, true, *order);
        }
        if (result)
            putBackBlankFlags(doc_, record.blankAfter);
    }
    if (after)
        lists_ = std::move(*after);
    else if (record.hasAfter)
        applyChanges(record, true, lists_);
    ++current_;
    if (layerFound)
        documentFrame().RefreshLayerCombo();
    endStep(doc_, root_, inPlace);
    return result;
}

void CKUndoMgr::TruncateAfter(int32_t index)
{
    index = std::max<int32_t>(index, -1);
    if (index >= RecordCount())
        index = RecordCount() - 1;
    // The lists follow the index through the records it passes.
    if (listsKnown_) {
        for (; current_ > index; --current_)
            lists_ = sideLists(*records_[static_cast<size_t>(current_)], false, lists_);
        for (; current_ < index; ++current_)
            lists_ = sideLists(*records_[static_cast<size_t>(current_ + 1)], true, lists_);
    }
    current_ = index;
    open_ = false;
    DeleteFrom(static_cast<size_t>(index + 1));
}

void CKUndoMgr::Clear()
{
    DeleteFrom(0);
    current_ = -1;
    open_ = false;
    lists_ = {};
    listsKnown_ = false;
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
