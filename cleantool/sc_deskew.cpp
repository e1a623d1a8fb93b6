#include "cleantool/sc_deskew.h"

#include "cleantool/sc_frame.h"
#include "cr2vlib/vr_driver.h"
#include "cr2vlib/vr_error.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_transform.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"
#include "raster/picture/tpicture_undo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr double kMaxAngle = 0.3490658503988659; // 20 degrees
constexpr double kClusterTolerance = 0.005;
constexpr int32_t kHistogram = 512;

struct ClusterState {
    scAngleCluster slots[SC_CLUSTER_SLOTS];
    double maxAngle;
    double minLength;
    int32_t columns, rows;
};

ClusterState gClusters{};
// Set when memory ran out anywhere in the measurement: the call then fails
// as a whole instead of answering a guess.
bool gOutOfMemory = false;

// Logs a memory failure; the throw of the fatal level is caught here, as
// the caller answers its own failure status.
void logNoMemory(const char* source, long line, const char* message)
{
    gOutOfMemory = true;
    try {
        LogToolboxError(source, line, VR_LOG_FATAL, VR_CODE_NO_MEMORY, message, nullptr, 0);
    } catch (const VrFatalError&) {}
}

// The line callback of the object measurement.
void measureLine(int32_t kind, const int32_t* data, V_record*)
{
    if (kind != R2V_KIND_LINE)
        return;
    const ClusterState& c = gClusters;
    const int32_t x1 = data[0] / 1024, y1 = data[1] / 1024;
    const int32_t x2 = data[2] / 1024, y2 = data[3] / 1024;
    const int32_t w = data[4] / 2048;
    const double dx = double(x1) - x2, dy = double(y1) - y2;
    const double len = std::max(std::fabs(dx), std::fabs(dy));
    if (len <= c.minLength)
        return;
    double theta = std::atan(dy / dx); // dx = 0 gives pi/2, folded to 0
    if (theta > M_PI / 4)
        theta -= M_PI / 2;
    else if (theta < -M_PI / 4)
        theta += M_PI / 2;
    if (std::fabs(theta) > c.maxAngle)
        return;
    if (std::fabs(theta) < 0.01) {
        // A page edge or a scanner's border line says nothing of the skew.
        const bool hugs = std::fabs(dx) > std::fabs(dy)
                              ? y1 - w - 5 <= 0 || y1 + w + 5 >= c.rows
                              : x1 - w - 5 <= 0 || x1 + w + 5 >= c.columns;
        if (hugs)
            return;
    }
    scClusterAdd(theta, kClusterTolerance, int32_t(len));
}

int32_t centre(int32_t a, int32_t b)
{
    return (a + b) / 2;
}

// Examines a chain against the height band [lo, hi]: marks its text-size
// letters with type 1 and adds the row's slope. Returns false to retry with
// the larger peak's band.
bool examineChain(scObject* chain, int32_t lo, int32_t hi, bool firstBand, int32_t tol, int32_t dpi,
                  int32_t negate)
{
    int32_t upright = 0, marked = 0;
    scObject *first = nullptr, *last = nullptr;
    for (scObject* o = chain; o; o = o->next) {
        o->type = 0;
        if (!(o->width / 2 < o->height))
            continue;
        ++upright;
        if (o->height >= lo && o->height <= hi) {
            o->type = 1;
            ++marked;
            if (!first)
                first = o;
            last = o;
        }
    }
    if (marked < 6)
        return !(upright - marked >= 6 && firstBand);
    const int32_t d = centre(first->xmin, first->xmax);
    const int32_t y0 = centre(first->ymin, first->ymax);
    const int32_t span = centre(last->xmin, last->xmax) - d;
    if (span < dpi / 2)
        return true;
    const double slope = double(centre(last->ymin, last->ymax) - y0) / span;
    int32_t onLine = 0;
    for (scObject* o = first; o && o != last; o = o->next) {
        if (o->type != 1)
            continue;
        const int32_t predicted = int32_t(double(centre(o->xmin, o->xmax) - d) * slope);
        if (std::abs(centre(o->ymin, o->ymax) - predicted - y0) <= tol)
            ++onLine;
    }
    // For small angles the slope is the angle in radians.
    if (onLine > 5)
        scClusterAdd(negate ? -slope : slope, kClusterTolerance, onLine);
    return true;
}

void transposeList(scObject* list)
{
    for (scObject* o = list; o; o = o->next)
        scTransposeObject(o);
}

// Rows of the source picture as bytes, first pixel in the top bit.
struct SourceBits {
    uint8_t* bits = nullptr;
    uint64_t rowBytes = 0;
    bool black(int64_t x, int64_t y) const
    {
        return (bits[uint64_t(y) * rowBytes + uint64_t(x >> 3)] >> (7 - (x & 7))) & 1;
    }
};

// The squared differences of adjacent counts of a profile.
int64_t sharpness(const std::vector<int32_t>& bins)
{
    int64_t sum = 0;
    for (size_t i = 1; i < bins.size(); ++i) {
        const int64_t d = int64_t(bins[i]) - bins[i - 1];
        sum += d * d;
    }
    return sum;
}

bool inkAt(const TPicture* p, int64_t x, int64_t y)
{
    return (PixelOrderRowWord(p, uint32_t(y), uint32_t(x >> 5)) >> (31 - (x & 31))) & 1;
}

// The ink sample is pixel (2i, 2j) of the page: every other pixel of every
// other row. A profile counts it in bins two pixels wide along lines at
// slope t: rows along y - x t, columns along x + y t. For a line l of the
// sample (a sampled row for the row profile, a sampled column for the
// column one) and a position p along it, the bin is l + shift(p), where
// shift(p) rounds -p t (rows) or p t (columns) to an integer; only where
// that value lies within rounding error of a half does the bin depend on
// l, and such positions are counted pixel by pixel. So a profile is the
// sum of runs of positions of one shift, each added to the bins along all
// lines at once from running counts of the sample.
struct Profile {
    const TPicture* picture;
    bool rows;                   // row profile: lines are sampled rows
    int64_t lines, positions;    // of the sample
    std::vector<uint8_t> counts; // [p * lines + l]: ink of line l before p, mod 256
};

// The loops over all lines take 16 lines a vector.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Shorts16 __attribute__((vector_size(32)));

// out[l] += b[l] - a[l], the difference taken mod 256.
void addDifferences(uint16_t* out, const uint8_t* a, const uint8_t* b, int64_t n)
{
    int64_t l = 0;
    for (; l + 16 <= n; l += 16) {
        Bytes16 x, y;
        std::memcpy(&x, a + l, 16);
        std::memcpy(&y, b + l, 16);
        Shorts16 o;
        std::memcpy(&o, out + l, sizeof o);
        o += __builtin_convertvector(Bytes16(y - x), Shorts16);
        std::memcpy(out + l, &o, sizeof o);
    }
    for (; l < n; ++l)
        out[l] = uint16_t(out[l] + uint8_t(b[l] - a[l]));
}

// The running counts of a profile, position by position; false when the
// sample holds no ink.
bool countSample(Profile& f)
{
    const TPicture* picture = f.picture;
    const int64_t lines = f.lines, positions = f.positions;
    bool any = false;
    f.counts.assign(size_t((positions + 1) * lines), 0);
    uint8_t* at = f.counts.data();
    // Calls `add(i)` for each ink pixel (2i, y) of the sample.
    const uint32_t lastWord = picture->tileColumns - 1;
    const uint32_t tail = (picture->columns - 1) % 32 + 1; // pixels of the last word
    const uint32_t lastMask = tail == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> tail);
    const auto forEachInk = [&](uint32_t y, auto add) {
        for (uint32_t c = 0; c <= lastWord; ++c) {
            uint32_t w = PixelOrderRowWord(picture, y, c) & 0xAAAAAAAAu; // even pixels
            if (c == lastWord)
                w &= lastMask;
            while (w) {
                const int b = __builtin_clz(w);
                add(int64_t(c) * 16 + b / 2);
                w &= ~(0x80000000u >> b);
            }
        }
    };
    if (!f.rows) {
        // Lines are sampled columns: each sampled row adds to the next, 16
        // columns (a word of the row) at a time.
        const Bytes16 bit = {128, 64, 32, 16, 8, 4, 2, 1, 128, 64, 32, 16, 8, 4, 2, 1};
        for (int64_t j = 0; j < positions; ++j) {
            const uint8_t* previous = at + j * lines;
            uint8_t* next = at + (j + 1) * lines;
            std::memcpy(next, previous, size_t(lines));
            for (uint32_t c = 0; c <= lastWord; ++c) {
                uint32_t w = PixelOrderRowWord(picture, uint32_t(2 * j), c) & 0xAAAAAAAAu;
                if (c == lastWord)
                    w &= lastMask;
                if (!w)
                    continue;
                any = true;
                if (c == lastWord) {
                    // The last word may reach past the lines: pixel by pixel.
                    for (; w; w &= w - 1)
                        ++next[int64_t(c) * 16 + (31 - __builtin_ctz(w)) / 2];
                    continue;
                }
                // Pixel 2b to bit 15 - b.
                w >>= 1;
                w = (w | (w >> 1)) & 0x33333333u;
                w = (w | (w >> 2)) & 0x0F0F0F0Fu;
                w = (w | (w >> 4)) & 0x00FF00FFu;
                w = (w | (w >> 8)) & 0x0000FFFFu;
                const uint64_t spread[2] = {(w >> 8) * 0x0101010101010101u,
                                            (w & 0xFF) * 0x0101010101010101u};
                Bytes16 v, count;
                std::memcpy(&v, spread, 16);
                std::memcpy(&count, next + 16 * c, 16);
                count -= Bytes16((v & bit) != 0); // true is -1
                std::memcpy(next + 16 * c, &count, 16);
            }
        }
        return any;
    }
    // Lines are sampled rows: a band of 64 at a time, gathered into a bit
    // mask per position, each position adding its mask to the counts.
    constexpr int64_t kBand = 64;
    std::vector<uint64_t> band(static_cast<size_t>(positions));
    const Bytes16 bit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    for (int64_t l0 = 0; l0 < lines; l0 += kBand) {
        const int64_t n = std::min(kBand, lines - l0);
        std::fill(band.begin(), band.end(), 0);
        for (int64_t l = 0; l < n; ++l)
            forEachInk(uint32_t(2 * (l0 + l)), [&](int64_t i) {
                band[size_t(i)] |= uint64_t(1) << l;
                any = true;
            });
        for (int64_t p = 0; p < positions; ++p) {
            const uint8_t* from = at + p * lines + l0;
            uint8_t* to = at + (p + 1) * lines + l0;
            const uint64_t mask = band[size_t(p)];
            if (n < kBand) {
                for (int64_t l = 0; l < n; ++l)
                    to[l] = uint8_t(from[l] + ((mask >> l) & 1));
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                // Lanes 0-7 test the bits of one byte of the mask, 8-15 the next.
                const uint64_t lo = (mask >> (16 * k)) & 0xFF, hi = (mask >> (16 * k + 8)) & 0xFF;
                const uint64_t spread[2] = {lo * 0x0101010101010101u, hi * 0x0101010101010101u};
                Bytes16 v, count;
                std::memcpy(&v, spread, 16);
                std::memcpy(&count, from + 16 * k, 16);
                count -= Bytes16((v & bit) != 0); // true is -1
                std::memcpy(to + 16 * k, &count, 16);
            }
        }
    }
    return any;
}

// The bin of sample pixel (line l, position p) as the profile defines it.
int64_t exactBin(const Profile& f, int64_t l, int64_t p, double t)
{
    if (f.rows)
        return std::lround((double(2 * l) - double(2 * p) * t) / 2);
    return std::lround((double(2 * l) + double(2 * p) * t) / 2);
}

// The sharpness of a profile at slope t.
int64_t profileSharpness(const Profile& f, double t, std::vector<int32_t>& bins,
                         std::vector<uint16_t>& sums)
{
    // Room for the largest shift either way.
    const int64_t across = f.picture->columns, down = f.picture->rows;
    const int64_t pad = int64_t(std::ceil(std::fabs(t) * double(f.rows ? across : down))) / 2 + 2;
    bins.assign(size_t((f.rows ? down : across) / 2 + 2 * pad), 0);
    // Runs add into 16-bit sums, at most 257 of them (each adds up to 255
    // to a bin), which then go to the bins.
    sums.assign(bins.size(), 0);
    int32_t runsInSums = 0;
    const auto flush = [&] {
        for (size_t i = 0; i < bins.size(); ++i)
            bins[i] += sums[i];
        std::fill(sums.begin(), sums.end(), 0);
        runsInSums = 0;
    };
    // Rounding error of the bin's value: under half a unit in the last
    // place of the largest value, taken with a wide margin.
    const double guard =
        std::ldexp(double(2 * f.lines) + std::fabs(t) * double(2 * f.positions) + 4, -48);
    const int64_t lines = f.lines;
    const uint8_t* at = f.counts.data();
    int32_t* bin = bins.data();
    const auto addRun = [&](int64_t from, int64_t to, int64_t shift) {
        if (runsInSums == 257)
            flush();
        addDifferences(sums.data() + shift + pad, at + from * lines, at + to * lines, lines);
        ++runsInSums;
    };
    int64_t runStart = 0, runShift = 0;
    bool inRun = false;
    for (int64_t p = 0; p < f.positions; ++p) {
        const double h = (f.rows ? -(double(2 * p) * t) : double(2 * p) * t) / 2;
        // floor(h) without a library call (|h| is far below 2^62)
        const auto truncated = int64_t(h);
        const double below = double(truncated - (h < double(truncated) ? 1 : 0));
        const double fraction = h - below;
        const bool exact = std::fabs(fraction - 0.5) <= guard;
        const int64_t shift = int64_t(below) + (fraction > 0.5 ? 1 : 0);
        // Runs end where the shift changes and before 256 positions, so
        // that the counts' differences mod 256 are whole.
        if (inRun && (exact || shift != runShift || p - runStart == 255)) {
            addRun(runStart, p, runShift);
            inRun = false;
        }
        if (exact) {
            for (int64_t l = 0; l < lines; ++l)
                if (f.rows ? inkAt(f.picture, 2 * p, 2 * l) : inkAt(f.picture, 2 * l, 2 * p))
                    ++bin[exactBin(f, l, p, t) + pad];
            continue;
        }
        if (!inRun) {
            runStart = p;
            runShift = shift;
            inRun = true;
        }
    }
    if (inRun)
        addRun(runStart, f.positions, runShift);
    flush();
    return sharpness(bins);
}

} // namespace

int64_t scProfileSharpness(const TPicture* picture, double t)
{
    if (!picture || picture->rows == 0 || picture->columns == 0)
        return 0;
    const int64_t down = (int64_t(picture->rows) + 1) / 2;
    const int64_t across = (int64_t(picture->columns) + 1) / 2;
    std::vector<int32_t> bins;
    std::vector<uint16_t> sums;
    int64_t sum = 0;
    for (Profile f :
         {Profile{picture, true, down, across, {}}, Profile{picture, false, across, down, {}}}) {
        (void)countSample(f);
        sum += profileSharpness(f, t, bins, sums);
    }
    return sum;
}

double scRefineSkew(const TPicture* picture, double angle)
{
    if (!picture || picture->rows == 0 || picture->columns == 0)
        return angle;
    const int64_t down = (int64_t(picture->rows) + 1) / 2;
    const int64_t across = (int64_t(picture->columns) + 1) / 2;
    // Both profiles' running counts: half a byte per pixel of the page.
    Profile rows{picture, true, down, across, {}};
    Profile columns{picture, false, across, down, {}};
    if (!countSample(rows))
        return angle; // no ink
    std::vector<int32_t> bins;
    std::vector<uint16_t> sums;
    std::vector<int64_t> scores;
    double best = angle;
    int64_t bestScore = -1;
    (void)countSample(columns);
    const auto sweep = [&](double from, double step, int steps) {
        scores.assign(size_t(steps + 1), 0);
        for (const Profile* f : {&rows, &columns})
            for (int i = 0; i <= steps; ++i)
                scores[size_t(i)] += profileSharpness(*f, from + step * i, bins, sums);
        for (int i = 0; i <= steps; ++i) {
            const double t = from + step * i;
            const int64_t score = scores[size_t(i)];
            // The angle the rows and lines gave wins a tie.
            if (score > bestScore ||
                (score == bestScore && std::fabs(t - angle) < std::fabs(best - angle))) {
                bestScore = score;
                best = t;
            }
        }
    };
    sweep(angle - 0.008, 0.0004, 40);
    const double coarse = best;
    sweep(coarse - 0.0004, 0.00004, 20);
    return best;
}

int scReplaceContent(TPicture* picture, const TPicture* turned)
{
    if (!picture || !turned || picture->rows != turned->rows || picture->columns != turned->columns)
        return 0;
    const uint64_t* from = TPictureDirectory(turned);
    uint64_t tiles = 0;
    for (uint32_t i = 0; i < turned->tileCount; ++i)
        tiles += TileEntryTile(from[i]) ? 1 : 0;
    TileReserve reserve{};
    if (!ReserveTPictureTiles(picture, tiles, &reserve))
        return 0;
    const bool undo = TPictureRecordsUndo(picture);
    ClearTPicture(picture);
    NoteTPictureChanged(picture);
    uint64_t* to = TPictureDirectory(picture);
    for (uint32_t i = 0; i < picture->tileCount; ++i) {
        uint64_t v = from[i];
        if (TileEntryWhite(v))
            continue; // cleared already
        if (TileEntryTile(v)) {
            uint32_t* tile = TakeReservedTile(&reserve);
            CopyTileWords(TileEntryPointer(v), tile);
            v = TileEntryFromPointer(tile);
        }
        if (undo) {
            (void)RecordTPictureEntry(picture, &to[i]); // white now: no tile to hand over
            v |= TILE_ENTRY_SAVED;
        }
        to[i] = v;
    }
    ReleaseReservedTiles(picture, &reserve);
    return 1;
}

// ---------------------------------------------------------------------------
// Angle clusters

void scClusterReset(double maxAngle, double minLength, int32_t columns, int32_t rows)
{
    gClusters = ClusterState{};
    gClusters.maxAngle = maxAngle;
    gClusters.minLength = minLength;
    gClusters.columns = columns;
    gClusters.rows = rows;
}

void scClusterAdd(double angle, double tolerance, int32_t weight)
{
    scAngleCluster* slots = gClusters.slots;
    scAngleCluster* slot = nullptr;
    for (scAngleCluster& s : gClusters.slots)
        if (s.count == 0 || (s.mean >= angle - tolerance && s.mean <= angle + tolerance)) {
            slot = &s;
            break;
        }
    if (!slot) {
        slot = slots;
        for (scAngleCluster& s : gClusters.slots)
            if (s.weight < slot->weight)
                slot = &s;
        *slot = scAngleCluster{};
    }
    slot->weight += weight;
    slot->mean = (slot->count * slot->mean + angle) / (slot->count + 1);
    slot->count += 2;
}

int32_t scClusterBest(int32_t minCount, double* angle)
{
    const scAngleCluster* best = nullptr;
    for (const scAngleCluster& s : gClusters.slots) {
        if (s.weight == 0)
            break;
        if (s.count >= minCount && (!best || s.weight > best->weight))
            best = &s;
    }
    if (!best)
        return 0;
    *angle = std::fabs(best->mean) < 1e-8 ? 0.0 : best->mean;
    return best->count;
}

const scAngleCluster* scClusterTable()
{
    return gClusters.slots;
}

// ---------------------------------------------------------------------------
// Rows

int32_t scChainRow(scObject* p, scObjectGrid* grid, int32_t textHeight)
{
    int32_t length = 1;
    p->next = nullptr;
    for (;;) {
        const int32_t reach = p->xmax + 2 * p->height;
        int32_t limit = reach;
        const int32_t cx0 = std::clamp((p->xmin + 1) / grid->cellWidth, 0, grid->across - 1);
        const int32_t cx1 = std::clamp(reach / grid->cellWidth, 0, grid->across - 1);
        const int32_t cy0 =
            std::clamp((p->ymin - 4 * textHeight) / grid->cellHeight, 0, grid->down - 1);
        const int32_t cy1 = std::clamp(p->ymax / grid->cellHeight, 0, grid->down - 1);
        scObject* found = nullptr;
        for (int32_t cx = cx0; cx <= cx1; ++cx)
            for (int32_t cy = cy0; cy <= cy1; ++cy)
                for (scObject* q = grid->cells[cy * grid->across + cx].head; q; q = q->next)
                    if (p->xmin < q->xmin && q->xmin < limit && q->ymin <= p->ymax &&
                        q->ymax >= p->ymin &&
                        std::min(q->ymax, p->ymax) - std::max(q->ymin, p->ymin) >= p->height / 3) {
                        found = q;
                        limit = q->xmin;
                    }
        if (!found)
            return length;
        scUnlinkObject(found);
        p->next = found;
        p = found;
        ++length;
    }
}

int scDeskewRows(scObjectLevel* level0, scObjectGrid* grid, int32_t textHeight, int32_t largerPeak,
                 int32_t negate)
{
    const TPicture* page = level0->picture;
    const int32_t dpi = scPageDpi(page);
    scClusterReset(kMaxAngle, 0, int32_t(page->columns), int32_t(page->rows));
    const int32_t tol = textHeight < 30 ? 2 : textHeight / 10;
    for (int32_t cx = 0; cx < grid->across; ++cx)
        for (int32_t cy = 0; cy < grid->down; ++cy) {
            scGridCell& cell = grid->cells[cy * grid->across + cx];
            for (;;) {
                scObject* start = nullptr;
                for (scObject* o = cell.head; o; o = o->next)
                    if (o->height >= textHeight - tol && o->height <= largerPeak + tol &&
                        (!start || o->xmin < start->xmin))
                        start = o;
                if (!start)
                    break;
                scUnlinkObject(start);
                if (scChainRow(start, grid, textHeight) < 2)
                    continue;
                if (!examineChain(start, textHeight - tol, textHeight + tol, true, tol, dpi,
                                  negate))
                    (void)examineChain(start, largerPeak - tol, largerPeak + tol, false, tol, dpi,
                                       negate);
            }
        }
    return 1;
}

// ---------------------------------------------------------------------------
// Lines

int scConvertObject(TPicture* picture, const scObject* object, int32_t joinDistance,
                    R2vResultCallback callback)
{
    scObject box = *object;
    if (box.transposed)
        scTransposeObject(&box);
    // The vectorizer's frames are 16-bit.
    if (box.xmin < 0 || box.ymin < 0 || box.xmax > 0xFFFF || box.ymax > 0xFFFF)
        return VR_STATUS_NOTHING;
    const int32_t dpi = scPageDpi(picture);
    auto* record = static_cast<VrGrabbedObjects*>(OGMMPoolCalloc(1, sizeof(VrGrabbedObjects)));
    if (!record) {
        logNoMemory("cleantool/source/objectr2v", 90, "VrObjectGrabber - Insufficient memory");
        return VR_STATUS_NO_MEMORY;
    }
    record->xmin = box.xmin;
    record->xmax = box.xmax;
    record->ymin = box.ymin;
    record->ymax = box.ymax;
    record->count = 1;
    record->resolution = double(int16_t(dpi));
    record->frame =
        scFrameCreator(picture, box.xmin, box.ymin, box.xmax, box.ymax, box.mass, box.seedx);
    if (!record->frame) {
        gOutOfMemory = true; // the seed lies on its object: only memory fails here
        return VR_STATUS_NO_MEMORY;
    }
    gPgon rectify{};
    return rastCadR2vObject(record, 10.0, 0, 10.0, 0, 1, 0, callback, &rectify, 0, 0, 0,
                            joinDistance, double(int16_t(dpi)));
}

int32_t scMeasureObjectAngle(TPicture* picture, scObject* object, double maxAngle, double minLength,
                             int32_t minCount, int32_t keep, double* angle)
{
    if (!keep)
        scClusterReset(maxAngle, minLength, int32_t(picture->columns), int32_t(picture->rows));
    const OGMMPoolMark mark = OGMMMarkPool();
    const int status = scConvertObject(picture, object, 0, measureLine);
    OGMMReleaseToMark(mark);
    if (status == VR_STATUS_NO_MEMORY)
        gOutOfMemory = true;
    if (status != VR_STATUS_DONE)
        return 0;
    return scClusterBest(minCount, angle);
}

int scDeskewLines(scObjectLevel* level0, double* angle)
{
    TPicture* page = level0->picture;
    const int32_t dpi = scPageDpi(page);
    const int32_t shorter = int32_t(std::min(page->rows, page->columns));
    const int32_t L = std::max(int32_t(std::min(4.0 * dpi, double(shorter / 4))), 2 * dpi);
    // 100 mass / perimeter is half the stroke width in 1/100 pixel. A frame
    // is drawn with a pen of up to 1.4 mm, the widest of the drawing
    // standards' series; a limit of 8 pixels at 300 dpi (0.68 mm) passed
    // over frames drawn 0.7 mm wide, and a page turned by 0.7 degrees read 0.
    constexpr double kWidestFramePen = 1.4; // mm
    const auto maxMp = int32_t(std::lround(100 * kWidestFramePen / 2 * dpi / 25.4));
    bool measured = false;
    for (scObject* o = level0->large; o && !gOutOfMemory; o = o->next) {
        if (o->type != 0 || !(o->width > L || o->height > L))
            continue;
        const int32_t M = std::max(o->width, o->height);
        const int32_t thickness = std::max(1, o->mass / M);
        if (M / thickness < 101) {
            // Thick or solid: perhaps a frame or a table; measured alone later.
            if (int64_t(o->mass) < int64_t(dpi) * 5000 &&
                4 * int64_t(o->mass) < int64_t(o->width) * o->height && o->mpRatio < maxMp)
                o->type = 1;
        } else if (o->width > 1 && o->height > 1) {
            double a = 0;
            (void)scMeasureObjectAngle(page, o, kMaxAngle, L, 1, measured ? 1 : 0, &a);
            measured = true;
        }
    }
    if (gOutOfMemory)
        return 0;
    // With no line measured the table still holds the rows of the last pass.
    if (scClusterBest(1, angle) > 0)
        return 1;
    for (scObject* o = level0->large; o && !gOutOfMemory; o = o->next) {
        if (o->type != 1)
            continue;
        const double minLength = std::min(std::max(o->width, o->height) / 2, L);
        if (scMeasureObjectAngle(page, o, kMaxAngle, minLength, 1, 0, angle) > 0)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Rotation

int RotateImage(TPicture* picture, double angle)
{
    if (!picture)
        return 0;
    const int64_t columns = picture->columns, rows = picture->rows;
    HeapHandle heap = CreatePrivateHeap(0, "RotateImage");
    if (!heap)
        return 0;
    SourceBits src;
    src.rowBytes = uint64_t(columns + 7) / 8;
    src.bits = static_cast<uint8_t*>(heapAllocZeroed(heap, size_t(src.rowBytes * uint64_t(rows))));
    int32_t* sline = alloc_sline(int32_t(columns));
    const uint32_t wordCount = picture->tileColumns;
    auto* words = static_cast<uint32_t*>(heapAlloc(heap, size_t(wordCount) * sizeof(uint32_t)));
    TPicture* turned = src.bits && sline && words ? AllocSameTPicture(picture) : nullptr;
    bool ok = turned != nullptr;
    if (ok)
        for (int64_t y = 0; y < rows; ++y) {
            ReadSlineTPicture(picture, uint32_t(y), sline, 0, uint32_t(columns - 1), nullptr);
            uint8_t* row = src.bits + uint64_t(y) * src.rowBytes;
            for (const int32_t* r = sline; r[0] >= 0; r += 2)
                for (int32_t x = r[0]; x < r[1]; ++x)
                    row[x >> 3] |= uint8_t(0x80u >> (x & 7));
        }

    // Source of output pixel (x, y), in 1/32768 pixel:
    //   xs = cx + (x - cx) C - (y - cy) S,  ys = cy + (x - cx) S + (y - cy) C
    // stepped along the row by (C, S).
    const int64_t C = int64_t(std::cos(angle) * 32768 + 0.5);
    const int64_t S = int64_t(std::sin(angle) * 32768 + 0.5);
    const int64_t cx = columns / 2, cy = rows / 2;
    for (int64_t y = 0; ok && y < rows; ++y) {
        std::memset(words, 0, size_t(wordCount) * sizeof(uint32_t));
        int64_t xs = cx * 32768 - cx * C - (y - cy) * S;
        int64_t ys = cy * 32768 - cx * S + (y - cy) * C;
        bool any = false;
        for (int64_t x = 0; x < columns; ++x, xs += C, ys += S) {
            const int64_t sx = xs >> 15, sy = ys >> 15;
            if (sx < 0 || sx >= columns || sy < 0 || sy >= rows || !src.black(sx, sy))
                continue;
            const uint32_t b = uint32_t(x & 31);
            words[x >> 5] |= 1u << (8 * (b / 8) + 7 - b % 8);
            any = true;
        }
        if (any && !PutRowWordsTPicture(turned, uint32_t(y), 0, words, wordCount))
            ok = false;
    }
    ok = ok && scReplaceContent(picture, turned) != 0;
    if (turned)
        FreeTPicture(turned);
    if (sline)
        free_sline(sline);
    DestroyPrivateHeap(heap);
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Deskew

namespace {

struct DeskewWork {
    HeapHandle heap = nullptr;
    int32_t* hist = nullptr;
    int32_t* work = nullptr;
    scObjectLevel* levels = nullptr;
    scObjectGrid grid{};

    ~DeskewWork()
    {
        scFreeGrid(&grid);
        scFreeLevels(levels);
        if (heap)
            DestroyPrivateHeap(heap);
    }
};

// The measured skew, 0 when none was found; false when memory ran out.
bool measureSkew(TPicture* picture, double* result)
{
    *result = 0;
    const int32_t dpi = scPageDpi(picture);
    const int32_t r = std::max(dpi / 101, 2);
    const int32_t entries = 2 * r + 522;
    DeskewWork w;
    w.heap = CreatePrivateHeap(0, "Deskew");
    if (!w.heap)
        return false;
    w.hist = static_cast<int32_t*>(heapAllocZeroed(w.heap, size_t(entries) * sizeof(int32_t)));
    if (!w.hist) {
        logNoMemory("cleantool/source/deskew", 696, "vrobjsch - Insufficient memory");
        return false;
    }
    w.work = static_cast<int32_t*>(heapAllocZeroed(w.heap, size_t(entries) * sizeof(int32_t)));
    if (!w.work) {
        logNoMemory("cleantool/source/deskew", 698, "vrobjsch - Insufficient memory");
        return false;
    }
    w.levels = scBuildLevels(picture, 2, 0);
    if (!w.levels)
        return false;
    const int32_t chosen = scClassifyPage(w.levels, 2);
    const int32_t tall = w.levels->tall;
    scObjectLevel* l0 = w.levels;

    int32_t frame = 0; // the objects' frame: 1 transposed
    int32_t found[2] = {0, 0};
    double angles[2] = {0, 0};
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t o = pass == 0 ? tall : !tall;
        std::memset(w.hist, 0, size_t(entries) * sizeof(int32_t));
        std::memset(w.work, 0, size_t(entries) * sizeof(int32_t));
        if (pass == 1)
            scRelinkLevel(l0);
        if (frame != o) {
            transposeList(l0->list);
            frame = o;
        }
        if (!scBinObjects(l0, o, dpi < 180 ? 5 : dpi / 30, dpi, &w.grid))
            return false;
        for (int32_t c = 0; c < w.grid.total; ++c)
            for (const scObject* b = w.grid.cells[c].head; b; b = b->next)
                if (b->height < kHistogram && b->height < 8 * b->width && b->width < 8 * b->height)
                    ++w.hist[b->height];
        scSmoothAndMarkPeaks(w.hist, w.work, kHistogram, r);
        int32_t value = 0;
        const int32_t u = scTakeMaximum(w.hist, kHistogram, r, &value);
        const int32_t v = scTakeMaximum(w.hist, kHistogram, r, &value);
        const int32_t H = chosen == 2 ? std::max(u, v) : std::min(u, v);
        const int32_t H2 = std::max(u, v);
        (void)scDeskewRows(l0, &w.grid, H, H2, o);
        double a = 0;
        found[pass] = scClusterBest(1, &a);
        if (found[pass] > 2) {
            *result = a;
            return true;
        }
        if (found[pass] > 0)
            angles[pass] = a;
        if (pass == 0)
            scFreeGrid(&w.grid);
    }
    if (frame)
        transposeList(l0->large);
    double a = 0;
    if (scDeskewLines(l0, &a))
        *result = a;
    else if (gOutOfMemory)
        return false;
    else {
        const int32_t best = found[1] > found[0] ? 1 : 0;
        *result = found[best] > 0 ? angles[best] : 0.0;
    }
    return !gOutOfMemory;
}

} // namespace

int scMeasureSkew(TPicture* picture, double* angle)
{
    *angle = 0;
    if (!picture)
        return 1;
    gOutOfMemory = false;
    if (!QOV_initOGMMPool()) {
        rastReportError(RAST_OUT_OF_MEMORY, "Deskew");
        return 0;
    }
    const OGMMPoolMark mark = OGMMMarkPool();
    double result = 0;
    bool measured;
    try {
        measured = measureSkew(picture, &result);
    } catch (const VrFatalError&) {
        measured = false; // a fatal entry of the error log; it is logged already
    } catch (const std::bad_alloc&) {
        measured = false; // a table of the objects
    }
    OGMMReleaseToMark(mark);
    scPickReset();
    // Nothing found stays nothing: the profiles only sharpen an angle.
    try {
        if (measured && result != 0.0)
            result = scRefineSkew(picture, result);
    } catch (const std::bad_alloc&) {
        measured = false; // the profiles' counts
    }
    if (!measured) {
        rastReportError(RAST_OUT_OF_MEMORY, "Deskew");
        return 0;
    }
    *angle = std::fabs(result) < 0.0005 ? 0.0 : result;
    return 1;
}

TPicture* Deskew(TPicture* picture, double* angle)
{
    if (angle)
        *angle = 0;
    if (!picture)
        return nullptr;
    double result = 0;
    if (!scMeasureSkew(picture, &result))
        return nullptr;
    if (result == 0.0)
        return picture;

    (void)rastUndoAbandonImage(picture);
    (void)rastPackWhiteImage(picture);
    (void)rastPackBlackImage(picture);
    const uint32_t inches =
        std::max(picture->rows, picture->columns) / uint32_t(scPageDpi(picture));
    if (inches < 14) {
        if (!RotateImage(picture, result)) {
            rastReportError(RAST_OUT_OF_MEMORY, "Deskew");
            return nullptr;
        }
    } else {
        const gPoint centre{double(picture->columns / 2), double(picture->rows / 2)};
        TPicture* turned = rastRotateImageData(picture, &centre, result, 0);
        if (!turned)
            return nullptr;
        picture = turned;
    }
    if (angle)
        *angle = result;
    return picture;
}
