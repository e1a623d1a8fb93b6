// The object panel over a real document (command 33390): its update rule,
// the document's display conversions, one undo record that takes the
// drawing back byte for byte, and the redo steps that OK without a
// change keeps.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/prop_sheet.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"
#include "tests/operations/saved_bytes.h"

namespace {

// The program's own operation makers, as the manager starts with.
class PropSheetCommandTest : public OperationScene {
protected:
    PropSheetCommandTest() : OperationScene(FactoryTable())
    {
        previousHost = installDialogHost(&host);
        StampVersionAndLayerIds();
    }
    ~PropSheetCommandTest() override { (void)installDialogHost(previousHost); }

    COpCmdManager& Manager() { return Bench().Manager(); }
    std::vector<uint8_t> Saved() { return SavedDocumentBytes(Doc(), scratch / "state.rvk"); }
    // Runs command 33390 with `answer`.
    void Property(ScriptedDialogHost::Answer answer)
    {
        host.Queue(DialogKind::PropSheet, std::move(answer));
        ASSERT_TRUE(Manager().OnManagerCommand(ID_EDIT_PROPERTY));
    }

    ScriptedDialogHost host;
    DialogHost* previousHost = nullptr;
};

} // namespace

TEST_F(PropSheetCommandTest, TheCommandNeedsASelection)
{
    const int32_t line = AddLine({10, 10}, {50, 10});
    EXPECT_FALSE(Manager().OnManagerUpdate(ID_EDIT_PROPERTY)->enabled);
    ASSERT_EQ(Doc().SelectEntity(line), 1);
    EXPECT_TRUE(Manager().OnManagerUpdate(ID_EDIT_PROPERTY)->enabled);
    Property({{}, kIdCancel});
    EXPECT_EQ(host.ShownCount(DialogKind::PropSheet), 1u);
    EXPECT_EQ(scene.Frame().lastCommand, uint32_t{ID_EDIT_PROPERTY});
}

// At scale 1:100 in millimetres a point 10 mm from the page's left edge
// shows as 1000 and 30 mm up from its bottom (100 mm high) as 3000; 500
// typed puts it 5 mm from the edge.
TEST_F(PropSheetCommandTest, TheDocumentShowsPointsAtItsScaleFromThePageBottom)
{
    Doc().scaleNumerator = 1;
    Doc().scaleDenominator = 100;
    const int32_t index = AddLine({10, 70}, {40, 20});
    ASSERT_EQ(Doc().SelectEntity(index), 1);
    Property({{{"line.startX", 500.0}}});
    const auto shown = host.Loaded(DialogKind::PropSheet).at(0);
    EXPECT_EQ(std::get<std::u16string>(shown.at("line.startX")), u"1000");
    EXPECT_EQ(std::get<std::u16string>(shown.at("line.startY")), u"3000");
    EXPECT_EQ(std::get<std::u16string>(shown.at("line.endX")), u"4000");
    EXPECT_EQ(std::get<std::u16string>(shown.at("line.endY")), u"8000");
    const auto* line = dynamic_cast<const CKRVLine*>(Doc().RootGroup()->At(index));
    EXPECT_DOUBLE_EQ(line->start.x, 5.0);
    EXPECT_EQ(line->start.y, 70.0);
    EXPECT_EQ(line->end, (tagDVT2D{40, 20}));
}

// Radius and layer of two circles change in one step; undo gives the
// drawing back byte for byte and redo the change.
TEST_F(PropSheetCommandTest, ChangesAreOneStepUndoneByteForByte)
{
    const int32_t a = AddCircle({30, 30}, 5);
    const int32_t b = AddCircle({80, 40}, 7);
    const std::vector<uint8_t> before = Saved();
    ASSERT_EQ(Doc().SelectEntity(b), 1);
    ASSERT_EQ(Doc().SelectEntity(a), 1);
    const int32_t records = Doc().UndoManager().RecordCount();
    Property({{{"circ.radius", 12.0}, {"attr.layer", 2.0}}});
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
    for (const int32_t i : {a, b}) {
        const auto* circle = dynamic_cast<const CKRVCircle*>(Doc().RootGroup()->At(i));
        EXPECT_EQ(circle->radius, 12.0);
        EXPECT_EQ(circle->layer, 2);
        EXPECT_EQ(circle->pen, Doc().LayerColor(2));
        EXPECT_FALSE(circle->IsSelected());
    }
    ExpectUndoRedoBytes(Doc(), scratch / "state.rvk", before);
}

// A step taken back stays ready to redo after the sheet is closed with OK
// and nothing changed.
TEST_F(PropSheetCommandTest, OkWithoutAChangeKeepsTheRedoStep)
{
    const int32_t index = AddCircle({30, 30}, 5);
    ASSERT_EQ(Doc().SelectEntity(index), 1);
    Property({{{"circ.radius", 12.0}}});
    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    const int32_t records = Doc().UndoManager().RecordCount();
    ASSERT_EQ(Doc().SelectEntity(index), 1);
    Property({{}});
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
    EXPECT_EQ(Doc().UndoManager().Redo(), 1);
    const auto* circle = dynamic_cast<const CKRVCircle*>(Doc().RootGroup()->At(index));
    EXPECT_EQ(circle->radius, 12.0);
}

// Each curve page's change is one step: undo gives the drawing back byte
// for byte, redo the change.
TEST_F(PropSheetCommandTest, CurveChangesAreOneStepUndoneByteForByte)
{
    struct Case {
        const char* name;
        int kind; // 2 arc, 8 elliptic arc, 6 polyline, 10 spline
        ScriptedDialogHost::Answer::Fields typed;
    };
    const Case cases[] = {
        {"arc radius and end", 2, {{"arc.radius", 12.0}, {"arc.end", 200.0}}},
        {"elliptic arc rotation", 8, {{"earc.rotation", 75.0}}},
        {"polyline point and state", 6, {{"poly.point2.x", u"35"}, {"poly.closed", 1.0}}},
        {"spline point", 10, {{"nurb.point3.y", u"60"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t count = Doc().RootGroup()->Count();
        std::unique_ptr<CKRsVt> entity;
        if (c.kind == 2) {
            auto arc = std::make_unique<CKRVArc>();
            arc->centre = {30, 30};
            arc->radius = 5;
            arc->start = {35, 30};
            arc->end = {30, 25};
            entity = std::move(arc);
        } else if (c.kind == 8) {
            auto arc = std::make_unique<CKRVEarc>();
            arc->centre = {50, 40};
            arc->a = 12;
            arc->b = 6;
            arc->start = {62, 40};
            arc->end = {50, 34};
            entity = std::move(arc);
        } else {
            auto polyline = std::make_unique<CKRVPolyLine>();
            polyline->vertices = {{10, 10}, {20, 30}, {40, 15}, {60, 35}};
            if (c.kind == 6) {
                entity = std::move(polyline);
            } else {
                auto spline = std::make_unique<CKRVNurbs>();
                ASSERT_GT(spline->SetFromPolyLine(*polyline), 0);
                entity = std::move(spline);
            }
        }
        const int32_t index = scene.Add(std::move(entity));
        ASSERT_EQ(index, count);
        const std::vector<uint8_t> before = Saved();
        const int32_t records = Doc().UndoManager().RecordCount();
        ASSERT_EQ(Doc().SelectEntity(index), 1);
        Property({c.typed});
        EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
        EXPECT_NE(Saved(), before);
        ExpectUndoRedoBytes(Doc(), scratch / "state.rvk", before);
    }
}

// A pattern chosen for two fills on the fill page: one step over both, the
// first with two boundaries; undo gives the drawing back byte for byte.
TEST_F(PropSheetCommandTest, AFillPatternChangeIsOneStepUndoneByteForByte)
{
    ResetOptionValues(); // the cylinder starts at angle 0, spacing 1.6
    const auto fill = [](int32_t pattern, std::vector<double> params, int boundaries) {
        auto made = std::make_unique<CKRVFill>();
        for (int i = 0; i < boundaries; ++i) {
            auto region = std::make_unique<CKRVFillSub>();
            region->patternType = pattern;
            region->params = params;
            const double x = 20.0 + 15 * i;
            region->vertices = {{x, 20}, {x + 10, 20}, {x + 10, 30}, {x, 30}};
            made->boundaries.push_back(std::move(region));
        }
        return made;
    };
    const int32_t a = scene.Add(fill(1, {30, 2}, 2));
    const int32_t b = scene.Add(fill(2, {10, 100, 3, 4}, 1));
    const std::vector<uint8_t> before = Saved();
    ASSERT_EQ(Doc().SelectEntity(a), 1);
    ASSERT_EQ(Doc().SelectEntity(b), 1);
    const int32_t records = Doc().UndoManager().RecordCount();
    Property({{{"fill.pattern", 10.0}, {"fill.value3", 1.5}}});
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
    for (const int32_t i : {a, b}) {
        const auto* changed = dynamic_cast<const CKRVFill*>(Doc().RootGroup()->At(i));
        ASSERT_NE(changed, nullptr);
        for (const auto& region : changed->boundaries) {
            EXPECT_EQ(region->patternType, 10);
            EXPECT_EQ(region->params, (std::vector<double>{0, 1.6, 1.5}));
        }
    }
    ExpectUndoRedoBytes(Doc(), scratch / "state.rvk", before);
}
