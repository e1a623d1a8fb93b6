// The R12 output as LibreCAD draws it: one drawing of lines, arcs,
// circles, a polyline, an ellipse, an elliptic arc, a spline and a solid
// fill goes through the whole output as A2K (R2000) and as R12J
// (R12), LibreCAD prints both at scale 1 and the pages, rasterised at
// 100 dpi, carry the same ink within 0.5 mm both ways: what R12 writes as
// polylines and solids is drawn where R2000's ellipses, spline and hatch
// are.
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "dxf_render.h"
#include "dxf_settings_fixture.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"

#include <cmath>

namespace {

template <class Kind>
Kind& Append(CKRsVtGrp& root, std::unique_ptr<Kind> e)
{
    Kind& ref = *e;
    ref.layer = 1;
    ref.pen = 2;
    EXPECT_GT(root.AppendEntity(std::move(e), 1), 0);
    return ref;
}

// Sheet millimetres, y down; all within the top left of the sheet, which
// LibreCAD prints.
void Build(CKRsVtGrp& root)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = {10, 10};
    line->end = {180, 20};
    Append(root, std::move(line));
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {40, 50};
    arc->radius = 15;
    arc->start = {55, 50};
    arc->end = {40, 35};
    Append(root, std::move(arc));
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {90, 50};
    circle->radius = 12;
    Append(root, std::move(circle));
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->vertices = {{120, 35}, {170, 35}, {160, 65}, {125, 60}};
    poly->open = 0;
    Append(root, std::move(poly));
    auto oval = std::make_unique<CKRVOval>();
    oval->centre = {50, 100};
    oval->a = 30;
    oval->b = 12;
    oval->rot = 0.4;
    Append(root, std::move(oval));
    auto earc = std::make_unique<CKRVEarc>();
    earc->centre = {120, 100};
    earc->a = 25;
    earc->b = 15;
    earc->rot = 0;
    earc->start = {145, 100};
    earc->end = {120, 115};
    Append(root, std::move(earc));
    // Without weights: LibreCAD draws an R2000 spline as if it had none
    // (the R12 form of a weighted one is held to its curve in the writer's
    // tests).
    auto spline = std::make_unique<CKRVNurbs>();
    spline->degree = 3;
    spline->flags = 8;
    spline->knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    spline->controlPoints = {{20, 150}, {40, 120}, {70, 170}, {100, 130}, {130, 150}};
    Append(root, std::move(spline));
    auto fill = std::make_unique<CKRVFill>();
    auto boundary = std::make_unique<CKRVFillSub>();
    boundary->patternType = 0; // solid
    boundary->params.assign(static_cast<size_t>(FillPatternParamCount(0)), 0.0);
    boundary->vertices = {{150, 130}, {175, 130}, {175, 138}, {158, 138}, {158, 160}, {150, 160}};
    fill->boundaries.push_back(std::move(boundary));
    Append(root, std::move(fill));
}

class DxfR12Render : public DxfDefaultSettings {};

TEST_F(DxfR12Render, LibreCadDrawsR12AsItDrawsR2000)
{
    ScratchFolder folder;
    std::string why;
    const std::vector<std::string> environment = HeadlessLibreCad(folder.path(), why);
    if (environment.empty())
        GTEST_SKIP() << "librecad cannot start headless: " << why;

    Page pages[2];
    for (int r12 = 0; r12 < 2; ++r12) {
        CKRsVtGrp root;
        Build(root);
        DxfExporter out;
        out.settings.OUTTYPE = r12 ? 2 : 0;
        const std::string stem = r12 ? "r12" : "r2000";
        const auto dxf = folder / (stem + ".dxf");
        out.outputFile = std::fopen(dxf.c_str(), "wt");
        DxfOutputPath = dxf.u16string();
        ASSERT_EQ(out.WriteDrawing({}, root, 420, 297), 1);
        PrintedByLibreCad(environment, dxf, stem, pages[r12]);
        if (HasFatalFailure())
            return;
    }
    const InkComparison ink = CompareInk(pages, 2);
    const auto& inked = ink.inked;
    const auto& unmatched = ink.unmatched;
    // Some 900 mm of strokes and a fill of 376 mm²: thousands of pixels.
    EXPECT_GT(inked[0], 4000);
    EXPECT_GT(inked[1], 4000);
    EXPECT_LT(unmatched[0], 0.01) << "R2000 ink LibreCAD does not draw from the R12 file";
    EXPECT_LT(unmatched[1], 0.01) << "R12 ink LibreCAD does not draw from the R2000 file";
}

} // namespace
