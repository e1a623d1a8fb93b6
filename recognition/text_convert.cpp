#include "recognition/text_convert.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/rast_geometry.h"
#include "raster/picture/rast_transform.h"
#include "raster/picture/tpicture.h"
#include "recognition/centre_grid.h"
#include "recognition/text_marks.h"
#include "recognition/touch_split.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace {

// The current point set of the draw functions.
struct DrawState {
    const std::vector<TextPoint>* points = nullptr;
    int32_t centreX = 0, centreY = 0, size = 1;
    const TPicture* layer = nullptr;
    const TPicture* selection = nullptr;
};

DrawState gDraw;

// Clears the current point set when a verify call is over, however it ends.
struct CurrentPoints {
    CurrentPoints(const std::vector<TextPoint>& points, int32_t cx, int32_t cy, int32_t size)
    {
        TextSetCurrentPoints(&points, cx, cy, size);
    }
    ~CurrentPoints() { TextSetCurrentPoints(nullptr, 0, 0, 1); }
    CurrentPoints(const CurrentPoints&) = delete;
    CurrentPoints& operator=(const CurrentPoints&) = delete;
};

constexpr const char* kNoMemory = "ERROR: Out of memory in Character Recognition";

// The mutable copy of the picture the tracer takes pixels out of: one word
// per 32 pixels, the first pixel in the most significant bit (a tile word
// holds its first pixel in the top bit of its first byte in memory).
class TraceBits {
public:
    explicit TraceBits(const TPicture* p)
        : rows_(p->rows), columns_(p->columns), words_((p->columns + 31) / 32),
          bits_(static_cast<size_t>(p->tileRows) * 32 * words_)
    {
        const uint64_t* directory = TPictureDirectory(p);
        for (uint32_t tr = 0; tr < p->tileRows; ++tr) {
            for (uint32_t tc = 0; tc < p->tileColumns; ++tc) {
                const uint64_t e = directory[static_cast<size_t>(tr) * p->tileColumns + tc];
                if (TileEntryWhite(e))
                    continue;
                const uint32_t* tile = TileEntryTile(e) ? TileEntryPointer(e) : nullptr;
                for (uint32_t k = 0; k < 32; ++k)
                    word(tr * 32 + k, tc) = tile ? __builtin_bswap32(tile[k]) : 0xFFFFFFFFu;
            }
        }
        // Pixels beyond the last column and row are never examined.
        if (columns_ % 32)
            for (uint32_t y = 0; y < p->tileRows * 32; ++y)
                word(y, words_ - 1) &= ~(0xFFFFFFFFu >> (columns_ % 32));
        for (uint32_t y = rows_; y < p->tileRows * 32; ++y)
            for (uint32_t w = 0; w < words_; ++w)
                word(y, w) = 0;
    }
    uint32_t& word(uint32_t y, uint32_t w) { return bits_[static_cast<size_t>(y) * words_ + w]; }
    bool black(int64_t x, int64_t y)
    {
        if (x < 0 || y < 0 || x >= columns_ || y >= rows_)
            return false;
        return word(uint32_t(y), uint32_t(x / 32)) & (0x80000000u >> (x % 32));
    }
    void erase(int64_t x, int64_t y)
    {
        word(uint32_t(y), uint32_t(x / 32)) &= ~(0x80000000u >> (x % 32));
    }
    int64_t rows() const { return rows_; }
    int64_t columns() const { return columns_; }

private:
    int64_t rows_, columns_;
    uint32_t words_;
    std::vector<uint32_t> bits_;
};

struct Pixel {
    int32_t x, y;
};

// One component from a black seed, erasing it; rounds of frontiers in the
// neighbour order up, down, left, up-left, down-left, right, up-right,
// down-right.
void traceFrom(TraceBits& bits, int32_t sx, int32_t sy, std::vector<Pixel>& frontier,
               std::vector<Pixel>& next, std::vector<Pixel>& recorded)
{
    frontier.clear();
    recorded.clear();
    frontier.push_back({sx, sy});
    bits.erase(sx, sy);
    auto visit = [&](int64_t x, int64_t y) {
        if (bits.black(x, y)) {
            bits.erase(x, y);
            next.push_back({int32_t(x), int32_t(y)});
        }
    };
    while (!frontier.empty()) {
        next.clear();
        while (!frontier.empty()) {
            const Pixel p = frontier.back();
            frontier.pop_back();
            recorded.push_back(p);
            visit(p.x, p.y - 1);
            visit(p.x, p.y + 1);
            if (p.x > 0) {
                visit(p.x - 1, p.y);
                visit(p.x - 1, p.y - 1);
                visit(p.x - 1, p.y + 1);
            }
            if (p.x + 1 < bits.columns()) {
                visit(p.x + 1, p.y);
                visit(p.x + 1, p.y - 1);
                visit(p.x + 1, p.y + 1);
            }
        }
        std::swap(frontier, next);
    }
}

using Box = TextComponentBox;

// Height of a character read at `orientation`: its box across the text.
int32_t heightFor(int32_t orientation, int32_t size, const IcrGlyphBox& box)
{
    int32_t h = size;
    if (orientation == 0 || orientation == 180)
        h = box.maxY - box.minY;
    else if (orientation == 90 || orientation == 270)
        h = box.maxX - box.minX;
    return std::max(h, 1);
}

bool isAmbiguous(const char* label, const TextConvertFields& f)
{
    if (!f.ambiguous)
        return false;
    for (int32_t i = 0; i < f.numAmbiguous && f.ambiguous[i] && f.ambiguous[i][0]; ++i)
        if (std::strncmp(label, f.ambiguous[i], ICR_LABEL_BYTES) == 0)
            return true;
    return false;
}

float radiansOf(int32_t degrees)
{
    return static_cast<float>(degrees) / 360.0f * 6.283185307f;
}

bool narrow(const TextResult& r)
{
    return 0.3 * (r.maxY - r.minY) > r.maxX - r.minX;
}

bool overlapVertically(const TextResult& a, const TextResult& b)
{
    return a.maxY > b.minY && b.maxY > a.minY;
}

// Bands of rows, 16 high: two boxes that overlap vertically share a row,
// and so a band. Boxes are shifted to y >= 0; the clamp keeps any other
// value in range.
constexpr double kBand = 16;
constexpr size_t kMostBands = 1 << 16;

size_t textBandOf(double y, size_t last)
{
    const double b = std::floor(y / kBand);
    if (!(b > 0))
        return 0;
    return b >= double(last) ? last : static_cast<size_t>(b);
}

size_t textBandCount(const std::vector<TextResult>& results)
{
    double top = 0;
    for (const TextResult& r : results)
        top = std::max(top, r.maxY);
    return textBandOf(top, kMostBands) + 1;
}

// Results filed by the bands of rows their boxes span, so that the
// characters overlapping one vertically are found among those of its own
// bands instead of among all.
class TextBandIndex {
public:
    explicit TextBandIndex(const std::vector<TextResult>& results) : results_(results)
    {
        bands_.resize(textBandCount(results));
    }
    void clear()
    {
        for (Band& band : bands_) {
            band.results.clear();
            band.mostMinX = band.mostMaxX = -HUGE_VAL;
        }
    }
    void add(size_t result)
    {
        const TextResult& r = results_[result];
        for (size_t b = bandOf(r.minY), last = bandOf(r.maxY); b <= last; ++b) {
            Band& band = bands_[b];
            band.results.push_back(result);
            band.mostMinX = std::max(band.mostMinX, r.minX);
            band.mostMaxX = std::max(band.mostMaxX, r.maxX);
        }
    }
    // Whether a filed result overlapping `o` vertically lies further right
    // at both ends; a band whose rightmost ends do not pass o's is skipped.
    bool anyFurtherRight(const TextResult& o) const
    {
        for (size_t b = bandOf(o.minY), last = bandOf(o.maxY); b <= last; ++b) {
            const Band& band = bands_[b];
            if (!(band.mostMinX > o.minX && band.mostMaxX > o.maxX))
                continue;
            for (size_t k : band.results) {
                const TextResult& q = results_[k];
                if (overlapVertically(q, o) && q.minX > o.minX && q.maxX > o.maxX)
                    return true;
            }
        }
        return false;
    }
    // Whether `stop` holds for some filed result overlapping `o` vertically;
    // a result spanning several bands may be offered more than once.
    template <class Stop>
    bool anyOverlapping(const TextResult& o, Stop&& stop) const
    {
        for (size_t b = bandOf(o.minY), last = bandOf(o.maxY); b <= last; ++b)
            for (size_t k : bands_[b].results) {
                const TextResult& q = results_[k];
                if (overlapVertically(q, o) && stop(q))
                    return true;
            }
        return false;
    }

private:
    size_t bandOf(double y) const { return textBandOf(y, bands_.size() - 1); }

    struct Band {
        std::vector<size_t> results;
        double mostMinX = -HUGE_VAL, mostMaxX = -HUGE_VAL; // over `results`
    };
    const std::vector<TextResult>& results_;
    std::vector<Band> bands_;
};

// Step 2 of the ordering: neighbours swap where the first lies wholly
// below the second (its min y beyond the other's max y) until no pair
// does. Lying wholly below is transitive and each swap mends one pair, so
// whichever pair swaps first, the swaps end in one order; inserting each
// character in turn and moving it back past those wholly below it ends
// there too. It goes right after the last character placed whose min y is
// at most its max y: a treap by place finds that one and inserts, each
// node keeping its subtree's least min y.
class RowOrder {
public:
    explicit RowOrder(const std::vector<TextResult>& results) : results_(results)
    {
        nodes_.reserve(results.size());
    }
    void insert(size_t result)
    {
        const double top = results_[result].maxY;
        const size_t after = placedThrough(top);
        uint64_t z = (nodes_.size() + 1) * 0x9E3779B97F4A7C15u;
        z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9u;
        nodes_.push_back({kNone, kNone, 1, z ^ (z >> 29), results_[result].minY, result});
        size_t left = kNone, right = kNone;
        split(root_, after, left, right);
        root_ = merge(merge(left, nodes_.size() - 1), right);
    }
    void read(std::vector<size_t>& order) const
    {
        order.clear();
        std::vector<size_t> path;
        for (size_t t = root_; t != kNone || !path.empty();) {
            for (; t != kNone; t = nodes_[t].left)
                path.push_back(t);
            t = path.back();
            path.pop_back();
            order.push_back(nodes_[t].result);
            t = nodes_[t].right;
        }
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    struct Node {
        size_t left, right, size;
        uint64_t priority;
        double lowMinY; // over the subtree
        size_t result;
    };
    size_t sizeOf(size_t t) const { return t == kNone ? 0 : nodes_[t].size; }
    void update(size_t t)
    {
        Node& n = nodes_[t];
        n.size = 1 + sizeOf(n.left) + sizeOf(n.right);
        n.lowMinY = results_[n.result].minY;
        if (n.left != kNone)
            n.lowMinY = std::min(n.lowMinY, nodes_[n.left].lowMinY);
        if (n.right != kNone)
            n.lowMinY = std::min(n.lowMinY, nodes_[n.right].lowMinY);
    }
    // How many placed characters lead up to the last one whose min y is at
    // most `top`, that one included.
    size_t placedThrough(double top) const
    {
        if (root_ == kNone || !(nodes_[root_].lowMinY <= top))
            return 0;
        size_t before = 0;
        for (size_t t = root_;;) {
            const Node& n = nodes_[t];
            if (n.right != kNone && nodes_[n.right].lowMinY <= top) {
                before += sizeOf(n.left) + 1;
                t = n.right;
            } else if (results_[n.result].minY <= top) {
                return before + sizeOf(n.left) + 1;
            } else {
                t = n.left;
            }
        }
    }
    // The first `count` nodes of `t` into `left`, the rest into `right`.
    void split(size_t t, size_t count, size_t& left, size_t& right)
    {
        if (t == kNone) {
            left = right = kNone;
            return;
        }
        Node& n = nodes_[t];
        if (sizeOf(n.left) < count) {
            split(n.right, count - sizeOf(n.left) - 1, nodes_[t].right, right);
            left = t;
        } else {
            split(n.left, count, left, nodes_[t].left);
            right = t;
        }
        update(t);
    }
    size_t merge(size_t left, size_t right)
    {
        if (left == kNone)
            return right;
        if (right == kNone)
            return left;
        if (nodes_[left].priority > nodes_[right].priority) {
            nodes_[left].right = merge(nodes_[left].right, right);
            update(left);
            return left;
        }
        nodes_[right].left = merge(left, nodes_[right].left);
        update(right);
        return right;
    }
    const std::vector<TextResult>& results_;
    std::vector<Node> nodes_;
    size_t root_ = kNone;
};

// Whether `q` stands further right than `o` in its row: overlapping it
// vertically, both its ends beyond o's.
bool furtherRight(const TextResult& q, const TextResult& o)
{
    return overlapVertically(q, o) && q.minX > o.minX && q.maxX > o.maxX;
}

// Every result filed by the bands of rows its box spans, each band's from
// the greatest min x down, for the within-row passes: which results stand
// before a character changes from pass to pass, the bands do not.
class FurtherRightIndex {
public:
    explicit FurtherRightIndex(const std::vector<TextResult>& results) : results_(results)
    {
        const size_t bands = textBandCount(results);
        starts_.assign(bands + 1, 0);
        for (const TextResult& r : results)
            for (size_t b = bandOf(r.minY), last = bandOf(r.maxY); b <= last; ++b)
                ++starts_[b + 1];
        for (size_t b = 0; b < bands; ++b)
            starts_[b + 1] += starts_[b];
        filed_.resize(starts_[bands]);
        std::vector<size_t> next(starts_.begin(), starts_.end() - 1);
        for (size_t i = 0; i < results.size(); ++i)
            for (size_t b = bandOf(results[i].minY), last = bandOf(results[i].maxY); b <= last; ++b)
                filed_[next[b]++] = i;
        for (size_t b = 0; b < bands; ++b)
            std::sort(filed_.begin() + std::ptrdiff_t(starts_[b]),
                      filed_.begin() + std::ptrdiff_t(starts_[b + 1]),
                      [&](size_t x, size_t y) { return results[x].minX > results[y].minX; });
    }
    // Whether a result placed before `position` stands further right than
    // result `o`.
    bool anyBefore(size_t o, size_t position, const std::vector<size_t>& placeOf) const
    {
        const TextResult& r = results_[o];
        for (size_t b = bandOf(r.minY), last = bandOf(r.maxY); b <= last; ++b)
            for (size_t k = starts_[b]; k < starts_[b + 1]; ++k) {
                const size_t q = filed_[k];
                if (!(results_[q].minX > r.minX))
                    break;
                if (placeOf[q] < position && furtherRight(results_[q], r))
                    return true;
            }
        return false;
    }

private:
    size_t bandOf(double y) const { return textBandOf(y, starts_.size() - 2); }
    const std::vector<TextResult>& results_;
    std::vector<size_t> starts_, filed_;
};

// Step 3 on the places [first, end) of `order`, which no character outside
// them overlaps vertically: passes in which each character that a
// character before it stands further right than moves one place back,
// past the one before it (the one that was there as the pass began,
// carried on past the run of those that move), until none moves. In a
// pass only characters of the runs the pass before moved can move: every
// other one has the same characters before it as then. When every two
// characters are in one order at both ends and all overlap vertically,
// the passes end in that order.
void orderWithinRow(const std::vector<TextResult>& results, const FurtherRightIndex& index,
                    std::vector<size_t>& order, std::vector<size_t>& placeOf, size_t first,
                    size_t end)
{
    if (end - first < 2)
        return;
    const auto from = order.begin() + std::ptrdiff_t(first);
    const auto to = order.begin() + std::ptrdiff_t(end);
    double highestMinY = -HUGE_VAL, lowestMaxY = HUGE_VAL;
    for (auto i = from; i != to; ++i) {
        highestMinY = std::max(highestMinY, results[*i].minY);
        lowestMaxY = std::min(lowestMaxY, results[*i].maxY);
    }
    if (lowestMaxY > highestMinY) {
        std::vector<size_t> sorted(from, to);
        std::sort(sorted.begin(), sorted.end(),
                  [&](size_t x, size_t y) { return results[x].minX < results[y].minX; });
        bool chain = true;
        for (size_t k = 1; k < sorted.size() && chain; ++k)
            chain = furtherRight(results[sorted[k]], results[sorted[k - 1]]);
        if (chain) {
            std::copy(sorted.begin(), sorted.end(), from);
            for (size_t p = first; p < end; ++p)
                placeOf[order[p]] = p;
            return;
        }
    }
    std::vector<size_t> candidates, moving, next;
    for (size_t p = first + 1; p < end; ++p)
        candidates.push_back(p);
    while (!candidates.empty()) {
        moving.clear();
        for (const size_t p : candidates)
            if (p > first && index.anyBefore(order[p], p, placeOf))
                moving.push_back(p);
        next.clear();
        for (size_t k = 0; k < moving.size();) {
            const size_t low = moving[k];
            size_t high = low;
            while (++k < moving.size() && moving[k] == high + 1)
                ++high;
            const size_t carried = order[low - 1];
            for (size_t p = low - 1; p < high; ++p) {
                order[p] = order[p + 1];
                placeOf[order[p]] = p;
            }
            order[high] = carried;
            placeOf[carried] = high;
            for (size_t p = low - 1; p <= high; ++p)
                next.push_back(p);
        }
        std::swap(candidates, next);
    }
}

} // namespace

void TextOrderResults(const std::vector<TextResult>& results, std::vector<size_t>& order)
{
    RowOrder rows(results);
    for (size_t i = 0; i < results.size(); ++i)
        rows.insert(i);
    rows.read(order);
    // Rows no character of another overlaps vertically move apart: the
    // places up to one whose characters all end above where every later
    // one starts.
    const size_t count = order.size();
    std::vector<double> lowestAfter(count + 1, HUGE_VAL);
    for (size_t p = count; p-- > 0;)
        lowestAfter[p] = std::min(lowestAfter[p + 1], results[order[p]].minY);
    std::vector<size_t> placeOf(results.size());
    for (size_t p = 0; p < count; ++p)
        placeOf[order[p]] = p;
    const FurtherRightIndex index(results);
    double highest = -HUGE_VAL;
    for (size_t p = 0, first = 0; p < count; ++p) {
        highest = std::max(highest, results[order[p]].maxY);
        if (highest <= lowestAfter[p + 1]) {
            orderWithinRow(results, index, order, placeOf, first, p + 1);
            first = p + 1;
        }
    }
}

// One byte in code page 932, its row of symbols (± and ° among them), or a
// Greek letter (φ).
bool TextLatinLabel(const char* label)
{
    const auto lead = static_cast<unsigned char>(label[0]);
    const auto trail = static_cast<unsigned char>(label[1]);
    return (lead && lead < 0x80) || lead == 0x81 || (lead == 0x83 && trail >= 0x9F);
}

namespace {

bool latin(const TextResult& r)
{
    return TextLatinLabel(r.label);
}

// A character read in one orientation among neighbours read in another:
// a shape that looks alike turned (6 and 9, 0 and O, V and A) may score
// best turned. Its neighbours are the characters read of about its size
// (half to twice its extent) whose centres lie within 2.5 of the larger
// extent, which reaches past a space to the next word; when more of them read in one other orientation than in its
// own, it is read again in that one, and the new reading is proposed
// unless its confidence is more than kAgreeMargin below the old. Rounds
// take the proposals that gain confidence when there are any (a 6 read
// turned becomes the 9 it is, and then carries its neighbours instead of
// turning them), else all of them, until none is left. Only digits, Latin
// letters and symbols make a line, and only where they are most of the
// neighbours: the parts of a kanji read as anything, and turning them into
// a line would only add them to its text. A kana or kanji reading with
// Latin neighbours only is read again among the Latin patterns.
constexpr int32_t kAgreeMargin = 10;
constexpr double kAgreeReach = 2.5;
constexpr int kAgreeRounds = 4;

void agreeWithNeighbours(const TextComponentList& components, const std::vector<Box>& boxes,
                         const TextCentreGrid& grid, std::vector<TextResult>& results,
                         const std::vector<size_t>& unconfirmed, const TextConvertFields& f)
{
    struct Seen {
        double cx, cy, extent;
    };
    std::vector<Seen> seen(components.size());
    std::vector<char> read(components.size(), 0);
    for (size_t i = 0; i < components.size(); ++i) {
        if (!results[i].label[0] || components[i].points.empty())
            continue;
        const Box& b = boxes[i];
        seen[i] = {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2,
                   std::max(b.maxX - b.minX, b.maxY - b.minY) + 1};
        read[i] = 1;
    }
    std::vector<size_t> near;
    struct Proposal {
        size_t k;
        IcrMatch m;
        IcrGlyphBox box;
        int32_t gain;
    };
    std::vector<Proposal> proposals;
    std::map<int32_t, int32_t> votes;
    for (int round = 0; round < kAgreeRounds; ++round) {
        proposals.clear();
        for (const size_t k : unconfirmed) {
            const Seen& s = seen[k];
            const TextResult& r = results[k];
            if (!r.label[0])
                continue;
            votes.clear();
            int32_t latinNear = 0, otherNear = 0;
            // A neighbour is at most twice as large: its reach at most 5.
            grid.near({s.cx, s.cy}, 2 * kAgreeReach * s.extent, near);
            for (const size_t q : near) {
                const Seen& n = seen[q];
                if (!read[q] || q == k || n.extent < 0.5 * s.extent || n.extent > 2 * s.extent)
                    continue;
                const double reach = kAgreeReach * std::max(n.extent, s.extent);
                if (std::fabs(n.cx - s.cx) > reach || std::fabs(n.cy - s.cy) > reach)
                    continue;
                if (!latin(results[q])) {
                    ++otherNear;
                    continue;
                }
                ++latinNear;
                ++votes[results[q].orientation];
            }
            // Among kana and kanji a Latin reading is a misread part.
            if (otherNear >= latinNear)
                continue;
            // A kana or kanji reading among Latin characters only (an L read
            // turned is the kana ヘ) is read again as one of them.
            const bool stranger = !latin(r);
            if (stranger && (otherNear > 0 || latinNear < 2))
                continue;
            int32_t line = r.orientation, most = votes[r.orientation];
            for (const auto& [orientation, count] : votes)
                if (count > most) {
                    most = count;
                    line = orientation;
                }
            if (line == r.orientation)
                continue;
            IcrPattern glyph;
            IcrGlyphBox box;
            if (IcrMakeGlyph(components[k].points, f.minCharSize, f.maxCharSize, glyph, box) !=
                IcrGlyphStatus::Made)
                continue;
            const IcrMatch m = IcrMatchGlyphAt(glyph, line, stranger ? TextLatinLabel : nullptr);
            const int32_t gain = m.confidence - r.confidence;
            if (TextLatinLabel(m.label) && gain >= -kAgreeMargin)
                proposals.push_back({k, m, box, gain});
        }
        if (proposals.empty())
            break;
        const bool gaining = std::any_of(proposals.begin(), proposals.end(),
                                         [](const Proposal& p) { return p.gain > 0; });
        for (const Proposal& p : proposals) {
            if (gaining && p.gain <= 0)
                continue;
            TextResult& r = results[p.k];
            std::memcpy(r.label, p.m.label, ICR_LABEL_BYTES);
            r.confidence = p.m.confidence;
            r.orientation = p.m.orientation;
            r.size = p.m.size;
            r.height = heightFor(r.orientation, r.size, p.box);
        }
    }
}

// The classifier's search passes over a pattern whose 25 coarse cells
// correlate worse than the best full score so far, and a glyph a cell
// narrower than its pattern, or shifted by one, loses much of its coarse
// overlap while its full correlation stays the best: DejaVu Sans Mono's D
// a pixel narrower than learned read as B, IPA Gothic's M as N, IPA
// Mincho's zero as G. A character read as a digit, Latin letter or symbol
// is read again in its orientation among the patterns of those, every one
// scored in full, and takes the best of them when it is more confident
// than the first reading (O and 0 alike in a face score alike, and the
// line settles them).
void readLatinInFull(std::vector<TextResult>& results, const std::vector<size_t>& unconfirmed,
                     const std::vector<std::unique_ptr<IcrPattern>>& glyphs)
{
    for (const size_t k : unconfirmed) {
        TextResult& r = results[k];
        if (!glyphs[k] || !r.label[0] || !TextLatinLabel(r.label))
            continue;
        const IcrMatch m =
            IcrMatchGlyphInFull(*glyphs[k], r.orientation, TextLatinLabel, r.confidence);
        if (m.confidence <= r.confidence)
            continue;
        std::memcpy(r.label, m.label, ICR_LABEL_BYTES);
        r.confidence = m.confidence;
        r.size = m.size;
    }
}

// Faces that tell the zero from the letter O by a mark inside it (the dot
// of DejaVu Sans Mono's zero, the square of Liberation Mono's, a slash
// apart from the ring) draw the two rings alike otherwise, so that only the
// mark tells them apart. A ring read as O, o or 0 holding a zero's mark
// about its middle, at most half its width and height, is a zero, and the
// mark no character of its own; where the selection holds such zeros, a
// ring read so without a mark, as high and as wide as one of them within
// kRingMatch and in its orientation, is the letter O. Faces of plain zeros
// have no marked ring and are left to their line; a selection mixing a
// marked face with a plain one at one size would have its plain zeros
// read as O.
//
// A zero's mark is a dot (a blob filling at least kDotFill of its box, at
// most kDotElongation times as long as wide) or a slash (one thin stroke,
// its second moments across at most kSlashThinness of those along it,
// leaning between kSlashLeast and kSlashMost degrees). A ring round a
// character is a numbered balloon: the strokes of a digit or letter leave
// most of its box white, and its reading, however confident, stays.
constexpr double kRingMatch = 0.15;
constexpr double kDotFill = 0.6;
constexpr double kDotElongation = 2;
constexpr double kSlashThinness = 0.06;
constexpr double kSlashLeast = 25, kSlashMost = 75;

bool zeroMark(const std::vector<TextPoint>& points, const Box& b)
{
    const double w = b.maxX - b.minX + 1, h = b.maxY - b.minY + 1;
    if (double(points.size()) >= kDotFill * w * h &&
        std::max(w, h) <= kDotElongation * std::min(w, h))
        return true;
    double mx = 0, my = 0;
    for (const TextPoint& p : points) {
        mx += p.x;
        my += p.y;
    }
    const auto n = double(points.size());
    mx /= n;
    my /= n;
    double xx = 0, yy = 0, xy = 0;
    for (const TextPoint& p : points) {
        xx += (p.x - mx) * (p.x - mx);
        yy += (p.y - my) * (p.y - my);
        xy += (p.x - mx) * (p.y - my);
    }
    // The second moments along and across the stroke.
    const double mean = (xx + yy) / 2, spread = std::hypot((xx - yy) / 2, xy);
    const double along = mean + spread, across = mean - spread;
    if (!(along > 0) || across > kSlashThinness * along)
        return false;
    const double lean = std::fabs(std::atan2(2 * xy, xx - yy) / 2) * 180 / 3.14159265358979;
    return lean >= kSlashLeast && lean <= kSlashMost;
}

std::vector<char> settleMarkedZeros(const TextComponentList& components,
                                    const std::vector<Box>& boxes, std::vector<TextResult>& results,
                                    const std::vector<size_t>& unconfirmed)
{
    std::vector<char> decided(results.size(), 0);
    std::vector<size_t> rings;
    for (const size_t k : unconfirmed)
        if (results[k].label[0] && !results[k].label[1] &&
            std::strchr("Oo0", results[k].label[0]) && !components[k].points.empty())
            rings.push_back(k);
    if (rings.empty())
        return decided;
    struct Marked {
        double width, height;
        int32_t orientation;
    };
    std::vector<Marked> marked;
    std::vector<size_t> plain;
    for (const size_t k : rings) {
        const Box& o = boxes[k];
        const double w = o.maxX - o.minX, h = o.maxY - o.minY;
        const double cx = (o.minX + o.maxX) / 2, cy = (o.minY + o.maxY) / 2;
        size_t mark = components.size();
        for (size_t i = 0; i < components.size() && mark == components.size(); ++i) {
            const Box& b = boxes[i];
            if (i == k || b.maxX < b.minX || b.minX <= o.minX || b.maxX >= o.maxX ||
                b.minY <= o.minY || b.maxY >= o.maxY || b.maxX - b.minX > w / 2 ||
                b.maxY - b.minY > h / 2 || std::fabs((b.minX + b.maxX) / 2 - cx) > w / 4 ||
                std::fabs((b.minY + b.maxY) / 2 - cy) > h / 4 || !zeroMark(components[i].points, b))
                continue;
            mark = i;
        }
        if (mark == components.size()) {
            plain.push_back(k);
            continue;
        }
        results[k].label[0] = '0';
        decided[k] = 1;
        std::memset(results[mark].label, 0, ICR_LABEL_BYTES);
        marked.push_back({w, h, results[k].orientation});
    }
    for (const size_t k : plain) {
        const Box& o = boxes[k];
        const double w = o.maxX - o.minX, h = o.maxY - o.minY;
        const bool like = std::any_of(marked.begin(), marked.end(), [&](const Marked& z) {
            return z.orientation == results[k].orientation &&
                   std::fabs(w - z.width) <= kRingMatch * z.width &&
                   std::fabs(h - z.height) <= kRingMatch * z.height;
        });
        if (like) {
            results[k].label[0] = 'O';
            decided[k] = 1;
        }
    }
    return decided;
}

// The letters O and l (I) and the digits 0 and 1 are one shape in many
// faces. The nearest digit or letter read on each side along its line
// (within twice its height, the undecided ones and the symbols aside)
// decides when they agree or only one side has one: digits make a letter
// the digit, letters make l, I, | or a square bracket (a serif I or 1 reads
// as one) the capital I beside capitals, else l. A digit read stays one
// unless letters stand on both sides of a 0 and right beside it letters
// too (I and l among them, x not): R10 is a radius more often than a word,
// but BOTH and SECTION have an O. An O right beside a digit (undecided ones
// included) is a zero.
//
// A square bracket higher than the characters beside it ([25]) stays
// one; one no higher is a one or a letter: IPA Gothic's 1, a stem with a
// flag, reads ] at most sizes, Liberation Serif's I [ or ]. Beside a digit
// (R12, M10) or with digits no fewer than letters about it (x1.5) it is
// the one; with letters only, I or l as above.
// Centres of neighbouring characters lie within this share of the height;
// across a word gap they lie farther.
constexpr double kBeside = 1.2;
// A square bracket is at least this share higher than the characters
// beside it (it reaches below the baseline).
constexpr double kBracketHeight = 1.1;

bool undecided(char c)
{
    return c && std::strchr("Oo0lI1|[]", c);
}

// A letter that makes the 0 beside it an O: x stands between the numbers
// of a dimension (10x1.5) as a times sign.
bool letterBeside(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) && c != 'x' && c != 'X';
}

void settleDigitsAndLetters(const TextComponentList& components, const std::vector<Box>& boxes,
                            const TextCentreGrid& grid, std::vector<TextResult>& results,
                            const std::vector<size_t>& unconfirmed,
                            const std::vector<char>& decided)
{
    struct Near {
        double along;
        char c;
        double height;
    };
    std::vector<Near> left, right;
    std::vector<size_t> near;
    for (const size_t k : unconfirmed) {
        TextResult& r = results[k];
        if (r.label[1] || !undecided(r.label[0]) || decided[k] || components[k].points.empty())
            continue;
        const float a = radiansOf(-r.orientation);
        const float cs = std::cos(a), sn = std::sin(a);
        const Box& own = boxes[k];
        const TextPoint at = RotatePointAbout(
            cs, sn, {0, 0}, {(own.minX + own.maxX) / 2, (own.minY + own.maxY) / 2});
        const double h = std::max(r.height, 1);
        left.clear();
        right.clear();
        // The nearest digit or letter on each side, undecided ones included.
        Near nextLeft{HUGE_VAL, 0, 0}, nextRight{HUGE_VAL, 0, 0};
        // Within 0.5 across and 2 along the line is within 2.1 of it on
        // the page; the margin covers the turn's rounding.
        grid.near(TextCentreGrid::centreOf(own), 2.1 * h + 1, near);
        for (const size_t q : near) {
            const TextResult& n = results[q];
            const char c = n.label[0];
            if (q == k || n.orientation != r.orientation || n.label[1] ||
                !std::isalnum(static_cast<unsigned char>(c)) || components[q].points.empty())
                continue;
            const Box& b = boxes[q];
            const TextPoint t =
                RotatePointAbout(cs, sn, {0, 0}, {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2});
            const double along = t.x - at.x;
            if (std::fabs(t.y - at.y) > 0.5 * h || std::fabs(along) > 2 * h)
                continue;
            Near& next = along < 0 ? nextLeft : nextRight;
            if (std::fabs(along) < next.along)
                next = {std::fabs(along), c, double(n.height)};
            if (!undecided(c))
                (along < 0 ? left : right).push_back({std::fabs(along), c, double(n.height)});
        }
        int digits = 0, letters = 0, capitals = 0;
        for (const std::vector<Near>* side : {&left, &right}) {
            if (side->empty())
                continue;
            const auto c = static_cast<unsigned char>(
                std::min_element(side->begin(), side->end(), [](const Near& x, const Near& y) {
                    return x.along < y.along;
                })->c);
            digits += std::isdigit(c) != 0;
            letters += std::isalpha(c) != 0;
            capitals += std::isupper(c) != 0;
        }
        const bool round = std::strchr("Oo0", r.label[0]) != nullptr;
        // A round one right beside a digit is a zero (R10, 40O), whatever
        // stands further off.
        auto digitBeside = [&](const Near& n) {
            return n.along <= kBeside * h && std::isdigit(static_cast<unsigned char>(n.c));
        };
        if (round && (digitBeside(nextLeft) || digitBeside(nextRight))) {
            r.label[0] = '0';
            continue;
        }
        // A bracket reaches above and below the characters beside it; one
        // no higher than they are is a one or a letter.
        if ((r.label[0] == '[' || r.label[0] == ']') && (nextLeft.c || nextRight.c)) {
            if (r.height > kBracketHeight * std::max(nextLeft.height, nextRight.height))
                continue;
            if (digitBeside(nextLeft) || digitBeside(nextRight) ||
                (digits >= letters && digits > 0))
                r.label[0] = '1';
            else if (letters > 0)
                r.label[0] = 2 * capitals > letters ? 'I' : 'l';
            continue;
        }
        if (digits != 0 && letters != 0)
            continue;
        if (digits == letters)
            continue;
        if (digits > letters)
            r.label[0] = round ? '0' : '1';
        else if (!round && !std::isdigit(static_cast<unsigned char>(r.label[0])))
            r.label[0] = 2 * capitals > letters ? 'I' : 'l';
        else if (r.label[0] == '0' && letters == 2 && letterBeside(nextLeft.c) &&
                 letterBeside(nextRight.c))
            r.label[0] = 2 * capitals > letters ? 'O' : 'o';
    }
}

// Letters whose small and capital forms differ in size only (c, o, s, v,
// w, x, z): the glyph is normalised, so the classifier tells them apart by
// chance; so it does u and U, which only u's short stem at its foot tells
// apart (DejaVu Sans's U at 3 mm and 400 dpi reads u). A letter at least
// kCapitalShare as high as the upper quartile of its neighbours' heights
// (characters read of its orientation whose centres lie within 2.5 of its
// height, marks aside) is the capital, a lower one the small letter: a
// small u is no higher than the x-height. A neighbour's height is taken
// down to the letter's baseline only, so that the tail of a Q or the
// foot of a φ beside a capital does not make it small.
constexpr double kCapitalShare = 0.85;

// The height of `n` (box `b`) above the baseline of a letter of box `own`
// read at `orientation`; eighth turns as they stand.
double heightAboveBaseline(const TextResult& n, const Box& b, const Box& own, int32_t orientation)
{
    switch (orientation) {
    case 0: return std::min(b.maxY, own.maxY) - b.minY;
    case 180: return b.maxY - std::max(b.minY, own.minY);
    case 90: return std::min(b.maxX, own.maxX) - b.minX;
    case 270: return b.maxX - std::max(b.minX, own.minX);
    default: return n.height;
    }
}
constexpr char kSizeOnlyCase[] = "cosuvwxzCOSUVWXZ";

void settleLetterCase(const TextComponentList& components, const std::vector<Box>& boxes,
                      const TextCentreGrid& grid, std::vector<TextResult>& results,
                      const std::vector<size_t>& unconfirmed)
{
    std::vector<double> heights;
    std::vector<size_t> near;
    for (const size_t k : unconfirmed) {
        TextResult& r = results[k];
        if (!r.label[0] || r.label[1] || !std::strchr(kSizeOnlyCase, r.label[0]) ||
            components[k].points.empty())
            continue;
        const Box& own = boxes[k];
        const double cx = (own.minX + own.maxX) / 2, cy = (own.minY + own.maxY) / 2;
        const double reach = 2.5 * std::max(r.height, 1);
        heights.clear();
        grid.near({cx, cy}, reach, near);
        for (const size_t q : near) {
            const TextResult& n = results[q];
            if (q == k || n.orientation != r.orientation || !TextLatinLabel(n.label) ||
                n.line >= 0 || n.height < r.height / 2 || components[q].points.empty())
                continue;
            const Box& b = boxes[q];
            if (std::fabs((b.minX + b.maxX) / 2 - cx) <= reach &&
                std::fabs((b.minY + b.maxY) / 2 - cy) <= reach)
                heights.push_back(heightAboveBaseline(n, b, own, r.orientation));
        }
        if (heights.empty())
            continue;
        const auto quartile = heights.begin() + std::ptrdiff_t(heights.size() * 3 / 4);
        std::nth_element(heights.begin(), quartile, heights.end());
        const bool capital = r.height >= kCapitalShare * *quartile;
        const char c = r.label[0];
        r.label[0] = capital ? char(std::toupper(c)) : char(std::tolower(c));
    }
}

// A character taken into a string: whether it starts one, the spaces
// before it, and the gap to the character before it.
struct Joined {
    size_t result;
    bool fresh;
    int64_t spaces;
    double gap; // along the text; negative where they overlap
    int narrow; // of this one and the one before, how many are narrow
};

// Word gaps. The gap rule counts space units of a character size (the em
// the classifier estimates), so with the space a character wide it writes
// no space between words: the space of a proportional face is a third of
// its em, and box to box a word gap is some 0.25 to 0.6 of it. Measured
// over the box heights of their string (the median, which is the capital
// height in drawing text and is measured rather than estimated), gaps of
// drawing text in the faces the program has (DejaVu Sans and Sans Mono,
// Liberation Sans and Serif, IPA Gothic and Mincho; 2.5 to 5 mm at 300
// and 400 dpi) part into letter gaps of at most 0.42 of it (IPA's
// half-width letters; 0.33 in the proportional faces) and word gaps of at
// least 0.45. Beside a narrow character (1, I, the marks) the monospaced
// faces leave up to 0.6 between letters and the proportional ones 0.53
// between words; kNarrowWordGap lies between their most common values.
// Between two narrow characters letters keep up to 0.6 and words at least
// 0.68 apart.
// A gap the rule gave no space that reaches kWordGap (kNarrowWordGap
// beside a narrow character) times the space size is one space: the
// default space size then writes one space per word gap, a larger one
// fewer, and the rule's own spaces stand.
// A full stop followed by a letter ends a word or stands inside an
// abbreviation (U.S.A.), where the letter follows the stop about as far as
// the stop its letter. Liberation Serif leaves 0.35 of the capital height
// or more before the next word (NO. A3, REV. B), less than kWordGap, and
// its stop sits close to its letter: such a gap, at least
// kStopLetterWordGap of the height and kStopGapRatio times the gap before
// the stop, is a word gap. A stop before a digit keeps the face's rule:
// IPA Mincho leaves up to 0.6 of the height inside a decimal number.
constexpr double kWordGap = 0.43;
constexpr double kNarrowWordGap = 0.55;
constexpr double kNarrowPairWordGap = 0.65;
constexpr double kStopLetterWordGap = 0.27;
constexpr double kStopGapRatio = 2;

bool stopBeforeLetter(const TextResult& before, const TextResult& after)
{
    return before.label[0] == '.' && !before.label[1] &&
           std::isalpha(static_cast<unsigned char>(after.label[0])) && !after.label[1];
}

void markWordGaps(std::vector<Joined>& joined, const std::vector<TextResult>& results,
                  double spaceSize, int32_t maxSpaces)
{
    if (maxSpaces < 1)
        return;
    std::vector<double> heights;
    for (size_t first = 0; first < joined.size();) {
        size_t end = first + 1;
        while (end < joined.size() && !joined[end].fresh)
            ++end;
        heights.clear();
        for (size_t k = first; k < end; ++k) {
            const TextResult& r = results[joined[k].result];
            heights.push_back(r.maxY - r.minY);
        }
        const auto middle = heights.begin() + std::ptrdiff_t(heights.size() / 2);
        std::nth_element(heights.begin(), middle, heights.end());
        const double height = *middle;
        for (size_t k = first + 1; k < end; ++k) {
            Joined& j = joined[k];
            const bool afterStop =
                k >= first + 2 &&
                stopBeforeLetter(results[joined[k - 1].result], results[j.result]) &&
                j.gap >= kStopGapRatio * joined[k - 1].gap;
            const double least = (afterStop       ? kStopLetterWordGap
                                  : j.narrow == 2 ? kNarrowPairWordGap
                                  : j.narrow      ? kNarrowWordGap
                                                  : kWordGap) *
                                 spaceSize;
            if (j.spaces == 0 && height > 0 && j.gap >= least * height)
                j.spaces = 1;
        }
        first = end;
    }
}

} // namespace

TextPoint RotatePointAbout(float cosine, float sine, TextPoint centre, TextPoint point)
{
    const double dx = point.x - centre.x, dy = centre.y - point.y;
    return {centre.x + dx * cosine - dy * sine, centre.y - (dy * cosine + dx * sine)};
}

void TextSetCurrentPoints(const std::vector<TextPoint>* points, int32_t centreX, int32_t centreY,
                          int32_t size)
{
    gDraw.points = points;
    gDraw.centreX = centreX;
    gDraw.centreY = centreY;
    gDraw.size = std::max(size, 1);
}

void TextSetDrawImages(const TPicture* layer, const TPicture* selection)
{
    gDraw.layer = layer;
    gDraw.selection = selection;
}

void TextDrawContext(int32_t width, int32_t height, IcrLineFunction line)
{
    if (!gDraw.points || !line || width <= 0 || height <= 0)
        return;
    const double span = 10.0 * gDraw.size;
    for (const TPicture* image : {gDraw.layer, gDraw.selection}) {
        if (!image)
            continue;
        double x0 = gDraw.centreX - 5.0 * gDraw.size, x1 = gDraw.centreX + 5.0 * gDraw.size;
        double y0 = gDraw.centreY - 5.0 * gDraw.size, y1 = gDraw.centreY + 5.0 * gDraw.size;
        int32_t offX = 0, offY = 0, w = width, h = height;
        if (x0 < 0) {
            const auto cut = static_cast<int32_t>(-x0 * width / span);
            offX += cut;
            w -= cut;
            x0 = 0;
        }
        if (y0 < 0) {
            const auto cut = static_cast<int32_t>(-y0 * height / span);
            offY += cut;
            h -= cut;
            y0 = 0;
        }
        if (x1 > image->columns - 1) {
            w -= static_cast<int32_t>(width / span * (x1 - (image->columns - 1)));
            x1 = image->columns - 1;
        }
        if (y1 > image->rows - 1) {
            h -= static_cast<int32_t>(height / span * (y1 - (image->rows - 1)));
            y1 = image->rows - 1;
        }
        if (w <= 0 || h <= 0 || x1 < x0 || y1 < y0)
            continue;
        const gExtents window{x0, y0, x1, y1};
        (void)rastDisplayImageAsLineDraw(image, line, offX, offY, w, h, &window);
    }
}

void TextDrawShape(int32_t width, int32_t height, IcrLineFunction line)
{
    if (!gDraw.points || !line || gDraw.points->empty())
        return;
    std::vector<TextPoint> points;
    try {
        points = *gDraw.points;
    } catch (const std::bad_alloc&) {
        return; // nothing drawn is all the user sees
    }
    std::sort(points.begin(), points.end(), [](const TextPoint& a, const TextPoint& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    const int64_t s10 = 10 * int64_t{gDraw.size};
    auto mapX = [&](double x) {
        return static_cast<int32_t>((static_cast<int64_t>(x) - gDraw.centreX) * width / s10 +
                                    width / 2);
    };
    auto mapY = [&](double y) {
        return static_cast<int32_t>((static_cast<int64_t>(y) - gDraw.centreY) * height / s10 +
                                    height / 2);
    };
    size_t start = 0;
    for (size_t i = 1; i <= points.size(); ++i) {
        const bool ends = i == points.size() || points[i].y != points[i - 1].y ||
                          points[i].x - points[i - 1].x > 1;
        if (!ends)
            continue;
        line(mapX(points[start].x) - 1, mapX(points[i - 1].x), mapY(points[start].y));
        start = i;
    }
}

int32_t TextTraceComponents(const TPicture* picture, TextComponentList& components)
{
    if (!picture)
        return rastReportError(7, "ERROR: Null image handle");
    try {
        TraceBits bits(picture);
        std::vector<Pixel> frontier, next, recorded;
        const uint64_t* directory = TPictureDirectory(picture);
        for (uint32_t tr = 0; tr < picture->tileRows; ++tr) {
            for (uint32_t tc = 0; tc < picture->tileColumns; ++tc) {
                if (TileEntryWhite(directory[static_cast<size_t>(tr) * picture->tileColumns + tc]))
                    continue;
                for (uint32_t k = 0; k < 32; ++k) {
                    const uint32_t y = tr * 32 + k;
                    // Rows whose word is zero hold no seed.
                    while (uint32_t w = bits.word(y, tc)) {
                        const int bit = __builtin_clz(w);
                        traceFrom(bits, int32_t(tc * 32 + uint32_t(bit)), int32_t(y), frontier,
                                  next, recorded);
                        TextComponent c;
                        c.points.reserve(recorded.size());
                        for (auto it = recorded.rbegin(); it != recorded.rend(); ++it)
                            c.points.push_back({double(it->x), double(it->y)});
                        components.push_back(std::move(c));
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        components.clear();
        return rastReportError(19, "ERROR: Can't allocate stack space");
    }
    return 1;
}

TextClassifyStatus TextClassify(const TextComponentList& components, const TextConvertFields& f,
                                std::vector<TextResult>& results)
{
    const int32_t mode = f.icrflag && IcrTrainingOn() ? 1 : 3;
    const auto threshold = static_cast<int32_t>(f.recogthresh);
    // The user's confirmation of a result read from `c`; the glyph is
    // learned when the user asks for it.
    auto confirm = [&](const TextComponent& c, TextResult& r, const IcrGlyphBox& box,
                       std::unique_ptr<IcrPattern> glyph, bool& asked) {
        int32_t train = 0;
        asked = false;
        if (!f.ptrVerifyFunction || f.wordflag) {
            if (!r.label[0])
                r.label[0] = '?';
        } else if (r.confidence <= threshold || isAmbiguous(r.label, f)) {
            asked = true;
            char label[ICR_LABEL_BYTES];
            std::memcpy(label, r.label, ICR_LABEL_BYTES);
            double size = r.height, orientation = r.orientation;
            int32_t answer;
            {
                const CurrentPoints current(c.points, box.centreX, box.centreY, r.size);
                answer = f.ptrVerifyFunction(mode, label, ICR_LABEL_BYTES, &size, &orientation,
                                             r.confidence, TextDrawContext, TextDrawShape, &train);
            }
            if (answer == 0)
                return TextClassifyStatus::Cancelled;
            if (answer < 0) {
                std::memset(r.label, 0, ICR_LABEL_BYTES);
                train = 0;
            } else {
                std::memcpy(r.label, label, ICR_LABEL_BYTES);
                const auto newSize = static_cast<int32_t>(size);
                const auto newOrientation = static_cast<int32_t>(orientation);
                const bool sizeChanged = newSize != r.height;
                if (newOrientation != r.orientation) {
                    r.orientation = newOrientation;
                    if (!sizeChanged)
                        r.height = heightFor(r.orientation, r.size, box);
                }
                if (sizeChanged) {
                    r.size = std::max(newSize, 1);
                    r.height = r.size;
                }
            }
        }
        if (train && f.icrflag && glyph)
            IcrAddPattern(std::move(glyph), r.label, r.size, r.orientation);
        return TextClassifyStatus::Done;
    };

    // Every component is read before any is confirmed, so that the user is
    // asked about what the line makes of it: a ring read as an o beside
    // digits is offered as the degree sign, and the bar of a plus-minus
    // sign read with its plus is not asked about at all.
    std::vector<size_t> small; // below the size limit
    std::vector<size_t> read;  // matched to a pattern
    std::vector<std::unique_ptr<IcrPattern>> glyphs;
    std::vector<IcrGlyphBox> boxes;
    std::vector<char> made, labelled; // a glyph made; read as a character
    try {
        results.assign(components.size(), TextResult{});
        glyphs.resize(components.size());
        boxes.resize(components.size());
        small.reserve(components.size());
        read.reserve(components.size());
        made.assign(components.size(), 0);
        labelled.assign(components.size(), 0);
    } catch (const std::bad_alloc&) {
        rastReportError(19, kNoMemory);
        return TextClassifyStatus::Failed;
    }
    for (size_t i = 0; i < components.size(); ++i) {
        const TextComponent& c = components[i];
        TextResult& r = results[i];
        std::unique_ptr<IcrPattern> glyph(new (std::nothrow) IcrPattern);
        if (!glyph) {
            rastReportError(19, kNoMemory);
            return TextClassifyStatus::Failed;
        }
        IcrGlyphBox& box = boxes[i];
        if (IcrMakeGlyph(c.points, f.minCharSize, f.maxCharSize, *glyph, box) ==
            IcrGlyphStatus::Rejected) {
            if (std::max(box.maxX - box.minX, box.maxY - box.minY) < f.minCharSize)
                small.push_back(i);
            continue;
        }
        const IcrMatch m = IcrMatchGlyph(*glyph);
        std::memcpy(r.label, m.label, ICR_LABEL_BYTES);
        r.confidence = m.confidence;
        r.orientation = m.orientation;
        r.size = m.size;
        r.height = heightFor(r.orientation, r.size, box);
        // Where nobody confirms characters, an unknown one is a question mark.
        if (!r.label[0] && (!f.ptrVerifyFunction || f.wordflag))
            r.label[0] = '?';
        glyphs[i] = std::move(glyph);
        made[i] = 1;
        if (r.label[0]) {
            read.push_back(i);
            labelled[i] = 1;
        }
    }

    // Characters read turned among a line read upright, and the like, read
    // again in full; the case of letters drawn alike in both cases before
    // the line settles I and l, which counts the capitals beside them; then
    // the small ones the classifier read by shape alone, placed by the
    // characters read.
    try {
        const std::vector<Box> extents = TextComponentBoxes(components);
        const TextCentreGrid grid(extents);
        agreeWithNeighbours(components, extents, grid, results, read, f);
        readLatinInFull(results, read, glyphs);
        settleLetterCase(components, extents, grid, results, read);
        const std::vector<char> zerosAndOs = settleMarkedZeros(components, extents, results, read);
        settleDigitsAndLetters(components, extents, grid, results, read, zerosAndOs);
        TextPlaceMarks(components, results, read);
    } catch (const std::bad_alloc&) {
        rastReportError(19, kNoMemory);
        return TextClassifyStatus::Failed;
    }

    for (size_t i = 0; i < components.size(); ++i) {
        // A read component the line took into another character (the bar
        // of a plus-minus sign, the upper dot of a colon) is none of its own.
        if (!made[i] || (labelled[i] && !results[i].label[0]))
            continue;
        bool asked = false;
        if (const TextClassifyStatus s =
                confirm(components[i], results[i], boxes[i], std::move(glyphs[i]), asked);
            s != TextClassifyStatus::Done)
            return s;
    }
    // Marks too small to read on their own, placed by the characters as
    // confirmed.
    try {
        TextPlaceMarks(components, results, small);
    } catch (const std::bad_alloc&) {
        rastReportError(19, kNoMemory);
        return TextClassifyStatus::Failed;
    }
    for (const size_t i : small) {
        TextResult& r = results[i];
        if (!r.label[0])
            continue;
        // The glyph is for learning only; without memory for it nothing
        // is learned.
        std::unique_ptr<IcrPattern> glyph(new (std::nothrow) IcrPattern);
        IcrGlyphBox box{};
        if (!glyph || IcrMakeGlyph(components[i].points, 0, f.maxCharSize, *glyph, box) ==
                          IcrGlyphStatus::Rejected)
            glyph.reset();
        bool asked = false;
        if (const TextClassifyStatus s = confirm(components[i], r, box, std::move(glyph), asked);
            s != TextClassifyStatus::Done)
            return s;
    }
    return TextClassifyStatus::Done;
}

void TextMeasureResults(TextComponentList& components, std::vector<TextResult>& results)
{
    for (size_t i = 0; i < components.size(); ++i) {
        TextComponent& c = components[i];
        TextResult& r = results[i];
        if (c.points.empty())
            continue;
        const Box b = TextComponentBoxOf(c.points);
        c.centreX = static_cast<int32_t>(b.minX + b.maxX) / 2;
        c.centreY = static_cast<int32_t>(b.minY + b.maxY) / 2;
        r.minX = b.minX;
        r.maxX = b.maxX;
        r.minY = b.minY;
        r.maxY = b.maxY;
        if (r.orientation == 0) {
            r.anchorX = b.minX;
            r.anchorY = b.maxY;
            continue;
        }
        const TextPoint centre{double(c.centreX), double(c.centreY)};
        const float a = radiansOf(-r.orientation);
        const float cs = std::cos(a), sn = std::sin(a);
        double minX = centre.x, maxY = centre.y;
        for (const TextPoint& p : c.points) {
            const TextPoint t = RotatePointAbout(cs, sn, centre, p);
            minX = std::min(minX, t.x);
            maxY = std::max(maxY, t.y);
        }
        const float back = radiansOf(r.orientation);
        const TextPoint anchor =
            RotatePointAbout(std::cos(back), std::sin(back), centre, {minX, maxY});
        r.anchorX = anchor.x;
        r.anchorY = anchor.y;
    }
}

TextClassifyStatus TextBuildStrings(int32_t theta, TextComponentList& components,
                                    std::vector<TextResult>& results, const TextConvertFields& f,
                                    TextPass& pass)
{
    const size_t count = components.size();
    // 1. Boxes in the frame of the orientation, shifted to positive values.
    const float a = radiansOf(-theta);
    const float cs = std::cos(a), sn = std::sin(a);
    double lowX = 0, lowY = 0;
    for (size_t i = 0; i < count; ++i) {
        if (components[i].points.empty())
            continue;
        Box b{1e300, -1e300, 1e300, -1e300};
        for (const TextPoint& p : components[i].points) {
            const TextPoint t = RotatePointAbout(cs, sn, {0, 0}, p);
            b.minX = std::min(b.minX, t.x);
            b.maxX = std::max(b.maxX, t.x);
            b.minY = std::min(b.minY, t.y);
            b.maxY = std::max(b.maxY, t.y);
        }
        results[i].minX = b.minX;
        results[i].maxX = b.maxX;
        results[i].minY = b.minY;
        results[i].maxY = b.maxY;
        lowX = std::min(lowX, b.minX);
        lowY = std::min(lowY, b.minY);
    }
    // A small mark stands across the text as the character it sits by.
    for (TextResult& r : results)
        if (r.line >= 0 && r.orientation == theta) {
            r.minY = results[size_t(r.line)].minY;
            r.maxY = results[size_t(r.line)].maxY;
        }
    const double shiftX = lowX < 0 ? std::trunc(1 - lowX) : 0;
    const double shiftY = lowY < 0 ? std::trunc(1 - lowY) : 0;
    for (TextResult& r : results) {
        r.minX += shiftX;
        r.maxX += shiftX;
        r.minY += shiftY;
        r.maxY += shiftY;
    }

    // 2. and 3. Rows, then left to right within rows. Only the order of the
    // characters read in this orientation counts: with at most one of them,
    // as in most frames a page is not turned to, any order will do.
    std::vector<size_t> order;
    const auto readHere = std::count_if(results.begin(), results.end(), [&](const TextResult& r) {
        return r.orientation == theta && r.label[0] != 0;
    });
    if (readHere > 1) {
        TextOrderResults(results, order);
    } else {
        order.resize(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = i;
    }
    auto R = [&](size_t position) -> const TextResult& { return results[order[position]]; };
    TextBandIndex bands(results); // the characters taken so far

    // 4. Strings: first which characters join which string and the spaces
    // the gap rule gives, then the word gaps the rule leaves without one.
    const double h = f.spacesize <= 0 ? 1 : f.spacesize;
    const double g = std::max(0.0, std::trunc(f.char_alignment)) / 100;
    std::vector<Joined> joined;
    const TextResult* m = nullptr;
    double v = -100, lastW = -100;
    int64_t lastN = 0;
    auto taken = [&](const TextResult& r) { return r.orientation == theta && r.label[0] != 0; };
    auto boxOfResult = [&](const TextResult& r) { return TextBox{r.minX, r.maxX, r.minY, r.maxY}; };
    for (size_t position = 0; position < count; ++position) {
        const TextResult& t = R(position);
        if (!taken(t))
            continue;
        bool fresh = m == nullptr;
        int64_t spaces = 0;
        double gap = 0;
        int narrowCount = 0;
        if (m) {
            double unit = v > 0 ? (2 * h + v) / 3 : h;
            narrowCount = int(narrow(t)) + int(narrow(*m));
            if (narrowCount)
                unit *= 1.9;
            gap = t.minX - m->maxX;
            const double s = std::max(1, std::max(t.size, m->size));
            if (std::trunc(std::fabs(gap) / (s * unit)) > f.maxSpaces) {
                fresh = true;
            } else {
                lastW = std::fabs(gap) / s;
                // A new string when no character taken before overlaps
                // this one vertically, or one that does is not aligned.
                bool any = false;
                fresh = bands.anyOverlapping(t, [&](const TextResult& q) {
                    any = true;
                    const double overlap = std::min(q.maxY, t.maxY) - std::max(q.minY, t.minY);
                    const double hq = q.maxY - q.minY, ht = t.maxY - t.minY;
                    return !(hq > 0 && ht > 0 && overlap >= g * hq && overlap >= g * ht);
                });
                if (!any)
                    fresh = true;
            }
            if (!fresh) {
                // Characters that overlap their predecessor get no space.
                spaces = std::max<int64_t>(0, static_cast<int64_t>(std::trunc(gap / (s * unit))));
                lastN = spaces;
            }
        }
        joined.push_back({order[position], fresh, spaces, gap, narrowCount});
        v = lastN != 0 ? -100 : lastW;
        bands.add(order[position]);
        m = &t;
    }
    markWordGaps(joined, results, h, f.maxSpaces);

    struct Open {
        std::string text;
        std::vector<TextBox> boxes;
        int64_t heightSum = 0, heightCount = 0;
    };
    std::vector<Open> strings;
    auto close = [&] {
        if (strings.empty())
            return;
        Open& s = strings.back();
        pass.heights.push_back(s.heightCount ? double(s.heightSum / s.heightCount) : 0);
    };
    for (const Joined& j : joined) {
        const TextResult& t = results[j.result];
        if (j.fresh) {
            close();
            strings.emplace_back();
            pass.positions.push_back(t.anchorX);
            pass.positions.push_back(t.anchorY);
        }
        Open& s = strings.back();
        for (int64_t k = 0; k < j.spaces; ++k) {
            s.text.push_back(' ');
            s.boxes.push_back(boxOfResult(t));
            s.heightSum += t.height;
            ++s.heightCount;
        }
        for (int k = 0; k < ICR_LABEL_BYTES && t.label[k]; ++k) {
            s.text.push_back(t.label[k]);
            s.boxes.push_back(boxOfResult(t));
            s.heightSum += t.height;
            ++s.heightCount;
        }
    }
    close();

    // 5. Boxes back in picture coordinates.
    const float back = radiansOf(theta);
    const float bc = std::cos(back), bs = std::sin(back);
    for (Open& s : strings) {
        for (TextBox& b : s.boxes) {
            const TextPoint p1 = RotatePointAbout(bc, bs, {0, 0}, {b[0] - shiftX, b[2] - shiftY});
            const TextPoint p2 = RotatePointAbout(bc, bs, {0, 0}, {b[1] - shiftX, b[3] - shiftY});
            b = {p1.x, p2.x, p1.y, p2.y};
        }
        pass.strings.push_back(std::move(s.text));
        pass.boxes.push_back(std::move(s.boxes));
    }

    // 6. Dictionary check; a cancel there empties the strings left and the
    // pass goes on to the callback.
    if (f.wordflag)
        (void)TextVerifyWords(pass, theta, f.ptrWordVerifyFunction, f.wordhighsim, f.wordlowsim);
    return TextClassifyStatus::Done;
}

int32_t TextConvert(const TPicture* picture, const TextConvertFields& f)
{
    TextComponentList components;
    if (!TextTraceComponents(picture, components))
        return 0;
    if (components.empty())
        return 0; // no black pixel: nothing to read, and no error
    if (f.touchflag && TouchReferenceCount() > 0 &&
        !TextSplitTouching(components, f.maxCharSize, f.minCharSize))
        return 0;
    std::vector<TextResult> results;
    if (TextClassify(components, f, results) != TextClassifyStatus::Done)
        return 0;
    TextMeasureResults(components, results);
    int32_t first = 1;
    for (int32_t i = 0; i < IcrOrientationCount(); ++i) {
        const int32_t theta = IcrOrientationAngle(i);
        TextPass pass;
        try {
            if (TextBuildStrings(theta, components, results, f, pass) != TextClassifyStatus::Done)
                return 0;
            if (!f.callback)
                return rastReportError(RAST_ARGUMENT_MISSING, "ERROR: No result callback");
            std::vector<char*> strings;
            for (std::string& s : pass.strings)
                strings.push_back(s.data());
            f.callback(static_cast<int32_t>(strings.size()), strings.data(), pass.heights.data(),
                       pass.positions.data(), theta, first);
        } catch (const std::bad_alloc&) {
            return rastReportError(19, "ERROR: Memory allocation error\n");
        }
        first = 0;
    }
    return 1;
}
