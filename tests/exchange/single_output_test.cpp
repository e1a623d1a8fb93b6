// Single vector output on a drawn sheet of 100 × 80 mm at 10 pixels per
// millimetre: the DXF read back by ezdxf with the entities and layers
// expected from the drawing, raster vectorized into the output or kept as
// a companion image, the extension rule, the text list against hand-made
// code page 932 bytes, the targets that must be refused without leaving a
// file, and the drawing, its selection and both clipboards as they were.
#include "output_fixture.h"

#include "cr2vlib/vr_error.h"
#include "dxfout/dxf_oracles.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/group/group.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/ck_profile.h"
#include "environment/option_values.h"
#include "exchange/continuous_output.h"
#include "exchange/single_output.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "r2vtool/r2v_entry.h"
#include "tests/support/rename_watch.h"
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t kSheetColumns = 1000;
constexpr uint32_t kSheetRows = 800;
constexpr double kSheetHeightMm = 80;

std::vector<std::string> folderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

double field(const std::vector<std::string>& line, size_t i)
{
    double value = 0;
    EXPECT_TRUE(i < line.size() && NumberField(line[i], value)) << "field " << i;
    return value;
}

class SingleOutput : public OutputTest {
protected:
    ScratchFolder out;

    void SetUp() override
    {
        OutputTest::SetUp();
        // The sheet of 100 × 80 mm in every layer.
        doc->FreeLayerTable();
        doc->userWidth = 100;
        doc->userHeight = 80;
        doc->UpdateSheetSize();
        ASSERT_TRUE(doc->AllocLayerTable());
        ASSERT_EQ(doc->Layer(0).CreateBlankImage(kSheetColumns, kSheetRows, kDpi, kDpi), 1);
        const std::u16string first = DefaultLayerName(0); // as New names it
        std::copy(first.begin(), first.end(), doc->Layer(0).name);
        ASSERT_TRUE(doc->CreateMissingLayers());
        for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
            doc->Layer(i).colorIndex = (i % 7) * 2;
        doc->MakeEngineLayerCurrent(0);
        SetActiveDocument(doc.get());
        Options().ParamFileName = (settingsFolder / "test.cnv").u16string();
        SingleOutputFilter() = -1;
        ResetVectorPasteGroup();
        docApp().clipboardKind = 0;
        loadRecord();
    }
    // The program's conversion settings as the test's parameter file holds
    // them (the defaults before it is written).
    void loadRecord()
    {
        CnvSettings& record = CurrentCnvSettings();
        record = CnvSettings();
        record.paramFile = settingsFolder / "test.cnv";
        (void)ReadCnvParamFile(record.paramFile, record);
    }
    void TearDown() override
    {
        ResetVectorPasteGroup();
        docApp().clipboardKind = 0;
        OutputTest::TearDown();
    }

    void settings(const std::map<std::u16string, int>& values)
    {
        const CkProfile p(settingsFolder / "test.cnv");
        for (const auto& [key, value] : values)
            ASSERT_TRUE(
                p.WriteInt(key == u"VECTONLY" ? u"CNVSINGLE" : u"CNVPARAM", key.c_str(), value));
        loadRecord();
    }

    template <class Entity>
    Entity* add(std::unique_ptr<Entity> e, int32_t layer, int32_t pen)
    {
        e->layer = layer;
        e->pen = pen;
        Entity* raw = e.get();
        EXPECT_GT(root().AppendEntity(std::move(e), 1), 0);
        return raw;
    }
    CKRVText* addText(const std::u16string& text, int32_t layer = 2)
    {
        auto t = std::make_unique<CKRVText>();
        t->insert = {20, 60};
        t->height = 5;
        t->text = text;
        return add(std::move(t), layer, 10);
    }
    // A line, an arc and a circle on layers 0 and 1, a text on layer 2 and
    // a construction line, which writes nothing.
    void drawVectors()
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = {10, 10};
        line->end = {60, 10};
        add(std::move(line), 0, 2);
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = {30, 40};
        arc->radius = 10;
        arc->start = {40, 40};
        arc->end = {20, 40};
        arc->direction = 1;
        add(std::move(arc), 1, 4);
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = {75, 45};
        circle->radius = 12;
        add(std::move(circle), 1, 8);
        addText(u"寸法A\r\nB2");
        addCline(0, 70, 100, 70);
    }
    // A stroke 0.3 mm wide from (10, 30) to (60, 30) mm on the layer.
    void drawRasterLine(int32_t layer)
    {
        BitModel m{kSheetRows, kSheetColumns};
        for (uint32_t y = 299; y <= 301; ++y)
            for (uint32_t x = 100; x <= 600; ++x)
                m.at(x, y) = 1;
        paint(layer, m);
        ASSERT_EQ(doc->Layer(layer).blank, 0);
    }
    // A ring of radius 15 mm about (75, 45) mm, 0.3 mm wide, added to the
    // layer's raster.
    void drawRasterRing(int32_t layer)
    {
        BitModel m = pixels(layer);
        for (uint32_t y = 0; y < kSheetRows; ++y)
            for (uint32_t x = 0; x < kSheetColumns; ++x)
                if (std::abs(std::hypot(x - 750.0, y - 450.0) - 150) <= 1.5)
                    m.at(x, y) = 1;
        paint(layer, m);
    }

    void run(const std::string& name, int32_t filter)
    {
        dialogs.saveDialogAnswer = std::make_pair(out / name, filter);
        OnConvertSingle();
    }
    OracleReport readBack(const std::filesystem::path& file)
    {
        OracleReport report = ReadWithEzdxf(file);
        EXPECT_TRUE(report.ran) << report.detail;
        EXPECT_EQ(report.auditErrors, 0);
        return report;
    }
    std::multiset<std::string> typesOf(const OracleReport& report)
    {
        std::multiset<std::string> types;
        for (const auto& e : report.Of("ENTITY"))
            types.insert(e[1]);
        return types;
    }
    std::u16string lastMessage() const
    {
        const auto& m = headlessUi().messages();
        return m.empty() ? std::u16string() : m.back().text;
    }
    std::string savedBytes()
    {
        const auto file = dir / "state.rvk";
        EXPECT_EQ(doc->WriteDocumentFile(file), 1);
        return fileBytes(file);
    }
};

// A2K DXF with the split by layer and VECTONLY: each entity of the
// drawing comes back once, where it was drawn, on its document layer (by
// name only when the dialog's layer names are on), with the colour of its
// pen; the construction line and the raster write nothing.
TEST_F(SingleOutput, WritesTheDrawingAsDxf)
{
    struct Case {
        bool layerNames;
        std::vector<std::string> layers; // of the line, arc, circle, text
    };
    const Case cases[] = {
        {true, {"LAYER1", "LAYER2", "LAYER2", "LAYER3"}},
        {false, {"0", "1", "1", "2"}},
    };
    drawVectors();
    drawRasterLine(4); // VECTONLY: the raster stays out of the output
    settings({{u"CNVTYPE", 1}, {u"ENABLELAYER", 1}, {u"VECTONLY", 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerNames);
        dialogs.cnvSingleFields = {{"enableLayer", c.layerNames ? 1.0 : 0.0}};
        const std::string stem = c.layerNames ? "named" : "numbered";
        run(stem, 1);
        const auto file = out / (stem + ".dxf");
        ASSERT_TRUE(std::filesystem::exists(file));
        const OracleReport report = readBack(file);
        // The text's two lines may come as two records.
        const auto types = typesOf(report);
        EXPECT_EQ(std::set<std::string>(types.begin(), types.end()),
                  (std::set<std::string>{"LINE", "ARC", "CIRCLE", "MTEXT"}));
        EXPECT_EQ(types.count("LINE") + types.count("ARC") + types.count("CIRCLE"), 3u);
        const std::map<std::string, std::pair<std::string, std::string>> expected = {
            {"LINE", {c.layers[0], "1"}},
            {"ARC", {c.layers[1], "3"}},
            {"CIRCLE", {c.layers[2], "2"}},
            {"MTEXT", {c.layers[3], "6"}},
        };
        for (const auto& e : report.Of("ENTITY")) {
            ASSERT_TRUE(expected.count(e[1])) << e[1];
            EXPECT_EQ(e[2], expected.at(e[1]).first) << e[1];
            EXPECT_EQ(e[3], expected.at(e[1]).second) << e[1];
            if (e[1] == "LINE") { // y flipped about the sheet's 80 mm
                EXPECT_NEAR(field(e, 5), 10, 1e-9);
                EXPECT_NEAR(field(e, 6), kSheetHeightMm - 10, 1e-9);
                EXPECT_NEAR(field(e, 7), 60, 1e-9);
                EXPECT_NEAR(field(e, 8), kSheetHeightMm - 10, 1e-9);
            } else if (e[1] == "CIRCLE") {
                EXPECT_NEAR(field(e, 5), 75, 1e-9);
                EXPECT_NEAR(field(e, 6), kSheetHeightMm - 45, 1e-9);
                EXPECT_NEAR(field(e, 7), 12, 1e-9);
            }
        }
        std::set<std::string> layerNames;
        for (const auto& l : report.Of("LAYER"))
            layerNames.insert(l[0]);
        for (const std::string& name : c.layers)
            EXPECT_TRUE(layerNames.count(name)) << name;
    }
    EXPECT_EQ(SingleOutputFilter(), 1);
    EXPECT_TRUE(headlessUi().messages().empty()) << "a message where none was due";
    EXPECT_EQ(frame.lastCommand, ID_CONVERT_SINGLE);
}

// The colour rules of the split mode: 0 gives every entity the active
// layer's colour on the active layer's DXF layer, 2 sorts them onto the
// element layers in colour 7.
TEST_F(SingleOutput, ColourRulesOfTheSplitMode)
{
    struct Case {
        int cnvtype;
        std::map<std::string, std::pair<std::string, std::string>> expected;
    };
    // Layer 3's colour code 6 is colour number 3, DXF colour 5.
    const Case cases[] = {
        {0,
         {{"LINE", {"LAYER4", "5"}},
          {"ARC", {"LAYER4", "5"}},
          {"CIRCLE", {"LAYER4", "5"}},
          {"MTEXT", {"LAYER4", "5"}}}},
        {2,
         {{"LINE", {"LINE", "7"}},
          {"ARC", {"ARC", "7"}},
          {"CIRCLE", {"CIRCLE", "7"}},
          {"MTEXT", {"TEXT", "7"}}}},
    };
    drawVectors();
    doc->activeLayer = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cnvtype);
        settings({{u"CNVTYPE", c.cnvtype}, {u"ENABLELAYER", 1}, {u"VECTONLY", 1}});
        const std::string name = "colours" + std::to_string(c.cnvtype) + ".dxf";
        run(name, 1);
        const OracleReport report = readBack(out / name);
        for (const auto& e : report.Of("ENTITY")) {
            ASSERT_TRUE(c.expected.count(e[1])) << e[1];
            EXPECT_EQ(e[2], c.expected.at(e[1]).first) << e[1];
            EXPECT_EQ(e[3], c.expected.at(e[1]).second) << e[1];
        }
    }
    // The drawing keeps its own colours.
    EXPECT_EQ(root().At(0)->pen, 2);
    EXPECT_EQ(root().At(2)->pen, 8);
}

// Raster of a layer that is not blank is vectorized into the output: the
// stroke comes back as a line within half a millimetre of where it was
// drawn; the drawing's own raster stays.
TEST_F(SingleOutput, RasterIsVectorizedIntoTheOutput)
{
    drawVectors();
    drawRasterLine(4);
    const BitModel before = pixels(4);
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 0}, {u"OUTRASTIMAGE", 0}});
    run("scan.dxf", 1);
    const OracleReport report = readBack(out / "scan.dxf");
    std::vector<std::vector<std::string>> fromRaster;
    for (const auto& e : report.Of("ENTITY"))
        if (e[2] == "4") // layer 4 by number: layer names are off
            fromRaster.push_back(e);
    ASSERT_EQ(fromRaster.size(), 1u);
    const auto& l = fromRaster[0];
    ASSERT_EQ(l[1], "LINE");
    const double y = kSheetHeightMm - 30;
    const double x0 = std::min(field(l, 5), field(l, 7));
    const double x1 = std::max(field(l, 5), field(l, 7));
    EXPECT_NEAR(x0, 10, 0.5);
    EXPECT_NEAR(x1, 60, 0.5);
    EXPECT_NEAR(field(l, 6), y, 0.5);
    EXPECT_NEAR(field(l, 8), y, 0.5);
    EXPECT_EQ(typesOf(report).count("LINE"), 2u); // the drawn line and the stroke
    EXPECT_TRUE(pixels(4) == before);
    EXPECT_EQ(doc->Layer(4).blank, 0);
}

// A ring of radius 15 mm about (75, 45) mm, 0.3 mm wide, on the layer.

// Contour mode: the stroke comes back as a line and a ring as a closed
// polyline on its layer, where they were drawn.
TEST_F(SingleOutput, RasterIsVectorizedInContourMode)
{
    drawRasterLine(4);
    drawRasterRing(4);
    Options().Convert.mode = 1;
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 0}, {u"OUTRASTIMAGE", 0}});
    run("map.dxf", 1);
    EXPECT_TRUE(headlessUi().messages().empty()) << "a message where none was due";
    const OracleReport report = readBack(out / "map.dxf");
    int lines = 0, polylines = 0;
    for (const auto& e : report.Of("ENTITY")) {
        if (e[2] != "4")
            continue;
        if (e[1] == "LINE") {
            ++lines;
            const double y = kSheetHeightMm - 30;
            EXPECT_NEAR(std::min(field(e, 5), field(e, 7)), 10, 0.5);
            EXPECT_NEAR(std::max(field(e, 5), field(e, 7)), 60, 0.5);
            EXPECT_NEAR(field(e, 6), y, 0.5);
            EXPECT_NEAR(field(e, 8), y, 0.5);
        } else if (e[1] == "LWPOLYLINE" || e[1] == "POLYLINE") {
            ++polylines;
        }
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(polylines, 1);
}

// A conversion that fails (memory runs out while its results are read
// out, or the vectorizer meets an internal error) writes no file and says
// that the conversion failed, not the save, rather than an output without
// the raster's vectors.
TEST_F(SingleOutput, FailedConversionWritesNoFile)
{
    drawRasterLine(4);
    drawRasterRing(4);
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 0}, {u"OUTRASTIMAGE", 0}});
    // Contour mode: the first allocation after junction processing is the
    // ring's result.
    Options().Convert.mode = 1;
    r2vSetPassObserver([](const char* pass, VrDatabaseHandle*) {
        if (std::string(pass) == "junctions")
            heapFailNthAllocation(1);
    });
    run("map.dxf", 1);
    heapFailNthAllocation(0);
    EXPECT_EQ(lastMessage(), kCannotConvert);
    EXPECT_TRUE(folderNames(out.path()).empty());

    const ScratchFolder log;
    vrSetErrorLogFolder(log.path());
    r2vSetPassObserver([](const char* pass, VrDatabaseHandle*) {
        if (std::string(pass) == "junctions")
            Err_Rtn("Error: forced", V_INTERNAL_ERROR);
    });
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Options().Convert.mode = mode;
        headlessUi().reset();
        run("map.dxf", 1);
        EXPECT_EQ(lastMessage(), kCannotConvert);
        EXPECT_TRUE(folderNames(out.path()).empty());
    }
    r2vSetPassObserver(nullptr);
    vrSetErrorLogFolder({});
}

// A layer with nothing to convert but specks is no failure: the drawing's
// other layers are written.
TEST_F(SingleOutput, LayerOfSpecksOnlyIsNoFailure)
{
    drawRasterLine(4);
    BitModel m{kSheetRows, kSheetColumns};
    for (uint32_t k = 1; k < 6; ++k)
        m.at(100 * k, 50 * k) = 1;
    paint(5, m);
    ASSERT_EQ(doc->Layer(5).blank, 0);
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 0}, {u"OUTRASTIMAGE", 0}});
    run("specks.dxf", 1);
    EXPECT_TRUE(headlessUi().messages().empty()) << "a message where none was due";
    const OracleReport report = readBack(out / "specks.dxf");
    EXPECT_EQ(typesOf(report).count("LINE"), 1u);
}

// With OUTRASTIMAGE the raster is not vectorized: it goes to a TIFF
// companion beside the drawing, which an IMAGE record names.
TEST_F(SingleOutput, RasterCompanionWithOutRastImage)
{
    drawVectors();
    drawRasterLine(4);
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 0}, {u"OUTRASTIMAGE", 1}});
    run("scan.dxf", 1);
    const auto companion = out / "scan.tif";
    ASSERT_TRUE(std::filesystem::exists(companion));
    const std::string tiff = fileBytes(companion).substr(0, 4);
    EXPECT_TRUE(tiff == std::string("II*\0", 4) || tiff == std::string("MM\0*", 4));
    const OracleReport report = readBack(out / "scan.dxf");
    const auto types = typesOf(report);
    EXPECT_EQ(types.count("IMAGE"), 1u);
    EXPECT_EQ(types.count("LINE"), 1u); // the drawn line only
    for (const auto& e : report.Of("ENTITY"))
        if (e[1] == "IMAGE") {
            EXPECT_EQ(e.back(), Hex16(companion.u16string()));
            EXPECT_NEAR(field(e, 11), kSheetColumns, 0.01); // 100 mm in pixels
        }
}

// VECTONLY with a drawing of raster and construction lines only: message
// 50016 and no file.
TEST_F(SingleOutput, VectorOnlyWithoutVectorsWritesNothing)
{
    drawRasterLine(0);
    addCline(0, 5, 100, 5);
    settings({{u"VECTONLY", 1}});
    run("empty.dxf", 1);
    EXPECT_EQ(lastMessage(), kCannotSaveFile);
    EXPECT_TRUE(folderNames(out.path()).empty());
}

// A raster that converts to nothing (a blank layer, single-pixel specks,
// one pixel) makes no file, and the user is told that nothing was found to
// convert, not that the file could not be saved.
TEST_F(SingleOutput, NothingConvertedIsNoFailureToSave)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> pixels;
    };
    std::vector<std::pair<uint32_t, uint32_t>> specks;
    for (uint32_t y = 5; y < kSheetRows; y += 37)
        for (uint32_t x = 3 + y % 11; x < kSheetColumns; x += 41)
            specks.push_back({x, y});
    const Case cases[] = {{"blank", {}}, {"one pixel", {{500, 400}}}, {"specks", specks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitModel m{kSheetRows, kSheetColumns};
        for (const auto& [x, y] : c.pixels)
            m.at(x, y) = 1;
        paint(0, m);
        headlessUi().reset();
        settings({{u"VECTONLY", 0}, {u"OUTRASTIMAGE", 0}});
        run(std::string(c.name) + ".dxf", 1);
        ASSERT_EQ(headlessUi().messages().size(), 1u);
        EXPECT_EQ(headlessUi().messages()[0].text, kNothingConverted);
        EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Information);
        EXPECT_TRUE(folderNames(out.path()).empty());
    }
}

// The extension rule: the chosen filter's extension unless the name ends
// in one of the six.
TEST(SingleOutputPath, ExtensionRule)
{
    struct Case {
        const char* chosen;
        int32_t filter;
        const char* expected;
    };
    const Case cases[] = {
        {"out", 1, "out.dxf"},     {"out", 2, "out.dwg"},         {"out", 3, "out.dxf"},
        {"out", 4, "out.dwg"},     {"out", 5, "out.cvg"},         {"out", 6, "out.txt"},
        {"out.dxf", 2, "out.dxf"}, {"plan.DWG", 1, "plan.DWG"},   {"out.abc", 2, "out.abc.dwg"},
        {"out.Txt", 1, "out.Txt"}, {"a.b/out", 1, "a.b/out.dxf"}, {"out.cvg.x", 5, "out.cvg.x.cvg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleOutputPath(c.chosen, c.filter), std::filesystem::path(c.expected))
            << c.chosen << " " << c.filter;
}

// The text list (the dialog's third row, filter 6 of the full list):
// every text's lines in code page 932, each ended by CR LF, the
// texts in the drawing's order; without texts message 61450 and no file.
TEST_F(SingleOutput, TextListInCodePage932)
{
    drawVectors();
    addText(u"図面\xE084x");
    run("texts", 3);
    const std::string expected = "\x90\xa1\x96\x40"
                                 "A\r\nB2\r\n\x90\x7d\x96\xca\r\nx\r\n";
    EXPECT_EQ(fileBytes(out / "texts.txt"), expected);
    EXPECT_TRUE(headlessUi().messages().empty());

    root().Clear();
    for (auto& list : root().drawOrder)
        list.clear();
    auto line = std::make_unique<CKRVLine>();
    line->end = {5, 5};
    add(std::move(line), 0, 2);
    run("none", 3);
    EXPECT_EQ(lastMessage(), kNoTextData);
    EXPECT_FALSE(std::filesystem::exists(out / "none.txt"));

    addText(u"x");
    run("missing/texts", 3);
    EXPECT_EQ(lastMessage(), kCannotSaveFile);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"texts.txt"});
}

// The dialog starts from the drawing's path without its extension, or
// for an untitled drawing from the work folder and the pattern of the
// filter used last, which is also the filter it starts with.
TEST_F(SingleOutput, DialogStartNameAndFilter)
{
    drawVectors();
    settings({{u"VECTONLY", 1}});
    Options().General.workDirectory = u"/work/folder/";
    dialogs.saveDialogAnswer.reset(); // Cancel: nothing happens
    OnConvertSingle();
    run("first", 3);
    doc->SetPathName("/drawings/v1.2/plan.rvk");
    run("second", 1);
    doc->SetPathName("/drawings/v1.2/noext");
    dialogs.saveDialogAnswer.reset();
    OnConvertSingle();
    ASSERT_EQ(dialogs.saveDialogs.size(), 4u);
    EXPECT_EQ(dialogs.saveDialogs[0].startName, std::filesystem::path("/work/folder/*.dxf"));
    EXPECT_EQ(dialogs.saveDialogs[0].filterIndex, 1);
    EXPECT_EQ(dialogs.saveDialogs[0].filters, kSingleOutputFilters);
    EXPECT_EQ(dialogs.saveDialogs[2].startName, std::filesystem::path("/drawings/v1.2/plan"));
    EXPECT_EQ(dialogs.saveDialogs[2].filterIndex, 3);
    EXPECT_EQ(dialogs.saveDialogs[3].startName, std::filesystem::path("/drawings/v1.2/noext"));
    EXPECT_EQ(dialogs.saveDialogs[3].filterIndex, 1);
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"first.txt", "second.dxf"}));
}

// DWG and the sibling CAD format have no writer here, so the dialog does
// not offer them: its filters are A2K and R12J DXF and the text list, and a name
// typed with ".dwg" is written as DXF under the DXF extension. The export
// entry the batch shares refuses another extension with a message.
TEST_F(SingleOutput, OnlyWhatIsWrittenIsOffered)
{
    drawVectors();
    settings({{u"VECTONLY", 1}});
    run("d.dwg", 1);
    ASSERT_EQ(dialogs.saveDialogs.size(), 1u);
    EXPECT_EQ(dialogs.saveDialogs[0].filters,
              u"A2K DXF ファイル(*.dxf)|*.dxf|R12J DXF ファイル(*.dxf)|*.dxf|TEXT ファイル "
              u"(*.txt)|*.txt|");
    EXPECT_TRUE(headlessUi().messages().empty());
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"d.dwg.dxf"});
    (void)readBack(out / "d.dwg.dxf");
    std::filesystem::remove(out / "d.dwg.dxf.ezdxf.txt"); // the reader's report

    EXPECT_EQ(ExportVectorFile(*doc, out / "e.cvg"), 0);
    EXPECT_NE(lastMessage().find(u"CVG"), std::u16string::npos);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"d.dwg.dxf"});
}

// The R12J DXF filter writes an R12 file (ezdxf reads AC1009 and its
// audit finds nothing) of the same drawing: the text as TEXT, its two
// lines apart; layer names stay out, as the filter cannot carry them, and
// the record remembers the output type.
TEST_F(SingleOutput, TheR12FilterWritesAnR12File)
{
    drawVectors();
    settings({{u"CNVTYPE", 1}, {u"ENABLELAYER", 1}, {u"VECTONLY", 1}});
    run("old", 2);
    const auto file = out / "old.dxf";
    ASSERT_TRUE(std::filesystem::exists(file));
    const OracleReport report = readBack(file);
    ASSERT_FALSE(report.Of("VERSION").empty());
    EXPECT_EQ(report.Of("VERSION")[0][0], "AC1009");
    EXPECT_EQ(typesOf(report),
              (std::multiset<std::string>{"LINE", "ARC", "CIRCLE", "TEXT", "TEXT"}));
    for (const auto& e : report.Of("ENTITY"))
        if (e[1] == "LINE")
            EXPECT_EQ(e[2], "0") << "by number";
    EXPECT_EQ(CurrentCnvSettings().OUTTYPE, 2);
    EXPECT_EQ(SingleOutputFilter(), 3);
}

// A target that cannot be written: a folder that does not exist, or a
// folder standing where the file should go. The export answers 0 with
// message 50016 and leaves nothing behind; a finished output replaces an
// existing file whole.
TEST_F(SingleOutput, UnwritableTargetFailsWithoutAFile)
{
    drawVectors();
    settings({{u"VECTONLY", 1}});
    std::filesystem::create_directory(out / "taken.dxf");
    for (const std::filesystem::path& target : {out / "missing" / "x.dxf", out / "taken.dxf"}) {
        SCOPED_TRACE(target.string());
        headlessUi().reset();
        EXPECT_EQ(ExportVectorFile(*doc, target), 0);
        EXPECT_EQ(lastMessage(), kCannotSaveFile);
        dialogs.saveDialogAnswer = std::make_pair(target, 1);
        OnConvertSingle();
        EXPECT_EQ(lastMessage(), kCannotSaveFile);
    }
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"taken.dxf"});
    EXPECT_TRUE(std::filesystem::is_empty(out / "taken.dxf"));

    putFileBytes(out / "old.dxf", "old");
    EXPECT_EQ(ExportVectorFile(*doc, out / "old.dxf"), 1);
    EXPECT_EQ(fileBytes(out / "old.dxf").substr(0, 4), "  0\n");
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"old.dxf", "taken.dxf"}));
}

// The command works on a copy: the drawing (its file bytes, which hold
// the entities' selected bits), its selection record, the vector paste
// group and the raster cut work file are as they were.
TEST_F(SingleOutput, SourceAndClipboardsUnchanged)
{
    drawVectors();
    drawRasterLine(4);
    // The line copied to the vector clipboard, the circle left selected.
    doc->vectorMode = 1;
    select(0);
    doc->OnEditCopy();
    ASSERT_EQ(docApp().clipboardKind, 2);
    const int32_t pasteCount = VectorPasteGroup().Count();
    ASSERT_EQ(pasteCount, 1);
    const EntityId pasteId = VectorPasteGroup().At(0)->id;
    putFileBytes(CutWorkFilePath(), "raster clipboard");
    const std::string before = savedBytes(); // the writer deselects first
    select(2);
    const auto selected = doc->selection.indices;
    const BitModel raster = pixels(4);
    const int32_t modified = doc->IsModified();

    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 0}});
    run("copy.dxf", 1);
    ASSERT_TRUE(std::filesystem::exists(out / "copy.dxf"));

    EXPECT_EQ(doc->selection.indices, selected);
    EXPECT_TRUE(root().At(2)->IsSelected());
    EXPECT_EQ(savedBytes(), before);
    EXPECT_EQ(doc->vectorMode, 1);
    EXPECT_EQ(doc->activeLayer, 0);
    EXPECT_EQ(doc->IsModified(), modified);
    EXPECT_TRUE(pixels(4) == raster);
    EXPECT_EQ(VectorPasteGroup().Count(), pasteCount);
    EXPECT_EQ(VectorPasteGroup().At(0)->id, pasteId);
    EXPECT_EQ(docApp().clipboardKind, 2);
    EXPECT_EQ(fileBytes(CutWorkFilePath()), "raster clipboard");
    EXPECT_EQ(docApp().active, doc.get());
}

// POLYCUT cuts polylines before writing: a polyline of five vertices with
// the limit 2 becomes four lines.
TEST_F(SingleOutput, PolylinesCutToTheLimit)
{
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->vertices = {{10, 10}, {20, 10}, {20, 20}, {30, 20}, {30, 30}};
    poly->open = 1;
    add(std::move(poly), 0, 2);
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 1}, {u"POLYCUT", 1}, {u"POLYCUTNUM", 2}});
    run("poly.dxf", 1);
    const OracleReport report = readBack(out / "poly.dxf");
    EXPECT_EQ(typesOf(report), (std::multiset<std::string>{"LINE", "LINE", "LINE", "LINE"}));
    EXPECT_EQ(root().Count(), 1); // the drawing keeps its polyline
}

// A text of height 0 among other entities: the file is written with the
// others and a warning names the one left out by its place in the
// written drawing, its kind and its layer.
TEST_F(SingleOutput, AnEntityTheWriterCannotTakeIsNamed)
{
    drawVectors();
    addText(u"flat", 3)->height = 0;
    settings({{u"CNVTYPE", 1}, {u"ENABLELAYER", 1}, {u"VECTONLY", 1}});
    run("partial.dxf", 1);
    const OracleReport report = readBack(out / "partial.dxf");
    const auto types = typesOf(report);
    EXPECT_EQ(types.count("LINE") + types.count("ARC") + types.count("CIRCLE"), 3u);
    for (const auto& e : report.Of("ENTITY"))
        EXPECT_NE(e[2], "LAYER4") << e[1] << ": the text without height";
    // Copied in drawing order: the construction line, the line, arc and
    // circle, the text, and sixth the flat text.
    EXPECT_EQ(lastMessage(), std::u16string(kUnwrittenEntities) + u"\n6: TEXT, レイヤー LAYER4");
    EXPECT_EQ(headlessUi().messages().size(), 1u);
}

// The copy follows the drawing order, whatever order the entities were
// made in: 300 lines, each starting at x = its number, their draw order
// shuffled and one id in it naming no entity (skipped). ezdxf reads the
// lines back in the shuffled order.
TEST_F(SingleOutput, TheCopyFollowsTheDrawingOrder)
{
    constexpr int kLines = 300;
    for (int i = 0; i < kLines; ++i) {
        auto line = std::make_unique<CKRVLine>();
        line->start = {double(i), 10};
        line->end = {double(i), 20};
        add(std::move(line), 0, 2);
    }
    std::vector<EntityId>& order = root().drawOrder[CKRsVtGrp::DrawOrderList(kTypeLine)];
    ASSERT_EQ(order.size(), size_t{kLines});
    std::vector<int> want(kLines);
    for (int i = 0; i < kLines; ++i)
        want[i] = (i * 7) % kLines; // 7 and 300 share no factor: a permutation
    std::vector<EntityId> shuffled;
    for (int k : want)
        shuffled.push_back(order[size_t(k)]);
    shuffled.insert(shuffled.begin() + 150, NewEntityId());
    order = shuffled;
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 1}});
    run("order.dxf", 1);
    const OracleReport report = readBack(out / "order.dxf");
    std::vector<int> got;
    for (const auto& e : report.Of("ENTITY"))
        if (e[1] == "LINE")
            got.push_back(int(std::lround(field(e, 5))));
    EXPECT_EQ(got, want);
    EXPECT_EQ(root().Count(), kLines); // the drawing is left as it was
}

// The update rule: no wait cursor, the frame started, a document, and
// something to write (an entity other than construction lines, or raster
// on the active layer).
TEST_F(SingleOutput, UpdateRule)
{
    struct Case {
        int waitCursors;
        bool started;
        bool document;
        bool entity;
        bool cline;
        bool raster;
        bool enabled;
    };
    const Case cases[] = {
        {0, true, true, true, false, false, true},  {0, true, true, false, false, true, true},
        {0, true, true, false, true, false, false}, {0, true, true, false, false, false, false},
        {1, true, true, true, false, true, false},  {0, false, true, true, false, true, false},
        {0, true, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        root().Clear();
        for (auto& list : root().drawOrder)
            list.clear();
        if (c.entity) {
            auto line = std::make_unique<CKRVLine>();
            line->end = {5, 5};
            add(std::move(line), 0, 2);
        }
        if (c.cline)
            addCline(0, 1, 10, 1);
        doc->Layer(0).blank = c.raster ? 0 : 1;
        frame.waitCursors = c.waitCursors;
        SetActiveDocument(c.document ? doc.get() : nullptr);
        EXPECT_EQ(OnUpdateConvertSingle(c.started), c.enabled)
            << c.waitCursors << c.started << c.document << c.entity << c.cline << c.raster;
    }
}

} // namespace

// What the dialog shows is what the output gets, whatever the parameter
// file holds: the unit (the line from x = 10 mm, in inches 10 / 25.4), the
// split by element (every entity on its element's layer in colour 7) and
// the vertex limit (five vertices at most two each: four lines). OK leaves
// the choices in the program's settings; the file is not rewritten.
TEST_F(SingleOutput, OptionsOfTheDialogReachTheOutput)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = {10, 10};
    line->end = {60, 10};
    add(std::move(line), 0, 2);
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->vertices = {{10, 20}, {20, 20}, {20, 30}, {30, 30}, {30, 40}};
    poly->open = 1;
    add(std::move(poly), 0, 2);
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 1}, {u"CNVUNIT", 0}, {u"POLYCUT", 0}});
    const std::string fileBefore = fileBytes(settingsFolder / "test.cnv");

    struct Case {
        const char* name;
        ScriptedDialogHost::Answer::Fields fields;
        double lineStartX;
        size_t lines; // LINE entities: the line and the cut polyline's
        const char* layer;
        const char* colour;
    };
    // Each answer sets every option: OK keeps the last answer's choices.
    const auto fields = [](double unit, double split, double cut) {
        ScriptedDialogHost::Answer::Fields typed{
            {"unit", unit}, {"split", split}, {"polyCut", cut}};
        if (cut != 0)
            typed.emplace_back("polyCutNum", 2.0);
        return typed;
    };
    const Case cases[] = {
        {"mm", fields(0, 1, 0), 10.0, 1, "0", "1"},
        {"inch", fields(1, 1, 0), 10.0 / 25.4, 1, "0", "1"},
        {"element", fields(0, 2, 0), 10.0, 1, "LINE", "7"},
        {"cut", fields(0, 1, 1), 10.0, 5, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.cnvSingleFields = c.fields;
        run(c.name, 1);
        const OracleReport report = readBack(out / (std::string(c.name) + ".dxf"));
        size_t lines = 0;
        bool sawLine = false;
        for (const auto& e : report.Of("ENTITY")) {
            if (e[1] != "LINE")
                continue;
            ++lines;
            double x = 0;
            ASSERT_TRUE(NumberField(e[5], x));
            if (std::abs(x - c.lineStartX) < 1e-4 || std::abs(x - c.lineStartX * 6) < 1e-4) {
                sawLine = sawLine || std::abs(x - c.lineStartX) < 1e-4;
                EXPECT_EQ(e[2], c.layer);
                EXPECT_EQ(e[3], c.colour);
            }
        }
        EXPECT_TRUE(sawLine) << "the line from x = 10 mm in the unit";
        EXPECT_EQ(lines, c.lines);
    }
    const CnvSettings& record = CurrentCnvSettings();
    EXPECT_EQ(record.POLYCUT, 1);
    EXPECT_EQ(record.POLYCUTNUM, 2);
    EXPECT_EQ(record.CNVUNIT, 0);
    EXPECT_EQ(record.OUTTYPE, 0);
    EXPECT_EQ(fileBytes(settingsFolder / "test.cnv"), fileBefore);
}

// The vertex limit takes 2 and more: 1 keeps the dialog open (the answer
// ends there, so nothing is written) and the settings keep their value.
TEST_F(SingleOutput, VertexLimitOfOneIsRefused)
{
    drawVectors();
    settings({{u"VECTONLY", 1}, {u"POLYCUTNUM", 5}});
    dialogs.cnvSingleFields = {{"polyCut", 1.0}, {"polyCutNum", 1.0}};
    run("one.dxf", 1);
    EXPECT_TRUE(folderNames(out.path()).empty());
    EXPECT_EQ(CurrentCnvSettings().POLYCUTNUM, 5);
    dialogs.cnvSingleFields = {{"polyCut", 1.0}, {"polyCutNum", 2.0}};
    run("two.dxf", 1);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"two.dxf"});
    EXPECT_EQ(CurrentCnvSettings().POLYCUTNUM, 2);
}

// A FIFO where the output should go is refused at once with message 50016,
// by the export and by the command, and stays a FIFO: an open of it for
// writing would wait for a reader, and a rename would put a file in its
// place. (A reader is held open here, so that an open would not wait and
// the test ends either way.)
TEST_F(SingleOutput, AFifoTargetIsRefusedAtOnce)
{
    drawVectors();
    settings({{u"VECTONLY", 1}});
    const std::filesystem::path fifo = out / "pipe.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    headlessUi().reset();
    EXPECT_EQ(ExportVectorFile(*doc, fifo), 0);
    EXPECT_EQ(lastMessage(), kCannotSaveFile);
    headlessUi().reset();
    run("pipe.dxf", 1);
    EXPECT_EQ(lastMessage(), kCannotSaveFile);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reached the FIFO";
    ::close(reader);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"pipe.dxf"});
}

// The output's name appears only with the whole drawing: when the
// finished file is renamed onto a new target, nothing stands under the
// target's name yet (a kill before that leaves no empty file), and an
// existing target still holds its old bytes.
TEST_F(SingleOutput, TheTargetAppearsOnlyWhole)
{
    drawVectors();
    settings({{u"CNVTYPE", 1}, {u"ENABLELAYER", 1}, {u"VECTONLY", 1}});
    putFileBytes(out / "old.dxf", "old");
    for (const char* name : {"new.dxf", "old.dxf"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path target = out / name;
        const bool existed = std::filesystem::exists(target);
        std::vector<std::string> seen;
        {
            const RenameWatch watch([&](const auto&, const std::filesystem::path& to) {
                if (to == target)
                    seen.push_back(std::filesystem::exists(target) ? fileBytes(target) : "none");
            });
            run(name, 1);
        }
        EXPECT_EQ(seen, std::vector<std::string>{existed ? "old" : "none"});
        EXPECT_EQ(fileBytes(target).substr(0, 4), "  0\n");
    }
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"new.dxf", "old.dxf"}));
}

// An output killed just before its file takes its name (here, by a kill
// at the rename) leaves nothing under that name, and its hidden
// replacement goes with the next output into the folder, to another name.
TEST_F(SingleOutput, AKilledOutputLeavesNoTargetAndItsRemainsGoWithTheNext)
{
    drawVectors();
    settings({{u"CNVTYPE", 1}, {u"ENABLELAYER", 1}, {u"VECTONLY", 1}});
    const std::filesystem::path target = out / "killed.dxf";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const RenameWatch watch([&](const auto&, const std::filesystem::path& to) {
            if (to == target)
                std::raise(SIGKILL);
        });
        (void)ExportVectorFile(*doc, target);
        std::_Exit(0); // not killed: the test below fails
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::vector<std::string> left = folderNames(out.path());
    ASSERT_EQ(left.size(), 1u) << "the killed output's replacement alone";
    EXPECT_EQ(left[0].rfind(".killed.dxf.", 0), 0u) << left[0];

    EXPECT_EQ(ExportVectorFile(*doc, out / "next.dxf"), 1);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"next.dxf"});
}

// The unit of the output is in the header where other readers look for it:
// ezdxf reads $INSUNITS 4 (millimetres) and $MEASUREMENT 1 (metric) from a
// millimetre output, 1 (inches) and 0 (imperial) from an inch output; an
// R12 file has neither variable.
TEST_F(SingleOutput, TheUnitIsInTheHeader)
{
    drawVectors();
    struct Case {
        const char* name;
        int unit;         // CNVUNIT
        int filter;       // 1 A2K, 2 R12
        std::string read; // "$INSUNITS $MEASUREMENT" as ezdxf reads them, "-" for none
    } cases[] = {
        {"mm.dxf", 0, 1, "4 1"},
        {"inch.dxf", 1, 1, "1 0"},
        {"inch12.dxf", 1, 2, "- -"},
    };
    const char* script = "import sys, ezdxf\n"
                         "h = ezdxf.readfile(sys.argv[1]).header\n"
                         "print(*(h.get(n, '-') for n in ('$INSUNITS', '$MEASUREMENT')))\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings({{u"VECTONLY", 1}, {u"CNVUNIT", c.unit}});
        run(c.name, c.filter);
        const std::filesystem::path report = out / "units.txt";
        const ProcessResult read =
            runProcess({"/usr/bin/python3", "-c", script, (out / c.name).string()}, {},
                       {.standardOutput = report});
        ASSERT_TRUE(read.exitedWith(0)) << describe(read);
        EXPECT_EQ(fileBytes(report), c.read + "\n");
    }
}

// A noisy scan of a part: strokes 0.3 mm wide (a frame, lines, a large and
// a small circle), their edges ragged, nicks in the ink and specks on the
// paper, from a fixed seed.
BitModel noisyPart()
{
    BitModel m{kSheetRows, kSheetColumns};
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto segment = [](double px, double py, const double(&l)[4]) {
        const double dx = l[2] - l[0], dy = l[3] - l[1];
        const double t =
            std::clamp(((px - l[0]) * dx + (py - l[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(px - l[0] - t * dx, py - l[1] - t * dy);
    };
    const double lines[][4] = {{10, 10, 90, 10}, {90, 10, 90, 70}, {90, 70, 10, 70},
                               {10, 70, 10, 10}, {10, 40, 35, 40}, {65, 40, 90, 40},
                               {20, 20, 40, 60}};
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            const double px = (x + 0.5) / 10, py = (y + 0.5) / 10;
            double d = std::min(std::abs(std::hypot(px - 50, py - 40) - 15),
                                std::abs(std::hypot(px - 72, py - 58) - 6));
            for (const auto& l : lines)
                d = std::min(d, segment(px, py, l));
            const bool ink = d <= 0.15 + (unit(random) - 0.5) * 0.12;
            const double flip = unit(random);
            m.at(x, y) = (ink && flip >= 0.01) || (!ink && flip < 0.002) ? 1 : 0;
        }
    return m;
}

// Each entity of the file by its kind and its values as written.
std::multiset<std::string> entitySet(const OracleReport& report)
{
    std::multiset<std::string> set;
    for (const auto& e : report.Of("ENTITY")) {
        std::string key = e[1];
        for (size_t i = 5; i < e.size(); ++i)
            key += " " + e[i];
        set.insert(key);
    }
    return set;
}

// One page, one result: the noisy page written by the single output
// straight from its raster, and converted first by select all and the
// vectorize command (図形) and then written, gives the same entities, with
// gap handling off so that both paths convert with the same switches (on,
// the vectorize command alone promotes alignments and joins across 50
// pixels; the output never does).
TEST_F(SingleOutput, OnePageGivesOneResultOnBothPaths)
{
    Options().Convert.gapHandling = 0;
    paint(0, noisyPart());
    settings({{u"CNVTYPE", 1}, {u"VECTONLY", 0}, {u"OUTRASTIMAGE", 0}});
    run("direct.dxf", 1);
    const auto direct = entitySet(readBack(out / "direct.dxf"));
    doc->vectorMode = 0;
    doc->OnSelectAll();
    doc->OnModifyArea();
    ASSERT_GT(root().Count(), 0) << "the vectorize command converted nothing";
    run("vectorized.dxf", 1);
    const auto vectorized = entitySet(readBack(out / "vectorized.dxf"));
    EXPECT_GE(direct.size(), 9u); // the frame, three lines, two circles
    EXPECT_EQ(direct, vectorized);
}
