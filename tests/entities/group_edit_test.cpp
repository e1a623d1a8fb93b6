// Editing the selection of a group: cut, copy and paste with their
// placement on the target page, the drawing-order commands, picking, the
// combined transform, the array copy and the polyline conversion. Every
// expected coordinate and order below is worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/mparam.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/vector_document.h"
#include "geometry/pick_tolerance.h"
#include "support/entity_fixtures.h"
#include "support/layered_document.h"
#include "tests/entities/entity_shapes.h"

namespace {

std::unique_ptr<CKRVText> Text(double x, double y)
{
    auto t = std::make_unique<CKRVText>();
    t->insert = {x, y};
    t->text = u"A";
    return t;
}

// With open at 0 the last vertex is joined back to the first, so a triangle has three sides; with
// 1 it has two. ConvertPolylines below depends on this.
std::unique_ptr<CKRVPolyLine> Poly(std::vector<tagDVT2D> vertices, int32_t open)
{
    auto p = std::make_unique<CKRVPolyLine>();
    p->vertices = std::move(vertices);
    p->open = open;
    return p;
}

// Sets the status bit on the entity and also reports its array index to the selection. Cut and
// paste are handed the selection, while calls without such an argument, such as
// MoveSelectedInDrawOrder, are tested with the bit alone. An entity that is not in the group
// changes nothing.
void Select(CKRsVtGrp& g, CKSelection& sel, const CKRsVt* e)
{
    for (int32_t i = 0; i < g.Count(); ++i) {
        if (g.At(i) == e) {
            g.At(i)->OrStatus(kStatusSelected);
            sel.UpdateEntity(*g.At(i), static_cast<uint32_t>(i), 0);
        }
    }
}

// The entities in array order, which is independent of the drawing order: SetDrawOrder rearranges
// the id lists and not the array.
std::vector<const CKRsVt*> ArrayOf(const CKRsVtGrp& g)
{
    std::vector<const CKRsVt*> out;
    for (int32_t i = 0; i < g.Count(); ++i)
        out.push_back(g.At(i));
    return out;
}

// The entities a draw-order list names, in list order.
std::vector<const CKRsVt*> ListOf(const CKRsVtGrp& g, int list)
{
    // An id that no entity bears comes out as a null pointer, so a list with ids left over from
    // removed entities fails a comparison instead of passing unseen.
    std::vector<const CKRsVt*> out;
    for (const EntityId& id : g.drawOrder[list])
        out.push_back(g.FindById(id));
    return out;
}

// Everything an unchanged group must keep: each entity's fields, status,
// id and drawn flag, the lists, counts and extent.
std::string Snapshot(const CKRsVtGrp& g)
{
    // Taken before and after an operation and compared as text. Since the array and the id lists
    // are written in order, a mere swap of two entities or ids shows up as a difference.
    std::string s = "count " + std::to_string(g.Count()) + " clines " +
                    std::to_string(g.constructionCount) + "\n";
    for (int32_t i = 0; i < g.Count(); ++i)
        s += Describe(*g.At(i)) + " id " + toString(g.At(i)->id) + " drawn " +
             std::to_string(g.At(i)->drawn) + "\n";
    for (const auto& list : g.drawOrder) {
        s += "order";
        for (const EntityId& id : list)
            s += " " + toString(id);
        s += "\n";
    }
    return s;
}

// The paste group is one object shared by the whole program. It is reset before and after a test,
// or entities cut in one test would be pasted in the next.
class GroupEdit : public ::testing::Test {
protected:
    void SetUp() override { ResetVectorPasteGroup(); }
    void TearDown() override { ResetVectorPasteGroup(); }
    CKRsVtGrp g;
    CKSelection sel;
};

// Page width and height in millimetres, in the order that sourcePage and the target page use.
const int32_t kA4[2] = {297, 210};

} // namespace

TEST_F(GroupEdit, PasteGroupIsMadeOnFirstUseAndResetEmpty)
{
    CKRsVtGrp& paste = VectorPasteGroup();
    EXPECT_EQ(&paste, &VectorPasteGroup());
    ASSERT_GT(paste.AppendEntity(Line(0, 0, 1, 1), 1), 0);
    paste.sourcePage[0] = 5;
    ResetVectorPasteGroup();
    // Fetched again after the reset instead of reading through the earlier reference. The entity,
    // its place in the draw-order list and the source page set above must be gone together.
    CKRsVtGrp& fresh = VectorPasteGroup();
    EXPECT_EQ(fresh.Count(), 0);
    EXPECT_TRUE(fresh.drawOrder[2].empty());
    EXPECT_EQ(fresh.sourcePage[0], 0);
}

TEST_F(GroupEdit, CutMovesTheSelectionInDrawingOrderAndPasteBringsItBack)
{
    // The kinds go to different draw-order lists: the fill to list 0, construction lines to 1,
    // other geometry to 2 and texts to 3. The array here is fill, A, B, K, C, T.
    CKRVFill* fill = AppendTo(g, std::make_unique<CKRVFill>());
    CKRVLine* a = AppendTo(g, Line(0, 0, 10, 0));
    CKRVLine* b = AppendTo(g, Line(0, 10, 10, 10));
    CKRVCline* k = AppendTo(g, Cline(0, 0, 0, 50));
    CKRVLine* c = AppendTo(g, Line(20, 10, 30, 40));
    CKRVText* t = AppendTo(g, Text(5, 5));
    // Drawing order of the geometry: C under A under B.
    std::vector<EntityId> cFirst = {c->id};
    // A last argument of 0 puts the ids before the anchor, so list 2 goes from A, B, C to C, A, B.
    ASSERT_EQ(g.SetDrawOrder(2, a->id, cFirst, 0), 1);
    ASSERT_EQ(ListOf(g, 2), (std::vector<const CKRsVt*>{c, a, b}));

    // Selected in an order unlike both the array and the lists, so the result below can come only
    // from the drawing order.
    for (const CKRsVt* e : std::vector<const CKRsVt*>{t, b, fill, c})
        Select(g, sel, e);
    // The cut gives the moved objects new ids, while the group's lists go on naming the old ones.
    // Both are needed further down, so they are saved first.
    const EntityId oldB = b->id;
    const EntityId oldC = c->id;
    const int32_t page[2] = {420, 297};
    EXPECT_EQ(g.CopySelectedToBuffer(page, sel), 1);

    // The same objects, lists 0, 1, 2, 3 in turn, each list in its order.
    const CKRsVtGrp& paste = VectorPasteGroup();
    // The pointers themselves are compared: the cut hands the objects over to the paste group and
    // makes no copies. They stay valid, so b and c can still be read through them.
    ASSERT_EQ(ArrayOf(paste), (std::vector<const CKRsVt*>{fill, c, b, t}));
    EXPECT_EQ(ListOf(paste, 0), (std::vector<const CKRsVt*>{fill}));
    EXPECT_EQ(ListOf(paste, 2), (std::vector<const CKRsVt*>{c, b}));
    EXPECT_EQ(ListOf(paste, 3), (std::vector<const CKRsVt*>{t}));
    EXPECT_NE(b->id, oldB);
    EXPECT_NE(c->id, oldC);
    EXPECT_EQ(paste.sourcePage[0], 420);
    EXPECT_EQ(paste.sourcePage[1], 297);
    // The extent holds the lines C and B: x 0…30, y 10…40.
    EXPECT_LE(paste.extent.minX, 0);
    // Bounds instead of exact values: the extent must hold the two lines, and the test lets it be
    // larger.
    EXPECT_GE(paste.extent.maxX, 30);
    EXPECT_GE(paste.extent.maxY, 40);

    // What stays keeps its order; the old ids are the caller's to remove.
    EXPECT_EQ(ArrayOf(g), (std::vector<const CKRsVt*>{a, k}));
    EXPECT_EQ(g.constructionCount, 1);
    EXPECT_TRUE(sel.indices.empty());
    EXPECT_EQ(sel.total, 0);
    EXPECT_EQ(g.drawOrder[2], (std::vector<EntityId>{oldC, a->id, oldB}));
    // The cut leaves the old ids in the lists, so the test takes them out as a caller has to.
    // Otherwise ListOf would give null entries for them after the pastes below.
    g.drawOrder[2] = {a->id};
    g.drawOrder[0].clear();
    g.drawOrder[3].clear();

    // Pasted as they were (no target page), twice: clones in the paste
    // group's order, selected, each new one last of its list.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(g.PasteFromBuffer(nullptr, sel, 5), 1);
        // A and K are left, so the first round fills array places 2 to 5 and the second 6 to 9.
        const int32_t base = 2 + 4 * round;
        ASSERT_EQ(g.Count(), base + 4);
        // The selection names the new clones and nothing from an earlier round, so a following
        // command works on what was just pasted.
        EXPECT_EQ(sel.indices, (std::vector<uint32_t>{uint32_t(base), uint32_t(base + 1),
                                                      uint32_t(base + 2), uint32_t(base + 3)}));
        EXPECT_EQ(g.At(base)->GetType(), kTypeFill);
        EXPECT_EQ(Describe(*g.At(base + 1)), Describe(*c));
        EXPECT_EQ(Describe(*g.At(base + 2)), Describe(*b));
        EXPECT_EQ(Describe(*g.At(base + 3)), Describe(*t));
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(g.At(base + i)->IsSelected());
            EXPECT_NE(g.At(base + i), paste.At(i));
        }
    }
    // In a round the clones come as fill, C, B, text. The geometry therefore sits at 3 and 4, then
    // 7 and 8, and follows A, which was in the list already.
    EXPECT_EQ(ListOf(g, 2), (std::vector<const CKRsVt*>{a, g.At(3), g.At(4), g.At(7), g.At(8)}));
    EXPECT_EQ(ListOf(g, 0), (std::vector<const CKRsVt*>{g.At(2), g.At(6)}));
    EXPECT_EQ(ListOf(g, 3), (std::vector<const CKRsVt*>{g.At(5), g.At(9)}));
    EXPECT_EQ(paste.Count(), 4); // pasting only clones
}

TEST_F(GroupEdit, PasteAtGivesLayerAndPenAndShiftsOnTheSamePage)
{
    CKRVLine* a = AppendTo(g, Line(10, 20, 100, 80));
    a->layer = 1;
    a->pen = 2;
    Select(g, sel, a);
    ASSERT_EQ(g.CopySelectedToBuffer(kA4, sel), 1);

    // Same page twice with m = 5: both land (+5, +5) from where the line
    // was, since placement comes from the paste group.
    for (int round = 0; round < 2; ++round) {
        // The arguments after the selection are the shift, the layer and the pen. The line came
        // with layer 1 and pen 2, and the clone must have 7 and 3 instead.
        ASSERT_EQ(g.PasteAt(kA4, sel, 5, 7, 3), 1);
        // The new entity is appended at the end of the array, so the last index finds the clone of
        // this round.
        auto* l = static_cast<CKRVLine*>(g.At(g.Count() - 1));
        EXPECT_EQ(l->start, (tagDVT2D{15, 25}));
        EXPECT_EQ(l->end, (tagDVT2D{105, 85}));
        EXPECT_EQ(l->layer, 7);
        EXPECT_EQ(l->pen, 3);
        EXPECT_EQ(sel.indices, (std::vector<uint32_t>{uint32_t(g.Count() - 1)}));
    }
}

TEST_F(GroupEdit, PasteOntoASmallerPageShrinksFromTheOrigin)
{
    // 400 × 300 mm at (10, 10)–(410, 310) into 297 × 210: corner to the
    // origin, then min(297/400, 210/300) = 0.7.
    Select(g, sel, AppendTo(g, Line(10, 10, 410, 310)));
    // The source page has to differ from the target here. With equal pages the placement is a
    // small shift without scaling, even when the drawing does not fit.
    const int32_t a3[2] = {420, 297};
    ASSERT_EQ(g.CopySelectedToBuffer(a3, sel), 1);
    // Pasting into a second group shows that the paste group does not depend on the group the
    // entities were cut from.
    CKRsVtGrp other;
    ASSERT_EQ(other.PasteFromBuffer(kA4, sel, 5), 1);
    ASSERT_EQ(other.Count(), 1);
    auto* l = static_cast<CKRVLine*>(other.At(0));
    EXPECT_NEAR(l->start.x, 0, 1e-12);
    EXPECT_NEAR(l->start.y, 0, 1e-12);
    // The line is 400 by 300 once its corner is at the origin, and 0.7 of that is 280 by 210,
    // which fills the page height exactly.
    EXPECT_NEAR(l->end.x, 280, 1e-9);
    EXPECT_NEAR(l->end.y, 210, 1e-9);
}

// Rules for a page of another size: a drawing that lies within it stays put. One that lies outside
// but would fit is centred on both axes: x from 250 to 350 has its middle at 300 and goes to
// 148.5, a shift of −151.5, and y is centred too although it was in range. One too large on either
// axis has its lower corner brought to the origin and is then scaled by the smaller ratio: 990 ×
// 300 on 297 × 210 gives min(0.3, 0.7) = 0.3.
TEST(PastePlacement, TableWorkedOutByHand)
{
    // hasTarget false stands for a null target page. The shift and the factor have a meaning only
    // when translate or scale is set.
    struct Case {
        const char* what;
        bool hasTarget;
        int32_t target[2];
        int32_t source[2];
        DBox extent;
        bool translate;
        double dx, dy;
        bool scale;
        double factor;
    };
    // With equal page sizes the axes are decided separately: shift by +5 if the far edge stays on
    // the page, else by −5 if the near edge does, else by 0. An edge at 292 may go to exactly 297.
    // One at 295 would reach 300, so it goes back, unless the near edge is at 3, where −5 would
    // leave the page.
    const Case cases[] = {
        {"no target page", false, {0, 0}, {297, 210}, {10, 20, 900, 800}, false, 0, 0, false, 1},
        {"same page, room both ways",
         true,
         {297, 210},
         {297, 210},
         {10, 20, 100, 80},
         true,
         5,
         5,
         false,
         1},
        {"same page, room only back",
         true,
         {297, 210},
         {297, 210},
         {200, 150, 295, 208},
         true,
         -5,
         -5,
         false,
         1},
        {"same page, no room",
         true,
         {297, 210},
         {297, 210},
         {3, 2, 295, 208},
         true,
         0,
         0,
         false,
         1},
        {"same page, back in x, on in y",
         true,
         {297, 210},
         {297, 210},
         {100, 10, 294, 50},
         true,
         -5,
         5,
         false,
         1},
        {"same page, exactly room",
         true,
         {297, 210},
         {297, 210},
         {0, 0, 292, 205},
         true,
         5,
         5,
         false,
         1},
        {"larger page, fits",
         true,
         {594, 420},
         {420, 297},
         {10, 10, 410, 290},
         false,
         0,
         0,
         false,
         1},
        {"too far right, narrow: centred",
         true,
         {297, 210},
         {420, 297},
         {250, 20, 350, 80},
         true,
         -151.5,
         55,
         false,
         1},
        {"too low, short: centred",
         true,
         {297, 210},
         {420, 297},
         {20, 180, 120, 260},
         true,
         78.5,
         -115,
         false,
         1},
        {"too wide only", true, {297, 210}, {841, 594}, {6, 4, 600, 104}, true, -6, -4, true, 0.5},
        {"too tall only",
         true,
         {297, 210},
         {420, 594},
         {10, 10, 110, 430},
         true,
         -10,
         -10,
         true,
         0.5},
        {"centred in x, then too tall",
         true,
         {297, 210},
         {420, 594},
         {250, 10, 350, 430},
         true,
         -250,
         -10,
         true,
         0.5},
        {"both too large: smaller factor",
         true,
         {297, 210},
         {1189, 841},
         {0, 0, 990, 300},
         true,
         0,
         0,
         true,
         0.3},
        {"A3 drawing onto an A4 page",
         true,
         {297, 210},
         {420, 297},
         {10, 10, 410, 310},
         true,
         -10,
         -10,
         true,
         0.7},
        {"shrunk for width, low but short",
         true,
         {297, 210},
         {841, 594},
         {10, 200, 604, 260},
         true,
         -10,
         -200,
         true,
         0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PastePlacement p =
            PlacementOnPage(c.hasTarget ? c.target : nullptr, c.source, c.extent, 5);
        EXPECT_EQ(p.translate, c.translate);
        EXPECT_EQ(p.scale, c.scale);
        // An unset translate or scale leaves its numbers unchecked, so the zeros and ones in those
        // rows are mere fillers.
        if (c.translate) {
            EXPECT_DOUBLE_EQ(p.dx, c.dx);
            EXPECT_DOUBLE_EQ(p.dy, c.dy);
        }
        if (c.scale) {
            EXPECT_NEAR(p.factor, c.factor, 1e-15);
        }
    }
}

TEST_F(GroupEdit, CopySelectedToClonesInDrawingOrderIntoAnEmptiedGroup)
{
    CKRVLine* a = AppendTo(g, Line(0, 0, 10, 0));
    CKRVLine* b = AppendTo(g, Line(0, 5, 10, 5));
    CKRVText* t = AppendTo(g, Text(1, 1));
    // A selected entity that yields no copy, so four are selected and three arrive.
    AppendTo(g, std::make_unique<CKRVMparam>());
    ASSERT_EQ(g.SetDrawOrder(2, a->id, std::vector<EntityId>{b->id}, 0), 1);
    for (int32_t i = 0; i < g.Count(); ++i)
        Select(g, sel, g.At(i));
    // Held against a second snapshot at the end: copying must leave the source alone, including
    // its ids and the status bits of the selection.
    const std::string before = Snapshot(g);

    // With place 1 the clones get new ids and a place in the draw-order lists, as entities of a
    // document need. With 0 they keep the ids of their originals, so a result can be matched back
    // to its source.
    for (int place : {0, 1}) {
        SCOPED_TRACE(place);
        CKRsVtGrp dest;
        // An entity already in the target shows that the copy empties it first: the count below is
        // 3 and not 4.
        ASSERT_GT(dest.AppendEntity(Line(7, 7, 8, 8), 1), 0);
        EXPECT_EQ(g.CopySelectedTo(kA4, dest, place), 1);
        // Texts after geometry, B before A; the mark has no copy.
        ASSERT_EQ(dest.Count(), 3);
        EXPECT_EQ(Describe(*dest.At(0)), Describe(*b));
        EXPECT_EQ(Describe(*dest.At(1)), Describe(*a));
        EXPECT_EQ(Describe(*dest.At(2)), Describe(*t));
        EXPECT_EQ(dest.sourcePage[0], 297);
        if (place) {
            EXPECT_EQ(ListOf(dest, 2), (std::vector<const CKRsVt*>{dest.At(0), dest.At(1)}));
            EXPECT_NE(dest.At(0)->id, b->id);
        } else {
            EXPECT_EQ(dest.At(0)->id, b->id); // kept for working groups
        }
    }
    EXPECT_EQ(Snapshot(g), before);
}

TEST_F(GroupEdit, SelectionTransforms)
{
    CKRVLine* moved = AppendTo(g, Line(1, 2, 3, 2));
    // The same line, left unselected. It must come through all four transforms with its
    // coordinates unchanged.
    CKRVLine* still = AppendTo(g, Line(1, 2, 3, 2));
    Select(g, sel, moved);

    EXPECT_EQ(g.MoveSelected(10, -1), 1);
    EXPECT_EQ(moved->start, (tagDVT2D{11, 1}));
    // The end is at (13, 1) after the move, 2 to the right of the fixed point. Three times that
    // distance puts it at 11 + 6 = 17.
    EXPECT_EQ(g.ScaleSelected({11, 1}, 3), 1);
    EXPECT_EQ(moved->end, (tagDVT2D{17, 1}));
    // A quarter turn about the start: (6, 0) from it becomes (0, −6)
    // under the interface's mapping (dx·c + dy·s, dy·c − dx·s).
    EXPECT_EQ(g.RotateSelected({11, 1}, std::numbers::pi / 2), 1);
    EXPECT_NEAR(moved->end.x, 11, 1e-12);
    EXPECT_NEAR(moved->end.y, -5, 1e-12);
    // Mirror in the horizontal line y = 0.
    EXPECT_EQ(g.MirrorSelectedAboutLine({0, 0}, 1, 0), 1);
    EXPECT_NEAR(moved->end.y, 5, 1e-12);
    EXPECT_NEAR(moved->start.y, -1, 1e-12);
    EXPECT_EQ(still->start, (tagDVT2D{1, 2}));
    EXPECT_EQ(still->end, (tagDVT2D{3, 2}));
}

TEST_F(GroupEdit, TransformSelectedMovesThenScalesAboutTheTargetThenRotates)
{
    struct Case {
        double f, a;
        tagDVT2D start, end;
    };
    // Line (0, 0)–(2, 0), B = (0, 0), T = (10, 10), R = (10, 10).
    const Case cases[] = {
        {1, 0, {10, 10}, {12, 10}},                   // only moves
        {2, 0, {10, 10}, {14, 10}},                   // about T: about B would give (20, 20)
        {1, std::numbers::pi / 2, {10, 10}, {10, 8}}, // (2, 0) turns to (0, −2)
        {3, std::numbers::pi, {10, 10}, {4, 10}},     // scaled to (16, 10), then half a turn
    };
    for (const Case& c : cases) {
        CKRsVtGrp grp;
        CKRVLine* l = AppendTo(grp, Line(0, 0, 2, 0));
        // The status bit is enough, as TransformSelected takes no selection object.
        l->OrStatus(kStatusSelected);
        // The points are base, target and rotation centre, and the angle comes before the factor,
        // the reverse of the fields in Case.
        EXPECT_EQ(grp.TransformSelected({0, 0}, {10, 10}, {10, 10}, c.a, c.f), 1);
        EXPECT_NEAR(l->start.x, c.start.x, 1e-12);
        EXPECT_NEAR(l->start.y, c.start.y, 1e-12);
        EXPECT_NEAR(l->end.x, c.end.x, 1e-12);
        EXPECT_NEAR(l->end.y, c.end.y, 1e-12);
    }
}

TEST_F(GroupEdit, MoveSelectedInDrawOrderMovesBlocksWithinTheirLists)
{
    CKRVLine* a = AppendTo(g, Line(0, 0, 1, 0));
    CKRVLine* b = AppendTo(g, Line(0, 1, 1, 1));
    CKRVLine* c = AppendTo(g, Line(0, 2, 1, 2));
    CKRVLine* d = AppendTo(g, Line(0, 3, 1, 3));
    CKRVCline* k1 = AppendTo(g, Cline(0, 0, 1, 1));
    CKRVCline* k2 = AppendTo(g, Cline(0, 0, 1, 2));
    CKRVText* t1 = AppendTo(g, Text(0, 0));
    CKRVText* t2 = AppendTo(g, Text(1, 0));

    struct Case {
        int toFront;
        std::vector<const CKRsVt*> geometry, texts;
    };
    // The end of a list is the front. With B and D selected, A, B, C, D becomes A, C, B, D to the
    // front and B, D, A, C to the back: the selected ones go as a block, and both parts keep their
    // inner order.
    const Case cases[] = {
        {1, {a, c, b, d}, {t2, t1}},
        {0, {b, d, a, c}, {t1, t2}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.toFront);
        // The command rearranges the lists and clears the bits of what it moved, so lists and bits
        // are set up again before a round. K2 keeps its bit because list 1 is passed over.
        g.drawOrder[2] = {a->id, b->id, c->id, d->id};
        g.drawOrder[1] = {k1->id, k2->id};
        g.drawOrder[3] = {t1->id, t2->id};
        for (CKRsVt* e : std::vector<CKRsVt*>{b, d, k2, t1})
            e->OrStatus(kStatusSelected);
        EXPECT_EQ(g.MoveSelectedInDrawOrder(cs.toFront), 1);
        EXPECT_EQ(ListOf(g, 2), cs.geometry);
        EXPECT_EQ(ListOf(g, 3), cs.texts);
        EXPECT_EQ(ListOf(g, 1), (std::vector<const CKRsVt*>{k1, k2})); // never move
        EXPECT_FALSE(b->IsSelected());
        EXPECT_FALSE(d->IsSelected());
        EXPECT_FALSE(t1->IsSelected());
        EXPECT_TRUE(k2->IsSelected());
    }
}

TEST_F(GroupEdit, SetDrawOrderPutsTheBlockBesideTheAnchor)
{
    std::vector<CKRVLine*> e;
    for (int i = 0; i < 5; ++i)
        e.push_back(AppendTo(g, Line(0, i, 1, i)));
    CKRVText* text = AppendTo(g, Text(0, 0));
    const EntityId A = e[0]->id, B = e[1]->id, C = e[2]->id, D = e[3]->id, E = e[4]->id;
    // A fresh id that no entity bears, used once as an id to move and once as an anchor.
    const EntityId nobody = NewEntityId();

    struct Case {
        const char* what;
        EntityId anchor;
        std::vector<EntityId> ids;
        int after;
        int result;
        std::vector<EntityId> list;
    };
    // The ids are taken out of the list and put back beside the anchor in the order they were
    // given, not in their former order: E, D before B turns A, B, C, D, E into A, E, D, B, C. Ids
    // that are not in this list are passed over. An anchor that is missing, or is itself among the
    // moved ids, gives 0 and leaves the list as it was.
    const Case cases[] = {
        {"after", B, {D, E}, 1, 1, {A, B, D, E, C}},
        {"before", B, {E, D}, 0, 1, {A, E, D, B, C}},
        {"to the end", E, {A}, 1, 1, {B, C, D, E, A}},
        {"to the start", A, {C}, 0, 1, {C, A, B, D, E}},
        {"unknown and other-list ids ignored", C, {nobody, text->id, A}, 1, 1, {B, C, A, D, E}},
        {"anchor among the moved", B, {B, D}, 1, 0, {A, B, C, D, E}},
        {"anchor missing", nobody, {D}, 1, 0, {A, B, C, D, E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.drawOrder[2] = {A, B, C, D, E};
        EXPECT_EQ(g.SetDrawOrder(2, c.anchor, c.ids, c.after), c.result);
        EXPECT_EQ(g.drawOrder[2], c.list);
    }
    // The anchor entity names its own list.
    g.drawOrder[2] = {A, B, C, D, E};
    EXPECT_EQ(g.SetDrawOrderOfEntity(*e[3], {A}, 1), 1);
    EXPECT_EQ(g.drawOrder[2], (std::vector<EntityId>{B, C, D, A, E}));
    // The text lies in list 3, where A is not found. The call still returns 1, and the list keeps
    // its single entry.
    EXPECT_EQ(g.SetDrawOrderOfEntity(*text, {A}, 1), 1);
    EXPECT_EQ(g.drawOrder[3], (std::vector<EntityId>{text->id}));
}

TEST_F(GroupEdit, CanChangeDrawOrderTable)
{
    struct Case {
        const char* what;
        int geometry;                 // length of list 2
        std::vector<int> selGeometry; // selected positions in it
        int texts;                    // length of list 3
        std::vector<int> selTexts;
        bool clineSelected;
        int toFront, strict, result;
    };
    // A single selected entity can move unless it is already at the wanted end: position 3 of 4
    // gives 0 to the front and 1 to the back. A list whose entries are all selected offers nothing
    // to pass. Two selected with others beside them give 1 even when they are already last. With
    // strict a list of two no longer suffices. One list that can change is enough, as the last row
    // shows, and construction lines do not count.
    const Case cases[] = {
        {"one already last, to front", 4, {3}, 0, {}, false, 1, 0, 0},
        {"one already last, to back", 4, {3}, 0, {}, false, 0, 0, 1},
        {"one already first, to back", 4, {0}, 0, {}, false, 0, 0, 0},
        {"one already first, to front", 4, {0}, 0, {}, false, 1, 0, 1},
        {"one in the middle", 4, {2}, 0, {}, false, 1, 1, 1},
        {"nothing selected", 4, {}, 2, {}, false, 1, 0, 0},
        {"only a construction line", 4, {}, 2, {}, true, 1, 0, 0},
        {"everything selected", 2, {0, 1}, 1, {0}, false, 1, 0, 0},
        {"two long, not strict", 2, {0}, 0, {}, false, 1, 0, 1},
        {"two long, strict", 2, {0}, 0, {}, false, 1, 1, 0},
        {"alone in its list", 1, {0}, 3, {}, false, 1, 0, 0},
        {"two selected pass even at the end", 4, {2, 3}, 0, {}, false, 1, 0, 1},
        {"texts decide", 4, {3}, 3, {1}, false, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKRsVtGrp grp;
        std::vector<CKRVLine*> lines;
        for (int i = 0; i < c.geometry; ++i)
            lines.push_back(AppendTo(grp, Line(0, i, 1, i)));
        std::vector<CKRVText*> texts;
        for (int i = 0; i < c.texts; ++i)
            texts.push_back(AppendTo(grp, Text(i, 0)));
        // Present in every case and selected in just one, so an unselected construction line must
        // not affect the answer either.
        CKRVCline* k = AppendTo(grp, Cline(0, 0, 1, 1));
        for (int i : c.selGeometry)
            lines[static_cast<size_t>(i)]->OrStatus(kStatusSelected);
        for (int i : c.selTexts)
            texts[static_cast<size_t>(i)]->OrStatus(kStatusSelected);
        if (c.clineSelected)
            k->OrStatus(kStatusSelected);
        EXPECT_EQ(grp.CanChangeDrawOrder(c.toFront, c.strict), c.result);
    }
}

TEST_F(GroupEdit, SelectedPositionsAndTopmost)
{
    CKRVLine* a = AppendTo(g, Line(0, 0, 1, 0));
    CKRVLine* b = AppendTo(g, Line(0, 1, 1, 1));
    CKRVLine* c = AppendTo(g, Line(0, 2, 1, 2));
    CKRVCline* k = AppendTo(g, Cline(0, 0, 1, 1));
    // The drawing order is made to differ from the array order, so the positions below can only be
    // places in the list: A at 1 and B at 2, not 0 and 1.
    g.drawOrder[2] = {c->id, a->id, b->id};
    a->OrStatus(kStatusSelected);
    b->OrStatus(kStatusSelected);
    k->OrStatus(kStatusSelected);

    // An old value in the output shows that the call replaces the contents and does not append.
    // The ids below start with a foreign one for the same purpose.
    std::vector<int32_t> positions = {9};
    EXPECT_EQ(g.CollectSelectedPositions(2, positions), 2);
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 2}));
    // K is selected and stands in list 1, yet the count is 0 and the output is emptied:
    // construction lines are left out of this query.
    EXPECT_EQ(g.CollectSelectedPositions(1, positions), 0);
    EXPECT_TRUE(positions.empty());
    std::vector<EntityId> ids = {k->id};
    g.CollectSelectedInDrawList(2, ids);
    EXPECT_EQ(ids, (std::vector<EntityId>{a->id, b->id}));

    // The result is an index into the ids passed in, not a place in the drawing order. Among A, C,
    // B the one drawn last is B, at index 2. An empty argument gives −1.
    EXPECT_EQ(g.FindTopmostInIdList({a->id, c->id, b->id}), 2);
    EXPECT_EQ(g.FindTopmostInIdList({c->id, a->id}), 1);
    EXPECT_EQ(g.FindTopmostInIdList({a->id}), 0);
    EXPECT_EQ(g.FindTopmostInIdList({}), -1);
    // An id missing from the list counts as above every listed one.
    g.drawOrder[2] = {c->id, a->id};
    EXPECT_EQ(g.FindTopmostInIdList({a->id, b->id, c->id}), 1);
}

TEST_F(GroupEdit, CollectHitEntitiesChoosesTheBestHit)
{
    struct Case {
        const char* what;
        std::vector<int> order; // figures appended, by number below
        int32_t best;           // index in the output
    };
    // 0: long line through the pick; 1: short line through it; 2: a
    // construction line over the short one; 3: a line 1 mm away.
    const Case cases[] = {
        {"smaller box wins a tie, long first", {0, 1}, 1},
        {"smaller box wins a tie, short first", {1, 0}, 0},
        {"line over construction line", {2, 1}, 1},
        {"construction line does not displace", {1, 2}, 0},
        {"first of two construction lines stays", {2, 2}, 0},
        {"nearer beats smaller", {3, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKRsVtGrp grp;
        for (int f : c.order) {
            switch (f) {
            case 0: AppendTo(grp, Line(0, 0, 100, 0)); break;
            case 1: AppendTo(grp, Line(40, 0, 60, 0)); break;
            case 2: AppendTo(grp, Cline(40, 0, 60, 0)); break;
            case 3: AppendTo(grp, Line(49, 1, 51, 1)); break;
            }
        }
        std::vector<CKRsVt*> out;
        EXPECT_EQ(grp.CollectHitEntities({50, 0}, kDefaultPickTolerance, out), c.best);
        EXPECT_EQ(out.size(), c.order.size());
    }

    // Selected entities are never hit; a miss yields 0 and nothing; the
    // output is appended to.
    CKRVLine* hit = AppendTo(g, Line(0, 0, 100, 0));
    CKRVLine* chosen = AppendTo(g, Line(40, 0, 60, 0));
    chosen->OrStatus(kStatusSelected);
    // The entry already there stays, and the returned index counts it: the single hit is at 1.
    std::vector<CKRsVt*> out = {nullptr};
    EXPECT_EQ(g.CollectHitEntities({50, 0}, kDefaultPickTolerance, out), 1);
    EXPECT_EQ(out, (std::vector<CKRsVt*>{nullptr, hit}));
    out.clear();
    // A miss returns 0, just as a best hit at index 0 does, so a caller has to look at the output
    // to tell them apart.
    EXPECT_EQ(g.CollectHitEntities({50, 30}, kDefaultPickTolerance, out), 0);
    EXPECT_TRUE(out.empty());
}

// Supplies the document that the picks below find as the active one. CollectHitEntitiesIndexed is
// static and is given no group, so it depends on this.
class GroupEditPick : public ActiveLayeredDocument {};

TEST_F(GroupEditPick, CollectHitEntitiesIndexedWorksOnTheActiveRoot)
{
    Add(Line(0, 0, 100, 0));
    Add(Line(0, 40, 100, 40));
    Add(Line(40, 0, 60, 0));
    // Old contents in both outputs: this variant replaces them, while CollectHitEntities appends.
    std::vector<CKRsVt*> out = {nullptr, nullptr};
    std::vector<int32_t> indices = {7};
    // The returned 1 is the place of the best hit in out, where the shorter line wins the tie. The
    // values in indices are array positions in the root: 0 and 2, as the line at y = 40 is out of
    // reach.
    EXPECT_EQ(CKRsVtGrp::CollectHitEntitiesIndexed({50, 0}, kDefaultPickTolerance, out, indices),
              1);
    EXPECT_EQ(out, (std::vector<CKRsVt*>{doc.root.At(0), doc.root.At(2)}));
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 2}));

    // Without an active document there is no root to search. The outputs are still emptied, so a
    // caller does not see hits from the last pick.
    SetActiveDocumentLookup(nullptr);
    EXPECT_EQ(CKRsVtGrp::CollectHitEntitiesIndexed({50, 0}, kDefaultPickTolerance, out, indices),
              0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(indices.empty());
}

TEST_F(GroupEditPick, PickNearestVisibleByKindAndLayer)
{
    // Layers 0, 1 and 3 are shown (3 by its high byte), 2 is hidden, 4
    // lies beyond the table.
    auto arc = std::make_unique<CKRVCircle>();
    // The centre is 10 from the pick at (50, 0), so with radius 9.5 the outline passes it at 0.5.
    arc->centre = {50, 10};
    arc->radius = 9.5;               // 0.5 from the pick
    Add(Line(0, 0.1, 100, 0.1), 2);  // nearest, hidden
    Add(Line(0, 1.0, 100, 1.0), 1);  // 1.0
    Add(Cline(0, 1.0, 100, 1.0), 0); // ties the line
    Add(Line(0, 0.2, 100, 0.2), 4);  // beyond the layer table
    Add(std::move(arc), 3);
    Add(Line(0, -1.2, 100, -1.2), 3); // 1.2, second choice of kind 0
    const CKRsVtGrp& root = doc.root;

    struct Case {
        int kind;
        const CKRsVt* expected;
    };
    // Kind 0 takes lines and construction lines, kind 1 the others, and kind 2 does not filter.
    // Indices 0 and 3 are nearer than the expected answers but lie on layers that are not shown,
    // so for kind 0 the line at distance 1.0 is left, tied by the construction line at index 2.
    const Case cases[] = {
        {0, root.At(1)}, // the line beats the construction line it ties
        {1, root.At(4)}, // never a line
        {2, root.At(4)}, // any kind: the circle is nearest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CKRsVt* out = nullptr;
        EXPECT_EQ(root.PickNearestVisible({50, 0}, kDefaultPickTolerance, out, c.kind), 1);
        EXPECT_EQ(out, c.expected);
    }

    // The construction line first: still the line wins the tie.
    LayeredDocument other;
    // The active document is switched as well, so that it is the one whose root is searched. It
    // must be set back to doc before the picks on root further down.
    ActiveLayered() = &other;
    ASSERT_GT(other.root.AppendEntity(Cline(0, 1.0, 100, 1.0), 1), 0);
    ASSERT_GT(other.root.AppendEntity(Line(0, 1.0, 100, 1.0), 1), 0);
    CKRsVt* out = nullptr;
    EXPECT_EQ(other.root.PickNearestVisible({50, 0}, kDefaultPickTolerance, out, 0), 1);
    EXPECT_EQ(out, other.root.At(1));
    ActiveLayered() = &doc;

    // Out of reach of the pick tolerance: none.
    const double reach = 0.9;
    // Given a real entity beforehand, so the null check below shows that a miss clears the output
    // and does not just leave it.
    out = root.At(0);
    EXPECT_EQ(root.PickNearestVisible({50, 0}, reach, out, 0), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(root.PickNearestVisible({50, 0}, reach, out, 1), 1); // the circle at 0.5

    SetActiveDocumentLookup(nullptr);
    // The circle is still within reach and kind 2 does not filter, so the 0 comes from the missing
    // active document alone.
    EXPECT_EQ(root.PickNearestVisible({50, 0}, reach, out, 2), 0);
}

TEST_F(GroupEdit, CopySelectedAtPointsMakesTheArrayRowByRow)
{
    CKRVLine* a = AppendTo(g, Line(0, 0, 1, 0));
    CKRVLine* b = AppendTo(g, Line(0, 5, 1, 5));
    AppendTo(g, Line(0, 9, 1, 9)); // not selected
    // Drawing order B under A.
    g.drawOrder[2] = {b->id, a->id, g.At(2)->id};
    a->OrStatus(kStatusSelected);
    b->OrStatus(kStatusSelected);
    const std::string before = Snapshot(g);

    struct Case {
        int32_t c, r;
        std::vector<tagDVT2D> cells; // offsets, in the order made
    };
    const double dx = 10, dy = 20;
    // Cells are made row by row, with columns going by +dx and rows downwards by −dy. The cell at
    // (0, 0) is the original and is not copied, so 2 × 2 gives three cells, and 1 × 1 or a count
    // of 0 gives none.
    const Case cases[] = {
        {3, 1, {{dx, 0}, {2 * dx, 0}}},         {1, 2, {{0, -dy}}}, {1, 1, {}},
        {2, 2, {{dx, 0}, {0, -dy}, {dx, -dy}}}, {0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << "x" << c.r);
        ResetVectorPasteGroup();
        // A marker page and an old entity are left in the paste group. Both calls that make cells
        // and those that do not must remove the entity, but a call without cells leaves the marker
        // page alone.
        VectorPasteGroup().sourcePage[0] = -1;
        ASSERT_GT(VectorPasteGroup().AppendEntity(Line(5, 5, 6, 6), 1), 0);
        EXPECT_EQ(g.CopySelectedAtPoints(kA4, {0, 0}, c.c, c.r, dx, dy), 1);
        const CKRsVtGrp& paste = VectorPasteGroup();
        // Two entities are selected, so a cell contributes two. The unselected third line must not
        // add to the count.
        ASSERT_EQ(paste.Count(), static_cast<int32_t>(2 * c.cells.size()));
        for (size_t i = 0; i < c.cells.size(); ++i) {
            // Within a cell B, then A: the drawing order.
            const auto* first = static_cast<const CKRVLine*>(paste.At(static_cast<int32_t>(2 * i)));
            const auto* second =
                static_cast<const CKRVLine*>(paste.At(static_cast<int32_t>(2 * i + 1)));
            EXPECT_EQ(first->start, (tagDVT2D{c.cells[i].x, 5 + c.cells[i].y}));
            EXPECT_EQ(second->start, (tagDVT2D{c.cells[i].x, c.cells[i].y}));
            EXPECT_NE(first->id, b->id);
            EXPECT_NE(second->id, a->id);
        }
        EXPECT_EQ(ListOf(paste, 2), ArrayOf(paste));
        if (c.cells.empty()) {
            EXPECT_EQ(paste.sourcePage[0], -1);
        } else {
            EXPECT_EQ(paste.sourcePage[0], 297);
            EXPECT_EQ(paste.sourcePage[1], 210);
            const tagDVT2D last = c.cells.back();
            // The originals reach x = 1 and start at y = 0, and the cells shift that. For 2 × 2
            // the last cell is (10, −20), so the extent ends at x = 11 and starts at y = −20.
            EXPECT_EQ(paste.extent.maxX, 1 + std::max(c.cells.front().x, last.x));
            EXPECT_EQ(paste.extent.minY, std::min(0.0, last.y));
        }
    }
    EXPECT_EQ(Snapshot(g), before);
}

namespace {

using VertexRun = std::vector<tagDVT2D>;

// The new entities as vertex runs (a line as its two ends), in array order.
std::vector<VertexRun> RunsOf(const CKRsVtGrp& g, int32_t from)
{
    // Entities of other kinds are passed over, so a conversion result of an unexpected kind shows
    // up as a missing run.
    std::vector<VertexRun> runs;
    for (int32_t i = from; i < g.Count(); ++i) {
        const CKRsVt* e = g.At(i);
        if (e->GetType() == kTypeLine) {
            auto* l = static_cast<const CKRVLine*>(e);
            runs.push_back({l->start, l->end});
        } else if (e->GetType() == kTypePolyLine) {
            runs.push_back(static_cast<const CKRVPolyLine*>(e)->vertices);
        }
    }
    return runs;
}

} // namespace

TEST_F(GroupEdit, ConvertPolylinesTable)
{
    const tagDVT2D P0{0, 0}, P1{10, 0}, P2{10, 10}, P3{0, 10}, P4{-5, 5};
    struct Case {
        const char* what;
        int mode;
        VertexRun vertices;
        int32_t open;
        int result;
        std::vector<VertexRun> made; // none when the polyline is just removed
    };
    // Mode 2 makes separate lines, and a larger mode makes open pieces of at most that many
    // vertices. Neighbouring pieces share a vertex: five vertices in threes give P0 P1 P2 and P2
    // P3 P4. A closed outline has its first vertex added at the end, so the square also counts as
    // five. A polyline too short for a line is still removed and gives 1, while modes 0 and 1
    // leave the group alone.
    const Case cases[] = {
        {"closed triangle to lines", 2, {P0, P1, P2}, 0, 1, {{P0, P1}, {P1, P2}, {P2, P0}}},
        {"open polyline to lines", 2, {P0, P1, P2}, 1, 1, {{P0, P1}, {P1, P2}}},
        {"one vertex: no line", 2, {P0}, 1, 1, {}},
        {"no vertices", 2, {}, 1, 1, {}},
        {"five open in threes", 3, {P0, P1, P2, P3, P4}, 1, 1, {{P0, P1, P2}, {P2, P3, P4}}},
        {"closed square in threes", 3, {P0, P1, P2, P3}, 0, 1, {{P0, P1, P2}, {P2, P3, P0}}},
        {"fits one piece", 4, {P0, P1, P2, P3}, 1, 1, {{P0, P1, P2, P3}}},
        {"last piece of two", 4, {P0, P1, P2, P3, P4}, 1, 1, {{P0, P1, P2, P3}, {P3, P4}}},
        {"one vertex: one piece", 3, {P0}, 1, 1, {{P0}}},
        {"no vertices in pieces", 3, {}, 1, 1, {}},
        {"mode 1 does nothing", 1, {P0, P1, P2}, 1, 0, {}},
        {"mode 0 does nothing", 0, {P0, P1, P2}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKRsVtGrp grp;
        CKRVLine* before = AppendTo(grp, Line(1, 1, 2, 2));
        auto poly = Poly(c.vertices, c.open);
        // Values unlike one another, so a mix-up shows. Line type, width class, layer and pen must
        // pass to the new entities; the width, the two height fields and the status must not.
        poly->lineType = 2;
        poly->widthClass = 5;
        poly->layer = 9;
        poly->pen = 11;
        poly->width = 0.7;
        poly->heightValue = 12.5;
        poly->heightFlag = 1;
        poly->OrStatus(kStatusSelected);
        CKRVPolyLine* p = AppendTo(grp, std::move(poly));
        // Saved now, because the conversion removes the polyline and p must not be read
        // afterwards.
        const EntityId polyId = p->id;
        CKRVCline* k = AppendTo(grp, Cline(0, 0, 5, 5));
        CKRVText* t = AppendTo(grp, Text(3, 3));
        const std::string untouched = Snapshot(grp);

        EXPECT_EQ(grp.ConvertPolylines(c.mode), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Snapshot(grp), untouched);
            continue;
        }
        // The others keep their order; the new ones follow, last in list 2.
        ASSERT_GE(grp.Count(), 3);
        // The polyline stood at index 1, so K and the text move up one place and the new entities
        // begin at index 3.
        EXPECT_EQ(grp.At(0), before);
        EXPECT_EQ(grp.At(1), k);
        EXPECT_EQ(grp.At(2), t);
        EXPECT_EQ(RunsOf(grp, 3), c.made);
        std::vector<const CKRsVt*> geometry = {before};
        for (int32_t i = 3; i < grp.Count(); ++i)
            geometry.push_back(grp.At(i));
        EXPECT_EQ(ListOf(grp, 2), geometry);
        EXPECT_EQ(grp.FindById(polyId), nullptr);
        EXPECT_EQ(grp.constructionCount, 1);
        for (int32_t i = 3; i < grp.Count(); ++i) {
            const CKRsVt* e = grp.At(i);
            int32_t lt, wc;
            ASSERT_TRUE(e->GetLineAttr(lt, wc));
            EXPECT_EQ(lt, 2);
            EXPECT_EQ(wc, 5);
            EXPECT_EQ(e->layer, 9);
            EXPECT_EQ(e->pen, 11);
            EXPECT_EQ(e->drawn, 1);
            EXPECT_EQ(e->status, 0u); // as a new entity
            EXPECT_NE(e->id, polyId);
            if (e->GetType() == kTypePolyLine) {
                auto* piece = static_cast<const CKRVPolyLine*>(e);
                EXPECT_EQ(piece->open, 1);
                EXPECT_EQ(piece->width, 0.0);
                EXPECT_EQ(piece->heightValue, 0.0);
                EXPECT_EQ(piece->heightFlag, 0);
            } else {
                EXPECT_EQ(static_cast<const CKRVLine*>(e)->width, 0.0);
            }
        }
    }
}

TEST_F(GroupEdit, OutputCopyLeavesTheDocumentGroupAsItWas)
{
    // A document group with polylines carrying widths, heights, status
    // bits and drawing-order places that the conversion does not keep.
    AppendTo(g, Line(0, 0, 5, 5));
    auto wide = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
    wide->width = 0.35;
    wide->heightValue = 120.5;
    wide->heightFlag = 1;
    wide->lineType = 1;
    wide->widthClass = 3;
    CKRVPolyLine* p1 = AppendTo(g, std::move(wide));
    p1->OrStatus(kStatusSelected | kStatusGroupHead);
    auto member = Poly({{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}}, 1);
    member->width = 1.4;
    CKRVPolyLine* p2 = AppendTo(g, std::move(member));
    p2->OrStatus(kStatusGroupMember);
    AppendTo(g, Cline(0, 0, 1, 0));
    AppendTo(g, Text(2, 2));
    // The polylines drawn under the line.
    g.drawOrder[2] = {p2->id, p1->id, g.At(0)->id};
    g.UpdateExtent();
    const std::string before = Snapshot(g);

    std::unique_ptr<CKRsVtGrp> lines = g.CopyWithPolylinesConverted(2);
    std::unique_ptr<CKRsVtGrp> pieces = g.CopyWithPolylinesConverted(3);
    std::unique_ptr<CKRsVtGrp> plain = g.CopyWithPolylinesConverted(1);

    EXPECT_EQ(Snapshot(g), before);
    // The copies carry the conversion: line, cline, text, then 4 lines of
    // the closed square and 4 of the open five; or pieces 3 + 2.
    EXPECT_EQ(lines->Count(), 3 + 4 + 4);
    EXPECT_EQ(pieces->Count(), 3 + 2 + 2);
    // With mode 1 there is nothing to convert, and the copy equals the original in the whole
    // snapshot, ids and status bits included.
    EXPECT_EQ(Snapshot(*plain), before);
    for (int32_t i = 0; i < lines->Count(); ++i)
        EXPECT_NE(lines->At(i)->GetType(), kTypePolyLine);
    for (int32_t i = 0; i < pieces->Count(); ++i) {
        if (pieces->At(i)->GetType() != kTypePolyLine)
            continue;
        auto* piece = static_cast<const CKRVPolyLine*>(pieces->At(i));
        EXPECT_EQ(piece->width, 0.0);
        EXPECT_EQ(piece->status, 0u);
    }
}

// The walks of the draw-order lists that ask for the selected entities
// against a plain model: each listed id searched for in the array (the
// first entity bearing it), taken when that entity is selected. The group
// holds ids borne twice (the first bearer selected or not) and a listed id
// that names no entity.
TEST_F(GroupEdit, SelectedWalksOfTheListsMatchASearchOfTheArray)
{
    for (int32_t i = 0; i < 240; ++i) {
        if (i % 5 == 2)
            AppendTo(g, Text(i, 1));
        else
            AppendTo(g, Line(i, 0, i + 1, 2));
    }
    // Two pairs bear one id each: in the first the earlier is selected, in
    // the second only the later.
    for (int32_t first : {120, 160}) {
        // The list entry has to be replaced before the entity's id is overwritten, since it is
        // found by that id. Afterwards the list names the first bearer twice. Indices 120, 121,
        // 160 and 161 are lines, so list 2 is the right one.
        auto& list = g.drawOrder[2];
        std::replace(list.begin(), list.end(), g.At(first + 1)->id, g.At(first)->id);
        g.At(first + 1)->id = g.At(first)->id;
    }
    g.drawOrder[2].insert(g.drawOrder[2].begin() + 7, NewEntityId());
    // Of the shared ids this selects 120, the first bearer, and 161, the second: neither 121 nor
    // 160 leaves a remainder of 3 when divided by 7.
    for (int32_t i = 0; i < g.Count(); ++i)
        if (i % 7 == 3 || i == 120 || i == 161)
            Select(g, sel, g.At(i));

    const auto firstBearer = [&](const EntityId& id) -> const CKRsVt* {
        for (int32_t i = 0; i < g.Count(); ++i)
            if (g.At(i)->id == id)
                return g.At(i);
        return nullptr;
    };
    // The id shared by 120 and 121 is listed twice and its first bearer is selected, so it enters
    // the model twice. The id of 160 and 161 does not enter at all, and neither does the one
    // without an entity.
    std::vector<const CKRsVt*> model;
    for (const auto& list : g.drawOrder)
        for (const EntityId& id : list)
            if (const CKRsVt* e = firstBearer(id); e && e->IsSelected())
                model.push_back(e);
    // Guards against an empty comparison: 34 indices leave a remainder of 3, and the doubly listed
    // id adds two, which makes 36.
    ASSERT_GT(model.size(), 30u);

    CKRsVtGrp dest;
    // Place 0 keeps the ids, which lets the copies be matched to the model by id.
    ASSERT_EQ(g.CopySelectedTo(kA4, dest, 0), 1);
    ASSERT_EQ(dest.Count(), static_cast<int32_t>(model.size()));
    for (size_t k = 0; k < model.size(); ++k) {
        EXPECT_EQ(dest.At(static_cast<int32_t>(k))->id, model[k]->id) << k;
        EXPECT_EQ(Describe(*dest.At(static_cast<int32_t>(k))), Describe(*model[k])) << k;
    }

    for (int list : {2, 3}) {
        SCOPED_TRACE(list);
        std::vector<EntityId> ids, modelIds;
        std::vector<int32_t> positions, modelPositions;
        const auto& listed = g.drawOrder[list];
        for (size_t i = 0; i < listed.size(); ++i)
            if (const CKRsVt* e = firstBearer(listed[i]); e && e->IsSelected()) {
                modelIds.push_back(listed[i]);
                modelPositions.push_back(static_cast<int32_t>(i));
            }
        g.CollectSelectedInDrawList(list, ids);
        EXPECT_EQ(ids, modelIds);
        EXPECT_EQ(g.CollectSelectedPositions(list, positions),
                  static_cast<int32_t>(modelPositions.size()));
        EXPECT_EQ(positions, modelPositions);
    }

    // To the front: per list the kept ids, then the moved ones; an id
    // listed twice moves once, its bearer losing the bit at the first.
    std::array<std::vector<EntityId>, CKRsVtGrp::kDrawOrderLists> front;
    for (int list : {0, 1, 2, 3, 4}) {
        std::vector<EntityId> kept, moved;
        for (const EntityId& id : g.drawOrder[list]) {
            const CKRsVt* e = firstBearer(id);
            const bool moves = list != 1 && e && e->IsSelected() &&
                               std::find(moved.begin(), moved.end(), id) == moved.end();
            (moves ? moved : kept).push_back(id);
        }
        kept.insert(kept.end(), moved.begin(), moved.end());
        // List 1 holds construction lines, which the command does not reorder, so its expected
        // state is its present one.
        front[static_cast<size_t>(list)] = list == 1 ? g.drawOrder[1] : kept;
    }
    ASSERT_EQ(g.MoveSelectedInDrawOrder(1), 1);
    for (int list : {0, 1, 2, 3, 4})
        EXPECT_EQ(g.drawOrder[list], front[static_cast<size_t>(list)]) << list;
    // Both of its listings lead to this entity. The first one moved it and cleared the bit, so the
    // second stayed among the kept ids.
    EXPECT_FALSE(g.At(120)->IsSelected());
    EXPECT_TRUE(g.At(161)->IsSelected()); // its id's first bearer was not selected
}
