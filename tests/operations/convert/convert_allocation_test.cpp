// Every allocation of a conversion failing in turn (the counting operator
// new of this executable). An arc or a polyline is replaced whole, in its
// slot and entity group, under a record that undo plays back, or the
// drawing, its draw order and the undo steps stay as they were. Lines to
// free curves converts chain by chain: a chain whose curve went in lost
// its lines, every other chain kept them. Entities not kept show as leaks
// under the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "document/lines_to_spline.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/convert/convert_makers.h"
#include "operations/convert/op_modify_arc2circ.h"
#include "operations/convert/op_modify_poly2sp.h"
#include "resources/command_ids.h"
#include "tests/support/counting_new.h"
#include "tests/support/operation_bench.h"

namespace {

using Lists = std::array<std::vector<EntityId>, CKRsVtGrp::kDrawOrderLists>;

Lists listsOf(const CKRsVtGrp& root)
{
    Lists lists;
    for (int i = 0; i < CKRsVtGrp::kDrawOrderLists; ++i)
        lists[size_t(i)] = root.drawOrder[i];
    return lists;
}

// "H" head, "M" member, "-" neither, and the type code, per entity.
std::string structureOf(const CKRsVtGrp& root)
{
    std::string s;
    for (int32_t i = 0; i < root.Count(); ++i) {
        const uint32_t st = root.At(i)->GetStatus();
        s += (st & kStatusGroupHead) ? "H" : (st & kStatusGroupMember) ? "M" : "-";
        s += std::to_string(root.At(i)->GetType()) + " ";
    }
    return s;
}

std::unique_ptr<CKRVLine> lineOf(tagDVT2D a, tagDVT2D b)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = a;
    line->end = b;
    return line;
}

// A bench with one shown layer and the conversion makers; the entities
// are made by the test.
struct Drawing {
    std::unique_ptr<OperationBench> bench = std::make_unique<OperationBench>();

    Drawing()
    {
        bench->Manager().UseFactoryTable(ConvertFactoryTable());
        CFsDoc& doc = Doc();
        EXPECT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
        doc.vectorMode = 1;
    }
    CFsDoc& Doc() { return bench->Document(); }
    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    void Add(std::unique_ptr<CKRsVt> e) { EXPECT_GT(Root().AppendEntity(std::move(e), 1), 0); }
};

class ConvertAllocation : public ::testing::Test {
protected:
    ConvertAllocation() { ResetOptionValues(); }
    ~ConvertAllocation() override { ResetOptionValues(); }

    // The entity in the middle of the group line, `middle`, line is
    // replaced by a click on p, each allocation failing in turn.
    template <class Op>
    void ReplacedWholeOrNotAtAll(uint32_t command, std::unique_ptr<CKRsVt> (*middle)(), tagDVT2D p,
                                 int32_t oldType, int32_t newType, bool lastInList)
    {
        bool passedTheLast = false;
        int whole = 0, none = 0;
        for (long n = 1; n < 5000 && !passedTheLast; ++n) {
            SCOPED_TRACE(n);
            Drawing d;
            d.Add(lineOf({10, 10}, {20, 10}));
            d.Add(middle());
            d.Add(lineOf({10, 90}, {20, 90}));
            d.Root().At(0)->OrStatus(kStatusGroupHead);
            d.Root().At(1)->OrStatus(kStatusGroupMember);
            d.Root().At(2)->OrStatus(kStatusGroupMember);
            ASSERT_EQ(d.bench->Manager().CreateOperation(command, 0), 1);
            auto* op = dynamic_cast<Op*>(d.bench->Manager().MainOperation());
            ASSERT_NE(op, nullptr);
            const Lists before = listsOf(d.Root());
            const std::string structure = structureOf(d.Root());
            const EntityId oldId = d.Root().At(1)->id;
            d.bench->Ui().queueAnswer(MessageAnswer::Ok);

            const long seen = armed(n, [&] {
                try {
                    (void)op->OnPoint(0, {0, 0}, p, p);
                } catch (const std::bad_alloc&) {
                    // Before the question: nothing asked, nothing changed.
                }
            });
            passedTheLast = seen < n;

            CKRsVtGrp& root = d.Root();
            ASSERT_EQ(root.Count(), 3);
            const int32_t type = root.At(1)->GetType();
            ASSERT_TRUE(type == oldType || type == newType) << type;
            EXPECT_FALSE(op->IsBusy());
            CKUndoMgr& undo = d.Doc().UndoManager();
            if (type == oldType) {
                ++none;
                EXPECT_EQ(listsOf(root), before);
                EXPECT_EQ(structureOf(root), structure);
                EXPECT_EQ(undo.RecordCount(), 0);
                EXPECT_EQ(d.Doc().IsModified(), 0);
                continue;
            }
            ++whole;
            std::string expected = structure;
            expected.replace(expected.find(std::to_string(oldType), 3), 1, std::to_string(newType));
            EXPECT_EQ(structureOf(root), expected);
            Lists after = before;
            std::vector<EntityId>& geometry = after[2];
            const EntityId newId = root.At(1)->id;
            if (lastInList) {
                geometry.erase(std::find(geometry.begin(), geometry.end(), oldId));
                geometry.push_back(newId);
            } else {
                *std::find(geometry.begin(), geometry.end(), oldId) = newId;
            }
            EXPECT_EQ(listsOf(root), after);
            const CKUndoCmd* record = undo.Current();
            ASSERT_NE(record, nullptr);
            if (record->hasAfter) {
                ASSERT_NE(undo.Undo(), 0);
                EXPECT_EQ(root.At(1)->GetType(), oldType);
                EXPECT_EQ(root.At(1)->id, oldId);
                EXPECT_EQ(structureOf(root), structure);
                EXPECT_EQ(listsOf(root), before);
            }
        }
        EXPECT_TRUE(passedTheLast);
        EXPECT_GT(whole, 0);
        EXPECT_GT(none, 0);
    }
};

std::unique_ptr<CKRsVt> anArc()
{
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {50, 50};
    arc->radius = 10;
    arc->start = {60, 50};
    arc->end = {40, 50}; // the upper half on the screen
    return arc;
}

std::unique_ptr<CKRsVt> aPolyline()
{
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->vertices = {{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    poly->open = 0;
    return poly;
}

} // namespace

TEST_F(ConvertAllocation, ArcBecomesTheCircleWholeOrNotAtAll)
{
    ReplacedWholeOrNotAtAll<VCKOpModifyArc2Circ>(ID_MODIFY_ARC2CIRC, anArc, {50, 38}, kTypeArc,
                                                 kTypeCircle, false);
}

TEST_F(ConvertAllocation, PolylineBecomesTheCurveWholeOrNotAtAll)
{
    ReplacedWholeOrNotAtAll<VCKOpModifyPoly2Sp>(ID_MODIFY_POLY2SP, aPolyline, {50, 39},
                                                kTypePolyLine, kTypeNurbs, true);
}

// Two chains of two lines and a selected circle. Whatever fails, a chain
// has either its curve and none of its lines or all its lines and no
// curve; the second converts only after the first; undo brings the lines
// back; the circle stays.
TEST_F(ConvertAllocation, LinesToCurvesChainByChain)
{
    bool passedTheLast = false;
    std::array<int, 3> seenConverted{};
    for (long n = 1; n < 5000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        Drawing d;
        d.Add(lineOf({10, 10}, {20, 10}));
        d.Add(lineOf({20, 10}, {30, 20}));
        d.Add(lineOf({10, 60}, {20, 60}));
        d.Add(lineOf({30, 70}, {20, 60}));
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = {80, 80};
        circle->radius = 5;
        d.Add(std::move(circle));
        std::array<EntityId, 4> lines;
        for (int32_t i = 0; i < 4; ++i)
            lines[size_t(i)] = d.Root().At(i)->id;
        for (int32_t i = 0; i < 5; ++i)
            ASSERT_EQ(d.Doc().SelectEntity(i), 1);
        // Room for one more id in the geometry list: the second curve's
        // append has to grow it, so that some failing allocation refuses
        // the second chain after the first went in.
        std::vector<EntityId> tight;
        tight.reserve(d.Root().drawOrder[2].size() + 1);
        tight.assign(d.Root().drawOrder[2].begin(), d.Root().drawOrder[2].end());
        d.Root().drawOrder[2].swap(tight);
        const Lists before = listsOf(d.Root());
        SplineConversion conversion{d.Doc(), {}, {}};
        const long seen = armed(n, [&] {
            try {
                (void)ConvertPolylinesToSplines(conversion);
            } catch (const std::bad_alloc&) {
                // The redraw or the selection after the change.
            }
        });
        passedTheLast = seen < n;

        CKRsVtGrp& root = d.Root();
        const auto present = [&](const EntityId& id) { return root.FindById(id) != nullptr; };
        int32_t curves = 0, circles = 0;
        for (int32_t i = 0; i < root.Count(); ++i) {
            curves += root.At(i)->GetType() == kTypeNurbs;
            circles += root.At(i)->GetType() == kTypeCircle;
        }
        EXPECT_EQ(circles, 1);
        int converted = 0;
        for (int chain = 0; chain < 2; ++chain) {
            const bool first = present(lines[size_t(2 * chain)]);
            const bool second = present(lines[size_t(2 * chain + 1)]);
            EXPECT_EQ(first, second) << "chain " << chain;
            converted += first ? 0 : 1;
            if (chain == 1 && !first) {
                EXPECT_FALSE(present(lines[0])) << "the second chain before the first";
            }
        }
        EXPECT_EQ(curves, converted);
        ++seenConverted[size_t(converted)];
        CKUndoMgr& undo = d.Doc().UndoManager();
        if (converted == 0) {
            EXPECT_EQ(undo.RecordCount(), 0);
            EXPECT_EQ(listsOf(root), before);
        } else {
            const CKUndoCmd* record = undo.Current();
            ASSERT_NE(record, nullptr);
            if (record->hasAfter) {
                ASSERT_NE(undo.Undo(), 0);
                EXPECT_EQ(root.Count(), 5);
                for (const EntityId& id : lines)
                    EXPECT_TRUE(present(id));
                EXPECT_EQ(listsOf(root), before);
            }
        }
    }
    EXPECT_TRUE(passedTheLast);
    EXPECT_GT(seenConverted[0], 0);
    EXPECT_GT(seenConverted[1], 0) << "no failure between the two chains";
    EXPECT_GT(seenConverted[2], 0);
}
