// What a whole conversion hands its receiver, in pixels, for the tests
// that compare it with the geometry they drew.
#pragma once

#include "r2v_fixture.h"
#include "r2vtool/r2v_entry.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

struct Found {
    int32_t kind;
    std::vector<double> v; // pixels; a line's ends and then its width
};

// The results of the conversion that ran last (each test clears it).
inline std::vector<Found> gFound;

inline void collect(int32_t kind, const int32_t* data, V_record*)
{
    const int n = (kind & 15) == R2V_KIND_LINE     ? 5
                  : (kind & 15) == R2V_KIND_ARC    ? 7
                  : (kind & 15) == R2V_KIND_CIRCLE ? 3
                                                   : 6;
    Found f{kind & 15, {}};
    for (int i = 0; i < n; ++i)
        f.v.push_back(data[i] / 1024.0);
    gFound.push_back(f);
}

inline std::string describe()
{
    std::string s;
    for (const Found& f : gFound) {
        s += std::to_string(f.kind) + ":";
        for (double v : f.v)
            s += " " + std::to_string(v);
        s += "\n";
    }
    return s;
}

struct P {
    double x, y;
};

inline double segmentDistance(P p, P a, P b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t =
        std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// A conversion test whose receiver collects into gFound, cleared for each
// test.
struct R2vFoundTest : R2vPictureTest {
    void SetUp() override
    {
        R2vPictureTest::SetUp();
        gFound.clear();
    }

    // As the image layer's conversion with its default settings does it:
    // angles snapped by the stroke width, alignments promoted.
    static int convertAsTheLayer(TPicture* p)
    {
        gPoint vertices[5] = {};
        gPgon rectify{};
        rectify.vertexCount = 5;
        rectify.vertices = vertices;
        return rastCadR2v(p, 5.0, 1, 5.0, 1, 1, 1, collect, &rectify, 0, 0, 0, 50);
    }

    static std::vector<Found> ofKind(int32_t kind)
    {
        std::vector<Found> out;
        for (const Found& f : gFound)
            if (f.kind == kind)
                out.push_back(f);
        return out;
    }
};
