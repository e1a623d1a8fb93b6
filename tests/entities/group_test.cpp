// The entity group as a container, its extents, the selection record and
// grouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "entities/arc.h"
#include "entities/cline.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/int_list.h"
#include "entities/line.h"
#include "entities/mparam.h"
#include "entities/nurbs.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/vector_document.h"
#include "support/entity_fixtures.h"
#include "tests/entities/entity_shapes.h"

namespace {

void Select(CKRsVtGrp& g, CKSelection& sel, int index)
{
    g.At(index)->OrStatus(kStatusSelected);
    sel.UpdateEntity(*g.At(index), static_cast<uint32_t>(index), 0);
}

} // namespace

TEST(Group, AppendGivesIdsAndPlaces)
{
    CKRsVtGrp g;
    EXPECT_EQ(g.AppendEntity(Line(0, 0, 1, 1), 0), 1);
    EXPECT_FALSE(IsZeroId(g.At(0)->id));
    EXPECT_TRUE(g.drawOrder[2].empty());

    auto b = Line(0, 0, 1, 1);
    b->id = NewEntityId();
    const EntityId given = b->id;
    EXPECT_GT(g.AppendEntity(std::move(b), 0), 0);
    EXPECT_EQ(g.At(1)->id, given); // kept without a draw-order place
    auto c = Line(0, 0, 1, 1);
    c->id = given;
    EXPECT_GT(g.AppendEntity(std::move(c), 1), 0);
    EXPECT_NE(g.At(2)->id, given); // always fresh with one
    EXPECT_EQ(g.drawOrder[2], (std::vector<EntityId>{g.At(2)->id}));

    EXPECT_GT(g.AppendEntity(std::make_unique<CKRVText>(), 1), 0);
    EXPECT_GT(g.AppendEntity(std::make_unique<CKRVCline>(), 1), 0);
    const CKRsVt* t = g.At(3);
    const CKRsVt* cl = g.At(4);
    EXPECT_EQ(g.drawOrder[3].size(), 1u);
    EXPECT_EQ(g.drawOrder[1].size(), 1u);
    EXPECT_EQ(g.constructionCount, 1);
    EXPECT_EQ(g.FindById(t->id), t);
    EXPECT_EQ(g.FindById(EntityId{}), nullptr);

    // Removing hands the entity back; its draw-order place is the caller's.
    std::unique_ptr<CKRsVt> removed = g.RemoveAt(4);
    EXPECT_EQ(removed.get(), cl);
    EXPECT_EQ(g.constructionCount, 0);
    EXPECT_EQ(g.Count(), 4);
    EXPECT_EQ(g.drawOrder[1].size(), 1u); // the caller removes the place
    g.RemoveFromDrawOrder(cl);
    EXPECT_TRUE(g.drawOrder[1].empty());
    EXPECT_EQ(g.RemoveAt(99), nullptr);
    EXPECT_EQ(g.Count(), 4);
}

TEST(Group, PasteGroupHoldsItsEntitiesUntilCleared)
{
    // One group for the whole program, empty at start.
    CKRsVtGrp& paste = VectorPasteGroup();
    EXPECT_EQ(paste.GetType(), kTypeGroup);
    EXPECT_EQ(paste.Count(), 0);

    // A cut places its entities in drawing order and stores extent and page.
    EXPECT_GT(paste.AppendEntity(Line(10, 20, 30, 25), 1), 0);
    EXPECT_GT(paste.AppendEntity(Line(0, 5, 8, 40), 1), 0);
    paste.UpdateExtent();
    paste.sourcePage[0] = 297;
    paste.sourcePage[1] = 210;
    EXPECT_EQ(paste.extent, (DBox{0, 5, 30, 40}));
    EXPECT_EQ(paste.drawOrder[2].size(), 2u);

    // Pasting only clones: every paste finds the same entities.
    for (int round = 0; round < 3; ++round) {
        CKRsVtGrp target;
        for (int32_t i = 0; i < paste.Count(); ++i)
            EXPECT_GT(target.AppendEntity(paste.At(i)->Clone(), 1), 0);
        EXPECT_EQ(target.Count(), 2);
        EXPECT_EQ(paste.Count(), 2);
    }

    // The next cut clears it (its entities are destroyed); the draw-order
    // lists are the caller's.
    paste.Clear();
    EXPECT_EQ(paste.Count(), 0);
    EXPECT_EQ(paste.drawOrder[2].size(), 2u);
    paste.drawOrder[2].clear();
}

namespace {

// Everything a copy must keep of a group, nested groups included: each
// entity's fields and id, the draw-order lists and the group's own fields.
std::string DescribeGroup(const CKRsVtGrp& g)
{
    std::string s = "status " + std::to_string(g.status) + " page " +
                    std::to_string(g.sourcePage[0]) + "x" + std::to_string(g.sourcePage[1]) +
                    " stamp " + std::to_string(g.header.version) + " clines " +
                    std::to_string(g.constructionCount) + " box " + std::to_string(g.extent.minX) +
                    "," + std::to_string(g.extent.maxY) + "\n";
    for (int32_t i = 0; i < g.Count(); ++i) {
        const CKRsVt& e = *g.At(i);
        s += Describe(e) + " id " + toString(e.id) + "\n";
        if (e.GetType() == kTypeNurbs)
            for (const tagDVT2D& p : static_cast<const CKRVNurbs&>(e).controlPoints)
                s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        if (e.GetType() == kTypeGroup)
            s += "{" + DescribeGroup(static_cast<const CKRsVtGrp&>(e)) + "}\n";
    }
    for (const auto& list : g.drawOrder) {
        s += "order";
        for (const EntityId& id : list)
            s += " " + toString(id);
        s += "\n";
    }
    return s;
}

// A group holding every kind, a curve, a nested group and a mark.
void FillEveryKind(CKRsVtGrp& g)
{
    for (auto& e : MakeSampleEntities())
        EXPECT_GT(g.AppendEntity(std::move(e), 1), 0);
    CKRVPolyLine through;
    through.vertices = {{0, 0}, {4, 3}, {8, 0}};
    EXPECT_GT(g.AppendEntity(CreateNurbsFromCurve(through), 1), 0);
    auto inner = std::make_unique<CKRsVtGrp>();
    EXPECT_GT(inner->AppendEntity(Line(1, 1, 2, 2), 1), 0);
    EXPECT_GT(g.AppendEntity(std::move(inner), 1), 0);
    EXPECT_GT(g.AppendEntity(std::make_unique<CKRVMparam>(), 1), 0);
    g.sourcePage[0] = 297;
    g.sourcePage[1] = 210;
    g.header.version = 20240717;
    g.UpdateExtent();
}

// Changes every entity and the group itself.
void Disturb(CKRsVtGrp& g)
{
    for (int32_t i = 0; i < g.Count(); ++i) {
        CKRsVt& e = *g.At(i);
        e.Move(3, -4);
        e.Rotate({1, 2}, 0.6, 0.8);
        e.layer += 1;
        e.OrStatus(kStatusSelected);
        switch (e.GetType()) {
        case kTypeText: static_cast<CKRVText&>(e).text += u"!"; break;
        case kTypePolyLine: static_cast<CKRVPolyLine&>(e).vertices.push_back({9, 9}); break;
        case kTypeFill: static_cast<CKRVFill&>(e).boundaries[0]->vertices[0] = {7, 7}; break;
        case kTypePenSketch: static_cast<CKRVPenSketch&>(e).strokes[0].clear(); break;
        case kTypeGroup: static_cast<CKRsVtGrp&>(e).Clear(); break;
        default: break;
        }
    }
    g.drawOrder[2].clear();
    g.sourcePage[0] = 1;
    g.header.version = 19990901;
}

} // namespace

TEST(Group, DeepCopySharesNothingWithTheOriginal)
{
    auto g = std::make_unique<CKRsVtGrp>();
    FillEveryKind(*g);
    const int32_t mark = g->Count() - 1;
    ASSERT_EQ(g->At(mark)->GetType(), kTypeMparam);
    const EntityId markId = g->At(mark)->id;

    std::unique_ptr<CKRsVtGrp> copy = g->DeepCopy();
    // The copy is the original without its transient mark, ids included.
    std::unique_ptr<CKRsVt> removed = g->RemoveAt(mark);
    g->RemoveFromDrawOrder(removed.get());
    removed.reset();
    const std::string want = DescribeGroup(*g);
    EXPECT_EQ(DescribeGroup(*copy), want);
    for (const auto& list : copy->drawOrder)
        EXPECT_EQ(std::count(list.begin(), list.end(), markId), 0);
    for (int32_t i = 0; i < copy->Count(); ++i)
        EXPECT_NE(copy->At(i), g->At(i));

    // Whatever happens to the original afterwards, down to its destruction,
    // leaves the copy as it was.
    Disturb(*g);
    ASSERT_NE(DescribeGroup(*g), want);
    EXPECT_EQ(DescribeGroup(*copy), want);
    g.reset();
    EXPECT_EQ(DescribeGroup(*copy), want);

    // And the other way round.
    std::unique_ptr<CKRsVtGrp> second = copy->DeepCopy();
    Disturb(*copy);
    copy.reset();
    EXPECT_EQ(DescribeGroup(*second), want);
}

TEST(Group, ClonesOfTheSelectionAreTheirOwn)
{
    CKRsVtGrp g;
    FillEveryKind(g);
    std::vector<std::string> want;
    for (int32_t i = 0; i < g.Count(); ++i) {
        CKRsVt& e = *g.At(i);
        const int32_t type = e.GetType();
        e.AndStatus(~kStatusSelected);
        if (i % 2 == 1 || type == kTypeGroup || type == kTypeMparam) {
            e.OrStatus(kStatusSelected);
            if (type != kTypeMparam)
                want.push_back(Describe(e) + " id " + toString(e.id));
        }
    }
    std::vector<std::unique_ptr<CKRsVt>> copies = g.CloneSelected();
    Disturb(g);
    g.Clear();
    std::vector<std::string> got;
    for (const auto& c : copies)
        got.push_back(Describe(*c) + " id " + toString(c->id));
    EXPECT_EQ(got, want);
}

TEST(Group, GrowsInStepsOf1024)
{
    CKRsVtGrp g;
    for (int i = 0; i < 1024; ++i)
        EXPECT_GT(g.AppendEntity(Line(i, 0, i, 1), 1), 0);
    EXPECT_EQ(g.Capacity(), 1024u);
    CKRsVt* first = g.At(0);
    EXPECT_GT(g.AppendEntity(Line(0, 0, 1, 1), 1), 0);
    EXPECT_EQ(g.Capacity(), 2048u);
    EXPECT_EQ(g.At(0), first);
    EXPECT_EQ(g.Count(), 1025);
}

TEST(Group, RefreshingExtentsFollowsMovedGeometryOfSelectedAndOtherEntities)
{
    CKRsVtGrp g;
    struct Case {
        bool selected;
        tagDVT2D shift;
    };
    const Case cases[] = {{false, {10, 0}}, {true, {0, -4}}, {true, {3, 3}}, {false, {-7, 2}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto poly = std::make_unique<CKRVPolyLine>();
        poly->vertices = {{0, 0}, {2, 1}, {1, 5}};
        auto arc = std::make_unique<CKRVArc>(); // three quarters, from (0, 1) round to (1, 0)
        arc->centre = {0, 0};
        arc->radius = 1;
        arc->start = {1, 0};
        arc->end = {0, 1};
        ASSERT_GT(g.AppendEntity(std::move(poly), 1), 0);
        ASSERT_GT(g.AppendEntity(std::move(arc), 1), 0);
        if (cases[i].selected) {
            g.At(int32_t(2 * i))->OrStatus(kStatusSelected);
            g.At(int32_t(2 * i + 1))->OrStatus(kStatusSelected);
        }
    }
    g.RefreshAllExtents();
    for (size_t i = 0; i < std::size(cases); ++i) { // moved behind the group's back
        const tagDVT2D d = cases[i].shift;
        auto* poly = static_cast<CKRVPolyLine*>(g.At(int32_t(2 * i)));
        for (tagDVT2D& v : poly->vertices)
            v = v + d;
        auto* arc = static_cast<CKRVArc*>(g.At(int32_t(2 * i + 1)));
        arc->centre = arc->centre + d;
        arc->start = arc->start + d;
        arc->end = arc->end + d;
    }
    g.RefreshAllExtents();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const tagDVT2D d = cases[i].shift;
        EXPECT_EQ(static_cast<CKRVPolyLine*>(g.At(int32_t(2 * i)))->extent,
                  (DBox{d.x, d.y, 2 + d.x, 5 + d.y}))
            << i;
        const DBox a = static_cast<CKRVArc*>(g.At(int32_t(2 * i + 1)))->extent;
        EXPECT_NEAR(a.minX, -1 + d.x, 1e-9) << i;
        EXPECT_NEAR(a.minY, -1 + d.y, 1e-9) << i;
        EXPECT_NEAR(a.maxX, 1 + d.x, 1e-9) << i;
        EXPECT_NEAR(a.maxY, 1 + d.y, 1e-9) << i;
    }
}

TEST(Group, Extents)
{
    CKRsVtGrp g;
    g.UpdateExtent();
    EXPECT_EQ(g.extent, DBox::Zero());
    DBox box{9, 9, 9, 9};
    EXPECT_EQ(g.GetBoundingBox(box), 0);

    EXPECT_GT(g.AppendEntity(Line(1, 2, 5, 2), 1), 0); // a horizontal segment
    g.UpdateExtent();
    EXPECT_EQ(g.extent, (DBox{1, 2, 5, 2}));
    EXPECT_EQ(g.GetBoundingBox(box), 1);

    g.RefreshAllExtents();
    EXPECT_EQ(g.GetBoundingBox(box), 0); // empty until the next update

    // Entities without a box keep the previous extent.
    CKRsVtGrp marks;
    EXPECT_GT(marks.AppendEntity(std::make_unique<CKRVMparam>(), 1), 0);
    marks.extent = {1, 1, 2, 2};
    marks.UpdateExtent();
    EXPECT_EQ(marks.extent, (DBox{1, 1, 2, 2}));

    EXPECT_GT(g.AppendEntity(Line(-3, 0, 0, 7), 1), 0);
    g.At(1)->OrStatus(kStatusSelected);
    ASSERT_EQ(g.GetSelectedBoundingBox(box), 1);
    EXPECT_EQ(box, (DBox{-3, 0, 0, 7}));
    ASSERT_EQ(g.GetSelectedExtent(&box), 1);
    EXPECT_EQ(box, (DBox{-3, 0, 0, 7}));
    const int32_t indices[] = {0, -2};
    ASSERT_EQ(g.GetIndicesBoundingBox(2, indices, box), 1);
    EXPECT_EQ(box, (DBox{-3, 0, 5, 7}));
    EXPECT_EQ(g.GetIndicesBoundingBox(3, indices, box), 0);
    EXPECT_EQ(g.GetFileSize(), 56 + 64 + 64);
}

TEST(Selection, CountsByKind)
{
    CKRsVtGrp g;
    EXPECT_GT(g.AppendEntity(Line(0, 0, 1, 1), 1), 0);
    EXPECT_GT(g.AppendEntity(std::make_unique<CKRVArc>(), 1), 0);
    EXPECT_GT(g.AppendEntity(std::make_unique<CKRVMparam>(), 1), 0);
    CKSelection sel;
    Select(g, sel, 0);
    Select(g, sel, 1);
    EXPECT_EQ(sel.total, 2);
    EXPECT_EQ(sel.perType[0], 1);
    EXPECT_EQ(sel.perType[1], 1);
    Select(g, sel, 2); // listed, counted nowhere
    EXPECT_EQ(sel.total, 2);
    EXPECT_EQ(sel.indices, (std::vector<uint32_t>{0, 1, 2}));
    sel.UpdateEntity(*g.At(0), 0, 1);
    EXPECT_EQ(sel.indices, (std::vector<uint32_t>{1, 2}));
    sel.UpdateEntity(*g.At(1), 1, 1);
    EXPECT_TRUE(sel.indices.empty()); // the last counted one empties the list

    g.At(0)->SetStatus(kStatusSelected | kStatusGroupHead);
    sel.UpdateEntity(*g.At(0), 0, 0);
    EXPECT_EQ(sel.groupHeads, 1);
    EXPECT_EQ(sel.perType[0], 1);

    CKSelection collected;
    g.CollectSelection(collected);
    EXPECT_EQ(collected.indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(Selection, RemoveSelectedKeepsTheObjects)
{
    CKRsVtGrp g;
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(g.AppendEntity(Line(i, 0, i, 1), 1), 0);
    EXPECT_GT(g.AppendEntity(std::make_unique<CKRVCline>(), 1), 0);
    CKSelection sel;
    Select(g, sel, 1);
    Select(g, sel, 4);
    const CKRsVt* selected[2] = {g.At(1), g.At(4)};
    const CKRsVt* kept = g.At(2);
    // The removed objects are handed over whole, in array order.
    const std::vector<std::unique_ptr<CKRsVt>> removed = g.RemoveSelected(sel);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].get(), selected[0]);
    EXPECT_EQ(removed[1].get(), selected[1]);
    EXPECT_EQ(g.Count(), 3);
    EXPECT_EQ(g.At(1), kept);
    EXPECT_EQ(g.constructionCount, 0);
    EXPECT_EQ(g.drawOrder[2].size(), 3u);
    EXPECT_TRUE(g.drawOrder[1].empty());
    EXPECT_EQ(sel.total, 0);
    EXPECT_TRUE(sel.indices.empty());
}

TEST(Grouping, SelectedEntitiesBecomeOneGroupAtTheEnd)
{
    CKRsVtGrp g;
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(g.AppendEntity(Line(i, 0, i, 1), 1), 0);
    const std::vector<EntityId> orderBefore = g.drawOrder[2];
    CKSelection sel;
    Select(g, sel, 5);
    Select(g, sel, 2);
    CKRsVt* e2 = g.At(2);
    CKRsVt* e5 = g.At(5);
    ASSERT_EQ(g.GroupSelected(sel), 1);
    EXPECT_EQ(g.At(4), e2);
    EXPECT_EQ(g.At(5), e5);
    EXPECT_EQ(e2->GetStatus(), kStatusGroupHead);
    EXPECT_EQ(e5->GetStatus(), kStatusGroupMember);
    EXPECT_EQ(sel.total, 0);
    // Same drawing order, under the new ids.
    ASSERT_EQ(g.drawOrder[2].size(), 6u);
    EXPECT_EQ(g.drawOrder[2][2], e2->id);
    EXPECT_EQ(g.drawOrder[2][5], e5->id);
    EXPECT_EQ(g.drawOrder[2][0], orderBefore[0]);

    DBox box;
    int32_t last = -1;
    ASSERT_EQ(g.GetGroupExtent(5, box, last), 1);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(box, (DBox{2, 0, 5, 1}));
    EXPECT_EQ(g.GetGroupExtent(0, box, last), 0);
}

TEST(Grouping, MembersWithoutAHeadStartTheirOwnRange)
{
    CKRsVtGrp g;
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(g.AppendEntity(Line(i, 0, i, 1), 1), 0);
        g.At(i)->SetStatus(kStatusGroupMember);
    }
    DBox box;
    int32_t last;
    ASSERT_EQ(g.GetGroupExtent(1, box, last), 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(box, (DBox{1, 0, 2, 1}));
}

TEST(IntList, AppendAssignAndFree)
{
    CKIntList list;
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(list.Append(i * 2), i);
    EXPECT_EQ(list[299], 598);
    list.Alloc(1000); // room only
    EXPECT_EQ(list.Count(), 300);
    list.Assign(3, nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2], 2);
    const int32_t values[] = {7, 8};
    list.Assign(2, values);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], 8);
    list.Alloc(0);
    EXPECT_EQ(list.Count(), 0);
}

namespace {

class FakeVectorDocument : public VectorDocumentServices {
public:
    mutable CKRsVtGrp root; // handed out by the const RootGroup
    CKSelection selection;
    double Resolution() const override { return 200; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override { n = d = 1; }
    void SetMeasureScale(int32_t, int32_t) override {}
    void SetSurveyOffset(int32_t, int32_t) override {}
    void SetMeasureOrigin(double, double, double, int32_t) override {}
    CKRsVtGrp* RootGroup() const override { return &root; }
    CKSelection& Selection() override { return selection; }
};

FakeVectorDocument* g_active = nullptr;

} // namespace

// A group knows its document: given to the root, taken by every group
// that becomes a member, at any depth; copies belong to none.
TEST(Group, MembersBelongToTheirHoldersDocument)
{
    FakeVectorDocument doc;
    auto inner = std::make_unique<CKRsVtGrp>();
    CKRsVtGrp* deeper = inner.get();
    auto middle = std::make_unique<CKRsVtGrp>();
    ASSERT_GT(middle->AppendEntity(std::move(inner), 1), 0);
    CKRsVtGrp* held = middle.get();
    ASSERT_GT(doc.root.AppendEntity(std::move(middle), 1), 0);
    EXPECT_EQ(deeper->Document(), nullptr);

    doc.root.SetDocument(&doc);
    EXPECT_EQ(held->Document(), &doc);
    EXPECT_EQ(deeper->Document(), &doc);
    auto late = std::make_unique<CKRsVtGrp>();
    CKRsVtGrp* inserted = late.get();
    ASSERT_GT(held->InsertEntity(0, std::move(late)), 0);
    EXPECT_EQ(inserted->Document(), &doc);
    EXPECT_EQ(DocumentOf(inserted), &doc);
    EXPECT_EQ(doc.root.DeepCopy()->Document(), nullptr);
}

TEST(Selection, OfTheActiveDocument)
{
    CKIntList list;
    EXPECT_EQ(CopySelectionIndices(nullptr, list), 0);
    FakeVectorDocument doc;
    g_active = &doc;
    SetActiveDocumentLookup([]() -> DocumentServices* { return g_active; });
    EXPECT_EQ(CopySelectionIndices(nullptr, list), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(doc.root.AppendEntity(Line(i, i, i + 1, i + 1), 1), 0);
    Select(doc.root, doc.selection, 3);
    Select(doc.root, doc.selection, 0);
    ASSERT_EQ(CopySelectionIndices(nullptr, list), 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 3);

    DBox box;
    ASSERT_EQ(GetSelectionDrawExtent(doc.root, doc, box), 1);
    EXPECT_EQ(box, (DBox{0, 0, 4, 4}));
    SetActiveDocumentLookup(nullptr);
    g_active = nullptr;
}
