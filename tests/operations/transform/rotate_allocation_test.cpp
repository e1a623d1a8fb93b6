// Every allocation of a rotation of selected entities failing in turn (the
// counting operator new of this executable): the originals leave the
// drawing only under a record that gives them back. Either the drawing is
// as it was and no record was added, or a record was added and its undo
// brings back every original (beside copies a short record may leave).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "platform/math_constants.h"
#include "tests/operations/line_ends.h"
#include "tests/support/counting_new.h"

namespace {

void ThreeLinesTwoSelected(CFsDoc& doc)
{
    // Undo puts entities back on the layers they came from.
    ASSERT_TRUE(doc.AllocLayerTable());
    doc.layerCount = 1;
    for (int i = 0; i < 3; ++i) {
        auto line = std::make_unique<CKRVLine>();
        line->start = {10.0 * i, 0};
        line->end = {10.0 * i, 10};
        ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
    }
    doc.vectorMode = 1;
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.SelectEntity(2), 1);
}

} // namespace

TEST(RotateAllocation, NoEntityIsLostWithoutAnUndo)
{
    struct Entry {
        const char* name;
        std::function<void(CFsDoc&)> rotate;
    };
    const Entry entries[] = {
        {"the operations' rotation",
         [](CFsDoc& doc) {
             doc.RotateSelectionAbout({15, 5}, kPi / 3);
         }},
        {"the quarter turn command", [](CFsDoc& doc) { doc.OnEditRotate90L(); }},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        bool passedTheLast = false;
        for (long n = 1; n < 2000 && !passedTheLast; ++n) {
            SCOPED_TRACE(n);
            CFsDoc doc;
            ThreeLinesTwoSelected(doc);
            const std::vector<LineEnds> original = LinesOf(doc);
            const int32_t records = doc.UndoManager().RecordCount();
            const long seen = armed(n, [&] {
                try {
                    entry.rotate(doc);
                } catch (const std::bad_alloc&) {
                    // Whatever escapes, the drawing must be whole or undoable.
                }
            });
            passedTheLast = seen < n;
            if (doc.UndoManager().RecordCount() == records) {
                EXPECT_EQ(LinesOf(doc), original) << "changed without a record";
                continue;
            }
            // A record whose state after could not be kept leaves the
            // rotated copies beside the originals: nothing is lost.
            (void)doc.UndoManager().Undo();
            const std::vector<LineEnds> undone = LinesOf(doc);
            EXPECT_TRUE(
                std::includes(undone.begin(), undone.end(), original.begin(), original.end()))
                << "not given back by undo";
        }
        EXPECT_TRUE(passedTheLast);
    }
}
