// The DXF append driven through the operation bench: files written by
// ezdxf (append_fixtures.py), the file dialog and the re-settings dialog
// answered by script, clicks through the view.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "dialogs/model/dlg_resetting_dxf.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/dxfin/dxfin_makers.h"
#include "operations/dxfin/op_in_dxf.h"
#include "platform/process.h"
#include "platform/recording_dc.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "tests/dialogs/model/dialog_answers.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

BenchRow Release(double x, double y)
{
    return {.input = BenchInput::LeftUp, .at = Mm(x, y)};
}
const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

struct AppendChoice {
    double rotation = 0;
    double scale = 1;
    bool group = false;
    bool layerAssign = true;
    bool skipHidden = true;
};

ScriptedDialogHost::Answer FileAnswer(const fs::path& file, const AppendChoice& c)
{
    return {{{"name", file.u16string()},
             {"rotation", c.rotation},
             {"scale", c.scale},
             {"group", c.group ? 1.0 : 0.0},
             {"layerAssign", c.layerAssign ? 1.0 : 0.0},
             {"skipHidden", c.skipHidden ? 1.0 : 0.0}}};
}

class InDxfTest : public ::testing::Test {
protected:
    InDxfTest()
    {
        ResetOptionValues();
        Options().PointMode.on = 0; // the clicks as they come
        bench.Manager().UseFactoryTable(DxfinFactoryTable());
        EXPECT_TRUE(bench.Document().AllocLayerTable());
        bench.Document().Layer(0).visible = 1;
        host().shown.clear();
        host().Clear(DialogKind::FileDialogNew);
        host().Clear(DialogKind::ResettingDxf);
        host().Never(DialogKind::FileDialogNew);
        host().Never(DialogKind::ResettingDxf);
    }
    ~InDxfTest() override
    {
        host().shown.clear();
        host().Clear(DialogKind::FileDialogNew);
        host().Clear(DialogKind::ResettingDxf);
        ResetOptionValues();
    }

    static ScriptedDialogHost& host() { return scriptedDialogHost(); }

    fs::path Fixture(const std::string& kind)
    {
        const fs::path file = scratch.path() / (kind + ".dxf");
        const ProcessResult run =
            runProcess({"/usr/bin/python3", TM_APPEND_FIXTURES, kind, file.string()});
        EXPECT_TRUE(run.exitedWith(0)) << kind;
        return file;
    }

    // Starts the append with the file dialog answered by `file` and `c`.
    VCKOpInDXF* Start(const fs::path& file, const AppendChoice& c)
    {
        host().Queue(DialogKind::FileDialogNew, FileAnswer(file, c));
        (void)bench.Manager().CreateOperation(ID_INPUT_DXF, 0);
        return dynamic_cast<VCKOpInDXF*>(bench.Manager().MainOperation());
    }
    void Place(double x, double y)
    {
        const BenchRow rows[] = {Move(x, y), Click(x, y), Release(x, y)};
        bench.Run(rows);
    }
    CKRsVtGrp& Root() { return *bench.Document().RootGroup(); }
    const CKRVLine& LineAt(int32_t i)
    {
        const auto* line = dynamic_cast<const CKRVLine*>(Root().At(i));
        EXPECT_NE(line, nullptr) << i;
        static const CKRVLine none;
        return line ? *line : none;
    }
    std::vector<uint8_t> Saved()
    {
        return SavedDocumentBytes(bench.Document(), scratch.path() / "doc.fsd");
    }

    ScratchFolder scratch;
    OperationBench bench;
};

void ExpectNear(tagDVT2D got, tagDVT2D want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// The file dialog opens as the command starts; the file chosen there is
// read and every click places it. Turned 90° and doubled, a line from the
// base point to 10 mm right of it lands from the click to 20 mm above it.
TEST_F(InDxfTest, RotatedAndScaledLineLandsAboveTheClick)
{
    const fs::path file = Fixture("line");
    VCKOpInDXF* op = Start(file, {.rotation = 90, .scale = 2});
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(host().ShownCount(DialogKind::FileDialogNew), 1u) << "opened by the start";
    EXPECT_EQ(op->GetStep(), 1);
    EXPECT_EQ(op->GetStatusPrompt(), u"配置点を指定してください。");
    // Extent (5, 3)-(15, 8) less the base (5, 3), turned 90° and doubled,
    // y still up.
    const tagDVT2D corners[4] = {{-10, 20}, {-10, 0}, {0, 0}, {0, 20}};
    for (int i = 0; i < 4; ++i)
        ExpectNear(op->FrameCorners()[i], corners[i], "frame corner");

    const std::vector<uint8_t> before = Saved();
    const int32_t records = bench.Document().UndoManager().RecordCount();
    Place(50, 60);
    ASSERT_EQ(Root().Count(), 1);
    ExpectNear(LineAt(0).start, {50, 60}, "start");
    ExpectNear(LineAt(0).end, {50, 40}, "end");
    EXPECT_EQ(bench.Document().UndoManager().RecordCount(), records + 1);
    ExpectUndoRedoBytes(bench.Document(), scratch.path() / "doc.fsd", before);
}

// Each click is one copy and one undo step; undoing them all gives the
// drawing back byte for byte.
TEST_F(InDxfTest, EveryClickIsOneCopyAndOneUndoStep)
{
    const fs::path file = Fixture("pair");
    ASSERT_NE(Start(file, {}), nullptr);
    const std::vector<uint8_t> empty = Saved();
    const tagDVT2D clicks[] = {{20, 20}, {60, 30}, {100, 40}};
    for (const tagDVT2D c : clicks)
        Place(c.x, c.y);
    ASSERT_EQ(Root().Count(), 6);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(LineAt(2 * i).start, clicks[i], "first line start");
        ExpectNear(LineAt(2 * i).end, {clicks[i].x + 10, clicks[i].y}, "first line end");
        ExpectNear(LineAt(2 * i + 1).end, {clicks[i].x, clicks[i].y - 10}, "second line end");
    }
    CKUndoMgr& undo = bench.Document().UndoManager();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(undo.Undo(), 1);
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_TRUE(Saved() == empty);
}

// The ghost follows the cursor between clicks.
TEST_F(InDxfTest, GhostFollowsTheCursor)
{
    VCKOpInDXF* op = Start(Fixture("pair"), {});
    ASSERT_NE(op, nullptr);
    const BenchRow rows[] = {Move(30, 40), Move(70, 20)};
    bench.Run(rows);
    ExpectNear(op->CursorPoint(), {70, 20}, "cursor");
    ASSERT_EQ(op->Ghost().size(), 2u);
    const auto* line = dynamic_cast<const CKRVLine*>(op->Ghost()[0].get());
    ASSERT_NE(line, nullptr);
    ExpectNear(line->start, {70, 20}, "ghost start");
    EXPECT_EQ(Root().Count(), 0) << "moving places nothing";
}

// A file that gives no extent (ezdxf's 1e20 and -1e20) is framed by what
// it draws: the frame, drawn at the cursor, is the box of the converted
// lines.
TEST_F(InDxfTest, FileWithoutAnExtentIsFramedByItsEntities)
{
    VCKOpInDXF* op = Start(Fixture("unset"), {});
    ASSERT_NE(op, nullptr);
    const tagDVT2D corners[4] = {{10, 10}, {0, 10}, {0, 0}, {10, 0}};
    for (int i = 0; i < 4; ++i)
        ExpectNear(op->FrameCorners()[i], corners[i], "frame corner");
    const BenchRow rows[] = {Move(40, 50)};
    bench.Run(rows);
    RecordingDC dc;
    CKDrawContext ctx;
    (void)bench.View().BuildDrawContext(dc, ctx);
    ctx.dc = &dc;
    (void)op->DrawFeedback(ctx);
    const size_t frameOnly = dc.records().size();
    EXPECT_GT(frameOnly, 0u) << "the frame is drawn";

    // Alt+Space shows the ghost's entities besides the frame.
    const BenchRow toggle[] = {{.input = BenchInput::Key, .command = CMD_ALT_SPACE}};
    bench.Run(toggle);
    RecordingDC withGhost;
    ctx.dc = &withGhost;
    (void)op->DrawFeedback(ctx);
    EXPECT_GT(withGhost.records().size(), frameOnly);
}

// LibreCAD writes $EXTMIN equal to $EXTMAX: a point frames nothing, so the
// frame is the converted entities' box, as for a file without an extent.
TEST_F(InDxfTest, FileWhoseExtentIsAPointIsFramedByItsEntities)
{
    VCKOpInDXF* op = Start(Fixture("point"), {});
    ASSERT_NE(op, nullptr);
    const tagDVT2D corners[4] = {{10, 10}, {0, 10}, {0, 0}, {10, 0}};
    for (int i = 0; i < 4; ++i)
        ExpectNear(op->FrameCorners()[i], corners[i], "frame corner");
}

// What the append does not convert is told once per file read, by kind
// and count: the line comes in, the points, the hatch and the dimension
// (with the block reference it is drawn by) do not.
TEST_F(InDxfTest, KindsLeftOutAreToldOncePerFile)
{
    ASSERT_NE(Start(Fixture("leftout"), {}), nullptr);
    Place(20, 20);
    Place(40, 40);
    ASSERT_EQ(bench.Ui().messages().size(), 1u);
    const std::u16string& text = bench.Ui().messages()[0].text;
    for (const char16_t* line : {u"\nPOINT: 2", u"\nHATCH: 1", u"\nDIMENSION: 1"})
        EXPECT_NE(text.find(line), std::u16string::npos) << toUtf8(line);
    EXPECT_EQ(text.find(u"LINE:"), std::u16string::npos);
    EXPECT_EQ(Root().Count(), 2) << "two copies of the line";
}

// A file that names a unit of its own ($INSUNITS) is read one unit to 1 mm
// all the same, and the user is told the file's unit once as it is read;
// millimetres, or no unit named, say nothing.
TEST_F(InDxfTest, AFilesOwnUnitIsToldAndReadOneToOne)
{
    const struct {
        int units;
        const char16_t* said; // empty: no message
    } cases[] = {{1, u"インチ"}, {6, u"メートル"}, {4, u""}, {0, u""}};
    const char* script = "import sys, ezdxf\n"
                         "doc = ezdxf.new('R2000')\n"
                         "doc.units = int(sys.argv[2])\n"
                         "doc.modelspace().add_line((0, 0), (10, 0))\n"
                         "doc.saveas(sys.argv[1])\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        bench.Ui().reset();
        const fs::path file = scratch.path() / ("units" + std::to_string(c.units) + ".dxf");
        ASSERT_TRUE(
            runProcess({"/usr/bin/python3", "-c", script, file.string(), std::to_string(c.units)})
                .exitedWith(0));
        const int32_t before = Root().Count();
        ASSERT_NE(Start(file, {}), nullptr);
        Place(20, 20);
        Place(40, 40);
        ASSERT_EQ(Root().Count(), before + 2);
        const CKRVLine& line = LineAt(before);
        EXPECT_NEAR(std::hypot(line.end.x - line.start.x, line.end.y - line.start.y), 10, 1e-9);
        if (*c.said == 0) {
            EXPECT_TRUE(bench.Ui().messages().empty());
        } else {
            ASSERT_EQ(bench.Ui().messages().size(), 1u) << "told once per file";
            const std::u16string& text = bench.Ui().messages()[0].text;
            EXPECT_NE(text.find(std::u16string(u"図面単位は") + c.said + u"です"),
                      std::u16string::npos)
                << toUtf8(text);
            EXPECT_NE(text.find(u"1 mm"), std::u16string::npos);
        }
    }
}

// A file whose every entity the conversion drops (a lone VERTEX, a spline
// of one control point, a line on a frozen layer) says that nothing in it
// could be converted, once; the placement then places nothing.
TEST_F(InDxfTest, FileWithNothingConvertibleSaysSo)
{
    const fs::path file = scratch.path() / "dropped.dxf";
    std::ofstream(file, std::ios::binary)
        << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
           "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n"
           "0\nLAYER\n2\nICE\n70\n1\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n"
           "0\nVERTEX\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n"
           "0\nSPLINE\n8\n0\n70\n8\n71\n3\n10\n0.0\n20\n0.0\n30\n0.0\n"
           "0\nLINE\n8\nICE\n10\n0.0\n20\n0.0\n11\n1.0\n21\n0.0\n"
           "0\nENDSEC\n0\nEOF\n";
    VCKOpInDXF* op = Start(file, {});
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->Ghost().empty());
    ASSERT_EQ(bench.Ui().messages().size(), 1u);
    EXPECT_NE(bench.Ui().messages()[0].text.find(u"変換できる要素が存在しません"),
              std::u16string::npos);
    Place(20, 20);
    Place(40, 40);
    EXPECT_EQ(bench.Ui().messages().size(), 1u) << "told once per file";
    EXPECT_EQ(Root().Count(), 0);
}

// With grouping on, a copy becomes one group of its own: an entity the
// user had selected stays out of it.
TEST_F(InDxfTest, GroupedCopyIsOneGroupOfItsOwn)
{
    auto mine = std::make_unique<CKRVLine>();
    mine->start = {1, 1};
    mine->end = {2, 2};
    ASSERT_EQ(Root().AppendEntity(std::move(mine), 1), 1);
    ASSERT_EQ(bench.Document().SelectEntity(0), 1);
    ASSERT_NE(Start(Fixture("pair"), {.group = true}), nullptr);
    Place(50, 50);
    ASSERT_EQ(Root().Count(), 3);
    EXPECT_EQ(Root().At(0)->GetStatus() & (kStatusGroupHead | kStatusGroupMember), 0u);
    EXPECT_NE(Root().At(1)->GetStatus() & kStatusGroupHead, 0u);
    EXPECT_NE(Root().At(2)->GetStatus() & kStatusGroupMember, 0u);
    ASSERT_EQ(bench.Document().UndoManager().Undo(), 1);
    EXPECT_EQ(Root().Count(), 1) << "the user's line stays";
}

// A file with nothing to convert places nothing and records nothing: the
// redo step the user had stays.
TEST_F(InDxfTest, NothingToPlaceRecordsNothing)
{
    const fs::path pair = Fixture("pair");
    const fs::path empty = Fixture("empty");
    ASSERT_NE(Start(pair, {}), nullptr);
    Place(20, 20);
    CKUndoMgr& undo = bench.Document().UndoManager();
    ASSERT_EQ(undo.Undo(), 1);
    const int32_t records = undo.RecordCount();
    const std::vector<uint8_t> before = Saved();
    // Another file through the re-settings dialog's open-file button.
    host().Queue(DialogKind::ResettingDxf, {{}, kIdOk, {"openFile"}});
    host().Queue(DialogKind::FileDialogNew, FileAnswer(empty, {}));
    bench.Run(kRight);
    EXPECT_EQ(host().ShownCount(DialogKind::ResettingDxf), 1u);
    EXPECT_EQ(host().ShownCount(DialogKind::FileDialogNew), 2u);
    Place(40, 40);
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(undo.RecordCount(), records);
    EXPECT_TRUE(Saved() == before);
    EXPECT_EQ(undo.Redo(), 1) << "the redo step is kept";
    EXPECT_EQ(Root().Count(), 2);
}

// By DXF layer: a layer's position in the file's table is the document
// layer; a position past the document's 255 layers keeps the active one.
TEST_F(InDxfTest, LayerPositionsPastTheDocumentsLayersKeepTheActiveLayer)
{
    const fs::path file = Fixture("layers");
    std::map<std::string, int32_t> position;
    std::ifstream in(file.string() + ".positions");
    for (std::string name; in >> name;)
        in >> position[name];
    ASSERT_EQ(position.size(), 2u);
    ASSERT_LT(position["L2"], 255);
    ASSERT_GE(position["L299"], 255);
    bench.Document().layerCount = 8;
    bench.Document().SetActiveLayer(5, 0);
    ASSERT_EQ(bench.Document().ActiveLayer(), 5);
    ASSERT_NE(Start(file, {.layerAssign = false, .skipHidden = false}), nullptr);
    Place(10, 10);
    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(Root().At(0)->layer, position["L2"]);
    EXPECT_EQ(Root().At(1)->layer, 5);
}

// A drawing the DXF output wrote, appended back by DXF layer: its layers
// bear the document's own names, after "0" and "1", and go back to those
// layers, not two further up.
TEST_F(InDxfTest, LayersNamedAsTheDocumentsOwnGoBackToThem)
{
    // The names a new document gives its layers.
    for (int32_t i = 0; i < 8; ++i) {
        const std::u16string name = DefaultLayerName(i);
        std::copy(name.begin(), name.end(), bench.Document().Layer(i).name);
    }
    ASSERT_EQ(bench.Document().LayerName(2), u"LAYER3");
    ASSERT_NE(Start(Fixture("own"), {.layerAssign = false}), nullptr);
    Place(10, 10);
    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(Root().At(0)->layer, 2);
    EXPECT_EQ(Root().At(1)->layer, 6);
}

// DWG and the sibling CAD files cannot be read here: refused with a
// message, the operation ends, nothing is written beside the file.
TEST_F(InDxfTest, DwgAndSiblingFilesAreRefused)
{
    for (const char* name : {"plan.dwg", "plan.cvg", "part.cvy"}) {
        SCOPED_TRACE(name);
        const fs::path file = scratch.path() / name;
        std::ofstream(file) << "not readable here";
        bench.Ui().reset();
        bench.Frame().posted.clear();
        EXPECT_EQ(Start(file, {}) == nullptr || bench.Manager().MainOperation()->GetStep() == 0,
                  true);
        ASSERT_EQ(bench.Ui().messages().size(), 1u);
        EXPECT_NE(bench.Ui().messages()[0].text.find(u"DXF ファイルを指定してください"),
                  std::u16string::npos);
        EXPECT_EQ(bench.Frame().posted, std::vector<uint32_t>{CMD_SELECT});
    }
    EXPECT_EQ(Root().Count(), 0);
}

// A typed point places a copy as a click there would: absolute, y up from
// the sheet's bottom edge, which is its top edge on the bench's document
// without an image.
TEST_F(InDxfTest, TypedPointPlacesACopy)
{
    ASSERT_NE(Start(Fixture("pair"), {}), nullptr);
    const BenchRow typed[] = {{.input = BenchInput::Typed, .text = u"30,-40"}};
    bench.Run(typed);
    ASSERT_EQ(Root().Count(), 2);
    ExpectNear(LineAt(0).start, {30, 40}, "typed start");
    ExpectNear(LineAt(0).end, {40, 40}, "typed end");
}

// The re-settings dialog turns the ghost; its Cancel ends the operation.
TEST_F(InDxfTest, ResettingsTurnTheGhostAndCancelEnds)
{
    VCKOpInDXF* op = Start(Fixture("pair"), {});
    ASSERT_NE(op, nullptr);
    host().Queue(DialogKind::ResettingDxf, {{{"rotation", 90.0}, {"scale", 3.0}}});
    bench.Run(kRight);
    EXPECT_EQ(op->rotation, 90);
    EXPECT_EQ(op->scale, 3);
    Place(50, 50);
    ASSERT_EQ(Root().Count(), 2);
    // (10, 0) turned 90° and tripled: 30 mm up the sheet.
    ExpectNear(LineAt(0).end, {50, 20}, "turned end");
    host().Queue(DialogKind::ResettingDxf, {{}, kIdCancel});
    bench.Frame().posted.clear();
    bench.Run(kRight);
    EXPECT_EQ(bench.Frame().posted, std::vector<uint32_t>{CMD_SELECT});
}

// Cancelling the file dialog ends the operation without a message.
TEST_F(InDxfTest, CancelledFileDialogEndsTheOperation)
{
    host().Queue(DialogKind::FileDialogNew, {{}, kIdCancel});
    (void)bench.Manager().CreateOperation(ID_INPUT_DXF, 0);
    EXPECT_EQ(bench.Frame().posted, std::vector<uint32_t>{CMD_SELECT});
    EXPECT_TRUE(bench.Ui().messages().empty());
}

} // namespace
