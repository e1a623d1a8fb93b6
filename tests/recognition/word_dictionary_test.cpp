// Word dictionaries: costs, distance against a naive model, lookup, the
// similarity file, reading and saving dictionaries.
#include "platform/file.h"
#include "recognition/word_dictionary.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/rename_watch.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

namespace {

// Dictionaries and costs live outside the fixture and outlast a test, so they are released on both
// sides of each one. Without that, an edited cost or a name already loaded would carry over into
// the next test.
class Words : public ::testing::Test {
protected:
    void SetUp() override { WordReleaseAll(); }
    void TearDown() override { WordReleaseAll(); }

    // Binary mode keeps carriage returns and bytes above 0x7f as given. The stream is a temporary,
    // closed at the end of its statement, so the text is in the file before the path is handed to
    // a reader.
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }
    // Reads `files` as main dictionaries (and `training` as the training
    // one when not empty); returns the result.
    int32_t init(std::vector<std::string> files, const std::string& training = "",
                 const std::string& similarity = "", std::vector<int32_t>* flags = nullptr)
    {
        // -1 stands for no training dictionary. Otherwise it goes last, so its index is the number
        // of main files: 1 after a single main file, 0 when there is none.
        int32_t trainIndex = -1;
        if (!training.empty()) {
            trainIndex = static_cast<int32_t>(files.size());
            files.push_back(training);
        }
        // These pointers refer to the strings inside `files`, so nothing may be added to `files`
        // from here until TextWordInit has returned.
        std::vector<const char*> names;
        for (const std::string& f : files)
            names.push_back(f.c_str());
        // 7 is neither of the flags the tests expect (0 and 1), so an entry the call leaves
        // unwritten shows up in the comparison.
        std::vector<int32_t> errors(files.size(), 7);
        const int32_t result =
            TextWordInit(static_cast<int32_t>(names.size()), names.data(), errors.data(),
                         trainIndex, similarity.empty() ? nullptr : similarity.c_str());
        if (flags)
            *flags = errors;
        return result;
    }

    ScratchFolder folder_;
};

// The weighted edit distance by plain recursion over the costs in force.
float naiveDistance(const std::string& w, const std::string& d)
{
    // Keyed by the two prefix lengths. Each pair is worked out once; without the memo the
    // three-way recursion would grow exponentially with the word length.
    std::map<std::pair<size_t, size_t>, float> memo;
    // go(i, j) is the cheapest way to turn the first i characters of w into the first j of d. With
    // one prefix empty only deletions or only insertions remain, so each branch checks its own
    // index before stepping back.
    std::function<float(size_t, size_t)> go = [&](size_t i, size_t j) -> float {
        if (i == 0 && j == 0)
            return 0;
        if (auto it = memo.find({i, j}); it != memo.end())
            return it->second;
        float best = 1e9f;
        if (i > 0)
            best = std::min(best, go(i - 1, j) + float(WordDeletionCost(uint8_t(w[i - 1]))));
        if (j > 0)
            best = std::min(best, go(i, j - 1) + float(WordInsertionCost(uint8_t(d[j - 1]))));
        if (i > 0 && j > 0)
            best = std::min(best, go(i - 1, j - 1) + float(WordSubstitutionCost(
                                                         uint8_t(w[i - 1]), uint8_t(d[j - 1]))));
        return memo[{i, j}] = best;
    };
    return go(w.size(), d.size());
}

} // namespace

TEST_F(Words, DefaultCostsNameTheEasilyConfusedCharacters)
{
    // `a` is the character read and `b` the dictionary's, and the order matters: '|' passes for
    // '1' at 0, but '1' for '|' costs 90. The values 1, 3 and 4 in `b` are the classes written \a,
    // \c and \d in a dictionary. A class costs as much as its cheapest member: 'A' as a digit is
    // 50, the price of '4'.
    struct Case {
        unsigned char a, b;
        int cost;
    } cases[] = {
        {'0', 'O', 0},   {'O', '0', 0},    {'|', '1', 0},  {'1', '|', 90}, {'|', 'I', 0},
        {'1', 'I', 10},  {'I', '1', 10},   {'.', '-', 10}, {'8', 'B', 20}, {'S', '5', 20},
        {'Z', '2', 20},  {'D', '0', 30},   {'4', 'A', 50}, {'C', '6', 50}, {'7', 'T', 50},
        {'G', '6', 60},  {'9', 'P', 60},   {'6', 'S', 70}, {'F', '5', 80}, {'5', 'K', 80},
        {'X', '4', 80},  {'7', 'Y', 80},   {'V', 'Y', 80}, {'A', 'B', 90}, {'a', 'a', 0},
        {'x', 3, 0},     {'A', 4, 50},     {'0', 1, 0},    {'5', 1, 20},   {'a', 1, 90},
        {0x90, 0x90, 0}, {0x90, 0x7d, 90}, {0xe0, 3, 0},   {0xff, 4, 90},  {0x81, 1, 90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordSubstitutionCost(c.a, c.b), c.cost) << int(c.a) << " as " << int(c.b);
    EXPECT_EQ(WordBestDigit('A'), '4');
    EXPECT_EQ(WordBestDigit('S'), '5');
    EXPECT_EQ(WordBestLetter('0'), 'O');
    EXPECT_EQ(WordBestLetter('8'), 'B');
    EXPECT_EQ(WordBestLetter(0x90), 'A');
    for (unsigned char c : {uint8_t{'A'}, uint8_t{0x80}, uint8_t{0xff}}) {
        EXPECT_EQ(WordDeletionCost(c), 100);
        EXPECT_EQ(WordInsertionCost(c), 100);
    }
    // A space is ten times cheaper to drop or add than the characters above, so a wrongly split or
    // joined word stays close to its entry.
    EXPECT_EQ(WordDeletionCost(' '), 10);
    EXPECT_EQ(WordInsertionCost(' '), 10);
}

TEST_F(Words, DistanceIsTheCheapestEditSequence)
{
    // A fixed seed and a plain remainder instead of a library distribution give the same words on
    // every platform, so a failing pair comes up again.
    std::mt19937 random(7);
    // Lookalikes with cheap substitutions, a space with its own edit cost, bytes above 0x7f and
    // the class codes 3 and 4, so that the cheapest path often differs from a plain character
    // count.
    const std::string alphabet = std::string("0OIl1|5S8B .-AZ\x90\x7d\xe0") + char(3) + char(4);
    auto word = [&](size_t maxLength) {
        // Lengths run from 0 to 7. Empty words are included, which leaves paths of insertions or
        // deletions alone.
        std::string w(random() % (maxLength + 1), ' ');
        for (char& c : w)
            c = alphabet[random() % alphabet.size()];
        return w;
    };
    for (int i = 0; i < 300; ++i) {
        const std::string w = word(7), d = word(7);
        EXPECT_FLOAT_EQ(WordDistance(w, d, kWordNoMatch, nullptr), naiveDistance(w, d))
            << "'" << w << "' to '" << d << "'";
    }
    // A limit that every cell of a row reaches gives up.
    EXPECT_EQ(WordDistance("XXXX", "ABCD", 150, nullptr), kWordNoMatch);
    // Four substitutions at 90 make 360, just under this limit. With 150 the second row already
    // ends it: its cheapest cell is two substitutions, 180.
    EXPECT_EQ(WordDistance("XXXX", "ABCD", 361, nullptr), 360);
    // Words beyond the table are no match, never an overflow.
    EXPECT_EQ(WordDistance(std::string(81, 'A'), "A", kWordNoMatch, nullptr), kWordNoMatch);
    EXPECT_EQ(WordDistance("A", std::string(200, 'A'), kWordNoMatch, nullptr), kWordNoMatch);
}

TEST_F(Words, LookupFillsClassesAndRestoresPunctuation)
{
    ASSERT_EQ(init({write("main.dic", "SO\n\\d\\d\\d\\d\nDRAWING  comment\n\n  SCALE\nA\\aB\n")}),
              WORD_INIT_OK);
    // The similarity is 100 less the whole part of distance over length, so fractions count in
    // favour of the match: 50 / 3 = 16.67 takes off 16 and gives 84, and 50 / 4 = 12.5 gives 88.
    // For the row of Qs the length is the 10 characters read, not the 7 of the entry.
    struct Case {
        const char* word;
        const char* best;
        int similarity;
    } cases[] = {
        {"S0", "SO", 100},            // M[0][O] = 0
        {"SO", "SO", 100},            // exact
        {"1234", "1234", 100},        // four digit classes
        {"12A4", "1244", 88},         // 50 for A as its best digit 4, over 4 characters
        {"DRAWING", "DRAWING", 100},  // first token of its line
        {"DRAW1NG", "DRAWING", 99},   // 10 over 7
        {"SCALE.", "SCALE.", 100},    // 0.1 for the stop, put back
        {"5CALE", "SCALE", 96},       // 20 over 5
        {"AXB", "AXB", 100},          // the letter class takes the letter read
        {"AxB", "AxB", 70},           // at the cost of its cheapest capital: 90
        {"A7B", "ATB", 84},           // 7 is read most cheaply as T, 50 over 3
        {"QQQQQQQQQQ", "DRAWING", 7}, // 7 substitutions and 3 deletions: 930 over 10
    };
    for (const Case& c : cases) {
        // The word returned is not the stored pattern: each class position holds the character
        // read if it belongs there, otherwise its best substitute. "12A4" against four digit
        // classes comes back as "1244".
        const WordMatch m = WordLookup(c.word);
        EXPECT_EQ(m.word, c.best) << c.word;
        EXPECT_EQ(m.similarity, c.similarity) << c.word;
    }
}

TEST_F(Words, SimilarityFileChangesTheCosts)
{
    // The file gives similarities, and the cost is 100 less the value: S(A,B)=70 makes 30, in both
    // directions. Blanks inside a rule are accepted, a line that is no rule is passed over, and
    // the last rule counts without a line end.
    const std::string similarity = write("sim.txt", "S(A,B)=70\n"
                                                    "S (Q , R) = 55\n"
                                                    "S(\\c,X)=40\n"
                                                    "D(x)=25\n"
                                                    "I(\\c)=0\n"
                                                    "D(\\ )=50\n"
                                                    "S(\x90,A)=100\n"
                                                    "S(M,N)=250\n"
                                                    "garbage\n"
                                                    "S(O,0)=0");
    writeFuzzSeed("word_files", "similarity", fileBytes(similarity));
    ASSERT_EQ(init({write("empty.dic", "")}, "", similarity), WORD_INIT_OK);
    // S(\c,X)=40 sets 60 for each character paired with X here, yet X against itself stays 0. 250
    // ends at cost 0 rather than below it. The rule with the raw byte 0x90 changes nothing: that
    // pair still costs 90.
    struct Case {
        unsigned char a, b;
        int cost;
    } cases[] = {
        {'A', 'B', 30},  {'B', 'A', 30},  {'Q', 'R', 45}, {'R', 'Q', 45},  {'K', 'X', 60},
        {'X', 'K', 60},  {0x90, 'X', 60}, {'X', 'X', 0},  {0x90, 'A', 90}, {'M', 'N', 0},
        {'O', '0', 100}, {'0', 'O', 100}, {'A', 'A', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordSubstitutionCost(c.a, c.b), c.cost) << c.a << " as " << c.b;
    EXPECT_EQ(WordDeletionCost('x'), 75);
    EXPECT_EQ(WordDeletionCost(' '), 50);
    EXPECT_EQ(WordInsertionCost('q'), 100);
    // I(\c)=0 reaches the space too and lifts it from its default of 10 to 100.
    EXPECT_EQ(WordInsertionCost(' '), 100);
    // The next init starts from the defaults again.
    ASSERT_EQ(init({write("empty.dic", "")}), WORD_INIT_OK);
    EXPECT_EQ(WordSubstitutionCost('A', 'B'), 90);
    EXPECT_EQ(WordDeletionCost('x'), 100);
}

TEST_F(Words, MissingDictionariesAreFlaggedAndNeverCreated)
{
    const std::string good = write("good.dic", "WORD\n");
    const std::string missing = (folder_ / "missing.dic").string();
    // Taken before the dictionaries are read: a file opened for writing and put back with the same
    // bytes would pass the content check but not this one.
    const auto stamp = std::filesystem::last_write_time(good);
    std::vector<int32_t> flags;
    EXPECT_EQ(init({missing, good, ""}, "", "", &flags), WORD_INIT_UNREADABLE);
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(std::filesystem::last_write_time(good), stamp);
    EXPECT_EQ(fileBytes(good), "WORD\n");
    // The result reports a failure, yet the readable dictionary between the two bad names is
    // loaded and usable.
    EXPECT_EQ(WordLookup("WORD").similarity, 100);
    // A training dictionary that is missing is not made up either.
    EXPECT_EQ(init({good}, missing, "", &flags), WORD_INIT_UNREADABLE);
    EXPECT_TRUE(WordTrainingName().empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Words, LongWordsAreSkippedNotOverflowed)
{
    // 79 characters is the longest entry kept. 80 and 300 are skipped, and reading goes on with
    // the lines after them, as TRAINED shows.
    const std::string longWord(80, 'L'), longer(300, 'M');
    ASSERT_EQ(init({write("long.dic",
                          longWord + "\n" + longer + "\n" + std::string(79, 'K') + "\nSHORT\n")},
                   write("train.dic", longer + "\nTRAINED\n")),
              WORD_INIT_OK);
    EXPECT_EQ(WordLookup(std::string(79, 'K')).similarity, 100);
    EXPECT_LT(WordLookup(longWord).similarity, 100);
    EXPECT_EQ(WordLookup(longer).similarity, 0);
    EXPECT_EQ(WordTrainingWords(), std::vector<std::string>{"TRAINED"});
    // Learning keeps the same limit as reading, so neither word joins the list.
    WordLearn(longer);
    WordLearn(std::string(80, 'N'));
    EXPECT_EQ(WordTrainingWords(), std::vector<std::string>{"TRAINED"});
}

TEST_F(Words, TrainingDictionaryLearnsAndSaves)
{
    const std::string training = write("train.dic", "TITLE\n\\d\\d-\\a\n");
    ASSERT_EQ(init({write("main.dic", "SCALE\n")}, training), WORD_INIT_OK);
    EXPECT_EQ(WordTrainingName(), training);
    // Exact matches of the training dictionary, classes included.
    EXPECT_EQ(WordLookup("12-x").similarity, 100);
    // The classes are filled from the word read. By cost a lower-case letter under \a would lose
    // points, as "AxB" does against A\aB; an exact match in the training dictionary accepts it in
    // full.
    EXPECT_EQ(WordLookup("12-x").word, "12-x");
    EXPECT_EQ(WordLookup("TITLE").similarity, 100);
    // By distance the training dictionary wins when closer.
    EXPECT_EQ(WordLookup("TlTLE").word, "TITLE");
    EXPECT_EQ(WordLookup("SCA1E").word, "SCALE");

    // Only two of these are new. "DATE." is stored without its stop, which makes "DATE" a repeat;
    // "TITLE" is there already, the empty word is ignored, and "99-q" is covered by the pattern
    // \d\d-\a. In the last one \d becomes the class code 4.
    for (const char* w : {"DATE.", "DATE", "TITLE", "", "99-q", "NEW\\dX"})
        WordLearn(w);
    EXPECT_EQ(WordTrainingWords(),
              (std::vector<std::string>{"TITLE", "\4\4-\1", "DATE", std::string("NEW\4X")}));
    // Starts at 5 so that the 0 checked below must have been written by the call.
    int32_t count = 5;
    ASSERT_EQ(TextWordSave(&count), 0);
    EXPECT_EQ(count, 0);
    // Class codes go back out as their escapes, and learned words follow the old ones in the order
    // they were learned.
    EXPECT_EQ(fileBytes(training), "TITLE\n\\d\\d-\\a\nDATE\nNEW\\dX\n");
    // Only the one file in the folder besides the main dictionary.
    int entries = 0;
    // A replacement file left over from the save would be counted here as a third entry.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_.path()))
        ++entries;
    EXPECT_EQ(entries, 2);

    // The same names again: nothing is read twice.
    ASSERT_EQ(init({(folder_ / "main.dic").string()}, training), WORD_INIT_OK);
    EXPECT_EQ(WordTrainingWords().size(), 4u);
    // A name no longer listed takes its training dictionary with it.
    ASSERT_EQ(init({(folder_ / "main.dic").string()}), WORD_INIT_OK);
    EXPECT_TRUE(WordTrainingName().empty());
    EXPECT_EQ(TextWordSave(&count), 0);
    // Words of the main store stay until a call without names.
    EXPECT_EQ(WordLookup("SCALE").similarity, 100);
    // No names at all empties the main store, and a lookup in an empty store gives 0.
    EXPECT_EQ(TextWordInit(0, nullptr, nullptr, -1, nullptr), WORD_INIT_OK);
    EXPECT_EQ(WordLookup("SCALE").similarity, 0);
}

// The saved dictionary takes its name while its writer still holds it:
// another save of the same file that clears the replacements nobody holds,
// run at the moment of the rename, leaves it alone and the words are kept.
TEST_F(Words, TheSavedFileIsHeldUntilItHasItsName)
{
    const std::string training = write("train.dic", "A\n");
    ASSERT_EQ(init({}, training), WORD_INIT_OK);
    WordLearn("LEARNED");
    // -1 tells a rename that was never seen from a clearing that ran and removed nothing, which is
    // 0.
    int cleared = -1;
    int32_t count = 3;
    {
        // The watch lives only for this block, so it covers just the rename made by the save.
        // Other targets are ignored by the path check.
        const RenameWatch watch([&](const auto&, const std::filesystem::path& to) {
            if (to == training)
                cleared = removeStaleReplacements(to);
        });
        EXPECT_EQ(TextWordSave(&count), 0);
    }
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(fileBytes(training), "A\nLEARNED\n");
}

TEST_F(Words, SavingWithoutTheFileWritesNothing)
{
    const std::string training = write("train.dic", "A\n");
    ASSERT_EQ(init({}, training), WORD_INIT_OK);
    WordLearn("LEARNED");
    // Removed after loading, so the words are still in memory when the save runs. It reports 0 all
    // the same and does not bring the file back.
    std::filesystem::remove(training);
    int32_t count = 3;
    EXPECT_EQ(TextWordSave(&count), 0);
    EXPECT_FALSE(std::filesystem::exists(training));
}

TEST_F(Words, DictionaryFilesGiveTheirFirstTokens)
{
    // Blank lines give no word, and a carriage return or leading tab is not part of one. \a, \d
    // and \c become the codes 1, 4 and 3, while an unknown escape such as \x and a lone backslash
    // at the end stay as written.
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"\n\n  \n", {}},
        {"ONE\r\nTWO three\n\tFOUR", {"ONE", "TWO", "FOUR"}},
        {"\\a\\d\\c\\x\\", {std::string("\1\4\3\\x\\")}},
        {"\x90\x7d\x96\xca", {"\x90\x7d\x96\xca"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WordParseDictionary(c.text), c.words);
        writeFuzzSeed("word_files", "dictionary" + std::to_string(c.words.size()), c.text);
    }
}
