// Warp: the interpreter's REDIT_WARP against naive per-pixel models, and
// the image layer's warp through the work files.
//
// Sizes are powers of two and control points whole pixels, so that the
// normalised coordinates and the triangle maps are exact binary fractions
// and the models can demand exact pixels.
#include "tests/raster/edit/img_layer_support.h"

#include <random>

namespace {

constexpr uint32_t W = 128, H = 64;

int warp(std::vector<gPoint> from, std::vector<gPoint> to, int32_t mode)
{
    reditWarp h{mode, int32_t(from.size()), from.data(), to.data()};
    return RasterEdit(REDIT_WARP, &h);
}

// The four fan triangles around one control point P moved to D, with the
// image corners fixed: inside triangle (V1, V2, P) a point p goes to
// p + λ·(D − P), λ its barycentric weight of P.
BitModel fanModel(const BitModel& m, gPoint P, gPoint D)
{
    const gPoint corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const gPoint p0{P.x / W, P.y / H}, d0{D.x / W, D.y / H};
    BitModel r(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            if (!m.at(x, y))
                continue;
            const gPoint p{double(x) / W, double(y) / H};
            for (int k = 0; k < 4; ++k) {
                const gPoint a = corners[k], b = corners[(k + 1) % 4];
                const auto cross = [](gPoint o, gPoint u, gPoint v) {
                    return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
                };
                const double whole = cross(a, b, p0);
                const double la = cross(b, p0, p) / whole, lb = cross(p0, a, p) / whole,
                             lp = cross(a, b, p) / whole;
                if (la < 0 || lb < 0 || lp < 0)
                    continue;
                const double u = (p.x + lp * (d0.x - p0.x)) * W;
                const double w = (p.y + lp * (d0.y - p0.y)) * H;
                r.at(std::min(uint32_t(u), W - 1), std::min(uint32_t(w), H - 1)) = 1;
                break;
            }
        }
    return r;
}

// Content well inside the quadrilateral of `quad`.
BitModel inner()
{
    BitModel m(H, W);
    fillRect(m, 40, 20, 55, 30);
    for (uint32_t x = 40; x < 88; ++x)
        m.at(x, 40 - (x - 40) / 4) = 1;
    m.at(70, 24) = 1;
    return m;
}

// No three of these and the image corners in a line, so that the
// triangulation is unique: two triangles cover the quadrilateral.
const std::vector<gPoint> quad = {{30, 14}, {98, 18}, {94, 50}, {34, 46}};

std::vector<gPoint> moved(std::vector<gPoint> v, double dx, double dy)
{
    for (gPoint& p : v) {
        p.x += dx;
        p.y += dy;
    }
    return v;
}

} // namespace

using Warp = ReditEditTest;

TEST_F(Warp, IdentityLeavesThePicture)
{
    std::mt19937 rng(11);
    const BitModel m = randomModel(H, W, rng);
    for (int mode : {1, 2})
        for (const auto& points : {std::vector<gPoint>{{64, 32}}, quad,
                                   std::vector<gPoint>{{10, 50}, {100, 5}, {64, 32}, {3, 3}}}) {
            start(W, H);
            paint(m);
            ASSERT_EQ(warp(points, points, mode), REDIT_OK);
            EXPECT_EQ(current(), m);
            EXPECT_EQ(selection(), m) << "the selection holds the picture before the warp";
        }
}

// Control points moved together: what lies among them moves exactly.
TEST_F(Warp, TranslationShiftsThePictureExactly)
{
    const BitModel m = inner();
    for (int mode : {1, 2})
        for (auto [dx, dy] : {std::pair{4, 2}, std::pair{-6, 3}}) {
            start(W, H);
            paint(m);
            ASSERT_EQ(warp(quad, moved(quad, dx, dy), mode), REDIT_OK);
            EXPECT_EQ(current(), shifted(m, dx, dy));
        }
}

// One control point: the four fan triangles, each with its own affine map,
// against the per-pixel model.
TEST_F(Warp, FanMatchesThePerPixelModel)
{
    std::mt19937 rng(3);
    const BitModel m = randomModel(H, W, rng);
    for (auto [P, D] :
         {std::pair{gPoint{64, 32}, gPoint{80, 40}}, std::pair{gPoint{64, 32}, gPoint{48, 24}},
          std::pair{gPoint{32, 16}, gPoint{96, 48}}}) {
        start(W, H);
        paint(m);
        ASSERT_EQ(warp({P}, {D}, 2), REDIT_OK);
        EXPECT_EQ(current(), fanModel(m, P, D));
    }
}

// Hole filling adds only pixels whose source is black, and fills holes
// that forward mapping leaves where the map enlarges.
TEST_F(Warp, FillingAddsToTheForwardPicture)
{
    BitModel m(H, W);
    fillRect(m, 36, 18, 60, 30);
    start(W, H);
    paint(m);
    ASSERT_EQ(warp({{64, 32}}, {{80, 40}}, 2), REDIT_OK);
    const BitModel forward = current();
    start(W, H);
    paint(m);
    ASSERT_EQ(warp({{64, 32}}, {{80, 40}}, 1), REDIT_OK);
    const BitModel filled = current();
    EXPECT_EQ(andNotModels(forward, filled), BitModel(H, W)) << "nothing is lost";
    EXPECT_GT(blackCount(filled), blackCount(forward)) << "holes are filled";
}

TEST_F(Warp, RefusalsAndIgnoredPoints)
{
    std::mt19937 rng(8);
    const BitModel m = randomModel(H, W, rng);
    start(W, H);
    paint(m);
    EXPECT_EQ(warp({}, {}, 1), REDIT_OK);
    EXPECT_EQ(current(), m);
    EXPECT_EQ(warp({{-5, 10}}, {{20, 10}}, 1), REDIT_E_BAD_SIZE) << "control point 0 outside";
    EXPECT_EQ(current(), m);
    EXPECT_EQ(warp({{64, 32}}, {{70, 32}}, 7), REDIT_OK) << "an unknown mode does nothing";
    EXPECT_EQ(current(), m);

    // A further point outside the image is not used.
    ASSERT_EQ(warp({{64, 32}, {200, 10}}, {{80, 40}, {0, 0}}, 2), REDIT_OK);
    EXPECT_EQ(current(), fanModel(m, {64, 32}, {80, 40}));

    reditState().released = false;
    ASSERT_EQ(RasterEdit(REDIT_CLOSE, nullptr), REDIT_OK);
    EXPECT_EQ(warp({{64, 32}}, {{64, 32}}, 1), REDIT_E_NO_IMAGE);
}

// A pixel mapped beyond the right edge lands in the last column.
TEST_F(Warp, MappedBeyondTheEdgeLandsOnIt)
{
    BitModel m(H, W);
    m.at(120, 32) = 1;
    start(W, H);
    paint(m);
    // The left triangle stretches x by 140 / 124: 120 goes to 135.
    ASSERT_EQ(warp({{124, 32}}, {{140, 32}}, 2), REDIT_OK);
    BitModel expected(H, W);
    expected.at(W - 1, 32) = 1;
    EXPECT_EQ(current(), expected);
}

using ImgWarp = ImgLayerTest;

// The layer's warp of its whole image: the translated picture floats over
// an empty rest, in a new engine layer; the old one is freed.
TEST_F(ImgWarp, LayerWarpReplacesTheImage)
{
    const BitModel m = inner();
    CKImgLayer layer;
    loadModel(layer, m);
    const int32_t before = layer.engineLayer;
    ASSERT_EQ(layer.SelectWholeImage(0, 0), 1);
    ASSERT_EQ(layer.WarpImage(quad.data(), moved(quad, 4, 2).data(), 4), 1);
    EXPECT_NE(layer.engineLayer, before);
    EXPECT_EQ(imagesHeld(), 1) << "the old image and the scratch layer are freed";
    EXPECT_EQ(currentRasterLayerNumber, layer.engineLayer);
    EXPECT_EQ(whole(layer), shifted(m, 4, 2));
    EXPECT_EQ(layer.hasSelection, 1);
    EXPECT_EQ(layer.blank, 0);
}

// A warp that is refused or runs out of memory keeps the layer's raster.
TEST_F(ImgWarp, FailedWarpKeepsTheRaster)
{
    const BitModel m = inner();
    {
        CKImgLayer layer;
        loadModel(layer, m);
        const int32_t before = layer.engineLayer;
        ASSERT_EQ(layer.SelectWholeImage(0, 0), 1);
        EXPECT_EQ(layer.WarpImage(nullptr, nullptr, 0), 1) << "no points: nothing to do";
        EXPECT_EQ(layer.engineLayer, before);
        const gPoint outside{-3, 10}, target{5, 10};
        EXPECT_EQ(layer.WarpImage(&outside, &target, 1), 0);
        EXPECT_EQ(layer.engineLayer, before);
        EXPECT_EQ(imagesHeld(), 1);
        EXPECT_EQ(whole(layer), m);
    }
    const std::vector<gPoint> to = moved(quad, 4, 2);
    bool failed = false, succeeded = false;
    // Each allocation of the warp in turn fails.
    for (long n = 1; n < 80; ++n) {
        SCOPED_TRACE(n);
        CKImgLayer layer;
        loadModel(layer, m);
        ASSERT_EQ(layer.SelectWholeImage(0, 0), 1);
        heapFailNthAllocation(n);
        const int result = layer.WarpImage(quad.data(), to.data(), 4);
        heapFailNthAllocation(0);
        reditState().released = false; // an engine out of memory releases itself
        if (result) {
            succeeded = true;
            EXPECT_EQ(whole(layer), shifted(m, 4, 2));
        } else {
            failed = true;
            EXPECT_EQ(imagesHeld(), 1);
            EXPECT_EQ(whole(layer), m) << "the raster before the warp";
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(succeeded);
}
