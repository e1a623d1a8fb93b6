// Whole conversions of an arc whose ends meet wires, drawn pixel by pixel
// from exact geometry: the junctions at its ends move the arc's ends, and
// the arc must stay on its own ink while they do.

#include "r2v_fixture.h"
#include "r2v_found.h"
#include "r2vtool/r2v_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

struct R2vArcEndsTest : R2vFoundTest {};

// An arc open by 8 to 60 degrees with a wire leaving each end outwards
// along the radius (long wires, or stubs of 5 to 7 pixels whose junctions
// lie a few pixels apart, as a ragged ring's spurs leave them), or one wire
// from the gap's middle that both ends meet, in pens of 3 to 5 pixels,
// clean and with a fifth of the edge pixels flipped: the arc found keeps the
// drawn centre and radius within a fraction of a pixel. (Junction
// processing puts the ends where the wires' lines meet the arc; the circle
// refitted through two ends a few pixels apart turned about them and moved
// a ragged ring of 19 pixels 1.3 pixels off its centre. Some ragged figures
// not here, a ring of 16 or 36 pixels among them, come out as chords.)
TEST_F(R2vArcEndsTest, ArcWithWiresAtItsEndsKeepsItsCentre)
{
    struct Case {
        double radius, gapDegrees;
        bool oneWire;     // one wire from the gap's middle, which both ends meet
        double stub = 35; // the wires' length
    };
    const Case cases[] = {{30, 60, false},    {42, 50, false},    {20, 16, false},
                          {30, 14, false},    {16, 20, true},     {24, 14, true},
                          {16, 20, false, 6}, {19, 16, false, 5}, {30, 10, false, 6},
                          {36, 8, false, 5}};
    constexpr int size = 200;
    const P centre{100, 100};
    for (const Case& c : cases)
        for (const int w : {3, 4, 5})
            for (const bool ragged : {false, true}) {
                gFound.clear();
                // The gap straddles 20 degrees (off the axes: no wire snaps).
                const double gap = c.gapDegrees * std::numbers::pi / 180;
                const double a0 = 20 * std::numbers::pi / 180 + gap / 2;
                const double sweep = 2 * std::numbers::pi - gap;
                const P s{centre.x + c.radius * std::cos(a0), centre.y + c.radius * std::sin(a0)};
                const double a1 = a0 + sweep;
                const P e{centre.x + c.radius * std::cos(a1), centre.y + c.radius * std::sin(a1)};
                // Wires 35 pixels long, outwards along the radius.
                std::vector<std::pair<P, P>> wires;
                if (c.oneWire) {
                    const double g = a0 - gap / 2;
                    const P m{centre.x + c.radius * std::cos(g), centre.y + c.radius * std::sin(g)};
                    wires.push_back({m, {m.x + c.stub * std::cos(g), m.y + c.stub * std::sin(g)}});
                } else {
                    wires.push_back(
                        {s, {s.x + c.stub * std::cos(a0), s.y + c.stub * std::sin(a0)}});
                    wires.push_back(
                        {e, {e.x + c.stub * std::cos(a1), e.y + c.stub * std::sin(a1)}});
                }
                std::vector<uint8_t> ink(size * size);
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const P p{double(x), double(y)};
                        double g = std::atan2(p.y - centre.y, p.x - centre.x) - a0;
                        g -= 2 * std::numbers::pi * std::floor(g / (2 * std::numbers::pi));
                        const bool onArc =
                            g <= sweep && std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) -
                                                    c.radius) < w / 2.0;
                        bool onWire = false;
                        for (const auto& [from, to] : wires)
                            onWire = onWire || segmentDistance(p, from, to) < w / 2.0;
                        if (onArc || onWire)
                            ink[size_t(y * size + x)] = 1;
                    }
                if (ragged) {
                    std::mt19937 rng(unsigned(w * 1000 + c.radius));
                    const std::vector<uint8_t> before = ink;
                    for (int y = 1; y + 1 < size; ++y)
                        for (int x = 1; x + 1 < size; ++x) {
                            const size_t i = size_t(y * size + x);
                            if ((before[i - 1] != before[i] || before[i + 1] != before[i] ||
                                 before[i - size] != before[i] || before[i + size] != before[i]) &&
                                rng() % 5 == 0)
                                ink[i] ^= 1;
                        }
                }
                TPicture* p = draw(
                    size, size, [&](double x, double y) { return ink[size_t(y * size + x)] != 0; });
                ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
                SCOPED_TRACE("radius " + std::to_string(c.radius) + ", width " + std::to_string(w) +
                             (c.oneWire ? ", one wire" : "") + (ragged ? ", ragged\n" : "\n") +
                             describe());
                // The arc or circle nearest the drawn one.
                double best = 1e9;
                const Found* arc = nullptr;
                for (const Found& f : gFound)
                    if (f.kind == R2V_KIND_ARC || f.kind == R2V_KIND_CIRCLE) {
                        const double d = std::hypot(f.v[0] - centre.x, f.v[1] - centre.y) +
                                         std::fabs(f.v[2] - c.radius);
                        if (d < best)
                            best = d, arc = &f;
                    }
                if (!arc) {
                    ADD_FAILURE() << "no arc";
                    continue;
                }
                EXPECT_LT(std::hypot(arc->v[0] - centre.x, arc->v[1] - centre.y), 0.75);
                EXPECT_LT(std::fabs(arc->v[2] - c.radius), 0.75);
            }
}

} // namespace
