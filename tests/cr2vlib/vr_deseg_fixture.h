// Hand-built drawing-mode databases for the desegmentation tests: one
// handle with one object, junctions at given points and links whose fitting
// sums come from the pixels of the ideal segment or arc, as the vectorizer
// would have gathered them.
#pragma once

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_param.h"
#include "tests/support/vr_consistency.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// Builds small drawing databases record by record and checks what a pass leaves in them. SetUp
// makes the handle and its one object and sets that object current, so it has to run before a
// junction or link is built. Junctions come first, since line and arc take them as arguments, turn
// an ideal shape into pixels and pass these to linkRecord, which gathers the sums and ties the
// link to both junctions. After a pass, records, ownersOf and expectConsistent read the result
// back.
struct VrDesegTest : VrTest {
    VrDatabaseHandle* handle = nullptr;
    V_record* object = nullptr;
    vrRecogParam* param = nullptr;

    // Tests that loop over cases call TearDown and SetUp again for each one, so all three pointers
    // are assigned afresh here.
    void SetUp() override
    {
        VrTest::SetUp();
        handle = vrCreateVrDatabaseHandle();
        object = V_Create_object();
        handle->objects = object;
        handle->minX = 0;
        handle->minY = 0;
        handle->maxX = 2047;
        handle->maxY = 2047;
        V_Set_current_database(object);
        V_Set_current_object(object);
        param = vrCreateVrRecogParam(1);
        param->DesegVec = 1;
        param->DesegArc = 1;
    }
    void TearDown() override
    {
        vrClearCheckErrorSlot();
        VrTest::TearDown();
    }

    V_record* junction(int type, int32_t x, int32_t y)
    {
        V_record* j = V_Create_record(type);
        j->node.centreX = x; // the same place in a blob
        j->node.centreY = y;
        j->width = 20;
        V_Link_record(j);
        return j;
    }
    V_record* node(int32_t x, int32_t y) { return junction(V_NODE, x, y); }
    V_record* blob(int32_t x, int32_t y) { return junction(V_BLOB, x, y); }

    // A node has two link slots, filled in order, so a place where three links meet has to be a
    // blob. For a loop this runs twice on the same junction, which then holds the link twice.
    static void attach(V_record* j, V_record* link)
    {
        if (V_Get_type(j) == V_BLOB)
            (void)V_Add_topo_ref(j, link); // always 1 for a blob
        else if (!j->node.firstLink)
            j->node.firstLink = link;
        else
            j->node.secondLink = link;
    }

    // Pixel coordinates are narrowed to 16 bits for the sums, so they must lie in 0 to 65535. The
    // ends s and e are stored as given and are not compared with the junctions' centres.
    V_record* linkRecord(int type, V_record* a, V_record* b, const std::vector<VrPoint>& pixels,
                         VrPoint s, VrPoint e, uint16_t width)
    {
        V_record* r = V_Create_record(type);
        r->link.regres = V_Create_regres();
        for (VrPoint p : pixels)
            V_Add_point_regres(r->link.regres, static_cast<uint16_t>(p.x),
                               static_cast<uint16_t>(p.y));
        r->link.startJunction = a;
        r->link.endJunction = b;
        V_Set_start(r, s.x, s.y);
        V_Set_end(r, e.x, e.y);
        r->width = width;
        r->weight = static_cast<uint16_t>(pixels.size());
        V_Link_record(r);
        attach(a, r);
        attach(b, r);
        return r;
    }

    // One pixel per step along the longer axis, both ends included: (100,100) to (130,100) has n =
    // 30 and gives 31 pixels. Equal ends give a single pixel.
    static std::vector<VrPoint> segmentPixels(VrPoint p, VrPoint q)
    {
        std::vector<VrPoint> out;
        const int n = std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
        for (int i = 0; i <= n; ++i) {
            const double t = n ? static_cast<double>(i) / n : 0;
            out.push_back({static_cast<int32_t>(std::lround(p.x + t * (q.x - p.x))),
                           static_cast<int32_t>(std::lround(p.y + t * (q.y - p.y)))});
        }
        return out;
    }

    // Centre and direction come from fitting the gathered sums, not from p and q, so they agree
    // with what a refit of the same sums would give.
    V_record* line(V_record* a, V_record* b, VrPoint p, VrPoint q, uint16_t width = 20)
    {
        V_record* r = linkRecord(V_LINE, a, b, segmentPixels(p, q), p, q, width);
        V_fit_result fit{};
        (void)V_Line_fit_regres(r->link.regres, 0, &fit); // a straight run always fits
        r->link.centreX = fit.centreX;
        r->link.centreY = fit.centreY;
        r->link.dirX = fit.dirX;
        r->link.dirY = fit.dirY;
        return r;
    }

    // With y running down, -pi/2 is the top of the circle: centre (100,150) and radius 50 give
    // (100,100).
    static VrPoint onCircle(VrPoint c, double r, double angle)
    {
        return {static_cast<int32_t>(std::lround(c.x + r * std::cos(angle))),
                static_cast<int32_t>(std::lround(c.y + r * std::sin(angle)))};
    }

    // An arc from angle `from` down to angle `to` (radians of the image's
    // atan2), as arcs run.
    V_record* arc(V_record* a, V_record* b, VrPoint c, double r, double from, double to,
                  int type = V_ARC, uint16_t width = 20)
    {
        std::vector<VrPoint> pixels;
        // The step count is the arc length cut to a whole number: a quarter turn at radius 50 is
        // 78.5, so 78 steps and 79 pixels. When `to` is above `from` the product is negative, and
        // the minimum of 1 leaves just the two end pixels.
        const int n = std::max(1, static_cast<int>((from - to) * r));
        for (int i = 0; i <= n; ++i)
            pixels.push_back(onCircle(c, r, from - (from - to) * i / n));
        V_record* rec =
            linkRecord(type, a, b, pixels, onCircle(c, r, from), onCircle(c, r, to), width);
        rec->link.centreX = c.x;
        rec->link.centreY = c.y;
        rec->link.radius = static_cast<int32_t>(std::lround(r));
        return rec;
    }

    // Starts at handle->objects rather than `object`, because the spatial pass may put a new
    // object in front. The caller's current database is restored afterwards.
    std::vector<V_record*> records(int type)
    {
        V_record* const database = V_Get_current_database();
        V_Set_current_database(handle->objects);
        std::vector<V_record*> out;
        V_Iterate_begin(static_cast<uint16_t>(1u << type), 0);
        while (V_record* r = V_Iterate_next())
            out.push_back(r);
        V_Iterate_end();
        V_Set_current_database(database);
        return out;
    }

    // The whole consistency check over the handle's objects, which must
    // find nothing; and no owner slot names a record that is gone.
    void expectConsistent()
    {
        V_record* const database = V_Get_current_database();
        V_Set_current_database(handle->objects);
        std::set<const V_record*> live;
        V_Iterate_begin(0x7FFF, 0);
        while (V_record* r = V_Iterate_next())
            live.insert(r);
        V_Iterate_end();
        // Owners are checked only once the live set is full, as an owner may come later in the
        // walk than its piece. The pointer is merely looked up, not followed, so a stale one can
        // be reported without reading freed memory.
        for (const V_record* r : live) {
            if (!V_Type_in_mask(r, 0x000E))
                continue;
            for (const V_record* o : r->link.owners)
                if (o) {
                    EXPECT_TRUE(live.count(o)) << "owner slot names a freed record";
                }
        }
        expectConsistentDatabase(handle->objects);
        V_Set_current_database(database);
    }

    // Counts the filled slots wherever they stand, so an empty slot between two owners does not
    // end the count.
    static int ownersOf(const V_record* r)
    {
        int n = 0;
        for (const V_record* o : r->link.owners)
            n += o != nullptr;
        return n;
    }
};
