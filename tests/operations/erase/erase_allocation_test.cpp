// Every allocation of an erase failing in turn (the counting operator new
// of this executable): either the drawing is as it was, unmarked and
// without a new undo record, or a record was added whose undo gives back
// everything that was erased, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/line.h"
#include "operations/erase/erase_makers.h"
#include "operations/select/select_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/layered_bench.h"
#include "tests/operations/line_ends.h"
#include "tests/support/counting_new.h"

namespace {

void AddLine(LayeredBench& scene, tagDVT2D a, tagDVT2D b)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = a;
    line->end = b;
    (void)scene.Add(std::move(line));
}

TEST(EraseAllocation, NothingChangesWithoutARecord)
{
    struct Entry {
        const char* name;
        uint32_t command;
        std::vector<BenchRow> clicks;
        bool crossed;
    };
    const auto click = [](double x, double y) {
        return BenchRow{.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y)};
    };
    const Entry entries[] = {
        {"section erase of a crossed line", ID_EDIT_CLIPENT_SECTDEL, {click(90, 50)}, true},
        {"section erase of a whole line", ID_EDIT_CLIPENT_SECTDEL, {click(90, 50)}, false},
        {"partial erase", ID_EDIT_CLIPENT_DEL, {click(80, 50)}, false},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        bool passedTheLast = false;
        for (long n = 1; n < 5000 && !passedTheLast; ++n) {
            SCOPED_TRACE(n);
            LayeredBench scene(std::make_unique<VCKOperate>());
            Options().PointMode.on = 0;
            static const std::vector<FactoryRow> table =
                FactoryTableWith({SelectOperationMakers(), EraseOperationMakers()});
            scene.bench->Manager().UseFactoryTable(table);
            scene.Doc().vectorMode = 1;
            AddLine(scene, {20, 50}, {180, 50});
            if (entry.crossed) {
                AddLine(scene, {60, 20}, {60, 80});
                AddLine(scene, {120, 20}, {120, 80});
            }
            CFsDoc& doc = scene.Doc();
            ASSERT_EQ(scene.bench->Manager().CreateOperation(entry.command, 0), 1);
            // The partial erase has its start point and element already.
            if (entry.command == ID_EDIT_CLIPENT_DEL)
                scene.bench->Run(std::vector<BenchRow>{click(40, 50), click(60, 50)});
            doc.SetModifiedFlag(0);
            const std::vector<LineEnds> original = LinesOf(doc);
            const int32_t records = doc.UndoManager().RecordCount();
            const long seen = armed(n, [&] {
                try {
                    scene.bench->Run(entry.clicks);
                } catch (const std::bad_alloc&) {
                    // Whatever escapes, the drawing must be whole or undoable.
                }
            });
            passedTheLast = seen < n;
            if (doc.UndoManager().RecordCount() == records) {
                EXPECT_EQ(LinesOf(doc), original) << "changed without a record";
                EXPECT_EQ(doc.IsModified(), 0) << "marked without a change";
                continue;
            }
            // A record whose state after could not be kept leaves the pieces
            // beside the line it gives back: nothing is lost.
            (void)doc.UndoManager().Undo();
            const std::vector<LineEnds> undone = LinesOf(doc);
            EXPECT_TRUE(
                std::includes(undone.begin(), undone.end(), original.begin(), original.end()))
                << "not given back by undo";
            for (const LineEnds& line : original)
                EXPECT_EQ(std::count(undone.begin(), undone.end(), line), 1) << "given back twice";
        }
        EXPECT_TRUE(passedTheLast);
    }
}

} // namespace
