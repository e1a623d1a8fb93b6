// Contour-mode line joining; see vr_map_deseg.h.
#include "cr2vlib/vr_map_deseg.h"

#include "cr2vlib/vr_deseg.h"
#include "cr2vlib/vr_deseg_reset.h"
#include "cr2vlib/vr_deseg_shared.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_loops.h"
#include "cr2vlib/vr_quad.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* kSource = "cr2vlib/source/vrmapds";
constexpr uint16_t kLines = 1u << V_LINE;

void logLogic(long line, int level, const char* message)
{
    LogToolboxError(kSource, line, level, VR_CODE_LOGIC, message, nullptr, 0);
}

// Joined lines that begin and end at one point of one junction go, their
// pieces left as they were. Merging the blobs at a short thick line's ends
// can bring both ends of a joined line to one place (the pieces run out and
// back, or around a hole the ragged edge left); as one line it has no
// length, and the junction passes cannot place it.
void dropJoinedLinesOfNoLength()
{
    std::vector<V_record*> gone;
    vrForEachRecord(1u << V_JOINED_LINE, [&](V_record* joined) {
        int32_t sx, sy, ex, ey;
        V_Get_ends(joined, &sx, &sy, &ex, &ey);
        if (sx == ex && sy == ey && V_Start_junction(joined) == V_End_junction(joined))
            gone.push_back(joined);
    });
    if (gone.empty())
        return;
    vrForEachRecord(kLines, [&](V_record* line) {
        for (const V_record* joined : gone)
            if (V_Line_has_owner(line, joined))
                V_Remove_owner(line, joined);
    });
    for (V_record* joined : gone)
        V_Delete_record(joined);
}

int liveReferences(const V_record* junction)
{
    int n = 0;
    for (int i = 0; i < V_Topo_ref_count(junction); ++i)
        n += V_Get_topo_ref(junction, i) != nullptr;
    return n;
}

// Spurs go: a line from a junction of three or more links to a free end,
// no longer than its stroke is wide. A one-pixel bump of a ragged
// edge thins into such a stub; kept, the junction passes placed the
// junction where the stub and its neighbour met when extended, off the
// stroke, and two short lines ran from there.
void dropSpurs()
{
    struct Spur {
        V_record* line;
        V_record* freeEnd;
        V_record* junction;
    };
    std::vector<Spur> spurs;
    vrForEachRecord(kLines, [&](V_record* line) {
        V_record* s = line->link.startJunction;
        V_record* e = line->link.endJunction;
        if (!s || !e || s == e)
            return;
        int32_t sx, sy, ex, ey;
        V_Get_ends(line, &sx, &sy, &ex, &ey);
        // Widths are in fifths of a pixel.
        if (std::hypot(double(ex) - sx, double(ey) - sy) > line->width / 5.0)
            return;
        for (const bool startFree : {true, false}) {
            V_record* freeEnd = startFree ? s : e;
            V_record* junction = startFree ? e : s;
            if (liveReferences(freeEnd) == 1 && V_Get_type(junction) == V_BLOB &&
                liveReferences(junction) >= 3) {
                spurs.push_back({line, freeEnd, junction});
                return;
            }
        }
    });
    for (const Spur& spur : spurs) {
        // Two spurs of one junction: the second goes only while the
        // junction keeps three links.
        if (liveReferences(spur.junction) < 3)
            continue;
        V_Remove_topo_references(spur.junction, spur.line);
        V_Delete_record(spur.freeEnd);
        V_Delete_record(spur.line);
    }
}

void topoDesegObject(const vrRecogParam* param)
{
    if (param->type != 2) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - VrMapTopoDesegObject: Recognition parameter structure not of MAP type");
        return;
    }
    dropSpurs();
    // Lines only and mode 1: contour lines are not joined through runs of
    // two-way junctions, which the polyline composition strings instead.
    vrSetJoinResidualLimit(256);
    vrJoinLinePass(V_LINE, kLines, 0, 10, 3, 1);
    vrSetJoinResidualLimit(256);
    vrJoinLinePass(V_LINE, kLines, 0, 2, 1, 1);
    V_Clear_work_flags(kLines);
    Merge_adjacent_blobs();
    dropJoinedLinesOfNoLength();
    vrResolveSharedPieces();
}

} // namespace

VrMapNewObjectScope::VrMapNewObjectScope(VrDatabaseHandle* handle)
    : handle_(handle), savedDatabase_(V_Get_current_database()),
      savedObject_(V_Get_current_object()), previousTree_(vrCurrentQuadtree())
{
    V_Set_current_database(handle->objects);
    try {
        fresh_ = V_Create_object(); // at the head of the chain
        handle->objects = fresh_;
        V_Set_current_object(fresh_);
        tree_ = vrBuildMapQuadtree(handle->minX, handle->minY, handle->maxX, handle->maxY);
        vrSetCurrentQuadtree(tree_);
    } catch (...) {
        restore();
        throw;
    }
}

VrMapNewObjectScope::~VrMapNewObjectScope()
{
    restore();
}

void VrMapNewObjectScope::restore()
{
    V_Iterate_end();
    vrCloseLocationalRead();
    vrSetCurrentQuadtree(previousTree_);
    vrQuadtreeFree(tree_);
    if (fresh_ && vrVrObjectEmpty(handle_->objects) && handle_->objects == fresh_ && fresh_->next)
        vrRemoveFirstObject(handle_);
    V_Set_current_database(savedDatabase_ == fresh_ ? handle_->objects : savedDatabase_);
    V_Set_current_object(savedObject_ == fresh_ ? handle_->objects : savedObject_);
}

void VrMapTopoDeseg(VrDatabaseHandle* handle, vrRecogParam* param)
{
    if (param->type != 2) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type");
        return;
    }
    if (handle->contourPasses[VR_MAP_PASS_TOPO_DESEG])
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrMapTopoDeseg: DesegVec set when DesegVec already done");
    handle->contourPasses[VR_MAP_PASS_TOPO_DESEG] = 1;
    for (V_record* object = handle->objects; object; object = object->next) {
        VrObjectScope scope(object);
        topoDesegObject(param);
    }
}

void VrMapSpatialDeseg(VrDatabaseHandle* handle, vrRecogParam* param)
{
    if (param->type != 2) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - VrMapSpatialDeseg: Recognition parameter structure not of MAP type");
        return;
    }
    handle->contourPasses[VR_MAP_PASS_SPATIAL_DESEG] = 1;
    vrResetDesegPerObject(handle);
    if (!handle->objects)
        return;
    VrMapNewObjectScope scope(handle);
    // Residual limit 0: across a gap only a perfect fit, or the second
    // chance of a lone candidate, joins.
    vrSetJoinResidualLimit(0);
    vrJoinLinePass(V_LINE, (1u << V_LINE) | (1u << V_FLAT_ARC), 100, 100, 10, 0);
    V_Clear_work_flags(kLines);
}
