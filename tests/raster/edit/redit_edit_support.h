// Helpers of the picking, edit, drawing and measuring tests: the viewport
// over the whole image, a scene of separate objects, and hand-computed
// models (connected objects, translations) to compare pictures with.
#pragma once

#include "tests/raster/edit/redit_test_support.h"

#include "platform/heap.h"

#include <deque>
#include <functional>
#include <vector>

inline int run(int code, void* handle = nullptr)
{
    return RasterEdit(code, handle);
}

class ReditEditTest : public ReditTest {
protected:
    void TearDown() override
    {
        heapFailNthAllocation(0);
        ReditTest::TearDown();
    }
    // A fresh image of the given size, shown whole at one pixel per canvas
    // pixel.
    static void start(uint32_t columns, uint32_t rows)
    {
        ASSERT_EQ(setLayer(0), REDIT_OK);
        ASSERT_EQ(create(columns, rows), REDIT_OK);
        reditZoom zoom{
            {0, 0, double(columns - 1), double(rows - 1)}, int32_t(rows), int32_t(columns), 0, 0};
        ASSERT_EQ(RasterEdit(REDIT_ZOOM, &zoom), REDIT_OK);
    }
    static BitModel selection() { return modelFromPicture(reditState().selImage); }
    // Opens picking of the kind (REDIT_PICK_SELECT, REDIT_PICK_CUT, ...).
    static void openPicking(int kind = REDIT_PICK_SELECT)
    {
        ASSERT_EQ(run(kind), REDIT_OK);
        ASSERT_EQ(run(REDIT_ADD), REDIT_OK);
    }
};

inline void fillRect(BitModel& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            m.at(x, y) = 1;
}

// Three bars apart from each other on a white page of 80 by 56 or more:
// the picture the edit tests change.
inline BitModel threeBars(uint32_t rows, uint32_t columns)
{
    BitModel m(rows, columns);
    fillRect(m, 10, 10, 19, 17);
    fillRect(m, 40, 30, 45, 40);
    fillRect(m, 60, 5, 62, 50);
    return m;
}

inline BitModel orModels(const BitModel& a, const BitModel& b)
{
    BitModel r = a;
    for (size_t i = 0; i < r.px.size(); ++i)
        r.px[i] = a.px[i] | b.px[i];
    return r;
}

inline BitModel andNotModels(const BitModel& a, const BitModel& b)
{
    BitModel r = a;
    for (size_t i = 0; i < r.px.size(); ++i)
        r.px[i] = a.px[i] & !b.px[i];
    return r;
}

// The pixels of the window (both ends included).
inline BitModel windowOf(const BitModel& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    BitModel r(m.rows, m.columns);
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            r.at(x, y) = m.at(x, y);
    return r;
}

// The 8-connected object of m at (x, y), by a breadth-first search.
inline BitModel objectAt(const BitModel& m, uint32_t x, uint32_t y)
{
    BitModel r(m.rows, m.columns);
    if (!m.at(x, y))
        return r;
    std::deque<std::pair<int32_t, int32_t>> todo{{int32_t(x), int32_t(y)}};
    r.at(x, y) = 1;
    while (!todo.empty()) {
        const auto [cx, cy] = todo.front();
        todo.pop_front();
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = cx + dx, ny = cy + dy;
                if (nx < 0 || ny < 0 || nx >= int32_t(m.columns) || ny >= int32_t(m.rows))
                    continue;
                if (m.at(nx, ny) && !r.at(nx, ny)) {
                    r.at(nx, ny) = 1;
                    todo.push_back({nx, ny});
                }
            }
    }
    return r;
}

// m moved by (dx, dy); what leaves the picture is lost.
inline BitModel shifted(const BitModel& m, int32_t dx, int32_t dy)
{
    BitModel r(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
            if (m.at(x, y) && nx >= 0 && ny >= 0 && nx < m.columns && ny < m.rows)
                r.at(uint32_t(nx), uint32_t(ny)) = 1;
        }
    return r;
}

inline size_t blackCount(const BitModel& m)
{
    size_t n = 0;
    for (uint8_t p : m.px)
        n += p;
    return n;
}
