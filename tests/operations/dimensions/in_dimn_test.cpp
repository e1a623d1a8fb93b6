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
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/text_settings.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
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
    const auto row = [](const char* name, uint32_t command, int32_t style,
                        std::vector<tagDVT2D> clicks, std::u16string typed, std::u16string text,
                        std::vector<Seg> lines, std::vector<Dot> dots, tagDVT2D textStart,
                        tagDVT2D textEnd) {
        return Case{name, command, style, clicks, typed, text, lines, dots, textStart, textEnd};
    };
    const Case cases[] = {
        row("horizontal, arrows", ID_INPUT_DIMN, 0, {{20, 40}, {60, 40}, {50, 60}}, u"",
            u"40.000000",
            {{{20, 42}, {20, 62}},
             {{60, 42}, {60, 62}},
             {{20, 60}, {60, 60}},
             {{60, 60}, {60 - kC, 60 - kS}},
             {{60, 60}, {60 - kC, 60 + kS}},
             {{20, 60}, {20 + kC, 60 + kS}},
             {{20, 60}, {20 + kC, 60 - kS}}},
            {}, {20, 60}, {60, 60}),
        // Drawn right to left with the line 1.5 mm above the points: the
        // gap truncates to 1 mm and the text still reads left to right.
        row("horizontal, right to left, short gap", ID_INPUT_DIMN, 0,
            {{60, 40}, {20, 40}, {30, 38.5}}, u"", u"40.000000",
            {{{60, 39}, {60, 36.5}},
             {{20, 39}, {20, 36.5}},
             {{20, 38.5}, {60, 38.5}},
             {{20, 38.5}, {20 + kC, 38.5 + kS}},
             {{20, 38.5}, {20 + kC, 38.5 - kS}},
             {{60, 38.5}, {60 - kC, 38.5 - kS}},
             {{60, 38.5}, {60 - kC, 38.5 + kS}}},
            {}, {20, 38.5}, {60, 38.5}),
        row("vertical, slashes", ID_INPUT_DIMNV, 1, {{30, 20}, {30, 70}, {50, 40}}, u"",
            u"50.000000",
            {{{32, 20}, {52, 20}},
             {{32, 70}, {52, 70}},
             {{50, 70}, {50, 20}},
             {{50 + kSx, 70 + kSy}, {50 - kSx, 70 - kSy}},
             {{50 - kSx, 20 - kSy}, {50 + kSx, 20 + kSy}}},
            {}, {50, 70}, {50, 20}),
        row("aligned, dots", ID_INPUT_DIMNF, 2, {{20, 20}, {50, 60}, {27, 46}}, u"", u"50.000000",
            {{{18.4, 21.2}, {10.4, 27.2}}, {{48.4, 61.2}, {40.4, 67.2}}, {{12, 26}, {42, 66}}},
            {{{12, 26}, 5.0 / 6}, {{42, 66}, 5.0 / 6}}, {12, 26}, {42, 66}),
        row("radius, arrow on the circle", ID_INPUT_DIMR, 0, {{120, 50}, {130, 50}}, u"",
            u"R20.000000",
            {{{100, 50}, {120, 50}},
             {{120, 50}, {120 - kC, 50 - kS}},
             {{120, 50}, {120 - kC, 50 + kS}}},
            {}, {100, 50}, {120, 50}),
        row("diameter, slashes", ID_INPUT_DIMA, 1, {{100, 70}, {100, 90}}, u"", u"φ40.000000",
            {{{100, 70}, {100, 30}},
             {{100 + kSx, 70 + kSy}, {100 - kSx, 70 - kSy}},
             {{100 - kSx, 30 - kSy}, {100 + kSx, 30 + kSy}}},
            {}, {100, 70}, {100, 30}),
        row("leader", ID_INPUT_DIML, 0, {{20, 80}, {40, 90}, {60, 90}}, u"NOTE", u"NOTE",
            {{{20, 80}, {40, 90}},
             {{40, 90}, {60, 90}},
             {{20, 80}, {23.437652865914032, 83.63077715833306}},
             {{20, 80}, {24.967213446214863, 80.5716559977314}}},
            {}, {40, 90}, {60, 90}),
        // A slanted face: the leader runs from the placement point's foot
        // on the face's bisector to its midpoint; the text starts there.
        row("chamfer, slanted face", ID_INPUT_DIMC, 0, {{160, 20}, {150, 40}}, u"", u"C20.000000",
            {{{145, 35}, {160, 20}},
             {{160, 20}, {155.46846106481675, 22.113091308703495}},
             {{160, 20}, {157.8869086912965, 24.53153893518325}}},
            {}, {145, 35}, {160, 20}),
        row("chamfer, horizontal face", ID_INPUT_DIMC, 0, {{160, 80}, {155, 95}}, u"",
            u"C14.142136",
            {{{160, 95}, {160, 80}},
             {{160, 80}, {160 - kS, 80 + kC}},
             {{160, 80}, {160 + kS, 80 + kC}}},
            {}, {160, 95}, {160, 80}),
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

// Every kind of the popup is offered and starts its operation.
TEST_F(InDimnTest, EveryKindIsOffered)
{
    for (const uint32_t command :
         {ID_INPUT_DIMN, ID_INPUT_DIMNV, ID_INPUT_DIMNF, ID_INPUT_DIMA, ID_INPUT_DIMR,
          ID_INPUT_DIMC, ID_INPUT_DIML, ID_INPUT_DIMOH, ID_INPUT_DIMOV, ID_INPUT_DIMOF,
          ID_INPUT_DIMK, ID_INPUT_DIMD, ID_INPUT_DIMB, ID_INPUT_DIMM}) {
        SCOPED_TRACE(command);
        const auto update = bench->Manager().UpdateCommand(command);
        ASSERT_TRUE(update.has_value());
        EXPECT_TRUE(update->enabled);
        EXPECT_EQ(bench->Manager().CreateOperation(command, 0), 1);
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

// --- Angles, arc lengths and progressive chains ---------------------------------

const double kR45 = std::sqrt(0.5);

void ExpectArc(const CKRsVt* entity, tagDVT2D centre, double radius, tagDVT2D start, tagDVT2D end)
{
    const auto* arc = dynamic_cast<const CKRVArc*>(entity);
    ASSERT_NE(arc, nullptr);
    ExpectPoint(arc->centre, centre, "arc centre");
    EXPECT_NEAR(arc->radius, radius, 1e-4);
    ExpectPoint(arc->start, start, "arc start");
    ExpectPoint(arc->end, end, "arc end");
    EXPECT_EQ(arc->direction, 0);
}

void ExpectLine(const CKRsVt* entity, tagDVT2D a, tagDVT2D b, const std::string& what)
{
    const auto* line = dynamic_cast<const CKRVLine*>(entity);
    ASSERT_NE(line, nullptr) << what;
    ExpectPoint(line->start, a, what + " start");
    ExpectPoint(line->end, b, what + " end");
}

// A text centred on `middle` along `dir`.
void ExpectCentredText(const CKRsVt* entity, const std::u16string& value, tagDVT2D middle,
                       tagDVT2D dir)
{
    const auto* text = dynamic_cast<const CKRVText*>(entity);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, value);
    ExpectPoint(text->dir, dir, "text direction");
    ExpectPoint({text->insert.x + text->textWidth / 2 * dir.x,
                 text->insert.y + text->textWidth / 2 * dir.y},
                middle, "text middle");
}

// The angle between arms along +x and +y from (20, 20): the convex
// quarter with its arc through (40, 40), the reflex three quarters with
// the position behind the vertex. The arc runs counter-clockwise (in
// atan2 of the sheet's own axes) from its end to its start.
TEST_F(InDimnTest, AngleConvexAndReflex)
{
    const double m = std::sqrt(800.0), r = std::sqrt(200.0);
    Options().DimLine.termStyle = 0;
    VCKOpInDimn& op = Start(ID_INPUT_DIMD);
    EXPECT_EQ(op.GetTitle(), u"角度寸法");
    const int32_t before = root().Count();
    host.Queue(DialogKind::InDimnText, Answer());
    Clicks({{20, 20}, {40, 20}});
    Clicks({{40, 20}}); // the second arm on the first: stays
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.GetKeyInPrompt(), u"第２点を指定");
    Clicks({{20, 40}, {40, 40}});
    EXPECT_EQ(op.GetStep(), 0);
    ASSERT_EQ(root().Count(), before + 8);
    ExpectLine(root().At(before), {20, 42}, {20, 22 + m}, "first extension");
    ExpectLine(root().At(before + 1), {42, 20}, {22 + m, 20}, "second extension");
    ExpectArc(root().At(before + 2), {20, 20}, m, {20, 20 + m}, {20 + m, 20});
    // Barbs opening into the arc: toward +x at (20, 20 + m), +y at
    // (20 + m, 20).
    ExpectLine(root().At(before + 3), {20, 20 + m}, {20 + kC, 20 + m + kS}, "barb 1");
    ExpectLine(root().At(before + 4), {20, 20 + m}, {20 + kC, 20 + m - kS}, "barb 2");
    ExpectLine(root().At(before + 5), {20 + m, 20}, {20 + m - kS, 20 + kC}, "barb 3");
    ExpectLine(root().At(before + 6), {20 + m, 20}, {20 + m + kS, 20 + kC}, "barb 4");
    ExpectCentredText(root().At(before + 7), u"90.000000°", {40, 40}, {kR45, -kR45});
    ASSERT_EQ(doc().UndoManager().Undo(), 1);
    ASSERT_EQ(root().Count(), before);

    Options().DimLine.termStyle = 2;
    host.Queue(DialogKind::InDimnText, Answer());
    Clicks({{20, 20}, {40, 20}, {20, 40}, {10, 10}});
    ASSERT_EQ(root().Count(), before + 6);
    ExpectLine(root().At(before), {42, 20}, {22 + r, 20}, "first extension");
    ExpectLine(root().At(before + 1), {20, 42}, {20, 22 + r}, "second extension");
    ExpectArc(root().At(before + 2), {20, 20}, r, {20 + r, 20}, {20, 20 + r});
    for (int i = 0; i < 2; ++i) {
        const auto* dot = dynamic_cast<const CKRVCircle*>(root().At(before + 3 + i));
        ASSERT_NE(dot, nullptr);
        ExpectPoint(dot->centre, i == 0 ? tagDVT2D{20 + r, 20} : tagDVT2D{20, 20 + r}, "dot");
    }
    ExpectCentredText(root().At(before + 5), u"270.000000°", {10, 10}, {kR45, -kR45});
}

// The arc length of the circle about (100, 50), radius 20, between
// (120, 50) and (100, 30): with the position on the chord's side the
// quarter, behind the centre the three quarters. Both extension lines run
// across the chord, to the circle of the position's radius √1800.
TEST_F(InDimnTest, ArcLengthMinorAndMajor)
{
    const double k = std::sqrt(1800.0);
    const double t = -10 + std::sqrt(800.0); // along (1, -1) to that circle
    const tagDVT2D nearE0{100 + t, 30 - t}, nearE1{120 + t, 50 - t};
    struct Case {
        const char* name;
        tagDVT2D position;
        std::u16string value;
        tagDVT2D e0, a0, e1, a1;
        tagDVT2D middle;
    };
    const Case cases[] = {
        {"minor", {130, 20}, u"31.415927", {100, 30}, nearE0, {120, 50}, nearE1, {130, 20}},
        {"major", {70, 80}, u"94.247780", {120, 50}, nearE1, {100, 30}, nearE0, {70, 80}},
    };
    Options().DimLine.termStyle = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VCKOpInDimn& op = Start(ID_INPUT_DIMK);
        const int32_t before = root().Count();
        Clicks({{60, 90}}); // nothing to pick
        EXPECT_EQ(op.GetStep(), 0);
        Clicks({{120, 50}});
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(), u"測定点を指定");
        Clicks({{140, 50}}); // onto the first point again
        EXPECT_EQ(op.GetStep(), 1);
        Clicks({{100, 30}});
        ASSERT_EQ(op.GetStep(), 2);
        Clicks({{110, 40}}); // inside the circle
        EXPECT_EQ(op.GetStep(), 2);
        host.Queue(DialogKind::InDimnText, Answer());
        Clicks({c.position});
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_EQ(root().Count(), before + 8);
        const tagDVT2D e{kR45, -kR45};
        ExpectLine(root().At(before), {c.e0.x + 2 * e.x, c.e0.y + 2 * e.y},
                   {c.a0.x + 2 * e.x, c.a0.y + 2 * e.y}, "first extension");
        ExpectLine(root().At(before + 1), {c.e1.x + 2 * e.x, c.e1.y + 2 * e.y},
                   {c.a1.x + 2 * e.x, c.a1.y + 2 * e.y}, "second extension");
        ExpectArc(root().At(before + 2), {100, 50}, k, c.a1, c.a0);
        ExpectCentredText(root().At(before + 7), c.value, c.middle, {kR45, kR45});
        ASSERT_EQ(doc().UndoManager().Undo(), 1);
        EXPECT_EQ(root().Count(), before);
    }
}

// Measured points opposite each other: the chord passes through the
// centre, and the half on the position's side is dimensioned with finite
// points.
TEST_F(InDimnTest, ArcLengthOfAHalfCircle)
{
    Options().DimLine.termStyle = 0;
    (void)Start(ID_INPUT_DIMK);
    const int32_t before = root().Count();
    host.Queue(DialogKind::InDimnText, Answer());
    Clicks({{120, 50}, {80, 50}, {100, 80}});
    ASSERT_EQ(root().Count(), before + 8);
    const auto* text = dynamic_cast<const CKRVText*>(root().At(before + 7));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, u"62.831853");
    // The text sits on the middle of the dimension arc: the position's side.
    EXPECT_GT(text->insert.y + text->textWidth / 2 * text->dir.y, 50);
    for (int32_t i = before; i < before + 3; ++i) {
        DBox box = DBox::Empty();
        ASSERT_NE(root().At(i)->GetBoundingBox(box), 0);
        EXPECT_TRUE(std::isfinite(box.minX) && std::isfinite(box.maxY)) << i;
    }
    const auto* arc = dynamic_cast<const CKRVArc*>(root().At(before + 2));
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->radius, 30, 1e-9);
}

// A horizontal chain from x = 20 with its line at y = 60: links at 50, 80
// and 100 measure 30, 60 and 80 from the origin, each text on its own
// extension line beyond its overshoot; the right button ends the chain.
TEST_F(InDimnTest, ProgressiveHorizontalChain)
{
    Options().DimLine.termStyle = 0;
    VCKOpInDimn& op = Start(ID_INPUT_DIMOH);
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 108}));
    EXPECT_EQ(op.IsOriginShown(), -1); // no combo: shown
    const int32_t before = root().Count();
    for (int i = 0; i < 4; ++i)
        host.Queue(DialogKind::InDimnText, Answer());
    Clicks({{20, 40}, {50, 40}, {35, 60}});
    ASSERT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.GetKeyInPrompt(), u"測定点２を指定");
    ASSERT_EQ(root().Count(), before + 7);
    ExpectLine(root().At(before), {50, 42}, {50, 62}, "extension");
    ExpectLine(root().At(before + 1), {20, 60}, {50, 60}, "segment");
    ExpectLine(root().At(before + 2), {50, 60}, {50 - kC, 60 - kS}, "barb 1");
    ExpectLine(root().At(before + 3), {50, 60}, {50 - kC, 60 + kS}, "barb 2");
    const auto* dot = dynamic_cast<const CKRVCircle*>(root().At(before + 4));
    ASSERT_NE(dot, nullptr);
    ExpectPoint(dot->centre, {20, 60}, "origin dot");
    EXPECT_NEAR(dot->radius, 5.0 / 6, 1e-12);
    ExpectLine(root().At(before + 6), {20, 42}, {20, 62}, "origin extension");

    const std::vector<std::u16string> values{u"30.000000", u"60.000000", u"80.000000"};
    const double xs[] = {50, 80, 100};
    Clicks({{80, 40}});
    EXPECT_EQ(op.GetStep(), 3);
    Clicks({{100, 30}});
    ASSERT_EQ(root().Count(), before + 17);
    ExpectLine(root().At(before + 7), {80, 42}, {80, 62}, "second extension");
    ExpectLine(root().At(before + 8), {50, 60}, {80, 60}, "second segment");
    ExpectLine(root().At(before + 12), {100, 32}, {100, 62}, "third extension");
    ExpectLine(root().At(before + 13), {80, 60}, {100, 60}, "third segment");
    const int32_t texts[] = {before + 5, before + 11, before + 16};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto* text = dynamic_cast<const CKRVText*>(root().At(texts[i]));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, values[size_t(i)]);
        // Read upward, ending at the overshoot end y = 62, centred on x.
        ExpectPoint(text->dir, {0, -1}, "direction");
        ExpectPoint(text->insert, {xs[i] + text->height / 2, 62 + text->textWidth}, "reference");
    }
    bench->Run(
        std::vector<BenchRow>{{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}});
    EXPECT_EQ(op.GetStep(), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(doc().UndoManager().Undo(), 1);
    EXPECT_EQ(root().Count(), before);
}

// The first link's entities by style, origin shown or hidden (combo 108
// at 0); an empty text, one fewer; each undo takes exactly its own.
TEST_F(InDimnTest, ProgressiveFirstLinkCounts)
{
    struct Case {
        int32_t style;
        bool shown;
        int32_t count;
    };
    const Case cases[] = {{0, true, 7},  {0, false, 5}, {1, true, 6},
                          {1, false, 4}, {2, true, 6},  {2, false, 4}};
    for (const Case& c : cases) {
        for (const bool empty : {false, true}) {
            SCOPED_TRACE(testing::Message() << "style " << c.style << (c.shown ? " shown" : "")
                                            << (empty ? " empty" : ""));
            Options().DimLine.termStyle = c.style;
            if (c.shown)
                bench->Frame().optionLists.erase(VCKOpInDimn::kOriginCombo);
            else
                bench->Frame().optionLists[VCKOpInDimn::kOriginCombo] = 0;
            (void)Start(ID_INPUT_DIMOV);
            const std::vector<EntityId> ids = Ids();
            host.Queue(DialogKind::InDimnText, Typed({{"text", empty ? u"" : u"T"}}));
            Clicks({{20, 20}, {20, 50}, {40, 35}});
            ASSERT_EQ(root().Count(), static_cast<int32_t>(ids.size()) + c.count - (empty ? 1 : 0));
            // The vertical chain's line at x = 40: the origin dot at (40, 20).
            bool dotAtOrigin = false;
            for (int32_t i = static_cast<int32_t>(ids.size()); i < root().Count(); ++i)
                if (const auto* dot = dynamic_cast<const CKRVCircle*>(root().At(i)))
                    dotAtOrigin |= dot->centre.x == 40 && dot->centre.y == 20;
            EXPECT_EQ(dotAtOrigin, c.shown);
            ASSERT_EQ(doc().UndoManager().Undo(), 1);
            EXPECT_EQ(Ids(), ids);
        }
    }
    bench->Frame().optionLists.erase(VCKOpInDimn::kOriginCombo);
}

// An aligned chain along (0.6, 0.8): the first link's line is offset by
// (-8, 6); the next point, 100 along the direction, measures 100 from the
// origin on that line.
TEST_F(InDimnTest, ProgressiveAlignedChain)
{
    Options().DimLine.termStyle = 0;
    bench->Frame().optionLists[VCKOpInDimn::kOriginCombo] = 0;
    VCKOpInDimn& op = Start(ID_INPUT_DIMOF);
    EXPECT_EQ(op.IsOriginShown(), 0);
    const int32_t before = root().Count();
    host.Queue(DialogKind::InDimnText, Answer());
    host.Queue(DialogKind::InDimnText, Answer());
    Clicks({{20, 20}, {50, 60}, {27, 46}, {80, 100}});
    ASSERT_EQ(root().Count(), before + 10);
    ExpectLine(root().At(before), {48.4, 61.2}, {40.4, 67.2}, "first extension");
    ExpectLine(root().At(before + 1), {12, 26}, {42, 66}, "first segment");
    ExpectLine(root().At(before + 5), {78.4, 101.2}, {70.4, 107.2}, "second extension");
    ExpectLine(root().At(before + 6), {42, 66}, {72, 106}, "second segment");
    const auto* first = dynamic_cast<const CKRVText*>(root().At(before + 4));
    const auto* second = dynamic_cast<const CKRVText*>(root().At(before + 9));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text, u"50.000000");
    EXPECT_EQ(second->text, u"100.000000");
    bench->Frame().optionLists.erase(VCKOpInDimn::kOriginCombo);
}

// The new kinds with a style that draws no terminator: the record counts
// what went in, so its undo leaves the other entities.
TEST_F(InDimnTest, UnknownTerminatorStyleInTheNewKinds)
{
    struct Case {
        uint32_t command;
        DialogKind dialog;
        std::vector<tagDVT2D> clicks;
        int32_t appended;
    };
    const Case cases[] = {
        {ID_INPUT_DIMD, DialogKind::InDimnText, {{20, 20}, {40, 20}, {20, 40}, {40, 40}}, 4},
        {ID_INPUT_DIMK, DialogKind::InDimnText, {{120, 50}, {100, 30}, {130, 20}}, 4},
        // Extension, segment, origin dot, text, origin extension.
        {ID_INPUT_DIMOH, DialogKind::InDimnText, {{20, 40}, {50, 40}, {35, 60}}, 5},
        {ID_INPUT_DIMB, DialogKind::MakerTextNew, {{20, 20}, {50, 60}}, 3},
        {ID_INPUT_DIMB, DialogKind::MakerTextNew, {{20, 20}, {22, 20}}, 2},
        {ID_INPUT_DIMM, DialogKind::MakerTextNew, {{60, 60}}, 2},
    };
    for (const int32_t style : {-1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", command " << c.command);
            Options().DimLine.termStyle = style;
            host.Clear(c.dialog);
            host.Queue(c.dialog, c.dialog == DialogKind::InDimnText ? Typed({{"text", u"T"}})
                                                                    : Typed({{"fixedText", u"T"}}));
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

// --- Balloons and markers --------------------------------------------------------

class BalloonTest : public InDimnTest {
protected:
    BalloonTest()
    {
        ResetTextSettings();
        for (int32_t kind : {CDlgMakerTextNew::kBalloonKind, CDlgMakerTextNew::kMarkerKind})
            CDlgMakerTextNew::Remembered(kind) = {};
    }
    ~BalloonTest() override
    {
        ResetTextSettings();
        for (int32_t kind : {CDlgMakerTextNew::kBalloonKind, CDlgMakerTextNew::kMarkerKind})
            CDlgMakerTextNew::Remembered(kind) = {};
    }
    std::u16string LastText()
    {
        const auto* text = dynamic_cast<const CKRVText*>(root().At(root().Count() - 1));
        return text ? text->text : u"(none)";
    }
};

// A balloon 50 mm from what it points at: the leader stops on the circle
// (radius 5), the arrow at the pointed point, the text centred in the
// circle. Closer than the radius: the circle and the text only.
TEST_F(BalloonTest, BalloonGeometry)
{
    Options().DimLine.termStyle = 0;
    VCKOpInDimn& op = Start(ID_INPUT_DIMB);
    EXPECT_EQ(op.GetTitle(), u"バルーン記号");
    const int32_t before = root().Count();
    host.Queue(DialogKind::MakerTextNew, Typed({{"fixedText", u"7"}}));
    Clicks({{20, 20}, {50, 60}});
    EXPECT_EQ(op.GetStep(), 0);
    ASSERT_EQ(host.ShownCount(DialogKind::MakerTextNew), 1u);
    EXPECT_EQ(host.Shown<CDlgMakerTextNew>(DialogKind::MakerTextNew).caption, u"バルーン記号入力");
    ASSERT_EQ(root().Count(), before + 5);
    ExpectLine(root().At(before), {20, 20}, {47, 56}, "leader");
    const double c = std::cos(20 * M_PI / 180), s = std::sin(20 * M_PI / 180);
    ExpectLine(root().At(before + 1), {20, 20}, {20 + 3 * c - 4 * s, 20 + 3 * s + 4 * c}, "barb 1");
    ExpectLine(root().At(before + 2), {20, 20}, {20 + 3 * c + 4 * s, 20 - 3 * s + 4 * c}, "barb 2");
    const auto* circle = dynamic_cast<const CKRVCircle*>(root().At(before + 3));
    ASSERT_NE(circle, nullptr);
    ExpectPoint(circle->centre, {50, 60}, "circle");
    EXPECT_DOUBLE_EQ(circle->radius, 5);
    const auto* text = dynamic_cast<const CKRVText*>(root().At(before + 4));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, u"7");
    ExpectPoint(text->dir, {1, 0}, "text direction");
    ExpectPoint(text->insert, {50 - text->textWidth / 2, 60 + text->height / 2}, "text");

    const std::vector<EntityId> ids = Ids();
    host.Queue(DialogKind::MakerTextNew, Typed({{"fixedText", u"8"}}));
    Clicks({{20, 20}, {23, 24}});
    ASSERT_EQ(root().Count(), static_cast<int32_t>(ids.size()) + 2);
    EXPECT_NE(dynamic_cast<const CKRVCircle*>(root().At(root().Count() - 2)), nullptr);
    ASSERT_EQ(doc().UndoManager().Undo(), 1);
    EXPECT_EQ(Ids(), ids);

    // A cancelled dialog places nothing.
    const int32_t records = doc().UndoManager().CurrentIndex();
    host.Queue(DialogKind::MakerTextNew, Typed({}, kIdCancel));
    Clicks({{20, 20}, {50, 60}});
    EXPECT_EQ(Ids(), ids);
    EXPECT_EQ(doc().UndoManager().CurrentIndex(), records);
}

// A number run: one dialog, then the labels go on by themselves; an undo
// gives its number back; the right button ends the run and the dialog
// comes again.
TEST_F(BalloonTest, NumberRunAcrossPlacementsAndUndo)
{
    VCKOpInDimn& op = Start(ID_INPUT_DIMB);
    host.Queue(DialogKind::MakerTextNew, Typed({{"mode", 1.0},
                                                {"labelType", 0.0},
                                                {"numberStart", 1.0},
                                                {"numberIncrement", 1.0},
                                                {"zeroDigits", 3.0},
                                                {"affixes", 1.0},
                                                {"prefix", u"No."},
                                                {"suffix", u"-A"}}));
    std::vector<std::u16string> labels;
    for (int i = 0; i < 3; ++i) {
        Clicks({{20, 20}, {50, 20}});
        labels.push_back(LastText());
    }
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"No.001-A", u"No.002-A", u"No.003-A"}));
    EXPECT_EQ(host.ShownCount(DialogKind::MakerTextNew), 1u);
    ASSERT_EQ(doc().UndoManager().Undo(), 1);
    EXPECT_EQ(LastText(), u"No.002-A");
    Clicks({{20, 20}, {50, 20}});
    EXPECT_EQ(LastText(), u"No.003-A");
    // Undo past the run's first mark, then a new one: the run starts again.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(doc().UndoManager().Undo(), 1);
    Clicks({{20, 20}, {50, 20}});
    EXPECT_EQ(LastText(), u"No.001-A");
    EXPECT_EQ(host.ShownCount(DialogKind::MakerTextNew), 1u);

    bench->Run(
        std::vector<BenchRow>{{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}});
    EXPECT_EQ(bench->Manager().MainOperation(), &op); // the operation stays
    EXPECT_FALSE(op.sequence.numbering);
    host.Queue(DialogKind::MakerTextNew, Typed({{"fixedText", u"X"}}));
    Clicks({{20, 20}, {50, 20}});
    EXPECT_EQ(host.ShownCount(DialogKind::MakerTextNew), 2u);
    EXPECT_EQ(LastText(), u"X");
}

// Markers: one per click at step 0, the circle on the click; a letter run
// from Y wraps after Z.
TEST_F(BalloonTest, MarkerLetterRun)
{
    VCKOpInDimn& op = Start(ID_INPUT_DIMM);
    EXPECT_EQ(op.GetTitle(), u"マーカー記号");
    EXPECT_EQ(op.GetKeyInPrompt(), u"配置点を指定");
    host.Queue(
        DialogKind::MakerTextNew,
        Typed(
            {{"mode", 1.0}, {"labelType", 1.0}, {"letterStart", u"Y"}, {"letterIncrement", 1.0}}));
    const int32_t before = root().Count();
    std::vector<std::u16string> labels;
    const tagDVT2D at[] = {{30, 70}, {45, 70}, {60, 70}};
    for (const tagDVT2D& p : at) {
        Clicks({p});
        EXPECT_EQ(op.GetStep(), 0);
        labels.push_back(LastText());
    }
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"Y", u"Z", u"A"}));
    EXPECT_EQ(host.Shown<CDlgMakerTextNew>(DialogKind::MakerTextNew).caption, u"マーカー入力");
    ASSERT_EQ(root().Count(), before + 6);
    for (int i = 0; i < 3; ++i) {
        const auto* circle = dynamic_cast<const CKRVCircle*>(root().At(before + 2 * i));
        ASSERT_NE(circle, nullptr);
        ExpectPoint(circle->centre, at[i], "marker centre");
    }
}

} // namespace
