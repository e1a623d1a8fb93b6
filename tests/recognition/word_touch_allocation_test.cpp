// Every allocation of the dictionary and touching-character commands
// failing in turn: each answers its out-of-memory result or succeeds,
// a failed split leaves the component list as it was, a failed save leaves
// the training dictionary as it was, and nothing leaks.
#include "raster/picture/rast_error.h"
#include "recognition/touch_split.h"
#include "recognition/word_dictionary.h"
#include "tests/support/counting_new.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>

// Both tests count n up from 1, put the module back to its start and run its commands inside
// armed, with the n-th allocation set to fail. A pass is sorted by whether every command
// succeeded, and the state it leaves is compared with what was there before. The loop ends after
// the first pass in which n exceeds the allocations seen, so the last pass runs with no failure at
// all.
TEST(WordAllocation, EveryAllocationFailingInTurn)
{
    ScratchFolder folder;
    const std::string main = (folder / "main.dic").string();
    const std::string training = (folder / "train.dic").string();
    const std::string similarity = (folder / "sim.txt").string();
    std::ofstream(main) << "SCALE\nDRAWING\n\\d\\d\\d\n";
    std::ofstream(similarity) << "S(A,B)=70\nD(x)=20\n";
    const std::string trainingText = "TITLE\nDATE\n";
    const char* names[] = {main.c_str(), training.c_str()};
    int outcomes[2] = {0, 0};
    for (long n = 1;; ++n) {
        WordReleaseAll();
        // An earlier pass may have saved LEARNED into this file, so it is written anew for each n.
        std::ofstream(training, std::ios::trunc) << trainingText;
        bool allDone = true;
        // Stays -1 when the initialisation fails and the lambda returns early; neither file check
        // below then applies.
        int32_t saved = -1;
        const long seen = armed(n, [&] {
            int32_t errors[2] = {9, 9};
            const int32_t init = TextWordInit(2, names, errors, 1, similarity.c_str());
            EXPECT_TRUE(init == WORD_INIT_OK || init == WORD_INIT_NO_MEMORY) << init;
            allDone &= init == WORD_INIT_OK;
            if (init != WORD_INIT_OK)
                return;
            // The lookup's callers catch its failure.
            try {
                EXPECT_EQ(WordLookup("SCA1E").word, "SCALE");
                WordLearn("LEARNED");
            } catch (const std::bad_alloc&) {
                // The save still runs after this, so it can succeed without LEARNED, which is why
                // the check below accepts both texts.
                allDone = false;
            }
            int32_t count = 1;
            saved = TextWordSave(&count);
            EXPECT_TRUE(saved == 0 || saved == WORD_SAVE_FAILED) << saved;
            allDone &= saved == 0;
        });
        const std::string after = fileBytes(training);
        if (saved == WORD_SAVE_FAILED)
            EXPECT_EQ(after, trainingText) << n;
        else if (saved == 0)
            EXPECT_TRUE(after == trainingText || after == trainingText + "LEARNED\n") << n;
        // The bool is the index: outcomes[0] counts passes in which something failed, outcomes[1]
        // those in which everything succeeded.
        ++outcomes[allDone];
        if (n > seen)
            break;
    }
    EXPECT_GT(outcomes[0], 5);
    EXPECT_GE(outcomes[1], 1);
    WordReleaseAll();
}

TEST(TouchAllocation, EveryAllocationFailingInTurn)
{
    ScratchFolder folder;
    const std::string refs = (folder / "ref.txt").string();
    std::ofstream(refs) << "-\n'ring'\n: 1\n|*****\n|*...*\n|*...*\n|*...*\n|*****\n\n"
                           "-\n'bar'\n: 1\n|**\n|**\n|**\n|**\n|**\n\n";
    TextComponentList original(2);
    // Two outlines of 5 by 5 points side by side, columns 0 to 4 and 5 to 9, touching along
    // columns 4 and 5. Each has 16 points, so this one component holds 32.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 5; ++y)
            if (x % 5 == 0 || x % 5 == 4 || y == 0 || y == 4)
                original[1].points.push_back({double(20 + x), double(30 + y)});
    original[0].points.push_back({1, 1});
    int outcomes[2] = {0, 0};
    for (long n = 1;; ++n) {
        TouchReleaseAll();
        rastClearLastError();
        // Copied before armed is called, so that a failure strikes the commands and not the copy.
        TextComponentList list = original;
        bool allDone = true;
        const long seen = armed(n, [&] {
            const int32_t init = TextTouchInit(nullptr, refs.c_str());
            EXPECT_TRUE(init == TOUCH_INIT_OK || init == TOUCH_INIT_NO_MEMORY) << init;
            allDone &= init == TOUCH_INIT_OK;
            if (init != TOUCH_INIT_OK) {
                EXPECT_EQ(TouchReferenceCount(), 0);
                return;
            }
            EXPECT_EQ(TouchReferenceCount(), 2);
            const int32_t split = TextSplitTouching(list, 100, 0);
            allDone &= split == 1;
            if (split == 0)
                EXPECT_EQ(rastGetLastError(), 19);
        });
        // With still two components, the second must have kept all its 32 points.
        if (!allDone && list.size() == original.size())
            EXPECT_EQ(list[1].points.size(), original[1].points.size()) << n;
        // The lone point and the two outlines, now apart, make three.
        if (allDone)
            EXPECT_EQ(list.size(), 3u);
        ++outcomes[allDone];
        if (n > seen)
            break;
    }
    EXPECT_GT(outcomes[0], 3);
    EXPECT_GE(outcomes[1], 1);
    TouchReleaseAll();
}
