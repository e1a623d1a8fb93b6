// The dictionary check of recognised strings: silent replacement, the
// questions, their answers and what the training dictionary learns.
#include "recognition/text_convert.h"
#include "recognition/word_dictionary.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace {

struct Asked {
    std::string recognised, dictionary, proposal;
    int32_t similarity;
};
std::vector<Asked> gAsked;
std::function<int32_t(char*, int32_t*)> gAnswer;
std::vector<std::array<int32_t, 3>> gFrame;

int32_t askThunk(const char* recognised, const char* dictionaryWord, const char* proposal,
                 char* result, int32_t resultSize, double* orientation, int32_t similarity,
                 IcrDrawFunction, IcrDrawFunction frame, int32_t* train)
{
    EXPECT_EQ(resultSize, 80);
    EXPECT_STREQ(result, proposal);
    EXPECT_EQ(*orientation, 0);
    gAsked.push_back({recognised, dictionaryWord, proposal, similarity});
    gFrame.clear();
    frame(100, 100, [](int32_t x0, int32_t x1, int32_t y) { gFrame.push_back({x0, x1, y}); });
    return gAnswer(result, train);
}

// One string with a box of 10 by 10 per character, 12 apart.
TextPass passOf(const std::vector<std::string>& strings)
{
    TextPass pass;
    for (const std::string& s : strings) {
        pass.strings.push_back(s);
        pass.heights.push_back(10);
        pass.positions.insert(pass.positions.end(), {0, 10});
        std::vector<TextBox> boxes;
        for (size_t i = 0; i < s.size(); ++i)
            boxes.push_back({12.0 * i, 12.0 * i + 10, 0, 10});
        pass.boxes.push_back(boxes);
    }
    return pass;
}

class WordVerify : public ::testing::Test {
protected:
    void SetUp() override
    {
        WordReleaseAll();
        gAsked.clear();
        std::ofstream(folder_ / "main.dic") << "DRAWING\nSCALE\nAPPROVED\n";
        std::ofstream(folder_ / "train.dic") << "TITLE\n";
        const std::string main = (folder_ / "main.dic").string();
        training_ = (folder_ / "train.dic").string();
        const char* names[] = {main.c_str(), training_.c_str()};
        int32_t errors[2];
        ASSERT_EQ(TextWordInit(2, names, errors, 1, nullptr), 0);
    }
    void TearDown() override { WordReleaseAll(); }
    ScratchFolder folder_;
    std::string training_;
};

} // namespace

TEST_F(WordVerify, SimilarityDecidesBetweenReplacingAndAsking)
{
    gAnswer = [](char*, int32_t*) { return 1; };
    // DRAW1NG: 10 over 7, similarity 99, replaced silently. SCA1X: 90 + 90
    // over 5, 64: asked with the dictionary word. QQQQQ: asked with itself.
    TextPass pass = passOf({"DRAW1NG SCA1X", "QQQQQ", "Q", "?"});
    ASSERT_TRUE(TextVerifyWords(pass, 0, askThunk, 90, 60));
    ASSERT_EQ(gAsked.size(), 3u);
    EXPECT_EQ(gAsked[0].recognised, "SCA1X");
    EXPECT_EQ(gAsked[0].dictionary, "SCALE");
    EXPECT_EQ(gAsked[0].proposal, "SCALE");
    EXPECT_EQ(gAsked[0].similarity, 64);
    EXPECT_EQ(gAsked[1].proposal, "QQQQQ");
    EXPECT_EQ(gAsked[2].recognised, "?"); // a lone "?" is looked up, a lone Q is not
    EXPECT_EQ(pass.strings, (std::vector<std::string>{"DRAWING SCALE", "QQQQQ", "Q", "?"}));
    // The frame: 8 pixels around the boxes of SCA1X (x 96..154, y 0..10),
    // at scale trunc(10 · 1.2) = 12 about the middle of the word.
    EXPECT_FALSE(gFrame.empty());
}

TEST_F(WordVerify, AnswersKeepDropOrCancel)
{
    int call = 0;
    gAnswer = [&](char* result, int32_t*) {
        switch (call++) {
        case 0: std::strcpy(result, "SCALES"); return 1;
        case 1: return -1;
        case 2: return 1;
        default: return 0;
        }
    };
    TextPass pass = passOf({"SCA1X", "DRAW1NG AAA BBBBB", "CCC", "DDD"});
    EXPECT_FALSE(TextVerifyWords(pass, 0, askThunk, 90, 60));
    // The kept word differs from the proposal: it is learned. A dropped
    // word discards what its string had gathered; a cancel empties the
    // strings from there on.
    EXPECT_EQ(pass.strings, (std::vector<std::string>{"SCALES", " BBBBB", "", ""}));
    EXPECT_EQ(call, 4);
    const std::vector<std::string> learned = WordTrainingWords();
    EXPECT_EQ(learned, (std::vector<std::string>{"TITLE", "SCALES"}));
}

TEST_F(WordVerify, WithoutAFunctionTheProposalStands)
{
    TextPass pass = passOf({"SCA1X TlTLE"});
    ASSERT_TRUE(TextVerifyWords(pass, 0, nullptr, 90, 60));
    EXPECT_EQ(pass.strings, (std::vector<std::string>{"SCALE TITLE"}));
    EXPECT_EQ(WordTrainingWords(), std::vector<std::string>{"TITLE"});
}
