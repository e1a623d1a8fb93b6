// Recognition with the program's first training file (default.icr, learned
// from the program's fonts when the program is built): text drawn through
// the program's text drawing at sizes between those the file holds,
// upright, turned by quarter turns and by an eighth, read with every search
// orientation the program sets. The reading of a text is the pass of the
// angle it was drawn at; what is read there is compared with what was
// drawn, spaces aside.
//
// The bounds lie a little below what the file reads today. The classifier
// reads one component at a time, so a character drawn in pieces (":", "=",
// a kanji with a separate radical) is read as several wrong ones, and a
// shape that looks the same turned ("o", "N", "-" against "|") may land in
// another orientation's pass; kana and kanji are held to the recall (drawn
// characters read in order) more than to the accuracy.
#include "tests/recognition/drawn_text.h"

#include "recognition/icr_classifier.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;
using namespace drawn;

const int16_t kProgramOrientations[] = {0, 45, 90, 135, 180, 225, 270, 315};

// Opens `file` as the program opens its default training file, training on.
int32_t openAsTheProgram(const fs::path& file, int32_t* patterns = nullptr)
{
    IcrReleaseAll();
    EXPECT_EQ(TextICRInit(kProgramOrientations, int32_t(std::size(kProgramOrientations))), 1);
    int32_t id = 0, count = 0, reason = 0;
    EXPECT_EQ(TextICROpen(1, file.string().c_str(), &id, &count, &reason), 0) << reason;
    TextICRTrain(id, 1);
    if (patterns)
        *patterns = count;
    return id;
}

class DefaultTraining : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)application();
        ASSERT_TRUE(fs::exists(TM_DEFAULT_ICR));
        // A copy: the build's file stays as it was made.
        fs::copy_file(TM_DEFAULT_ICR, file());
        id_ = openAsTheProgram(file(), &patterns_);
    }
    void TearDown() override { IcrReleaseAll(); }

    fs::path file() const { return folder_ / "default.icr"; }

    // Every text in both faces at every size, turned by `angle`.
    Tally read(const std::vector<std::u16string>& texts, std::initializer_list<int32_t> sizes,
               int32_t angle)
    {
        Tally tally;
        for (const char16_t* face : {kGothic, kMincho})
            for (const int32_t pixels : sizes)
                for (const std::u16string& text : texts) {
                    const std::u16string got = readText(drawText(text, face, pixels, angle), angle);
                    tally.add(got, text);
                    std::cout << "  " << angle << "° " << pixels << " px: " << toUtf8(text)
                              << " -> " << toUtf8(got) << "\n";
                }
        return tally;
    }

    ScratchFolder folder_;
    int32_t id_ = 0;
    int32_t patterns_ = 0;
};

const std::vector<std::u16string> kAlphanumerics = {
    u"DWG-NO.A3-1234", u"SCALE 1:50",  u"REV.C", u"2024.12.15", u"SHEET 2/5",
    u"M12x1.5",        u"Steel SS400", u"Qty 4", u"R10",        u"φ20±0.1"};

const std::vector<std::u16string> kTitleBlock = {
    u"図面番号", u"部品名称", u"尺度",   u"日付",       u"承認",   u"設計",
    u"製図",     u"検図",     u"材質",   u"数量",       u"単位",   u"備考",
    u"改訂",     u"株式会社", u"年月日", u"ステンレス", u"アルミ", u"ものとする"};

// The user's answer to every confirmation: the character drawn, upright,
// to be learned.
std::string gTrueLabel;
int32_t gLearnableAsks = 0;
int32_t confirmAndLearn(int32_t mode, char* label, int32_t labelSize, double*, double* orientation,
                        int32_t, IcrDrawFunction, IcrDrawFunction, int32_t* train)
{
    gLearnableAsks += mode == 1;
    std::fill(label, label + labelSize, '\0');
    std::copy_n(gTrueLabel.begin(), std::min<size_t>(gTrueLabel.size(), size_t(labelSize)), label);
    *orientation = 0;
    *train = 1;
    return 1;
}

struct AngleCase {
    int32_t angle;
    double minAccuracy;
    double minRecall;
};

void expectReading(const Tally& t, const AngleCase& c)
{
    std::cout << c.angle << "°: accuracy " << t.accuracy() << ", recall " << t.recall() << " of "
              << t.length << " characters\n";
    EXPECT_GE(t.accuracy(), c.minAccuracy) << c.angle << "°";
    EXPECT_GE(t.recall(), c.minRecall) << c.angle << "°";
}

} // namespace

TEST_F(DefaultTraining, HoldsTheDrawingCharacterSetInEveryOrientation)
{
    // Hundreds of characters, two faces, several sizes, eight orientations;
    // a file of 20 header bytes and 416 bytes a pattern.
    EXPECT_GT(patterns_, 10000);
    EXPECT_EQ(fs::file_size(file()), 20u + 416u * uint64_t(patterns_));
}

TEST_F(DefaultTraining, ReadsUprightAlphanumerics)
{
    expectReading(read(kAlphanumerics, {17, 24, 34}, 0), {0, 0.68, 0.7});
}

class DefaultTrainingTurned : public DefaultTraining {};

TEST_F(DefaultTrainingTurned, ReadsTurnedAlphanumerics)
{
    const AngleCase cases[] = {
        {90, 0.58, 0.58}, {180, 0.54, 0.54}, {270, 0.55, 0.55}, {45, 0.52, 0.52}};
    for (const AngleCase& c : cases)
        expectReading(read(kAlphanumerics, {17, 24, 34}, c.angle), c);
}

// A suite of its own, so that it runs beside the others.
class DefaultTrainingKana : public DefaultTraining {};

TEST_F(DefaultTrainingKana, ReadsKanaAndKanjiOfTitleBlocks)
{
    const AngleCase cases[] = {
        {0, 0.27, 0.5}, {90, 0.3, 0.52}, {180, 0.42, 0.5}, {270, 0.4, 0.5}, {45, 0.37, 0.45}};
    for (const AngleCase& c : cases)
        expectReading(read(kTitleBlock, {24, 34}, c.angle), c);
}

// The fields a user's recognition starts with (the options' defaults):
// no alignment needed, a space a character wide, one space at most, and
// the smallest and largest character 1.016 mm and 10.16 mm at `dpi`.
TextConvertFields userDefaults(double dpi)
{
    TextConvertFields f;
    f.callback = collectPasses;
    f.char_alignment = 0;
    f.spacesize = 1;
    f.maxSpaces = 1;
    f.minCharSize = int32_t(1.016 * dpi / 25.399999);
    f.maxCharSize = int32_t(10.16 * dpi / 25.399999);
    return f;
}

std::u16string marksOf(const std::u16string& text)
{
    std::u16string marks;
    for (const char16_t c : text)
        if (c == u'.' || c == u':' || c == u'°' || c == u'±' || c == u'-' || c == u'ー')
            marks += c;
    return marks;
}

// Dimensions and title-block values at the lettering heights of drawings
// (2.5, 3.5 and 5 mm capitals) scanned at 200 and 400 dpi, read with the
// user's defaults: every decimal point, colon and degree sign is read, in
// its place, although most are smaller than the smallest character, and a
// plus-minus sign is one character, not a plus and a dash.
TEST_F(DefaultTraining, ReadsDecimalPointsColonsAndDegreeSignsAtDrawingSizes)
{
    const std::vector<std::u16string> texts = {u"φ12.5 ±0.02", u"SCALE 1:50", u"45°",
                                               u"R2.5",        u"12:30",      u"0.05 90°"};
    Tally tally;
    for (const double dpi : {200.0, 400.0})
        for (const double capitalMm : {2.5, 3.5, 5.0})
            for (const char16_t* face : {kGothic, u"DejaVu Sans"}) {
                // Capitals are about 0.72 of the em.
                const auto pixels = int32_t(std::lround(capitalMm / 0.72 * dpi / 25.4));
                for (const std::u16string& text : texts) {
                    const std::u16string got =
                        readText(drawText(text, face, pixels, 0), 0, userDefaults(dpi));
                    EXPECT_EQ(toUtf8(marksOf(got)), toUtf8(marksOf(text)))
                        << dpi << " dpi, " << capitalMm << " mm: " << toUtf8(text) << " -> "
                        << toUtf8(got);
                    tally.add(got, text);
                }
            }
    std::cout << "accuracy " << tally.accuracy() << " of " << tally.length << " characters\n";
    EXPECT_GE(tally.accuracy(), 0.8);
}

TEST_F(DefaultTraining, LearnsACorrectionThatPersists)
{
    // Characters the file does not hold, and the held ones they resemble.
    const std::vector<std::u16string> unknown = {u"Σ", u"Ω", u"Ψ"};
    const std::vector<std::u16string> lookAlikes = {u"E", u"Z", u"W", u"Y", u"0", u"U"};
    for (const std::u16string& c : unknown)
        EXPECT_NE(readText(drawText(c, kGothic, 30, 0), 0), c);

    for (const std::u16string& c : unknown) {
        TextConvertFields f = readingFields(collectPasses);
        f.icrflag = 1;
        f.recogthresh = 100;
        f.ptrVerifyFunction = confirmAndLearn;
        gTrueLabel = cp932(c);
        gLearnableAsks = 0;
        EXPECT_EQ(readText(drawText(c, kGothic, 30, 0), 0, f), c);
        EXPECT_EQ(gLearnableAsks, 1) << toUtf8(c);
    }

    int32_t saved = 0;
    ASSERT_EQ(TextICRSave(file().string().c_str(), id_, &saved), 0);
    EXPECT_EQ(saved, patterns_ + 3);
    EXPECT_EQ(fs::file_size(file()), 20u + 416u * uint64_t(patterns_ + 3));
    int32_t reopened = 0;
    openAsTheProgram(file(), &reopened);
    EXPECT_EQ(reopened, patterns_ + 3);

    // Read without confirmation, at the size learned and at others.
    for (const std::u16string& c : unknown) {
        EXPECT_EQ(readText(drawText(c, kGothic, 30, 0), 0), c);
        EXPECT_EQ(readText(drawText(c, kGothic, 26, 0), 0), c);
        EXPECT_EQ(readText(drawText(c, kGothic, 36, 0), 0), c);
    }
    // The corrections take over no character the file held, in any pass.
    for (const std::u16string& c : lookAlikes) {
        (void)readText(drawText(c, kGothic, 30, 0), 0);
        for (const auto& [angle, text] : passes())
            for (const std::u16string& learned : unknown)
                EXPECT_EQ(utf16(text).find(learned), std::u16string::npos)
                    << toUtf8(c) << " at " << angle;
    }
}

// A title block's words in the faces drawings are lettered in, at sizes
// the file learned (the program's own face) and did not (the others),
// read with the user's defaults: letters and
// digits drawn alike (S and s, O and 0, l and 1) come out as drawn, and a
// radius stays R10.
TEST_F(DefaultTraining, ReadsTitleBlockWordsInTheLearnedFaces)
{
    const std::u16string text = u"DWG-NO.1234 SCALE 1:50 REV.C 2024.12.15 A3 SHEET 2/5 PART "
                                u"M12X1.5 QTY.4 STEEL SS400 NOTE R10 PHI.20";
    struct Case {
        const char16_t* face;
        int32_t pixels;
        size_t mostErrors;
    };
    // The bounds lie one above what the file reads today; an L may still
    // leave its line, and a serif N read as a kanji stays one.
    const Case cases[] = {
        {kGothic, 28, 1},
        {u"DejaVu Sans", 24, 4},
        {u"DejaVu Sans", 34, 3},
        {u"Liberation Sans", 30, 7},
        {u"DejaVu Sans Mono", 30, 3},
        {u"Liberation Serif", 34, 3},
    };
    for (const Case& c : cases) {
        const std::u16string got =
            readText(drawText(text, c.face, c.pixels, 0), 0, userDefaults(200));
        EXPECT_LE(editDistance(got, withoutSpaces(text)), c.mostErrors)
            << toUtf8(c.face) << " " << c.pixels << " px: " << toUtf8(got);
    }
}

namespace {

// The faces the program is installed with.
const char16_t* const kInstalledFaces[] = {
    u"DejaVu Sans", u"DejaVu Sans Mono", u"Liberation Sans", u"Liberation Serif", kGothic, kMincho};

// Em pixels of capitals `mm` high at `dpi` (capitals are about 0.72 of the
// em).
int32_t emOf(double mm, double dpi)
{
    return int32_t(std::lround(mm / 0.72 * dpi / 25.4));
}

// What the upright pass read, spaces kept, strings one space apart.
std::u16string readWithSpaces(const BitModel& picture, TextConvertFields f)
{
    PictureHandle handle(pictureFromModel(picture));
    passes().clear();
    std::u16string read;
    f.callback = [](int32_t count, char** strings, double*, double*, int32_t orientation, int32_t) {
        for (int32_t i = 0; i < count; ++i)
            passes()[orientation] += std::string(i ? " " : "") + strings[i];
        return int32_t{0};
    };
    EXPECT_EQ(TextConvert(handle.get(), f), 1);
    return utf16(passes()[0]);
}

size_t spacesIn(const std::u16string& s)
{
    return size_t(std::count(s.begin(), s.end(), u' '));
}

// Every answer of the user: the label as offered, learned.
int32_t acceptAsOffered(int32_t, char*, int32_t, double*, double*, int32_t, IcrDrawFunction,
                        IcrDrawFunction, int32_t* train)
{
    *train = 1;
    return 1;
}

std::vector<std::string> gOffered;
int32_t recordOffered(int32_t mode, char* label, int32_t labelSize, double* size,
                      double* orientation, int32_t confidence, IcrDrawFunction context,
                      IcrDrawFunction shape, int32_t* train)
{
    gOffered.emplace_back(label, strnlen(label, size_t(labelSize)));
    return acceptAsOffered(mode, label, labelSize, size, orientation, confidence, context, shape,
                           train);
}

} // namespace

// Dimension strings and notes read with the user's defaults: one space
// per word gap and none inside a word, in every installed face at the
// lettering heights of drawings scanned at 300 and 400 dpi. Spaces put
// where the text has them add nothing to the distance beyond the
// characters misread.
TEST_F(DefaultTraining, ReadsOneSpacePerWordGap)
{
    const std::vector<std::u16string> texts = {u"M10x1.5 DEPTH 20 R12.5", u"DRILL 4 HOLES EQ SP",
                                               u"SCALE 1:5 A2", u"WELD ALL AROUND 6"};
    size_t wrong = 0, gaps = 0;
    for (const char16_t* face : kInstalledFaces)
        for (const double dpi : {300.0, 400.0})
            for (const double mm : {2.5, 3.5, 5.0})
                for (const std::u16string& text : texts) {
                    const std::u16string got =
                        readWithSpaces(drawText(text, face, emOf(mm, dpi), 0), userDefaults(dpi));
                    gaps += spacesIn(text);
                    const bool right = spacesIn(got) == spacesIn(text) &&
                                       editDistance(got, text) ==
                                           editDistance(withoutSpaces(got), withoutSpaces(text));
                    wrong += !right;
                    if (!right)
                        std::cout << toUtf8(face) << " " << mm << " mm " << dpi
                                  << " dpi: " << toUtf8(text) << " -> " << toUtf8(got) << "\n";
                }
    std::cout << wrong << " of " << gaps << " word gaps' texts spaced wrongly\n";
    EXPECT_LE(wrong, 3u);
}

// A full stop followed by a word: Liberation Serif leaves less white after
// the stop than between its other words, and the word after it still
// takes its space; the digits after a decimal point stay in their number
// in every installed face, and the letters of an abbreviation in their
// word in the proportional Latin faces (the IPA faces' half-width stop
// leaves as much white as a word gap).
TEST_F(DefaultTraining, SpacesTheWordAfterAFullStopButNotADecimal)
{
    const std::u16string abbreviation = u"MADE IN U.S.A.";
    const std::vector<std::u16string> texts = {u"DWG NO. A3 REV. B", u"PART NO. 88 REV. D",
                                               u"CHECKED T. ITO", u"CHAMFER C0.5 R0.8 2.4 kg",
                                               abbreviation};
    for (const char16_t* face : kInstalledFaces)
        for (const double dpi : {300.0, 400.0})
            for (const double mm : {2.5, 3.0, 5.0})
                for (const std::u16string& text : texts) {
                    if (text == abbreviation && (face == kGothic || face == kMincho))
                        continue;
                    const std::u16string got =
                        readWithSpaces(drawText(text, face, emOf(mm, dpi), 0), userDefaults(dpi));
                    EXPECT_EQ(spacesIn(got), spacesIn(text))
                        << toUtf8(face) << " " << mm << " mm " << dpi << " dpi: " << toUtf8(got);
                    EXPECT_EQ(editDistance(got, text),
                              editDistance(withoutSpaces(got), withoutSpaces(text)))
                        << toUtf8(face) << " " << mm << " mm " << dpi << " dpi: " << toUtf8(got);
                }
}

// A plus-minus sign is one character, its bar none of its own, and a ring
// raised after digits a degree sign, also where the user confirms every
// character: what is offered is what the line reads.
TEST_F(DefaultTraining, OffersPlusMinusAndDegreeSignsAsTheLineReadsThem)
{
    const std::vector<std::u16string> texts = {u"φ25 ±0.05 45°", u"TOL ±0.1 30°"};
    for (const char16_t* face : kInstalledFaces)
        for (const double dpi : {300.0, 400.0})
            for (const double mm : {2.5, 3.5}) {
                SCOPED_TRACE(toUtf8(face) + " " + std::to_string(mm) + " mm " +
                             std::to_string(int(dpi)) + " dpi");
                for (const std::u16string& text : texts) {
                    TextConvertFields f = userDefaults(dpi);
                    f.recogthresh = 100;
                    f.ptrVerifyFunction = recordOffered;
                    gOffered.clear();
                    const std::u16string got =
                        readText(drawText(text, face, emOf(mm, dpi), 0), 0, f);
                    EXPECT_EQ(toUtf8(marksOf(got)), toUtf8(marksOf(text)))
                        << toUtf8(text) << " -> " << toUtf8(got);
                    // Every character drawn is offered once: the bar of the
                    // sign is not offered.
                    EXPECT_EQ(gOffered.size(), withoutSpaces(text).size())
                        << toUtf8(text) << " -> " << toUtf8(got);
                    IcrReleaseAll();
                    id_ = openAsTheProgram(file(), &patterns_);
                }
            }
}

// A small page of drawing text at 3 mm and 400 dpi in each installed face:
// the character error rate (spaces aside) stays under 3 percent in each.
// Tesseract reads such a page at 1 to 4 percent (bench_recognition,
// BM_DrawingText).
TEST_F(DefaultTraining, ReadsAPageOfDrawingTextInEveryInstalledFace)
{
    const std::vector<std::u16string> page = {
        u"M8x1.25 DEPTH 16",    u"2-φ5.5 THRU R4",  u"CHAMFER C1 ±0.1 45°", u"SCALE 1:10 REV. C",
        u"MATERIAL S45C QTY 4", u"DATE 2025.06.30", u"NOTE: BREAK EDGES",   u"FINISH Ra 1.6"};
    struct Floor {
        const char16_t* face;
        double mostErrors; // share of the drawn characters
    };
    const Floor floors[] = {{u"DejaVu Sans", 0.03},
                            {u"DejaVu Sans Mono", 0.03},
                            {u"Liberation Sans", 0.03},
                            {u"Liberation Serif", 0.03},
                            {kGothic, 0.03},
                            {kMincho, 0.03}};
    for (const Floor& floor : floors) {
        Tally tally;
        for (const std::u16string& line : page) {
            const std::u16string got =
                readText(drawText(line, floor.face, emOf(3, 400), 0), 0, userDefaults(400));
            tally.add(got, line);
            if (got != withoutSpaces(line))
                std::cout << toUtf8(floor.face) << ": " << toUtf8(line) << " -> " << toUtf8(got)
                          << "\n";
        }
        std::cout << toUtf8(floor.face) << ": error rate " << 1 - tally.accuracy() << "\n";
        EXPECT_LE(1 - tally.accuracy(), floor.mostErrors) << toUtf8(floor.face);
    }
}

// Characters read with the user's defaults as drawn where the classifier's
// search, which scores a pattern in full only when its coarse cells beat
// the best so far, passes over their own patterns: a character a pixel
// narrower than learned loses most of its coarse overlap. DejaVu Sans
// Mono's D read as B or O, IPA Gothic's M as N, IPA Mincho's zero as G,
// Liberation Serif's H as n.
TEST_F(DefaultTraining, ReadsCharactersTheCoarseSearchPassesOver)
{
    struct Case {
        const char16_t* face;
        double mm, dpi;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"DejaVu Sans Mono", 3, 400, u"WELD ALL AROUND 6"},
        {u"DejaVu Sans Mono", 3, 400, u"BREAK EDGES"},
        {u"DejaVu Sans Mono", 3.5, 400, u"BOTH SIDES"},
        {u"DejaVu Sans Mono", 3.5, 400, u"DATE DRAWN"},
        {u"DejaVu Sans Mono", 5, 300, u"DRILL CBORE"},
        {u"DejaVu Sans Mono", 5, 400, u"ANODIZE"},
        {kGothic, 3, 400, u"M10x1.5 6-M8"},
        {kGothic, 5, 300, u"M6x1.0 DEPTH"},
        {kMincho, 3, 300, u"2025.05.08"},
        {kMincho, 2.5, 400, u"REV. 2025.01.09"},
        {u"Liberation Serif", 3, 300, u"HEAT THREAD"},
        {u"Liberation Serif", 3, 300, u"SHAFT"},
        // Its S read in full as s: the I beside it stays a capital.
        {u"DejaVu Sans", 2.5, 400, u"FINISH ANODIZE"},
        {u"DejaVu Sans", 2.5, 400, u"DIMENSIONS IN mm"},
    };
    for (const Case& c : cases) {
        const std::u16string got =
            readText(drawText(c.text, c.face, emOf(c.mm, c.dpi), 0), 0, userDefaults(c.dpi));
        EXPECT_EQ(toUtf8(got), toUtf8(withoutSpaces(c.text)))
            << toUtf8(c.face) << " " << c.mm << " mm " << c.dpi << " dpi";
    }
    for (double mm = 1.5; mm < 5.01; mm += 0.1)
        for (const double dpi : {300.0, 400.0})
            std::cout << "SWEEP " << mm << " " << dpi << " "
                      << toUtf8(readText(
                             drawText(u"M10x1.5 DEPTH 20 R12.5 SECTION", kGothic, emOf(mm, dpi), 0),
                             0, userDefaults(dpi)))
                      << "\n";
}

// DejaVu Sans Mono draws the zero as its O with a dot inside: a ring with
// the dot is a zero wherever it stands, one without it beside such zeros
// the letter O, and the dot no character of its own, also at sizes where
// it is larger than the smallest character. A face of plain zeros is read
// by the line as before.
TEST_F(DefaultTraining, ReadsZerosByTheirMark)
{
    const std::vector<std::u16string> page = {u"DWG NO. 1024", u"CHECKED T. ITO 2025.01.09",
                                              u"SHEET 1 OF 30", u"DIMENSIONS 10 OFF"};
    struct Case {
        const char16_t* face;
        double mm, dpi;
    };
    const Case cases[] = {{u"DejaVu Sans Mono", 2.5, 300}, {u"DejaVu Sans Mono", 3, 400},
                          {u"DejaVu Sans Mono", 5, 300},   {u"DejaVu Sans Mono", 7, 400},
                          {u"DejaVu Sans", 3, 400},        {u"Liberation Sans", 3, 400}};
    for (const Case& c : cases) {
        std::u16string drawn;
        for (const std::u16string& line : page)
            drawn += withoutSpaces(line);
        const std::u16string got =
            readText(drawLines(page, c.face, emOf(c.mm, c.dpi)), 0, userDefaults(c.dpi));
        EXPECT_EQ(toUtf8(got), toUtf8(drawn))
            << toUtf8(c.face) << " " << c.mm << " mm " << c.dpi << " dpi";
    }
}

namespace {

// `text` with a circle drawn round it, as a numbered balloon: the ring's
// outer diameter `ring` and its line `stroke` in pixels, centred on the
// text's black box, a margin of a stroke's width all round; a ring of 0 is
// none.
BitModel balloon(std::u16string_view text, const char16_t* face, int32_t pixels, double ring,
                 double stroke)
{
    const BitModel drawn = drawText(text, face, pixels, 0);
    uint32_t minX = drawn.columns, maxX = 0, minY = drawn.rows, maxY = 0;
    for (uint32_t y = 0; y < drawn.rows; ++y)
        for (uint32_t x = 0; x < drawn.columns; ++x)
            if (drawn.at(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    const auto side = uint32_t(std::max({ring + 4 * stroke, double(maxX - minX + 1) + 4 * stroke,
                                         double(maxY - minY + 1) + 4 * stroke}));
    BitModel m(side, side);
    const double centre = (side - 1) / 2.0;
    const auto offX = int64_t(std::lround(centre - (minX + maxX) / 2.0)),
               offY = int64_t(std::lround(centre - (minY + maxY) / 2.0));
    for (uint32_t y = minY; y <= maxY; ++y)
        for (uint32_t x = minX; x <= maxX; ++x)
            if (drawn.at(x, y))
                m.at(uint32_t(int64_t(x) + offX), uint32_t(int64_t(y) + offY)) = 1;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            if (ring > 0 && d <= ring / 2 && d > ring / 2 - stroke)
                m.at(x, y) = 1;
        }
    return m;
}

} // namespace

// Numbered balloons, a circle drawn round a short text, with every ring the
// user's size limits let be read (up to 10.16 mm) round capitals of 2.5 to
// 5 mm: the ring is a character of its own (or none, when it is read in
// another orientation) and the text inside reads as it reads without the
// ring, none of it taken for the dot of a zero; nearly all of it as drawn.
// A zero's own dot is a mark of its own kind: dotted zeros still read as
// zeros (ReadsDottedAndSlashedZerosAtEverySize).
TEST_F(DefaultTraining, ReadsTheTextInsideBalloons)
{
    const std::u16string texts[] = {u"5", u"A", u"12", u"R10", u"3", u"B"};
    size_t balloons = 0, asDrawn = 0;
    for (const char16_t* face : {u"DejaVu Sans", kGothic, u"Liberation Serif"})
        for (const double dpi : {300.0, 400.0})
            for (const double ringMm : {4.0, 5.0, 6.0, 8.0, 10.0})
                for (const double capitalMm : {2.5, 3.5, 5.0})
                    for (const std::u16string& text : texts) {
                        const double ring = ringMm * dpi / 25.4, stroke = 0.35 * dpi / 25.4;
                        const int32_t pixels = emOf(capitalMm, dpi);
                        // The text's box fits inside the ring's white with
                        // a stroke to spare (capitals 0.72, digits and
                        // capitals some 0.65 of the em wide).
                        const double w = 0.65 * pixels * double(text.size()), h = 0.72 * pixels;
                        if (std::hypot(w / 2, h / 2) > ring / 2 - 2 * stroke)
                            continue;
                        ++balloons;
                        const std::u16string alone =
                            readText(balloon(text, face, pixels, 0, stroke), 0, userDefaults(dpi));
                        const std::u16string got = readText(
                            balloon(text, face, pixels, ring, stroke), 0, userDefaults(dpi));
                        asDrawn += alone == text;
                        const bool whole = got == alone || (got.size() == alone.size() + 1 &&
                                                            got.substr(1) == alone);
                        EXPECT_TRUE(whole)
                            << toUtf8(face) << " " << dpi << " dpi, ring " << ringMm
                            << " mm, capitals " << capitalMm << " mm: " << toUtf8(text) << " -> "
                            << toUtf8(got) << ", without the ring " << toUtf8(alone);
                    }
    std::cout << asDrawn << " of " << balloons << " balloons' texts read as drawn\n";
    EXPECT_GT(balloons, 100u);
    EXPECT_GE(double(asDrawn), 0.9 * double(balloons));
}

// The zeros the mark inside a ring is taken for: DejaVu Sans Mono's dot,
// Liberation Mono's square and a slash apart from the ring drawn into a
// plain zero, at capitals of 2.5 to 7 mm: each reads as a zero, its mark
// no character of its own.
TEST_F(DefaultTraining, ReadsDottedAndSlashedZerosAtEverySize)
{
    struct Case {
        const char16_t* face;
        bool slash; // drawn into the face's plain zero
    };
    const Case cases[] = {
        {u"DejaVu Sans Mono", false}, {u"Liberation Mono", false}, {u"DejaVu Sans", true}};
    for (const Case& c : cases)
        for (const double dpi : {300.0, 400.0})
            for (const double capitalMm : {2.5, 3.5, 5.0, 7.0}) {
                const int32_t pixels = emOf(capitalMm, dpi);
                BitModel m = drawText(u"10", c.face, pixels, 0);
                if (c.slash) {
                    // The zero's box: the black right of the one's.
                    uint32_t minX = m.columns, maxX = 0, minY = m.rows, maxY = 0;
                    for (uint32_t y = 0; y < m.rows; ++y)
                        for (uint32_t x = uint32_t(pixels) + uint32_t(0.45 * pixels); x < m.columns;
                             ++x)
                            if (m.at(x, y)) {
                                minX = std::min(minX, x);
                                maxX = std::max(maxX, x);
                                minY = std::min(minY, y);
                                maxY = std::max(maxY, y);
                            }
                    const double cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0,
                                 half = 0.2 * (maxY - minY), width = 0.05 * pixels + 1;
                    // From lower left to upper right, at half the slope of
                    // the height over the width.
                    for (double t = -1; t <= 1; t += 0.01)
                        for (double k = -width / 2; k <= width / 2; k += 0.5)
                            m.at(uint32_t(std::lround(cx + t * half * 0.5 + k)),
                                 uint32_t(std::lround(cy - t * half))) = 1;
                }
                const std::u16string got = readText(m, 0, userDefaults(dpi));
                EXPECT_EQ(toUtf8(got), "10") << toUtf8(c.face) << (c.slash ? " slashed " : " ")
                                             << dpi << " dpi, " << capitalMm << " mm";
            }
}

// IPA Mincho's B at 3 mm and 400 dpi read as 8 (and the O beside it as a
// zero); the M8 and C0.5 of dimensions stay as they are.
TEST_F(DefaultTraining, ReadsIpaMinchoCapitalsBetweenTheLearnedSizes)
{
    const std::u16string line = u"BOTH SIDES CBORE BREAK 6-M8 C0.5 BURRS";
    for (const double mm : {2.9, 3.0, 3.1}) {
        const std::u16string got =
            readText(drawText(line, kMincho, emOf(mm, 400), 0), 0, userDefaults(400));
        EXPECT_EQ(toUtf8(got), toUtf8(withoutSpaces(line))) << mm << " mm";
    }
}

// Lines of a page one below the other: a full stop takes the upper dot of
// a colon only in its own line, never that of a colon above or below it,
// and each line reads as drawn.
TEST_F(DefaultTraining, ReadsFullStopsAndColonsOfNeighbouringLines)
{
    // Each full stop stands right above a colon's upper dot.
    const std::vector<std::u16string> lines = {u"SCALE 1.5", u"SCALE 1:5", u"SCALE 1.5",
                                               u"SCALE 1:5"};
    std::u16string drawn;
    for (const std::u16string& line : lines)
        drawn += withoutSpaces(line);
    for (const char16_t* face : {u"DejaVu Sans Mono", u"DejaVu Sans", u"Liberation Sans"})
        for (const double mm : {2.5, 3.0, 3.5}) {
            const std::u16string got =
                readText(drawLines(lines, face, emOf(mm, 400)), 0, userDefaults(400));
            EXPECT_EQ(toUtf8(got), toUtf8(drawn)) << toUtf8(face) << " " << mm << " mm";
        }
}

// DejaVu Sans's U at 3 mm and 400 dpi matches the small u best: a u as
// high as the capitals beside it is the capital, also beside the tail of
// a Q, and one of the x-height stays small.
TEST_F(DefaultTraining, ReadsTheCapitalUByItsHeight)
{
    struct Case {
        const char16_t* face;
        double mm;
        const char16_t* text;
    };
    const Case cases[] = {{u"DejaVu Sans", 3, u"EQUALLY SPACED"},
                          {u"DejaVu Sans", 3, u"BREAK ALL EDGES EQUALLY"},
                          {u"DejaVu Sans", 3, u"thru 4 holes"},
                          {u"Liberation Sans", 3, u"EQUALLY SPACED"}};
    for (const Case& c : cases) {
        const std::u16string got =
            readText(drawText(c.text, c.face, emOf(c.mm, 400), 0), 0, userDefaults(400));
        EXPECT_EQ(toUtf8(got), toUtf8(withoutSpaces(c.text))) << toUtf8(c.face) << " " << c.mm;
    }
}

// IPA Gothic's 1, a stem with a flag, matches its square bracket best at
// most sizes, and its O between an I and a letter was left a zero: a
// bracket without its partner on the line is a one beside digits, and an O
// between letters (I among them) the letter, at every capital height from
// 2 to 5 mm at 300 and 400 dpi; brackets in pairs stay brackets.
TEST_F(DefaultTraining, ReadsIpaGothicOnesAndLoneBrackets)
{
    const std::u16string line = u"M10x1.5 DEPTH 20 R12.5 SECTION";
    for (int tenths = 20; tenths <= 50; ++tenths)
        for (const double dpi : {300.0, 400.0}) {
            const std::u16string got = readText(
                drawText(line, kGothic, emOf(tenths / 10.0, dpi), 0), 0, userDefaults(dpi));
            EXPECT_EQ(toUtf8(got), toUtf8(withoutSpaces(line)))
                << tenths / 10.0 << " mm " << dpi << " dpi";
        }
    // Liberation Serif's I reads as a bracket too.
    struct Case {
        const char16_t* face;
        double mm;
        const char16_t* text;
    };
    const Case brackets[] = {
        {kGothic, 2.5, u"REF [12.5]"},           {kGothic, 2.5, u"PART [A] 12"},
        {u"DejaVu Sans", 2.5, u"[25] R12.5"},    {u"DejaVu Sans", 2.5, u"PART [A] 12"},
        {u"Liberation Serif", 3, u"REF [12.5]"}, {u"Liberation Serif", 3, u"DIMENSIONS FINISH"}};
    for (const Case& c : brackets) {
        const std::u16string got =
            readText(drawText(c.text, c.face, emOf(c.mm, 400), 0), 0, userDefaults(400));
        EXPECT_EQ(toUtf8(got), toUtf8(withoutSpaces(c.text))) << toUtf8(c.face) << " " << c.mm;
    }
}
