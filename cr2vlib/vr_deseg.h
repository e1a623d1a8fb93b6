// Drawing-mode desegmentation: pieces of one stroke, cut by the vectorizer
// at nodes, crossings and gaps, are found again and given one joined record
// each chain; the pieces stay in the database, marked, as its material.
//
//   VrCadTopoDeseg, VrCadTopoDesegObject   per object, pieces that share
//                                          junctions, right after vectorizing
//   VrCadSpatialDeseg                      once over the database, pieces
//                                          across gaps through the end-point
//                                          quadtree
//   vrCadPromoteFillets (the arrowhead pass is vr_arrow.h's vrCadFindArrowheads)
//                                          post-processing wrappers
//   vrJoinLinePass, vrSetJoinResidualLimit, vrJoinResidualLimit
//   vrBuildLineJoin, vrFindLineContinuation, vrCombineJoinPieces
//   VrJunctionReferences, vrSetJunctionReferences
//                                          a topological pass's junctions'
//                                          references, read once each
//   vrEndsNearLine, vrJoinAngleOk, vrFarFromLine
//                                          line joining and its tests
//   vrPromoteFlatArcs, vrNeighbourLineAngles
//                                          a flat arc between two lines that
//                                          meet it at about a right angle is
//                                          an arc (a fillet)
//   vrSortListByKey, vrCompareKeys         ascending sort of a record list
//
// A line chain grows from a seed line at both ends, one best continuation
// at a time: the candidate must lie ahead of the growing end, keep the
// combined least-squares line within the residual limit, and, the farther
// it reaches relative to its own length, the closer the combined direction
// must stay to the chain's. The joined record (V_JOINED_LINE) takes the
// chain's fit, its two open ends and a copy of the combined sums; each
// piece names it in its first free owner slot and is marked (vr_dir.h).
// Joined records are not referenced by junctions.
//
// Module state: the residual limit (1/256 pixel) of the line joins and the
// junctions' references the continuation search reads through. All
// passes work on the current database through the one iteration of the
// record module and the one locational read; not re-entrant. A fatal error
// unwinds through the passes; per-object work copies, quadtrees and reads
// are put back or freed on the way.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_geom.h"
#include "cr2vlib/vr_param.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

constexpr int VR_JOIN_MAX_PIECES = 100;
// A seed with an end at a blob of this many links is part of a hatch or a
// text blot rather than a line.
constexpr int VR_JOIN_MAX_BLOB_LINKS = 50;

// Gap joins of the spatial passes (join distance above 0). A gap is crossed
// from a free end to a free end, or when it is no wider than
// VR_GAP_JOIN_NARROW_WIDTHS of the chain's stroke (a pin-hole, a junction
// the scan split in two). An end stays free beside a record shorter than
// VR_GAP_JOIN_STUB_WIDTHS of its own stroke (a ragged edge's bump), one
// running within VR_GAP_JOIN_ALONG_COSINE of the chain's direction (a
// stroke alongside), and at a blob of filled ink (a dot a line passes).
constexpr double VR_GAP_JOIN_NARROW_WIDTHS = 2;
constexpr double VR_GAP_JOIN_STUB_WIDTHS = 2;
constexpr double VR_GAP_JOIN_ALONG_COSINE = 0.866; // 30 degrees

// Whether r, at an end of a chain running along d, is another stroke
// meeting it: longer than a ragged edge's bump and across the chain.
bool vrMeetsAcross(const V_record* r, VrDirection d);
// Whether an end at the junction is free for a gap join: no other stroke
// meets it there. `own` tells the records of the chain or the candidate.
template <class Own>
bool vrFreeForGap(const V_record* junction, VrDirection d, Own own)
{
    if (!junction || (V_Get_type(junction) == V_BLOB && junction->blob.fillList))
        return true;
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i)
        if (const V_record* r = V_Get_topo_ref(junction, i); r && !own(r) && vrMeetsAcross(r, d))
            return false;
    return true;
}
// Whether the gap from a chain's end g (free when gFree) to the end n of a
// candidate c, at c's junction `at`, running along d, may be crossed: a
// narrow one always, a wider one only from a free end to a free end.
bool vrGapCrossable(VrPoint g, bool gFree, const V_record* c, const V_record* at, VrPoint n,
                    VrDirection d, uint32_t width);

// Work flags of the type word.
constexpr uint16_t VR_FLAG_MODE1_SEEN = 0x0020;
constexpr uint16_t VR_FLAG_COMBINED = 0x0010;

// One join attempt. `startsFirst[i]` is 1 when piece i's start point faces
// the chain's start.
struct VrLineChain {
    V_record* startRef;
    VrPoint start;
    V_record* endRef;
    VrPoint end;
    uint32_t width; // length-weighted mean of the pieces
    V_fit_result line;
    V_regres sums;
    int32_t count;
    int32_t firstSideCount;
    V_record* pieces[VR_JOIN_MAX_PIECES];
    int startsFirst[VR_JOIN_MAX_PIECES];
};

void VrCadTopoDeseg(VrDatabaseHandle* handle, vrRecogParam* param);
// On the current database, which holds this object alone.
void VrCadTopoDesegObject(V_record* object, vrRecogParam* param);
void VrCadSpatialDeseg(VrDatabaseHandle* handle, vrRecogParam* param);
void vrCadPromoteFillets(VrDatabaseHandle* handle);

void vrSetJoinResidualLimit(int32_t limit);
int32_t vrJoinResidualLimit();

// `distance` 0 is topological; `mode` 1 (contour) leaves chains that run
// only through two-way junctions alone.
void vrJoinLinePass(int startType, uint16_t candidateMask, int32_t distance, int32_t chainFactor,
                    int32_t pieceFactor, int mode);
void vrBuildLineJoin(V_record* seed, VrLineChain* chain, uint16_t candidateMask, int32_t distance);
// The best continuation at the chain's start (`atStart`) or end, or null;
// on success the chain has taken the combined sums and fit, and
// `nearIsStart` is 1 when the piece's start point is the contact end.
V_record* vrFindLineContinuation(VrLineChain* chain, int atStart, uint16_t candidateMask,
                                 int32_t distance, int* nearIsStart);
void vrCombineJoinPieces(VrLineChain* chain);

// The references of the junctions a topological line pass reads, each
// junction's gathered once and kept in its order: what a topological read
// of the junction under the pass's type mask gives (records linked there,
// of the mask's types), less those without fitting sums, with their ends.
// Each line at a junction of a dithered area read all of the junction's
// thousands of references for its continuation, and which one is best
// depends on their order. Valid while no junction's references and no
// record's ends, junctions or type change, which a topological line pass
// never does (its joined records go to no junction).
struct VrJunctionReference {
    V_record* record;
    VrPoint start;
    VrPoint end;
};
class VrJunctionReferences {
public:
    explicit VrJunctionReferences(uint16_t mask) : mask_(mask) {}
    const std::vector<VrJunctionReference>& of(V_record* junction);
    uint16_t mask() const { return mask_; }

private:
    uint16_t mask_;
    std::unordered_map<const V_record*, std::vector<VrJunctionReference>> lists_;
};
// The references topological continuation searches read through, or null
// (the default): they read the junction itself.
void vrSetJunctionReferences(VrJunctionReferences* references);
int vrEndsNearLine(const V_record* record, VrPoint linePoint, VrDirection direction,
                   int32_t distance);
int vrJoinAngleOk(int32_t reach, VrDirection chain, VrDirection combined);
int vrFarFromLine(VrPoint p, const V_fit_result& line, int32_t limit);

void vrPromoteFlatArcs();
// The direction (binary angle) from `junction` to the far end of the line
// linked there at the smallest counter-clockwise angle from the direction
// to `centre`; 0 when no line is linked.
int vrNeighbourLineAngles(const V_record* junction, VrPoint centre, int32_t* angle);

using VrListKey = int32_t (*)(const V_record* record);
using VrKeyCompare = int (*)(int32_t a, int32_t b);
int vrCompareKeys(int32_t a, int32_t b);
// Sorts the list through prev and next, ascending; the new head.
V_record* vrSortListByKey(V_record* head, VrListKey key, VrKeyCompare compare);
