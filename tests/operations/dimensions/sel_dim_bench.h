// The dimension selection's test bench: a layered document (the file
// writer needs a layer table) selecting objects, with the dimension
// operations' factory, snapping and the survey grid off.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "entities/dimensions/dim_radial.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_sel_dim.h"
#include "operations/select/op_sel_obj.h"
#include "resources/command_ids.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/scratch_folder.h"

class SelDimBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = std::make_unique<LayeredBench>(MakeSelObj(0));
        bench = scene->bench.get();
        Options().PointMode.on = 0;
        // A repaint with the survey grid on marks it shown in the file.
        Options().General.surveyMode = 0;
        bench->Manager().UseFactoryTable(DimensionFactoryTable());
        Doc().vectorMode = 1;
    }
    void TearDown() override
    {
        bench = nullptr;
        scene.reset();
    }
    CFsDoc& Doc() { return bench->Document(); }
    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    int32_t Add(std::unique_ptr<CKRsVt> e)
    {
        const int32_t count = Root().AppendEntity(std::move(e), 1);
        EXPECT_GT(count, 0);
        Root().At(count - 1)->GetExtent(nullptr, &Root());
        return count - 1;
    }
    // Selects the indices and starts the operation as the document's
    // switch to it would.
    VCKOpSelDim* Start(std::initializer_list<int32_t> selected)
    {
        for (int32_t i : selected)
            EXPECT_EQ(Doc().SelectEntity(i), 1);
        EXPECT_EQ(bench->Install(MakeSelDim(CMD_SELECT_DIMENSIONS), CMD_SELECT_DIMENSIONS), 1);
        return static_cast<VCKOpSelDim*>(bench->Manager().MainOperation());
    }
    template <class Kind>
    Kind& DimAt(int32_t i)
    {
        return static_cast<Kind&>(*Root().At(i));
    }

    std::unique_ptr<LayeredBench> scene;
    OperationBench* bench = nullptr;
    ScratchFolder scratch;
};

// A radius dimension of the circle about (100, y) with radius 20 and an
// overshoot of `overshoot`.
inline std::unique_ptr<CKRVDimr> MakeRadius(double y, double overshoot = 2)
{
    auto d = std::make_unique<CKRVDimr>();
    d->m_nDimStyle = 10;
    d->m_nTerm1 = 1;
    d->m_dTermSize = 3;
    d->m_dLineExt = 6;
    d->m_dGap = 1;
    d->m_dOverrun = overshoot;
    d->m_dHeight = 3;
    d->m_nDecimals = 1;
    d->m_ptCentre = {100, y};
    d->m_ptOnCircle = {120, y};
    d->m_ptAnchor = d->m_ptText = {112, y};
    d->m_ptArcExtStart = d->m_ptOnCircle;
    d->m_vLeaderDir = {1, 0};
    return d;
}
