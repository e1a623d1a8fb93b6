// The analyser on hand-made chains, against classes, break marks and ramp
// marks worked out by hand from the rules (widths in tenths of a pixel,
// rounded width (w + 5) / 10, chamfer steps 10 and 14).

#include "cr2vlib/vr_analyze.h"
#include "cr2vlib/vr_raster_status.h"
#include "frame_model.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct VrAnalyzeTest : VrTest {
    vrRecogParam* param = nullptr;
    void SetUp() override
    {
        VrTest::SetUp();
        param = vrCreateVrRecogParam(1); // maxLineWidth 32, smallObjectSize 32
        ASSERT_NE(param, nullptr);
    }
    void TearDown() override
    {
        vrFreeVrRecogParam(param);
        VrTest::TearDown();
    }
};

template <class T>
T* zeroed()
{
    auto* p = static_cast<T*>(OGMMPoolCalloc(1, sizeof(T)));
    EXPECT_NE(p, nullptr);
    return p;
}

VrAnalysedObject* objectOfSize(int32_t w, int32_t h)
{
    auto* object = zeroed<VrAnalysedObject>();
    object->xmax = uint16_t(w);
    object->ymax = uint16_t(h);
    return object;
}

VrTraceNode* node(int16_t width, uint16_t links)
{
    auto* n = zeroed<VrTraceNode>();
    n->width = width;
    n->linkCount = links; // the analyser reads only the count
    return n;
}

// A chain from its steps (code, width); entry 0 is the start marker with
// the start node's width, the last step arrives at the end node.
VrTraceChain* addChain(VrAnalysedObject* object, VrTraceNode* start, VrTraceNode* end,
                       const std::vector<std::pair<int16_t, int16_t>>& steps)
{
    auto* chain = zeroed<VrTraceChain>();
    chain->start = start;
    chain->end = end;
    chain->next = object->chains;
    if (object->chains)
        object->chains->prev = chain;
    object->chains = chain;
    std::vector<VrCodeEntry> list{{-1, start->width}};
    for (auto [code, width] : steps) {
        list.push_back({code, width});
        ++chain->steps;
        chain->axisSteps += code % 2 == 0;
    }
    VrCodeBlock* block = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i % VR_CODE_BLOCK_ENTRIES == 0) {
            auto* b = zeroed<VrCodeBlock>();
            b->prev = block;
            if (block)
                block->next = b;
            else
                chain->first = b;
            block = b;
        }
        block->entries[i % VR_CODE_BLOCK_ENTRIES] = list[i];
    }
    return chain;
}

std::vector<VrCodeEntry*> entries(VrTraceChain* chain)
{
    std::vector<VrCodeEntry*> out;
    for (VrCodeBlock* block = chain->first; block; block = block->next)
        for (int32_t i = 0; i < VR_CODE_BLOCK_ENTRIES && block->entries[i].width; ++i)
            out.push_back(&block->entries[i]);
    return out;
}

std::set<size_t> breakMarks(VrTraceChain* chain)
{
    std::set<size_t> out;
    const auto list = entries(chain);
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i]->code < 0)
            out.insert(i);
    return out;
}

std::set<size_t> rampMarks(VrTraceChain* chain)
{
    std::set<size_t> out;
    const auto list = entries(chain);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->width < 0)
            out.insert(i);
    return out;
}

std::vector<std::pair<int16_t, int16_t>> run(int32_t count, int16_t code, int16_t width)
{
    return std::vector<std::pair<int16_t, int16_t>>(size_t(count), {code, width});
}

std::vector<std::pair<int16_t, int16_t>>
operator+(std::vector<std::pair<int16_t, int16_t>> a,
          const std::vector<std::pair<int16_t, int16_t>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(VrAnalyzeTest, SmallAndMiddleObjectsAreClassedByNodeWidths)
{
    const struct {
        int32_t size;
        int16_t startWidth, endWidth;
        int32_t chainClass;
    } table[] = {
        {20, 30, 60, VR_CHAIN_THIN_FIRST}, // under smallObjectSize: always thin
        {20, 300, 300, VR_CHAIN_THIN_FIRST},
        {40, 30, 60, VR_CHAIN_THICK}, // 60 is not below 10 x 5 steps
        {40, 30, 40, VR_CHAIN_THIN_FIRST},
        {40, 50, 40, VR_CHAIN_THICK},
    };
    for (const auto& c : table) {
        VrAnalysedObject* object = objectOfSize(c.size, c.size);
        VrTraceChain* chain = addChain(object, node(c.startWidth, 1), node(c.endWidth, 1),
                                       run(4, 0, 30) + run(1, 0, c.endWidth));
        chain->type = 0x0abc; // the low twelve bits are kept
        ASSERT_EQ(VrAnalyzer(object, param), object);
        EXPECT_EQ(vrChainClass(chain), c.chainClass) << c.size << " " << c.startWidth;
        EXPECT_EQ(chain->type & 0x0fff, 0x0abc);
        EXPECT_TRUE(breakMarks(chain).empty());
        EXPECT_TRUE(rampMarks(chain).empty());
    }
}

// Chains in a large object, each with its hand-worked classes and marks.
TEST_F(VrAnalyzeTest, LargeObjectChains)
{
    const struct {
        const char* name;
        int16_t startWidth;
        uint16_t startLinks;
        int16_t endWidth;
        uint16_t endLinks;
        std::vector<std::pair<int16_t, int16_t>> steps;
        int32_t chainClass;
        std::set<size_t> breaks, ramps;
    } table[] = {
        {"constant thin line", 10, 1, 10, 1, run(40, 0, 10), VR_CHAIN_THIN_FIRST, {}, {}},
        {"too short for its ends", 100, 1, 100, 1, run(14, 0, 10), VR_CHAIN_THICK, {}, {}},
        {"mode above half the line width", 200, 1, 200, 1, run(50, 0, 200), VR_CHAIN_THICK, {}, {}},
        {"too few samples of the mode",
         10,
         1,
         20,
         1,
         run(2, 0, 10) + run(3, 0, 60) + run(3, 0, 90) + run(1, 0, 20),
         VR_CHAIN_THICK,
         {},
         {}},
        // Stretch 0..20 closed by entry 21, whose code 0 sends the mark to
        // entry 20; the ramp after it runs 20 tenths: entries 21 and 22.
        {"line into a blob",
         20,
         1,
         110,
         1,
         run(20, 0, 20) +
             std::vector<std::pair<int16_t, int16_t>>{
                 {0, 40}, {0, 70}, {0, 100}, {0, 120}, {0, 110}},
         VR_CHAIN_THIN_FIRST,
         {20},
         {20, 21, 22}},
        // The same diagonally: the closing entry takes the mark; 14 per step.
        {"diagonal line into a blob",
         20,
         1,
         110,
         1,
         run(20, 1, 20) +
             std::vector<std::pair<int16_t, int16_t>>{
                 {1, 40}, {1, 70}, {1, 100}, {1, 120}, {1, 110}},
         VR_CHAIN_THIN_FIRST,
         {21},
         {21, 22}},
        // Thick start (30) then a thin line: a stretch from entry 2, so the
        // chain starts thick with a break there; the ramp before it stops
        // at the thick part's widest sample.
        {"thick start, free end",
         50,
         1,
         10,
         1,
         run(1, 0, 30) + run(29, 0, 10),
         VR_CHAIN_THICK_FIRST,
         {2},
         {}},
        // At a junction of width 50 the mark within 36 tenths (entry 2) is
        // cleared and one goes on entry 3, the last within reach.
        {"thick start at a junction",
         50,
         3,
         10,
         1,
         run(1, 0, 30) + run(29, 0, 10),
         VR_CHAIN_THICK_FIRST,
         {3},
         {2}},
        // Ending at a junction of width 50: the mark on entry 29 (the
        // stretch's last, as the closing entry has code 0) is cleared, the
        // chain ends thick from entry 27, ramped over 27 and 28.
        {"thin line into a junction",
         10,
         1,
         50,
         3,
         run(29, 0, 10) + run(1, 0, 50),
         VR_CHAIN_THIN_FIRST,
         {27},
         {27, 28}},
    };
    for (const auto& c : table) {
        VrAnalysedObject* object = objectOfSize(200, 60);
        VrTraceChain* chain = addChain(object, node(c.startWidth, c.startLinks),
                                       node(c.endWidth, c.endLinks), c.steps);
        ASSERT_EQ(VrAnalyzer(object, param), object);
        EXPECT_EQ(vrChainClass(chain), c.chainClass) << c.name;
        EXPECT_EQ(breakMarks(chain), c.breaks) << c.name;
        EXPECT_EQ(rampMarks(chain), c.ramps) << c.name;
        // Codes and widths are unchanged but for the marks.
        const auto list = entries(chain);
        ASSERT_EQ(list.size(), c.steps.size() + 1) << c.name;
        for (size_t i = 1; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->code & 0x7fff, c.steps[i - 1].first) << c.name << " " << i;
            EXPECT_EQ(list[i]->width & 0x7fff, c.steps[i - 1].second) << c.name << " " << i;
        }
    }
}

TEST_F(VrAnalyzeTest, RampHelpersOnOneBlock)
{
    // Thick part (widths up to 60) before a break at entry 6, thin after.
    VrAnalysedObject* object = objectOfSize(100, 100);
    VrTraceChain* chain =
        addChain(object, node(40, 1), node(10, 1),
                 {{0, 60}, {0, 50}, {0, 40}, {0, 30}, {1, 20}, {0, 20}, {0, 10}, {0, 10}});
    chain->first->entries[6].code = int16_t(chain->first->entries[6].code | 0x8000);
    // From the break back: M = 60; entry 5 is ramped after entry 6's own
    // step (10), entry 4 is not after entry 5's diagonal one (24 > a = 20).
    EXPECT_EQ(vrRampBeforeBreak(chain->first, 6), 60);
    EXPECT_EQ(rampMarks(chain), (std::set<size_t>{5}));
}

TEST_F(VrAnalyzeTest, HistogramFailureIsReported)
{
    VrAnalysedObject* object = objectOfSize(200, 60);
    (void)addChain(object, node(10, 1), node(10, 1), run(40, 0, 10));
    // Start a fresh block and use it up but for a rest too small for the
    // histogram.
    const uint32_t blocks = OGMMBlockCount();
    while (OGMMBlockCount() == blocks)
        (void)OGMMPoolAlloc(16);                      // filler
    (void)OGMMPoolAlloc(OGMM_BLOCK_SIZE - 32 - 1024); // filler
    vrStageClear();
    heapFailEveryAllocationFrom(1);
    const int status = trapped([&] { (void)VrAnalyzer(object, param); });
    heapFailNthAllocation(0);
    EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
    EXPECT_STREQ(vrStageLastMessage(), "VrAnalyzer - Insufficient memory");
    EXPECT_NE(logText().find("VrAnalyzer - Insufficient memory"), std::string::npos);
}

} // namespace
