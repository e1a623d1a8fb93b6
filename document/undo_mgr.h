// The document's undo manager and the base of its records. Every change
// the user can take back runs between BeginRecord (which opens a record of
// a numbered type and keeps the state before) and EndRecord (which keeps
// the state after). Undo steps the current index back, redo forward;
// opening a record after undo steps drops the redo tail.
//
// Vector state is kept as entity copies held by the record; raster state
// as TIFF files (Group 4, one strip) of a layer's whole image or of its
// raster selection, in a folder per minute under the work folder:
//
//   <work>/<yyyymmdd_hhmm>/<prefix>_<M0|M1|S0|S1>_<layer:03d>.tif
//
// The prefix is the creation time with milliseconds followed by the
// process id and a per-process counter, so two records never share a
// name, even when opened within one millisecond or by two programs on
// one work folder. A record's files live exactly as long as the record.
//
// An entity copy held by a record names its layer by the layer's id
// (written into the copy's linkId) and carries -1 as its layer index;
// putting it back finds the layer by that id, so copies survive layer
// reordering.
//
//   UndoParam      the typed parameter of BeginRecord
//   CKUndoMgr      the manager (one per document)
//   CKUndoCmd      the record base and its operations (undo_cmd.h)
//   undo_records.h the record family, one class per type code
//
// Results are 1 for success and 0 for failure. Nothing shows a message.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entities/group/group.h"
#include "raster/edit/img_layer.h"

class CFsDoc;

// The turn command's parameter block (type 4).
struct UndoTurnBlock {
    double angle = 0;                              // radians
    std::array<int32_t, IMG_LAYER_COUNT> turned{}; // 1: the layer was turned
    int32_t paperIndex = -1;                       // before the turn; -1: the page was kept
    int32_t userWidth = 0;                         // mm, before the turn
    int32_t userHeight = 0;
};

// The layer dialog's values before a change (type 59), position by
// position.
struct UndoLayerAttributes {
    std::vector<Guid> ids;
    std::vector<uint8_t> visible;
    std::vector<int32_t> colors;
    std::vector<std::u16string> names;
};

// What a record type takes when it opens: a value (a layer index, an
// entity count, a kind code), entity indices, entities, reals or a block.
// Types that take nothing are opened with the default.
struct UndoParam {
    int32_t value = 0;
    std::vector<int32_t> indices;                // root-group indices (types 26, 27, 53)
    std::vector<const CKRsVt*> entities;         // entities of the root group (47, 50 … 52, 54)
    std::vector<double> values;                  // type 35: count, distance after, step
    const UndoTurnBlock* turn = nullptr;         // type 4
    const UndoLayerAttributes* layers = nullptr; // type 59

    UndoParam() = default;
    // The plain value, as the document services pass it.
    UndoParam(int32_t plain) : value(plain) {} // NOLINT: implicit on purpose
};

class CKUndoCmd;

// Type codes of the records the document's own commands open.
enum UndoRecordType : int32_t {
    UNDO_RESIZE = 1,
    UNDO_INVERT = 2,
    UNDO_TURN = 4,
    UNDO_RTOV = 5,
    UNDO_VTOR = 6,
    UNDO_CUT = 7,
    UNDO_PASTE = 8,
    UNDO_ERASE = 9,
    UNDO_ROTATE = 12,
    UNDO_REVERSE = 13,
    UNDO_CUT_VT = 15,
    UNDO_PASTE_VT = 16,
    UNDO_ERASE_VT = 17,
    UNDO_ROTATE_VT = 19,
    UNDO_REVERSE_VT = 20,
    UNDO_EDGE = 28,
    UNDO_MOVE_TRANS = 40,
    UNDO_COPY_ARRAY = 44,
    UNDO_COPY_ARRAY_VT = 45,
};

class CKUndoMgr {
public:
    CKUndoMgr(CFsDoc& doc, CKRsVtGrp& root);
    ~CKUndoMgr();
    CKUndoMgr(const CKUndoMgr&) = delete;
    CKUndoMgr& operator=(const CKUndoMgr&) = delete;

    // Opens a record of the type and keeps the state before. 0 for an
    // unknown type or when the record could not keep its state; the
    // manager is then as it was (but for an open track record, which is
    // closed either way) and the caller abandons the change.
    [[nodiscard]] int BeginRecord(int32_t type, const UndoParam& param, int32_t count);
    // Keeps the state after the change in the record the last BeginRecord
    // opened; nothing when the change failed or no record is open.
    void EndRecord(int32_t result);
    // Keeps the state after again in the current record, closed or not:
    // a change that went on after the record first closed ends here.
    void RetakeAfter();
    // One step back or forward; 0 with nothing to undo or redo, else the
    // record's own result. A record that could not take its step (out of
    // memory, or refusing) leaves the drawing and the index as they were.
    int Undo();
    int Redo();
    // `index` becomes current; every record after it is deleted.
    void TruncateAfter(int32_t index);
    // The selection escape closes an open track record: its after-state is
    // taken once.
    void CloseTrackRecord();
    // The open turn record learns the page the turn replaced.
    void SetTurnPage(int32_t paperIndex, int32_t userWidth, int32_t userHeight);
    void Clear();

    int32_t CurrentIndex() const { return current_; }
    int32_t RecordCount() const { return static_cast<int32_t>(records_.size()); }
    // Between a successful BeginRecord and its EndRecord.
    bool RecordOpen() const { return open_; }
    CKUndoCmd* Record(int32_t index) const;
    CKUndoCmd* Current() const { return Record(current_); }
    // The third argument of the last BeginRecord.
    int32_t CountArgument() const { return count_; }

    CFsDoc& Document() const { return doc_; }
    CKRsVtGrp& Root() const { return root_; }

    struct PreparedOrder;

private:
    void DeleteFrom(size_t first);
    // The draw-order lists (prepared from the record's), vector mode and
    // active layer a record kept; needs no memory. True when the kept
    // active layer was found.
    bool PutBack(const CKUndoCmd& record, bool after, PreparedOrder& order);
    // The vector mode and active layer alone; true when the layer was found.
    bool PutBackModeAndLayer(const CKUndoCmd& record, bool after);

    CFsDoc& doc_;
    CKRsVtGrp& root_;
    std::vector<std::unique_ptr<CKUndoCmd>> records_;
    // The draw-order lists as the records leave them at the current index
    // (the current record's after side, or its before side when it kept
    // none): a record keeps only the places its edit changed, and the
    // sides of the others follow from these. Known from the first record
    // on.
    std::array<std::vector<EntityId>, CKRsVtGrp::kDrawOrderLists> lists_;
    bool listsKnown_ = false;
    int32_t current_ = -1;
    int32_t count_ = 0;
    bool open_ = false; // BeginRecord opened the current record, EndRecord not yet run
};
