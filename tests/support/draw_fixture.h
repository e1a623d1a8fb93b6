// A recording context prepared as the view prepares one: 1 device unit per
// millimetre unless a test changes it, the sheet at the device origin, the
// document in vector mode, option values and pen state reset.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "platform/recording_dc.h"

class DrawTest : public ::testing::Test {
protected:
    DrawTest() : dc(DeviceCaps::forPixels(1000, 1000))
    {
        ResetOptionValues();
        view.clientRect = {0, 0, 1000, 1000};
        view.visibleSheet = {0, 0, 1000, 1000};
        ctx.view = &view;
        ctx.dc = &dc;
        ctx.page = {0, 0, 1000, 1000};
        ctx.vectorMode = 1;
        ResetPenState(ctx, 0);
    }
    ~DrawTest() override { ResetOptionValues(); }

    std::vector<DcRecord> Records(DcRecord::Kind kind) const
    {
        std::vector<DcRecord> out;
        for (const auto& r : dc.records())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
    // Line records as (x0, y0, x1, y1).
    std::vector<std::array<int32_t, 4>> Lines() const
    {
        std::vector<std::array<int32_t, 4>> out;
        for (const auto& r : Records(DcRecord::Kind::Line))
            out.push_back({r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y});
        return out;
    }

    RecordingDC dc;
    DrawView view;
    CKDrawContext ctx;
};
