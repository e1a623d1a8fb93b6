// The base of every undo record: the state kept around each record
// (draw-order lists, vector mode, active layer), the raster state files and
// the entity copies, and the operations the record family builds on. The
// file layout and the copy conventions are described in undo_mgr.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/group/group.h"

class CFsDoc;

// Raster state file kinds.
enum UndoFileKind : int {
    UNDO_WHOLE_BEFORE = 0, // "M0"
    UNDO_WHOLE_AFTER = 1,  // "M1"
    UNDO_SEL_BEFORE = 2,   // "S0"
    UNDO_SEL_AFTER = 3,    // "S1"
};

class CKUndoCmd {
public:
    using DrawOrderLists = std::array<std::vector<EntityId>, CKRsVtGrp::kDrawOrderLists>;

    explicit CKUndoCmd(CKUndoMgr& manager);
    // Deletes the record's raster files.
    virtual ~CKUndoCmd();
    CKUndoCmd(const CKUndoCmd&) = delete;
    CKUndoCmd& operator=(const CKUndoCmd&) = delete;

    virtual int32_t GetType() const = 0;
    // Undo and Redo either complete or leave the drawing as it was:
    // running out of memory (std::bad_alloc), or refusing with kNotDone.
    // The manager then counts no step.
    static constexpr int kNotDone = -1;
    [[nodiscard]] virtual int RecordBefore(const UndoParam& /*param*/) { return 1; }
    [[nodiscard]] virtual int RecordAfter() { return 1; }
    [[nodiscard]] virtual int SaveLayerBefore(int /*which*/) { return 1; }
    [[nodiscard]] virtual int SaveLayerAfter(int /*which*/) { return 1; }
    virtual int Undo() = 0;
    virtual int Redo() = 0;
    // Whether the undo (or redo) about to run will trade kept copies for
    // their own entities in place and change no other entity, asked
    // before the step; false when not known.
    virtual bool StepsInPlace(bool /*undo*/) const { return false; }
    virtual void AddCount(int /*n*/) {}
    virtual void SetParams(const void* /*a*/, const void* /*b*/) {}
    virtual void Replay() {}
    virtual int GetKind() const { return 1; }

    // --- Raster state files ----------------------------------------------
    // The file of a kind for a layer (-1: the record's layer); makes the
    // folder when it is missing. Empty when the folder cannot be made.
    std::filesystem::path GetRasterFileName(int kind, int32_t layer);
    // Writes a state file: kinds 0 and 1 the layer's image (an open
    // selection is ended and its pixels stay in the image), 2 and 3 the
    // selected pixels at the image's size (the selection stays open).
    [[nodiscard]] int SaveRasterFile(int kind, int32_t layer);
    // Puts a layer's raster back: `when` 0 from M0 and S0, 1 from M1 and
    // S1, otherwise from `kindIfOther` alone. The whole-image file is
    // checked first: when it is missing or unreadable the layer is not
    // touched and the result is 0 (`touched`, when given, says which). A
    // missing selection file means the layer had no selection.
    [[nodiscard]] int RestoreRasterFiles(int when, int kindIfOther, int32_t layer,
                                         bool* touched = nullptr);
    // Clears the record's layer and restores its before files.
    [[nodiscard]] int ReloadBeforeRaster();
    // This record's files, and the folder when it has become empty.
    int DeleteRasterFiles();
    // Whether a state file is there and reads as a raster file.
    bool HasRasterFile(int kind, int32_t layer);

    // --- Entity copies -----------------------------------------------------
    // Notes the id of the last unselected entity; 1 when there is one.
    int RememberLastEntity();
    [[nodiscard]] int CopySelectionToRow(int row, int markNew);
    // `hints`, when given, holds the array index each id's entity is
    // likely at; an index that holds another id is looked up instead.
    [[nodiscard]] int CopyEntitiesByIdToRow(int row, const std::vector<EntityId>& ids,
                                            int keepSelection,
                                            const std::vector<int32_t>& hints = {});
    [[nodiscard]] int RecopyRowById(int addNew, int keepSelection);
    // Fresh clones of copies on their way back into the drawing, with the
    // room they take already made.
    struct PreparedEntities {
        std::vector<std::unique_ptr<CKRsVt>> entities; // in the order they go in
        std::vector<int32_t> places;                   // array index of each; empty: the end
        bool whole = true; // false: a copy's layer is gone; the ones before it go in
    };
    // Puts fresh clones of the copies into the drawing, each on the layer
    // its copy names; 0 when a copy's layer is gone (copies before it go
    // in). Out of memory it throws std::bad_alloc with the drawing as it
    // was.
    // With `places`, copy i goes back to array index places[i] (lowest
    // first), so a drawing comes back in its own order; else to the end.
    [[nodiscard]] int RestoreEntities(const std::vector<const CKRsVt*>& copies,
                                      const std::vector<int32_t>* places = nullptr)
    {
        return CommitEntities(PrepareEntities(copies, places));
    }
    // RestoreEntities in two steps: every clone and every array slot is
    // made first (std::bad_alloc with nothing changed), then put in, which
    // cannot fail; a record can do its other work in between.
    [[nodiscard]] PreparedEntities PrepareEntities(const std::vector<const CKRsVt*>& copies,
                                                   const std::vector<int32_t>* places) const;
    [[nodiscard]] int CommitEntities(PreparedEntities&& prepared);
    // Takes out of the drawing (and destroys) the entities with the
    // copies' ids; needs no memory.
    int RemoveEntities(const std::vector<const CKRsVt*>& copies);
    // The entities leaving the drawing traded for the prepared ones when
    // these are their own (the same ids, each standing at its place): each
    // takes its entity's slot, so that the box index moves their places
    // rather than indexing the drawing again. False, with nothing changed,
    // for any other trade, which takes them out and puts the others in;
    // out of memory it throws std::bad_alloc with nothing changed.
    [[nodiscard]] bool TradeInPlace(const std::vector<const CKRsVt*>& leaving,
                                    PreparedEntities& coming);
    // Whether TradeInPlace would trade row `in`'s copies, prepared, for
    // the entities of row `out`'s, asked of the copies without cloning.
    bool RowsTradeInPlace(int out, int in) const;
    [[nodiscard]] int RestoreRow(int row)
    {
        return RestoreEntities(RowCopies(row), &rowPlaces_[row & 1]);
    }
    [[nodiscard]] PreparedEntities PrepareRow(int row) const
    {
        return PrepareEntities(RowCopies(row), &rowPlaces_[row & 1]);
    }
    int RemoveRow(int row) { return RemoveEntities(RowCopies(row)); }

    // --- State kept around every record ---------------------------------
    // Where a list's before and after differ: the count of ids both share
    // at its start and at its end, and the ids each holds between them.
    struct OrderChange {
        size_t head = 0;
        size_t tail = 0;
        std::vector<EntityId> before, after;
    };
    // Kept by EndRecord when the changes are small beside the lists: the
    // lists on either side are then those of the record next to it with
    // these places changed (the manager keeps the current ones).
    std::array<OrderChange, CKRsVtGrp::kDrawOrderLists> orderChanges;
    bool orderChangesKept = false;
    // Whole lists, kept only where a side cannot be had from a neighbour:
    // a change too large for the places (both sides), lists changed
    // between two records (the later one's before, the earlier one's
    // after).
    std::unique_ptr<DrawOrderLists> listsBefore;
    std::unique_ptr<DrawOrderLists> listsAfter;
    int32_t vectorModeBefore = 0;
    int32_t vectorModeAfter = 0;
    Guid activeLayerBefore{};
    Guid activeLayerAfter{};
    // Each layer's blank flag by layer id: a restore puts pixels back but
    // does not tell whether the layer is blank again.
    std::vector<std::pair<Guid, int32_t>> blankBefore;
    std::vector<std::pair<Guid, int32_t>> blankAfter;
    int32_t closed = 0;    // set once an open track record is closed
    bool hasAfter = false; // EndRecord kept the after values

    const std::string& FolderStamp() const { return folderStamp_; }
    const std::string& FilePrefix() const { return filePrefix_; }
    int32_t RecordLayer() const { return layer_; }
    const CKRsVtGrp& Row(int row) const { return rows_[row & 1]; }
    const std::vector<std::unique_ptr<CKRsVt>>& EntityList() const { return entityList_; }
    // Set by TradeInPlace when it traded; the manager clears it before a
    // step.
    bool tradedInPlace = false;

protected:
    CFsDoc& Doc() const;
    CKRsVtGrp& Root() const { return manager_.Root(); }
    CKUndoMgr& Manager() const { return manager_; }
    std::vector<const CKRsVt*> RowCopies(int row) const;
    std::vector<const CKRsVt*> ListCopies() const;
    // Appends copies of the last n entities of the drawing to the entity
    // list, in order.
    [[nodiscard]] int KeepLastEntities(int32_t n);
    // A copy of an entity as records keep it: layer by id, index -1.
    std::unique_ptr<CKRsVt> KeptCopy(const CKRsVt& entity) const;
    // Deselects every entity of the drawing and empties the selection
    // record; redraws when asked.
    void DeselectEntities(int redraw);
    // Array indices of the selected entities, ascending.
    std::vector<int32_t> SelectedPlaces() const;
    // Deselects the entities at the places and empties the selection
    // record.
    void DeselectPlaces(const std::vector<int32_t>& places);
    // Redraws every view; a redraw that runs out of memory is left out.
    void Redraw();

    std::vector<std::unique_ptr<CKRsVt>> entityList_;
    CKRsVtGrp rows_[2];
    std::vector<int32_t> rowPlaces_[2]; // array index of each copy's entity when copied
    Guid lastEntity_{};
    int32_t layer_ = 0;

private:
    // Copies of the entities at the places (ascending) into the row.
    int CopyPlacesToRow(int row, const std::vector<int32_t>& places);

    CKUndoMgr& manager_;
    std::string folderStamp_;
    std::string filePrefix_;
};
