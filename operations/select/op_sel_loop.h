// Loop picking: the base of the operations that need closed boundaries
// picked out of the vector drawing (partial and section erase, hatching,
// offset). It collects the picked loops in a trace path (path A) and tells
// the subclass each time the set of loops changes.
//
//   VCKOpSelLoop       the picking engine, in five modes:
//                        0 automatic closed loop: a click inside a region
//                          traces the loop around it
//                        1 automatic trace: as 0; a step back takes back
//                          one piece at a time
//                        2 free trace: a start point, then element after
//                          element with an end point each, until the path
//                          (path B) closes
//                        3 point list: the vertices of a polygon
//                        4 polyline and point list: vertices, or a
//                          polyline whose vertices are taken over
//   LoopPointChain     the growable vertex buffer, PointBufferSetAt
//
// Steps: 0 nothing picked in this pick, 1 at least one loop, piece or
// vertex (subclasses may use 2). Free-trace states: 0 waiting for the start
// point, 1 for an element, 2 element highlighted and waiting for the end
// point. A finished pick (option 112) and a mode change keep path A and
// clear the rest; only ResetLoop(1) and a first click of modes 0 and 1
// clear path A.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "entities/group/group.h"
#include "entities/trace/loop_trace.h"
#include "entities/trace/trace_path.h"
#include "operations/operate.h"

// The vertices of modes 3 and 4; in mode 2 entry 0 is the start of the next
// piece and entry 1 the point where the highlighted element was picked.
// `points` is the allocated block, `count` the entries in use.
struct LoopPointChain {
    int32_t count = 0;
    int32_t growth = 256;
    std::vector<tagDVT2D> points;

    void Free()
    {
        count = 0;
        points.clear();
        points.shrink_to_fit();
    }
};

// Stores `point` at `index`; at or beyond the count the count becomes
// index + 1 and the block grows, when needed, to the next multiple of the
// growth step above the index. 1, or 0 when the block cannot grow (the
// buffer is then unchanged).
int PointBufferSetAt(LoopPointChain& buffer, int32_t index, tagDVT2D point);

class VCKOpSelLoop : public VCKOperate {
public:
    // Mouse flag of a typed point: a plain vertex in modes 3 and 4.
    static constexpr uint32_t kTypedPoint = 0x20;
    // The command bar's mode combos and finish button.
    static constexpr int32_t kClosedLoopCombo = 104;
    static constexpr int32_t kTraceCombo = 105;
    static constexpr int32_t kFinishButton = 112;

    VCKOpSelLoop();
    ~VCKOpSelLoop() override;

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    // 104 and 105 change the mode, 112 finishes the pick.
    int OnOptionCommand(int32_t control) override;
    int32_t GetStepPickKind() override;

    // --- What the subclasses decide ------------------------------------------------
    // Non-zero: free-trace paths must close; an open path cannot be finished.
    virtual int RequiresClosedPath() const { return 1; }
    // The preview of the picked paths: path A, then path B.
    virtual void DrawLoopPaths(CKDrawContext& ctx);
    // 1 after every pick that changed the loop set, 0 after a take-back.
    virtual void OnLoopComplete(int /*flag*/) {}
    // Whether an erase piece equal to a stored one replaces it (non-zero)
    // or is ignored (0).
    virtual int ReplacesEqualPiece() const { return 0; }

    // --- For the subclasses --------------------------------------------------------
    // Combo 104, else combo 105, of the command bar mapped onto a mode; 3
    // when neither shows a selection.
    int32_t GetLoopModeFromBar() const;
    // Un-highlights the element, clears path B, the point chain and the
    // last polyline pick, and path A too when `all` is non-zero.
    void ResetLoop(int all);
    // Whether the pick can be finished: 1 yes, 0 no, -1 too few vertices.
    int GetLoopState() const;
    // The free-trace take-back; 0 when there is nothing to take back.
    int UndoLastPick();
    // Every piece of the path in XOR, colour 14.
    void DrawTracedPieces(DeviceContext& dc, const CMxTrackPath& path) const;

    int32_t LoopMode() const { return mode_; }
    int32_t FreeTraceState() const { return freeState_; }
    const CMxTrackPath& Loops() const { return pathA_; }
    const CMxTrackPath& OpenPath() const { return pathB_; }
    const LoopPointChain& Chain() const { return chain_; }
    const CKRsVt* HighlightedElement() const { return highlighted_; }

protected:
    int32_t mode_ = 0;
    int32_t freeState_ = 0;
    CKLoopTracer tracer_;
    CMxTrackPath pathA_;
    CMxTrackPath pathB_;
    LoopPointChain chain_;
    DBox traceBox_ = DBox::Empty();
    CKRsVt* highlighted_ = nullptr;
    int32_t highlightedIndex_ = -1;
    tagDVT2D current_{};
    int32_t lastPolylinePoints_ = 0;
    // The subclasses' working set and their selection candidates (root
    // group indices) with their entities; the base leaves them empty.
    CKRsVtGrp pieceGroup_;
    std::vector<uint32_t> candidates_;
    std::vector<CKRsVt*> candidateEntities_;

private:
    int PointModes01(uint32_t flags, tagDVT2D raw);
    int PointFreeTrace(tagDVT2D raw, tagDVT2D snapped);
    int PointPolygon(uint32_t flags, tagDVT2D raw, tagDVT2D snapped);
    int Finish();
    // Removes the last loop of path A (mode 0's step back); 0 without one.
    int RemoveLastLoop();
    // Appends a vertex, turned to the angle step about the last one when
    // `angleStep`.
    void AppendVertex(tagDVT2D p, bool angleStep);
    void Highlight(CKRsVt& entity, int32_t index);
    void Unhighlight();
    void Deselect(CKRsVt& entity, int32_t index);
    void RedrawElement(const CKRsVt& entity);
    void SetLastPoint(tagDVT2D p);
    int32_t CurrentCommand() const;
};

// Empties a path record: no pieces, no loops, the empty box.
void ClearTrackPath(CMxTrackPath& path);
