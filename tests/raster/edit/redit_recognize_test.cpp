// The recognizer's raster commands: results mapped as the interface
// promises, and the recognition of a selection through the interpreter.
#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "recognition/icr_classifier.h"
#include "recognition/touch_split.h"
#include "recognition/word_dictionary.h"
#include "tests/raster/edit/redit_test_support.h"

#include <vector>

namespace {

// A training file of the kind this program writes, holding one pattern "A"
// of size 9 whose cells are all empty.
std::string trainingFileWithOnePattern()
{
    // The ten words go out high byte first, so 16384 becomes the bytes 0x40 0x00 and the block is
    // 20 bytes long whatever the host's byte order.
    std::string bytes;
    for (int w : {16384, 2, 0, 1, 20, 20, 0, 0, 0, 0})
        bytes += {char(w >> 8), char(w & 0xff)};
    // The explicit length 8 keeps the seven NULs after the A; without it the string would end at
    // the first one and all later bytes would shift.
    bytes += std::string("A\0\0\0\0\0\0\0", 8);
    for (int w : {0, 9, 0, 9})
        bytes += {char(w >> 8), char(w & 0xff)};
    return bytes + std::string(400, '\0');
}

// The callback is a plain function pointer with no context argument, so its results land in
// globals that SetUp clears before each test.
std::vector<std::string> gRead;
int gPasses = 0;
// Appends across passes, so gRead holds the strings of all angles together, while gPasses also
// counts a pass that delivers none. Each string is copied, so nothing here depends on the
// recognizer's buffers after the return.
int32_t collect(int32_t count, char** strings, double*, double*, int32_t, int32_t)
{
    ++gPasses;
    for (int32_t i = 0; i < count; ++i)
        gRead.push_back(strings[i]);
    return 0;
}

class ReditRecognize : public ReditTest {
protected:
    // Recognizer state is global to the process, so it is released on both sides of a test: after
    // the base set-up here, and before the base tear-down.
    void SetUp() override
    {
        ReditTest::SetUp();
        IcrReleaseAll();
        WordReleaseAll();
        TouchReleaseAll();
        gRead.clear();
        gPasses = 0;
    }
    void TearDown() override
    {
        IcrReleaseAll();
        WordReleaseAll();
        TouchReleaseAll();
        ReditTest::TearDown();
    }
    // Three blocks 7 by 10 pixels, 13 apart.
    static BitModel blocks(uint32_t rows, uint32_t columns)
    {
        // BitModel takes rows first but at() takes the column first. Both loop bounds are
        // inclusive: k = 0 fills columns 5 to 12 and k = 2 columns 45 to 52, all in rows 5 to 15,
        // so the model needs at least 53 columns and 16 rows.
        BitModel m(rows, columns);
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t y = 5; y <= 15; ++y)
                for (uint32_t x = 5 + 20 * k; x <= 12 + 20 * k; ++x)
                    m.at(x, y) = 1;
        return m;
    }
    static reditTextConvert textHandle()
    {
        // Value initialization zeroes the remaining fields, so delraster stays off until a test
        // sets it.
        reditTextConvert h{};
        h.spacesize = 1;
        h.maxSpaces = 1;
        h.maxCharSize = 100;
        // The cast silences any signature mismatch, so collect's parameters must be kept in step
        // with the interface by hand.
        h.callback = reinterpret_cast<ReditTextCallback>(collect);
        return h;
    }
};

} // namespace

TEST_F(ReditRecognize, TrainingFileCommands)
{
    int16_t angles[] = {0, 45, 90, 135, 180, 225, 270, 315};
    reditICRInit init{angles, 8};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_INIT, &init), REDIT_OK);
    EXPECT_EQ(IcrOrientationCount(), 8);

    const std::string file = path("a.icr");
    std::ofstream(file, std::ios::binary) << trainingFileWithOnePattern();
    // The handles take a char*, so the const path needs a mutable copy that outlives the calls.
    std::string name = file;
    // The same handle is used twice: it is refused with reason 16, then accepted when nothing but
    // loadAnyFile has changed.
    reditICROpen open{0, name.data(), 0, 0, 0};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_OPEN, &open), 19);
    EXPECT_EQ(open.reason, 16);
    open.loadAnyFile = 1;
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_OPEN, &open), REDIT_OK);
    EXPECT_EQ(open.fileID, 1);
    EXPECT_EQ(open.numOfChars, 1);
    reditICRTrain train{1, 1};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_TRAIN, &train), REDIT_OK);
    EXPECT_TRUE(IcrTrainingOn());
    reditICRSave save{name.data(), 1, 0};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_SAVE, &save), REDIT_OK);
    EXPECT_EQ(save.numOfChars, 1);
    // This name was neither written to disk nor opened, and the save answers 19 like the refused
    // open.
    std::string missing = path("none.icr");
    save.fileName = missing.data();
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_SAVE, &save), 19);
    reditTextTrain review{};
    EXPECT_EQ(RasterEdit(REDIT_TRAIN_TEXT, &review), REDIT_OK); // no verify function
    // Closing overwrites fileID with -1, so the handle needs a new number before reuse; 5 was not
    // handed out by any open here.
    reditICRClose close{1};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_CLOSE, &close), REDIT_OK);
    EXPECT_EQ(close.fileID, -1);
    close.fileID = 5;
    EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_CLOSE, &close), REDIT_E_WORKER);
}

TEST_F(ReditRecognize, DictionaryAndTouchCommands)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // command reads it.
    std::ofstream(path("main.dic")) << "SCALE\n";
    std::string main = path("main.dic"), missing = path("missing.dic");
    char* names[] = {main.data(), missing.data()};
    // Starting at 5 shows that both results, 0 for the good file and 1 for the missing one, were
    // really written.
    int32_t errors[2] = {5, 5};
    reditTextWordInit init{2, names, errors, -1, nullptr};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_INIT, &init), REDIT_E_FILE);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], 1);
    EXPECT_FALSE(fs::exists(missing));
    // Lowering the count drops the missing second name without rebuilding the arrays.
    init.dictCount = 1;
    EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_INIT, &init), REDIT_OK);
    reditTextWordSave words{7};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_SAVE, &words), REDIT_OK);
    EXPECT_EQ(words.numOfWords, 0);

    std::string empty;
    reditTextTouchInit touch{nullptr, empty.data()};
    EXPECT_EQ(RasterEdit(REDIT_TEXT_TOUCH_INIT, &touch), REDIT_E_FILE);
    std::ofstream(path("ref.txt")) << "-\n'bar'\n: 1\n|***\n|***\n|***\n\n";
    std::string ref = path("ref.txt");
    touch.refFileName = ref.data();
    EXPECT_EQ(RasterEdit(REDIT_TEXT_TOUCH_INIT, &touch), REDIT_OK);
    EXPECT_EQ(TouchReferenceCount(), 1);
}

TEST_F(ReditRecognize, SelectionIsReadAndPutBack)
{
    int16_t angles[] = {0, 90};
    reditICRInit init{angles, 2};
    ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_INIT, &init), REDIT_OK);
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(64, 32), REDIT_OK);
    const BitModel model = blocks(32, 64);
    paint(model);
    // The corners are inclusive, so 63 and 31 cover the whole 64 by 32 picture and all three
    // blocks are picked.
    pickWindow(0, 0, 63, 31, 0);
    reditTextConvert h = textHandle();
    EXPECT_EQ(RasterEdit(REDIT_CONVERT_TEXT, &h), REDIT_OK);
    // Two angles give two callback passes, yet one string in total: the other pass reports none.
    EXPECT_EQ(gPasses, 2);
    // No training file is loaded, so each block reads as a question mark, with one blank between
    // neighbours.
    EXPECT_EQ(gRead, (std::vector<std::string>{"? ? ?"}));
    EXPECT_EQ(current(), model);
    EXPECT_EQ(reditState().picking, 0);

    // With delraster the characters read leave the image.
    pickWindow(0, 0, 63, 31, 0);
    // The first run ended picking, hence the new pick above. Blocks read as question marks count
    // as read too, so the image ends up blank.
    h.delraster = 1;
    gRead.clear();
    EXPECT_EQ(RasterEdit(REDIT_CONVERT_TEXT, &h), REDIT_OK);
    EXPECT_EQ(gRead.size(), 1u);
    EXPECT_EQ(current(), BitModel(32, 64));
}

TEST_F(ReditRecognize, FailedRecognitionIsReportedAndTheSelectionKept)
{
    // No callback: the recognizer fails after the first pass's strings.
    int16_t angles[] = {0};
    reditICRInit init{angles, 1};
    ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_INIT, &init), REDIT_OK);
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(64, 32), REDIT_OK);
    const BitModel model = blocks(32, 64);
    paint(model);
    pickWindow(0, 0, 63, 31, 0);
    reditTextConvert h = textHandle();
    h.callback = nullptr;
    // Deletion is requested on purpose: the unchanged image then shows that a failed recognition
    // erases nothing.
    h.delraster = 1;
    EXPECT_NE(RasterEdit(REDIT_CONVERT_TEXT, &h), REDIT_OK);
    EXPECT_EQ(current(), model);
}
