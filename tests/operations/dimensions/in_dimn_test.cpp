// Dimensions drawn as shape lines on the operation bench: each straight
// kind's lines, terminators and text against geometry worked out by hand
// (terminator size 5 mm, arrows at 20°, slashes at 60°, gaps and
// overshoots of 2 mm), one undo record per dimension, and the text dialog's
// default values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_in_dimn.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uint32_t kCtrl = 0x0008;
// Arrow barbs: 5 mm at 20° off the line.
const double kC = 5 * std::cos(20 * M_PI / 180);
const double kS = 5 * std::sin(20 * M_PI / 180);
// Slash half-lengths at 60°.
const double kSx = 5 * std::sin(60 * M_PI / 180);
constexpr double kSy = 2.5;

struct Seg {
    tagDVT2D a, b;
};
struct Dot {
    tagDVT2D centre;
    double radius;
};

std::vector<BenchRow> Click(double x, double y, uint32_t keys = 0)
{
    return {{.input = BenchInput::Move, .at = Mm(x, y), .keys = keys},
            {.input = BenchInput::LeftDown, .at = Mm(x, y), .keys = keys},
            {.input = BenchInput::LeftUp, .at = Mm(x, y), .keys = keys}};
}

using Answer = ScriptedDialogHost::Answer;
Answer Typed(Answer::Fields fields, int end = kIdOk, std::vector<std::string> presses = {})
{
    return Answer(std::move(fields), end, std::move(presses));
}

void ExpectPoint(tagDVT2D got, tagDVT2D want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
}

class InDimnTest : public ::testing::Test {
protected:
    InDimnTest()
    {
        ResetOptionValues();
        ResetDimnTextSizes();
        setSettingsFolder(settings.path());
        Options().PointMode.on = 0;
        previousHost_ = installDialogHost(&host);
        bench = std::make_unique<OperationBench>();
        bench->Manager().UseFactoryTable(DimensionFactoryTable());
        EXPECT_TRUE(doc().AllocLayerTable());
        doc().layerCount = 1;
        doc().Layer(0).visible = 1;
        // Something to pick, and entities an undo must leave alone.
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = {100, 50};
        circle->radius = 20;
        EXPECT_GT(root().AppendEntity(std::move(circle), 1), 0);
        AddLine({150, 10}, {170, 30});
        AddLine({150, 80}, {170, 80});
    }
    ~InDimnTest() override
    {
        bench.reset();
        installDialogHost(previousHost_);
        setSettingsFolder({});
        ResetDimnTextSizes();
        ResetOptionValues();
    }
    void AddLine(tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        EXPECT_GT(root().AppendEntity(std::move(line), 1), 0);
    }
    CFsDoc& doc() { return bench->Document(); }
    CKRsVtGrp& root() { return *doc().RootGroup(); }
    VCKOpInDimn& Start(uint32_t command)
    {
        EXPECT_EQ(bench->Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<VCKOpInDimn*>(bench->Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Clicks(const std::vector<tagDVT2D>& points, uint32_t keys = 0)
    {
        for (const tagDVT2D& p : points)
            bench->Run(Click(p.x, p.y, keys));
    }
    std::vector<EntityId> Ids() const
    {
        std::vector<EntityId> ids;
        for (int32_t i = 0; i < bench->Document().RootGroup()->Count(); ++i)
            ids.push_back(bench->Document().RootGroup()->At(i)->id);
        return ids;
    }

    ScratchFolder settings;
    ScratchFolder files;
    ScriptedDialogHost host;
    std::unique_ptr<OperationBench> bench;

private:
    DialogHost* previousHost_ = nullptr;
};

// Each straight kind: the clicks, the lines in append order, the dots, the
// text and its line.
TEST_F(InDimnTest, StraightKindsAgainstHandGeometry)
{
    struct Case {
        const char* name;
        uint32_t command;
        int32_t style;
        std::vector<tagDVT2D> clicks;
        std::u16string typed; // empty: the default text is kept
        std::u16string text;
        std::vector<Seg> lines;
        std::vector<Dot> dots;
        tagDVT2D textStart, textEnd; // the line the text lies on, as it reads
    };
    const Case cases[] = {
        {"horizontal, arrows",
         ID_INPUT_DIMN,
         0,
         {{20, 40}, {60, 40}, {50, 60}},
         u"",
         u"40.000000",
         {{{20, 42}, {20, 62}},
          {{60, 42}, {60, 62}},
          {{20, 60}, {60, 60}},
          {{60, 60}, {60 - kC, 60 - kS}},
          {{60, 60}, {60 - kC, 60 + kS}},
          {{20, 60}, {20 + kC, 60 + kS}},
          {{20, 60}, {20 + kC, 60 - kS}}},
         {},
         {20, 60},
         {60, 60}},
        // Drawn right to left with the line 1.5 mm above the points: the
        // gap truncates to 1 mm and the text still reads left to right.
        {"horizontal, right to left, short gap",
         ID_INPUT_DIMN,
         0,
         {{60, 40}, {20, 40}, {30, 38.5}},
         u"",
         u"40.000000",
         {{{60, 39}, {60, 36.5}},
          {{20, 39}, {20, 36.5}},
          {{20, 38.5}, {60, 38.5}},
          {{20, 38.5}, {20 + kC, 38.5 + kS}},
          {{20, 38.5}, {20 + kC, 38.5 - kS}},
          {{60, 38.5}, {60 - kC, 38.5 - kS}},
          {{60, 38.5}, {60 - kC, 38.5 + kS}}},
         {},
         {20, 38.5},
         {60, 38.5}},
        {"vertical, slashes",
         ID_INPUT_DIMNV,
         1,
         {{30, 20}, {30, 70}, {50, 40}},
         u"",
         u"50.000000",
         {{{32, 20}, {52, 20}},
          {{32, 70}, {52, 70}},
          {{50, 70}, {50, 20}},
          {{50 + kSx, 70 + kSy}, {50 - kSx, 70 - kSy}},
          {{50 - kSx, 20 - kSy}, {50 + kSx, 20 + kSy}}},
         {},
         {50, 70},
         {50, 20}},
        {"aligned, dots",
         ID_INPUT_DIMNF,
         2,
         {{20, 20}, {50, 60}, {27, 46}},
         u"",
         u"50.000000",
         {{{18.4, 21.2}, {10.4, 27.2}}, {{48.4, 61.2}, {40.4, 67.2}}, {{12, 26}, {42, 66}}},
         {{{12, 26}, 5.0 / 6}, {{42, 66}, 5.0 / 6}},
         {12, 26},
         {42, 66}},
        {"radius, arrow on the circle",
         ID_INPUT_DIMR,
         0,
         {{120, 50}, {130, 50}},
         u"",
         u"R20.000000",
         {{{100, 50}, {120, 50}},
          {{120, 50}, {120 - kC, 50 - kS}},
          {{120, 50}, {120 - kC, 50 + kS}}},
         {},
         {100, 50},
         {120, 50}},
        {"diameter, slashes",
         ID_INPUT_DIMA,
         1,
         {{100, 70}, {100, 90}},
         u"",
         u"φ40.000000",
         {{{100, 70}, {100, 30}},
          {{100 + kSx, 70 + kSy}, {100 - kSx, 70 - kSy}},
          {{100 - kSx, 30 - kSy}, {100 + kSx, 30 + kSy}}},
         {},
         {100, 70},
         {100, 30}},
        {"leader",
         ID_INPUT_DIML,
         0,
         {{20, 80}, {40, 90}, {60, 90}},
         u"NOTE",
         u"NOTE",
         {{{20, 80}, {40, 90}},
          {{40, 90}, {60, 90}},
          {{20, 80}, {23.437652865914032, 83.63077715833306}},
          {{20, 80}, {24.967213446214863, 80.5716559977314}}},
         {},
         {40, 90},
         {60, 90}},
        // A slanted face: the leader runs from the placement point's foot
        // on the face's bisector to its midpoint; the text starts there.
        {"chamfer, slanted face",
         ID_INPUT_DIMC,
         0,
         {{160, 20}, {150, 40}},
         u"",
         u"C20.000000",
         {{{145, 35}, {160, 20}},
          {{160, 20}, {155.46846106481675, 22.113091308703495}},
          {{160, 20}, {157.8869086912965, 24.53153893518325}}},
         {},
         {145, 35},
         {160, 20}},
        {"chamfer, horizontal face",
         ID_INPUT_DIMC,
         0,
         {{160, 80}, {155, 95}},
         u"",
         u"C14.142136",
         {{{160, 95}, {160, 80}},
          {{160, 80}, {160 - kS, 80 + kC}},
          {{160, 80}, {160 + kS, 80 + kC}}},
         {},
         {160, 95},
         {160, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options().DimLine.termStyle = c.style;
        host.Clear(DialogKind::InDimnText);
        if (c.typed.empty())
            host.Queue(DialogKind::InDimnText, Answer());
        else
            host.Queue(DialogKind::InDimnText, Typed({{"text", c.typed}}));
        VCKOpInDimn& op = Start(c.command);
        const int32_t before = root().Count();
        const std::vector<uint8_t> saved = SavedDocumentBytes(doc(), files.path() / "d.tmd");
        const int32_t records = doc().UndoManager().CurrentIndex();
        Clicks(c.clicks);
        EXPECT_EQ(op.GetStep(), 0);
        const size_t expected = c.lines.size() + c.dots.size() + 1;
        ASSERT_EQ(root().Count(), before + static_cast<int32_t>(expected));
        EXPECT_EQ(doc().UndoManager().CurrentIndex(), records + 1);
        int32_t at = before;
        for (size_t i = 0; i < c.lines.size(); ++i, ++at) {
            const auto* line = dynamic_cast<const CKRVLine*>(root().At(at));
            ASSERT_NE(line, nullptr) << "line " << i;
            ExpectPoint(line->start, c.lines[i].a, "start of line " + std::to_string(i));
            ExpectPoint(line->end, c.lines[i].b, "end of line " + std::to_string(i));
        }
        for (size_t i = 0; i < c.dots.size(); ++i, ++at) {
            const auto* dot = dynamic_cast<const CKRVCircle*>(root().At(at));
            ASSERT_NE(dot, nullptr) << "dot " << i;
            ExpectPoint(dot->centre, c.dots[i].centre, "dot " + std::to_string(i));
            EXPECT_NEAR(dot->radius, c.dots[i].radius, 1e-9);
        }
        const auto* text = dynamic_cast<const CKRVText*>(root().At(at));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.text);
        const double length = std::hypot(c.textEnd.x - c.textStart.x, c.textEnd.y - c.textStart.y);
        const tagDVT2D u{(c.textEnd.x - c.textStart.x) / length,
                         (c.textEnd.y - c.textStart.y) / length};
        ExpectPoint(text->dir, u, "text direction");
        const bool chamfer = c.command == ID_INPUT_DIMC;
        const double offset = chamfer ? 0 : length / 2 - text->textWidth / 2;
        ExpectPoint(text->insert, {c.textStart.x + offset * u.x, c.textStart.y + offset * u.y},
                    "text reference");
        ExpectUndoRedoBytes(doc(), files.path() / "d.tmd", saved);
        ASSERT_EQ(doc().UndoManager().Undo(), 1);
        EXPECT_EQ(root().Count(), before);
    }
}

// A terminator style the settings file can hold but no terminator draws:
// the record counts what went in, so its undo leaves the other entities.
TEST_F(InDimnTest, UnknownTerminatorStyleUndoesOnlyItsOwnEntities)
{
    struct Case {
        uint32_t command;
        std::vector<tagDVT2D> clicks;
        int32_t appended; // lines and the text, no terminators
    };
    const Case cases[] = {
        {ID_INPUT_DIMN, {{20, 40}, {60, 40}, {50, 60}}, 4},
        {ID_INPUT_DIMR, {{120, 50}, {130, 50}}, 2},
        {ID_INPUT_DIMA, {{120, 50}, {130, 50}}, 2},
        {ID_INPUT_DIML, {{20, 80}, {40, 90}, {60, 90}}, 3},
        {ID_INPUT_DIMC, {{160, 20}, {150, 40}}, 2},
    };
    for (const int32_t style : {-1, 3, 7, 10}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", command " << c.command);
            Options().DimLine.termStyle = style;
            host.Clear(DialogKind::InDimnText);
            host.Queue(DialogKind::InDimnText, Typed({{"text", u"T"}}));
            (void)Start(c.command);
            const std::vector<EntityId> ids = Ids();
            const std::vector<uint8_t> saved = SavedDocumentBytes(doc(), files.path() / "s.tmd");
            Clicks(c.clicks);
            ASSERT_EQ(root().Count(), static_cast<int32_t>(ids.size()) + c.appended);
            ExpectUndoRedoBytes(doc(), files.path() / "s.tmd", saved);
            ASSERT_EQ(doc().UndoManager().Undo(), 1);
            EXPECT_EQ(Ids(), ids);
        }
    }
}

// An empty text makes no text entity and the record one entity fewer; a
// cancelled text appends nothing and keeps no record.
TEST_F(InDimnTest, EmptyAndCancelledText)
{
    for (const int32_t style : {0, 1, 2}) {
        SCOPED_TRACE(style);
        Options().DimLine.termStyle = style;
        VCKOpInDimn& op = Start(ID_INPUT_DIMN);
        const std::vector<EntityId> ids = Ids();
        host.Queue(DialogKind::InDimnText, Typed({{"text", u""}}));
        Clicks({{20, 40}, {60, 40}, {50, 60}});
        const int32_t terminators = style == 0 ? 4 : 2;
        ASSERT_EQ(root().Count(), static_cast<int32_t>(ids.size()) + 3 + terminators);
        EXPECT_NE(root().At(root().Count() - 1)->GetType(), kTypeText);
        ASSERT_EQ(doc().UndoManager().Undo(), 1);
        EXPECT_EQ(Ids(), ids);

        const int32_t records = doc().UndoManager().CurrentIndex();
        host.Queue(DialogKind::InDimnText, Typed({}, kIdCancel));
        Clicks({{20, 40}, {60, 40}, {50, 60}});
        EXPECT_EQ(Ids(), ids);
        EXPECT_EQ(doc().UndoManager().CurrentIndex(), records);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_TRUE(bench->Ui().messages().empty());
    }
}

// The steps: a second point on the first stays at step 1; a click off any
// circle or line is ignored; Ctrl turns the second point onto the angle
// step; the right button steps back; typed points count as clicks.
TEST_F(InDimnTest, StepsPromptsAndPicking)
{
    VCKOpInDimn& h = Start(ID_INPUT_DIMN);
    EXPECT_EQ(h.GetTitle(), u"通常寸法・水平");
    EXPECT_EQ(h.GetKeyInPrompt(), u"測定点１を指定");
    Clicks({{20, 40}});
    EXPECT_EQ(h.GetStep(), 1);
    EXPECT_EQ(h.GetStatusPrompt(), u"測定点２を指定してください。");
    Clicks({{20, 40}});
    EXPECT_EQ(h.GetStep(), 1);
    // 45° steps: (30, 31) about (20, 40) turns onto the diagonal.
    Clicks({{30, 31}}, kCtrl);
    ASSERT_EQ(h.GetStep(), 2);
    const double r = std::hypot(10, 9) / std::sqrt(2.0);
    ExpectPoint(h.P[1], {20 + r, 40 - r}, "snapped second point");
    EXPECT_EQ(h.GetKeyInPrompt(), u"寸法線位置を指定");
    bench->Run(
        std::vector<BenchRow>{{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}});
    EXPECT_EQ(h.GetStep(), 1);

    VCKOpInDimn& radius = Start(ID_INPUT_DIMR);
    EXPECT_EQ(radius.GetKeyInPrompt(), u"円/円弧を指定");
    EXPECT_EQ(radius.GetStepPickKind(), 2);
    Clicks({{60, 90}});
    EXPECT_EQ(radius.GetStep(), 0);
    Clicks({{150, 80}}); // a line is no circle
    EXPECT_EQ(radius.GetStep(), 0);
    Clicks({{80, 50}});
    EXPECT_EQ(radius.GetStep(), 1);
    ExpectPoint(radius.P[0], {100, 50}, "centre");
    EXPECT_EQ(radius.GetStepPickKind(), 0);

    VCKOpInDimn& chamfer = Start(ID_INPUT_DIMC);
    EXPECT_EQ(chamfer.GetTitle(), u"面取寸法");
    Clicks({{100, 30}}); // the circle is no line
    EXPECT_EQ(chamfer.GetStep(), 0);
    Clicks({{160, 80}});
    EXPECT_EQ(chamfer.GetStep(), 1);
    EXPECT_EQ(chamfer.GetKeyInPrompt(), u"配置点を指定");

    VCKOpInDimn& leader = Start(ID_INPUT_DIML);
    EXPECT_EQ(leader.GetKeyInPrompt(), u"始点を指定");
    bench->commandLine = u"10,10";
    bench->Run(std::vector<BenchRow>{{.input = BenchInput::Typed, .text = u"10,10"}});
    EXPECT_EQ(leader.GetStep(), 1);
    EXPECT_EQ(leader.GetKeyInPrompt(), u"通過点を指定");
}

// Only the kinds built here are offered; the others stay disabled and
// start nothing.
TEST_F(InDimnTest, CommandsOfKindsNotBuiltAreNotOffered)
{
    for (const uint32_t command : {ID_INPUT_DIMN, ID_INPUT_DIMNV, ID_INPUT_DIMNF, ID_INPUT_DIMA,
                                   ID_INPUT_DIMR, ID_INPUT_DIMC, ID_INPUT_DIML}) {
        SCOPED_TRACE(command);
        const auto update = bench->Manager().UpdateCommand(command);
        ASSERT_TRUE(update.has_value());
        EXPECT_TRUE(update->enabled);
    }
    for (const uint32_t command : {ID_INPUT_DIMOH, ID_INPUT_DIMOV, ID_INPUT_DIMOF, ID_INPUT_DIMK,
                                   ID_INPUT_DIMD, ID_INPUT_DIMB, ID_INPUT_DIMM}) {
        SCOPED_TRACE(command);
        const auto update = bench->Manager().UpdateCommand(command);
        ASSERT_TRUE(update.has_value());
        EXPECT_FALSE(update->enabled);
        EXPECT_EQ(bench->Manager().CreateOperation(command, 0), 0);
    }
}

// The default text: the measured length at the drawing's scale in the
// display unit, six decimals (whole dots for pixels), with the kind's
// prefix.
TEST_F(InDimnTest, DefaultTextInTheDisplayUnit)
{
    struct Case {
        uint32_t command;
        int32_t unit;
        int32_t numerator, denominator;
        double dpi;
        tagDVT2D a, b;
        std::u16string text;
    };
    const Case cases[] = {
        {ID_INPUT_DIMN, 0, 1, 1, 200, {0, 0}, {25, 0}, u"25.000000"},
        {ID_INPUT_DIMN, 0, 1, 2, 200, {0, 0}, {25, 0}, u"50.000000"},
        {ID_INPUT_DIMNF, 1, 1, 1, 200, {0, 0}, {0, 25.4}, u"2.540000"},
        {ID_INPUT_DIMN, 2, 2, 1, 200, {0, 0}, {3000, 0}, u"1.500000"},
        {ID_INPUT_DIMN, 3, 1, 1, 200, {0, 0}, {50.8, 0}, u"2.000000"},
        {ID_INPUT_DIMN, 4, 1, 2, 400, {0, 0}, {25.4, 0}, u"400"},
        {ID_INPUT_DIMR, 0, 1, 1, 200, {0, 0}, {10, 0}, u"R10.000000"},
        {ID_INPUT_DIMA, 0, 1, 1, 200, {-10, 0}, {10, 0}, u"φ20.000000"},
        // The chamfer measures half its face (10√2 long here) from its
        // midpoint: the leg of the 45° chamfer.
        {ID_INPUT_DIMC, 0, 1, 1, 200, {0, 0}, {5, 5}, u"C10.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " unit " << c.unit);
        Options().DisplayUnit = c.unit;
        doc().scaleNumerator = c.numerator;
        doc().scaleDenominator = c.denominator;
        doc().resolutionX = c.dpi;
        VCKOpInDimn& op = Start(c.command);
        CKRVLine line;
        line.start = c.a;
        line.end = c.b;
        EXPECT_EQ(op.DefaultText(op.Kind(), &line), c.text);
    }
}

// The dialog as each kind opens it: the caption, the default text and the
// unit label; the leader opens empty without a unit.
TEST_F(InDimnTest, TextDialogAsOpenedAndAnswered)
{
    VCKOpInDimn& op = Start(ID_INPUT_DIMN);
    CKRVLine line;
    line.start = {0, 0};
    line.end = {25, 0};
    host.Queue(DialogKind::InDimnText, Typed({{"text", u"25±0.1"}}));
    ASSERT_TRUE(op.QueryDimensionText(op.Kind(), &line));
    EXPECT_EQ(op.text, u"25±0.1");
    const auto& dimension = host.Shown<CDlgInDimnText>(DialogKind::InDimnText, 0);
    EXPECT_EQ(dimension.title, u"寸法文字入力");
    const auto loaded = host.Loaded(DialogKind::InDimnText);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(std::get<std::u16string>(loaded[0].at("text")), u"25.000000");
    EXPECT_EQ(std::get<std::u16string>(loaded[0].at("unit")), u"mm");

    VCKOpInDimn& leader = Start(ID_INPUT_DIML);
    host.Queue(DialogKind::InDimnText, Typed({{"text", u"A"}}));
    ASSERT_TRUE(leader.QueryDimensionText(leader.Kind(), &line));
    EXPECT_EQ(host.Shown<CDlgInDimnText>(DialogKind::InDimnText, 1).title, u"引き出し線入力");
    const auto both = host.Loaded(DialogKind::InDimnText);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(std::get<std::u16string>(both[1].at("text")), u"");
    EXPECT_EQ(std::get<std::u16string>(both[1].at("unit")), u"");
}

// A fixed height: the text is that many millimetres high and its font that
// many view pixels (2 a millimetre on the bench); switching the size on and
// cancelling leaves it off for the next dimension.
TEST_F(InDimnTest, FixedTextHeight)
{
    VCKOpInDimn& op = Start(ID_INPUT_DIMN);
    host.Queue(DialogKind::InDimnText,
               Typed({{"fixedSize", 1.0}, {"height", 4.0}}, kIdCancel, {"fixedSize"}));
    Clicks({{20, 40}, {60, 40}, {50, 60}});
    EXPECT_FALSE(dimnTextSizes().fixed[DimnTextSizes::kDimension]);
    EXPECT_EQ(op.GetStep(), 0);

    host.Queue(DialogKind::InDimnText,
               Typed({{"fixedSize", 1.0}, {"height", 4.0}}, kIdOk, {"fixedSize"}));
    Clicks({{20, 40}, {60, 40}, {50, 60}});
    const auto* text = dynamic_cast<const CKRVText*>(root().At(root().Count() - 1));
    ASSERT_NE(text, nullptr);
    EXPECT_DOUBLE_EQ(text->height, 4.0);
    EXPECT_TRUE(dimnTextSizes().fixed[DimnTextSizes::kDimension]);
    EXPECT_DOUBLE_EQ(dimnTextSizes().sizeMm[DimnTextSizes::kDimension], 4.0);
    EXPECT_EQ(op.textFont.height, 8);
    // The height the dialog left behind goes back to the general size.
    EXPECT_DOUBLE_EQ(dimnTextSizes().currentHeightMm, dimnTextSizes().generalSizeMm);
}

} // namespace
