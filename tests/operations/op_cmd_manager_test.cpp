// The operation manager: the factory table against the command table and
// against the table of ids written out as ranges by hand, creation and
// installation (install ids, cursors, the last command, the Alt+Space
// switch), an operation that installs another from its own Begin, command
// routing (the current operation first, the manager's handlers next), the
// right button's context menu, the main band around a transient operation
// and Alt+Space, Shift, and the grip requests of the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "entities/line.h"
#include "entities/polyline.h"
#include "operations/op_factory.h"
#include "platform/recording_dc.h"
#include "resources/command_table.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/operation_bench.h"

namespace {

// The ids that have an operation, as ranges.
std::set<uint32_t> idsByHand()
{
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {33352, 33356}, {33358, 33360}, {33362, 33369}, {33376, 33377}, {33388, 33389},
        {33391, 33393}, {33451, 33451}, {33453, 33463}, {33521, 33532}, {33540, 33550},
        {33560, 33571}, {33580, 33581}, {33590, 33598}, {33600, 33604}, {33610, 33614},
        {33620, 33626}, {33662, 33680}, {33682, 33690}, {33700, 33703}, {33737, 33738},
        {33744, 33752}, {33755, 33761}, {33763, 33763}, {33772, 33772}, {33854, 33854},
        {34023, 34023}, {34027, 34028}, {34032, 34033},
    };
    std::set<uint32_t> ids;
    for (auto [first, last] : ranges)
        for (uint32_t id = first; id <= last; ++id)
            ids.insert(id);
    return ids;
}

// An operation that counts its lives and may run something in its Begin.
struct Lives {
    int made = 0;
    int ended = 0;
    int destroyed = 0;
    std::vector<uint32_t> commands; // OnCmdMsg offers
};

// Its lives outlive the bench: the bench's manager deletes the operation
// it still holds, which counts itself there.
class CountedOperation : public VCKOperate {
public:
    explicit CountedOperation(Lives& lives) : lives_(lives) { ++lives_.made; }
    ~CountedOperation() override { ++lives_.destroyed; }
    std::function<void()> onBegin;
    bool declinesRightClick = false;
    std::set<uint32_t> takes; // commands it handles

    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override
    {
        (void)VCKOperate::Begin(document, commandId, pointCount);
        if (onBegin) {
            // Whatever runs here may delete this object: nothing of it is
            // touched afterwards.
            const std::function<void()> run = onBegin;
            run();
        }
        return 1;
    }
    void End() override { ++lives_.ended; }
    // Each point is one step.
    int OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D) override
    {
        ++step_;
        return 1;
    }
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override
    {
        if (declinesRightClick && step_ == 0)
            return 0;
        return VCKOperate::OnRButtonDown(flags, point, view);
    }
    int OnCmdMsg(uint32_t command) override
    {
        lives_.commands.push_back(command);
        return takes.count(command) != 0 ? 1 : 0;
    }

private:
    Lives& lives_;
};

Lives* gLives = nullptr;
std::unique_ptr<VCKOperate> makeCounted(uint32_t)
{
    return std::make_unique<CountedOperation>(*gLives);
}

// The program's table with every class built as a counted operation.
struct MadeTable {
    std::vector<FactoryRow> rows;
    Lives lives;
    MadeTable() : rows(FactoryTable().begin(), FactoryTable().end())
    {
        gLives = &lives;
        for (FactoryRow& row : rows)
            row.make = makeCounted;
    }
    ~MadeTable() { gLives = nullptr; }
};

} // namespace

TEST(OperationFactory, TableHoldsEachIdOnceAsTheRangesSay)
{
    const auto table = FactoryTable();
    std::set<uint32_t> ids;
    for (const FactoryRow& row : table)
        EXPECT_TRUE(ids.insert(row.command).second) << row.command << " twice";
    EXPECT_EQ(table.size(), 156u);
    EXPECT_EQ(ids, idsByHand());
    for (const FactoryRow& row : table) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(row.installAs, row.command == 33451 ? 33457u : row.command);
        EXPECT_NE(row.cursor, 0u);
        EXPECT_EQ(row.className.substr(0, 5), "VCKOp");
        EXPECT_EQ(FindFactoryRow(table, row.command), &row);
    }
    // Only these ids have no name in the command table.
    std::set<uint32_t> unnamed;
    for (const FactoryRow& row : table)
        if (!FindCommand(row.command))
            unnamed.insert(row.command);
    std::set<uint32_t> expected = {33362, 33459, 33461, 33680};
    for (uint32_t id = 33671; id <= 33679; ++id)
        expected.insert(id);
    for (uint32_t id = 33682; id <= 33689; ++id)
        expected.insert(id);
    EXPECT_EQ(unnamed, expected);
}

TEST(OperationFactory, ClassesAndCursorsOfSharedRows)
{
    struct Case {
        uint32_t command;
        std::string_view className;
        uint32_t cursor;
    };
    const Case cases[] = {
        {33352, "VCKOpMvCp2P", 3344},       {33363, "VCKOpMvCp2P", 3344},
        {33356, "VCKOpMvCpMirror", 3656},   {33367, "VCKOpMvCpMirror", 3659},
        {33451, "VCKOpSelObj", 1032},       {33459, "VCKOpSelRect", 1033},
        {33463, "VCKOpSelRect", 1039},      {33461, "VCKOpSelPoly", 1035},
        {33540, "VCKOpInCircleRad", 3348},  {33550, "VCKOpInCircle3T", 3348},
        {33568, "VCKOpInArc3T", 3347},      {33571, "VCKOpInArc", 3347},
        {33598, "VCKOpInDimn", 3370},       {33600, "VCKOpInDimn", 3411},
        {33604, "VCKOpInDimn", 3611},       {33626, "VCKOpInAnnDimLn", 3676},
        {33670, "VCKOpGuide2Tatch", 3403},  {33671, "VCKOpGuideHorizon", 3378},
        {33680, "VCKOpGuideHorizon", 3379}, {33688, "VCKOpGuideTatch", 3398},
        {33689, "VCKOpGuide2Tatch", 3401},  {34028, "VCKOpMParam", 3369},
        {34033, "VCKOpDispOrder", 1032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const FactoryRow* row = FindFactoryRow(FactoryTable(), c.command);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->className, c.className);
        EXPECT_EQ(row->cursor, c.cursor);
    }
}

// Every class that is built makes its operation under its install id; ids
// the table does not hold make none and leave the last command alone.
TEST(OperationFactory, BuiltClassesMakeTheirOperationsAndUnknownIdsNone)
{
    OperationBench bench;
    for (const FactoryRow& row : FactoryTable()) {
        if (!row.make)
            continue;
        SCOPED_TRACE(row.command);
        EXPECT_EQ(bench.Manager().CreateOperation(row.command, 0), 1);
        EXPECT_EQ(bench.Manager().CurrentOperation(), row.installAs);
    }
    bench.Frame().lastCommand = ID_ZOOM_ALL;
    const uint32_t before = bench.Manager().CurrentOperation();
    for (uint32_t unknown : {0u, 33357u, 33599u, 33681u, 34026u, 33101u, 99999u}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(FindFactoryRow(FactoryTable(), unknown), nullptr);
        EXPECT_EQ(bench.Manager().CreateOperation(unknown, 0), 0);
        EXPECT_EQ(bench.Manager().CurrentOperation(), before);
        EXPECT_EQ(bench.Frame().lastCommand, uint32_t(ID_ZOOM_ALL));
    }
}

// With every class built: the install id, the cursor, the last command and
// the Alt+Space switch of each id.
TEST(OperationManager, CreateOperationInstallsEachIdOfTheTable)
{
    MadeTable made;
    OperationBench bench;
    bench.Manager().UseFactoryTable(made.rows);
    const std::set<uint32_t> moveOrCopy = {33352, 33353, 33358, 33359, 33363, 33364, 33368, 33369};
    const std::set<uint32_t> mirror = {33354, 33355, 33356, 33365, 33366, 33367};
    for (const FactoryRow& row : made.rows) {
        SCOPED_TRACE(row.command);
        bench.Frame().lastCommand = ID_ZOOM_ALL;
        AltSpaceSwitch = 1;
        operationSwitches().movePreview = 1;
        ASSERT_EQ(bench.Manager().CreateOperation(row.command, 0), 1);
        EXPECT_EQ(bench.Manager().CurrentOperation(), row.command == 33451 ? 33457u : row.command);
        EXPECT_EQ(bench.Manager().DocumentCursor(), row.cursor);
        const uint32_t last = row.command == 33451   ? uint32_t(ID_ZOOM_ALL)
                              : row.command == 34027 ? 33457u
                                                     : row.command;
        EXPECT_EQ(bench.Frame().lastCommand, last);
        EXPECT_EQ(AltSpaceSwitch, moveOrCopy.count(row.command) ? 0 : 1);
        EXPECT_EQ(operationSwitches().movePreview,
                  moveOrCopy.count(row.command) || mirror.count(row.command) ? 0 : 1);
    }
    AltSpaceSwitch = 0;
    operationSwitches().movePreview = 0;
    // Each replaced operation was ended and deleted; the last one lives.
    EXPECT_EQ(made.lives.made, 156);
    EXPECT_EQ(made.lives.ended, 155);
    EXPECT_EQ(made.lives.destroyed, 155);
}

TEST(OperationManager, ATransientOperationKeepsTheMainOneAndAnotherReplacesIt)
{
    MadeTable made;
    OperationBench bench;
    COpCmdManager& manager = bench.Manager();
    manager.UseFactoryTable(made.rows);
    ASSERT_EQ(manager.CreateOperation(ID_INPUT_LINE, 0), 1);
    VCKOperate* main = manager.MainOperation();
    ASSERT_EQ(manager.CreateOperation(ID_ZOOM_RECT, 1), 1);
    ASSERT_EQ(manager.CreateOperation(ID_EDIT_RS_ERASE, 1), 1);
    EXPECT_EQ(manager.MainOperation(), main);
    EXPECT_EQ(manager.CurrentOperation(), uint32_t(ID_EDIT_RS_ERASE));
    EXPECT_EQ(made.lives.destroyed, 1); // the zoom rectangle
    EXPECT_EQ(manager.DocumentCursor(), 3367u);
    // Ending the transient one brings the main one's cursor back.
    manager.EndTransientOperation();
    EXPECT_EQ(manager.CurrentOperation(), uint32_t(ID_INPUT_LINE));
    EXPECT_EQ(manager.DocumentCursor(), 3337u);
    // A new main operation ends both.
    ASSERT_EQ(manager.CreateOperation(ID_ZOOM_RECT, 1), 1);
    ASSERT_EQ(manager.CreateOperation(ID_CALC_AREA, 0), 1);
    EXPECT_EQ(manager.TransientOperation(), nullptr);
    EXPECT_EQ(made.lives.destroyed, 4);
    EXPECT_EQ(made.lives.ended, 4);
}

// An operation whose Begin installs another main operation (as deleting
// every guide line goes back to object selection) is deleted inside its
// own Begin; the manager goes on with what it holds then, and nothing
// touches the deleted object (the sanitizer would see it).
TEST(OperationManager, ABeginThatInstallsAnotherOperation)
{
    struct Case {
        bool transient;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.transient);
        Lives lives;
        OperationBench bench;
        COpCmdManager& manager = bench.Manager();
        auto switching = std::make_unique<CountedOperation>(lives);
        switching->onBegin = [&manager, &lives] {
            (void)manager.InstallOperation(std::make_unique<CountedOperation>(lives),
                                           ID_SELECT_OBJECT, 1032, 0);
        };
        ASSERT_EQ(manager.InstallOperation(std::move(switching), ID_DELETE_GUIDE_ALL, 1032,
                                           c.transient ? 1 : 0),
                  1);
        EXPECT_EQ(lives.made, 2);
        EXPECT_EQ(lives.destroyed, 1);
        EXPECT_EQ(manager.TransientOperation(), nullptr);
        ASSERT_NE(manager.MainOperation(), nullptr);
        EXPECT_EQ(manager.CurrentOperation(), uint32_t(ID_SELECT_OBJECT));
        EXPECT_EQ(manager.MainOperation()->GetCommandId(), ID_SELECT_OBJECT);
        // The survivor takes input as usual.
        const BenchRow rows[] = {{.input = BenchInput::RightDown, .at = Mm(3, 3)}};
        bench.Run(rows);
        EXPECT_EQ(manager.CurrentOperation(), uint32_t(ID_SELECT_OBJECT));
    }
}

// Commands go to the current operation first (the transient one when
// there is one), then to the manager's own handlers.
TEST(OperationManager, CommandsReachTheCurrentOperationThenTheManager)
{
    struct Case {
        bool mainTakes, transientTakes;
        bool routed;           // taken by someone
        bool transientRemains; // 33101 ends it unless an operation took it
        std::vector<uint32_t> mainOffers, transientOffers;
    };
    const Case cases[] = {
        {false, false, true, false, {}, {33101}},
        {true, false, true, false, {}, {33101}},
        {false, true, true, true, {}, {33101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mainTakes << c.transientTakes);
        Lives mainLives, transientLives;
        OperationBench bench;
        COpCmdManager& manager = bench.Manager();
        auto main = std::make_unique<CountedOperation>(mainLives);
        if (c.mainTakes)
            main->takes = {33101};
        auto transient = std::make_unique<CountedOperation>(transientLives);
        if (c.transientTakes)
            transient->takes = {33101};
        ASSERT_EQ(bench.Install(std::move(main), ID_INPUT_LINE), 1);
        ASSERT_EQ(bench.Install(std::move(transient), ID_ZOOM_RECT, true), 1);
        EXPECT_EQ(bench.Document().OnCmdMsg(33101), c.routed);
        EXPECT_EQ(manager.TransientOperation() != nullptr, c.transientRemains);
        EXPECT_EQ(mainLives.commands, c.mainOffers);
        EXPECT_EQ(transientLives.commands, c.transientOffers);
    }
    // Without a transient operation the main one is asked; a command nobody
    // takes is the document's.
    Lives lives;
    OperationBench bench;
    ASSERT_EQ(bench.Install(std::make_unique<CountedOperation>(lives), ID_INPUT_LINE), 1);
    EXPECT_FALSE(bench.Document().Operations().RouteToOperations(ID_FILE_SAVE));
    EXPECT_EQ(lives.commands, std::vector<uint32_t>{ID_FILE_SAVE});
}

// The start commands: a command the table does not hold does nothing
// through the manager's handlers either (no clearing, no mode switch, no
// last command).
TEST(OperationManager, StartCommandsWithoutAnOperationChangeNothing)
{
    OperationBench bench;
    bench.Frame().lastCommand = ID_ZOOM_ALL;
    bench.Document().vectorMode = 0;
    const size_t updates = bench.Frame().viewUpdates.size();
    for (uint32_t command : {33599u, 33533u, 33691u, 33450u}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(bench.Document().OnCmdMsg(command)); // the manager's range
        EXPECT_EQ(bench.Frame().lastCommand, uint32_t(ID_ZOOM_ALL));
        EXPECT_EQ(bench.Document().vectorMode, 0);
        EXPECT_EQ(bench.Frame().viewUpdates.size(), updates);
    }
}

// A line command in raster selection switches to vector selection; a guide
// command also shows the guide lines.
TEST(OperationManager, InputCommandsSwitchToVectorSelection)
{
    MadeTable made;
    OperationBench bench;
    bench.Manager().UseFactoryTable(made.rows);
    CFsDoc& doc = bench.Document();
    doc.vectorMode = 0;
    doc.RootGroup()->constructionShown = 0;
    ASSERT_TRUE(doc.OnCmdMsg(ID_INPUT_LINE));
    EXPECT_EQ(doc.vectorMode, 1);
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t(ID_INPUT_LINE));
    ASSERT_FALSE(bench.Frame().viewUpdates.empty());
    EXPECT_EQ(bench.Frame().viewUpdates.back().hint, 0);
    ASSERT_TRUE(doc.OnCmdMsg(ID_INPUT_GUIDE_CROSS_SINGLE));
    EXPECT_EQ(doc.RootGroup()->constructionShown, 1);
    // A zoom rectangle chosen while one runs does not start again.
    ASSERT_TRUE(doc.OnCmdMsg(ID_ZOOM_RECT));
    VCKOperate* zoom = bench.Manager().TransientOperation();
    ASSERT_NE(zoom, nullptr);
    ASSERT_TRUE(doc.OnCmdMsg(ID_ZOOM_RECT));
    EXPECT_EQ(bench.Manager().TransientOperation(), zoom);
}

// Update rules of the selection items, by selection mode and what is
// selected; a rule that disables the main operation's item puts object
// selection in its place.
TEST(OperationManager, UpdateRulesOfSelectionItems)
{
    MadeTable made;
    OperationBench bench;
    COpCmdManager& manager = bench.Manager();
    manager.UseFactoryTable(made.rows);
    CFsDoc& doc = bench.Document();
    doc.vectorMode = 1;
    struct Case {
        uint32_t command;
        int selected, guides; // entities selected, of them guide lines
        bool enabled;
    };
    const Case cases[] = {
        {ID_EDIT_MOVE_2P, 0, 0, false},       {ID_EDIT_MOVE_2P, 1, 1, true},
        {ID_EDIT_COPY_HMIRROR, 1, 1, false},  {ID_EDIT_COPY_HMIRROR, 2, 1, true},
        {ID_EDIT_MOVE_2PMIRROR, 2, 2, false}, {ID_EDIT_ROTATE, 1, 0, true},
        {ID_SELECT_RECT, 1, 0, false},        {ID_SELECT_CROSS, 0, 0, false},
        {ID_INPUT_LINE, 0, 0, true},          {33743, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        doc.selection.indices.assign(size_t(c.selected), 0);
        doc.selection.constructionLines = c.guides;
        const auto update = manager.UpdateCommand(c.command);
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(update->enabled, c.enabled);
    }
    EXPECT_FALSE(manager.UpdateCommand(ID_FILE_SAVE).has_value());
    // Crossing selection needs an entity in the drawing.
    ASSERT_GE(doc.RootGroup()->AppendEntity(std::make_unique<CKRVLine>(), 0), 0);
    EXPECT_TRUE(manager.UpdateCommand(ID_SELECT_CROSS)->enabled);
    EXPECT_FALSE(manager.UpdateCommand(ID_SELECT_RECT)->enabled);

    // A move whose selection went away falls back to object selection.
    doc.selection.indices.assign(1, 0);
    doc.selection.constructionLines = 0;
    ASSERT_EQ(manager.CreateOperation(ID_EDIT_MOVE_2P, 0), 1);
    EXPECT_TRUE(manager.UpdateCommand(ID_EDIT_MOVE_2P)->checked);
    doc.selection.indices.clear();
    EXPECT_FALSE(manager.UpdateCommand(ID_EDIT_MOVE_2P)->enabled);
    EXPECT_EQ(manager.CurrentOperation(), uint32_t(ID_SELECT_OBJECT));
    doc.selection = CKSelection{};
}

// The right button: an operation that takes it opens no menu; one that
// declines it at step 0 opens the menu of the selection mode, headed by
// the last command when its string has a short name.
TEST(OperationManager, RightButtonOpensTheContextMenuOnlyWhenDeclined)
{
    struct Case {
        bool declines;
        int32_t vectorMode;
        int selected;
        uint32_t lastCommand;
        int32_t menu; // 0: none
        uint32_t repeat;
        std::u16string repeatText;
    };
    const Case cases[] = {
        {false, 1, 0, ID_MODIFY_AREA, 0, 0, u""},
        {true, 1, 0, ID_MODIFY_AREA, 104, ID_MODIFY_AREA, u"ベクタ化－図形"},
        {true, 1, 2, ID_EDIT_EDGE, 106, ID_EDIT_EDGE, u"エッジ編集"},
        {true, 0, 0, CMD_SELECT_ADD_MODE, 103, 0, u""}, // no short name
        {true, 0, 0, 0, 103, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        Lives lives;
        OperationBench bench;
        auto op = std::make_unique<CountedOperation>(lives);
        op->declinesRightClick = c.declines;
        ASSERT_EQ(bench.Install(std::move(op), ID_SELECT_OBJECT), 1);
        bench.Document().vectorMode = c.vectorMode;
        bench.Document().selection.indices.assign(size_t(c.selected), 0);
        bench.Frame().lastCommand = c.lastCommand;
        const BenchRow rows[] = {{.input = BenchInput::RightDown, .at = Px(30, 70)}};
        bench.Run(rows);
        const auto& menus = bench.Window().contextMenus;
        if (c.menu == 0) {
            EXPECT_TRUE(menus.empty());
        } else {
            ASSERT_EQ(menus.size(), 1u);
            EXPECT_EQ(menus[0].menu, c.menu);
            EXPECT_EQ(menus[0].repeat, c.repeat);
            EXPECT_EQ(menus[0].repeatText, c.repeatText);
            EXPECT_EQ(menus[0].client, (DcPoint{30, 70}));
        }
        bench.Document().selection = CKSelection{};
    }
}

// A transient operation that declines the right button at step 0 ends;
// the menu stays shut.
TEST(OperationManager, RightButtonEndsADecliningTransientOperation)
{
    Lives lives;
    OperationBench bench;
    ASSERT_EQ(bench.Install(std::make_unique<CountedOperation>(lives), ID_INPUT_LINE), 1);
    auto zoom = std::make_unique<CountedOperation>(lives);
    zoom->declinesRightClick = true;
    ASSERT_EQ(bench.Install(std::move(zoom), ID_ZOOM_RECT, true), 1);
    const BenchRow rows[] = {{.input = BenchInput::RightDown, .at = Px(30, 70)}};
    bench.Run(rows);
    EXPECT_EQ(bench.Manager().TransientOperation(), nullptr);
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t(ID_INPUT_LINE));
    EXPECT_TRUE(bench.Window().contextMenus.empty());
}

// Alt+Space through the view: the move and copy operations switch the
// ghost on and off once far enough into their input, the append inverts
// the switch, any other operation puts it off, step 0 leaves it.
TEST(OperationManager, AltSpaceSwitchByOperationAndStep)
{
    struct Case {
        uint32_t command;
        int steps;
        int32_t before, after;
    };
    const Case cases[] = {
        {ID_EDIT_COPY_2P, 2, 0, 0},   {ID_EDIT_COPY_2P, 3, 0, 1},   {ID_EDIT_MOVE_2P, 3, 1, 0},
        {ID_EDIT_MOVE_FREE, 1, 0, 0}, {ID_EDIT_COPY_FREE, 2, 0, 1}, {ID_EDIT_MOVE_NEW, 1, 0, 1},
        {ID_INPUT_DXF, 1, 0, 1},      {ID_INPUT_DXF, 1, 1, 0},      {ID_INPUT_LINE, 1, 1, 0},
        {ID_INPUT_LINE, 0, 1, 1},     {ID_EDIT_COPY_NEW, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " at " << c.steps);
        Lives lives;
        OperationBench bench;
        ASSERT_EQ(bench.Install(std::make_unique<CountedOperation>(lives), c.command), 1);
        std::vector<BenchRow> rows;
        for (int i = 0; i < c.steps; ++i)
            rows.push_back({.input = BenchInput::LeftDown, .at = Mm(10 + i, 10)});
        rows.push_back({.input = BenchInput::Key, .command = CMD_ALT_SPACE});
        AltSpaceSwitch = c.before;
        bench.Run(rows);
        EXPECT_EQ(bench.Manager().CurrentOperationStep(), c.steps);
        EXPECT_EQ(AltSpaceSwitch, c.after);
        AltSpaceSwitch = 0;
    }
}

// The selection mode switch: refused in the middle of most inputs, a
// restart for the append; to raster the rectangle selection is sent and the
// last command kept, to vector object selection comes in.
TEST(OperationManager, ToggleSelectModeByOperationAndMode)
{
    struct Case {
        uint32_t command;
        int steps;
        int32_t vectorBefore, vectorAfter;
        uint32_t current; // the operation afterwards
    };
    const Case cases[] = {
        {ID_INPUT_LINE, 1, 1, 1, ID_INPUT_LINE},
        {ID_INPUT_LINE, 0, 1, 0, ID_INPUT_LINE},
        {ID_INPUT_LINE, 0, 0, 1, ID_SELECT_OBJECT},
        {ID_INPUT_DXF, 2, 0, 1, ID_SELECT_OBJECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " at " << c.steps);
        MadeTable made;
        OperationBench bench;
        bench.Manager().UseFactoryTable(made.rows);
        CFsDoc& doc = bench.Document();
        ASSERT_EQ(bench.Manager().CreateOperation(c.command, 0), 1);
        std::vector<BenchRow> rows;
        for (int i = 0; i < c.steps; ++i)
            rows.push_back({.input = BenchInput::LeftDown, .at = Mm(10 + i, 10)});
        bench.Run(rows);
        doc.vectorMode = c.vectorBefore;
        doc.selectAndCut = 1;
        doc.drawableOnly = 1; // a speckle selection is open
        bench.Frame().lastCommand = ID_ZOOM_ALL;
        bench.Frame().sent.clear();
        ASSERT_TRUE(doc.OnCmdMsg(c.vectorBefore ? uint32_t(ID_SELECT_RSMODE) : 33486u));
        EXPECT_EQ(doc.vectorMode, c.vectorAfter);
        EXPECT_EQ(bench.Manager().CurrentOperation(), c.current);
        EXPECT_EQ(bench.Frame().lastCommand, uint32_t(ID_ZOOM_ALL));
        const bool toRaster = c.vectorBefore == 1 && c.vectorAfter == 0;
        EXPECT_EQ(bench.Frame().sent,
                  toRaster ? std::vector<uint32_t>{ID_SELECT_RECT} : std::vector<uint32_t>{});
        const bool toVector = c.vectorBefore == 0 && c.vectorAfter == 1;
        EXPECT_EQ(doc.selectAndCut, toVector ? 0 : 1);
        EXPECT_EQ(doc.drawableOnly, toVector ? 0 : 1);
    }
}

// The end-point move keeps a selection of lines alone and clears one that
// holds a polyline.
TEST(OperationManager, PointMoveKeepsOnlyASelectionOfLines)
{
    struct Case {
        std::vector<int32_t> selected; // 0, 1 lines, 2 a polyline
        size_t kept;
    };
    const Case cases[] = {{{0, 1}, 2}, {{0, 2}, 0}, {{2}, 0}, {{}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.size());
        MadeTable made;
        OperationBench bench;
        bench.Manager().UseFactoryTable(made.rows);
        CFsDoc& doc = bench.Document();
        doc.vectorMode = 1;
        CKRsVtGrp& root = *doc.RootGroup();
        ASSERT_GE(root.AppendEntity(std::make_unique<CKRVLine>(), 0), 0);
        ASSERT_GE(root.AppendEntity(std::make_unique<CKRVLine>(), 0), 0);
        ASSERT_GE(root.AppendEntity(std::make_unique<CKRVPolyLine>(), 0), 0);
        for (int32_t index : c.selected)
            ASSERT_EQ(doc.SelectEntity(index), 1);
        ASSERT_TRUE(doc.OnCmdMsg(ID_MODIFY_POINT_MOVE_ENT));
        EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t(ID_MODIFY_POINT_MOVE_ENT));
        EXPECT_EQ(doc.selection.indices.size(), c.kept);
    }
}

// The filter (speckle selection) in vector selection: one document at a
// time; turning it on ends the select-and-cut mode and checks the item.
TEST(OperationManager, FilterIsOnInOneDocumentAtATime)
{
    OperationBench bench;
    CFsDoc& doc = bench.Document();
    CFsDoc other;
    other.vectorMode = 1;
    other.drawableOnly = 1;
    bench.Frame().documents = {&doc, &other};
    doc.vectorMode = 1;
    doc.selectAndCut = 1;
    ASSERT_TRUE(doc.OnCmdMsg(ID_SELECT_SPECKLE));
    EXPECT_EQ(doc.drawableOnly, 1);
    EXPECT_EQ(other.drawableOnly, 0);
    EXPECT_EQ(doc.selectAndCut, 0);
    EXPECT_TRUE(bench.Manager().UpdateCommand(ID_SELECT_SPECKLE)->checked);
    // Chosen again it goes off; the other document stays off.
    ASSERT_TRUE(doc.OnCmdMsg(ID_SELECT_SPECKLE));
    EXPECT_EQ(doc.drawableOnly, 0);
    EXPECT_EQ(other.drawableOnly, 0);
    EXPECT_FALSE(bench.Manager().UpdateCommand(ID_SELECT_SPECKLE)->checked);
    // Raster selection without an image to filter leaves it off.
    doc.vectorMode = 0;
    ASSERT_TRUE(doc.OnCmdMsg(ID_SELECT_SPECKLE));
    EXPECT_EQ(doc.drawableOnly, 0);
    bench.Frame().documents.clear();
}

// The tracker starts once; chosen again while it runs, nothing happens.
TEST(OperationManager, TheTrackerStartsOnce)
{
    MadeTable made;
    OperationBench bench;
    bench.Manager().UseFactoryTable(made.rows);
    CFsDoc& doc = bench.Document();
    doc.vectorMode = 1;
    ASSERT_GE(doc.RootGroup()->AppendEntity(std::make_unique<CKRVLine>(), 0), 0);
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_TRUE(doc.OnCmdMsg(ID_EDIT_TRACKER));
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t(ID_EDIT_TRACKER));
    EXPECT_EQ(made.lives.made, 1);
    ASSERT_TRUE(doc.OnCmdMsg(ID_EDIT_TRACKER));
    EXPECT_EQ(made.lives.made, 1);
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t(ID_EDIT_TRACKER));
}

namespace {

// Counts the drawings of its band and notes the Shift messages.
class BandCounter : public VCKOperate {
public:
    int toggles = 0;
    struct Shift {
        uint32_t key;
        int down;
        CFsView* view;
    };
    std::vector<Shift> shifts;
    int ToggleFeedback() override
    {
        ++toggles;
        return VCKOperate::ToggleFeedback();
    }
    void OnShiftKey(uint32_t key, int down, CFsView* view) override
    {
        shifts.push_back({key, down, view});
    }
    void SetStep(int32_t step) { step_ = step; }
    void SetBusy(int32_t busy) { busy_ = busy; }
};

std::unique_ptr<CKRsVt> GripLine(tagDVT2D a, tagDVT2D b)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = a;
    line->end = b;
    return line;
}

void ExpectBox(const DBox& box, const DBox& expected)
{
    EXPECT_EQ(box.minX, expected.minX);
    EXPECT_EQ(box.minY, expected.minY);
    EXPECT_EQ(box.maxX, expected.maxX);
    EXPECT_EQ(box.maxY, expected.maxY);
}

} // namespace

// The main operation's band is erased while a transient operation runs and
// drawn again when that one ends.
TEST(OperationManager, TheMainBandGivesWayToATransientOperation)
{
    OperationBench bench;
    auto made = std::make_unique<BandCounter>();
    BandCounter* main = made.get();
    ASSERT_EQ(bench.Install(std::move(made), ID_INPUT_LINE), 1);
    const int before = main->toggles;
    ASSERT_EQ(bench.Install(std::make_unique<VCKOperate>(), ID_ZOOM_RECT, true), 1);
    EXPECT_EQ(main->toggles, before + 1);
    bench.Manager().EndTransientOperation();
    EXPECT_EQ(main->toggles, before + 2);
}

// Alt+Space in the append switches its band off and on around the switch,
// unless a handler of it is running.
TEST(OperationManager, AltSpaceRedrawsTheAppendsBandAroundTheSwitch)
{
    struct Case {
        uint32_t command;
        int32_t busy;
        int toggles;
        int32_t after;
    };
    const Case cases[] = {
        {ID_INPUT_DXF, 0, 2, 1},
        {ID_INPUT_DXF, 1, 0, 1},
        {ID_INPUT_LINE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " busy " << c.busy);
        OperationBench bench;
        auto made = std::make_unique<BandCounter>();
        BandCounter* op = made.get();
        ASSERT_EQ(bench.Install(std::move(made), c.command), 1);
        op->SetStep(1);
        op->SetBusy(c.busy);
        const int before = op->toggles;
        AltSpaceSwitch = 0;
        RecordingDC dc;
        bench.Manager().OnAltSpace(dc);
        EXPECT_EQ(op->toggles - before, c.toggles);
        EXPECT_EQ(AltSpaceSwitch, c.after);
        AltSpaceSwitch = 0;
    }
}

TEST(OperationManager, ShiftFromTheViewReachesTheCurrentOperation)
{
    OperationBench bench;
    auto made = std::make_unique<BandCounter>();
    BandCounter* op = made.get();
    ASSERT_EQ(bench.Install(std::move(made), ID_INPUT_LINE), 1);
    EXPECT_EQ(bench.View().OnShiftKey(MK_SHIFT, 1), 1);
    EXPECT_EQ(bench.View().OnShiftKey(MK_SHIFT, 0), 1);
    ASSERT_EQ(op->shifts.size(), 2u);
    EXPECT_EQ(op->shifts[0].key, 16u);
    EXPECT_EQ(op->shifts[0].down, 1);
    EXPECT_EQ(op->shifts[0].view, &bench.View());
    EXPECT_EQ(op->shifts[1].down, 0);
}

// The document's grip requests go to the current operation: a line from
// (10, 10) to (50, 10) has grips at x 10, 30 and 50, boxed 6 mm each way
// together with the sheet origin.
TEST(OperationManager, GripRequestsReachTheCurrentOperation)
{
    LayeredBench scene(std::make_unique<VCKOperate>());
    CFsDoc& doc = scene.Doc();
    COpCmdManager& manager = scene.bench->Manager();
    ASSERT_EQ(doc.SelectEntity(scene.Add(GripLine({10, 10}, {50, 10}))), 1);
    EXPECT_FALSE(manager.OperationGripBox().has_value());

    scene.Frame().viewUpdates.clear();
    manager.ShowSelectionGrips();
    EXPECT_EQ(doc.grips.size(), 3u);
    ASSERT_EQ(scene.Frame().viewUpdates.size(), 1u);
    EXPECT_EQ(scene.Frame().viewUpdates[0].hint, 0x10007);
    ASSERT_TRUE(scene.Frame().viewUpdates[0].box.has_value());
    ExpectBox(*scene.Frame().viewUpdates[0].box, {0, 0, 56, 16});
    ASSERT_TRUE(manager.OperationGripBox().has_value());
    ExpectBox(*manager.OperationGripBox(), {0, 0, 56, 16});

    manager.ClearOperationGrips();
    EXPECT_TRUE(doc.grips.empty());
    EXPECT_FALSE(manager.OperationGripBox().has_value());

    manager.RebuildOperationGrips();
    EXPECT_EQ(doc.grips.size(), 3u);
}

// Installing the object or crossing selection builds the grips and
// redraws the selection with them.
TEST(OperationManager, TheSelectionOperationsShowTheGripsWhenInstalled)
{
    struct Case {
        uint32_t command;
        int32_t dynamicDrag;
        size_t grips;
        std::optional<DBox> redrawn; // hint 1
    };
    const Case cases[] = {
        {ID_SELECT_OBJECT, 1, 3, DBox{0, 0, 56, 16}},
        {ID_SELECT_CROSS, 1, 3, DBox{0, 0, 56, 16}},
        {ID_SELECT_OBJECT, 0, 0, DBox{10, 10, 50, 10}},
        {ID_INPUT_LINE, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " grips on " << c.dynamicDrag);
        LayeredBench scene(std::make_unique<VCKOperate>());
        CFsDoc& doc = scene.Doc();
        ASSERT_EQ(doc.SelectEntity(scene.Add(GripLine({10, 10}, {50, 10}))), 1);
        Options().General.dynamicDrag = c.dynamicDrag;
        scene.Frame().viewUpdates.clear();
        ASSERT_EQ(scene.bench->Install(std::make_unique<VCKOperate>(), c.command), 1);
        EXPECT_EQ(doc.grips.size(), c.grips);
        std::optional<DBox> redrawn;
        for (const auto& update : scene.Frame().viewUpdates)
            if (update.hint == 1) {
                ASSERT_TRUE(update.box.has_value());
                redrawn = update.box;
            }
        ASSERT_EQ(redrawn.has_value(), c.redrawn.has_value());
        if (redrawn)
            ExpectBox(*redrawn, *c.redrawn);
    }
}

// The command bar's option command goes to the current operation with the
// id of the control used last, and only to it.
TEST(OperationManager, TheCommandBarsOptionReachesTheCurrentOperation)
{
    class OptionOperation : public VCKOperate {
    public:
        std::vector<int32_t> options;
        int OnOptionCommand(int32_t control) override
        {
            options.push_back(control);
            return 1;
        }
    };
    OperationBench bench;
    auto main = std::make_unique<OptionOperation>();
    OptionOperation& mainOp = *main;
    auto transient = std::make_unique<OptionOperation>();
    OptionOperation& transientOp = *transient;
    ASSERT_EQ(bench.Install(std::move(main), ID_INPUT_LINE), 1);
    bench.Frame().lastOption = 112;
    EXPECT_TRUE(bench.Document().OnCmdMsg(CMD_COMMAND_BAR_OPTION));
    EXPECT_EQ(mainOp.options, std::vector<int32_t>{112});
    ASSERT_EQ(bench.Install(std::move(transient), ID_ZOOM_RECT, true), 1);
    bench.Frame().lastOption = 103;
    EXPECT_TRUE(bench.Document().OnCmdMsg(CMD_COMMAND_BAR_OPTION));
    EXPECT_EQ(transientOp.options, std::vector<int32_t>{103});
    EXPECT_EQ(mainOp.options, std::vector<int32_t>{112});
}

// A view activated without an operation shows the command bar idle.
TEST(OperationManager, NoOperationRefreshesTheCommandBar)
{
    OperationBench bench;
    const int before = bench.Frame().commandBarRefreshes;
    bench.Manager().RefreshCommandBarForNoOperation();
    EXPECT_EQ(bench.Frame().commandBarRefreshes, before + 1);
}

// The alignment items: vector selection, no guide line and two top-level
// items; the command goes to the document, which aligns on the first.
TEST(OperationManager, AlignItemsAndTheirHandler)
{
    MadeTable made;
    OperationBench bench;
    COpCmdManager& manager = bench.Manager();
    manager.UseFactoryTable(made.rows);
    CFsDoc& doc = bench.Document();
    struct Case {
        int vector, selected, guides, heads, members;
        bool enabled;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 0, false}, {1, 2, 0, 0, 0, true},  {0, 2, 0, 0, 0, false},
        {1, 3, 1, 0, 0, false}, {1, 2, 0, 1, 1, false}, {1, 3, 0, 1, 1, true},
        {1, 4, 0, 2, 2, true},  {1, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " selected, " << c.heads << " heads");
        doc.vectorMode = c.vector;
        doc.selection.indices.assign(size_t(c.selected), 0);
        doc.selection.constructionLines = c.guides;
        doc.selection.groupHeads = c.heads;
        doc.selection.groupMembers = c.members;
        for (uint32_t command = ID_MODIFY_ALIGN_LEFT; command <= ID_MODIFY_ALIGN_BOTTOM;
             ++command) {
            const auto update = manager.UpdateCommand(command);
            ASSERT_TRUE(update.has_value());
            EXPECT_EQ(update->enabled, c.enabled) << command;
            EXPECT_FALSE(update->checked);
        }
    }
    doc.selection = CKSelection{};

    doc.vectorMode = 1;
    CKRsVtGrp& root = *doc.RootGroup();
    auto reference = std::make_unique<CKRVLine>();
    reference->start = {1, 1};
    reference->end = {3, 2};
    auto other = std::make_unique<CKRVLine>();
    other->start = {4, 3};
    other->end = {5, 5};
    ASSERT_GT(root.AppendEntity(std::move(reference), 1), 0);
    ASSERT_GT(root.AppendEntity(std::move(other), 1), 0);
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.SelectEntity(1), 1);
    ASSERT_TRUE(doc.OnCmdMsg(ID_MODIFY_ALIGN_RIGHT));
    const auto& moved = static_cast<const CKRVLine&>(*root.At(1));
    EXPECT_EQ(moved.start.x, 2);
    EXPECT_EQ(moved.end.x, 3);
    EXPECT_EQ(moved.start.y, 3);
    EXPECT_EQ(bench.Frame().lastCommand, uint32_t(ID_MODIFY_ALIGN_RIGHT));
    EXPECT_TRUE(doc.selection.indices.empty());
}
