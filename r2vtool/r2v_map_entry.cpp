// Contour-mode conversion entry and the map parameter set; see
// r2v_map_entry.h.
#include "r2vtool/r2v_map_entry.h"

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_geom.h"
#include "cr2vlib/vr_junction.h"
#include "cr2vlib/vr_map_deseg.h"
#include "cr2vlib/vr_map_driver.h"
#include "cr2vlib/vr_param.h"
#include "r2vtool/r2v_entry.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr const char* kParamSource = "cr2vlib/source/mapparam";
constexpr const char* kEntrySource = "r2vtool/source/rastmap";

// The process-wide map parameter set; all zero at start.
struct MapParams {
    double resolution;
    char units;
    double values[R2V_MAP_PARAMS]; // 2 and 6 unused: kept as whole numbers
    int32_t value2, value6;
    int32_t switches[6]; // 2 .. 5 used
    double widths[R2V_MAP_WIDTHS];
    int32_t converted;
    int32_t pixels[R2V_MAP_PARAMS];
    int32_t pixelWidths[R2V_MAP_WIDTHS + 1];
};
MapParams gParams;

// The per-frame progress adapter's last report; kept from run to run.
int32_t gLastPercent = INT32_MAX;

void severe(const char* source, const char* message)
{
    LogToolboxError(source, __LINE__, VR_LOG_SEVERE_WARNING, VR_CODE_LOGIC, message, nullptr, 0);
}

bool convertedLength(int32_t id)
{
    return id >= 0 && id < R2V_MAP_PARAMS && id != 2 && id != 6;
}

void convertOnce(double resolution)
{
    if (gParams.converted)
        return;
    gParams.resolution = resolution;
    mapparam_convert();
}

void report(int32_t percent)
{
    if (VrPercentProgress progress = vrProgressFunc())
        progress(percent);
}

void rastMapProgress(double done, double total)
{
    VrPercentProgress progress = vrProgressFunc();
    if (!progress || total == 0)
        return;
    const auto percent = static_cast<int32_t>(done * 90 / total);
    if (percent == gLastPercent)
        return;
    progress(percent);
    gLastPercent = percent;
}

// Result arrays come from the toolbox heap and go back after the call.
struct ToolboxDelete {
    void operator()(void* p) const { ToolboxFree(p); }
};
using ResultArray = std::unique_ptr<double[], ToolboxDelete>;

ResultArray resultArray(int64_t points)
{
    void* p = ToolboxCalloc(1, uint64_t(2 + 2 * points) * sizeof(double));
    if (!p) {
        // Out of memory, so that the entry answers 27.
        LogToolboxError(kEntrySource, __LINE__, VR_LOG_FATAL, VR_CODE_NO_MEMORY,
                        "Not enough memory", nullptr, 0);
        throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY); // when a hook returns
    }
    return ResultArray(static_cast<double*>(p));
}

int32_t reportedWidth(const V_record* r)
{
    return r2vReportedWidth(r->width);
}

std::pair<int32_t, int32_t> chainPoint(const V_record* curve, int32_t i)
{
    const auto e = static_cast<uint32_t>(V_Get_chain_entry(curve, i, 1));
    return {int32_t(e & 0xFFFF), int32_t(e >> 16)};
}

bool isChainMember(const V_record* r)
{
    return V_Get_type(r) == V_CURVE;
}

int32_t memberPoints(const V_record* r)
{
    return isChainMember(r) ? r->curve.pointCount : 2;
}

// Coordinates of a record's ends in pixels, fractions kept.
void endsInPixels(const V_record* r, double* sx, double* sy, double* ex, double* ey)
{
    int32_t a, b, c, d;
    V_Get_ends(r, &a, &b, &c, &d);
    const double k = V_Is_extended(r) ? 1.0 / 1024 : 1.0;
    *sx = a * k;
    *sy = b * k;
    *ex = c * k;
    *ey = d * k;
}

// Drops every point of a result array that repeats the point before it
// (closer than 1/1024 pixel): a member of no length, or a chain entry met
// twice, makes no segment. The count of points left.
int64_t dropRepeatedPoints(double* data, int64_t count)
{
    double* points = data + 2;
    int64_t kept = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double x = points[2 * i], y = points[2 * i + 1];
        if (kept > 0 && std::fabs(x - points[2 * kept - 2]) < 1.0 / 1024 &&
            std::fabs(y - points[2 * kept - 1]) < 1.0 / 1024)
            continue;
        points[2 * kept] = x;
        points[2 * kept + 1] = y;
        ++kept;
    }
    data[1] = double(kept);
    return kept;
}

// The run's thinning in pixels: the reported polylines are thinned to it.
// 0 outside a run (a polyline reported on its own keeps every point).
double gThinning = 0;
constexpr double kRaggedWobble = 2.5; // pixels, the least thinning of a run

// Douglas and Peucker's thinning of the points first..last: the points
// that lie within `tolerance` of the chord between the points kept around
// them go. Marks in `keep` the points that stay.
void thin(const double* points, int64_t first, int64_t last, double tolerance,
          std::vector<bool>& keep)
{
    if (last - first < 2)
        return;
    const double ax = points[2 * first], ay = points[2 * first + 1];
    const double dx = points[2 * last] - ax, dy = points[2 * last + 1] - ay;
    const double length = std::hypot(dx, dy);
    int64_t farthest = -1;
    double most = -1;
    for (int64_t i = first + 1; i < last; ++i) {
        const double px = points[2 * i] - ax, py = points[2 * i + 1] - ay;
        const double d = length > 0 ? std::fabs(px * dy - py * dx) / length : std::hypot(px, py);
        if (d > most) {
            most = d;
            farthest = i;
        }
    }
    if (most <= tolerance)
        return;
    keep[size_t(farthest)] = true;
    thin(points, first, farthest, tolerance, keep);
    thin(points, farthest, last, tolerance, keep);
}

// The result array's points thinned to the run's smoothing; the count
// left. A closed polyline keeps its two ends, which meet.
int64_t thinPoints(double* data, int64_t count)
{
    if (gThinning <= 0 || count < 3)
        return count;
    double* points = data + 2;
    std::vector<bool> keep(size_t(count), false);
    keep.front() = keep.back() = true;
    thin(points, 0, count - 1, gThinning, keep);
    int64_t kept = 0;
    for (int64_t i = 0; i < count; ++i)
        if (keep[size_t(i)]) {
            points[2 * kept] = points[2 * i];
            points[2 * kept + 1] = points[2 * i + 1];
            ++kept;
        }
    data[1] = double(kept);
    return kept;
}

void reportLines(VrDatabaseHandle* handle, RastMapResultCallback callback)
{
    int32_t data[5];
    vrIterateBegin(handle, V_MASK_LINES);
    while (V_record* r = vrIterateNext()) {
        const int32_t k = V_Is_extended(r) ? 1 : 1024;
        V_Get_ends(r, &data[0], &data[1], &data[2], &data[3]);
        for (int i = 0; i < 4; ++i)
            data[i] *= k;
        data[4] = reportedWidth(r);
        // A line of no length is no geometry.
        if (callback && (data[0] != data[2] || data[1] != data[3]))
            callback(R2V_KIND_LINE, data);
    }
    V_Iterate_end();
}

void reportCurves(VrDatabaseHandle* handle, RastMapResultCallback callback)
{
    vrIterateBegin(handle, uint16_t(1u << V_CURVE));
    while (V_record* r = vrIterateNext()) {
        const int32_t n = r->curve.pointCount;
        if (n <= 0)
            continue;
        ResultArray data = resultArray(n);
        data[0] = reportedWidth(r);
        data[1] = n;
        for (int32_t i = 0; i < n; ++i) {
            const auto [x, y] = chainPoint(r, i);
            data[2 + 2 * i] = x;
            data[3 + 2 * i] = y;
        }
        if (callback && thinPoints(data.get(), dropRepeatedPoints(data.get(), n)) >= 2)
            callback(R2V_KIND_POLYLINE, data.get());
    }
    V_Iterate_end();
}

void reportPolylines(VrDatabaseHandle* handle, RastMapResultCallback callback)
{
    vrIterateBegin(handle, uint16_t(1u << V_POLYLINE));
    while (V_record* r = vrIterateNext())
        rastMapReportPolyline(r, callback);
    V_Iterate_end();
}

void postProcess(VrDatabaseHandle* handle, vrRecogParam* param, RastMapResultCallback callback)
{
    r2vObservePass("driver", handle);
    vrRemoveSmallLoops(handle);
    report(91);
    r2vObservePass("small loops", handle);
    VrMapTopoDeseg(handle, param);
    report(93);
    r2vObservePass("desegmentation", handle);
    VrMapTopoDesegPolyline(handle, param);
    report(94);
    r2vObservePass("polylines", handle);
    VrMapSpatialDeseg(handle, param);
    report(95);
    r2vObservePass("spatial desegmentation", handle);
    (void)VrProcessJunctions(handle);
    report(97);
    r2vObservePass("junctions", handle);
    (void)DBG_vr_data_consistent(kEntrySource, __LINE__, handle);
    // Half the smoothing, and never less than a ragged edge's wobble: the
    // composed polylines keep the vertices where their members met and
    // the partition's every wiggle of a ragged stroke, most of them closer
    // than 0.3 mm. A one-pixel step of either edge moves the thinned
    // centre line a pixel either way, two pixels from crest to trough, so
    // below 2.5 pixels a small smoothing kept each step as a vertex (three
    // segments in five under 0.3 mm at a smoothing of 1). What is left
    // stays within the thinning of the centre line's pixels.
    gThinning = std::max(0.5 * std::max<double>(param->smoothing, 1), kRaggedWobble);
    reportLines(handle, callback);
    report(98);
    reportCurves(handle, callback);
    report(99);
    reportPolylines(handle, callback);
    gThinning = 0;
    report(100);
}

void storeRunValues(double maxLineWidth, const double* widths, double smoothing,
                    int32_t composeSegments, int32_t layerFill, int32_t textString,
                    double textOption, char units)
{
    gParams.converted = 0;
    set_mapparam_val(2, smoothing);
    set_mapparam_val(7, maxLineWidth);
    set_mapparam_val(6, textOption);
    set_mapparam_bol(2, composeSegments);
    set_mapparam_bol(3, layerFill);
    set_mapparam_bol(5, textString);
    set_mapparam_widths(widths);
    set_mapparam_units(units);
}

void fillParams(vrRecogParam* param, double resolution)
{
    param->dpi = static_cast<int16_t>(resolution);
    param->speckMinSize = 0;
    param->speckSize = 4;
    param->smallObjectMinSize = 0;
    param->smallObjectSize = 0;
    param->maxLineWidth = static_cast<int16_t>(get_mapparam(7, resolution));
    param->contourWord = static_cast<int16_t>(get_mapparam(5, resolution));
    param->smallObjectMode = static_cast<int16_t>(get_mapparam(6, resolution));
    param->smoothing = static_cast<int16_t>(get_mapparam(2, resolution));
    int32_t* pixels = get_mapparam_widths(0, resolution);
    for (int i = 0; i < R2V_MAP_WIDTHS; ++i)
        pixels[i] = std::max(pixels[i], 2);
    rastMapSortWidths(pixels);
    int16_t classes[VR_WIDTH_CLASSES];
    for (int i = 0; i < VR_WIDTH_CLASSES; ++i)
        classes[i] = static_cast<int16_t>(pixels[i]);
    vrSetRecogParamWidths(param, classes);
}

} // namespace

// --- Map parameter set ----------------------------------------------------------

void set_mapparam_val(int32_t id, double value)
{
    if (id < 0 || id >= R2V_MAP_PARAMS) {
        severe(kParamSource, "set_mapparam_val() - illegal param id");
        return;
    }
    if (id == 2)
        gParams.value2 = static_cast<int32_t>(value);
    else if (id == 6)
        gParams.value6 = static_cast<int32_t>(value);
    else
        gParams.values[id] = value;
}

void set_mapparam_bol(int32_t id, int32_t value)
{
    if (id < 2 || id > 5) {
        severe(kParamSource, "set_mapparam_bol() - illegal param id");
        return;
    }
    gParams.switches[id] = value;
}

void set_mapparam_widths(const double* widths)
{
    for (int i = 0; i < R2V_MAP_WIDTHS; ++i)
        gParams.widths[i] = widths ? widths[i] : 0;
}

void set_mapparam_units(char letter)
{
    gParams.units = letter;
}

int32_t get_mapparam(int32_t id, double resolution)
{
    convertOnce(resolution);
    if (id == 2)
        return gParams.value2;
    if (id == 6)
        return gParams.value6;
    if (!convertedLength(id)) {
        severe(kParamSource, "get_mapparam() - illegal param id");
        return 1;
    }
    return gParams.pixels[id];
}

int32_t* get_mapparam_widths(int32_t id, double resolution)
{
    convertOnce(resolution);
    if (id != 0)
        severe(kParamSource, "get_mapparam - invalid param id");
    return gParams.pixelWidths;
}

void mapparam_convert()
{
    for (int32_t id = 0; id < R2V_MAP_PARAMS; ++id)
        if (convertedLength(id))
            gParams.pixels[id] = mapparam_to_pixels(gParams.values[id], gParams.units);
    for (int i = 0; i < R2V_MAP_WIDTHS; ++i)
        gParams.pixelWidths[i] = mapparam_to_pixels(gParams.widths[i], gParams.units);
    gParams.converted = 1;
}

int32_t mapparam_to_pixels(double value, char letter)
{
    double v;
    switch (letter) {
    case 'I': v = value * gParams.resolution; break;
    case 'M': v = value / 25.4 * gParams.resolution; break;
    case 'P': v = value; break;
    default: severe(kParamSource, "get_param - invalid Units"); return 1;
    }
    // Half away from zero.
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

void rastMapSortWidths(int32_t widths[R2V_MAP_WIDTHS + 1])
{
    int32_t input[R2V_MAP_WIDTHS];
    for (int i = 0; i < R2V_MAP_WIDTHS; ++i)
        input[i] = widths[i];
    int n = 0;
    for (int round = 0; round < R2V_MAP_WIDTHS; ++round) {
        int32_t smallest = 0;
        for (int32_t w : input)
            if (w > 0 && (smallest == 0 || w < smallest))
                smallest = w;
        if (smallest == 0)
            break;
        if (n == 0 || widths[n - 1] != smallest)
            widths[n++] = smallest;
        for (int32_t& w : input)
            if (w == smallest)
                w = 0;
    }
    widths[n] = -1;
}

// --- Polylines ------------------------------------------------------------------

void rastMapReportPolyline(V_record* polyline, RastMapResultCallback callback)
{
    const int32_t m = polyline->group.memberCount;
    V_listlink* ring = polyline->group.ring;
    // Direction pass: each member continues from where the last one ended.
    V_record* running = V_Start_junction(polyline);
    int64_t sum = 0;
    V_listlink* l = ring;
    for (int32_t i = 0; i < m && l; ++i, l = l->next) {
        V_record* r = l->member;
        if (running == V_Start_junction(r)) {
            r->typeWord |= 1;
            running = V_End_junction(r);
        } else {
            r->typeWord &= uint16_t(~1u);
            running = V_Start_junction(r);
        }
        sum += memberPoints(r);
    }
    const int64_t n = sum - m + 1;
    if (n > 0) {
        ResultArray data = resultArray(n);
        data[0] = reportedWidth(polyline);
        data[1] = double(n);
        int32_t sx, sy, ex, ey;
        V_Get_ends(polyline, &sx, &sy, &ex, &ey);
        const int32_t k = V_Is_extended(polyline) ? 1024 : 1;
        data[2] = sx / k; // whole pixels, truncated toward zero
        data[3] = sy / k;
        int64_t written = 1;
        const auto put = [&](double x, double y) {
            if (written >= n)
                return false;
            data[2 + 2 * written] = x;
            data[3 + 2 * written] = y;
            ++written;
            return true;
        };
        l = ring;
        for (int32_t i = 0; i < m && l && written < n; ++i, l = l->next) {
            const V_record* r = l->member;
            const bool forward = r->typeWord & 1;
            if (!isChainMember(r)) {
                double ax, ay, bx, by;
                endsInPixels(r, &ax, &ay, &bx, &by);
                (void)(forward ? put(bx, by) : put(ax, ay));
                continue;
            }
            const int32_t count = r->curve.pointCount;
            if (forward) {
                for (int32_t e = 1; e < count; ++e) {
                    const auto [x, y] = chainPoint(r, e);
                    if ((x == 0 && y == 0) || !put(x, y))
                        break;
                }
            } else {
                for (int32_t e = count - 2; e >= 0; --e) {
                    const auto [x, y] = chainPoint(r, e);
                    if ((x == 0 && y == 0) || !put(x, y))
                        break;
                }
            }
        }
        // A chain that ends early leaves points unwritten: they are no
        // vertices.
        if (callback && thinPoints(data.get(), dropRepeatedPoints(data.get(), written)) >= 2)
            callback(R2V_KIND_POLYLINE, data.get());
    }
    // Release the ring and the connectors, which nothing else reports.
    l = ring;
    for (int32_t i = 0; i < m && l; ++i) {
        V_listlink* next = l->next;
        V_record* r = l->member;
        if (V_Get_type(r) != V_CURVE) {
            if (V_Is_extended(r))
                r->ext.listLink = nullptr;
            else
                r->link.listLink = nullptr;
        }
        if (V_Get_type(r) == V_CONNECTOR)
            V_Delete_record(r);
        (void)OGMMHeapFree(l); // always 1
        l = next;
    }
    polyline->group.ring = nullptr;
    polyline->group.memberCount = 0;
}

// --- Entry ----------------------------------------------------------------------

int rastMapR2v(TPicture* picture, double maxLineWidth, const double* widths, double smoothing,
               int32_t composeSegments, int32_t layerFill, int32_t textString, double textOption,
               char units, RastMapResultCallback callback)
{
    if (!picture)
        return VR_STATUS_NOTHING;
    vrRecogParam* param = nullptr;
    try {
        param = vrCreateVrRecogParam(2);
    } catch (const VrFatalError&) {
        // Logged; no parameters means no memory, answered below.
    }
    if (!param)
        return VR_STATUS_NO_MEMORY;
    const int status = vrRunTrapped(
        [&] {
            storeRunValues(maxLineWidth, widths, smoothing, composeSegments, layerFill, textString,
                           textOption, units);
            fillParams(param, rastGetImageRowDPI(picture));
            vrSetGeometryUnit(1);
            VrDatabasePair* pair = vrMapR2v(picture, param, rastMapProgress);
            if (!pair)
                return VR_STATUS_NOTHING;
            if (pair->first && pair->first->objects)
                postProcess(pair->first, param, callback);
            vrCadFreeWorkState(); // the pair with both handles
            return VR_STATUS_DONE;
        },
        [&] {
            V_Iterate_end();
            vrCadFreeWorkState();
        });
    V_Iterate_end();
    V_Set_current_database(nullptr);
    V_Set_current_object(nullptr);
    vrFreeVrRecogParam(param);
    return status;
}
