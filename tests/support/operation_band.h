// What an operation's band draws: its feedback into a fresh recording
// context of the bench's view, as the view's client painting would get it.
#pragma once

#include <cstdint>
#include <vector>

#include "entities/draw/draw_context.h"
#include "operations/operate.h"
#include "platform/recording_dc.h"
#include "tests/support/operation_bench.h"

inline std::vector<DcRecord> BandOf(OperationBench& bench, VCKOperate& op,
                                    int32_t technology = Technology::RasterDisplay)
{
    DeviceCaps caps;
    caps.technology = technology;
    RecordingDC dc(caps);
    CKDrawContext ctx;
    (void)bench.View().BuildDrawContext(dc, ctx);
    ctx.dc = &dc;
    (void)op.DrawFeedback(ctx);
    return dc.records();
}
