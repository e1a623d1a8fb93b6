#include "cr2vlib/vr_thin.h"

#include "cr2vlib/vr_lanes.h"
#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int32_t E = 0, NE = 1, N = 2, NW = 3, W = 4, SW = 5, S = 6, SE = 7;

bool gChanged = false;

// Whether the pixel stays: every rule but the last makes it stay.
bool stays(int32_t* nb)
{
    if (nb[E] && nb[N] && nb[W] && nb[S])
        return true;
    int32_t present = 0;
    bool anyPositive = false;
    for (int32_t i = 0; i < 8; ++i) {
        present += nb[i] != 0;
        anyPositive = anyPositive || nb[i] > 0;
    }
    if (present < 2 || !anyPositive)
        return true;
    if (vrCrossingNumber(nb) != 1)
        return true;
    for (int32_t side : {N, W}) {
        if (nb[side] > 0)
            continue;
        const int32_t saved = nb[side];
        nb[side] = 0;
        const bool simple = vrCrossingNumber(nb) == 1;
        nb[side] = saved;
        if (!simple)
            return true;
    }
    return false;
}

// Whether the pixel stays, by its neighbours' presence (bit k: neighbour
// k is not 0) and sign (bit 8 + k: neighbour k is positive), for every
// such pair: the rules read nothing else of the values.
const std::array<uint8_t, 65536 / 8>& staysTable()
{
    static const std::array<uint8_t, 65536 / 8> table = [] {
        std::array<uint8_t, 65536 / 8> bits{};
        for (uint32_t index = 0; index < 65536; ++index) {
            const uint32_t present = index & 0xFF, positive = index >> 8;
            if (positive & ~present)
                continue; // cannot happen
            int32_t nb[8];
            for (int32_t k = 0; k < 8; ++k)
                nb[k] = (positive >> k) & 1 ? 1 : (present >> k) & 1 ? -1 : 0;
            if (stays(nb))
                bits[index / 8] = uint8_t(bits[index / 8] | (1u << (index % 8)));
        }
        return bits;
    }();
    return table;
}

using namespace vrlanes;

// Whether any lane is all ones (a comparison's true).
bool anyLane(Lanes m)
{
    uint64_t w[2];
    std::memcpy(w, &m, sizeof w);
    return (w[0] | w[1]) != 0;
}

// A pixel's part of its neighbours' index: bit 0 when present (not 0),
// bit 8 when positive; shifted by k it is neighbour k's two bits.
typedef uint16_t Codes __attribute__((vector_size(16)));
constexpr uint16_t kPresent = 1, kPositive = 0x100;

uint16_t codeOf(int16_t value)
{
    return uint16_t((value != 0 ? kPresent : 0) | (value > 0 ? kPositive : 0));
}

Codes codesAt(const int16_t* p)
{
    Codes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Three dense rows over the columns the frame's slices cover and one on
// each side (0 where white), for the rows above, at and below the one
// being thinned, holding each pixel's code (all the rules read of a
// value). A row is written when a row being thinned needs it and stays
// while it is in reach (the row at is kept as it is thinned, so it reads
// right once it is the row above); the rows a pass skips are never
// written. A neighbour is one load, and a pixel already gone costs one
// test.
struct DenseRing {
    int32_t left = 0;         // the first column covered
    int16_t* rows[3] = {};    // above, at, below
    VrFrameRow* held[3] = {}; // the row each holds, or null

    int16_t* at(int32_t k, int32_t x) const { return rows[k] + (x - left + 1); }
    void clear(VrFrameRow* row, int32_t k) const
    {
        if (row)
            vrForEachSlice(row,
                           [&](VrBlackSlice& s) { vrClearDenseSlice(at(k, s.first), s.length); });
    }
    // Dense row k holds `row` (null: nothing) as its values are now.
    void hold(int32_t k, VrFrameRow* row)
    {
        if (held[k] == row)
            return;
        clear(held[k], k);
        held[k] = row;
        if (row)
            vrForEachSlice(row, [&](VrBlackSlice& s) {
                if (!s.values)
                    return;
                int16_t* to = at(k, s.first);
                int32_t i = 0;
                for (; i + kLanes <= s.length; i += kLanes) {
                    const Lanes v = lanesAt(s.values + i);
                    const Codes code = (Codes(v != 0) & kPresent) | (Codes(v > 0) & kPositive);
                    std::memcpy(to + i, &code, sizeof code);
                }
                for (; i < s.length; ++i)
                    to[i] = int16_t(codeOf(s.values[i]));
            });
    }
    // On to the next row: what was at is above, what was below is at.
    void advance()
    {
        int16_t* freed = rows[0];
        VrFrameRow* gone = held[0];
        rows[0] = rows[1];
        held[0] = held[1];
        rows[1] = rows[2];
        held[1] = held[2];
        rows[2] = freed;
        held[2] = gone;
    }
    // Nothing held: a pass starts from the rows as the last one left them.
    void release()
    {
        for (int32_t k = 0; k < 3; ++k)
            hold(k, nullptr);
    }
};

// One row of a pass; whether it marked any pixel.
bool thinRow(VrFrameRow* row, const DenseRing& dense)
{
    const std::array<uint8_t, 65536 / 8>& table = staysTable();
    bool marked = false;
    vrForEachSlice(row, [&](VrBlackSlice& s) {
        if (!s.values)
            return;
        const int16_t* up = dense.at(0, s.first);
        const int16_t* down = dense.at(2, s.first);
        int16_t* here = dense.at(1, s.first);
        // The neighbour indices of eight pixels at once, from the dense
        // rows (where the columns beside a slice are white); then each
        // pixel in turn, whose W may have just been marked.
        for (int32_t i = 0; i < s.length; i += kLanes) {
            const Codes index = codesAt(here + i + 1) << E | codesAt(up + i + 1) << NE |
                                codesAt(up + i) << N | codesAt(up + i - 1) << NW |
                                codesAt(here + i - 1) << W | codesAt(down + i - 1) << SW |
                                codesAt(down + i) << S | codesAt(down + i + 1) << SE;
            const int32_t n = std::min(kLanes, s.length - i);
            bool westMarked = false;
            for (int32_t k = 0; k < n; ++k) {
                const int32_t x = i + k;
                if (s.values[x] <= 0) {
                    westMarked = false;
                    continue;
                }
                // A marked W stays present but is no longer positive.
                const uint32_t at = uint16_t(index[k]) & ~(westMarked ? 1u << (8 + W) : 0u);
                westMarked = false;
                if ((table[at / 8] >> (at % 8)) & 1)
                    continue;
                s.values[x] = static_cast<int16_t>(-s.values[x]);
                here[x] = int16_t(kPresent);
                marked = true;
                westMarked = true;
            }
        }
    });
    return marked;
}

} // namespace

int32_t vrCrossingNumber(const int32_t neighbours[8])
{
    int32_t count = 0;
    for (int32_t axis = 0; axis < 8; axis += 2)
        if (!neighbours[axis] && (neighbours[axis + 1] || neighbours[(axis + 2) % 8]))
            ++count;
    return count;
}

void vrThinCleanRow(VrFrameRow* row)
{
    vrForEachSlice(row, [](VrBlackSlice& s) {
        if (!s.values)
            return;
        bool positive = false;
        int32_t i = 0;
        // Eight at a time: marked ones cleared, and whether any stays.
        for (; i + kLanes <= s.length; i += kLanes) {
            const Lanes v = lanesAt(s.values + i);
            const Lanes negative = v < 0;
            if (anyLane(negative)) {
                const Lanes kept = v & ~negative;
                std::memcpy(s.values + i, &kept, sizeof kept);
                gChanged = true;
            }
            positive = positive || anyLane(v > 0);
        }
        for (; i < s.length; ++i) {
            if (s.values[i] < 0) {
                s.values[i] = 0;
                gChanged = true;
            }
            positive = positive || s.values[i] > 0;
        }
        if (!positive) {
            (void)OGMMPoolFree(s.values); // always 1
            s.values = nullptr;
        }
    });
}

VrFrame* VrThinning(VrFrame* frame)
{
    if (!frame || !frame->firstRow)
        return frame;
    int32_t left = INT32_MAX, right = -1, rowCount = 0;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next) {
        ++rowCount;
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            left = std::min<int32_t>(left, s.first);
            right = std::max<int32_t>(right, s.first + s.length - 1);
        });
    }
    if (right < left)
        return frame;
    // The dense rows, then for each row whether the last pass and this one
    // marked any of its pixels (with a row of room at either end).
    // Reads of eight pixels from a row's last run go up to seven past the
    // column beside it.
    const uint64_t columns = uint64_t(right - left + 3 + kLanes);
    const uint64_t flags = uint64_t(rowCount) + 2;
    auto* memory = static_cast<int16_t*>(
        OGMMPoolAlloc(sizeof(int16_t) * 3 * columns + 2 * flags * sizeof(uint8_t)));
    if (!memory)
        vrStageFail(VR_STAGE_NO_MEMORY, "VrThinning - Insufficient memory");
    std::fill(memory, memory + 3 * columns, int16_t(0));
    auto* last = reinterpret_cast<uint8_t*>(memory + 3 * columns) + 1;
    uint8_t* now = last + flags;
    std::fill(last - 1, last - 1 + 2 * flags, uint8_t(0));
    DenseRing dense{left, {memory, memory + columns, memory + 2 * columns}, {}};
    // A row whose pixels and neighbours are as they were when the last
    // pass kept all its pixels keeps them again: the rules read only the
    // eight neighbours' presence and sign. So after the first pass a row
    // is thinned only when the last pass marked pixels in it or next to
    // it, or this pass in the row above; a row without marks has nothing
    // to clean (its lists were cleaned in the first pass).
    bool first = true;
    do {
        gChanged = false;
        int32_t y = 0;
        for (VrFrameRow* row = frame->firstRow; row; row = row->next, ++y) {
            now[y] = 0;
            if (first || last[y - 1] || last[y] || last[y + 1] || now[y - 1]) {
                dense.hold(0, row->prev);
                dense.hold(1, row);
                dense.hold(2, row->next);
                now[y] = thinRow(row, dense);
            }
            if (row->prev && (first || now[y - 1]))
                vrThinCleanRow(row->prev);
            dense.advance();
        }
        if (first || now[y - 1])
            vrThinCleanRow(frame->lastRow);
        dense.release();
        std::swap(last, now);
        first = false;
    } while (gChanged);
    (void)OGMMPoolFree(memory); // always 1
    return frame;
}
