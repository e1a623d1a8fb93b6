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
// sum of squares (whole and divided by 25, as the coarse score takes it),
// its energy, its orient as an angle in 0..359 (-1: orient 0, matched in
// every orientation through the tables), and its label, so that a search
// among some labels passes over the others without reaching the pattern
// itself. One cache line: the search in every orientation walks them all.
struct IcrPackedPattern {
    IcrPattern* pattern;
    int32_t coarseSquares; // at most 25 · 255²
    int32_t coarseSquares25;
    int32_t energy;
    int32_t angle;
    uint8_t coarse[kCoarseStride];
    char label[ICR_LABEL_BYTES];
};
static_assert(sizeof(IcrPackedPattern) == 64);

// A pattern's cells, copied out of its list node so that the patterns of
// one angle lie one after another in the order the search of that angle
// reads them.
struct IcrCells {
    uint8_t cells[ICR_CELLS * ICR_CELLS];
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
    // The patterns' cells by slot of `byAngle`, and each position's slot.
    std::vector<IcrCells> cells;
    std::vector<uint32_t> slotOf;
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
    pp.energy = p.energy;
    std::memcpy(pp.label, p.label, ICR_LABEL_BYTES);
    pp.coarseSquares = 0;
    std::memset(pp.coarse, 0, sizeof pp.coarse);
    for (int k = 0; k < kCoarseCount; ++k) {
        pp.coarse[k] = p.cells[coarseColumn(k)][coarseRow(k)];
        pp.coarseSquares += int32_t{pp.coarse[k]} * pp.coarse[k];
    }
    pp.coarseSquares25 = pp.coarseSquares / kCoarseCount;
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
    c.leastEnergy = pp.energy;
    std::memcpy(c.coarse, pp.coarse, sizeof c.coarse);
    std::memcpy(cc.cells, &pp.pattern->cells[0][0], sizeof cc.cells);
}

void joinChunk(const IcrPackedPattern& pp, IcrChunk& c, IcrChunkCells& cc)
{
    c.leastCoarseSquares = std::min<int64_t>(c.leastCoarseSquares, pp.coarseSquares);
    c.leastEnergy = std::min(c.leastEnergy, pp.energy);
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
    if (f.cells.capacity() < needed)
        f.cells.reserve(std::max(needed, 2 * f.cells.capacity()));
    if (f.slotOf.capacity() < needed)
        f.slotOf.reserve(std::max(needed, 2 * f.slotOf.capacity()));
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

// Copies the cells of the packed patterns in the order of the angle index.
// Needs room for them all.
void copyCells(IcrFile& f)
{
    f.cells.resize(f.byAngle.size());
    f.slotOf.resize(f.byAngle.size());
    for (uint32_t slot = 0; slot < f.byAngle.size(); ++slot) {
        const uint32_t position = f.byAngle[slot];
        std::memcpy(f.cells[slot].cells, &f.packed[position].pattern->cells[0][0],
                    sizeof f.cells[slot].cells);
        f.slotOf[position] = slot;
    }
}

// Packs the file's patterns anew; throws when memory runs out.
void packFile(IcrFile& f)
{
    std::vector<IcrPackedPattern> packed(f.patterns.size());
    std::vector<uint32_t> byAngle(packed.size());
    std::vector<IcrCells> cells(packed.size());
    std::vector<uint32_t> slotOf(packed.size());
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
    f.cells = std::move(cells);
    f.slotOf = std::move(slotOf);
    copyCells(f);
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
    copyCells(f);
    chunkFile(f);
}

// Enters the last packed pattern in the angle index, at the end of its
// group, and its cells at the same slot; throws when memory runs out,
// leaving the index as it was. The cells need room held for them
// (reserveChunks).
void indexLast(IcrFile& f)
{
    const auto position = static_cast<uint32_t>(f.packed.size() - 1);
    const int group = angleGroup(f.packed.back().angle);
    const uint32_t slot = f.groupStart[group + 1];
    f.byAngle.insert(f.byAngle.begin() + slot, position);
    for (int g = group + 1; g <= kAngleGroups; ++g)
        ++f.groupStart[g];
    IcrCells learned;
    std::memcpy(learned.cells, &f.packed.back().pattern->cells[0][0], sizeof learned.cells);
    f.cells.insert(f.cells.begin() + slot, learned);
    for (uint32_t& s : f.slotOf)
        s += s >= slot ? 1 : 0;
    f.slotOf.push_back(slot);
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
// Inlined where it is called: the coarse sum is a dozen instructions, fewer
// than the call's.
template <int n>
[[gnu::always_inline]] inline int64_t wideProductSum(const uint8_t* a, const uint8_t* b)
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

// Where a score of the form trunc(S·255 / √E), E = U·Q (coarse: each sum
// divided by 25) or the two energies (full: S divided by 400), lies beside
// `best`, decided in integers without the square root where it is clear:
// the score is at most best exactly when (S·255)² < (best + 1)²·E, above it
// exactly when (S·255)² ≥ (best + 1)²·E and best < 255. The margin of a
// millionth either way keeps cases near the boundary, where floating point
// might decide otherwise, for the exact score. Every product stays below
// 2^49.
enum class Beside { NotAbove, Above, Unsure };

// The tests with `bar` = (best + 1)²·E for a best of 0 to 254 (0 where E
// is, which scores 0).
Beside besideBar(int64_t s, int64_t bar)
{
    if (bar <= 0)
        return Beside::NotAbove;
    const int64_t scaled = s * 255;
    const int64_t left = scaled * scaled;
    if (left + (left >> 20) < bar)
        return Beside::NotAbove;
    if (left > bar + (bar >> 20))
        return Beside::Above;
    return Beside::Unsure;
}

Beside besideBest(int64_t s, int64_t e, int32_t best)
{
    if (best < 0)
        return Beside::Above; // no score is negative
    if (best >= 255)
        return Beside::NotAbove;
    return besideBar(s, int64_t{best + 1} * (best + 1) * std::max<int64_t>(e, 0));
}

// The coarse sums beside `best`, U and Q given divided by 25.
Beside coarseBeside(int64_t s, int64_t u25, int64_t q25, int32_t best)
{
    return besideBest(s / kCoarseCount, u25 > 0 && q25 > 0 ? u25 * q25 : 0, best);
}

// The coarse score of the sums where it may beat `best`, else `best`.
int32_t coarseOver(int64_t s, int64_t u, int64_t q, int32_t best)
{
    if (coarseBeside(s, u / kCoarseCount, q / kCoarseCount, best) == Beside::NotAbove)
        return best;
    return IcrCoarseScore(s, u, q);
}

// The full score of the sum where it may beat `best`, else `best`.
int32_t fullOver(int64_t s, int32_t queryEnergy, int32_t patternEnergy, int32_t best)
{
    const int64_t e =
        queryEnergy < 1 || patternEnergy < 1 ? 0 : int64_t{queryEnergy} * patternEnergy;
    if (besideBest(s / (ICR_CELLS * ICR_CELLS), e, best) == Beside::NotAbove)
        return best;
    return IcrFullScore(s, queryEnergy, patternEnergy);
}

// IcrScoreGlyph of a pattern of orient 0 in a prepared view: the same
// sums, taken over contiguous bytes (`cells` the pattern's copy), but only
// where they may beat `best`: a score returned above `best` is exact, one
// not above it stands for any score that does not beat it. `inFull` scores
// it in full.
int32_t packedScore(const IcrPattern& glyph, const IcrQueryView& v, const IcrPackedPattern& pp,
                    const uint8_t* cells, int32_t best, bool inFull)
{
    if (!inFull) {
        const int64_t s = coarseProductSum(v.coarse, pp.coarse);
        const int64_t q = maskedSquares(pp.coarse, v.present);
        switch (coarseBeside(s, v.coarseSquares / kCoarseCount, q / kCoarseCount, best)) {
        case Beside::NotAbove: return best;
        case Beside::Unsure:
            if (IcrCoarseScore(s, v.coarseSquares, q) <= best)
                return best;
            break;
        case Beside::Above: break;
        }
    }
    return fullOver(cellProductSum(&v.cells[0][0], cells), glyph.energy, pp.energy, best);
}

// The score of chunk `c`'s stand-in against the query read cell for cell,
// coarse or in full as its members are scored: at least each member's, or
// `best` where it does not beat that (nor can it then beat any larger best).
int32_t chunkBound(const IcrChunk& c, const IcrChunkCells& cc, const IcrPattern& glyph,
                   const IcrQueryView& direct, int32_t best, bool inFull)
{
    // A member whose energy rounds to 0 scores 0, which bounds nothing.
    if (inFull)
        return c.leastEnergy < 1 ? 255
                                 : fullOver(cellProductSum(&direct.cells[0][0], cc.cells),
                                            glyph.energy, c.leastEnergy, best);
    return c.leastCoarseSquares / kCoarseCount <= 0
               ? 255
               : coarseOver(coarseProductSum(direct.coarse, c.coarse), direct.coarseSquares,
                            c.leastCoarseSquares, best);
}

// Every file, pattern and orientation in order, each scored on its own and
// the earlier kept on a tie, found without scoring every candidate in
// full: the query is turned once per orientation instead of once per
// pattern, the patterns' coarse cells lie together, a pattern of a fixed
// orientation is scored once (its further orientations score the same and
// cannot beat it), the search of one angle walks only the patterns of that
// angle and of orient 0 (through the file's angle index) and reads their
// cells one after another, a score is decided without its square root
// where it lies clearly beside the best, and the search stops once a
// candidate scores 255, which nothing can beat.
// `only`: the one angle (0..359) searched, or -1 for every search
// orientation; `accept`: the labels searched (null: all); `inFull`: every
// candidate scored in full, none passed over for its coarse score, and
// `least` the least score looked for. Scored in full the winner is the
// first of the highest score, whatever was best before it, so that
// starting from a best of least - 1 finds the same one where it scores at
// least `least`, and passes over more: a chunk's stand-in below it at once.
void matchPacked(const IcrPattern& glyph, IcrMatch& m, int32_t only,
                 bool (*accept)(const char* label), bool inFull = false, int32_t least = 0)
{
    int32_t best = inFull && least > 0 ? least - 1 : -32000;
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
                          : chunkBound(c, f.chunkCells[chunk], glyph, direct, best, inFull);
        }
        return c.bound <= best;
    };

    // Whether the coarse score of a pattern of a fixed angle, read cell for
    // cell, may beat the best so far: packedScore's first test with
    // (best + 1)²·U/25 kept while the best stays.
    const int64_t u25 = direct.coarseSquares / kCoarseCount;
    int32_t barBest = -1;
    int64_t bar = 0;
    auto coarseMayBeat = [&](const IcrPackedPattern& pp) {
        const int64_t s = coarseProductSum(direct.coarse, pp.coarse);
        if (best < 0)
            return true;
        if (best >= 255)
            return false;
        if (best != barBest) {
            barBest = best;
            bar = int64_t{best + 1} * (best + 1) * u25;
        }
        switch (besideBar(s / kCoarseCount, bar * pp.coarseSquares25)) {
        case Beside::NotAbove: return false;
        case Beside::Above: return true;
        case Beside::Unsure: break;
        }
        return IcrCoarseScore(s, direct.coarseSquares, pp.coarseSquares) > best;
    };

    // The pattern at `position` of file `f`, its cells at `slot`. Inlined in
    // both walks: a call per pattern took a sixth of the first search's
    // instructions.
    // clang-format off
    auto consider = [&](IcrFile& f, uint32_t position, uint32_t slot) __attribute__((always_inline)) {
        // clang-format on
        IcrPackedPattern& pp = f.packed[position];
        if (pp.angle >= 0 && firstOfAngle[pp.angle] < 0)
            return;
        if (accept && !accept(pp.label))
            return;
        const uint8_t* cells = f.cells[slot].cells;
        if (pp.angle >= 0) {
            if (!inFull && !coarseMayBeat(pp))
                return;
            const int32_t score =
                fullOver(cellProductSum(&direct.cells[0][0], cells), glyph.energy, pp.energy, best);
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
            const int32_t score = packedScore(glyph, gIcr.views[i], pp, cells, best, inFull);
            if (score > best)
                takeCandidate(*pp.pattern, glyph, gIcr.orientations[i].angle, score, best, m);
        }
    };
    for (IcrFile& f : gIcr.files) {
        if (only < 0) {
            for (auto position = static_cast<uint32_t>(f.packed.size());
                 position-- > 0 && best < 255;)
                if (!passedOver(f, position))
                    consider(f, position, f.slotOf[position]);
            continue;
        }
        // The angle's own patterns and those of orient 0, newest first.
        const uint32_t anyStart = f.groupStart[angleGroup(-1)];
        const uint32_t ownStart = f.groupStart[angleGroup(only)];
        uint32_t any = f.groupStart[angleGroup(-1) + 1], own = f.groupStart[angleGroup(only) + 1];
        while ((any > anyStart || own > ownStart) && best < 255) {
            const bool takeOwn =
                own > ownStart && (any == anyStart || f.byAngle[own - 1] > f.byAngle[any - 1]);
            const uint32_t slot = takeOwn ? --own : --any;
            const uint32_t position = f.byAngle[slot];
            if (!passedOver(f, position))
                consider(f, position, slot);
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
                             bool (*accept)(const char* label), int32_t moreConfidentThan)
{
    IcrMatch m{};
    m.size = glyph.gsize;
    if (!IcrProductTable())
        return m;
    // The least score whose confidence (score · 100 / 255) is above it.
    const int32_t least =
        moreConfidentThan < 0 ? 0 : ((std::min(moreConfidentThan, 100) + 1) * 255 + 99) / 100;
    matchPacked(glyph, m, modulo360(angle), accept, true, least);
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
