// The whole output driver: a drawing with an entity of every kind written
// and read back by ezdxf (audit clean) and dxflib with the layers, colours
// and line types of a hand-made table; the unit and the measuring scale
// on coordinates; groups as blocks with their inserts; and outputs that
// must fail without leaving a file.
//
// The entities' geometry is the entity writer's and tested beside it;
// these tests look at what the driver decides: where each entity goes and
// with which layer, colour and line type, whatever records it becomes.
#include <gtest/gtest.h>

#include "dxf_driver_fixtures.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_angular.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_radial.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/mparam.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "platform/profile.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/fake_document.h"
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

class DxfDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        setSettingsFolder(settings_.path()); // no FontName.Lst: the default maps
    }
    void TearDown() override
    {
        SetActiveFakeDocument(nullptr);
        setSettingsFolder({});
        ResetOptionValues();
    }

    // Runs the output to `file` as the document's export does: the caller
    // creates the file, then the driver writes it.
    static int Run(DxfExporter& out, CKRsVtGrp& root, const std::filesystem::path& file,
                   const std::vector<DxfLayerEntry>& layers = {})
    {
        out.outputFile = std::fopen(file.c_str(), "wt");
        DxfOutputPath = file.u16string();
        return out.WriteDrawing(layers, root, 420, 297);
    }

    ScratchFolder settings_;
};

std::unique_ptr<CKRVLine> Line(tagDVT2D a, tagDVT2D b, uint32_t status = 0, int layer = 1,
                               int pen = 2)
{
    auto l = std::make_unique<CKRVLine>();
    l->start = a;
    l->end = b;
    l->status = status;
    l->layer = layer;
    l->pen = pen;
    return l;
}

std::unique_ptr<CKRVCircle> Circle(tagDVT2D c, double r, uint32_t status)
{
    auto e = std::make_unique<CKRVCircle>();
    e->centre = c;
    e->radius = r;
    e->status = status;
    e->layer = 1;
    e->pen = 4;
    return e;
}

TEST_F(DxfDriver, EveryEntityKindWithItsLayerColourAndLineType)
{
    CKRsVtGrp root;
    for (auto& e : MakeSampleEntities()) {
        e->status = 0; // loose entities, no groups
        AppendTo(root, std::move(e));
    }
    // The kinds the samples leave out: a spline, a length dimension and a
    // measured-parameter mark.
    auto spline = std::make_unique<CKRVNurbs>();
    spline->layer = 2;
    spline->pen = 20;
    spline->lineType = 5;
    spline->degree = 3;
    spline->knots = {0, 0, 0, 0, 1, 1, 1, 1};
    spline->weights = {1, 1, 1, 1};
    spline->controlPoints = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
    AppendTo(root, std::move(spline));
    auto dimension = std::make_unique<CKRVDiml>();
    dimension->layer = 10;
    dimension->pen = 26;
    dimension->m_ptDef1 = dimension->m_ptFoot1 = {0, 0};
    dimension->m_ptDef2 = dimension->m_ptFoot2 = {40, 0};
    dimension->m_dHeight = 3; // its text: a text of height 0 would stop the output
    AppendTo(root, std::move(dimension));
    auto mark = std::make_unique<CKRVMparam>();
    mark->layer = 11;
    mark->pen = 2;
    AppendTo(root, std::move(mark));
    // What the output must make of each sample (by layer split mode 1,
    // layers by number; every sample on a layer of its own): type code,
    // layer, colour (full map of pen / 2), line type. Pen sketch (layer 8),
    // construction line (9) and measured-parameter mark (11) write nothing.
    // Whatever records an entity becomes, each carries these.
    struct Expected {
        int type;
        const char* layer;
        const char* colour;
        const char* lineType;
    } expected[] = {
        {1, "3", "3", "HIDDEN"},         // pen 5: c 2
        {2, "70", "7", "DOT"},           // pen 31: c 15, beyond the map
        {3, "0", "7", "CONTINUOUS"},     // pen 0
        {4, "254", "7", "DASHDOT"},      // pen 284
        {5, "1", "1", "CONTINUOUS"},     // text: always CONTINUOUS
        {6, "4", "5", "CONTINUOUS"},     // pen 6: c 3
        {7, "5", "5", "CONTINUOUS"},     // pen 7: c 3
        {8, "6", "2", "CONTINUOUS"},     // pen 8: c 4
        {9, "7", "2", "HIDDEN"},         // pen 9: c 4
        {10, "2", "72", "DASHED"},       // pen 20: c 10
        {11, "10", "212", "CONTINUOUS"}, // pen 26: c 13
    };
    ScratchFolder folder;
    const auto file = folder / "every.dxf";
    DxfExporter out;
    out.settings.CNVTYPE = 1;
    out.documentLayerCount = 8;
    ASSERT_EQ(Run(out, root, file), 1);

    OracleReport ez = ReadWithEzdxf(file);
    ASSERT_TRUE(ez.ran) << ez.detail;
    EXPECT_EQ(ez.auditErrors, 0);
    EXPECT_EQ(ez.auditFixes, 0);
    for (const auto& p : ez.problems)
        ADD_FAILURE() << p;
    // Each reader's entities by layer: (space, colour, line type) each.
    using Row = std::vector<std::string>;
    auto byLayer = [](const OracleReport& report) {
        std::map<std::string, std::set<Row>> found;
        for (const auto& e : report.Of("ENTITY"))
            if (e.size() >= 5)
                found[e[2]].insert(Row{e[0], e[3], e[4]});
        return found;
    };
    OracleReport dl = ReadWithDxflib(file);
    ASSERT_TRUE(dl.ran);
    for (const auto& [report, name] : {std::pair{&ez, "ezdxf"}, std::pair{&dl, "dxflib"}}) {
        const auto layers = byLayer(*report);
        std::set<std::string> seen;
        for (const Expected& x : expected) {
            seen.insert(x.layer);
            const auto on = layers.find(x.layer);
            ASSERT_NE(on, layers.end()) << name << " type " << x.type;
            EXPECT_EQ(on->second, (std::set<Row>{Row{"MODEL", x.colour, x.lineType}}))
                << name << " type " << x.type;
        }
        for (const auto& entry : layers)
            EXPECT_TRUE(seen.count(entry.first)) << name << ": something on layer " << entry.first;
    }

    // The tables: layers 0 … 7 by number (and those the entities add),
    // the 19 line types, the two fixed text styles.
    std::set<std::string> layers;
    for (const auto& l : ez.Of("LAYER"))
        layers.insert(l[0]);
    for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "70", "254"})
        EXPECT_TRUE(layers.count(name)) << name;
    EXPECT_EQ(ez.Of("LTYPE").size(), 19u);
    std::set<std::string> styles;
    for (const auto& s : ez.Of("STYLE"))
        styles.insert(s[0]);
    EXPECT_TRUE(styles.count("STANDARD"));
    EXPECT_TRUE(styles.count("DIMSTANDARD"));
}

struct ScaleCase {
    const char* what;
    int unit;
    int applyScale;
    int num, den; // the active document's measuring pair; 0: no document
    double factor;
};

TEST_F(DxfDriver, UnitAndMeasuringScaleConvertCoordinates)
{
    const ScaleCase cases[] = {
        {"millimetres", 0, 0, 2, 1, 1.0},
        {"inches", 1, 0, 0, 0, 1 / 25.4},
        {"scale (2, 1)", 0, 1, 2, 1, 0.5},
        {"scale (1, 4) in inches", 1, 1, 1, 4, 4 / 25.4},
        {"scale without a document", 0, 1, 0, 0, 1.0},
    };
    for (const ScaleCase& c : cases) {
        FakeDocument doc;
        doc.num = c.num;
        doc.den = c.den;
        SetActiveFakeDocument(c.num ? &doc : nullptr);
        CKRsVtGrp root;
        AppendTo(root, Line({10, 20}, {110, 220}));
        ScratchFolder folder;
        const auto file = folder / "scale.dxf";
        DxfExporter out;
        out.settings.CNVUNIT = c.unit;
        out.applyScale = c.applyScale;
        ASSERT_EQ(Run(out, root, file), 1) << c.what;
        OracleReport ez = ReadWithEzdxf(file);
        ASSERT_TRUE(ez.ran) << ez.detail;
        const auto lines = ez.Of("ENTITY");
        ASSERT_EQ(lines.size(), 1u) << c.what;
        // The line from (10, 20) to (110, 220): y flips about the sheet
        // height 297.
        const double want[] = {10, 277, 110, 77};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(std::stod(lines[0][5 + k]), want[k] * c.factor, 1e-9) << c.what << k;
        EXPECT_NEAR(out.ToOutputLength(25.4), 25.4 * c.factor, 1e-12) << c.what;

        std::vector<DxfPair> pairs;
        ASSERT_TRUE(ReadPairs(file, pairs));
        const auto header = Span(pairs, "SECTION", "HEADER", "ENDSEC");
        for (size_t i = 0; i + 2 < header.size(); ++i)
            if (header[i].value == "$EXTMIN") {
                EXPECT_NEAR(std::stod(header[i + 1].value), 10 * c.factor, 1e-9) << c.what;
                EXPECT_NEAR(std::stod(header[i + 2].value), 77 * c.factor, 1e-9) << c.what;
            }
    }
}

// The base point of a block and the place of its insert, from the file.
struct Placed {
    double x = NAN, y = NAN;
};

Placed BlockBase(const std::vector<DxfPair>& pairs, const std::string& name)
{
    const auto blocks = Span(pairs, "SECTION", "BLOCKS", "ENDSEC");
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].code == 0 && blocks[i].value == "BLOCK") {
            Placed p;
            bool named = false;
            for (size_t j = i + 1; j < blocks.size() && blocks[j].code != 0; ++j) {
                named = named || (blocks[j].code == 2 && blocks[j].value == name);
                if (blocks[j].code == 10)
                    p.x = std::stod(blocks[j].value);
                if (blocks[j].code == 20)
                    p.y = std::stod(blocks[j].value);
            }
            if (named)
                return p;
        }
    return {};
}

TEST_F(DxfDriver, GroupsBecomeBlocksInsertedWhereTheirMembersLay)
{
    for (int unit : {0, 1}) {
        CKRsVtGrp root;
        AppendTo(root, Line({10, 20}, {30, 40}, kStatusGroupHead));
        AppendTo(root, Circle({50, 60}, 5, kStatusGroupMember));
        AppendTo(root, Line({0, 0}, {1, 1}));
        AppendTo(root, Line({100, 100}, {120, 110}, kStatusGroupHead));
        AppendTo(root, Line({130, 90}, {140, 95}, kStatusGroupMember));
        ScratchFolder folder;
        const auto file = folder / "groups.dxf";
        DxfExporter out;
        out.settings.OUTBLOCK = 1;
        out.settings.CNVUNIT = unit;
        out.documentCurrentLayer = 1;
        ASSERT_EQ(Run(out, root, file, {{0, 0, u"Base"}, {0, 0, u"Groups "}}), 1);

        OracleReport ez = ReadWithEzdxf(file);
        ASSERT_TRUE(ez.ran) << ez.detail;
        EXPECT_EQ(ez.auditErrors, 0);
        EXPECT_EQ(ez.auditFixes, 0);
        std::vector<std::vector<std::string>> blocks;
        for (const auto& b : ez.Of("BLOCK"))
            if (b[0].rfind("Group", 0) == 0)
                blocks.push_back(b);
        EXPECT_EQ(blocks,
                  (std::vector<std::vector<std::string>>{{"Group0", "2"}, {"Group1", "2"}}));
        std::vector<std::vector<std::string>> model, inGroups;
        for (const auto& e : ez.Of("ENTITY"))
            (e[0] == "MODEL" ? model : inGroups).push_back(e);
        ASSERT_EQ(model.size(), 3u) << unit;
        ASSERT_EQ(inGroups.size(), 4u) << unit;
        // Inserts in the order of their heads, at (min x, 297 − max y) of
        // the group's box in millimetres whatever the unit, by block, on
        // the current layer.
        const std::vector<std::string> first = {"MODEL", "INSERT",  "Groups",
                                                "0",     "BYBLOCK", "Group0"};
        EXPECT_EQ(std::vector<std::string>(model[0].begin(), model[0].begin() + 6), first);
        EXPECT_EQ(model[1][1], "LINE");
        EXPECT_EQ(model[2][1], "INSERT");
        EXPECT_EQ(model[2][5], "Group1");
        const double insert0[] = {10, 297 - 65}, insert1[] = {100, 297 - 110};
        EXPECT_DOUBLE_EQ(std::stod(model[0][6]), insert0[0]);
        EXPECT_DOUBLE_EQ(std::stod(model[0][7]), insert0[1]);
        EXPECT_DOUBLE_EQ(std::stod(model[2][6]), insert1[0]);
        EXPECT_DOUBLE_EQ(std::stod(model[2][7]), insert1[1]);
        EXPECT_EQ(inGroups[0][0], "Group0");
        EXPECT_EQ(inGroups[3][0], "Group1");

        // Each block's base point is its insert's point, so the members
        // keep their place.
        std::vector<DxfPair> pairs;
        ASSERT_TRUE(ReadPairs(file, pairs));
        const Placed base0 = BlockBase(pairs, "Group0"), base1 = BlockBase(pairs, "Group1");
        EXPECT_DOUBLE_EQ(base0.x, insert0[0]);
        EXPECT_DOUBLE_EQ(base0.y, insert0[1]);
        EXPECT_DOUBLE_EQ(base1.x, insert1[0]);
        EXPECT_DOUBLE_EQ(base1.y, insert1[1]);
    }
}

TEST_F(DxfDriver, WithoutBlocksEveryEntityGoesToModelSpace)
{
    CKRsVtGrp root;
    AppendTo(root, Line({10, 20}, {30, 40}, kStatusGroupHead));
    AppendTo(root, Circle({50, 60}, 5, kStatusGroupMember));
    AppendTo(root, Line({0, 0}, {1, 1}));
    ScratchFolder folder;
    const auto file = folder / "flat.dxf";
    DxfExporter out;
    ASSERT_EQ(Run(out, root, file), 1);
    OracleReport ez = ReadWithEzdxf(file);
    ASSERT_TRUE(ez.ran) << ez.detail;
    const auto entities = ez.Of("ENTITY");
    ASSERT_EQ(entities.size(), 3u);
    const char* const kinds[] = {"LINE", "CIRCLE", "LINE"};
    for (size_t i = 0; i < entities.size(); ++i) {
        EXPECT_EQ(entities[i][0], "MODEL");
        EXPECT_EQ(entities[i][1], kinds[i]);
    }
    for (const auto& b : ez.Of("BLOCK"))
        EXPECT_NE(b[0].rfind("Group", 0), 0u) << b[0];
}

TEST_F(DxfDriver, AnEmptyDrawingIsStillWritten)
{
    CKRsVtGrp root;
    ScratchFolder folder;
    const auto file = folder / "empty.dxf";
    DxfExporter out;
    ASSERT_EQ(Run(out, root, file), 1);
    OracleReport ez = ReadWithEzdxf(file);
    ASSERT_TRUE(ez.ran) << ez.detail;
    EXPECT_EQ(ez.auditErrors, 0);
    EXPECT_TRUE(ez.Of("ENTITY").empty());
}

std::vector<std::string> FolderContents(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A target the caller could not create answers 0, not 1, and nothing
// appears there or beside it, with or without entities: not even where
// the writer itself could have written (the caller's open failed for a
// reason of its own, here simply no file handed over).
TEST_F(DxfDriver, AnUnopenableTargetFailsAndLeavesNoFile)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "taken.dxf");
    struct Case {
        std::filesystem::path target;
        bool callerOpens;
    } cases[] = {
        {folder / "missing" / "out.dxf", true}, // no such folder
        {folder / "taken.dxf", true},           // a folder of that name
        {folder / "reachable.dxf", false},      // the caller's open failed
    };
    for (const Case& c : cases)
        for (bool withEntity : {false, true}) {
            CKRsVtGrp root;
            if (withEntity)
                AppendTo(root, Line({10, 20}, {30, 40}));
            const auto before = FolderContents(folder.path());
            DxfExporter out;
            int result;
            if (c.callerOpens) {
                result = Run(out, root, c.target);
            } else {
                DxfOutputPath = c.target.u16string();
                result = out.WriteDrawing({}, root, 420, 297);
            }
            EXPECT_EQ(result, 0) << c.target << withEntity;
            EXPECT_EQ(out.outputFile, nullptr);
            EXPECT_EQ(FolderContents(folder.path()), before) << c.target << withEntity;
        }
}

// A stage that stops the output, or a target the writer refuses, answers
// 0 and leaves the caller's empty file as it was: no part of a drawing
// and no temporary file beside it. (A refused line does not stop the
// output; a refused polyline does.)
TEST_F(DxfDriver, AStoppedOutputLeavesTheEmptyFileOnly)
{
    struct Case {
        const char* name;
        bool refusedEntity;
    } cases[] = {{"stopped.dxf", true}, {"drawing.dwg", false}};
    for (const Case& c : cases) {
        ScratchFolder folder;
        CKRsVtGrp root;
        AppendTo(root, Line({10, 20}, {30, 40}));
        if (c.refusedEntity) {
            auto poly = std::make_unique<CKRVPolyLine>();
            poly->vertices = {{0, 0}, {NAN, 1}}; // the writer refuses it
            AppendTo(root, std::move(poly));
        }
        AppendTo(root, Line({50, 60}, {70, 80}));
        DxfExporter out;
        EXPECT_EQ(Run(out, root, folder / c.name), 0) << c.name;
        EXPECT_EQ(FolderContents(folder.path()), std::vector<std::string>{c.name});
        EXPECT_EQ(std::filesystem::file_size(folder / c.name), 0u) << c.name;
    }
}

} // namespace

// What the writer cannot take does not cost the drawing: a text of height
// 0, radius, diameter and angular dimensions whose text height is 0 and
// an arc of radius 0 are named, everything else is written and reads back
// clean. Each entity lies on a layer of its own (split by layer, layers by
// number), so the reader's layers tell what came out of which.
TEST_F(DxfDriver, EntitiesTheWriterCannotTakeAreNamedAndTheRestIsWritten)
{
    CKRsVtGrp root;
    const auto place = [&](std::unique_ptr<CKRsVt> e, int layer) {
        e->layer = layer;
        e->pen = 2;
        AppendTo(root, std::move(e));
    };
    const auto text = [](double height) {
        auto t = std::make_unique<CKRVText>();
        t->insert = {50, 50};
        t->height = height;
        t->text = u"abc";
        return t;
    };
    place(Line({10, 10}, {60, 10}), 1);
    place(text(0), 2);
    place(Circle({80, 80}, 5, 0), 3);
    auto radius = std::make_unique<CKRVDimr>();
    radius->m_ptCentre = {100, 100};
    radius->m_ptOnCircle = {110, 100};
    radius->m_ptAnchor = {120, 110};
    radius->m_dHeight = 0;
    place(std::move(radius), 4);
    auto diameter = std::make_unique<CKRVDimd>();
    diameter->m_ptCentre = {200, 100};
    diameter->m_ptOnCircle = {210, 100};
    diameter->m_ptAnchor = {220, 110};
    diameter->m_dHeight = 0;
    place(std::move(diameter), 5);
    auto angular = std::make_unique<CKRVDima>();
    angular->m_ptVertex = {300, 100};
    angular->m_ptArm1 = {300, 120};
    angular->m_ptArm2 = {320, 100};
    angular->m_dHeight = 0;
    place(std::move(angular), 6);
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = arc->start = arc->end = {150, 150};
    arc->radius = 0;
    place(std::move(arc), 7);
    place(text(4), 8);
    place(Line({10, 200}, {60, 250}), 9);

    ScratchFolder folder;
    const auto file = folder / "partial.dxf";
    DxfExporter out;
    out.settings.CNVTYPE = 1;
    out.documentLayerCount = 10;
    ASSERT_EQ(Run(out, root, file), 1);

    const OracleReport ez = ReadWithEzdxf(file);
    ASSERT_TRUE(ez.ran) << ez.detail;
    EXPECT_EQ(ez.auditErrors, 0);
    EXPECT_EQ(ez.auditFixes, 0);
    for (const auto& p : ez.problems)
        ADD_FAILURE() << p;
    std::map<std::string, std::multiset<std::string>> kinds; // by layer
    for (const auto& e : ez.Of("ENTITY"))
        kinds[e[2]].insert(e[1]);
    EXPECT_EQ(kinds["1"], (std::multiset<std::string>{"LINE"}));
    EXPECT_EQ(kinds.count("2"), 0u) << "the text without height";
    EXPECT_EQ(kinds["3"], (std::multiset<std::string>{"CIRCLE"}));
    for (const char* dimension : {"4", "5", "6"}) {
        EXPECT_FALSE(kinds[dimension].empty()) << "the lines of dimension " << dimension;
        EXPECT_EQ(kinds[dimension].count("MTEXT"), 0u) << dimension;
    }
    EXPECT_EQ(kinds.count("7"), 0u) << "the arc of radius 0";
    EXPECT_EQ(kinds["8"], (std::multiset<std::string>{"MTEXT"}));
    EXPECT_EQ(kinds["9"], (std::multiset<std::string>{"LINE"}));

    // Index, type and layer of each entity left out, in drawing order.
    std::vector<std::tuple<int, int, int>> named;
    for (const DxfUnwrittenEntity& e : out.unwritten)
        named.emplace_back(e.index, e.type, e.layer);
    EXPECT_EQ(named, (std::vector<std::tuple<int, int, int>>{
                         {1, 5, 2}, {3, 13, 4}, {4, 12, 5}, {5, 14, 6}, {6, 2, 7}}));
}
