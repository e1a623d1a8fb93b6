// Hand-built contour-mode databases: the drawing-mode fixture's junctions
// and lines under contour parameters, and curves whose point chains and
// tangent lines are made as the contour vectorizer makes them.
#pragma once

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_map_deseg.h"
#include "cr2vlib/vr_map_links.h"
#include "cr2vlib/vr_map_polyline.h"
#include "raster/picture/toolbox_memory.h"
#include "vr_deseg_fixture.h"

#include <vector>

// Adds curves and width-class control to the drawing-mode builders. A test builds junctions first,
// then hands them to `curve`, which makes the point chain and both tangent lines before listing
// and attaching the record; `ringOf` reads back what the composition made of them.
struct VrMapTest : VrDesegTest {
    void SetUp() override
    {
        VrDesegTest::SetUp();
        param = vrCreateVrRecogParam(2);
        // 255 ends the table, so this one holds no class and chains are not cut by width until a
        // test loads some.
        const uint8_t none[] = {255};
        vrLoadWidthClasses(none);
    }

    // A tangent line of a curve, from `p` to `q` with their pixels.
    V_record* tangent(V_record* curve, V_record* junction, VrPoint p, VrPoint q)
    {
        // Never listed or attached to the junction: the tangent is reached only through its curve,
        // which also fills the start junction slot. The curve's width must already be set, as it
        // is copied here.
        V_record* t = V_Create_record(V_LINE);
        t->link.regres = V_Create_regres();
        const auto pixels = segmentPixels(p, q);
        for (VrPoint x : pixels)
            V_Add_point_regres(t->link.regres, static_cast<uint16_t>(x.x),
                               static_cast<uint16_t>(x.y));
        t->link.startJunction = curve;
        t->link.endJunction = junction;
        V_Set_start(t, p.x, p.y);
        V_Set_end(t, q.x, q.y);
        t->width = curve->width;
        t->weight = static_cast<uint16_t>(pixels.size());
        V_fit_result fit{};
        (void)V_Line_fit_regres(t->link.regres, 0, &fit);
        t->link.centreX = fit.centreX;
        t->link.centreY = fit.centreY;
        t->link.dirX = fit.dirX;
        t->link.dirY = fit.dirY;
        return t;
    }

    // A curve through `vertices` from junction a to junction b.
    V_record* curve(V_record* a, V_record* b, const std::vector<VrPoint>& vertices,
                    uint16_t width = 20)
    {
        V_record* c = V_Create_record(V_CURVE);
        c->width = width;
        c->curve.startJunction = a;
        c->curve.endJunction = b;
        V_Set_start(c, vertices.front().x, vertices.front().y);
        V_Set_end(c, vertices.back().x, vertices.back().y);
        c->curve.pointCount = static_cast<int32_t>(vertices.size());
        V_pointblock* last = nullptr;
        size_t pixels = 0;
        for (size_t i = 0; i < vertices.size(); ++i) {
            // A full block starts a new one, linked both ways; zeroed memory leaves the outer
            // links null.
            if (i % V_POINT_BLOCK_ENTRIES == 0) {
                auto* block = static_cast<V_pointblock*>(OGMMHeapCalloc(1, sizeof(V_pointblock)));
                if (last) {
                    last->next = block;
                    block->prev = last;
                } else {
                    c->curve.pointChain = block;
                }
                last = block;
            }
            // x goes in the low 16 bits and y in the high ones, so (3, 2) is stored as 0x00020003.
            // Both must lie in 0 to 65535, or x would spill into y.
            last->entries[i % V_POINT_BLOCK_ENTRIES] =
                static_cast<int32_t>(static_cast<uint32_t>(vertices[i].x) |
                                     (static_cast<uint32_t>(vertices[i].y) << 16));
            if (i > 0)
                pixels += segmentPixels(vertices[i - 1], vertices[i]).size() - 1;
        }
        // Each segment left out one shared end, so the one pixel still uncounted is added: two
        // 11-pixel segments give 10 + 10 + 1 = 21.
        c->weight = static_cast<uint16_t>(pixels + 1);
        const size_t n = vertices.size();
        // Both tangents run outwards, from the neighbouring vertex to the curve's end, so at least
        // two vertices are needed.
        c->curve.tangent1 = tangent(c, a, vertices[1], vertices[0]);
        c->curve.tangent2 = tangent(c, b, vertices[n - 2], vertices[n - 1]);
        V_Link_record(c);
        attach(a, c);
        attach(b, c);
        return c;
    }

    // The members of a polyline in ring order, with their direction flags.
    static std::vector<std::pair<V_record*, int>> ringOf(const V_record* polyline)
    {
        std::vector<std::pair<V_record*, int>> out;
        const V_listlink* first = polyline->group.ring;
        const V_listlink* l = first;
        do {
            out.emplace_back(l->member, l->flags & 1);
            l = l->next;
        } while (l && l != first && out.size() <= 200);
        return out;
    }

    static void loadClasses(std::vector<uint8_t> classes)
    {
        classes.push_back(255);
        vrLoadWidthClasses(classes.data());
    }
};
