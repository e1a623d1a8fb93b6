// Analysed objects made by hand for the vectorizers: real tracer nodes and
// chains given as direction codes with their widths, in a fresh analysed
// object of 201 x 201 pixels, and questions on the object record made.
#pragma once

#include "cr2vlib/vr_analyze.h"
#include "cr2vlib/vr_param.h"
#include "cr2vlib/vr_trace.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

using Steps = std::vector<std::pair<int16_t, int16_t>>; // code, width

// Tests build the object bottom up: node() first, then chain(), which needs both end nodes. Both
// push at the head of the object's lists, so the newest entry comes first. The records come zeroed
// from the pool and are not freed one by one here.
struct VrChainTest : VrTest {
    vrRecogParam* param = nullptr;
    VrAnalysedObject* object = nullptr;
    void SetUp() override
    {
        VrTest::SetUp();
        param = vrCreateVrRecogParam(mode());
        ASSERT_NE(param, nullptr);
        param->smallObjectSize = 0;
        object = static_cast<VrAnalysedObject*>(OGMMPoolCalloc(1, sizeof(VrAnalysedObject)));
        ASSERT_NE(object, nullptr);
        object->xmax = object->ymax = 200;
    }
    void TearDown() override
    {
        vrFreeVrRecogParam(param);
        VrTest::TearDown();
    }

    VrTraceNode* node(int32_t x, int32_t y, int16_t width)
    {
        // EXPECT_NE is used because ASSERT_NE returns without a value, which a function returning
        // a pointer can't do.
        auto* n = static_cast<VrTraceNode*>(OGMMPoolCalloc(1, sizeof(VrTraceNode)));
        EXPECT_NE(n, nullptr);
        n->x = x;
        n->y = y;
        n->width = width;
        n->next = object->nodes;
        if (object->nodes)
            object->nodes->prev = n;
        object->nodes = n;
        return n;
    }

    VrTraceChain* chain(int chainClass, VrTraceNode* start, VrTraceNode* end, const Steps& steps)
    {
        auto* c = static_cast<VrTraceChain*>(OGMMPoolCalloc(1, sizeof(VrTraceChain)));
        EXPECT_NE(c, nullptr);
        // The class goes into the top four bits, so class 3 gives 0x3000.
        c->type = uint16_t(chainClass << 12);
        c->start = start;
        c->end = end;
        c->next = object->chains;
        if (object->chains)
            object->chains->prev = c;
        object->chains = c;
        // The list opens with an entry of code -1 that carries the start node's width, so n steps
        // make n + 1 entries and even a chain without steps gets a first block.
        std::vector<VrCodeEntry> list{{-1, start->width}};
        for (auto [code, width] : steps)
            list.push_back({code, width});
        VrCodeBlock* block = nullptr;
        for (size_t i = 0; i < list.size(); ++i) {
            // A new block is linked on at index 0 and at each multiple of the block size; the
            // entries left over in the last block stay zero.
            if (i % VR_CODE_BLOCK_ENTRIES == 0) {
                auto* b = static_cast<VrCodeBlock*>(OGMMPoolCalloc(1, sizeof(VrCodeBlock)));
                b->prev = block;
                if (block)
                    block->next = b;
                else
                    c->first = b;
                block = b;
            }
            block->entries[i % VR_CODE_BLOCK_ENTRIES] = list[i];
        }
        // For a loop start and end are the same node, which then gets the chain added twice.
        vrNodeAddLink(start, c);
        vrNodeAddLink(end, c);
        return c;
    }

    // The recognition parameters' mode: 1 drawing, 2 contour.
    virtual int mode() const { return 1; }
};

inline Steps repeat(int32_t count, int16_t code, int16_t width)
{
    // The count must not be negative, as the cast to size_t would turn it into a huge length.
    return Steps(size_t(count), {code, width});
}

inline Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<V_record*> list(V_record* object, int type)
{
    std::vector<V_record*> out;
    for (V_record* r = object->object.lists[type]; r; r = r->next)
        out.push_back(r);
    return out;
}

inline int count(V_record* object, int type)
{
    return int(list(object, type).size());
}

// Every link's junctions name it back, and every junction's references
// name it.
inline void expectTopologyBothWays(V_record* object)
{
    for (int type : {V_LINE, V_FLAT_ARC, V_ARC, V_CIRCLE, V_CURVE})
        for (V_record* r : list(object, type))
            for (V_record* j : {r->link.startJunction, r->link.endJunction}) {
                // A failed assertion leaves only this helper; the calling test runs on.
                ASSERT_NE(j, nullptr);
                bool found = false;
                for (int i = 0; i < V_Topo_ref_count(j); ++i)
                    found |= V_Get_topo_ref(j, i) == r;
                EXPECT_TRUE(found) << "type " << type;
            }
    for (int type : {V_BLOB, V_NODE})
        for (V_record* j : list(object, type))
            for (int i = 0; i < V_Topo_ref_count(j); ++i) {
                V_record* r = V_Get_topo_ref(j, i);
                ASSERT_NE(r, nullptr);
                EXPECT_TRUE(r->link.startJunction == j || r->link.endJunction == j);
            }
}

// A digital circle traced as one loop from and to one node.
inline Steps circleSteps(int32_t radius, std::vector<std::pair<int32_t, int32_t>>* pixels)
{
    // Rounded points around the origin, repeats dropped, running from (radius, 0) back to it, so
    // there is one more pixel than steps. Samples lie 2 * pi * radius / 4000 apart, which must
    // stay below one pixel (radius up to about 630) for neighbours to differ by at most 1 in x and
    // y.
    std::vector<std::pair<int32_t, int32_t>> p;
    const int32_t n = 4000;
    for (int32_t i = 0; i <= n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        const std::pair<int32_t, int32_t> q{int32_t(std::lround(radius * std::cos(t))),
                                            int32_t(std::lround(radius * std::sin(t)))};
        if (p.empty() || q != p.back())
            p.push_back(q);
    }
    Steps steps;
    for (size_t i = 1; i < p.size(); ++i) {
        const int32_t dx = p[i].first - p[i - 1].first, dy = p[i].second - p[i - 1].second;
        // Indexed by dx + 1 and dy + 1: code 0 is +x, 2 is +y, 4 is -x, 6 is -y. From (10, 0) to
        // (10, 1) it reads codes[1][2], which is 2. The -1 in the middle is not reached, because
        // equal neighbours were dropped.
        static const int16_t codes[3][3] = {{5, 4, 3}, {6, -1, 2}, {7, 0, 1}};
        steps.push_back({codes[dx + 1][dy + 1], 20});
    }
    *pixels = p;
    return steps;
}
