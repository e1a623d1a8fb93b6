// The tidying of stroke pieces before the read-out, on hand-made records
// in 1/1024 pixel and a picture drawn for the gaps: each case lists the
// records made and what the read-out must report.

#include "r2v_fixture.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_pieces.h"
#include "r2vtool/r2v_promote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Coordinates are in pixels and become 1/1024 units when a record is made. The type decides how
// many entries of v count: 4 for a line, 3 for a circle, 7 for an arc. Entries left out of the
// braces are zero.
struct Shape {
    int type;            // V_LINE, V_ARC or V_CIRCLE
    double v[7];         // pixels: line x1 y1 x2 y2; circle cx cy r; arc cx cy r x1 y1 x2 y2
    uint16_t width = 20; // the width word: twice the centre distance
    uint8_t snapMark = 0;
};

// The read-out must match the reported list exactly, so a leftover duplicate fails a case just as
// a lost stroke does.
struct Case {
    const char* name;
    std::vector<Shape> made;
    std::vector<Shape> reported; // in any order
    // Black rectangles of the picture: x0 y0 x1 y1, inclusive.
    std::vector<std::array<int32_t, 4>> ink;
};

// The callback has no argument for caller data, so results pass through this global, which must be
// cleared before each read-out.
std::vector<std::vector<int32_t>> gOut;

// Keeps the low four bits of kind and puts them in front of the coordinates. A line copies 4
// numbers, an arc 7 and other kinds 3, so data must hold at least that many.
void collect(int32_t kind, const int32_t* data, V_record*)
{
    const int n = (kind & 15) == R2V_KIND_LINE ? 4 : (kind & 15) == R2V_KIND_ARC ? 7 : 3;
    std::vector<int32_t> d{kind & 15};
    d.insert(d.end(), data, data + n);
    gOut.push_back(d);
}

// Builds the same layout as collect, kind first, so both sides compare as plain vectors. A line
// from 60, 50.5 to 90, 49.5 gives 1, 61440, 51712, 92160, 50688.
std::vector<int32_t> expected(const Shape& s)
{
    const int kind = s.type == V_LINE ? 1 : s.type == V_ARC ? 2 : 3;
    const int n = kind == 1 ? 4 : kind == 2 ? 7 : 3;
    std::vector<int32_t> d{kind};
    for (int i = 0; i < n; ++i)
        d.push_back(int32_t(std::lround(s.v[i] * 1024)));
    return d;
}

using R2vPiecesTest = R2vPictureTest;

TEST_F(R2vPiecesTest, ReportsEachStrokeOnce)
{
    const Shape longLine{V_LINE, {10, 50, 190, 50}};
    const Case cases[] = {
        {"a line twice, once reversed, and one of no length",
         {longLine, {V_LINE, {190, 50, 10, 50}}, {V_LINE, {80, 90, 80, 90}}},
         {longLine},
         {}},
        {"a spur from the middle of a stroke to a bump beside it",
         {longLine, {V_LINE, {100, 50, 101, 53}}},
         {longLine},
         {}},
        {"a short line well beyond the stroke stays",
         {longLine, {V_LINE, {100, 50, 100, 58}}},
         {longLine, {V_LINE, {100, 50, 100, 58}}},
         {}},
        {"a piece lying on another's stroke",
         {longLine, {V_LINE, {60, 50.5, 90, 49.5}}},
         {longLine},
         {}},
        {"two pieces across a black gap are one line",
         {{V_LINE, {10, 50, 95, 50}}, {V_LINE, {101, 50, 190, 50}}},
         {longLine},
         {{10, 49, 190, 51}}},
        {"the same pieces across a white gap (a dashing) stay apart",
         {{V_LINE, {10, 50, 95, 50}}, {V_LINE, {101, 50, 190, 50}}},
         {{V_LINE, {10, 50, 95, 50}}, {V_LINE, {101, 50, 190, 50}}},
         {{10, 49, 95, 51}, {101, 49, 190, 51}}},
        {"pieces meeting where a third line ends stay apart",
         {{V_LINE, {10, 50, 100, 50}}, {V_LINE, {100, 50, 190, 50}}, {V_LINE, {100, 50, 100, 150}}},
         {{V_LINE, {10, 50, 100, 50}}, {V_LINE, {100, 50, 190, 50}}, {V_LINE, {100, 50, 100, 150}}},
         {{10, 49, 190, 51}, {99, 49, 101, 150}}},
        {"a stem stopped short of its bar reaches it across ink",
         {longLine, {V_LINE, {100, 55, 100, 120}}},
         {longLine, {V_LINE, {100, 50, 100, 120}}},
         {{10, 49, 190, 51}, {99, 49, 101, 120}}},
        {"a stem with white before the bar stays short",
         {longLine, {V_LINE, {100, 55, 100, 120}}},
         {longLine, {V_LINE, {100, 55, 100, 120}}},
         {{10, 49, 190, 51}, {99, 54, 101, 120}}},
        {"a circle and an arc written twice",
         {{V_CIRCLE, {60, 60, 20}},
          {V_CIRCLE, {60.1, 60, 20.1}},
          {V_ARC, {150, 60, 20, 170, 60, 130, 60}},
          {V_ARC, {150, 60, 20, 170, 60, 130, 60}}},
         {{V_ARC, {150, 60, 20, 170, 60, 130, 60}}, {V_CIRCLE, {60, 60, 20}}},
         {}},
    };
    VrDatabaseHandle handle{};
    handle.objects = object;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture* p = picture(200, 200);
        for (const auto& r : c.ink)
            fillRect(p, r[0], r[1], r[2], r[3]);
        std::vector<V_record*> made;
        for (const Shape& s : c.made) {
            V_record* r = record(s.type, true);
            r->width = s.width;
            r->snapMark = s.snapMark;
            // Rounds as expected() does, so a coordinate the tidying leaves alone compares equal
            // to the last unit: 60.1 gives 61542 on both sides.
            const auto u = [](double v) { return int32_t(std::lround(v * 1024)); };
            if (s.type == V_LINE) {
                r->ext.startX = u(s.v[0]);
                r->ext.startY = u(s.v[1]);
                r->ext.endX = u(s.v[2]);
                r->ext.endY = u(s.v[3]);
            } else {
                // A circle passes here too; its start and end come from the zero-filled rest of v.
                r->ext.centreX = u(s.v[0]);
                r->ext.centreY = u(s.v[1]);
                r->ext.radius = u(s.v[2]);
                r->ext.startX = u(s.v[3]);
                r->ext.startY = u(s.v[4]);
                r->ext.endX = u(s.v[5]);
                r->ext.endY = u(s.v[6]);
            }
            made.push_back(r);
        }
        r2vTidyStrokePieces(&handle, R2vInk{p, 0, 0});
        gOut.clear();
        r2vReadOut(&handle, collect);
        std::vector<std::vector<int32_t>> want;
        for (const Shape& s : c.reported)
            want.push_back(expected(s));
        // A joined line keeps either direction.
        for (auto& d : gOut)
            if (d[0] == 1 && (d[1] > d[3] || (d[1] == d[3] && d[2] > d[4]))) {
                // Both coordinates swap together, which puts the end with the smaller x first, or
                // the smaller y for a vertical line. The expected lines are already written that
                // way round.
                std::swap(d[1], d[3]);
                std::swap(d[2], d[4]);
            }
        // The order of reporting is not checked, but sorting keeps duplicates, so a stroke
        // reported twice still makes the lists differ.
        std::sort(gOut.begin(), gOut.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(gOut, want);
        // The pointers date from before the tidying, so this loop relies on dropped strokes still
        // being records that can be deleted. It also keeps one case's strokes out of the next.
        for (V_record* r : made)
            V_Delete_record(r);
    }
}

} // namespace
