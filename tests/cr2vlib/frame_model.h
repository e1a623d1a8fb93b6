// A plain bit-array picture for the raster stages and the frames made from
// it: the independent model the stages are compared against.
//
//   Grid            rows x columns of 0 / 1, from strings ('#' black)
//   randomBlobs     seeded random discs, bars and speckle
//   frameFromGrid   a frame of the grid's black runs, built directly
//                   (inline slices, then continuation blocks of 9)
//   frameValues     the frame's value lists back as a grid of values
//   OgmmTest        fixture: a fresh OGMM pool per test, no injected failure
#pragma once

#include "cr2vlib/vr_raster_frame.h"
#include "platform/heap.h"
#include "raster/picture/toolbox_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct Grid {
    int32_t rows = 0, columns = 0;
    std::vector<int32_t> v;
    Grid() = default;
    Grid(int32_t r, int32_t c) : rows(r), columns(c), v(size_t(r) * size_t(c), 0) {}
    int32_t& at(int32_t x, int32_t y) { return v[size_t(y) * size_t(columns) + size_t(x)]; }
    int32_t at(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= columns || y >= rows)
            return 0;
        return v[size_t(y) * size_t(columns) + size_t(x)];
    }
    bool operator==(const Grid&) const = default;
};

inline Grid gridFromStrings(const std::vector<std::string>& lines)
{
    Grid g(int32_t(lines.size()), lines.empty() ? 0 : int32_t(lines[0].size()));
    for (int32_t y = 0; y < g.rows; ++y)
        for (int32_t x = 0; x < g.columns; ++x)
            g.at(x, y) = lines[size_t(y)][size_t(x)] == '#' ? 1 : 0;
    return g;
}

inline std::string gridText(const Grid& g)
{
    std::string s;
    for (int32_t y = 0; y < g.rows; ++y) {
        for (int32_t x = 0; x < g.columns; ++x)
            s += g.at(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

inline Grid randomBlobs(int32_t rows, int32_t columns, std::mt19937& rng, int32_t shapes)
{
    Grid g(rows, columns);
    auto rnd = [&](int32_t n) { return n > 0 ? int32_t(rng() % uint32_t(n)) : 0; };
    for (int32_t s = 0; s < shapes; ++s) {
        const int32_t kind = rnd(3), cx = rnd(columns), cy = rnd(rows);
        if (kind == 0) { // disc
            const int32_t r = 1 + rnd(6);
            for (int32_t y = cy - r; y <= cy + r; ++y)
                for (int32_t x = cx - r; x <= cx + r; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 &&
                        x < columns && y < rows)
                        g.at(x, y) = 1;
        } else if (kind == 1) { // bar of some thickness
            const int32_t len = 3 + rnd(columns), w = 1 + rnd(4);
            const bool across = rnd(2) == 0;
            for (int32_t a = 0; a < len; ++a)
                for (int32_t b = 0; b < w; ++b) {
                    const int32_t x = across ? cx + a : cx + b, y = across ? cy + b : cy + a;
                    if (x < columns && y < rows)
                        g.at(x, y) = 1;
                }
        } else { // diagonal stroke
            const int32_t len = 3 + rnd(rows);
            const int32_t sx = rnd(2) ? 1 : -1;
            for (int32_t a = 0; a < len; ++a) {
                const int32_t x = cx + sx * a, y = cy + a;
                if (x >= 0 && x < columns && y < rows)
                    g.at(x, y) = 1;
            }
        }
    }
    return g;
}

// Rows cover every grid row; a row's slices are its black runs.
inline VrFrame* frameFromGrid(const Grid& g)
{
    auto* frame = static_cast<VrFrame*>(OGMMPoolCalloc(1, sizeof(VrFrame)));
    if (!frame)
        return nullptr;
    frame->xmin = 0;
    frame->xmax = uint16_t(g.columns - 1);
    frame->ymin = 0;
    frame->ymax = uint16_t(g.rows - 1);
    VrFrameRow* prev = nullptr;
    for (int32_t y = 0; y < g.rows; ++y) {
        auto* row = static_cast<VrFrameRow*>(OGMMPoolCalloc(1, sizeof(VrFrameRow)));
        if (!row)
            return nullptr;
        row->prev = prev;
        if (prev)
            prev->next = row;
        else
            frame->firstRow = row;
        prev = row;
        VrSliceBlock* block = nullptr;
        for (int32_t x = 0; x < g.columns;) {
            if (!g.at(x, y)) {
                ++x;
                continue;
            }
            int32_t e = x;
            while (e < g.columns && g.at(e, y))
                ++e;
            const int32_t k = row->sliceCount++;
            VrBlackSlice* slice;
            if (k < VR_FRAME_ROW_SLICES) {
                slice = &row->slices[k];
            } else {
                const int32_t place = (k - VR_FRAME_ROW_SLICES) % VR_SLICE_BLOCK_SLICES;
                if (place == 0) {
                    auto* b = static_cast<VrSliceBlock*>(OGMMPoolCalloc(1, sizeof(VrSliceBlock)));
                    if (!b)
                        return nullptr;
                    b->prev = block;
                    if (block)
                        block->next = b;
                    else
                        row->more = b;
                    block = b;
                }
                slice = &block->slices[place];
            }
            slice->first = uint16_t(x);
            slice->length = uint16_t(e - x);
            frame->pixelCount += e - x;
            x = e;
        }
    }
    frame->lastRow = prev;
    return frame;
}

// Values of the slices' lists (0 where a slice has none or outside).
inline Grid frameValues(VrFrame* frame, int32_t rows, int32_t columns)
{
    Grid g(rows, columns);
    int32_t y = frame->ymin;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next, ++y)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            if (s.values)
                for (int32_t i = 0; i < s.length; ++i)
                    g.at(s.first + i, y) = s.values[i];
        });
    return g;
}

struct OgmmTest : ::testing::Test {
    void SetUp() override
    {
        heapFailNthAllocation(0);
        ASSERT_EQ(QOV_initOGMMPool(), 1);
    }
    void TearDown() override
    {
        heapFailNthAllocation(0);
        OGMMDestroyHeap();
    }
};

// Gives every slice a value list holding the grid's values (0 = not a
// centre pixel).
inline bool setFrameValues(VrFrame* frame, const Grid& values)
{
    int32_t y = frame->ymin;
    bool ok = true;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next, ++y)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            s.values = static_cast<int16_t*>(OGMMPoolAlloc(sizeof(int16_t) * s.length));
            if (!s.values) {
                ok = false;
                return;
            }
            for (int32_t i = 0; i < s.length; ++i)
                s.values[i] = int16_t(values.at(s.first + i, y));
        });
    return ok;
}
