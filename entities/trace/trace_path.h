// Boundary pieces and trace paths.
//
// The boundary tracer and the operations built on it (loop selection,
// partial and section erase, offset, hatching, clouds) describe a boundary
// as pieces: a stretch of one entity between two points, or a straight
// connector (entity index −1) that belongs to no entity. A trace path keeps
// the pieces of its loops back to back, the loop sizes and their common box.
//
// Pieces name their entity by group and index, resolved through the path's
// group reference at each use, so a path follows the current group. A path
// never owns the entities its pieces point to.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/dvt2d.h"
#include "geometry/plain_array.h"

class CKRsVt;
class CKRsVtGrp;

struct CMxPtrk {
    static constexpr uint8_t kCut = 0x01;         // the end is inside the entity
    static constexpr uint8_t kHasPoint = 0x10;    // the point is filled in
    static constexpr uint8_t kHasParam = 0x20;    // the parameter is filled in
    static constexpr uint8_t kWholeClosed = 0x01; // in `whole`

    uint8_t reversed = 0; // runs against its entity's own direction
    uint8_t whole = 0;    // the whole of a closed entity; points unused
    uint8_t startFlags = 0;
    uint8_t endFlags = 0;
    tagDVT2D start;
    tagDVT2D end;
    double startParam = 0.0;
    double endParam = 0.0;
    CKRsVtGrp* group = nullptr; // none for a connector
    int32_t entityIndex = -1;   // −1 for a straight connector
    CKRsVt* entity = nullptr;   // stands in for the group's entity; not owned

    bool IsConnector() const { return entityIndex == -1; }
    bool IsWhole() const { return (whole & kWholeClosed) != 0; }
    // `entity` when set, else the group's entity at the index; none when the
    // index is outside the group.
    CKRsVt* Entity() const;
    // A connector's box is that of its two points; an entity piece's box
    // that of the stretch between its ends (GetPieceBox).
    DBox Box() const;
    // Squared distance of p from the piece within the pick tolerance, 1 when
    // measured; the group, when given, stands in for the piece's own.
    // DistanceToPoint reads the whole flag bytes, GetDistance only their
    // bit 0.
    int DistanceToPoint(tagDVT2D p, double tolerance, double& dist2,
                        CKRsVtGrp* const* groupRef) const;
    int GetDistance(tagDVT2D p, double tolerance, double& dist2, CKRsVtGrp* const* groupRef) const;
    // Middle points of the stretch (0, 1 or 4; a spline piece gives the
    // point at its middle parameter).
    int MidPoints(tagDVT2D out[4], CKRsVtGrp* owner) const;
};

class CMxPtrkAr : public CPlainArray<CMxPtrk> {
public:
    // Index of the appended copy.
    int64_t Add(const CMxPtrk& piece);
    // Removes count pieces from first on; std::invalid_argument when the
    // run does not lie inside the array.
    void RemoveAt(int64_t first, int64_t count);
};

class CMxTrackPath {
public:
    CKRsVtGrp** groupRef = nullptr;
    DBox box = DBox::Empty();
    CMxPtrkAr pieces;
    std::vector<uint32_t> loopSizes;

    CMxTrackPath() = default;
    CMxTrackPath(const CMxTrackPath&) = delete;
    CMxTrackPath& operator=(const CMxTrackPath&) = delete;

    int64_t PieceCount() const { return pieces.GetSize(); }

    void RecomputeBox(DBox* out = nullptr);
    void GetPiecesBox(int64_t first, int64_t count, DBox* out) const;
    // First piece of loop k; its size goes to *count.
    int64_t GetLoopRange(int64_t k, int64_t* count) const;
    // Index of the first piece equal to `given`, or −1.
    int64_t FindPiece(const CMxPtrk& given) const;
    // Connectors along the points (n = 2: the rectangle with these corners),
    // closed when the last point is not the first; 0 when n < 2.
    int AddPolygonPieces(int64_t n, const tagDVT2D* points);
    int AddPolygonLoop(int64_t n, const tagDVT2D* points);
    // Appends the other path as one loop; std::invalid_argument for itself.
    int AppendPath(const CMxTrackPath& other);
    // Adds the other path's loop (1) or removes an equal one already here (−1).
    int ToggleLoop(const CMxTrackPath& other);
    // Index of the loop equal to the other path's pieces, or −1.
    int64_t FindLoop(const CMxTrackPath& other) const;
    // Loop sizes are the caller's to mend.
    int RemovePieces(int64_t first, int64_t count, bool recompute);
    int RemoveLastPiece();
    int AddPiece(const CMxPtrk& piece, const DBox* pieceBox = nullptr);
    // Which side of the chain p lies on, judged at the piece nearest to it
    // (through the order array when given, see offset_path.h): +1 right of
    // the direction of travel, −1 left, 0 without a piece or a direction.
    int GetPointSide(tagDVT2D p, int32_t n, const int32_t* order) const;

private:
    CMxPtrk Resolved(const CMxPtrk& piece) const;
};

// One knot of the loop tracer: where travel leaves the link entity for a new
// one. Knots sort by parameter distance first, turning angle second.
struct CKTraceKnot {
    int32_t link = -1;        // entity travelled before; −1 at a start
    int32_t entityIndex = 0;  // entity travelled after
    uint8_t linkReversed = 0; // against the link's own direction
    uint8_t reversed = 0;     // against the new entity's own direction
    uint8_t interior = 0;     // inside the new entity, not at an end
    tagDVT2D point;
    double param = 0.0;
    double distance = 0.0; // along the link from the previous knot
    double turn = 0.0;     // radians, negative for a left turn
};

class CKTraceKnotAr : public CPlainArray<CKTraceKnot> {
public:
    // Left turns (negative or NaN) come first by increasing distance, then
    // the rest by decreasing distance; near-equal distances by turn.
    void InsertKnotSorted(const CKTraceKnot& knot);
};

// Merges m records sorted by x into a crossing list kept sorted by x;
// records of equal x keep their arrival order. Returns m.
int64_t InsertCrossingsSorted(CKVt2DMNAr& list, int64_t m, const tagDVT2DMN* records);

// The tolerances a tracing operation switches while it works.
extern double TraceToleranceSq;    // 1.0 at start
extern double TraceFineTolerance;  // 0.9 at start
extern double TraceSavedTolerance; // 1.0 at start

// Sets the tracing tolerances (0.001) for its lifetime, or with `widest`
// the near-infinite ones of the nearest-piece search, then restores them
// from the saved trace tolerance. Tracing picks with the trace tolerance.
class TraceTolerances {
public:
    explicit TraceTolerances(bool widest = false);
    ~TraceTolerances();
    TraceTolerances(const TraceTolerances&) = delete;
    TraceTolerances& operator=(const TraceTolerances&) = delete;
};
