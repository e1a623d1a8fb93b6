// Every allocation of the classifier's commands failing in turn (the
// counting operator new of this executable): each command answers its
// out-of-memory result or succeeds, a save leaves the file either as it was
// or wholly written, and nothing leaks (address sanitizer).
#include "recognition/icr_classifier.h"
#include "tests/recognition/icr_file_bytes.h"
#include "tests/support/counting_new.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>

// A failed init must not block a later one: the call under armed answers 0, then the same call
// outside it answers 1 and both angles are counted.
TEST(IcrAllocation, ProductTableFailureIsReportedNotFatal)
{
    IcrReleaseAll();
    const int16_t angles[] = {0, 90};
    // Starts at a value that is neither answer, so a lambda that never ran would fail the check
    // for 0.
    int32_t result = -1;
    armed(1, [&] { result = TextICRInit(angles, 2); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TextICRInit(angles, 2), 1);
    EXPECT_EQ(IcrOrientationCount(), 2);
    IcrReleaseAll();
}

TEST(IcrAllocation, EveryAllocationFailingInTurn)
{
    ScratchFolder folder;
    const std::string path = (folder / "a.icr").string();
    RecordBytes a{"A", 0, 10, 0, 10}, b{"B", 0, 10, 0, 10};
    a.cells[3][4] = 255;
    b.cells[9][9] = 255;
    const std::string before = trainFileBytes({a, b}, 1);
    const int16_t angles[] = {0, 45, 90, 135, 180, 225, 270, 315};
    std::vector<TextPoint> points;
    // A sawtooth stroke: x runs from 10 to 39 while y climbs from 20 to 26 and drops back every
    // seven points.
    for (int i = 0; i < 30; ++i)
        points.push_back({double(10 + i), double(20 + i % 7)});

    // Indexed by allDone: element 0 counts the runs where some step fell short, element 1 the
    // complete ones.
    int outcomes[2] = {0, 0};
    // The number of allocations need not be known beforehand. If a run makes 40, n = 41 is the
    // first that reaches no failure; it is counted and then ends the loop.
    for (long n = 1;; ++n) {
        IcrReleaseAll();
        // An earlier run may have saved a third record here, so each run starts again from the
        // same two.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        bool allDone = true;
        int32_t saved = -1; // not saved
        const long seen = armed(n, [&] {
            // A failed init does not end the run; the later commands are still called, and only
            // the label checks depend on init being 1.
            const int32_t init = TextICRInit(angles, 8);
            EXPECT_TRUE(init == 0 || init == 1);
            allDone &= init == 1;
            int32_t id = 0, count = 0, reason = 0;
            const int32_t open = TextICROpen(1, path.c_str(), &id, &count, &reason);
            EXPECT_TRUE(open == 0 || open == ICR_OPEN_NO_MEMORY) << open;
            EXPECT_EQ(reason, 0);
            allDone &= open == 0;
            if (open != 0)
                return;
            EXPECT_EQ(count, 2);
            TextICRTrain(id, 1);
            std::unique_ptr<IcrPattern> glyph;
            // This allocation belongs to the test itself, so its exception is caught here and the
            // run counts as incomplete.
            try {
                glyph = std::make_unique<IcrPattern>();
            } catch (const std::bad_alloc&) {
                allDone = false;
                return;
            }
            IcrGlyphBox box;
            (void)IcrMakeGlyph(points, 0, 100, *glyph, box);
            const IcrMatch m = IcrMatchGlyph(*glyph);
            if (init == 1)
                EXPECT_EQ(m.label[0] == 'A' || m.label[0] == 'B', true);
            // Copied before the move below, which leaves glyph empty, so the same pattern can be
            // searched for again.
            const IcrPattern query = *glyph;
            IcrAddPattern(std::move(glyph), "C", 30, 0);
            // Learned, the glyph is its own best match in its angle's
            // search; dropped, one of the others is.
            const IcrMatch again = IcrMatchGlyphInFull(query, 0);
            int32_t written = 0;
            const int32_t save = TextICRSave(path.c_str(), id, &written);
            EXPECT_TRUE(save == 0 || save == 6 || save == 19) << save;
            if (init == 1 && save == 0 && written == 3)
                EXPECT_STREQ(again.label, "C");
            else if (init == 1 && save == 0)
                EXPECT_TRUE(again.label[0] == 'A' || again.label[0] == 'B') << again.label;
            // A save can answer 0 with only two records written when the added pattern was
            // dropped, so the count must be 3 as well.
            allDone &= save == 0 && written == 3;
            saved = save;
        });
        const std::string after = fileBytes(path);
        // When the lambda returned before saving, saved is still -1 and neither check applies.
        if (saved != 0 && saved != -1)
            EXPECT_EQ(after, before) << n;
        else if (saved == 0)
            EXPECT_TRUE(recordsIn(after).size() == 3 || recordsIn(after).size() == 2) << n;
        ++outcomes[allDone];
        if (n > seen)
            break;
    }
    EXPECT_GT(outcomes[0], 5);
    // A second complete run would mean that a failed allocation showed in none of the results.
    EXPECT_EQ(outcomes[1], 1); // only the run past the last allocation
    IcrReleaseAll();
}
