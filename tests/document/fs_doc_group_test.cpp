// Group, ungroup, draw order, dimension explode and lines to free curves:
// the document after each command against what was built by hand, the
// update rules' edge cases, and undo and redo back to byte-identical saved
// documents.
#include "tests/document/undo_support.h"

#include "document/lines_to_spline.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/font_table.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "platform/ui.h"

#include <string>

namespace {

constexpr uint32_t kGroup = 33384, kUngroup = 33385, kLinesToSpline = 34026, kFront = 34030,
                   kBack = 34031, kExplode = 33394;

class FsDocGroup : public UndoTest {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;

    void SetUp() override
    {
        UndoTest::SetUp();
        previousUi = installUiServices(&messages);
        SetActiveDocument(doc.get());
        doc->vectorMode = 1;
        operations().operation = ID_SELECT_OBJECT;
        root().header.version = stamp::kCurrent; // the drawing order goes to the file
    }
    void TearDown() override
    {
        GlobalFontTable.entries.clear();
        SetActiveDocument(nullptr);
        installUiServices(previousUi);
        UndoTest::TearDown();
    }
    bool enabled(uint32_t command) { return doc->OnUpdateGroupCommand(command).enabled; }
    void selectAll(std::initializer_list<int32_t> indices)
    {
        for (int32_t i : indices)
            select(i);
    }
    uint32_t statusOf(int32_t i) { return root().At(i)->status; }
    // The saved file after the command, and undo, redo, undo, redo giving
    // back the saved files before and after it.
    void expectUndoRedo(const std::vector<uint8_t>& savedBefore)
    {
        const std::vector<uint8_t> after = SavedBytes();
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_TRUE(SavedBytes() == savedBefore) << "saved after undo";
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_TRUE(SavedBytes() == after) << "saved after redo";
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_TRUE(SavedBytes() == savedBefore) << "saved after undo again";
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_TRUE(SavedBytes() == after) << "saved after redo again";
    }
    // Two lines made one group by the command.
    void groupLines(int32_t a, int32_t b)
    {
        doc->ClearSelection(0);
        selectAll({a, b});
        doc->OnGroup();
    }
    // A document read back from the saved file.
    std::unique_ptr<CFsDoc> reopened()
    {
        const auto file = dir / "reopen.rvk";
        EXPECT_EQ(doc->WriteDocumentFile(file), 1);
        auto fresh = std::make_unique<CFsDoc>();
        EXPECT_EQ(fresh->ReadDocumentFile(file), 1);
        return fresh;
    }
    // The array places of the geometry list, in drawing order.
    static std::vector<int32_t> drawPlaces(const CKRsVtGrp& group)
    {
        std::vector<int32_t> places;
        for (const EntityId& id : group.drawOrder[2])
            for (int32_t i = 0; i < group.Count(); ++i)
                if (group.At(i)->id == id)
                    places.push_back(i);
        return places;
    }
    // "H" head, "M" member, "-" neither, per entity in array order, with
    // each entity's first point.
    static std::string structure(const CKRsVtGrp& group)
    {
        std::string s;
        for (int32_t i = 0; i < group.Count(); ++i) {
            const CKRsVt& e = *group.At(i);
            const uint32_t st = e.GetStatus();
            s += (st & kStatusGroupHead) ? "H" : (st & kStatusGroupMember) ? "M" : "-";
            if (e.GetType() == kTypeLine) {
                const auto& l = static_cast<const CKRVLine&>(e);
                s += std::to_string(int(l.start.x)) + "," + std::to_string(int(l.start.y));
            }
            s += " ";
        }
        return s;
    }
    CKRVDiml* addDimension()
    {
        auto d = std::make_unique<CKRVDiml>();
        d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
        d->m_dSpan = 1;
        d->m_dGap = 0.1;
        d->m_dOverrun = 0.2;
        d->m_nTerm1 = d->m_nTerm2 = 1;
        d->m_dTermSize1 = d->m_dTermSize2 = 0.3;
        d->m_dHeight = 0.3;
        tagDVT2D s[12] = {};
        s[0] = {1, 1};
        s[1] = {4, 1.5};
        s[2] = {1, 1};
        s[3] = {4, 1};
        s[5] = s[11] = {2.5, 2.2};
        d->SetDefiningPoints(&root(), s, 1);
        d->GetExtent(nullptr, &root());
        CKRVDiml* raw = d.get();
        EXPECT_GT(root().AppendEntity(std::move(d), 1), 0);
        return raw;
    }
};

} // namespace

// The rules of group and ungroup on the selection counts.
TEST_F(FsDocGroup, GroupAndUngroupRules)
{
    addLine(0, 0, 1, 1);  // 0
    addLine(1, 0, 2, 1);  // 1
    addLine(2, 0, 3, 1);  // 2
    addLine(3, 0, 4, 1);  // 3
    addCline(0, 2, 5, 2); // 4
    groupLines(0, 1);     // the group moves to the end: 2, 3, 4, H, M
    groupLines(0, 1);     // lines 2 and 3 too: cline, H, M, H, M
    ASSERT_EQ(structure(root()), "- H0,0 M1,0 H2,0 M3,0 ");
    addLine(5, 0, 6, 1); // 5
    addLine(6, 0, 7, 1); // 6
    const struct {
        const char* what;
        std::vector<int32_t> selected;
        uint32_t operation;
        int vectorMode;
        bool group, ungroup;
    } cases[] = {
        {"one entity", {5}, ID_SELECT_OBJECT, 1, false, false},
        {"two plain entities", {5, 6}, ID_SELECT_OBJECT, 1, true, false},
        {"two plain entities, crossing", {5, 6}, ID_SELECT_CROSS, 1, true, false},
        {"two plain entities, inside", {5, 6}, ID_SELECT_STR_RECT, 1, true, false},
        {"with a construction line", {0, 5, 6}, ID_SELECT_OBJECT, 1, false, false},
        {"exactly one group", {1, 2}, ID_SELECT_OBJECT, 1, false, true},
        {"two whole groups", {1, 2, 3, 4}, ID_SELECT_OBJECT, 1, true, true},
        {"a group and a plain entity", {1, 2, 5}, ID_SELECT_OBJECT, 1, true, false},
        {"no selection operation", {5, 6}, ID_EDIT_ROTATE, 1, false, false},
        {"no operation", {1, 2}, 0, 1, false, false},
        {"raster mode", {5, 6}, ID_SELECT_OBJECT, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc->vectorMode = 1;
        doc->ClearSelection(0);
        for (int32_t i : c.selected)
            select(i);
        operations().operation = c.operation;
        doc->vectorMode = c.vectorMode;
        EXPECT_EQ(enabled(kGroup), c.group);
        EXPECT_EQ(enabled(kUngroup), c.ungroup);
        EXPECT_FALSE(doc->OnUpdateGroupCommand(kGroup).checked);
    }
}

TEST_F(FsDocGroup, GroupMakesOneGroupUndoneAndRedone)
{
    addLine(0, 0, 1, 1);
    addLine(1, 1, 2, 3);
    addLine(4, 4, 5, 5);
    const std::vector<uint8_t> before = SavedBytes();
    selectAll({2, 0});
    doc->OnGroup();
    // The selected go to the end in array order, the first as the head.
    EXPECT_EQ(structure(root()), "-1,1 H0,0 M4,4 ");
    EXPECT_EQ(doc->selection.total, 0);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(frame.lastCommand, kGroup);
    EXPECT_NE(doc->IsModified(), 0);
    expectUndoRedo(before);
}

// Ungroup dissolves the group; its undo gives the group back, flags and
// all.
TEST_F(FsDocGroup, UngroupThenUndoGivesTheGroupBack)
{
    addLine(0, 0, 1, 1);
    addLine(1, 1, 2, 3);
    addLine(4, 4, 5, 5);
    groupLines(0, 1);
    ASSERT_EQ(structure(root()), "-4,4 H0,0 M1,1 ");
    const std::vector<uint8_t> before = SavedBytes();
    select(1); // a click on one takes its whole group
    selectAll({2});
    ASSERT_TRUE(enabled(kUngroup));
    doc->OnUngroup();
    EXPECT_EQ(structure(root()), "-4,4 -0,0 -1,1 ");
    EXPECT_EQ(doc->selection.total, 0);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(frame.lastCommand, kUngroup);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(structure(root()), "-4,4 H0,0 M1,1 ");
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(structure(root()), "-4,4 -0,0 -1,1 ");
    expectUndoRedo(before);
}

// Two groups grouped again are one group of all four lines; the document
// file keeps it whole, and ungroup and undo work on the drawing read back.
TEST_F(FsDocGroup, GroupOfGroupsSurvivesSaveAndReopen)
{
    addLine(0, 0, 1, 0);
    addLine(1, 0, 2, 0);
    addLine(2, 0, 3, 0);
    addLine(3, 0, 4, 0);
    groupLines(0, 1);
    groupLines(0, 1);
    ASSERT_EQ(structure(root()), "H0,0 M1,0 H2,0 M3,0 ");
    selectAll({0, 1, 2, 3}); // a click takes a whole group
    ASSERT_TRUE(enabled(kGroup));
    doc->OnGroup();
    const std::string grouped = "H0,0 M1,0 M2,0 M3,0 ";
    ASSERT_EQ(structure(root()), grouped);

    std::unique_ptr<CFsDoc> back = reopened();
    ASSERT_EQ(back->Root().Count(), 4);
    EXPECT_EQ(structure(back->Root()), grouped);
    // The file keeps no ids: records and the drawing order by place.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(entityRecord(*back->Root().At(i)), entityRecord(*root().At(i))) << i;
    EXPECT_EQ(drawPlaces(back->Root()), drawPlaces(root()));

    // The drawing read back: its group dissolves and comes back.
    CFsDoc& b = *back;
    b.vectorMode = 1;
    HeadlessDocumentOperations::Of(b).operation = ID_SELECT_OBJECT;
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(b.SelectEntity(i), 1);
    ASSERT_TRUE(b.OnUpdateGroupCommand(kUngroup).enabled);
    b.OnUngroup();
    EXPECT_EQ(structure(b.Root()), "-0,0 -1,0 -2,0 -3,0 ");
    ASSERT_EQ(b.UndoManager().Undo(), 1);
    EXPECT_EQ(structure(b.Root()), grouped);
}

// To the front and to the back: the draw order of the geometry list, the
// rule once there, and the order kept by the file.
TEST_F(FsDocGroup, FrontAndBackChangeTheDrawOrder)
{
    addLine(0, 0, 1, 1);
    addLine(1, 1, 2, 2);
    addLine(2, 2, 3, 3);
    const std::vector<EntityId> ids = root().drawOrder[2];
    ASSERT_EQ(ids.size(), 3u);
    const std::vector<uint8_t> before = SavedBytes();

    select(0);
    ASSERT_TRUE(enabled(kFront));
    ASSERT_FALSE(enabled(kBack)); // it is at the back already
    doc->OnBringToFront();
    EXPECT_EQ(root().drawOrder[2], (std::vector<EntityId>{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(doc->selection.total, 0);
    EXPECT_EQ(frame.lastCommand, kFront);
    EXPECT_NE(doc->IsModified(), 0);
    select(0);
    EXPECT_FALSE(enabled(kFront)) << "at the front of its list already";
    EXPECT_TRUE(enabled(kBack));
    doc->vectorMode = 0;
    EXPECT_FALSE(enabled(kBack));
    doc->vectorMode = 1;
    doc->ClearSelection(0);
    expectUndoRedo(before);
    EXPECT_EQ(drawPlaces(*reopened()->RootGroup()), drawPlaces(root()));

    const std::vector<uint8_t> front = SavedBytes();
    select(2);
    doc->OnSendToBack();
    EXPECT_EQ(root().drawOrder[2], (std::vector<EntityId>{ids[2], ids[1], ids[0]}));
    EXPECT_EQ(frame.lastCommand, kBack);
    EXPECT_EQ(drawPlaces(*reopened()->RootGroup()), drawPlaces(root()));
    expectUndoRedo(front);
}

// Lines and a dimension selected: only the dimension breaks up, the line
// stays as it was, deselected.
TEST_F(FsDocGroup, ExplodeTakesOnlyTheDimensions)
{
    addLine(0, 3, 5, 3);
    const EntityId lineId = root().At(0)->id;
    const std::string lineRecord = entityRecord(*root().At(0));
    addDimension();
    ASSERT_FALSE(enabled(kExplode));
    select(0);
    EXPECT_FALSE(enabled(kExplode)) << "a line only";
    select(1);
    ASSERT_TRUE(enabled(kExplode));
    doc->vectorMode = 0;
    EXPECT_FALSE(enabled(kExplode));
    doc->vectorMode = 1;
    const std::vector<uint8_t> before = SavedBytes();
    selectAll({0, 1});
    doc->OnExplodeDimensions();
    ASSERT_GT(root().Count(), 2);
    EXPECT_EQ(root().At(0)->id, lineId);
    EXPECT_EQ(entityRecord(*root().At(0)), lineRecord);
    for (int32_t i = 0; i < root().Count(); ++i) {
        EXPECT_EQ(root().At(i)->IsDimension(), 0) << i;
        EXPECT_EQ(root().At(i)->IsSelected(), 0) << i;
    }
    EXPECT_EQ(doc->selection.total, 0);
    EXPECT_EQ(frame.lastCommand, kExplode);
    EXPECT_EQ(operations().started.back(), uint32_t(CMD_SELECT));
    expectUndoRedo(before);
}

// Four lines A-B, B-C, C-D and X-Y, selected out of order and some turned
// round, give one curve through A, B, C, D; X-Y stays a selected line.
TEST_F(FsDocGroup, LinesToSplineJoinsChains)
{
    const tagDVT2D A{0.5, 0.5}, B{1.5, 0.5}, C{2.5, 1.5}, D{3.5, 1};
    addLine(C.x, C.y, B.x, B.y, 1); // 0: B-C turned round, on layer 1
    addLine(4, 3, 5, 3.5);          // 1: X-Y
    addLine(C.x, C.y, D.x, D.y);    // 2: C-D
    addLine(B.x, B.y, A.x, A.y);    // 3: A-B turned round
    static_cast<CKRVLine*>(root().At(0))->lineType = 2;
    static_cast<CKRVLine*>(root().At(0))->widthClass = 3;
    const EntityId xy = root().At(1)->id;
    select(0);
    EXPECT_FALSE(enabled(kLinesToSpline)) << "one line";
    selectAll({2, 1, 3});
    ASSERT_TRUE(enabled(kLinesToSpline));
    const std::vector<uint8_t> before = SavedBytes();
    selectAll({0, 2, 1, 3});
    doc->OnLinesToSpline();

    ASSERT_EQ(root().Count(), 2);
    EXPECT_EQ(root().At(0)->id, xy);
    EXPECT_EQ(root().At(0)->IsSelected(), 1);
    EXPECT_EQ(doc->selection.total, 1);
    ASSERT_EQ(root().At(1)->GetType(), kTypeNurbs);
    const auto& curve = static_cast<const CKRVNurbs&>(*root().At(1));
    EXPECT_EQ(curve.IsSelected(), 0);
    int32_t n = 0;
    const tagDVT2D* fit = curve.GetControlPoints(n);
    ASSERT_EQ(n, 4);
    // The chain began with B-C and grew at its head from B: its points run
    // D, C, B, A or the other way.
    const tagDVT2D expected[] = {A, B, C, D};
    const bool forward = fit[0].x == A.x;
    for (int32_t i = 0; i < 4; ++i) {
        const tagDVT2D& e = expected[forward ? i : 3 - i];
        EXPECT_EQ(fit[i].x, e.x) << i;
        EXPECT_EQ(fit[i].y, e.y) << i;
    }
    EXPECT_EQ(curve.IsClosed(), 0);
    // The attributes of the starting line B-C.
    EXPECT_EQ(curve.layer, 1);
    EXPECT_EQ(curve.pen, doc->Layer(1).colorIndex);
    EXPECT_EQ(curve.lineType, 2);
    EXPECT_EQ(curve.widthClass, 3);
    // The curve takes the starting line's place in the drawing order.
    EXPECT_EQ(root().drawOrder[2], (std::vector<EntityId>{curve.id, xy}));
    EXPECT_EQ(frame.lastCommand, kLinesToSpline);
    doc->ClearSelection(0);
    expectUndoRedo(before);
}

TEST_F(FsDocGroup, LinesToSplineClosesASquare)
{
    addLine(1, 1, 2, 1);
    addLine(1, 2, 2, 2);
    addLine(2, 1, 2, 2);
    addLine(1, 1, 1, 2);
    selectAll({0, 1, 2, 3});
    SplineConversion conversion{*doc, {}, {}};
    ASSERT_EQ(ConvertPolylinesToSplines(conversion), 1);
    ASSERT_EQ(root().Count(), 1);
    const auto& curve = static_cast<const CKRVNurbs&>(*root().At(0));
    EXPECT_NE(curve.IsClosed(), 0);
    int32_t n = 0;
    const tagDVT2D* fit = curve.GetControlPoints(n);
    ASSERT_GE(n, 4);
    // (1,1) (2,1) (2,2) (1,2) round, from the chain's head.
    const std::vector<std::pair<double, double>> corners = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    std::vector<std::pair<double, double>> got;
    for (int32_t i = 0; i < 4; ++i)
        got.emplace_back(fit[i].x, fit[i].y);
    std::vector<std::pair<double, double>> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::pair<double, double>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    // Neighbours on the curve are neighbours on the square.
    for (int32_t i = 0; i < 4; ++i) {
        const auto& p = got[size_t(i)];
        const auto& q = got[size_t((i + 1) % 4)];
        EXPECT_EQ(std::abs(p.first - q.first) + std::abs(p.second - q.second), 1) << i;
    }
    EXPECT_TRUE(conversion.chains.empty());
}

// Lines that touch nothing make no chain: nothing is converted, no record
// is opened, and the selection is cleared.
TEST_F(FsDocGroup, LinesToSplineWithoutChainChangesNothing)
{
    addLine(0, 0, 1, 0);
    addLine(2, 2, 3, 3);
    selectAll({0, 1});
    const int32_t records = undo().RecordCount();
    SplineConversion conversion{*doc, {}, {}};
    ASSERT_EQ(ConvertPolylinesToSplines(conversion), 1);
    EXPECT_EQ(root().Count(), 2);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(doc->selection.total, 0);
    EXPECT_EQ(undo().RecordCount(), records);
    doc->ClearSelection(0);
    select(0);
    SplineConversion single{*doc, {}, {}};
    EXPECT_EQ(ConvertPolylinesToSplines(single), 0);
}

// Only lines chain: a circle and a polyline selected with them are read
// as what they are, left as they were and stay selected, like the line
// that joins no chain.
TEST_F(FsDocGroup, LinesToSplineLeavesOtherKindsSelected)
{
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {2, 2}; // on the chain's end, as a line's end would be
    circle->radius = 1;
    ASSERT_GT(root().AppendEntity(std::move(circle), 1), 0);
    addLine(2, 2, 3, 2);
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->vertices = {{3, 2}, {4, 3}};
    ASSERT_GT(root().AppendEntity(std::move(poly), 1), 0);
    addLine(3, 2, 4, 3);
    addLine(7, 7, 8, 8); // alone
    std::vector<std::vector<uint8_t>> kept;
    for (int32_t i : {0, 2, 4}) {
        MemoryStream s;
        ASSERT_EQ(root().At(i)->Write(s, stamp::kCurrent), 1);
        kept.push_back(s.data());
    }
    const std::vector<EntityId> ids = {root().At(0)->id, root().At(2)->id, root().At(4)->id};
    selectAll({0, 1, 2, 3, 4});
    SplineConversion conversion{*doc, {}, {}};
    ASSERT_EQ(ConvertPolylinesToSplines(conversion), 1);

    ASSERT_EQ(root().Count(), 4);
    EXPECT_EQ(root().At(3)->GetType(), kTypeNurbs);
    EXPECT_EQ(root().At(3)->IsSelected(), 0);
    for (size_t k = 0; k < ids.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(root().At(int32_t(k))->id, ids[k]);
        EXPECT_EQ(root().At(int32_t(k))->IsSelected(), 1);
        root().At(int32_t(k))->AndStatus(~kStatusSelected);
        MemoryStream s;
        ASSERT_EQ(root().At(int32_t(k))->Write(s, stamp::kCurrent), 1);
        EXPECT_TRUE(s.data() == kept[k]);
    }
    EXPECT_EQ(doc->selection.total, 3);
}
