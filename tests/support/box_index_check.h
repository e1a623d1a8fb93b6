// The root group's box index against a brute-force box test: for every
// window of a table tiling the sheet, what the index finds is exactly the
// draw-order places whose entity's box touches the window. Asked before an
// operation, it builds the index, so that after the operation the index
// answers from the places the operation noted moved.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "entities/group/group.h"

// The model: every place of the lists 0 to 4 in turn, its entity's box
// asked afresh, the cull test written out.
inline std::vector<CKRsVt*> EntitiesTouching(const CKRsVtGrp& g, const DBox& w)
{
    std::vector<CKRsVt*> out;
    for (const auto& list : g.drawOrder)
        for (const EntityId& id : list) {
            CKRsVt* e = g.FindById(id);
            if (!e)
                continue;
            DBox b = DBox::Empty();
            e->GetBoundingBox(b);
            if (b.minX - 1e-6 <= w.maxX && w.minX <= b.maxX + 1e-6 && b.minY - 1e-6 <= w.maxY &&
                w.minY <= b.maxY + 1e-6)
                out.push_back(e);
        }
    return out;
}

// What the index finds in one window against the box test.
inline void ExpectIndexFindsIn(CKRsVtGrp& g, const DBox& w)
{
    std::vector<CKRsVt*> found;
    g.FindInWindow(w, found);
    ASSERT_EQ(found, EntitiesTouching(g, w))
        << "window " << w.minX << ", " << w.minY << " – " << w.maxX << ", " << w.maxY;
}

// Windows of 10 by 10 mm, edges off the whole millimetres the tests draw
// on, over the sheet from (-10, -10) to (200, 150), and the whole plane.
inline void ExpectIndexFindsWhatBoxesTouch(CKRsVtGrp& g, const char* when)
{
    SCOPED_TRACE(when);
    std::vector<DBox> windows{{-1e9, -1e9, 1e9, 1e9}};
    for (double y = -10.25; y < 150; y += 10)
        for (double x = -10.25; x < 200; x += 10)
            windows.push_back({x, y, x + 10, y + 10});
    for (const DBox& w : windows) {
        ExpectIndexFindsIn(g, w);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// The index after an edit, after its undo and after its redo, each
// answered by moving the edited members' places: the index built before
// the edit is never built again.
template <class UndoStack>
void ExpectIndexFollowsThroughUndoAndRedo(CKRsVtGrp& g, UndoStack& undo, const char* edited)
{
    const uint64_t builds = g.DrawIndexBuilds();
    ExpectIndexFindsWhatBoxesTouch(g, edited);
    EXPECT_EQ(g.DrawIndexBuilds(), builds) << "built again after the edit";
    ASSERT_NE(undo.Undo(), 0);
    ExpectIndexFindsWhatBoxesTouch(g, "undone");
    EXPECT_EQ(g.DrawIndexBuilds(), builds) << "built again after the undo";
    ASSERT_NE(undo.Redo(), 0);
    ExpectIndexFindsWhatBoxesTouch(g, "redone");
    EXPECT_EQ(g.DrawIndexBuilds(), builds) << "built again after the redo";
}
