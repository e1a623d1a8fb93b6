// The classifier's open files, training, review and matching.
#include "recognition/icr_classifier.h"
#include "recognition/icr_train_file.h"
#include "tests/recognition/icr_file_bytes.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Points of the '#' of `rows`, each a `scale` by `scale` block, turned by
// `quarterTurns` · 90 degrees (x, y) -> (y, -x) in page terms, then moved to
// positive positions.
std::vector<TextPoint> shape(const std::vector<std::string>& rows, int scale, int quarterTurns = 0)
{
    std::vector<TextPoint> points;
    const int h = static_cast<int>(rows.size()) * scale;
    const int w = static_cast<int>(rows[0].size()) * scale;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (rows[static_cast<size_t>(y / scale)][static_cast<size_t>(x / scale)] != '#')
                continue;
            int px = x, py = y, pw = w, ph = h;
            for (int t = 0; t < quarterTurns; ++t) {
                const int nx = py, ny = pw - 1 - px;
                px = nx;
                py = ny;
                std::swap(pw, ph);
            }
            points.push_back({double(px + 50), double(py + 70)});
        }
    return points;
}

const std::vector<std::string> kL = {"#....", "#....", "#....", "#....", "#....", "#####"};
const std::vector<std::string> kT = {"#####", "..#..", "..#..", "..#..", "..#..", "..#.."};
const std::vector<std::string> kO = {".###.", "#...#", "#...#", "#...#", "#...#", ".###."};

std::unique_ptr<IcrPattern> glyphOf(const std::vector<TextPoint>& points)
{
    auto g = std::make_unique<IcrPattern>();
    IcrGlyphBox box;
    EXPECT_EQ(IcrMakeGlyph(points, 0, 1000, *g, box), IcrGlyphStatus::Made);
    return g;
}

class IcrClassifier : public ::testing::Test {
protected:
    void SetUp() override { IcrReleaseAll(); }
    void TearDown() override { IcrReleaseAll(); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return (folder_ / name).string();
    }
    int32_t open(const std::string& path, int32_t loadAny = 1)
    {
        int32_t id = 0, count = 0, reason = 0;
        EXPECT_EQ(TextICROpen(loadAny, path.c_str(), &id, &count, &reason), 0) << path;
        return id;
    }
    // A training file holding nothing, opened with training on.
    int32_t trainingFile(const std::string& name)
    {
        const int32_t id = open(write(name, headerBytes(1)));
        TextICRTrain(id, 1);
        return id;
    }
    void init(std::vector<int16_t> angles)
    {
        ASSERT_EQ(TextICRInit(angles.data(), static_cast<int32_t>(angles.size())), 1);
    }

    ScratchFolder folder_;
};

// The review's verify function as a std::function the tests set.
std::function<int32_t(char*, double*, double*)> gReview;
std::vector<std::array<int32_t, 3>> gLines;
int32_t reviewThunk(int32_t mode, char* label, int32_t labelSize, double* size, double* orient,
                    int32_t confidence, IcrDrawFunction context, IcrDrawFunction shape,
                    int32_t* train)
{
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(labelSize, 8);
    EXPECT_EQ(confidence, 100);
    EXPECT_EQ(*train, 0);
    gLines.clear();
    auto line = [](int32_t x0, int32_t x1, int32_t y) { gLines.push_back({x0, x1, y}); };
    context(41, 41, line);
    EXPECT_TRUE(gLines.empty());
    shape(41, 41, line);
    return gReview(label, size, orient);
}

} // namespace

TEST_F(IcrClassifier, OpenReportsWhyAFileIsRefused)
{
    const std::string full = trainFileBytes({RecordBytes{"A"}});
    struct Case {
        const char* what;
        std::string path;
        int32_t loadAny;
        int32_t result, reason, count;
    } cases[] = {
        {"empty name", "", 1, 19, 16, 0},
        {"missing", (folder_ / "none.icr").string(), 1, 19, 16, 0},
        {"kind 1 without any", write("k1.icr", trainFileBytes({{}}, 1)), 0, 19, 16, 0},
        {"kind 1 with any", write("k1b.icr", trainFileBytes({{}, {}}, 1)), 1, 0, 0, 2},
        {"cut", write("cut.icr", full.substr(0, 300)), 1, 19, 32, 0},
        {"bad header", write("bad.icr", std::string(20, '\x40')), 1, 19, 64, 0},
        {"zero bytes", write("zero.icr", ""), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t id = 99, count = 99, reason = 99;
        EXPECT_EQ(TextICROpen(c.loadAny, c.path.c_str(), &id, &count, &reason), c.result) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(id > 0, c.result == 0) << c.what;
    }
}

TEST_F(IcrClassifier, IdsReuseTheSmallestFreeOne)
{
    const std::string path = write("a.icr", "");
    EXPECT_EQ(open(path), 1);
    EXPECT_EQ(open(path), 2);
    EXPECT_EQ(open(path), 3);
    int32_t id = 2;
    EXPECT_EQ(TextICRClose(&id), 1);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(TextICRClose(&id), 0);
    id = 7;
    EXPECT_EQ(TextICRClose(&id), 0);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(open(path), 2);
    EXPECT_EQ(open(path), 4);
}

TEST_F(IcrClassifier, AtMostOneFileTrains)
{
    init({0});
    const int32_t first = trainingFile("1.icr");
    const int32_t second = open(write("2.icr", headerBytes(1)));
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    // Where a confirmed glyph goes tells which file trains.
    struct Step {
        int32_t id, on;
        int32_t expectFirst, expectSecond; // patterns saved from each
    } steps[] = {
        {2, 0, 1, 0}, // file 1 keeps training
        {2, 1, 1, 1}, // file 2 trains, file 1 is switched off
        {1, 0, 1, 2}, // switching 1 off leaves 2
        {2, 2, 1, 2}, // anything but 1 is off: nothing trains
    };
    for (const Step& s : steps) {
        TextICRTrain(s.id, s.on);
        IcrAddPattern(glyphOf(shape(kL, 3)), "L", 18, 0);
        int32_t n = -1;
        EXPECT_EQ(TextICRSave((folder_ / "1.icr").string().c_str(), first, &n), 0);
        EXPECT_EQ(n, s.expectFirst) << s.id << "," << s.on;
        n = -1;
        EXPECT_EQ(TextICRSave((folder_ / "2.icr").string().c_str(), second, &n), 0);
        EXPECT_EQ(n, s.expectSecond) << s.id << "," << s.on;
    }
    EXPECT_FALSE(IcrTrainingOn());
}

TEST_F(IcrClassifier, SaveAndReopenKeepTheRecordOrder)
{
    RecordBytes a{"A", 0, 10, 0, 9}, b{"\x90\x7d", 90, 20, 0, 19}, c{"C", 360, 30, 0, 29};
    a.cells[1][2] = 255;
    b.cells[3][4] = 17;
    c.cells[19][19] = 254;
    const std::string path = write("t.icr", trainFileBytes({a, b, c}, 1));
    const int32_t id = open(path);
    int32_t written = 0;
    ASSERT_EQ(TextICRSave(path.c_str(), id, &written), 0);
    EXPECT_EQ(written, 3);
    // Read and written again, the file holds what it held, in its order.
    EXPECT_EQ(fileBytes(path).substr(20), trainFileBytes({a, b, c}, 1).substr(20));
    const std::vector<RecordBytes> back = recordsIn(fileBytes(path));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].label, a.label);
    EXPECT_EQ(back[0].size, 10);
    EXPECT_EQ(back[0].gsize, 9);
    EXPECT_EQ(back[1].label, b.label);
    EXPECT_EQ(back[1].cells, b.cells);
    EXPECT_EQ(back[2].label, c.label);
    EXPECT_EQ(back[2].orient, 360);
    EXPECT_EQ(back[2].cells, c.cells);
    // Nothing but the file is left in its folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
    // Reopened by the writer's kind it needs any kind to be accepted.
    int32_t id2 = 0, count = 0, reason = 0;
    EXPECT_EQ(TextICROpen(0, path.c_str(), &id2, &count, &reason), 19);
    EXPECT_EQ(reason, 16);
    EXPECT_EQ(TextICROpen(1, path.c_str(), &id2, &count, &reason), 0);
    EXPECT_EQ(count, 3);
}

TEST_F(IcrClassifier, ASavedFileClassifiesAsBefore)
{
    init({0, 45, 90, 135, 180, 225, 270, 315});
    const std::string path = write("s.icr", headerBytes(1));
    int32_t id = open(path);
    TextICRTrain(id, 1);
    // Twins (one shape, two labels) tie on every query: the newest wins,
    // before saving and after.
    IcrAddPattern(glyphOf(shape(kO, 4)), "O", 24, 0);
    IcrAddPattern(glyphOf(shape(kO, 4)), "0", 24, 0);
    IcrAddPattern(glyphOf(shape(kL, 3)), "L", 18, 0);
    IcrAddPattern(glyphOf(shape(kL, 3)), "l", 18, 0);
    IcrAddPattern(glyphOf(shape(kT, 5, 1)), "T", 30, 90);
    IcrAddPattern(glyphOf(shape(kT, 5, 1)), "t", 30, 90);
    IcrAddPattern(glyphOf(shape(kT, 4)), "T", 24, 360);
    std::vector<std::unique_ptr<IcrPattern>> queries;
    for (const auto* rows : {&kL, &kT, &kO})
        for (int scale : {2, 4, 7})
            for (int turns : {0, 1, 2, 3})
                queries.push_back(glyphOf(shape(*rows, scale, turns)));
    auto classify = [&queries] {
        std::vector<std::string> got;
        for (const auto& q : queries) {
            const IcrMatch m = IcrMatchGlyph(*q);
            got.push_back(std::string(m.label) + " " + std::to_string(m.confidence) + " " +
                          std::to_string(m.orientation) + " " + std::to_string(m.size));
        }
        return got;
    };
    const std::vector<std::string> before = classify();
    EXPECT_EQ(before[0].substr(0, 2), "l ");
    int32_t written = 0;
    ASSERT_EQ(TextICRSave(path.c_str(), id, &written), 0);
    ASSERT_EQ(written, 7);
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(TextICRClose(&id), 1);
        id = open(path);
        TextICRTrain(id, 1);
        EXPECT_EQ(classify(), before) << "cycle " << cycle;
        ASSERT_EQ(TextICRSave(path.c_str(), id, &written), 0);
    }
}

TEST_F(IcrClassifier, SaveNeedsAnExistingTargetAndAnOpenId)
{
    const std::string path = write("t.icr", trainFileBytes({RecordBytes{"A"}}));
    const int32_t id = open(path);
    int32_t written = 5;
    const std::string missing = (folder_ / "missing.icr").string();
    EXPECT_EQ(TextICRSave(missing.c_str(), id, &written), 19);
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(TextICRSave("", id, &written), 19);
    EXPECT_EQ(TextICRSave(path.c_str(), id + 1, &written), 0); // not open: nothing written
    EXPECT_EQ(written, 0);
    EXPECT_EQ(fileBytes(path), trainFileBytes({RecordBytes{"A"}}));
}

TEST_F(IcrClassifier, ZeroByteFileStaysEmpty)
{
    const std::string path = write("z.icr", "");
    const int32_t id = open(path, 0);
    int32_t written = 5;
    EXPECT_EQ(TextICRSave(path.c_str(), id, &written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(IcrClassifier, DeletingEveryPatternInReviewEmptiesTheFile)
{
    const std::string path = write("d.icr", trainFileBytes({RecordBytes{"A"}, RecordBytes{"B"}}));
    const int32_t id = open(path);
    TextICRTrain(id, 1);
    int offered = 0;
    gReview = [&](char*, double*, double*) {
        ++offered;
        return -1;
    };
    TextTrain(0, nullptr, 0, nullptr, reviewThunk);
    EXPECT_EQ(offered, 2);
    int32_t written = 5;
    EXPECT_EQ(TextICRSave(path.c_str(), id, &written), 0);
    EXPECT_EQ(written, 0);
    int32_t again = 0, count = 9, reason = 0;
    ASSERT_EQ(TextICROpen(1, path.c_str(), &again, &count, &reason), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(IcrClassifier, ReviewOffersTheChosenPatternsAndKeepsTheAnswers)
{
    std::vector<RecordBytes> records;
    for (auto [label, orient] :
         {std::pair<const char*, int16_t>{"A", 0}, {"B", 90}, {"A", 90}, {"C", 180}})
        records.push_back(RecordBytes{label, orient, 12, 0, 12});
    records[2].cells[10][10] = 255;
    records[2].cells[11][10] = 200; // halo: not drawn
    const std::string path = write("r.icr", trainFileBytes(records));
    const int32_t id = open(path);
    TextICRTrain(id, 1);

    struct Case {
        std::vector<int16_t> orients;
        std::vector<const char*> chars;
        std::string offered; // labels in list order (newest first)
    } cases[] = {
        {{}, {}, "CABA"},        {{90}, {}, "AB"},
        {{90, 180}, {}, "CAB"},  {{}, {"A", nullptr, "C"}, "AA"},
        {{}, {"", "A"}, "CABA"}, // an empty first entry filters nothing
        {{90}, {"A"}, "A"},
    };
    for (const Case& c : cases) {
        std::string offered;
        gReview = [&](char* label, double*, double*) {
            offered += label;
            return 1;
        };
        TextTrain(static_cast<int32_t>(c.orients.size()), c.orients.data(),
                  static_cast<int32_t>(c.chars.size()), c.chars.data(), reviewThunk);
        EXPECT_EQ(offered, c.offered);
    }

    // The answer's label, size and orientation are kept (truncated); the
    // pattern drawn is the one under review, 2 pixels a cell at 41 by 41.
    gReview = [&](char* label, double* size, double* orient) {
        if (label[0] == 'A' && *orient == 90) {
            EXPECT_EQ(gLines, (std::vector<std::array<int32_t, 3>>{{20, 22, 20}, {20, 22, 21}}));
            std::strcpy(label, "Z");
            *size = 33.9;
            *orient = 45.7;
        }
        return 1;
    };
    TextTrain(0, nullptr, 0, nullptr, reviewThunk);
    int offered = 0;
    gReview = [&](char*, double*, double*) {
        ++offered;
        return 0; // ends the review
    };
    TextTrain(0, nullptr, 0, nullptr, reviewThunk);
    EXPECT_EQ(offered, 1);
    int32_t written = 0;
    ASSERT_EQ(TextICRSave(path.c_str(), id, &written), 0);
    const std::vector<RecordBytes> back = recordsIn(fileBytes(path));
    ASSERT_EQ(back.size(), 4u);
    // The third record, answered, in its place.
    EXPECT_EQ(back[2].label, "Z");
    EXPECT_EQ(back[2].size, 33);
    EXPECT_EQ(back[2].orient, 45);
    EXPECT_EQ(back[2].cells, records[2].cells);
    // Without training on, or without a verify function, nothing is offered.
    TextICRTrain(id, 0);
    offered = 0;
    TextTrain(0, nullptr, 0, nullptr, reviewThunk);
    EXPECT_EQ(offered, 0);
}

TEST_F(IcrClassifier, ReviewedPatternsMatchAsAnswered)
{
    init({0, 90});
    trainingFile("r.icr");
    IcrAddPattern(glyphOf(shape(kT, 4)), "T", 24, 0);
    IcrAddPattern(glyphOf(shape(kL, 4)), "L", 24, 0);
    const auto t = glyphOf(shape(kT, 4)), l = glyphOf(shape(kL, 4));
    EXPECT_STREQ(IcrMatchGlyph(*l).label, "L");
    EXPECT_EQ(IcrMatchGlyph(*t).orientation, 0);
    // L deleted, T now confirmed at 90 degrees: matched there cell for cell.
    gReview = [](char* label, double*, double* orient) {
        if (label[0] == 'L')
            return -1;
        *orient = 90;
        return 1;
    };
    TextTrain(0, nullptr, 0, nullptr, reviewThunk);
    const IcrMatch m = IcrMatchGlyph(*t);
    EXPECT_STREQ(m.label, "T");
    EXPECT_EQ(m.orientation, 90);
    EXPECT_EQ(m.confidence, 100);
    EXPECT_STREQ(IcrMatchGlyph(*l).label, "T");
}

TEST_F(IcrClassifier, WithoutFilesNothingIsRecognised)
{
    init({0, 90});
    const IcrMatch m = IcrMatchGlyph(*glyphOf(shape(kL, 4)));
    EXPECT_STREQ(m.label, "");
    EXPECT_EQ(m.confidence, 0);
    EXPECT_EQ(m.size, 23);
}

TEST_F(IcrClassifier, TrainedShapesAreFoundInEveryOrientation)
{
    init({0, 45, 90, 135, 180, 225, 270, 315});
    trainingFile("t.icr");
    IcrAddPattern(glyphOf(shape(kL, 4)), "L", 24, 0);
    IcrAddPattern(glyphOf(shape(kT, 4)), "T", 24, 0);
    IcrAddPattern(glyphOf(shape(kO, 4)), "O", 24, 0);
    // The grid turns about the glyph's centre cell, so a turned glyph
    // meets its pattern but for the pixel the box's integer centre moves.
    struct Case {
        const std::vector<std::string>* rows;
        const char* label;
        int turns;
        int orientation;
        int confidence; // at least
    } cases[] = {
        {&kL, "L", 0, 0, 90},   {&kT, "T", 0, 0, 90},   {&kO, "O", 0, 0, 90},
        {&kL, "L", 1, 90, 85},  {&kT, "T", 1, 90, 85},  {&kT, "T", 2, 180, 85},
        {&kT, "T", 3, 270, 95}, {&kL, "L", 3, 270, 90},
    };
    for (const Case& c : cases) {
        // Another scale than the one trained: the size follows the extent.
        const IcrMatch m = IcrMatchGlyph(*glyphOf(shape(*c.rows, 8, c.turns)));
        EXPECT_STREQ(m.label, c.label) << c.label << " turned " << c.turns;
        EXPECT_EQ(m.orientation, c.orientation) << c.label << " turned " << c.turns;
        EXPECT_GE(m.confidence, c.confidence) << c.label << " turned " << c.turns;
        EXPECT_EQ(m.size, 47 * 24 / 23) << c.label;
    }
}

TEST_F(IcrClassifier, FixedOrientationPatternsMatchOnlyTheirOwnSearch)
{
    trainingFile("t.icr");
    // T confirmed in text at 90 degrees, stored as seen (unturned).
    IcrAddPattern(glyphOf(shape(kT, 4)), "T", 24, 90);
    // An old file's pattern confirmed at 360 degrees: the upright search.
    IcrAddPattern(glyphOf(shape(kL, 4)), "L", 24, 360);
    const auto query = glyphOf(shape(kT, 4));
    const auto upright = glyphOf(shape(kL, 4));
    struct Case {
        std::vector<int16_t> angles;
        const IcrPattern* glyph;
        const char* label;
        int orientation;
    } cases[] = {
        {{0}, query.get(), "L", 0},        // only L is searched, at low confidence
        {{0, 90}, query.get(), "T", 90},   // cell for cell at 90
        {{90, 180}, query.get(), "T", 90}, //
        {{0}, upright.get(), "L", 0},      // 360 is the upright search
        {{360}, upright.get(), "L", 360},
        {{180}, upright.get(), "", 0}, // neither pattern takes part
    };
    for (const Case& c : cases) {
        init(c.angles);
        const IcrMatch m = IcrMatchGlyph(*c.glyph);
        EXPECT_STREQ(m.label, c.label) << c.angles.size() << " " << c.label;
        EXPECT_EQ(m.orientation, c.orientation) << c.label;
    }
    init({0, 90});
    EXPECT_EQ(IcrMatchGlyph(*query).confidence, 100);
}

namespace {

// Strokes between random points of a 24 by 24 box, as a character's points.
std::vector<TextPoint> randomStrokes(std::mt19937& random)
{
    std::uniform_int_distribution<int> at(0, 23), strokes(1, 4);
    std::vector<TextPoint> points;
    for (int n = strokes(random); n > 0; --n) {
        const int x0 = at(random), y0 = at(random), x1 = at(random), y1 = at(random);
        for (int t = 0; t <= 24; ++t)
            points.push_back(
                {double(30 + x0 + (x1 - x0) * t / 24), double(40 + y0 + (y1 - y0) * t / 24)});
    }
    return points;
}

// A model of the matcher: every file, pattern and orientation in order,
// each scored on its own, the earlier kept on a tie. Files of random
// patterns of every kind of orient and size, a ninth of them with a twin
// under another label (ties), are opened, and the model holds their
// patterns in the classifier's order: the file opened last first, each
// file's last record first.
class IcrMatchModel : public IcrClassifier {
protected:
    static constexpr int16_t kAngles[] = {0, 45, 90, 135, 180, 225, 270, 315, 360};

    // The pattern a file record loads as.
    static IcrPattern patternOf(const RecordBytes& r)
    {
        IcrPattern p{};
        std::memcpy(p.label, r.label.data(), r.label.size());
        p.orient = r.orient;
        p.size = r.size;
        p.gsize = r.gsize;
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                p.cells[x][y] = r.cells[size_t(x)][size_t(y)];
        p.energy = IcrPatternEnergy(p);
        return p;
    }

    void SetUp() override
    {
        IcrClassifier::SetUp();
        const int16_t orients[] = {0, 0, 0, 90, 360, 45, 180, 0, 270, 200};
        std::vector<std::vector<RecordBytes>> files(2);
        for (int n = 0; n < 160; ++n) {
            IcrPattern g;
            IcrGlyphBox box;
            ASSERT_EQ(IcrMakeGlyph(randomStrokes(random_), 0, 1000, g, box), IcrGlyphStatus::Made);
            RecordBytes r{"p" + std::to_string(n), orients[n % 10],
                          int16_t(n % 7 == 0 ? 0 : 20 + n), 0, int16_t(n % 14 == 0 ? 0 : g.gsize)};
            for (int x = 0; x < 20; ++x)
                for (int y = 0; y < 20; ++y)
                    r.cells[size_t(x)][size_t(y)] = g.cells[x][y];
            files[size_t(n % 2)].push_back(r);
            if (n % 9 == 0) { // a twin under another label: ties
                r.label += "'";
                files[size_t(n % 2)].push_back(r);
            }
        }
        init({std::begin(kAngles), std::end(kAngles)});
        for (size_t f = 0; f < files.size(); ++f)
            open(write("f" + std::to_string(f) + ".icr", trainFileBytes(files[f])));

        for (auto file = files.rbegin(); file != files.rend(); ++file)
            for (auto r = file->rbegin(); r != file->rend(); ++r)
                model_.push_back(patternOf(*r));
        tables_.resize(std::size(kAngles));
        for (size_t i = 0; i < std::size(kAngles); ++i)
            IcrMakeOrientation(kAngles[i], tables_[i]);
    }

    // The model's match of `query` in the orientations of `angle` (-1:
    // all), among the labels `accept` takes (null: all); `inFull` scores
    // every candidate in full.
    IcrMatch match(const IcrPattern& query, int32_t angle, bool (*accept)(const char*), bool inFull)
    {
        int32_t best = -32000;
        IcrMatch m{};
        m.size = query.gsize;
        for (IcrPattern& p : model_)
            for (const IcrOrientation& o : tables_) {
                if ((angle >= 0 && o.angle % 360 != angle) || (accept && !accept(p.label)) ||
                    (p.orient != 0 && p.orient % 360 != o.angle % 360))
                    continue;
                // The full score decides where the coarse one beats the
                // best; a best of -1 lets every coarse score beat it.
                const int32_t score =
                    IcrScoreGlyph(query, p, p.orient != 0 ? nullptr : &o, inFull ? -1 : best);
                if (score <= best)
                    continue;
                m.orientation = o.angle;
                if (p.gsize < 1 && p.size < 1)
                    continue;
                if (p.gsize < 1)
                    p.gsize = p.size;
                if (p.size < 1)
                    p.size = p.gsize;
                m.size = std::max(1, query.gsize * p.size / p.gsize);
                std::memcpy(m.label, p.label, sizeof m.label);
                best = score;
            }
        m.confidence = std::max(best, 0) * 100 / 255;
        return m;
    }

    // The patterns' stream, which the queries continue.
    std::mt19937 random_{54321};
    std::vector<IcrPattern> model_;
    std::vector<IcrOrientation> tables_;
};

void expectSameMatch(const IcrMatch& m, const IcrMatch& model, const std::string& what)
{
    EXPECT_STREQ(m.label, model.label) << what;
    EXPECT_EQ(m.confidence, model.confidence) << what;
    EXPECT_EQ(m.orientation, model.orientation) << what;
    EXPECT_EQ(m.size, model.size) << what;
}

// Matching in full against the model's match in full, plain and looking
// only for a match more confident than each of a few confidences: the
// model's where it is more confident, else none more confident.
void expectSameMatchInFull(const IcrPattern& query, int32_t angle, bool (*accept)(const char*),
                           const IcrMatch& model, const std::string& what)
{
    expectSameMatch(IcrMatchGlyphInFull(query, angle, accept), model, what + " in full");
    for (const int32_t above : {0, 50, 80, 95, 100, model.confidence - 1, model.confidence}) {
        if (above < 0)
            continue;
        const IcrMatch m = IcrMatchGlyphInFull(query, angle, accept, above);
        const std::string at = what + " in full above " + std::to_string(above);
        if (model.confidence > above)
            expectSameMatch(m, model, at);
        else
            EXPECT_LE(m.confidence, above) << at;
    }
}

} // namespace

TEST_F(IcrMatchModel, MatchingFindsWhatScoringEveryCandidateFinds)
{
    std::set<std::string> found;
    for (int n = 0; n < 120; ++n) {
        IcrPattern query;
        IcrGlyphBox box;
        ASSERT_EQ(IcrMakeGlyph(randomStrokes(random_), 0, 1000, query, box), IcrGlyphStatus::Made);
        const IcrMatch model = match(query, -1, nullptr, false);
        expectSameMatch(IcrMatchGlyph(query), model, std::to_string(n));
        found.insert(model.label);
    }
    // The queries land on many patterns, not on one that fits all.
    EXPECT_GT(found.size(), 20u);
}

namespace {

bool withoutTwins(const char* label)
{
    return !std::strchr(label, '\'');
}

} // namespace

// Matching in full takes the best full score of an angle's orientations;
// the search with the coarse filter passes over some of them.
TEST_F(IcrMatchModel, MatchingInFullFindsTheBestFullScore)
{
    int passedOver = 0;
    for (int n = 0; n < 120; ++n) {
        IcrPattern query;
        IcrGlyphBox box;
        ASSERT_EQ(IcrMakeGlyph(randomStrokes(random_), 0, 1000, query, box), IcrGlyphStatus::Made);
        for (const int32_t angle : {0, 90, 45, 200}) {
            bool (*accept)(const char*) = n % 2 ? withoutTwins : nullptr;
            const IcrMatch model = match(query, angle, accept, true);
            expectSameMatchInFull(query, angle, accept, model,
                                  std::to_string(n) + " at " + std::to_string(angle));
            passedOver += IcrMatchGlyphAt(query, angle, accept).confidence < model.confidence;
        }
    }
    EXPECT_GT(passedOver, 0);
}

// The coarse filter's edge: a pattern whose coarse score equals the best
// full score so far is passed over however well it scores in full, one
// whose coarse score is a point above it is scored in full and wins. Found
// among random glyphs: query Q, the pattern searched first P (label "a")
// and the one after it R ("b"), with R's full score above P's and its
// coarse score P's full score, or one more; an older pattern of R's label,
// no better than P in full, files R with it. R is of orient 0, matched in
// every orientation, or of a fixed orient. Each case's file against the
// model.
TEST_F(IcrMatchModel, ACoarseScoreAtTheBestIsPassedOverAndOneAboveItIsNot)
{
    std::vector<IcrPattern> pool;
    for (int n = 0; n < 36; ++n) {
        IcrPattern g;
        IcrGlyphBox box;
        ASSERT_EQ(IcrMakeGlyph(randomStrokes(random_), 0, 1000, g, box), IcrGlyphStatus::Made);
        pool.push_back(g);
    }
    auto recordOf = [](const IcrPattern& g, const char* label, int16_t orient) {
        RecordBytes r{label, orient, 24, 0, 24};
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                r.cells[size_t(x)][size_t(y)] = g.cells[x][y];
        return r;
    };
    int cases[2] = {0, 0}; // coarse at the best, a point above it
    for (size_t q = 0; q < pool.size(); ++q)
        for (size_t p = 0; p < pool.size(); ++p)
            for (size_t r = 0; r < pool.size(); ++r) {
                if (p == q || r == q || r == p)
                    continue;
                const int32_t bestSoFar = IcrScoreGlyph(pool[q], pool[p], nullptr, -1);
                const int32_t coarse = IcrScoreGlyph(pool[q], pool[r], nullptr, 255);
                const int32_t above = coarse - bestSoFar;
                if ((above != 0 && above != 1) || cases[above] >= 16 ||
                    IcrScoreGlyph(pool[q], pool[r], nullptr, -1) <= bestSoFar)
                    continue;
                // R's older namesake scores no better than P in full.
                size_t older = 0;
                while (older < pool.size() &&
                       (older == q || older == p || older == r ||
                        IcrScoreGlyph(pool[q], pool[older], nullptr, -1) > bestSoFar))
                    ++older;
                if (older == pool.size())
                    continue;
                const int16_t orient = cases[above] % 2 ? 360 : 0;
                IcrReleaseAll();
                model_.clear();
                init({0});
                tables_.resize(1);
                IcrMakeOrientation(0, tables_[0]);
                std::vector<RecordBytes> records{recordOf(pool[older], "b", orient),
                                                 recordOf(pool[r], "b", orient),
                                                 recordOf(pool[p], "a", orient)};
                open(write("edge.icr", trainFileBytes(records)));
                for (auto it = records.rbegin(); it != records.rend(); ++it)
                    model_.push_back(patternOf(*it));
                const IcrMatch model = match(pool[q], -1, nullptr, false);
                const std::string what = std::to_string(q) + " " + std::to_string(p) + " " +
                                         std::to_string(r) + " above by " + std::to_string(above);
                EXPECT_STREQ(model.label, above ? "b" : "a") << what;
                expectSameMatch(IcrMatchGlyph(pool[q]), model, what);
                expectSameMatch(IcrMatchGlyphAt(pool[q], 0), match(pool[q], 0, nullptr, false),
                                what + " at 0");
                ++cases[above];
            }
    EXPECT_EQ(cases[0], 16);
    EXPECT_EQ(cases[1], 16);
}

// The search of one angle walks a file's patterns by angle: patterns
// learned, a seventh of them with a twin (ties), then reviewed (some
// deleted, some moved to another orient, orient 0 among them), then
// learned again stay in step with the model, which holds them newest first
// ahead of the files opened before.
TEST_F(IcrMatchModel, LearnedAndReviewedPatternsAreSearchedInTheirAngle)
{
    trainingFile("t.icr");
    const int16_t orients[] = {0, 90, 360, 45, 0, 200, 270, 360, 90, 360};
    std::vector<IcrPattern> learned; // newest first
    auto learn = [&](int from, int to) {
        for (int n = from; n < to; ++n) {
            auto glyph = std::make_unique<IcrPattern>();
            IcrGlyphBox box;
            ASSERT_EQ(IcrMakeGlyph(randomStrokes(random_), 0, 1000, *glyph, box),
                      IcrGlyphStatus::Made);
            IcrPattern p = *glyph;
            p.orient = orients[n % 10];
            p.size = int16_t(20 + n);
            // Every seventh with a twin learned after it (ties), of orient
            // 0 where the pattern's is 360.
            for (const std::string& label :
                 {"t" + std::to_string(n), "t" + std::to_string(n) + "'"}) {
                std::memset(p.label, 0, sizeof p.label);
                std::memcpy(p.label, label.data(), label.size());
                learned.insert(learned.begin(), p);
                IcrAddPattern(std::make_unique<IcrPattern>(*glyph), label.c_str(), p.size,
                              p.orient);
                if (n % 7)
                    break;
                p.orient = p.orient == 360 ? 0 : p.orient;
            }
        }
    };
    learn(0, 60);
    // Every fourth deleted; of the rest every third moved: to orient 0,
    // 90 or 360 in turn.
    auto answer = [](const char* label, double* orient) {
        const int n = std::atoi(label + 1);
        if (n % 4 == 1)
            return -1;
        if (n % 3 == 2)
            *orient = (n / 3) % 3 == 0 ? 0 : (n / 3) % 3 == 1 ? 90 : 360;
        return 1;
    };
    gReview = [&](char* label, double*, double* orient) { return answer(label, orient); };
    TextTrain(0, nullptr, 0, nullptr, reviewThunk);
    for (auto p = learned.begin(); p != learned.end();) {
        double orient = p->orient;
        if (answer(p->label, &orient) < 0) {
            p = learned.erase(p);
            continue;
        }
        p->orient = int16_t(orient);
        ++p;
    }
    learn(60, 80);
    model_.insert(model_.begin(), learned.begin(), learned.end());

    int fromLearned = 0, twins = 0;
    for (int n = 0; n < 60; ++n) {
        IcrPattern query;
        IcrGlyphBox box;
        ASSERT_EQ(IcrMakeGlyph(randomStrokes(random_), 0, 1000, query, box), IcrGlyphStatus::Made);
        const std::string what = std::to_string(n);
        expectSameMatch(IcrMatchGlyph(query), match(query, -1, nullptr, false), what);
        for (const int32_t angle : {0, 90, 45, 200}) {
            bool (*accept)(const char*) = n % 2 ? withoutTwins : nullptr;
            const IcrMatch model = match(query, angle, accept, true);
            expectSameMatchInFull(query, angle, accept, model,
                                  what + " at " + std::to_string(angle));
            expectSameMatch(IcrMatchGlyphAt(query, angle, accept),
                            match(query, angle, accept, false),
                            what + " at " + std::to_string(angle));
            fromLearned += model.label[0] == 't';
            twins += model.label[0] == 't' && std::strchr(model.label, '\'');
        }
    }
    // The learned patterns take part, not only the files opened before,
    // and the newer of twins wins.
    EXPECT_GT(fromLearned, 20);
    EXPECT_GT(twins, 0);
}

namespace {

// Strokes scaled to `size` and turned by `degrees` about their box's
// corner, a pixel of jitter on each point in `jitter`.
std::vector<TextPoint> drawnAt(const std::vector<TextPoint>& strokes, int size, int degrees,
                               std::mt19937* jitter = nullptr)
{
    const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    std::vector<TextPoint> points;
    for (const TextPoint& p : strokes) {
        const double x = (p.x - 30) * size / 24, y = (p.y - 40) * size / 24;
        double dx = 0, dy = 0;
        if (jitter) {
            dx = int((*jitter)() % 3) - 1;
            dy = int((*jitter)() % 3) - 1;
        }
        points.push_back(
            {std::floor(200 + x * c + y * s + dx), std::floor(200 + y * c - x * s + dy)});
    }
    return points;
}

// A file laid out as a training file learned from faces: per face, per
// character, per size, per angle, so that a character's sizes at one angle
// come alike and close together, and the same label comes again in the
// next face drawn otherwise; some characters in orient 0. Queries drawn
// from the same strokes at other sizes, with jitter, score close to several
// of them, where passing over alike patterns together is most at risk of
// passing over the winner. Opened after the random files: searched first.
class IcrFamilyModel : public IcrMatchModel {
protected:
    void SetUp() override
    {
        IcrMatchModel::SetUp();
        for (int c = 0; c < 24; ++c)
            strokes_.push_back(randomStrokes(random_));
        std::vector<RecordBytes> records;
        for (int face = 0; face < 2; ++face)
            for (int c = 0; c < 24; ++c) {
                const int16_t orients[] = {360, 90, 45};
                const bool any = c % 6 == 5;
                for (const int size : {12, 18, 26, 40})
                    for (const int16_t orient : orients) {
                        if (any && orient != 360)
                            continue;
                        // The second face is the first thickened by jitter.
                        std::mt19937 jitter(unsigned(c * 7 + size));
                        IcrPattern g;
                        IcrGlyphBox box;
                        ASSERT_EQ(IcrMakeGlyph(drawnAt(strokes_[size_t(c)], size, orient % 360,
                                                       face ? &jitter : nullptr),
                                               0, 1000, g, box),
                                  IcrGlyphStatus::Made);
                        RecordBytes r{"c" + std::to_string(c), int16_t(any ? 0 : orient),
                                      int16_t(size), 0, g.gsize};
                        for (int x = 0; x < 20; ++x)
                            for (int y = 0; y < 20; ++y)
                                r.cells[size_t(x)][size_t(y)] = g.cells[x][y];
                        records.push_back(r);
                    }
            }
        open(write("families.icr", trainFileBytes(records)));
        std::vector<IcrPattern> newest;
        for (auto r = records.rbegin(); r != records.rend(); ++r)
            newest.push_back(patternOf(*r));
        model_.insert(model_.begin(), newest.begin(), newest.end());
    }

    std::vector<std::vector<TextPoint>> strokes_;
};

bool evenLabels(const char* label)
{
    return label[0] == 'c' && std::atoi(label + 1) % 2 == 0;
}

} // namespace

TEST_F(IcrFamilyModel, PassingOverAlikePatternsKeepsTheWinnerAndItsScore)
{
    std::set<std::string> found;
    int confident = 0;
    for (int n = 0; n < 96; ++n) {
        std::mt19937 jitter(unsigned(1000 + n));
        const int angle = n % 3 == 0 ? 0 : n % 3 == 1 ? 90 : 45;
        IcrPattern query;
        IcrGlyphBox box;
        ASSERT_EQ(IcrMakeGlyph(drawnAt(strokes_[size_t(n % 24)], 15 + n % 30, angle,
                                       n % 2 ? &jitter : nullptr),
                               0, 1000, query, box),
                  IcrGlyphStatus::Made);
        const std::string what = std::to_string(n);
        const IcrMatch model = match(query, -1, nullptr, false);
        expectSameMatch(IcrMatchGlyph(query), model, what);
        found.insert(model.label);
        confident += model.confidence >= 90;
        for (const int32_t at : {0, 90, 45}) {
            bool (*accept)(const char*) = n % 4 < 2 ? evenLabels : nullptr;
            expectSameMatch(IcrMatchGlyphAt(query, at, accept), match(query, at, accept, false),
                            what + " at " + std::to_string(at));
            expectSameMatchInFull(query, at, accept, match(query, at, accept, true),
                                  what + " at " + std::to_string(at));
        }
    }
    // The queries land on many characters, a good share of them closely.
    EXPECT_GT(found.size(), 16u);
    EXPECT_GT(confident, 20);
}

TEST_F(IcrClassifier, TiesKeepTheNewestPatternOfTheNewestFile)
{
    init({0});
    const int32_t older = trainingFile("a.icr");
    IcrAddPattern(glyphOf(shape(kO, 4)), "old", 24, 0);
    trainingFile("b.icr");
    IcrAddPattern(glyphOf(shape(kO, 4)), "first", 24, 0);
    IcrAddPattern(glyphOf(shape(kO, 4)), "second", 24, 0);
    EXPECT_STREQ(IcrMatchGlyph(*glyphOf(shape(kO, 4))).label, "second");
    int32_t id = older;
    ASSERT_EQ(TextICRClose(&id), 1);
    EXPECT_STREQ(IcrMatchGlyph(*glyphOf(shape(kO, 4))).label, "second");
}

TEST_F(IcrClassifier, SizesComeFromThePatternsThatHaveThem)
{
    init({0});
    // gsize 0 and size 0: passed over; gsize 0 takes the size; size 0
    // takes the gsize.
    RecordBytes none{"N", 0, 0, 0, 0}, bySize{"S", 0, 40, 0, 0}, byExtent{"E", 0, 0, 0, 20};
    for (RecordBytes* r : {&none, &bySize, &byExtent})
        for (auto& column : r->cells)
            column.fill(255);
    struct Case {
        RecordBytes record;
        const char* label;
        int size;
    } cases[] = {{none, "", 23}, {bySize, "S", 23}, {byExtent, "E", 23}};
    auto full = std::make_unique<IcrPattern>();
    std::memset(full.get(), 0, sizeof *full);
    std::memset(full->cells, 255, sizeof full->cells);
    full->energy = IcrPatternEnergy(*full);
    full->gsize = 23;
    for (const Case& c : cases) {
        IcrReleaseAll();
        init({0});
        open(write("s.icr", trainFileBytes({c.record})));
        const IcrMatch m = IcrMatchGlyph(*full);
        EXPECT_STREQ(m.label, c.label);
        EXPECT_EQ(m.size, c.size);
        EXPECT_EQ(m.confidence, *c.label ? 100 : 0);
    }
}

TEST_F(IcrClassifier, ConfirmedGlyphsWithoutATrainingFileAreDropped)
{
    init({0});
    const std::string path = write("n.icr", headerBytes(1));
    const int32_t id = open(path); // training off
    IcrAddPattern(glyphOf(shape(kL, 4)), "L", 24, 0);
    EXPECT_STREQ(IcrMatchGlyph(*glyphOf(shape(kL, 4))).label, "");
    int32_t written = 7;
    EXPECT_EQ(TextICRSave(path.c_str(), id, &written), 0);
    EXPECT_EQ(written, 0);
    // A label of 932 bytes and more than 8 bytes given: the first 8 stay.
    TextICRTrain(id, 1);
    IcrAddPattern(glyphOf(shape(kL, 4)), "\x90\x7d\x96\xca\x8f\xda\x93\x78\x88\xea", 24, 0);
    EXPECT_EQ(std::string(IcrMatchGlyph(*glyphOf(shape(kL, 4))).label, 8),
              "\x90\x7d\x96\xca\x8f\xda\x93\x78");
}
