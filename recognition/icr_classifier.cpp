#include "recognition/icr_classifier.h"

#include "recognition/icr_train_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <list>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kCoarseCount = 25;
// The coarse cells are kept in 32 bytes, zero beyond the 25, so that their
// product sums are taken 16 bytes at a time.
constexpr int kCoarseStride = 32;

// A pattern laid out for matching: its 25 coarse cells together, their
// sum of squares, its orient as an angle in 0..359 (-1: orient 0, matched
// in every orientation through the tables), and its label, so that a
// search among some labels passes over the others without reaching the
// pattern itself. Kept small: the search in every orientation walks them
// all.
struct IcrPackedPattern {
    IcrPattern* pattern;
    int64_t coarseSquares;
    int32_t angle;
    uint8_t coarse[kCoarseStride];
    char label[ICR_LABEL_BYTES];
};

// Patterns drawn alike: those of one label and one angle (orient 0 aside)
// among a run of neighbouring patterns of that label, as a training file
// holds a character learned at several sizes. Each cell holds the largest
// value of its members, and the least sums of squares are kept, so that
// the score of this stand-in (a larger product sum over a smaller energy)
// bounds every member's from above: where it does not beat the best so
// far, no member can, and the search passes over them all, having scored
// the stand-in once per search instead of each member.
// What the search in every orientation reads of a chunk fills one cache
// line; the cells, read only by a search in full, lie apart.
struct alignas(64) IcrChunk {
    // Per search: the stamp of the search that scored the stand-in, and its
    // score (below any best when the search passes over the label or angle).
    uint32_t stamp = 0;
    int32_t bound = 0;
    int32_t angle;
    int32_t leastEnergy;
    int64_t leastCoarseSquares;
    char label[ICR_LABEL_BYTES];
    uint8_t coarse[kCoarseStride];
};
struct IcrChunkCells {
    uint8_t cells[ICR_CELLS * ICR_CELLS];
};
constexpr uint32_t kNoChunk = UINT32_MAX;

// Group of an angle (-1 for orient 0) in a file's angle index.
constexpr int kAngleGroups = 361;
constexpr int angleGroup(int32_t angle)
{
    return angle + 1;
}

// The query glyph as a pattern reads it in one orientation: its cells
// through the orientation's table (0 where a pattern cell has no
// counterpart, which adds nothing to a product sum), and the coarse cells
// with their counterparts.
struct IcrQueryView {
    uint8_t cells[ICR_CELLS][ICR_CELLS];
    uint8_t coarse[kCoarseStride];
    uint8_t present[kCoarseStride]; // 0xFF where the cell has a counterpart, else 0
    int64_t coarseSquares;          // over the coarse cells present
};

struct IcrFile {
    IcrPatternList patterns; // newest first
    bool training = false;
    int32_t id = -1;
    bool patternsDeleted = false; // since it was read or last written
    // `patterns` packed for matching, oldest first (so that learning
    // appends): matching walks it from the back.
    std::vector<IcrPackedPattern> packed;
    // The positions in `packed` by angle group, each group ascending; group
    // g is byAngle[groupStart[g]] up to byAngle[groupStart[g + 1]]. The
    // search of one angle walks only its own group and that of orient 0.
    std::vector<uint32_t> byAngle;
    std::array<uint32_t, kAngleGroups + 1> groupStart{};
    // The chunks of `packed` and each position's chunk (kNoChunk for orient
    // 0); room is held for a chunk per pattern, so that packing again after
    // a review allocates nothing.
    std::vector<IcrChunk> chunks;
    std::vector<IcrChunkCells> chunkCells; // beside `chunks`
    std::vector<uint32_t> chunkOf;
};

struct IcrState {
    std::list<IcrFile> files; // most recently opened first
    std::vector<IcrOrientation> orientations;
    // One per orientation and one cell for cell, made with them so that
    // matching allocates nothing.
    std::vector<IcrQueryView> views;
    int32_t largestId = 0;
    const IcrPattern* underReview = nullptr;
    uint32_t searchStamp = 0; // of the last search, for the chunks' scores
};

IcrState gIcr;

void repackInPlace(IcrFile& f);

std::filesystem::path utf8Path(const char* name)
{
    return std::filesystem::path(reinterpret_cast<const char8_t*>(name));
}

IcrFile* findFile(int32_t id)
{
    for (IcrFile& f : gIcr.files)
        if (f.id == id)
            return &f;
    return nullptr;
}

// The smallest positive id no open file holds.
int32_t IcrNewFileId()
{
    for (int32_t id = 1; id <= gIcr.largestId; ++id)
        if (!findFile(id))
            return id;
    return ++gIcr.largestId;
}

int32_t modulo360(int32_t degrees)
{
    const int32_t r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

// Copies a label of at most 8 bytes, NUL-padded.
void copyLabel(char* to, const char* from)
{
    std::memset(to, 0, ICR_LABEL_BYTES);
    for (int i = 0; i < ICR_LABEL_BYTES && from[i]; ++i)
        to[i] = from[i];
}

bool offeredForReview(const IcrPattern& p, int32_t numOrients, const int16_t* orients,
                      int32_t numChars, const char* const* chars)
{
    if (numOrients > 0 && orients &&
        std::find(orients, orients + numOrients, p.orient) == orients + numOrients)
        return false;
    if (numChars > 0 && chars && chars[0] && chars[0][0]) {
        for (int32_t i = 0; i < numChars && chars[i] && chars[i][0]; ++i)
            if (std::strncmp(p.label, chars[i], ICR_LABEL_BYTES) == 0)
                return true;
        return false;
    }
    return true;
}

void drawNothing(int32_t, int32_t, IcrLineFunction) {}

// Offers every pattern of `file` that passes the filters; false when the
// user ended the review.
bool IcrReviewFile(IcrFile& file, int32_t numOrients, const int16_t* orients, int32_t numChars,
                   const char* const* chars, IcrVerifyFunction verify)
{
    for (auto it = file.patterns.begin(); it != file.patterns.end();) {
        IcrPattern& p = *it;
        if (!offeredForReview(p, numOrients, orients, numChars, chars)) {
            ++it;
            continue;
        }
        gIcr.underReview = &p;
        char label[ICR_LABEL_BYTES];
        std::memcpy(label, p.label, ICR_LABEL_BYTES);
        double size = p.size, orientation = p.orient;
        int32_t train = 0;
        const int32_t answer = verify(3, label, ICR_LABEL_BYTES, &size, &orientation, 100,
                                      drawNothing, TextDrawPattern, &train);
        gIcr.underReview = nullptr;
        if (answer == 0) {
            repackInPlace(file);
            return false;
        }
        if (answer < 0) {
            it = file.patterns.erase(it);
            file.patternsDeleted = true;
            continue;
        }
        std::memcpy(p.label, label, ICR_LABEL_BYTES);
        p.size = static_cast<int16_t>(size);
        p.orient = static_cast<int16_t>(orientation);
        ++it;
    }
    repackInPlace(file);
    return true;
}

// Takes the candidate `p` found in `orientation` with `score` above the
// best so far, as the matcher's rules say.
void takeCandidate(IcrPattern& p, const IcrPattern& glyph, int16_t orientation, int32_t score,
                   int32_t& best, IcrMatch& m)
{
    int32_t angle = orientation;
    if (angle < 0)
        angle += 360;
    else if (angle > 360)
        angle -= 360;
    m.orientation = angle;
    if (p.gsize < 1 && p.size < 1)
        return;
    if (p.gsize < 1)
        p.gsize = p.size;
    if (p.size < 1)
        p.size = p.gsize;
    m.size = std::max<int32_t>(1, int32_t{glyph.gsize} * p.size / p.gsize);
    std::memcpy(m.label, p.label, ICR_LABEL_BYTES);
    best = score;
}

void setConfidence(int32_t best, IcrMatch& m)
{
    m.confidence = best < 0 ? 0 : best * 100 / 255;
}

constexpr int coarseColumn(int k)
{
    return 4 * (k / 5);
}
constexpr int coarseRow(int k)
{
    return 4 * (k % 5);
}

void pack(IcrPattern& p, IcrPackedPattern& pp)
{
    pp.pattern = &p;
    pp.angle = p.orient == 0 ? -1 : modulo360(p.orient);
    std::memcpy(pp.label, p.label, ICR_LABEL_BYTES);
    pp.coarseSquares = 0;
    std::memset(pp.coarse, 0, sizeof pp.coarse);
    for (int k = 0; k < kCoarseCount; ++k) {
        pp.coarse[k] = p.cells[coarseColumn(k)][coarseRow(k)];
        pp.coarseSquares += int64_t{pp.coarse[k]} * pp.coarse[k];
    }
}

// Sorts the positions of `packed` by angle group into `byAngle`, which has
// room for them all: counts each group first.
void indexAngles(const std::vector<IcrPackedPattern>& packed, std::vector<uint32_t>& byAngle,
                 std::array<uint32_t, kAngleGroups + 1>& groupStart)
{
    groupStart.fill(0);
    for (const IcrPackedPattern& pp : packed)
        ++groupStart[angleGroup(pp.angle) + 1];
    for (int g = 0; g < kAngleGroups; ++g)
        groupStart[g + 1] += groupStart[g];
    std::array<uint32_t, kAngleGroups> next;
    std::copy_n(groupStart.begin(), kAngleGroups, next.begin());
    for (uint32_t i = 0; i < packed.size(); ++i)
        byAngle[next[angleGroup(packed[i].angle)]++] = i;
}

void startChunk(const IcrPackedPattern& pp, IcrChunk& c, IcrChunkCells& cc)
{
    c.stamp = 0;
    c.angle = pp.angle;
    std::memcpy(c.label, pp.label, ICR_LABEL_BYTES);
    c.leastCoarseSquares = pp.coarseSquares;
    c.leastEnergy = pp.pattern->energy;
    std::memcpy(c.coarse, pp.coarse, sizeof c.coarse);
    std::memcpy(cc.cells, &pp.pattern->cells[0][0], sizeof cc.cells);
}

void joinChunk(const IcrPackedPattern& pp, IcrChunk& c, IcrChunkCells& cc)
{
    c.leastCoarseSquares = std::min(c.leastCoarseSquares, pp.coarseSquares);
    c.leastEnergy = std::min(c.leastEnergy, pp.pattern->energy);
    for (int k = 0; k < kCoarseStride; ++k)
        c.coarse[k] = std::max(c.coarse[k], pp.coarse[k]);
    const uint8_t* cells = &pp.pattern->cells[0][0];
    for (int k = 0; k < ICR_CELLS * ICR_CELLS; ++k)
        cc.cells[k] = std::max(cc.cells[k], cells[k]);
}

// Room for a chunk per packed pattern, grown by doubling as patterns are
// learned one by one; throws when memory runs out.
void reserveChunks(IcrFile& f)
{
    const size_t needed = f.packed.size();
    if (f.chunks.capacity() < needed)
        f.chunks.reserve(std::max(needed, 2 * f.chunks.capacity()));
    if (f.chunkCells.capacity() < needed)
        f.chunkCells.reserve(std::max(needed, 2 * f.chunkCells.capacity()));
    if (f.chunkOf.capacity() < needed)
        f.chunkOf.reserve(std::max(needed, 2 * f.chunkOf.capacity()));
}

// Files the packed patterns in chunks: each run of neighbouring patterns
// of one label, by angle. Needs room for a chunk per pattern.
void chunkFile(IcrFile& f)
{
    f.chunks.clear();
    f.chunkCells.clear();
    f.chunkOf.resize(f.packed.size());
    for (size_t begin = 0, end; begin < f.packed.size(); begin = end) {
        const char* label = f.packed[begin].label;
        for (end = begin + 1;
             end < f.packed.size() && std::memcmp(f.packed[end].label, label, ICR_LABEL_BYTES) == 0;
             ++end) {}
        const size_t runChunks = f.chunks.size();
        for (size_t i = begin; i < end; ++i) {
            const IcrPackedPattern& pp = f.packed[i];
            f.chunkOf[i] = kNoChunk;
            if (pp.angle < 0)
                continue;
            size_t c = runChunks;
            while (c < f.chunks.size() && f.chunks[c].angle != pp.angle)
                ++c;
            if (c == f.chunks.size()) {
                f.chunks.emplace_back();
                f.chunkCells.emplace_back();
                startChunk(pp, f.chunks.back(), f.chunkCells.back());
            } else {
                joinChunk(pp, f.chunks[c], f.chunkCells[c]);
            }
            f.chunkOf[i] = static_cast<uint32_t>(c);
        }
    }
}

// Packs the file's patterns anew; throws when memory runs out.
void packFile(IcrFile& f)
{
    std::vector<IcrPackedPattern> packed(f.patterns.size());
    std::vector<uint32_t> byAngle(packed.size());
    std::vector<IcrChunk> chunks;
    chunks.reserve(packed.size());
    std::vector<IcrChunkCells> chunkCells;
    chunkCells.reserve(packed.size());
    std::vector<uint32_t> chunkOf(packed.size());
    auto to = packed.begin();
    for (auto p = f.patterns.rbegin(); p != f.patterns.rend(); ++p)
        pack(*p, *to++);
    indexAngles(packed, byAngle, f.groupStart);
    f.packed = std::move(packed);
    f.byAngle = std::move(byAngle);
    f.chunks = std::move(chunks);
    f.chunkCells = std::move(chunkCells);
    f.chunkOf = std::move(chunkOf);
    chunkFile(f);
}

// After a review, which only removes patterns or changes them: packs them
// again within the room already held.
void repackInPlace(IcrFile& f)
{
    f.packed.resize(f.patterns.size());
    f.byAngle.resize(f.patterns.size());
    auto to = f.packed.begin();
    for (auto p = f.patterns.rbegin(); p != f.patterns.rend(); ++p)
        pack(*p, *to++);
    indexAngles(f.packed, f.byAngle, f.groupStart);
    chunkFile(f);
}

// Enters the last packed pattern in the angle index, at the end of its
// group; throws when memory runs out, leaving the index as it was.
void indexLast(IcrFile& f)
{
    const auto position = static_cast<uint32_t>(f.packed.size() - 1);
    const int group = angleGroup(f.packed.back().angle);
    f.byAngle.insert(f.byAngle.begin() + f.groupStart[group + 1], position);
    for (int g = group + 1; g <= kAngleGroups; ++g)
        ++f.groupStart[g];
}

void viewQuery(const IcrPattern& glyph, const IcrOrientation* o, IcrQueryView& v)
{
    for (int x = 0; x < ICR_CELLS; ++x) {
        for (int y = 0; y < ICR_CELLS; ++y) {
            if (!o)
                v.cells[x][y] = glyph.cells[x][y];
            else if (o->map[x][y][0] < 0)
                v.cells[x][y] = 0;
            else
                v.cells[x][y] = glyph.cells[o->map[x][y][0]][o->map[x][y][1]];
        }
    }
    v.coarseSquares = 0;
    std::memset(v.coarse, 0, sizeof v.coarse);
    std::memset(v.present, 0, sizeof v.present);
    for (int k = 0; k < kCoarseCount; ++k) {
        const int x = coarseColumn(k), y = coarseRow(k);
        v.present[k] = !o || o->map[x][y][0] >= 0 ? 0xFF : 0;
        v.coarse[k] = v.cells[x][y];
        v.coarseSquares += int64_t{v.coarse[k]} * v.coarse[k];
    }
}

#if !defined(__SSE2__)
// At most 400 products of 255² stay below 2^25, so the sum is taken in 32
// bits, which the compiler takes several cells at a time.
int64_t productSum(const uint8_t* a, const uint8_t* b, int n)
{
    uint32_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += uint32_t{a[i]} * b[i];
    return sum;
}
#endif

// productSum over n bytes, n a multiple of 16. With SSE2 the bytes are
// widened to 16 bits and multiplied and added in pairs into 32 bits
// (pmaddwd): about half the instructions the compiler makes of productSum
// over all the cells, a sixth over the coarse ones, and the same sum.
template <int n>
int64_t wideProductSum(const uint8_t* a, const uint8_t* b)
{
    static_assert(n % 16 == 0);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    for (int i = 0; i < n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        sum = _mm_add_epi32(sum,
                            _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero)));
        sum = _mm_add_epi32(sum,
                            _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero)));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
#else
    return productSum(a, b, n);
#endif
}

int64_t cellProductSum(const uint8_t* a, const uint8_t* b)
{
    return wideProductSum<ICR_CELLS * ICR_CELLS>(a, b);
}

// The coarse cells' product sum (zero past the 25), and the sum of squares
// of a pattern's coarse cells where `mask` is 0xFF.
int64_t coarseProductSum(const uint8_t* a, const uint8_t* b)
{
    return wideProductSum<kCoarseStride>(a, b);
}

int64_t maskedSquares(const uint8_t* c, const uint8_t* mask)
{
#if defined(__SSE2__)
    alignas(16) uint8_t kept[kCoarseStride];
    for (int k = 0; k < kCoarseStride; k += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(kept + k),
                        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + k))));
    return coarseProductSum(kept, kept);
#else
    int64_t q = 0;
    for (int k = 0; k < kCoarseCount; ++k)
        if (mask[k])
            q += int64_t{c[k]} * c[k];
    return q;
#endif
}

// Whether the coarse score of these sums is at most `best`, decided in
// integers without the square root where the score lies clearly below
// best + 1 (false leaves it to IcrCoarseScore). With S, U and Q divided by
// 25 as the score takes them, trunc(S·255 / √(U·Q)) ≤ best exactly when
// (S·255)² < (best + 1)²·U·Q; the margin of a millionth keeps cases near
// the boundary, where floating point might decide otherwise, for the
// exact score. Every product stays below 2^49.
bool clearlyNotAbove(int64_t s, int64_t u, int64_t q, int32_t best)
{
    if (best < 0)
        return false;
    s /= 25;
    u /= 25;
    q /= 25;
    if (u <= 0 || q <= 0)
        return true; // the score is 0
    const int64_t scaled = s * 255;
    const int64_t left = scaled * scaled;
    const int64_t right = int64_t{best + 1} * (best + 1) * u * q;
    return left + (left >> 20) < right;
}

// IcrScoreGlyph on packed patterns and prepared views: the same sums,
// taken over contiguous bytes; `inFull` scores every pattern in full.
int32_t packedScore(const IcrPattern& glyph, const IcrQueryView& v, const IcrPackedPattern& pp,
                    bool allPresent, int32_t best, bool inFull)
{
    if (inFull)
        return IcrFullScore(cellProductSum(&v.cells[0][0], &pp.pattern->cells[0][0]), glyph.energy,
                            pp.pattern->energy);
    const int64_t s = coarseProductSum(v.coarse, pp.coarse);
    const int64_t q = allPresent ? pp.coarseSquares : maskedSquares(pp.coarse, v.present);
    if (clearlyNotAbove(s, v.coarseSquares, q, best))
        return best;
    const int32_t coarse = IcrCoarseScore(s, v.coarseSquares, q);
    if (coarse <= best)
        return coarse;
    const int64_t full = cellProductSum(&v.cells[0][0], &pp.pattern->cells[0][0]);
    return IcrFullScore(full, glyph.energy, pp.pattern->energy);
}

// The score of chunk `c`'s stand-in against the query read cell for cell,
// coarse or in full as its members are scored: at least each member's.
int32_t chunkBound(const IcrChunk& c, const IcrChunkCells& cc, const IcrPattern& glyph,
                   const IcrQueryView& direct, bool inFull)
{
    // A member whose energy rounds to 0 scores 0, which bounds nothing.
    if (inFull)
        return c.leastEnergy < 1 ? 255
                                 : IcrFullScore(cellProductSum(&direct.cells[0][0], cc.cells),
                                                glyph.energy, c.leastEnergy);
    return c.leastCoarseSquares / kCoarseCount <= 0
               ? 255
               : IcrCoarseScore(coarseProductSum(direct.coarse, c.coarse), direct.coarseSquares,
                                c.leastCoarseSquares);
}

// Scored in full, every pattern's cells are read from its list node, a
// cache miss each: the search of one angle fetches the cells of its
// pattern this many further on meanwhile.
constexpr uint32_t kFetchAhead = 8;

// Every file, pattern and orientation in order, each scored on its own and
// the earlier kept on a tie, found without scoring every candidate in
// full: the query is turned once per orientation instead of once per
// pattern, the patterns' coarse cells lie together, a pattern of a fixed
// orientation is scored once (its further orientations score the same and
// cannot beat it), the search of one angle walks only the patterns of that
// angle and of orient 0 (through the file's angle index), and the search
// stops once a candidate scores 255, which nothing can beat.
// `only`: the one angle (0..359) searched, or -1 for every search
// orientation; `accept`: the labels searched (null: all); `inFull`: every
// candidate scored in full, none passed over for its coarse score.
void matchPacked(const IcrPattern& glyph, IcrMatch& m, int32_t only,
                 bool (*accept)(const char* label), bool inFull = false)
{
    int32_t best = -32000;
    if (gIcr.views.size() != gIcr.orientations.size() + 1) {
        setConfidence(best, m); // no search orientations
        return;
    }
    IcrQueryView& direct = gIcr.views.back();
    viewQuery(glyph, nullptr, direct);
    // The first search orientation of each angle.
    int32_t firstOfAngle[360];
    std::fill(std::begin(firstOfAngle), std::end(firstOfAngle), -1);
    auto searched = [&](size_t i) {
        return only < 0 || modulo360(gIcr.orientations[i].angle) == only;
    };
    for (size_t i = 0; i < gIcr.orientations.size(); ++i) {
        if (!searched(i))
            continue;
        viewQuery(glyph, &gIcr.orientations[i], gIcr.views[i]);
        int32_t& first = firstOfAngle[modulo360(gIcr.orientations[i].angle)];
        if (first < 0)
            first = static_cast<int32_t>(i);
    }

    // A new stamp marks every chunk's score unknown.
    if (++gIcr.searchStamp == 0) {
        for (IcrFile& f : gIcr.files)
            for (IcrChunk& c : f.chunks)
                c.stamp = 0;
        gIcr.searchStamp = 1;
    }
    const uint32_t stamp = gIcr.searchStamp;
    // Whether the pattern at `position` cannot beat the best so far: its
    // chunk's stand-in does not, or the search passes over its label or
    // angle. Patterns without a chunk are left to `consider`.
    auto passedOver = [&](IcrFile& f, uint32_t position) {
        const uint32_t chunk = f.chunkOf[position];
        if (chunk == kNoChunk)
            return false;
        IcrChunk& c = f.chunks[chunk];
        if (c.stamp != stamp) {
            c.stamp = stamp;
            c.bound = firstOfAngle[c.angle] < 0 || (accept && !accept(c.label))
                          ? INT32_MIN
                          : chunkBound(c, f.chunkCells[chunk], glyph, direct, inFull);
        }
        return c.bound <= best;
    };

    auto consider = [&](IcrPackedPattern& pp) {
        if (pp.angle >= 0 && firstOfAngle[pp.angle] < 0)
            return;
        if (accept && !accept(pp.label))
            return;
        if (pp.angle >= 0) {
            const int32_t score = packedScore(glyph, direct, pp, true, best, inFull);
            // A pattern passed over for want of a size stays above the
            // best in each further orientation of its angle.
            for (auto i = static_cast<size_t>(firstOfAngle[pp.angle]);
                 score > best && i < gIcr.orientations.size(); ++i)
                if (modulo360(gIcr.orientations[i].angle) == pp.angle)
                    takeCandidate(*pp.pattern, glyph, gIcr.orientations[i].angle, score, best, m);
            return;
        }
        for (size_t i = 0; i < gIcr.orientations.size(); ++i) {
            if (!searched(i))
                continue;
            const int32_t score = packedScore(glyph, gIcr.views[i], pp, false, best, inFull);
            if (score > best)
                takeCandidate(*pp.pattern, glyph, gIcr.orientations[i].angle, score, best, m);
        }
    };
    for (IcrFile& f : gIcr.files) {
        if (only < 0) {
            for (auto position = static_cast<uint32_t>(f.packed.size());
                 position-- > 0 && best < 255;)
                if (!passedOver(f, position))
                    consider(f.packed[position]);
            continue;
        }
        // The angle's own patterns and those of orient 0, newest first.
        const uint32_t anyStart = f.groupStart[angleGroup(-1)];
        const uint32_t ownStart = f.groupStart[angleGroup(only)];
        uint32_t any = f.groupStart[angleGroup(-1) + 1], own = f.groupStart[angleGroup(only) + 1];
        while ((any > anyStart || own > ownStart) && best < 255) {
            const bool takeOwn =
                own > ownStart && (any == anyStart || f.byAngle[own - 1] > f.byAngle[any - 1]);
            const uint32_t position = f.byAngle[takeOwn ? --own : --any];
            if (inFull && own >= ownStart + kFetchAhead) {
                const uint32_t aheadPosition = f.byAngle[own - kFetchAhead];
                const IcrPackedPattern& ahead = f.packed[aheadPosition];
                if (!passedOver(f, aheadPosition) &&
                    (f.chunkOf[aheadPosition] != kNoChunk || !accept || accept(ahead.label)))
                    for (size_t at = 0; at < sizeof ahead.pattern->cells; at += 64)
                        __builtin_prefetch(&ahead.pattern->cells[0][0] + at);
            }
            if (!passedOver(f, position))
                consider(f.packed[position]);
        }
    }
    setConfidence(best, m);
}

} // namespace

int32_t TextICRInit(const int16_t* orientations, int32_t count)
{
    if (!IcrBuildTables())
        return 0;
    try {
        std::vector<IcrOrientation> tables(orientations ? std::max(count, 0) : 0);
        for (size_t i = 0; i < tables.size(); ++i)
            IcrMakeOrientation(orientations[i], tables[i]);
        std::vector<IcrQueryView> views(tables.size() + 1);
        gIcr.orientations = std::move(tables);
        gIcr.views = std::move(views);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int32_t TextICROpen(int32_t loadAnyFile, const char* fileName, int32_t* fileID, int32_t* numOfChars,
                    int32_t* openError)
{
    *fileID = 0;
    *numOfChars = 0;
    *openError = 0;
    if (!fileName || !*fileName) {
        *openError = ICR_FILE_UNREADABLE;
        return ICR_OPEN_REFUSED;
    }
    try {
        IcrFile file;
        const int32_t status =
            IcrReadTrainFile(loadAnyFile != 0, utf8Path(fileName), file.patterns);
        if (status == ICR_FILE_NO_MEMORY)
            return ICR_OPEN_NO_MEMORY;
        if (status != ICR_FILE_OK) {
            *openError = status;
            return ICR_OPEN_REFUSED;
        }
        const auto count = static_cast<int32_t>(file.patterns.size());
        packFile(file);
        file.id = IcrNewFileId();
        gIcr.files.push_front(std::move(file));
        *fileID = gIcr.files.front().id;
        *numOfChars = count;
    } catch (const std::bad_alloc&) {
        return ICR_OPEN_NO_MEMORY;
    }
    return 0;
}

void TextICRTrain(int32_t fileID, int32_t trainOn)
{
    for (IcrFile& f : gIcr.files) {
        if (f.id == fileID)
            f.training = trainOn == 1;
        else if (trainOn == 1)
            f.training = false;
    }
}

int32_t TextICRSave(const char* fileName, int32_t fileID, int32_t* numOfChars)
{
    *numOfChars = 0;
    IcrFile* file = findFile(fileID);
    if (!file || (file->patterns.empty() && !file->patternsDeleted))
        return 0;
    int32_t status;
    try {
        const std::filesystem::path name = fileName ? utf8Path(fileName) : std::filesystem::path();
        status = IcrWriteTrainFile(name, file->patterns, numOfChars);
    } catch (const std::bad_alloc&) {
        *numOfChars = 0;
        return ICR_FILE_WRITE_FAILED; // the target is replaced only by a complete file
    }
    if (status == ICR_FILE_OK)
        file->patternsDeleted = false;
    return status;
}

int32_t TextICRClose(int32_t* fileID)
{
    for (auto it = gIcr.files.begin(); it != gIcr.files.end(); ++it) {
        if (it->id == *fileID) {
            gIcr.files.erase(it);
            *fileID = -1;
            return 1;
        }
    }
    return 0;
}

void TextTrain(int32_t numOrients, const int16_t* searchOrientations, int32_t numChars,
               const char* const* searchChars, IcrVerifyFunction verify)
{
    if (!verify)
        return;
    for (IcrFile& f : gIcr.files) {
        if (!f.training || f.patterns.empty())
            continue;
        if (!IcrReviewFile(f, numOrients, searchOrientations, numChars, searchChars, verify))
            return;
    }
}

void TextDrawPattern(int32_t width, int32_t height, IcrLineFunction line)
{
    const IcrPattern* p = gIcr.underReview;
    if (!p || !line)
        return;
    const int32_t cell = std::min(static_cast<int32_t>(std::min(width, height) / 20.5), 5);
    for (int32_t x = 0; x < ICR_CELLS; ++x) {
        for (int32_t y = 0; y < ICR_CELLS; ++y) {
            if (p->cells[x][y] != 255)
                continue;
            const int32_t x0 = width / 2 + cell * x - 10 * cell;
            for (int32_t k = 0; k < cell; ++k)
                line(x0, x0 + cell, height / 2 + cell * y - 10 * cell + k);
        }
    }
}

IcrMatch IcrMatchGlyph(const IcrPattern& glyph)
{
    IcrMatch m{};
    m.size = glyph.gsize;
    if (!IcrProductTable())
        return m;
    matchPacked(glyph, m, -1, nullptr);
    return m;
}

IcrMatch IcrMatchGlyphAt(const IcrPattern& glyph, int32_t angle, bool (*accept)(const char* label))
{
    IcrMatch m{};
    m.size = glyph.gsize;
    if (!IcrProductTable())
        return m;
    matchPacked(glyph, m, modulo360(angle), accept);
    return m;
}

IcrMatch IcrMatchGlyphInFull(const IcrPattern& glyph, int32_t angle,
                             bool (*accept)(const char* label))
{
    IcrMatch m{};
    m.size = glyph.gsize;
    if (!IcrProductTable())
        return m;
    matchPacked(glyph, m, modulo360(angle), accept, true);
    return m;
}

void IcrAddPattern(std::unique_ptr<IcrPattern> glyph, const char* label, int32_t size,
                   int32_t orientation)
{
    auto file = std::find_if(gIcr.files.begin(), gIcr.files.end(),
                             [](const IcrFile& f) { return f.training; });
    if (!glyph || file == gIcr.files.end())
        return;
    glyph->orient = static_cast<int16_t>(orientation);
    glyph->size = static_cast<int16_t>(size);
    copyLabel(glyph->label, label ? label : "");
    try {
        file->patterns.push_front(*glyph);
        try {
            file->packed.emplace_back();
            pack(file->patterns.front(), file->packed.back());
            reserveChunks(*file);
            indexLast(*file);
        } catch (const std::bad_alloc&) {
            file->packed.resize(file->byAngle.size());
            file->patterns.pop_front();
            throw;
        }
        // A chunk of its own: what it was learned beside need not be alike.
        const IcrPackedPattern& learned = file->packed.back();
        uint32_t chunk = kNoChunk;
        if (learned.angle >= 0) {
            chunk = static_cast<uint32_t>(file->chunks.size());
            file->chunks.emplace_back();
            file->chunkCells.emplace_back();
            startChunk(learned, file->chunks.back(), file->chunkCells.back());
        }
        file->chunkOf.push_back(chunk);
    } catch (const std::bad_alloc&) {
        // No room to keep it: the character is recognised, just not learned.
    }
}

bool IcrTrainingOn()
{
    return std::any_of(gIcr.files.begin(), gIcr.files.end(),
                       [](const IcrFile& f) { return f.training; });
}

int32_t IcrOrientationCount()
{
    return static_cast<int32_t>(gIcr.orientations.size());
}

int32_t IcrOrientationAngle(int32_t index)
{
    return gIcr.orientations.at(static_cast<size_t>(index)).angle;
}

void IcrReleaseAll()
{
    gIcr.files.clear();
    gIcr.orientations.clear();
    gIcr.orientations.shrink_to_fit();
    gIcr.views.clear();
    gIcr.views.shrink_to_fit();
    gIcr.largestId = 0;
    gIcr.underReview = nullptr;
    IcrReleaseTables();
}
