// The entity group: the container of a document's vector entities (its
// root group, which also embeds the file header) and of working sets such
// as the paste group.
//
// The group owns its entities (std::unique_ptr in its array) and keeps
// them in insertion order; records are written in that order. At and
// FindById lend an entity without giving it away; AppendEntity takes one,
// RemoveAt and RemoveSelected give theirs back to the caller. Five
// draw-order lists of entity ids decide the drawing order: 0 fills,
// 1 construction lines, 2 other geometry, 3 texts and dimensions, 4 never
// filled. Every entity of the drawing has its id in exactly the list of
// its type.
//
//   AppendEntity, RemoveAt, RemoveSelected, Clear    ownership
//   ReplaceAt                                         an entity traded in place
//   DeepCopy, CloneSelected                           copies for undo and
//                                                     the clipboard
//   AddToDrawOrder, RemoveFromDrawOrder, FindById     ids and draw order
//   UpdateExtent, RefreshAllExtents, Get…Extent       extents
//   WriteGroup, ReadGroup, IsWritableInVersion        the vector section
//   CollectSelection, GroupSelected, GetGroupExtent   selection and grouping
//   MoveSelected … MirrorSelectedAboutLine, TransformSelected
//                                                     transforms of the selection
//   CopySelectedToBuffer, CopySelectedTo, PasteFromBuffer, PasteAt,
//   CopySelectedAtPoints                              cut, copy and paste
//   MoveSelectedInDrawOrder, SetDrawOrder, …          drawing-order commands
//   CollectHitEntities, PickNearestVisible            picking for the operations
//   ConvertPolylines, CopyWithPolylinesConverted      polylines for vector output
//   VectorPasteGroup, ResetVectorPasteGroup           the process-wide paste group
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "entities/group/draw_place_index.h"
#include "entities/rsvt.h"
#include "entities/tm_head.h"

class CKSelection;
class DocumentServices;

// Raised by group operations around bulk extent refreshes; dimensions
// rebuild their parts while it is positive.
extern int32_t DimRebuildDepth;

// Raises DimRebuildDepth for the life of the scope.
struct DimRebuildScope {
    DimRebuildScope() { ++DimRebuildDepth; }
    ~DimRebuildScope() { --DimRebuildDepth; }
    DimRebuildScope(const DimRebuildScope&) = delete;
    DimRebuildScope& operator=(const DimRebuildScope&) = delete;
};

// Area-selection filter of the root group; each criterion applies only
// when its enable flag is set.
struct SelectionFilter {
    std::vector<int32_t> kinds; // type codes folded: 3→2, 7→8, 12…14→11; 999 any group
    std::vector<int32_t> pens;
    std::vector<int32_t> lineTypes;
    std::vector<int32_t> widths;
    std::vector<std::u16string> layerNames;
    std::vector<int32_t> layerIndices;
    int32_t kindEnabled = 0;
    int32_t penEnabled = 0;
    int32_t lineTypeEnabled = 0;
    int32_t widthEnabled = 0;
    int32_t layerEnabled = 0;
    int32_t layerByIndex = 0;
    std::u16string text;
    int32_t value = 0;
};

// The main frame's filter switch: 1 applies the root group's filter to
// the selections that honour it.
extern int32_t SelectionFilterSwitch;

// The width class the selection filter compares: lines, arcs, circles,
// polylines, ellipses, elliptic arcs, fills and splines; −1 for the rest.
int32_t GetEntityStyleIndex(const CKRsVt& entity);

class CKRsVtGrp : public CKRsVt {
public:
    static constexpr int kDrawOrderLists = 5;

    CKTmHead header;
    DBox extent = DBox::Zero();
    int32_t constructionCount = 0;
    int32_t sourcePage[2] = {0, 0};
    int32_t constructionShown = 1;
    SelectionFilter filter;
    std::vector<EntityId> drawOrder[kDrawOrderLists];
    int32_t countAtLastWrite = 0;

    CKRsVtGrp() = default;
    CKRsVtGrp(const CKRsVtGrp&) = delete;
    CKRsVtGrp& operator=(const CKRsVtGrp&) = delete;
    ~CKRsVtGrp() override;

    // The document the group belongs to; null for a working set (the paste
    // group, copies for undo and the clipboard). A document gives its root
    // group itself; a group taken in as a member takes its holder's.
    DocumentServices* Document() const { return document_; }
    void SetDocument(DocumentServices* document);

    int32_t Count() const { return static_cast<int32_t>(entities_.size()); }
    CKRsVt* At(int32_t i) const { return entities_[static_cast<size_t>(i)].get(); }
    size_t Capacity() const { return entities_.capacity(); }
    // Room for `more` entities beyond the count, so that as many
    // AppendEntity (without a draw-order place) or InsertEntity calls
    // cannot fail; false when the array could not grow.
    [[nodiscard]] bool ReserveMore(size_t more) { return Reserve(entities_.size() + more); }

    // Destroys every entity; the draw-order lists are left to the caller.
    void Clear();
    // Takes the entity; a zero id, or placeInDrawOrder, gives it a fresh id,
    // and placeInDrawOrder puts it last in its list. Returns the new count,
    // or 0 when the array could not grow (the entity is then destroyed).
    [[nodiscard]] int32_t AppendEntity(std::unique_ptr<CKRsVt> entity, int placeInDrawOrder);
    // Takes the entity at `index` (the end when beyond it), keeping its id
    // unless it is zero; the draw-order lists are the caller's. Returns the
    // new count, or 0 when the array could not grow.
    [[nodiscard]] int32_t InsertEntity(int32_t index, std::unique_ptr<CKRsVt> entity);
    // Takes the entity out of the array and hands it to the caller; its
    // draw-order place stays. None for an index out of range.
    [[nodiscard]] std::unique_ptr<CKRsVt> RemoveAt(int32_t index);
    // Puts the entity at `index` in place of the one there, which it hands
    // back, keeping its id unless it is zero; the draw-order lists are the
    // caller's. One of the same id and draw-order list takes over the
    // other's place in the box index, as NoteEdited(index) moves it; any
    // other is an edit of the group. An index out of range hands the
    // entity itself back.
    [[nodiscard]] std::unique_ptr<CKRsVt> ReplaceAt(int32_t index, std::unique_ptr<CKRsVt> entity);
    // Takes every selected entity out of the array and its draw-order list
    // and hands them to the caller in array order; empties the selection
    // record.
    [[nodiscard]] std::vector<std::unique_ptr<CKRsVt>> RemoveSelected(CKSelection& selection);
    void AddToDrawOrder(const CKRsVt* entity);
    void RemoveFromDrawOrder(const CKRsVt* entity);
    CKRsVt* FindById(const EntityId& wanted) const;
    // Whether a member (not one of a nested group) is a fill; looked for
    // once after every change of the array, which only the group's own
    // operations make.
    bool HoldsFill() const;

    int32_t GetType() const override { return kTypeGroup; }
    int32_t GetFileSize() const override;
    // A group inside another is written whole: its status word marked as
    // followed by a body, then its own vector section (WriteGroup) for the
    // same stamp. A status word without the mark, as files from before
    // hold it, reads as an empty group.
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    // 0 when the cached extent is empty in both directions.
    int GetBoundingBox(DBox& box) const override;
    // Draws in draw order, lists 0 to 4, culling against the view. A full
    // redraw refreshes every extent, each before its entity is drawn, once
    // per frame inside a DrawFrameScope. A culled frame visits only the places its window's
    // cells hold (DrawPlaceIndex), in the same order.
    int Draw(CKDrawContext& ctx) override;
    // A member changed in place by other means than the group's own
    // operations (its fields, its transforms, MoveGrip): the box index is
    // rebuilt before the next culled frame. The group's operations and any
    // change to the draw-order lists are noticed without it.
    void NoteEdited() { ++edits_; }
    // The same for one member, by its array index: only its place in the
    // box index moves (a million places take some 100 ms to index again).
    void NoteEdited(int32_t at);
    // The entity of every draw-order place whose box can touch the window
    // (the cull test of a culled frame), in draw order, lists 0 to 4.
    void FindInWindow(const DBox& window, std::vector<CKRsVt*>& out);
    // Builds of the box index so far: an edit that names its members, and
    // its undo and redo, cost none.
    uint64_t DrawIndexBuilds() const { return drawIndexBuilds_; }
    // Array indices, ascending, of the members a snap looking within
    // `window` may take: those whose box, key points or vertices can lie
    // in it, and those whose reach no box holds (construction lines,
    // dimensions, nested groups). Built on first use after an edit, as
    // the draw index is. False, with nothing found, for a window the grid
    // cannot answer: the caller then asks every member.
    [[nodiscard]] bool SnapPlacesNear(const DBox& window, std::vector<int32_t>& out) const;
    // Renders in array order with the caller's colours (rasterizing paths).
    int DrawAll(CKDrawContext& ctx, int selectedOnly, int textPass, int layerFilter);

    // Picking over the entities in array order, shown ones only, as the
    // active document's layer table says; the first of equally near
    // entities wins. DistanceTo gives the index of the nearest entity as
    // its part. All report nothing without an active document.
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    int NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                        double& dist2) const override;
    // NearestPoint over some members: 0 every shown entity and every
    // construction line, 1 no construction lines, 2 construction lines
    // only (construction lines here whatever their layer). The entity
    // output is null when nothing was found.
    int NearestMemberPoint(tagDVT2D p, int members, const CKRsVt*& entity, tagDVT2D& nearest,
                           double& dist2) const;

    // Selecting. Toggle 0 adds, otherwise each entity hit flips. An entity
    // that changes takes its whole group with it; the record (may be null)
    // follows every bit changed. Only shown entities are candidates; each
    // returns 1 when any entity changed.
    int SelectAtPoint(tagDVT2D p, double tolerance, int toggle, CKSelection* record);
    // Entities whose box (the whole group's box for grouped ones) lies
    // inside the rectangle of the two corners, edges included.
    int SelectInRect(tagDVT2D p1, tagDVT2D p2, int toggle, CKSelection* record);
    int SelectCrossingSegment(tagDVT2D p, tagDVT2D q, int toggle, CKSelection* record,
                              int forceFilter);
    // Texts only, and groups made only of texts; the filter is not asked.
    int SelectTextInRect(tagDVT2D p1, tagDVT2D p2, int toggle, CKSelection* record);
    // Ungrouped non-text entities no larger than the speckle size.
    int SelectSpecklesInRect(tagDVT2D p1, tagDVT2D p2, int toggle, CKSelection* record);
    // Both rebuild the record from scratch; 0 for an empty group.
    int SelectAll(int deselect, CKSelection* record);
    int SelectAllSpeckles(CKSelection* record);
    // Rebuilds the selection with every shown entity that is neither a
    // text nor part of a group; 0 for an empty group.
    int SelectAllDrawable(CKSelection* record);
    void DeselectConstructionLines(CKSelection* record);
    // Adds the pen sketches the segment crosses, whatever the filter says.
    int SelectPenSketchCrossing(tagDVT2D p, tagDVT2D q, CKSelection* record);
    // This group's filter against the entity: 1 when every enabled
    // criterion holds.
    int PassesSelectionFilter(const CKRsVt& entity) const;
    // Line type and width class of the selected entities that have them,
    // in array order, at most `count` pairs; count becomes the number written.
    void GetSelectedLineAttrs(int32_t& count, int32_t* lineTypes, int32_t* widthClasses) const;
    void SetSelectedLineAttr(int32_t lineType, int32_t widthClass, int which);

    // The inside test of a traced boundary whose pieces are the group's
    // first n entities, joined end to start: 1 inside or on a crossing.
    int IsPointInsideGroup(tagDVT2D p, int32_t n) const;

    void UpdateExtent();
    void RefreshAllExtents();
    int GetSelectedExtent(DBox* box);
    int GetSelectedBoundingBox(DBox& box);
    // A negative index k stands for index −k − 1.
    int GetIndicesBoundingBox(int32_t n, const int32_t* indices, DBox& box);

    // The vector section of the document file for the header's stamp.
    [[nodiscard]] int WriteGroup(ByteStream& file);
    // Reads into this group; on failure (0) the group is as it was.
    [[nodiscard]] int ReadGroup(ByteStream& file);
    int IsWritableInVersion(const CKRsVt* entity) const;

    // A copy that shares nothing with this group: every entity cloned with
    // its id, nested groups copied alike, the draw-order lists, header,
    // extent, filter and counts. Measured-parameter marks, transient and
    // without a copy, are left out together with their draw-order places.
    [[nodiscard]] std::unique_ptr<CKRsVtGrp> DeepCopy() const;
    // Copies of the selected entities in array order, as DeepCopy makes
    // them.
    [[nodiscard]] std::vector<std::unique_ptr<CKRsVt>> CloneSelected() const;

    void CollectSelection(CKSelection& selection) const;
    int GroupSelected(CKSelection& selection);
    int GetGroupExtent(int32_t index, DBox& box, int32_t& last) const;

    // Draw-order list of a type code, -1 for none (the group itself).
    static int DrawOrderList(int32_t type);

    // --- Editing the selection ---------------------------------------
    // Callers record undo, redraw and mark the document modified.

    // Each applies the entity transform to the selected entities in array
    // order and returns 1.
    int MoveSelected(double dx, double dy);
    int ScaleSelected(tagDVT2D base, double factor);
    int RotateSelected(tagDVT2D centre, double angle);
    int MirrorSelectedAboutLine(tagDVT2D b, double c, double s);
    // Moves by T − B, scales about T unless f is exactly 1, then rotates
    // about R by a; 0 as soon as a step fails.
    int TransformSelected(tagDVT2D b, tagDVT2D t, tagDVT2D r, double a, double f);

    // Cut: the selected entities themselves move, in drawing order and
    // with fresh ids, into the paste group, which is emptied first and
    // takes `page` (width, height in whole mm) as its source page. Their
    // old ids stay in this group's draw-order lists for the caller to
    // remove. Returns 1.
    int CopySelectedToBuffer(const int32_t page[2], CKSelection& selection);
    // Clones of the selected entities, in drawing order, into an emptied
    // destination. Returns 1.
    int CopySelectedTo(const int32_t page[2], CKRsVtGrp& destination, int placeInDrawOrder);
    // Appends clones of the paste group's entities, placed for the target
    // page (null: as they are), and makes the selection record name just
    // them. Returns 1.
    int PasteFromBuffer(const int32_t* targetPage, CKSelection& selection, double offset);
    // PasteFromBuffer giving every pasted entity the layer and pen.
    int PasteAt(const int32_t* targetPage, CKSelection& selection, double offset, int32_t layer,
                int32_t pen);
    // Clones of the selected entities into the paste group for an array
    // of c columns and r rows, dx apart to the right and dy apart upwards
    // on the screen; the selection itself is cell (0, 0). Returns 1.
    int CopySelectedAtPoints(const int32_t page[2], tagDVT2D base, int32_t c, int32_t r, double dx,
                             double dy);

    // Drawing order. Ids of a list whose entities are selected, in list
    // order.
    void CollectSelectedInDrawList(int list, std::vector<EntityId>& ids) const;
    // Positions within the list of its selected entities, ascending; none
    // for the construction-line list and lists from 4 on.
    int32_t CollectSelectedPositions(int list, std::vector<int32_t>& positions) const;
    // The selected entities of every list but the construction lines go,
    // in their order, to the end of their list (toFront) or its start,
    // and lose their selected bit; the record is the caller's. Returns 1.
    int MoveSelectedInDrawOrder(int toFront);
    // Puts the ids right after (or before) the anchor in the list. 0, with
    // the list untouched, when the anchor is not there once the moved ids
    // are taken out; ids that name no entity of that list are ignored.
    int SetDrawOrder(int list, const EntityId& anchor, const std::vector<EntityId>& ids, int after);
    int SetDrawOrderOfEntity(const CKRsVt& anchor, const std::vector<EntityId>& ids, int after);
    // Whether bringing to front (or sending to back) would change anything
    // among fills, geometry and texts; strict asks for lists of 3 or more.
    int CanChangeDrawOrder(int toFront, int strict) const;
    // Index within ids of the one drawn last; -1 for none.
    int32_t FindTopmostInIdList(const std::vector<EntityId>& ids) const;

    // Picking, each within the caller's pick tolerance (mm). Appends every
    // unselected entity the point hits and returns the index in `out` of
    // the best: nearest, then smallest, then not a construction line.
    int32_t CollectHitEntities(tagDVT2D p, double tolerance, std::vector<CKRsVt*>& out) const;
    // The same on the active document's root group into emptied arrays,
    // with each hit's index in that group; 0 and nothing without an
    // active document.
    static int32_t CollectHitEntitiesIndexed(tagDVT2D p, double tolerance,
                                             std::vector<CKRsVt*>& out,
                                             std::vector<int32_t>& indices);
    // The entity on a visible layer nearest to the point, of kind 0 lines
    // and construction lines, 1 arcs and circles, else any, when it lies
    // within the pick tolerance. 1 with it, 0 with none.
    int PickNearestVisible(tagDVT2D p, double tolerance, CKRsVt*& out, int kind) const;

    // --- Snapping to midpoints -------------------------------------------
    // With the midpoint bit (0x20) in the mask: the midpoint of the line or
    // arc nearest p within the aperture of this pick tolerance, or the
    // nearest quadrant point of such a circle, replaces `snapped` when
    // snapped is p itself or lies farther from p. 0x20 when it did, else 0
    // (also for the other kinds and without a layer table). Construction
    // lines never take part. Lives in group_snap.cpp.
    int SnapToMidpoint(uint32_t mask, tagDVT2D p, tagDVT2D& snapped, const uint8_t* layers,
                       double pickTolerance) const;

    // Vector output. Mode 2 turns every polyline into lines, mode m ≥ 3
    // into open polylines of at most m vertices; the new entities keep
    // line type, width class, layer and pen only and go to the end of the
    // drawing order. 0 for modes below 2 (nothing done), else 1.
    int ConvertPolylines(int mode);
    // ConvertPolylines on a DeepCopy, for writing: this group stays as it
    // is.
    [[nodiscard]] std::unique_ptr<CKRsVtGrp> CopyWithPolylinesConverted(int mode) const;

private:
    friend class DrawFrameScope;

    DocumentServices* document_ = nullptr;

    // Grows the array in steps of 1024 pointers; false when that fails.
    [[nodiscard]] bool Reserve(size_t count);

    class ListedFinder;
    // Builds the place index, or moves the places of the members noted
    // edited since, unless it is current: at the edit count, from lists of
    // the group's lengths.
    void UpdateDrawIndex();
    void BuildDrawIndex();
    [[nodiscard]] bool MoveEditedPlaces();
    // The places that may touch the window into foundPlaces_, from an index
    // brought up to date; false when the index cannot answer the window.
    [[nodiscard]] bool FindPlaces(const DBox& window);
    // Whether each found place's list still names its entity at its
    // position.
    [[nodiscard]] bool FoundPlacesListed() const;
    // Draws the places of a culled frame through the index; false when
    // the index cannot answer the window, with nothing drawn.
    bool DrawThroughIndex(CKDrawContext& ctx, bool outermost, bool visitList1);
    // A full redraw's refresh of the extents, spread over its walk:
    // RefreshExtent refreshes a member once, FinishExtentRefresh those the
    // walk did not reach.
    void BeginExtentRefresh();
    void RefreshExtent(int32_t at);
    void FinishExtentRefresh();
    std::vector<uint64_t> refreshed_; // a bit per member, while refreshing
    // Clears the drawn flag of every place of a list the pass visits and
    // notes the places of list 1 it leaves with the flag set.
    void SweepDrawnFlags(bool visitList1);

    std::vector<std::unique_ptr<CKRsVt>> entities_;
    uint64_t edits_ = 0; // the group's own changes
    DrawPlaceIndex drawIndex_;
    bool drawIndexBuilt_ = false;
    uint64_t drawIndexEdits_ = 0;
    uint64_t drawIndexBuilds_ = 0;
    size_t drawIndexListSizes_[kDrawOrderLists] = {};
    // The place of each member, kNoPlace or kManyPlaces (a damaged list
    // names it twice).
    static constexpr uint32_t kNoPlace = UINT32_MAX, kManyPlaces = UINT32_MAX - 1;
    std::vector<uint32_t> placeOf_;
    // The members noted edited by index, one for each edit from the count
    // editedFrom_ on.
    std::vector<int32_t> editedMembers_;
    uint64_t editedFrom_ = 0;
    // Array indices of the listed entities whose drawn flag is 1, while
    // drawnMarksValid_; an indexed pass clears those it does not reach.
    struct DrawnMark {
        int32_t at;
        int32_t list;
    };
    std::vector<DrawnMark> drawnMarks_;
    bool drawnMarksValid_ = false;
    std::vector<uint32_t> foundPlaces_; // scratch of the indexed pass
    // Every member's reach in array order, for the snaps; mutable as a
    // cache the const snaps build.
    void BuildSnapIndex() const;
    mutable DrawPlaceIndex snapIndex_;
    mutable bool snapIndexBuilt_ = false;
    mutable uint64_t snapIndexEdits_ = 0;
    mutable size_t snapIndexCount_ = 0;
    mutable std::vector<uint32_t> snapFound_;
    // Set by DrawFrameScope: inFrame_ while one frame's passes run,
    // extentsFresh_ once its first full redraw has refreshed the extents.
    bool inFrame_ = false;
    bool extentsFresh_ = false;
    // Set by a DrawFrameScope whose selected pass follows its unselected
    // one: an unculled pass 0 notes the selected places for pass 1 and
    // leaves every flag cleared (pass 1 clears them anyway), so that pass
    // 1 visits those places only instead of every entity again.
    bool selectedPassFollows_ = false;
    struct SelectedPlaces {
        bool valid = false;
        bool visitList1 = false;
        uint64_t edits = 0;
        std::vector<DrawnMark> places; // in draw order
    };
    SelectedPlaces selectedPlaces_;
    // HoldsFill's answer and the edit count it was found at.
    mutable bool fillKnown_ = false;
    mutable bool holdsFill_ = false;
    mutable uint64_t fillEdits_ = 0;
};

// One frame of a group drawn in several passes with nothing moved between
// them (the document's unselected and selected passes): a full redraw
// refreshes the extents in the first pass only. The mark ends with the
// scope, so the next frame refreshes again.
class DrawFrameScope {
public:
    // selectedPassFollows: the frame draws pass 0 and then pass 1.
    explicit DrawFrameScope(CKRsVtGrp& group, bool selectedPassFollows = false)
        : group_(group), savedInFrame_(group.inFrame_), savedFresh_(group.extentsFresh_),
          savedFollows_(group.selectedPassFollows_)
    {
        group_.inFrame_ = true;
        group_.extentsFresh_ = false;
        group_.selectedPassFollows_ = selectedPassFollows;
        group_.selectedPlaces_.valid = false;
    }
    ~DrawFrameScope()
    {
        group_.inFrame_ = savedInFrame_;
        group_.extentsFresh_ = savedFresh_;
        group_.selectedPassFollows_ = savedFollows_;
        group_.selectedPlaces_.valid = false;
    }
    DrawFrameScope(const DrawFrameScope&) = delete;
    DrawFrameScope& operator=(const DrawFrameScope&) = delete;

private:
    CKRsVtGrp& group_;
    bool savedInFrame_, savedFresh_, savedFollows_;
};

// The process-wide paste group: the entities last cut or copied with their
// drawing order, their extent and, as source page size, the page they came
// from. It keeps them until the next cut or copy; pasting clones from it,
// so one cut pastes many times, into any document. It is made on first use
// and lives until exit or until ResetVectorPasteGroup destroys it (tests
// start from an empty one that way).
CKRsVtGrp& VectorPasteGroup();
void ResetVectorPasteGroup();

// Where a paste lands: a translation, then a scale about the origin.
struct PastePlacement {
    bool translate = false;
    double dx = 0;
    double dy = 0;
    bool scale = false;
    double factor = 1;
};
// Same page size: shift by the offset where the page leaves room. Another
// page size: a drawing that runs past the page is centred on it, or when
// larger moved to the origin and shrunk to fit. No target page: as it was.
PastePlacement PlacementOnPage(const int32_t* targetPage, const int32_t sourcePage[2],
                               const DBox& extent, double offset);
