// The vectorizer's measuring sheet: its shapes score perfectly against
// themselves, shapes off by more than the tolerance do not match, a split
// line is found whole or in both parts, text boxes are not scored, and the
// sheet draws with ink where the shapes are.
#include "tests/support/r2v_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(R2vTruth, TheTruthScoresPerfectlyAgainstItself)
{
    const R2vTruth t = MakeTruthSheet();
    ASSERT_GT(t.shapes.size(), 60u);
    const R2vScore score = ScoreVectors(t, t.shapes);
    EXPECT_EQ(score.matched, score.truth);
    EXPECT_EQ(score.spurious, 0);
    EXPECT_DOUBLE_EQ(score.Recall(), 1);
}

// Tolerances: 0.25 mm for ends and centres, 1 % for radii; reversed ends
// still match; each truth shape takes one found shape.
TEST(R2vTruth, MatchingTolerances)
{
    R2vTruth t;
    t.shapes = {r2v_truth_detail::line({10, 10}, {30, 10}, 2),
                r2v_truth_detail::circle({50, 50}, 10, 2),
                r2v_truth_detail::arc({80, 50}, 10, 0, 1.5, 2)};
    struct Case {
        const char* name;
        R2vShape found;
        bool matches;
    };
    R2vShape lineFar = t.shapes[0];
    lineFar.b.x += 0.26;
    R2vShape lineNear = t.shapes[0];
    lineNear.a.y += 0.24;
    std::swap(lineNear.a, lineNear.b);
    R2vShape circleBig = t.shapes[1];
    circleBig.radius *= 1.011;
    R2vShape circleNear = t.shapes[1];
    circleNear.radius *= 1.009;
    circleNear.centre.x += 0.2;
    R2vShape arcAsCircle = t.shapes[1];
    arcAsCircle.centre = t.shapes[2].centre;
    const Case cases[] = {
        {"line off by 0.26 mm", lineFar, false},
        {"line within, reversed", lineNear, true},
        {"radius off by 1.1 %", circleBig, false},
        {"radius within 1 %", circleNear, true},
        {"a circle does not match an arc", arcAsCircle, false},
    };
    for (const Case& c : cases) {
        const R2vScore score = ScoreVectors(t, {c.found});
        EXPECT_EQ(score.matched, c.matches ? 1 : 0) << c.name;
        EXPECT_EQ(score.spurious, c.matches ? 0 : 1) << c.name;
    }
    const R2vScore twice = ScoreVectors(t, {t.shapes[0], t.shapes[0]});
    EXPECT_EQ(twice.matched, 1);
    EXPECT_EQ(twice.spurious, 1) << "a duplicate is spurious";
}

// A line cut where another crosses it is found whole or as both parts;
// one part alone finds nothing and is spurious.
TEST(R2vTruth, ASplitLineIsFoundWholeOrInBothParts)
{
    using r2v_truth_detail::line;
    R2vTruth t;
    t.shapes = {r2v_truth_detail::splitAt(line({10, 10}, {30, 10}, 2), {22, 10})};
    struct Case {
        const char* name;
        std::vector<R2vShape> found;
        int matched, spurious;
    };
    const Case cases[] = {
        {"whole", {line({10, 10}, {30, 10}, 2)}, 1, 0},
        {"both parts", {line({30, 10}, {22, 10}, 2), line({10, 10}, {22, 10}, 2)}, 1, 0},
        {"one part", {line({10, 10}, {22, 10}, 2)}, 0, 1},
        {"cut elsewhere", {line({10, 10}, {20, 10}, 2), line({20, 10}, {30, 10}, 2)}, 0, 2},
    };
    for (const Case& c : cases) {
        const R2vScore score = ScoreVectors(t, c.found);
        EXPECT_EQ(score.matched, c.matched) << c.name;
        EXPECT_EQ(score.spurious, c.spurious) << c.name;
    }
}

TEST(R2vTruth, TextBoxesAreNotScored)
{
    R2vTruth t;
    t.ignore = {{0, 0, 10, 10}};
    const R2vScore score = ScoreVectors(
        t, {r2v_truth_detail::line({1, 1}, {4, 1}, 1), r2v_truth_detail::line({1, 1}, {14, 1}, 1)});
    EXPECT_EQ(score.found, 1);
    EXPECT_EQ(score.spurious, 1);
}

// Ink lies under every shape's middle and nowhere near an empty cell
// corner; noise adds ink elsewhere.
TEST(R2vTruth, TheSheetIsDrawnWhereTheShapesAre)
{
    const R2vTruth t = MakeTruthSheet(200);
    TPicture* clean = DrawTruth(t);
    ASSERT_NE(clean, nullptr);
    const double s = t.PxPerMm();
    const auto ink = [&](TPicture* p, double x, double y) {
        const gPoint at{std::floor(x * s), std::floor(y * s)};
        return rastPixelIsBlack(p, &at) == 1;
    };
    // Thin strokes may pass a pixel beside the exact point.
    const auto inkNear = [&](TPicture* p, double x, double y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(p, x + dx / s, y + dy / s))
                    return true;
        return false;
    };
    for (const R2vShape& shape : t.shapes) {
        if (shape.kind == R2vShape::Line && !shape.dashed) {
            EXPECT_TRUE(inkNear(clean, (shape.a.x + shape.b.x) / 2, (shape.a.y + shape.b.y) / 2));
        } else if (shape.kind == R2vShape::Circle) {
            EXPECT_TRUE(inkNear(clean, shape.centre.x + shape.radius, shape.centre.y));
        }
    }
    EXPECT_FALSE(ink(clean, 0.5, 0.5));

    TPicture* noisy = DrawTruth(t, {40, 0.2, 7});
    ASSERT_NE(noisy, nullptr);
    int added = 0;
    for (double y = 0.1; y < t.heightMm; y += 0.13)
        for (double x = 0.1; x < t.widthMm; x += 0.13)
            added += ink(noisy, x, y) && !ink(clean, x, y);
    EXPECT_GT(added, 100) << "speckle and bumps add ink";
    rastFreeImage(noisy);
    rastFreeImage(clean);
}
