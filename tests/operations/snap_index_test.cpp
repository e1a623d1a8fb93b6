// Snapping over a drawing large enough to be searched through the group's
// snap index: every snap must give what a scan of every entity gives.
// The reference is a small group (scanned whole) holding, in the same
// order, each entity whose points the test knows lie near the cursor;
// entities left out are farther than the aperture, so they cannot change
// the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "entities/group/group.h"
#include "entities/group/group_snap.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/snap.h"
#include "tests/support/entity_makers.h"

namespace {

using namespace snap_kind;

constexpr double kPi = 3.14159265358979323846;

// An entity and a box the test works out from the points it was made
// from: every point of the entity, its key points and vertices lie in it.
struct Made {
    std::unique_ptr<CKRsVt> entity;
    DBox box;
    bool everywhere = false; // a construction line runs on without end
};

tagDVT2D OnCircle(tagDVT2D c, double r, double angle)
{
    return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
}

DBox AroundCentre(tagDVT2D c, double r)
{
    return {c.x - r, c.y - r, c.x + r, c.y + r};
}

class Drawing {
public:
    explicit Drawing(uint32_t seed) : rng_(seed) {}

    // Lines, arcs (whose centres often lie far from their short sweeps),
    // circles, ellipses, polylines open and closed, and a few
    // construction lines, over a 400 x 300 mm sheet.
    std::vector<Made> Make(int count)
    {
        std::vector<Made> out;
        for (int i = 0; i < count; ++i) {
            const tagDVT2D a = Point();
            const int kind = static_cast<int>(Uniform(0, 100));
            Made m;
            if (kind < 35) {
                const tagDVT2D b{a.x + Uniform(-15, 15), a.y + Uniform(-15, 15)};
                m.entity = MakeLine(a, b)->Clone();
                m.box = DBox::Empty();
                m.box.Add(a);
                m.box.Add(b);
            } else if (kind < 55) {
                const double r = Uniform(2, 60);
                const double from = Uniform(0, 2 * kPi);
                const double sweep = Uniform(0.05, 1.0);
                m.entity =
                    MakeArc(a, r, OnCircle(a, r, from), OnCircle(a, r, from + sweep), kind & 1)
                        ->Clone();
                m.box = AroundCentre(a, r);
            } else if (kind < 70) {
                const double r = Uniform(0.5, 12);
                m.entity = MakeCircle(a, r)->Clone();
                m.box = AroundCentre(a, r);
            } else if (kind < 78) {
                const double ra = Uniform(1, 10), rb = Uniform(1, 10);
                m.entity = MakeOval(a, ra, rb, Uniform(0, kPi))->Clone();
                m.box = AroundCentre(a, std::max(ra, rb));
            } else if (kind < 99) {
                std::vector<tagDVT2D> v{a};
                m.box = DBox::Empty();
                m.box.Add(a);
                const int n = static_cast<int>(Uniform(2, 7));
                for (int k = 1; k < n; ++k) {
                    v.push_back({v.back().x + Uniform(-8, 8), v.back().y + Uniform(-8, 8)});
                    m.box.Add(v.back());
                }
                m.entity = MakePolyline(std::move(v), kind & 1)->Clone();
            } else {
                m.entity = MakeCline(a, {a.x + Uniform(-5, 5), a.y + 3})->Clone();
                m.everywhere = true;
            }
            out.push_back(std::move(m));
        }
        return out;
    }

    tagDVT2D Point() { return {Uniform(0, 400), Uniform(0, 300)}; }
    double Uniform(double lo, double hi)
    {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }

private:
    std::mt19937 rng_;
};

bool Near(const Made& m, tagDVT2D p, double margin)
{
    return m.everywhere || (p.x >= m.box.minX - margin && p.x <= m.box.maxX + margin &&
                            p.y >= m.box.minY - margin && p.y <= m.box.maxY + margin);
}

class SnapIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedArea_ = Options().PointMode.area;
        Options().PointMode.area = 1;
        layers.fill(1);
    }
    void TearDown() override { Options().PointMode.area = savedArea_; }

    void Fill(std::vector<Made> made)
    {
        made_ = std::move(made);
        for (const Made& m : made_)
            ASSERT_GT(big.AppendEntity(m.entity->Clone(), 0), 0);
        ASSERT_GE(big.Count(), kSnapIndexMinimum);
    }

    // The snap of a group of only the entities near p, scanned whole.
    int Reference(uint32_t mask, tagDVT2D p, tagDVT2D& snapped, double tolerance)
    {
        CKRsVtGrp small;
        for (const Made& m : made_) {
            if (Near(m, p, 4 * tolerance)) {
                EXPECT_GT(small.AppendEntity(m.entity->Clone(), 0), 0);
            }
        }
        EXPECT_LT(small.Count(), kSnapIndexMinimum);
        return SnapPoint(small, mask, p, snapped, layers.data(), 1, nullptr, tolerance);
    }

    void ExpectSameSnaps(const std::vector<tagDVT2D>& points, double tolerance)
    {
        for (uint32_t mask : {0x2Fu, 0x3Fu, kEnd, kVertex | kEnd, kIntersection, kOnElement,
                              kMidpoint, kIntersection | kOnElement}) {
            for (const tagDVT2D& p : points) {
                tagDVT2D want{}, got{};
                const int wantKind = Reference(mask, p, want, tolerance);
                const int gotKind =
                    SnapPoint(big, mask, p, got, layers.data(), 1, nullptr, tolerance);
                ASSERT_EQ(gotKind, wantKind) << "mask " << mask << " at " << p.x << ", " << p.y;
                ASSERT_EQ(got.x, want.x) << "mask " << mask << " at " << p.x << ", " << p.y;
                ASSERT_EQ(got.y, want.y) << "mask " << mask << " at " << p.x << ", " << p.y;
            }
        }
    }

    CKRsVtGrp big;
    std::vector<Made> made_;
    std::array<uint8_t, kSnapLayerTableSize> layers{};

private:
    int32_t savedArea_ = 1;
};

TEST_F(SnapIndex, ALargeDrawingSnapsAsAScanOfTheEntitiesNearTheCursor)
{
    Drawing drawing(20261214);
    Fill(drawing.Make(3000));
    // Random points, and points beside the places snaps are found: arc
    // centres far from their sweeps, end points and vertices.
    std::vector<tagDVT2D> points;
    for (int i = 0; i < 60; ++i)
        points.push_back(drawing.Point());
    for (int i = 0; i < big.Count(); i += 50) {
        tagDVT2D keys[10];
        const int n = big.At(i)->GetKeyPoints(keys);
        for (int k = 0; k < n; ++k)
            points.push_back(
                {keys[k].x + drawing.Uniform(-1, 1), keys[k].y + drawing.Uniform(-1, 1)});
    }
    ExpectSameSnaps(points, 2.0);
    ExpectSameSnaps({points.begin(), points.begin() + 30}, 0.3);
}

// The index follows the group's edits: appended, removed and moved
// entities are found where they are now.
TEST_F(SnapIndex, EditsAreSeenByTheNextSnap)
{
    Drawing drawing(7);
    // The sheet ends at (400, 300): the corner at (500, 500) is empty.
    Fill(drawing.Make(2100));
    const tagDVT2D corner{500, 500};
    tagDVT2D got{};
    EXPECT_EQ(SnapPoint(big, kEnd, corner, got, layers.data(), 1, nullptr, 2.0), 0);

    ASSERT_GT(big.AppendEntity(MakeLine({500.5, 500}, {520, 500})->Clone(), 0), 0);
    EXPECT_EQ(SnapPoint(big, kEnd, corner, got, layers.data(), 1, nullptr, 2.0), kEnd);
    EXPECT_EQ(got.x, 500.5);

    // Moved in place and told.
    CKRsVt* line = big.At(big.Count() - 1);
    line->Move(100, 0);
    big.NoteEdited();
    EXPECT_EQ(SnapPoint(big, kEnd, corner, got, layers.data(), 1, nullptr, 2.0), 0);
    EXPECT_EQ(SnapPoint(big, kEnd, {600.5, 500}, got, layers.data(), 1, nullptr, 2.0), kEnd);
    EXPECT_EQ(got.x, 600.5);

    // Removed.
    EXPECT_NE(big.RemoveAt(big.Count() - 1), nullptr);
    EXPECT_EQ(SnapPoint(big, kEnd, {600.5, 500}, got, layers.data(), 1, nullptr, 2.0), 0);
}

} // namespace
