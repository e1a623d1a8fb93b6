// Drawing-mode conversion entry points; see r2v_entry.h.
#include "r2vtool/r2v_entry.h"

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_geom.h"
#include "cr2vlib/vr_junction.h"
#include "cr2vlib/vr_param.h"
#include "r2vtool/r2v_dots.h"
#include "r2vtool/r2v_ink_guard.h"
#include "r2vtool/r2v_join.h"
#include "r2vtool/r2v_pieces.h"
#include "r2vtool/r2v_promote.h"
#include "r2vtool/r2v_recentre.h"
#include "r2vtool/r2v_snap.h"
#include "raster/picture/rast_image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Holds the receiver for progress from one conversion to the next; while it is null, report and
// progressAdapter do nothing.
VrPercentProgress gProgress = nullptr;
// The adapter's last report; kept from one conversion to the next.
int32_t gLastPercent = INT32_MAX;

R2vPassObserver gObserver = nullptr;
// Set just around vrCadPostProcess, because its progress callback is given a percent and no
// handle, while the observer wants both.
VrDatabaseHandle* gObserved = nullptr; // the handle the post-processing works on

void report(int32_t percent)
{
    if (gProgress)
        gProgress(percent);
}

void observe(const char* pass, VrDatabaseHandle* handle)
{
    if (gObserver)
        gObserver(pass, handle);
}

// The post-processing reports once after each of its passes; the percent
// tells which one ended.
void postProcessProgress(int32_t percent)
{
    report(percent);
    // The percent is the only sign of which pass ended, so these numbers must match what
    // vrCadPostProcess reports; an unlisted one, say 96, is observed under the general name.
    const char* pass = percent == 91   ? "small loops"
                       : percent == 93 ? "desegmentation"
                       : percent == 94 ? "fillets"
                       : percent == 95 ? "arrowheads"
                       : percent == 97 ? "spatial desegmentation"
                                       : "post-processing";
    observe(pass, gObserved);
}

// The driver's work, 0 .. 90 percent.
void progressAdapter(double done, double total)
{
    // A total of 0 would make the quotient infinite or not a number, and converting that to an
    // integer is undefined.
    if (!gProgress || total == 0)
        return;
    // Truncated, not rounded: 45 done of 60 gives 67.5, reported as 67. The rest up to 100 is left
    // to the post-processing and the read-out.
    const auto percent = static_cast<int32_t>(done * 90 / total);
    if (percent == gLastPercent)
        return;
    gProgress(percent);
    gLastPercent = percent;
}

// The factor that brings a record's coordinates to 1/1024 pixel. An extended record holds them in
// that unit already; another holds whole pixels, so an x of 3 becomes 3072.
int32_t scaleOf(const V_record* r)
{
    return V_Is_extended(r) ? 1 : 1024;
}

// A replaced record stays in the database and is told apart by its mark alone. The read-out must
// ask this before it reads snapMark as the dashed flag, or a replaced record would go out as a
// dashed one.
bool reported(const V_record* r)
{
    return r->snapMark != R2V_SNAP_REPLACED;
}

// Runs a whole conversion on either a picture or grabbed objects; the entry points pass null for
// the other, and a null picture selects the objects' way. The objects are used up whatever the
// outcome: the driver takes them over, or they are freed here. The picture stays the caller's.
int convert(R2vResultCallback callback, const R2vConvertOptions& options, double dpi,
            VrGrabbedObjects* objects, TPicture* picture)
{
    vrRecogParam* param = nullptr;
    try {
        param = vrCreateVrRecogParam(1);
    } catch (const VrFatalError&) {
        // Logged; no parameters means no memory, answered below.
    }
    if (!param) {
        vrFreeGrabbedRecord(objects);
        return VR_STATUS_NO_MEMORY;
    }
    vrClearCheckErrorSlot();
    // The ink the lines are measured across: the objects' own when they
    // come without their picture.
    R2vInk ink{picture, 0, 0};
    // Made before the trapped part, since there the driver takes the objects over and they can no
    // longer be read here. It must outlive the ink passes, so it is freed at the very end.
    TPicture* objectsInk = picture ? nullptr : r2vPictureOfObjects(objects, ink);
    const int status = vrRunTrapped(
        [&] {
            param->dpi = static_cast<int16_t>(dpi);
            param->speckMinSize = 0;
            param->speckSize = 4;
            param->findArrowheads = options.arrowheads;
            param->smallObjectMinSize = 0;
            param->smallObjectSize = 0;
            param->maxLineWidth = 64;
            param->joinDistance = static_cast<int16_t>(options.joinDistance);
            vrSetGeometryUnit(1);
            // The pointer is cleared before the driver is called, not after: if the driver fails
            // midway, the clean-up below then sees null and does not free the objects a second
            // time.
            VrGrabbedObjects* given = objects;
            objects = nullptr; // the driver takes it over
            VrDatabasePair* pair = picture ? vrCadR2v(picture, param, progressAdapter)
                                           : vrCadR2vObjects(given, param, progressAdapter);
            if (!pair)
                return VR_STATUS_NOTHING;
            // Without objects in the first handle no pass runs and the callback is never called,
            // yet the status is still done.
            if (pair->first && pair->first->objects) {
                observe("driver", pair->first);
                // Collected before the post-processing changes the records, because
                // r2vTidyStrokePieces needs the pieces as the driver traced them.
                const std::vector<R2vTracedPiece> traced = r2vTracedPieces(pair->first);
                gObserved = pair->first;
                vrCadPostProcess(pair->first, param, postProcessProgress);
                gObserved = nullptr;
                // Has to come before the passes that follow: it turns the records into extended
                // ones, in 1/1024 pixel.
                r2vAlignmentSnapping(pair->first, options, 1);
                // From here on the passes measure against the ink, and their order counts. Dashes
                // come before dots, so that a short thick stroke is already a line when round
                // blobs are looked for.
                r2vTidyStrokePieces(pair->first, ink, &traced);
                observe("stroke pieces", pair->first);
                r2vRecentreOnStrokes(pair->first, ink);
                observe("recentring", pair->first);
                (void)r2vJoinStrokePieces(pair->first, ink);
                observe("stroke joining", pair->first);
                r2vRoundFillets(pair->first, ink);
                observe("round fillets", pair->first);
                (void)r2vReportDashes(pair->first, ink);
                observe("dashes", pair->first);
                (void)r2vReportDots(pair->first, ink);
                observe("dots", pair->first);
                (void)r2vReportSmallRings(pair->first, ink);
                observe("small rings", pair->first);
                r2vReachStrokeEnds(pair->first, ink);
                observe("stroke ends", pair->first);
                (void)r2vKeepResultsOnInk(pair->first, ink);
                observe("on ink", pair->first);
                report(99);
                // The callback is handed pointers to records of this database, which is freed
                // right after; a receiver must not keep them beyond the conversion.
                r2vReadOut(pair->first, callback);
                report(100);
            }
            vrCadFreeWorkState(); // the pair with both handles
            return VR_STATUS_DONE;
        },
        [&] {
            // A failure inside vrCadPostProcess skips the reset there and would leave this
            // pointing to a handle that is about to be freed.
            gObserved = nullptr;
            V_Iterate_end();
            vrCadFreeWorkState();
            // Still set only when the failure came before the driver was given the objects.
            vrFreeGrabbedRecord(objects);
            objects = nullptr;
        });
    V_Iterate_end();
    // r2vAlignmentSnapping made the handle's database and object the current ones; they are gone
    // by now, so the pointers to them must not stay behind.
    V_Set_current_database(nullptr);
    V_Set_current_object(nullptr);
    vrFreeVrRecogParam(param);
    if (objectsInk)
        (void)rastFreeImage(objectsInk); // made here, so freeing cannot fail
    return status;
}

// Gathers the arguments both entry points share. The order must follow the members of
// R2vConvertOptions: neighbours often have the same type, so a swapped pair would still compile.
R2vConvertOptions options(double orthoTolerance, int32_t orthoUseWidth, double gridTolerance,
                          int32_t gridUseWidth, int32_t composedSegments, int32_t promoteAlignments,
                          gPgon* rectifyInfo, int32_t arrowheads, int32_t gridEstimate,
                          int32_t promotion, int32_t joinDistance)
{
    return R2vConvertOptions{orthoTolerance,   orthoUseWidth,     gridTolerance, gridUseWidth,
                             composedSegments, promoteAlignments, rectifyInfo,   arrowheads,
                             gridEstimate,     promotion,         joinDistance};
}

} // namespace

void vrSetProgressFunc(VrPercentProgress progress)
{
    gProgress = progress;
}

VrPercentProgress vrProgressFunc()
{
    return gProgress;
}

// Lets passes in other source files reach the observer, which is local to this one.
void r2vObservePass(const char* passName, VrDatabaseHandle* handle)
{
    observe(passName, handle);
}

void r2vSetPassObserver(R2vPassObserver observer)
{
    gObserver = observer;
}

// Record widths count fifths of a pixel, the result 1/1024 pixel: 15 is 3 pixels and gives 3072,
// while 7 gives 1433.6, cut to 1433.
int32_t r2vReportedWidth(uint16_t width)
{
    return static_cast<int32_t>(int64_t(width) * 1024 / 5);
}

void r2vAlignmentSnapping(VrDatabaseHandle* handle, const R2vConvertOptions& o, int junctions)
{
    // The passes called below take no handle and work on the current database and object, so both
    // must be set first.
    V_Set_current_database(handle->objects);
    V_Set_current_object(handle->objects);
    int ok = 1;
    if (o.promoteAlignments) {
        promoteAlignments(o.promotion);
        observe("promotion", handle);
        // The outcome is acted on only after the snapping: the records are made extended and the
        // pitches returned even when the check fails, and just the junctions and composed segments
        // are left out.
        ok = DBG_vr_check_database(1);
    } else {
        keep_heaviest_owner();
        observe("owner reduction", handle);
    }
    convert_to_extended();
    handle->extendedDone = 1;
    observe("extended", handle);

    // Estimated pitches come back in the list; the polygon keeps them.
    std::vector<double> vertices;
    if (o.rectifyInfo && o.rectifyInfo->vertices)
        for (int32_t i = 0; i < o.rectifyInfo->vertexCount; ++i) {
            // Flattened to x, y pairs: three vertices become six numbers, and the list's count is
            // again three.
            vertices.push_back(o.rectifyInfo->vertices[i].x);
            vertices.push_back(o.rectifyInfo->vertices[i].y);
        }
    const R2vAlignmentList list{static_cast<int32_t>(vertices.size() / 2), vertices.data()};
    snapAlignments(o.orthoTolerance, o.orthoUseWidth, o.gridTolerance, o.gridUseWidth, list,
                   o.gridEstimate);
    // With no polygon the list is empty and the loop does not run, so rectifyInfo is not touched
    // when it is null.
    for (int32_t i = 0; i < list.vertexCount; ++i) {
        o.rectifyInfo->vertices[i].x = vertices[2 * size_t(i)];
        o.rectifyInfo->vertices[i].y = vertices[2 * size_t(i) + 1];
    }
    observe("snapping", handle);
    recentreCornerArcs();
    observe("corner arcs", handle);
    if (!ok)
        return;
    if (junctions) {
        process_junctions();
        handle->junctionsDone = 1;
        observe("junctions", handle);
    }
    finishComposedSegments(o.composedSegments);
    observe("composed segments", handle);
}

// Hands over lines, arcs, circles and then triangles, each kind in its own iteration that is ended
// before the next begins. Coordinates and widths go out in 1/1024 pixel whatever form the record
// has.
void r2vReadOut(VrDatabaseHandle* handle, R2vResultCallback callback)
{
    if (!callback)
        return;
    // Sized for an arc, the longest result with eight values. It is reused for each result, so a
    // receiver has to copy what it wants to keep.
    int32_t data[8];
    int32_t sx, sy, ex, ey;
    vrIterateBegin(handle, V_MASK_LINES);
    while (V_record* r = vrIterateNext()) {
        if (!reported(r))
            continue;
        const int32_t k = scaleOf(r);
        V_Get_ends(r, &sx, &sy, &ex, &ey);
        data[0] = sx * k;
        data[1] = sy * k;
        data[2] = ex * k;
        data[3] = ey * k;
        // A line of no length draws nothing and a CAD program cannot pick
        // it: what the passes left of a speck or a knot.
        if (std::hypot(double(data[2] - data[0]), double(data[3] - data[1])) < kR2vLeastLength)
            continue;
        data[4] = r2vReportedWidth(r->width);
        const int32_t kind = R2V_KIND_LINE | (r->snapMark ? R2V_FLAG_DASHED : 0) |
                             (r->alignCount ? R2V_FLAG_REGULAR : 0);
        callback(kind, data, r);
    }
    V_Iterate_end();
    vrIterateBegin(handle, V_MASK_ARCS);
    while (V_record* r = vrIterateNext()) {
        if (!reported(r))
            continue;
        const int32_t k = scaleOf(r);
        V_Get_ends(r, &sx, &sy, &ex, &ey);
        const bool extended = V_Is_extended(r);
        // Centre and radius lie in a different member for each form of record, so the choice here
        // must agree with the scale taken above.
        data[0] = (extended ? r->ext.centreX : r->link.centreX) * k;
        data[1] = (extended ? r->ext.centreY : r->link.centreY) * k;
        data[2] = (extended ? r->ext.radius : r->link.radius) * k;
        data[3] = sx * k;
        data[4] = sy * k;
        data[5] = ex * k;
        data[6] = ey * k;
        data[7] = r2vReportedWidth(r->width);
        r2vHandRound(callback, R2V_KIND_ARC | (r->snapMark ? R2V_FLAG_DASHED : 0), data, r);
    }
    V_Iterate_end();
    vrIterateBegin(handle, V_MASK_CIRCLES);
    while (V_record* r = vrIterateNext()) {
        if (!reported(r))
            continue;
        const int32_t k = scaleOf(r);
        const bool extended = V_Is_extended(r);
        data[0] = (extended ? r->ext.centreX : r->link.centreX) * k;
        data[1] = (extended ? r->ext.centreY : r->link.centreY) * k;
        data[2] = (extended ? r->ext.radius : r->link.radius) * k;
        data[3] = r2vReportedWidth(r->width);
        r2vHandRound(callback, R2V_KIND_CIRCLE | (r->snapMark ? R2V_FLAG_DASHED : 0), data, r);
    }
    V_Iterate_end();
    vrIterateBegin(handle, uint16_t(1u << V_BLOB));
    while (V_record* r = vrIterateNext()) {
        for (const V_fill* f = r->blob.fillList; f; f = f->next) {
            // Of a blob just the polygon fills with three corners are handed over; discs and other
            // polygons are passed by.
            if (f->kind != V_FILL_POLYGON || f->vertexCount != 3)
                continue;
            const uint16_t* v = V_Fill_values(f);
            // Fill corners are whole pixels, hence the fixed factor; even 65535 times 1024 fits in
            // 32 bits.
            for (int i = 0; i < 6; ++i)
                data[i] = int32_t(v[i]) * 1024;
            // A triangle is a fill inside a blob, not a record of its own, so the receiver gets
            // null here and must allow for it.
            callback(R2V_KIND_TRIANGLE, data, nullptr);
        }
    }
    V_Iterate_end();
}

int rastCadR2v(TPicture* picture, double orthoTolerance, int32_t orthoUseWidth,
               double gridTolerance, int32_t gridUseWidth, int32_t composedSegments,
               int32_t promoteAlignments, R2vResultCallback callback, gPgon* rectifyInfo,
               int32_t arrowheads, int32_t gridEstimate, int32_t promotion, int32_t joinDistance)
{
    // Answered here because convert would take a null picture to mean that objects were given.
    if (!picture)
        return VR_STATUS_NOTHING;
    return convert(callback,
                   options(orthoTolerance, orthoUseWidth, gridTolerance, gridUseWidth,
                           composedSegments, promoteAlignments, rectifyInfo, arrowheads,
                           gridEstimate, promotion, joinDistance),
                   rastGetImageRowDPI(picture), nullptr, picture);
}

int rastCadR2vObject(VrGrabbedObjects* objects, double orthoTolerance, int32_t orthoUseWidth,
                     double gridTolerance, int32_t gridUseWidth, int32_t composedSegments,
                     int32_t promoteAlignments, R2vResultCallback callback, gPgon* rectifyInfo,
                     int32_t arrowheads, int32_t gridEstimate, int32_t promotion,
                     int32_t joinDistance, double resolution)
{
    // The resolution comes from the caller, as there is no picture to read it from.
    return convert(callback,
                   options(orthoTolerance, orthoUseWidth, gridTolerance, gridUseWidth,
                           composedSegments, promoteAlignments, rectifyInfo, arrowheads,
                           gridEstimate, promotion, joinDistance),
                   resolution, objects, nullptr);
}
