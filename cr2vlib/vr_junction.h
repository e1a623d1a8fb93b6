// Junction processing: turns the vector database into a clean graph once
// per conversion. Link ends move onto the points where the strokes really
// meet, junctions are replaced by new ones at those points, links that
// others end on or cross are split there, crossovers are dissolved and
// moved links are refitted.
//
//   VrProcessJunctions                 driver on a handle (contour mode)
//   keep_heaviest_owner                owner reduction (no alignment promotion)
//   convert_to_extended                whole pixels -> 1/1024 pixel, once
//   process_junctions                  place_junctions, split_lines_at_junctions,
//                                      demotion of degenerate arcs
//   place_junctions                    passes A-D            (vr_junction.cpp)
//   collect_junction_links             per-junction work lists
//   refit_moved_links, refit_line_ends, refit_arc_ends, demote_arc_to_line
//
//   placement rules                                          (vr_junction_place.cpp)
//   new junctions, split markers, replacement, splitting     (vr_junction_split.cpp)
//
// Work state. While the passes run they own bits 0-8 of a link's typeWord
// (VR_J_* below) and its four work bytes: seamSet (byte 0) and pieceType
// (byte 2). A link being split keeps the chain of its split markers, later
// its pieces, in `owner`. The per-junction lists are fixed arrays (32 links,
// 16 other records, 32 landings): a junction that overflows them is not an
// error, it is left to the last pass. One set of lists: not re-entrant.
//
// Units: extended coordinates in 1/1024 pixel, a point in range when both
// lie in 0..VR_COORDINATE_MAX. Tolerances are compared as squared distances.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_geom.h"

#include <cstdint>

// Work flags of a link's typeWord.
constexpr uint16_t VR_J_START_PLACED = 0x01;
constexpr uint16_t VR_J_END_PLACED = 0x02;
constexpr uint16_t VR_J_START_MOVED = 0x04;
constexpr uint16_t VR_J_END_MOVED = 0x08;
constexpr uint16_t VR_J_JOINED = 0x10;
constexpr uint16_t VR_J_LANDED = 0x20;
constexpr uint16_t VR_J_EXCLUDED = 0x40;
constexpr uint16_t VR_J_FIXED = 0x80;
// On a junction: made by junction processing.
constexpr uint16_t VR_J_NEW_JUNCTION = 0x01;

constexpr int VR_J_MAX_LINKS = 32;
constexpr int VR_J_MAX_OTHERS = 16;
constexpr int VR_J_MAX_LANDINGS = 32;
constexpr int VR_J_SPLIT_ERROR = 59;

struct VrLanding {
    VrPoint point;
    V_record* link;
    V_record* target; // null: the entry only records where the end went
};

struct VrJunctionWork {
    V_record* links[VR_J_MAX_LINKS];
    int linkCount;
    V_record* others[VR_J_MAX_OTHERS];
    int otherCount;
    VrLanding landings[VR_J_MAX_LANDINGS];
    int landingCount;
    V_record* newJunctions; // newest first, chained through prev/next, in no list
};

VrJunctionWork& vrJunctionWork();

// Work bytes of an extended link.
inline uint8_t& vrSeamSet(V_record* r)
{
    return r->ext.workBytes[0];
}
inline uint8_t& vrPieceType(V_record* r)
{
    return r->ext.workBytes[2];
}
inline void vrClearWorkBytes(V_record* r)
{
    for (int i = 0; i < 4; ++i)
        r->ext.workBytes[i] = 0;
}

// --- Driver, conversion and refits (vr_junction.cpp) ------------------------

// Owner reduction, conversion and the junction passes on the handle's
// database; once per handle. 1 when it ran, 0 when the handle had been
// processed already.
int VrProcessJunctions(VrDatabaseHandle* handle);
void keep_heaviest_owner();
void convert_to_extended();
void process_junctions();
void place_junctions();
int collect_junction_links(V_record* junction);
void refit_moved_links();
void refit_line_ends(V_record* link);
void refit_arc_ends(V_record* link);
void demote_arc_to_line(V_record* arc);

// Shared helpers of the three files.
int32_t vrLinkLength(const V_record* link); // whole pixels
bool vrInRange(VrPoint p);
VrPoint vrJunctionCentre(const V_record* junction);
// The end of A at J: A's start when its startJunction is J, else its end.
bool vrStartsAt(const V_record* a, const V_record* junction);
VrPoint vrEndAt(const V_record* a, const V_record* junction);
bool vrEndPlaced(const V_record* a, const V_record* junction);
bool vrFixed(const V_record* a);
// Writes A's end at J and sets its placed flag (and the moved flag).
void vrWriteEnd(V_record* a, const V_record* junction, VrPoint p, bool move);
void vrClearPlaced(V_record* a, const V_record* junction);
// Refits one listed link: arcs by refit_arc_ends, all others as lines.
void vrRefitListed(V_record* link);
// V_Change_type with the current object set to the object the iteration
// is in, restored afterwards.
void vrChangeTypeInIteration(V_record* record, int type);
// A new record; never null (an allocation failure unwinds).
V_record* vrNewRecord(int type);

// --- Placement rules (vr_junction_place.cpp) --------------------------------

void settle_end_on_link(V_record* junction, V_record* a);
void meet_two_links(V_record* junction, V_record* a, V_record* b);
void meet_several_links(V_record* junction);
void make_crossing_junctions(V_record* junction);
void gather_at_crossing_junction(V_record* junction);
void extend_fixed_to_crossings(V_record* junction);
void snap_to_landing_points(V_record* junction);
void extend_to_crossings(V_record* junction);
void average_landings(V_record* junction);
void join_crossing_pairs(V_record* junction);
void settle_junction(V_record* junction);
void meet_single_crossing(V_record* junction);
void settle_two_ends(V_record* junction);
void resolve_open_ends(V_record* junction);
// 0 none, else the kind of vrIntersectLinks.
int crossing_of_pair(V_record* junction, V_record* a, V_record* b, VrPoint* point);
bool meeting_point_fixed(V_record* junction, V_record* a, V_record* b, VrPoint* point);
bool meeting_point_on_line(V_record* junction, V_record* a, V_record* b, VrPoint p0, VrDirection d,
                           VrPoint* point);
bool meeting_point_near(V_record* a, V_record* b, VrPoint q, VrPoint* point);
// Tolerances, squared or in 1/1024 pixel.
double end_reach(const V_record* a);
double extension_limit(const V_record* a, const V_record* b);
bool point_near_junction(VrPoint p, const V_record* junction);
void vrLanding(VrPoint p, V_record* a, V_record* target);

// The pairwise crossing step's decision for links A and B crossing at P.
struct VrPairTerms {
    bool pA, pB;     // the end at J is placed
    bool iA, iB;     // P lies within the link's span
    bool nA10, nB10; // the link has not been joined at this junction (no 0x10)
    bool xA, xB;     // the link is not excluded (no 0x40)
    bool LA, LB;     // longer than 20 stroke widths
    bool hB;         // B has landed (0x20)
    bool farB;       // P is farther from B's nearer end than from A's
};
enum class VrPairOutcome { Nothing, Join, BOntoA, AOntoB };
struct VrPairDecision {
    VrPairOutcome outcome;
    bool aPasses, bPasses; // the end moves on from the junction that already holds it
};
VrPairDecision decide_crossing_pair(const VrPairTerms& t);

// --- New junctions and splitting (vr_junction_split.cpp) --------------------

V_record* new_junction(VrPoint point, int references);
V_record* detach_link_end(V_record* junction, V_record* a);
V_record* junction_of_two(VrPoint point, V_record* a, V_record* b);
void add_split_marker(V_record* target, V_record* junction);
void pass_through_junction(V_record* a);
void make_landing_junctions(V_record* junction);
void replace_junction(V_record* junction);
void split_lines_at_junctions();
void re_order_split_line(V_record* parent);
void finish_split_line(V_record* parent);
V_record* replace_line_in_polyline(V_record* parent);
void attach_curve_end(V_record* curve, V_record* tangent);
void merge_junctions_at_mean(V_record* keep, V_record* gone);
// How merges while split lines are finished find the records naming the
// junction that goes: through their index (the default), by walking the
// database, or through the index with each merge's records compared with
// the walk's, for the tests.
enum class VrHolderSearch { Indexed, Walked, Checked };
struct VrHolderCheck {
    int merges = 0;
    int mismatches = 0; // merges whose index found other records than the walk
};
void vrSetJunctionHolderSearch(VrHolderSearch search);
VrHolderCheck vrJunctionHolderCheck(); // since the search was last set
