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

// The ink sample is pixel (2i, 2j) of the page: every other pixel of every
// other row. A profile counts it in bins two pixels wide along lines at
// slope t: rows along y - x t, columns along x + y t. For a line l of the
// sample (a sampled row for the row profile, a sampled column for the
// column one) and a position p along it, the bin is l + shift(p), where
// shift(p) rounds -p t (rows) or p t (columns) to an integer; only where
// that value lies within rounding error of a half does the bin depend on
// l, and such positions are counted pixel by pixel.
//
// So a profile is the sum of runs of positions of one shift. The profile
// is swept once along its positions for all the slopes of a sweep, holding
// the running counts C_p (ink of each line before position p) of one
// position at a time: a run [a, b) of shift s takes C_a off the bins at
// offset s where it starts and adds C_b where it ends. Counts and bins are
// kept modulo 2^16 (2^32 on pages of 65536 pixels and more): a bin ends
// with at most two pixels a position, so its final count is whole.
struct ProfileShape {
    const TPicture* picture;
    bool rows;                // row profile: lines are sampled rows
    int64_t lines, positions; // of the sample
};

// Where position p of a profile falls at slope t: 2 shift(p), or twice the
// value below the half plus one where it is counted pixel by pixel.
// Monotone in p, as the product p t is.
struct Placement {
    bool rows;
    double t;
    double guard; // rounding error of the bin's value, with a wide margin

    Placement(const ProfileShape& f, double slope)
        : rows(f.rows), t(slope),
          guard(
              std::ldexp(double(2 * f.lines) + std::fabs(slope) * double(2 * f.positions) + 4, -48))
    {}
    int64_t key(int64_t p) const
    {
        const double h = (rows ? -(double(2 * p) * t) : double(2 * p) * t) / 2;
        // floor(h) without a library call (|h| is far below 2^62)
        const auto truncated = int64_t(h);
        const double below = double(truncated - (h < double(truncated) ? 1 : 0));
        const double fraction = h - below;
        if (std::fabs(fraction - 0.5) <= guard)
            return 2 * int64_t(below) + 1;
        return 2 * (int64_t(below) + (fraction > 0.5 ? 1 : 0));
    }
    // The first position after p, up to `positions`, whose key is not k
    // (the key of p): estimated from the slope, then confirmed exactly.
    int64_t next(int64_t p, int64_t k, int64_t positions) const
    {
        int64_t guess = p + 1;
        if (!(k & 1) && t != 0) {
            // |h| grows by |t| a position; the shift holds until h passes
            // the half beyond it.
            const double ahead = rows == (t > 0) ? 0.5 - double(k / 2) : 0.5 + double(k / 2);
            const double at = std::ceil(ahead / std::fabs(t));
            guess = at >= double(positions) ? positions : std::max(p + 1, int64_t(at));
        }
        int64_t same = p, other = positions; // key(same) == k; key(other) != k or the end
        if (guess - 1 > p && key(guess - 1) != k)
            other = guess - 1;
        else if (guess < positions && key(guess) == k)
            same = guess;
        else
            return guess;
        while (other - same > 1) {
            const int64_t mid = same + (other - same) / 2;
            (key(mid) == k ? same : other) = mid;
        }
        return other;
    }
};

// The sample's ink at each position of both profiles as bit masks over
// the profile's lines, 64 lines a word, the first line in the top bit.
struct SampleMasks {
    int64_t rowWords = 0;       // a position of the row profile (lines: sampled rows)
    int64_t columnWords = 0;    // a position of the column profile (lines: sampled columns)
    std::vector<uint64_t> rows; // [rowWords][sampled column, rowStride of them]
    int64_t rowStride = 0;
    std::vector<uint64_t> columns; // [sampled row][columnWords]
    // The mask words that hold ink at some position: [first, last] of each
    // profile, first > last without ink.
    int64_t rowFirst = 0, rowLast = -1, columnFirst = 0, columnLast = -1;
};

// The even pixels of two row words, pixel 2b of each in bit 15 - b of its
// half: a word in bits 32-47, b in bits 0-15.
uint64_t evenPixels(uint32_t a, uint32_t b)
{
    uint64_t w = ((uint64_t(a) << 32 | b) & 0xAAAAAAAAAAAAAAAAu) >> 1;
    w = (w | (w >> 1)) & 0x3333333333333333u;
    w = (w | (w >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
    w = (w | (w >> 4)) & 0x00FF00FF00FF00FFu;
    return (w | (w >> 8)) & 0x0000FFFF0000FFFFu;
}

// An 8 x 8 bit block (a byte a row) turned over its diagonal.
uint64_t transpose8(uint64_t x)
{
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAu;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCu;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0u;
    return x ^ t ^ (t << 28);
}

// Eight words as an 8 x 8 matrix of bytes (the top byte first) turned
// over its diagonal: byte j of word i goes to byte i of word j.
void transposeBytes8(uint64_t* r)
{
    for (int i = 0; i < 4; ++i) {
        const uint64_t a = r[i], b = r[i + 4];
        r[i] = (a & 0xFFFFFFFF00000000u) | (b >> 32);
        r[i + 4] = (a << 32) | (b & 0x00000000FFFFFFFFu);
    }
    for (const int i : {0, 1, 4, 5}) {
        const uint64_t a = r[i], b = r[i + 2];
        r[i] = (a & 0xFFFF0000FFFF0000u) | ((b >> 16) & 0x0000FFFF0000FFFFu);
        r[i + 2] = ((a << 16) & 0xFFFF0000FFFF0000u) | (b & 0x0000FFFF0000FFFFu);
    }
    for (int i = 0; i < 8; i += 2) {
        const uint64_t a = r[i], b = r[i + 1];
        r[i] = (a & 0xFF00FF00FF00FF00u) | ((b >> 8) & 0x00FF00FF00FF00FFu);
        r[i + 1] = ((a << 8) & 0xFF00FF00FF00FF00u) | (b & 0x00FF00FF00FF00FFu);
    }
}

// Reads the sample once, a band of 64 sampled rows (four rows of tiles) at
// a time, white tiles skipped: each row gives the column profile's masks
// of its position directly, and the band, turned over in blocks of 8 x 8,
// one mask word of each of the row profile's positions.
void readSample(const TPicture* picture, SampleMasks& s)
{
    const int64_t down = (int64_t(picture->rows) + 1) / 2;
    const int64_t words = picture->tileColumns; // of a picture row: 16 sample pixels each
    const uint32_t tail = (picture->columns - 1) % 32 + 1; // pixels of the last word
    const uint32_t lastMask = tail == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> tail);
    s.rowWords = (down + 63) / 64;
    s.columnWords = (words + 3) / 4;
    s.rowStride = 16 * words;
    s.rows.assign(size_t(s.rowStride * s.rowWords), 0);
    s.columns.assign(size_t(down * s.columnWords), 0);
    // The band's even pixels, the high and low bytes apart: [word][row of the band].
    std::vector<uint8_t> high(size_t(words * 64)), low(size_t(words * 64));
    std::vector<uint8_t> inked(static_cast<size_t>(words)); // of the band
    for (int64_t band = 0; band < s.rowWords; ++band) {
        std::fill(high.begin(), high.end(), 0);
        std::fill(low.begin(), low.end(), 0);
        std::fill(inked.begin(), inked.end(), 0);
        bool bandInk = false;
        for (int64_t r = 0; r < 4; ++r) {
            const int64_t first = 64 * band + 16 * r; // sampled row of the tile row's top
            if (first >= down)
                break;
            const int64_t n = std::min<int64_t>(16, down - first);
            const uint64_t* entries = picture->rowTable[2 * first >> 5];
            for (int64_t c = 0; c < words; ++c) {
                if (TileEntryWhite(entries[c]))
                    continue;
                const uint32_t* tile = TileEntryWords(entries[c]);
                const uint32_t mask = c == words - 1 ? lastMask : 0xFFFFFFFFu;
                uint64_t any = 0;
                for (int64_t k = 0; k < n; k += 2) {
                    // Rows 2k and 2k + 2 of the tile; past the picture's rows the
                    // second one is not read.
                    const uint32_t a = SwapBytes32(tile[2 * k]) & mask;
                    const uint32_t b = k + 1 < n ? SwapBytes32(tile[2 * k + 2]) & mask : 0;
                    const uint64_t v = evenPixels(a, b);
                    any |= v;
                    const int64_t i = 16 * r + k;
                    const auto va = uint16_t(v >> 32), vb = uint16_t(v);
                    high[size_t(c * 64 + i)] = uint8_t(va >> 8);
                    low[size_t(c * 64 + i)] = uint8_t(va);
                    high[size_t(c * 64 + i + 1)] = uint8_t(vb >> 8);
                    low[size_t(c * 64 + i + 1)] = uint8_t(vb);
                    const int shift = int(48 - 16 * (c % 4));
                    s.columns[size_t((first + k) * s.columnWords + c / 4)] |= uint64_t(va) << shift;
                    if (k + 1 < n)
                        s.columns[size_t((first + k + 1) * s.columnWords + c / 4)] |= uint64_t(vb)
                                                                                      << shift;
                }
                if (!any)
                    continue;
                inked[size_t(c)] = 1;
                bandInk = true;
                s.columnFirst = s.columnLast < 0 ? c / 4 : std::min(s.columnFirst, c / 4);
                s.columnLast = std::max(s.columnLast, c / 4);
            }
        }
        if (!bandInk)
            continue;
        if (s.rowLast < 0)
            s.rowFirst = band;
        s.rowLast = band;
        for (int64_t c = 0; c < words; ++c) {
            if (!inked[size_t(c)])
                continue;
            uint64_t out[16];
            for (int half = 0; half < 2; ++half) {
                // Block g: row i in byte 7 - i, pixel j of it in bit 7 - j;
                // turned over, byte 7 - j holds pixel j of its eight rows.
                uint64_t* block = out + 8 * half;
                for (int g = 0; g < 8; ++g) {
                    uint64_t x;
                    std::memcpy(&x, (half ? low : high).data() + c * 64 + 8 * g, 8);
                    block[g] = x ? transpose8(__builtin_bswap64(x)) : 0;
                }
                transposeBytes8(block); // word j: pixel j of the 64 rows
            }
            std::memcpy(&s.rows[size_t(band * s.rowStride + 16 * c)], out, sizeof out);
        }
    }
}

// Where a profile's masks lie: word w of position p at
// masks[p * positionStep + w * wordStep]; ink in words first..last only.
struct ProfileMasks {
    const uint64_t* masks;
    int64_t words; // a position
    int64_t positionStep, wordStep;
    int64_t first, last;
};

// A run's start or end (or the end of one and the start of the next at
// once), or a position counted pixel by pixel.
struct ProfileEvent {
    int64_t position;
    int32_t slope;
    int32_t kind;         // kRunStart, kRunEnd, kRunStep, kExact
    int32_t ending = 0;   // offset of the ending run's shift in the bins
    int32_t starting = 0; // of the starting run's
};
constexpr int32_t kRunStart = 0, kRunEnd = 1, kRunStep = 2, kExact = 3;

// to[l] += from[l] (or -=) for the n lanes, n a multiple of 16.
template <typename T, bool add>
void addLanes(T* to, const T* from, int64_t n)
{
    typedef T Lanes __attribute__((vector_size(16)));
    constexpr int64_t kLanes = 16 / sizeof(T);
#pragma GCC unroll 4
    for (int64_t l = 0; l < n; l += kLanes) {
        Lanes x, y;
        std::memcpy(&x, to + l, sizeof x);
        std::memcpy(&y, from + l, sizeof y);
        if constexpr (add)
            x += y;
        else
            x -= y;
        std::memcpy(to + l, &x, sizeof x);
    }
}

// to[l] += plus[l] - minus[l] for the n lanes, n a multiple of 16.
template <typename T>
void addDifference(T* to, const T* plus, const T* minus, int64_t n)
{
    typedef T Lanes __attribute__((vector_size(16)));
    constexpr int64_t kLanes = 16 / sizeof(T);
#pragma GCC unroll 4
    for (int64_t l = 0; l < n; l += kLanes) {
        Lanes x, y, z;
        std::memcpy(&x, to + l, sizeof x);
        std::memcpy(&y, plus + l, sizeof y);
        std::memcpy(&z, minus + l, sizeof z);
        x += y - z;
        std::memcpy(to + l, &x, sizeof x);
    }
}

// The sharpness of one profile at each slope, added to `scores`, from the
// masks of its positions (`words` a position, ink in words first..last
// only). T holds the counts modulo its range.
template <typename T>
void sweepProfile(const ProfileShape& f, const ProfileMasks& ink, const std::vector<double>& slopes,
                  std::vector<int64_t>& scores)
{
    const int64_t words = ink.words, first = ink.first, last = ink.last;
    // The counts (and so the runs) are 0 outside the lines of words
    // first..last; 16 lanes of 0 either side let a step's run end and start
    // be added in one pass.
    constexpr int64_t kMargin = 16;
    const int64_t from = 64 * first, width = 64 * (last - first + 1);
    double steepest = 0;
    for (const double t : slopes)
        steepest = std::max(steepest, std::fabs(t));
    // Room for the largest shift either way (and a pixel-by-pixel bin).
    const auto pad = int64_t(std::ceil(steepest * double(f.positions))) + 2;
    const int64_t binCount = 64 * words + 2 * pad + kMargin;

    std::vector<ProfileEvent> events;
    for (size_t i = 0; i < slopes.size(); ++i) {
        const Placement place(f, slopes[i]);
        int64_t p = 0, k = place.key(0);
        int32_t open = -1; // the run that ends at p
        while (p < f.positions) {
            const int64_t q = place.next(p, k, f.positions);
            if (k & 1) {
                if (open >= 0)
                    events.push_back({p, int32_t(i), kRunEnd, open});
                open = -1;
                for (int64_t e = p; e < q; ++e)
                    events.push_back({e, int32_t(i), kExact});
            } else {
                const auto offset = int32_t(k / 2 + pad);
                if (open >= 0)
                    events.push_back({p, int32_t(i), kRunStep, open, offset});
                else if (p > 0) // the counts before position 0 are 0
                    events.push_back({p, int32_t(i), kRunStart, 0, offset});
                open = offset;
            }
            p = q;
            if (p < f.positions)
                k = place.key(p);
        }
        if (open >= 0)
            events.push_back({f.positions, int32_t(i), kRunEnd, open});
    }
    std::sort(events.begin(), events.end(),
              [](const ProfileEvent& a, const ProfileEvent& b) { return a.position < b.position; });

    // A byte of a mask as counts to add.
    static const auto spread = [] {
        std::vector<T> table(256 * 8);
        for (int b = 0; b < 256; ++b)
            for (int j = 0; j < 8; ++j)
                table[size_t(8 * b + j)] = T((b >> (7 - j)) & 1);
        return table;
    }();
    std::vector<T> counts(size_t(64 * words + 2 * kMargin), 0);
    std::vector<T> bins(slopes.size() * size_t(binCount), 0);
    T* const c = counts.data() + kMargin; // line 0
    size_t e = 0;
    for (int64_t p = 0; p <= f.positions; ++p) {
        const uint64_t* m = ink.masks + p * ink.positionStep; // word w at m[w * ink.wordStep]
        for (; e < events.size() && events[e].position == p; ++e) {
            const ProfileEvent& ev = events[e];
            T* bin = bins.data() + size_t(ev.slope) * size_t(binCount);
            switch (ev.kind) {
            case kRunEnd: addLanes<T, true>(bin + ev.ending + from, c + from, width); break;
            case kRunStart: addLanes<T, false>(bin + ev.starting + from, c + from, width); break;
            case kRunStep: {
                // bins[j] += C[j - ending] - C[j - starting] from the lower
                // offset on.
                const int32_t low = std::min(ev.ending, ev.starting);
                const int32_t reach = std::max(ev.ending, ev.starting) - low;
                if (reach > kMargin) {
                    addLanes<T, true>(bin + ev.ending + from, c + from, width);
                    addLanes<T, false>(bin + ev.starting + from, c + from, width);
                    break;
                }
                addDifference(bin + low + from, c + from + (low - ev.ending),
                              c + from + (low - ev.starting), width + kMargin);
                break;
            }
            default: {
                const double t = slopes[size_t(ev.slope)];
                for (int64_t w = first; w <= last; ++w)
                    for (uint64_t bits = m[w * ink.wordStep]; bits; bits &= bits - 1) {
                        const int64_t l = 64 * w + 63 - __builtin_ctzll(bits);
                        const double at = f.rows ? (double(2 * l) - double(2 * p) * t) / 2
                                                 : (double(2 * l) + double(2 * p) * t) / 2;
                        ++bin[std::lround(at) + pad];
                    }
            }
            }
        }
        if (p == f.positions)
            break;
        for (int64_t w = first; w <= last; ++w) {
            const uint64_t bits = m[w * ink.wordStep];
            if (!bits)
                continue;
            uint8_t bytes[8]; // lines 8k .. 8k + 7 in bytes[7 - k] (a little-endian host)
            std::memcpy(bytes, &bits, 8);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                addLanes<T, true>(c + 64 * w + 8 * k, spread.data() + 8 * bytes[7 - k], 8);
        }
    }
    for (size_t i = 0; i < slopes.size(); ++i) {
        const T* bin = bins.data() + i * size_t(binCount);
        int64_t sum = 0;
        for (int64_t j = 1; j < binCount; ++j) {
            const int64_t d = int64_t(bin[j]) - int64_t(bin[j - 1]);
            sum += d * d;
        }
        scores[i] += sum;
    }
}

// The sharpness of both profiles at each slope; the sample holds ink.
void profileScores(const TPicture* picture, const SampleMasks& s, const std::vector<double>& slopes,
                   std::vector<int64_t>& scores)
{
    scores.assign(slopes.size(), 0);
    const int64_t down = (int64_t(picture->rows) + 1) / 2;
    const int64_t across = (int64_t(picture->columns) + 1) / 2;
    const ProfileShape rows{picture, true, down, across}, columns{picture, false, across, down};
    // A bin ends with at most two pixels a position.
    const ProfileMasks rowMasks{s.rows.data(), s.rowWords, 1, s.rowStride, s.rowFirst, s.rowLast};
    const ProfileMasks columnMasks{s.columns.data(), s.columnWords, s.columnWords, 1,
                                   s.columnFirst,    s.columnLast};
    if (2 * across < 65536)
        sweepProfile<uint16_t>(rows, rowMasks, slopes, scores);
    else
        sweepProfile<uint32_t>(rows, rowMasks, slopes, scores);
    if (2 * down < 65536)
        sweepProfile<uint16_t>(columns, columnMasks, slopes, scores);
    else
        sweepProfile<uint32_t>(columns, columnMasks, slopes, scores);
}

} // namespace

int64_t scProfileSharpness(const TPicture* picture, double t)
{
    if (!picture || picture->rows == 0 || picture->columns == 0)
        return 0;
    SampleMasks sample;
    readSample(picture, sample);
    if (sample.rowLast < 0)
        return 0;
    std::vector<int64_t> scores;
    profileScores(picture, sample, {t}, scores);
    return scores[0];
}

double scRefineSkew(const TPicture* picture, double angle)
{
    if (!picture || picture->rows == 0 || picture->columns == 0)
        return angle;
    SampleMasks sample;
    readSample(picture, sample);
    if (sample.rowLast < 0)
        return angle; // no ink
    std::vector<double> slopes;
    std::vector<int64_t> scores;
    double best = angle;
    int64_t bestScore = -1;
    const auto sweep = [&](double from, double step, int steps) {
        slopes.clear();
        for (int i = 0; i <= steps; ++i)
            slopes.push_back(from + step * i);
        profileScores(picture, sample, slopes, scores);
        for (size_t i = 0; i < slopes.size(); ++i) {
            const double t = slopes[i];
            const int64_t score = scores[i];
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
