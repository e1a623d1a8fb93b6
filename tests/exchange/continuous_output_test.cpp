// Continuous output: a folder of G4 scans converted in one run and every
// output read back by ezdxf without audit errors and with the shapes that
// were drawn; inputs that cannot be read or written listed as failed with
// their message while the others are written; the output name rule and
// the warning for two inputs that share an output; an unusable font list
// reported without a file under the target's name; cancel.
#include "output_fixture.h"

#include "dialogs/model/file_dialog_new.h"
#include "dxfout/dxf_oracles.h"
#include "environment/cnv_settings.h"
#include "environment/option_values.h"
#include "exchange/continuous_output.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "exchange/single_output.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/support/rename_watch.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf16_bytes.h"

#include <cmath>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kScanDpi = 200;
constexpr uint32_t kScanColumns = 800; // 101.6 × 76.2 mm
constexpr uint32_t kScanRows = 600;

// What a scan holds, for the reader's check.
struct Scan {
    std::string name;
    bool line = false;
    bool ring = false;
};

void drawLine(BitModel& m, uint32_t y, uint32_t x0, uint32_t x1)
{
    for (uint32_t yy = y - 1; yy <= y + 1; ++yy)
        for (uint32_t x = x0; x <= x1; ++x)
            m.at(x, yy) = 1;
}

void drawRing(BitModel& m, double cx, double cy, double r)
{
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (std::abs(std::hypot(x - cx, y - cy) - r) <= 1.5)
                m.at(x, y) = 1;
}

class ContinuousOutput : public OutputTest {
protected:
    ScratchFolder in;
    ScratchFolder out;
    CnvSettings settings;

    void SetUp() override
    {
        OutputTest::SetUp();
        settings.dpi = kScanDpi;
        ResetLineWidths(settings, kScanDpi);
    }

    std::filesystem::path scan(const Scan& s)
    {
        BitModel m{kScanRows, kScanColumns};
        if (s.line)
            drawLine(m, 150, 80, 700);
        if (s.ring)
            drawRing(m, 400, 380, 120);
        const std::filesystem::path file = in / s.name;
        writeTiff(file.string(), m, kScanDpi, kScanDpi, COMPRESSION_CCITTFAX4);
        return file;
    }

    std::multiset<std::string> typesIn(const std::filesystem::path& dxf)
    {
        const OracleReport report = ReadWithEzdxf(dxf);
        EXPECT_TRUE(report.ran) << report.detail;
        EXPECT_EQ(report.auditErrors, 0) << dxf;
        std::multiset<std::string> types;
        for (const auto& e : report.Of("ENTITY"))
            types.insert(e[1]);
        return types;
    }
};

} // namespace

// Scans of lines and rings, an unreadable file between them and a missing
// one: each scan becomes its DXF with what was drawn, the two bad inputs
// are listed as failed with a message and no file, the order is the list's.
TEST_F(ContinuousOutput, FolderOfScansInOneRun)
{
    const Scan scans[] = {
        {"lines.tif", true, false}, {"ring.tif", false, true}, {"both.sheet.tif", true, true}};
    std::vector<std::filesystem::path> inputs;
    for (const Scan& s : scans)
        inputs.push_back(scan(s));
    const char broken[] = "II*\0garbage, not an image directory";
    putFileBytes(in / "broken.tif", std::string(broken, sizeof broken - 1));
    inputs.insert(inputs.begin() + 1, in / "broken.tif");
    inputs.push_back(in / "missing.tif");

    size_t calls = 0;
    const auto entries = RunContinuousOutput(inputs, out.path(), settings,
                                             [&](size_t done, size_t total, const auto&) {
                                                 EXPECT_EQ(done, calls);
                                                 EXPECT_EQ(total, inputs.size());
                                                 ++calls;
                                                 return true;
                                             });
    EXPECT_EQ(calls, inputs.size() + 1);
    ASSERT_EQ(entries.size(), inputs.size());
    EXPECT_TRUE(headlessUi().messages().empty()); // kept with the entries instead

    const std::filesystem::path expected[] = {out / "lines.dxf", out / "broken.dxf",
                                              out / "ring.dxf", out / "both.sheet.dxf",
                                              out / "missing.dxf"};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].input, inputs[i]);
        EXPECT_EQ(entries[i].output, expected[i]);
    }
    for (size_t i : {size_t(1), size_t(4)}) {
        EXPECT_FALSE(entries[i].written) << i;
        EXPECT_FALSE(entries[i].message.empty()) << i;
        EXPECT_FALSE(std::filesystem::exists(entries[i].output)) << i;
    }
    for (size_t i : {size_t(0), size_t(2), size_t(3)}) {
        ASSERT_TRUE(entries[i].written) << i;
        EXPECT_TRUE(entries[i].message.empty()) << i;
        const auto types = typesIn(entries[i].output);
        const Scan& s = scans[i == 0 ? 0 : i - 1];
        EXPECT_EQ(types.count("LINE") > 0, s.line) << i;
        EXPECT_EQ(types.count("CIRCLE") > 0, s.ring) << i;
    }
}

// The output is written or the entry says it was not: a target that a
// folder occupies fails with the writer's message, and the next input is
// still written.
TEST_F(ContinuousOutput, AFailedWriteIsListedAsFailed)
{
    const auto a = scan({"a.tif", true, false});
    const auto b = scan({"b.tif", true, false});
    std::filesystem::create_directory(out / "a.dxf");
    const auto entries = RunContinuousOutput({a, b}, out.path(), settings);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].written);
    EXPECT_EQ(entries[0].message, kCannotSaveFile);
    EXPECT_TRUE(std::filesystem::is_directory(out / "a.dxf"));
    EXPECT_TRUE(entries[1].written);
}

// A FIFO standing where an output should go fails that input at once with
// message 50016 and stays a FIFO; the next input is written, and its file
// takes its name only whole (nothing stands there when the finished file
// is renamed onto it). A reader is held open on the FIFO, so that an open
// for writing would not wait and the test ends either way.
TEST_F(ContinuousOutput, AFifoTargetFailsAtOnceAndFilesAppearWhole)
{
    const auto a = scan({"a.tif", true, false});
    const auto b = scan({"b.tif", true, false});
    const std::filesystem::path fifo = out / "a.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::vector<std::string> seen;
    std::vector<ContinuousOutputEntry> entries;
    {
        const RenameWatch watch([&](const auto&, const std::filesystem::path& to) {
            if (to.extension() == ".dxf")
                seen.push_back(to.filename().string() +
                               (std::filesystem::exists(to) ? " there" : " none"));
        });
        entries = RunContinuousOutput({a, b}, out.path(), settings);
    }
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].written);
    EXPECT_EQ(entries[0].message, kCannotSaveFile);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reached the FIFO";
    ::close(reader);
    EXPECT_TRUE(entries[1].written);
    EXPECT_EQ(seen, std::vector<std::string>{"b.dxf none"});
    EXPECT_EQ(typesIn(out / "b.dxf").count("LINE") > 0, true);
}

// A font list that cannot be used stops the output with its own message;
// a new target is not left behind and an older one keeps its bytes.
TEST_F(ContinuousOutput, UnusableFontListIsReportedAndLeavesNoFile)
{
    const auto a = scan({"a.tif", true, false});
    const auto b = scan({"b.tif", true, false});
    putFileBytes(out / "b.dxf", "older output");
    const std::string oversized =
        Utf16Bytes(u"MS Gothic.ttf,ＭＳ ゴシック,32817\r\n" +
                   std::u16string(DxfExporter::kMaxFontListBytes / 2, u'x'));
    const struct {
        const char* what;
        std::string bytes;
    } lists[] = {{"empty", ""},
                 {"mark only", Utf16Bytes(u"")},
                 {"not UTF-16", "MS Gothic.ttf,Gothic,1\r\n"},
                 {"oversized", oversized}};
    for (const auto& list : lists) {
        putFileBytes(settingsFolder / "FontName.Lst", list.bytes);
        const auto entries = RunContinuousOutput({a, b}, out.path(), settings);
        ASSERT_EQ(entries.size(), 2u) << list.what;
        for (const auto& e : entries) {
            EXPECT_FALSE(e.written) << list.what;
            EXPECT_EQ(e.message.rfind(kFontListUnreadable, 0), 0u) << list.what;
        }
        EXPECT_FALSE(std::filesystem::exists(out / "a.dxf")) << list.what;
        EXPECT_EQ(fileBytes(out / "b.dxf"), "older output") << list.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1)
            << list.what; // no temporary left either
    }
}

TEST(ContinuousOutputPath, NameRule)
{
    const struct {
        const char* folder;
        const char* input;
        int32_t type;
        const char* expected;
    } cases[] = {
        {"/o", "/in/a.tif", 0, "/o/a.dxf"},
        {"/o/", "/in/a.tif", 0, "/o/a.dxf"},
        {"/o", "/in/plan.v2.TIFF", 0, "/o/plan.v2.dxf"},
        {"/o", "/in/noext", 0, "/o/noext.dxf"},
        {"/o", "/in/a.rvk", 1, "/o/a.dwg"},
        {"/o", "/in/a.rvk", 4, "/o/a.cvg"},
        {"/o", "/in/.hidden", 0, "/o/.dxf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContinuousOutputPath(c.folder, c.input, c.type),
                  std::filesystem::path(c.expected))
            << c.folder << " " << c.input;
}

// a.tif and a.rvk write one a.dxf: the later is named with the earlier.
TEST(ContinuousOutputPath, SharedOutputsAreNamed)
{
    const std::vector<std::filesystem::path> inputs = {"/s/a.tif", "/t/b.tif", "/s/a.rvk", "/u/b",
                                                       "/s/A.tif"};
    const auto shared = SharedOutputs(inputs, "/o", 0);
    const std::vector<std::pair<size_t, size_t>> expected = {{2, 0}, {3, 1}};
    EXPECT_EQ(shared, expected);
    const std::u16string warning = SharedOutputsWarning(inputs, "/o", 0);
    EXPECT_EQ(warning.rfind(kSharedOutputs, 0), 0u);
    EXPECT_NE(warning.find(u"/s/a.tif / /s/a.rvk"), std::u16string::npos);
    EXPECT_NE(warning.find(u"/t/b.tif / /u/b"), std::u16string::npos);
    EXPECT_TRUE(SharedOutputsWarning({"/s/a.tif", "/s/b.tif"}, "/o", 0).empty());
}

TEST_F(ContinuousOutput, UnusableFolderOrTypeConvertsNothing)
{
    const auto a = scan({"a.tif", true, false});
    EXPECT_TRUE(RunContinuousOutput({a}, out / "absent", settings).empty());
    putFileBytes(out / "file", "x");
    EXPECT_TRUE(RunContinuousOutput({a}, out / "file", settings).empty());
    for (int32_t type : {1, 3, 4, 5}) {
        settings.OUTTYPE = type;
        EXPECT_TRUE(RunContinuousOutput({a}, out.path(), settings).empty()) << type;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
}

// R12J DXF: each scan becomes an R12 file (ezdxf reads AC1009, its audit
// finds nothing) with what was drawn.
TEST_F(ContinuousOutput, TheR12TypeWritesR12Files)
{
    const auto both = scan({"both.tif", true, true});
    settings.OUTTYPE = 2;
    const auto entries = RunContinuousOutput({both}, out.path(), settings);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].written)
        << std::string(entries[0].message.begin(), entries[0].message.end());
    EXPECT_EQ(entries[0].output, out / "both.dxf");
    const OracleReport report = ReadWithEzdxf(entries[0].output);
    ASSERT_TRUE(report.ran) << report.detail;
    EXPECT_EQ(report.auditErrors, 0);
    ASSERT_FALSE(report.Of("VERSION").empty());
    EXPECT_EQ(report.Of("VERSION")[0][0], "AC1009");
    const auto types = typesIn(entries[0].output);
    EXPECT_GT(types.count("LINE"), 0u);
    EXPECT_GT(types.count("CIRCLE"), 0u);
}

TEST_F(ContinuousOutput, CancelStopsBeforeTheNextInput)
{
    const auto a = scan({"a.tif", true, false});
    const auto b = scan({"b.tif", true, false});
    const auto entries = RunContinuousOutput(
        {a, b}, out.path(), settings, [](size_t done, size_t, const auto&) { return done < 1; });
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].written);
    EXPECT_FALSE(std::filesystem::exists(out / "b.dxf"));
}

// Speckles no larger than the filter are gone before the conversion: a
// field of short dashes (16 × 3 pixels, which the conversion turns into
// lines) gives only the long line with a filter of 20 pixels, and many
// lines without it.
TEST_F(ContinuousOutput, FilterRemovesSpeckles)
{
    BitModel m{kScanRows, kScanColumns};
    drawLine(m, 150, 80, 700);
    for (uint32_t y = 300; y < 560; y += 40)
        for (uint32_t x = 100; x < 680; x += 40)
            for (uint32_t dy = 0; dy < 3; ++dy)
                for (uint32_t dx = 0; dx < 16; ++dx)
                    m.at(x + dx, y + dy) = 1;
    writeTiff((in / "dots.tif").string(), m, kScanDpi, kScanDpi, COMPRESSION_CCITTFAX4);
    const auto count = [&](bool filter) {
        settings.USEFILLTER = filter ? 1 : 0;
        settings.FILLTERWIDTH = settings.FILLTERHEIGHT = 20;
        const auto entries = RunContinuousOutput({in / "dots.tif"}, out.path(), settings);
        EXPECT_EQ(entries.size(), 1u);
        return typesIn(out / "dots.dxf").size();
    };
    const size_t filtered = count(true);
    const size_t unfiltered = count(false);
    EXPECT_GE(filtered, 1u); // the line stays
    EXPECT_LE(filtered, 2u);
    EXPECT_GE(unfiltered, filtered + 50); // 7 × 15 dashes
}

// The dialog's run: a bad folder says so and converts nothing; inputs that
// share an output are named first and Cancel stops there; otherwise the
// outputs written come back and one message names each input that failed.
TEST_F(ContinuousOutput, DialogRunWarnsAndNamesFailures)
{
    const auto a = scan({"a.tif", true, false});
    std::filesystem::copy_file(a, in / "a.tiff");
    const std::u16string missing = (in / "gone.tif").u16string();

    EXPECT_TRUE(
        ConvertContinuousList({a.u16string()}, (out / "none").u16string(), settings, {}).empty());
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, kBadOutputFolder);

    headlessUi().reset();
    headlessUi().queueAnswer(MessageAnswer::Cancel);
    EXPECT_TRUE(ConvertContinuousList({a.u16string(), (in / "a.tiff").u16string()},
                                      out.path().u16string(), settings, {})
                    .empty());
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text.rfind(kSharedOutputs, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(out / "a.dxf"));

    headlessUi().reset();
    const auto written =
        ConvertContinuousList({a.u16string(), missing}, out.path().u16string(), settings, {});
    EXPECT_EQ(written, std::vector<std::u16string>{(out / "a.dxf").u16string()});
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    const std::u16string& failures = headlessUi().messages()[0].text;
    EXPECT_EQ(failures.rfind(kFailedInputs, 0), 0u);
    EXPECT_NE(failures.find(missing), std::u16string::npos);
    EXPECT_EQ(failures.find(a.u16string()), std::u16string::npos);
}

// "登録(&S)..." shows the program's file dialog in multi-selection at the
// work folder with the whole list of input types; two scans chosen there
// at once are both converted by the run.
TEST_F(ContinuousOutput, AddChoosesSeveralInTheProgramsDialog)
{
    scan({"a.tif", true, false});
    scan({"b.tif", false, true});
    Options().General.workDirectory = in.path().u16string();
    dialogs.Queue(DialogKind::CnvMultiNew,
                  {{{"outputFolder", out.path().u16string()}}, kIdCancel, {"add", "convert"}});
    dialogs.Queue(DialogKind::FileDialogNew, {{{"name", u"\"a.tif\" \"b.tif\""}}});
    OnConvertMulti({});

    ASSERT_EQ(dialogs.ShownCount(DialogKind::FileDialogNew), 1u);
    const auto& shown = dialogs.Shown<CKFileDialogNew>(DialogKind::FileDialogNew);
    EXPECT_TRUE(shown.open);
    EXPECT_TRUE(shown.multiSelect);
    EXPECT_EQ(shown.folder, in.path());
    EXPECT_EQ(shown.name, (in / "*.tif").u16string());
    EXPECT_EQ(shown.filters, kContinuousInputFilters);
    // Every type the program opens, all files last.
    ASSERT_EQ(shown.extensions.size(), 26u);
    EXPECT_EQ(shown.extensions.front(), u".tif");
    EXPECT_EQ(shown.extensions[15], u".b4");
    EXPECT_EQ(shown.extensions[24], u".pdf");
    EXPECT_EQ(shown.extensions.back(), u"");
    EXPECT_TRUE(std::filesystem::exists(out / "a.dxf"));
    EXPECT_TRUE(std::filesystem::exists(out / "b.dxf"));
}

// Names and paths are not cut: an input name of 200 characters in a
// folder more than 300 characters deep gives its output in full.
TEST_F(ContinuousOutput, LongNamesAndPathsAreKept)
{
    std::filesystem::path deep = out.path();
    for (char c : std::string("abcdef"))
        deep /= std::string(60, c);
    std::filesystem::create_directories(deep);
    ASSERT_GT(deep.native().size(), 300u);
    const std::string name(200, 'n');
    const auto scanned = scan({name + ".tif", true, false});
    const auto entries = RunContinuousOutput({scanned}, deep, settings);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].written)
        << std::string(entries[0].message.begin(), entries[0].message.end());
    EXPECT_EQ(entries[0].output, deep / (name + ".dxf"));
    EXPECT_TRUE(std::filesystem::exists(deep / (name + ".dxf")));
}
