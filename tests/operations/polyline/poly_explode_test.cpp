// Polyline explode on the operation bench: one line per segment (the
// closing one too for a closed polyline) with the polyline's attributes,
// in its place in the drawing order, after the user's OK; one undo step
// back to the saved drawing byte for byte; the polyline's group keeps its
// other members.
#include "operations/polyline/op_edit_polycut.h"

#include "tests/operations/polyline/polyline_fixture.h"

namespace {

using PolyExplodeTest = PolylineTest;

struct Segment {
    Pt a, b;
    bool operator==(const Segment&) const = default;
};
void PrintTo(const Segment& s, std::ostream* os)
{
    *os << "(" << s.a.x << ", " << s.a.y << ")-(" << s.b.x << ", " << s.b.y << ")";
}

} // namespace

TEST_F(PolyExplodeTest, OneLinePerSegmentInThePolylinesPlace)
{
    struct Case {
        const char* what;
        int32_t open;
        Pt click;
        std::vector<Segment> lines;
    };
    const std::vector<Pt> points = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    const Case cases[] = {
        {"open", 1, {30, 10}, {{{10, 10}, {50, 10}}, {{50, 10}, {50, 50}}, {{50, 50}, {10, 50}}}},
        {"closed, clicked far away",
         0,
         {5, 95},
         {{{10, 10}, {50, 10}}, {{50, 10}, {50, 50}}, {{50, 50}, {10, 50}}, {{10, 50}, {10, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolylineScene s;
        s.BuildGroupDrawing(points, c.open);
        std::vector<EntityId> order = s.Order();
        auto& op = s.Start<VCKOpEditPolyCut>(ID_MODIFY_POLYCUT);
        s.ExpectUndoRedo([&] { s.Input({Click(c.click.x, c.click.y)}); });
        ASSERT_EQ(s.Ui().messages().size(), 1u);
        EXPECT_EQ(s.Ui().messages()[0].text, VCKOpEditPolyCut::kConfirm);
        EXPECT_EQ(s.Ui().messages()[0].buttons, MessageButtons::OkCancel);
        EXPECT_EQ(s.Ui().messages()[0].icon, MessageIcon::Question);

        const auto n = static_cast<int32_t>(c.lines.size());
        ASSERT_EQ(s.Root().Count(), 4 + n);
        s.ExpectOtherEntitiesKept();
        std::vector<Segment> lines;
        std::vector<EntityId> ids;
        for (int32_t i = 4; i < 4 + n; ++i) {
            const auto* line = dynamic_cast<const CKRVLine*>(s.Root().At(i));
            ASSERT_NE(line, nullptr);
            lines.push_back({{line->start.x, line->start.y}, {line->end.x, line->end.y}});
            ids.push_back(line->id);
            EXPECT_EQ(line->lineType, 2);
            EXPECT_EQ(line->widthClass, 3);
            EXPECT_EQ(line->width, 0.35);
            EXPECT_EQ(line->layer, 0);
            EXPECT_EQ(line->pen, 5);
            EXPECT_EQ(line->GetStatus() & (kStatusGroupHead | kStatusGroupMember), 0u);
        }
        EXPECT_EQ(lines, c.lines);
        order.erase(order.begin() + 2);
        order.insert(order.begin() + 2, ids.begin(), ids.end());
        EXPECT_EQ(s.Order(), order);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_TRUE(s.Doc().selection.indices.empty());
        EXPECT_EQ(s.Doc().IsModified(), 1);
    }
}

TEST_F(PolyExplodeTest, CancelOrAnotherNearestEntityChangesNothing)
{
    BuildGroupDrawing({{10, 10}, {50, 10}, {50, 50}}, 1);
    auto& op = Start<VCKOpEditPolyCut>(ID_MODIFY_POLYCUT);
    const std::vector<uint8_t> before = SavedBytes();

    Ui().queueAnswer(MessageAnswer::Cancel);
    Input({Click(30, 10)});
    EXPECT_EQ(Ui().messages().size(), 1u);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());

    // The line at (150..190, 90) is nearer: no question, nothing done.
    Input({Click(170, 88)});
    EXPECT_EQ(Ui().messages().size(), 1u);

    ExpectSameBytes(SavedBytes(), before);
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Doc().IsModified(), 0);

    // A typed point is a click there: "30,90" is (30, 10) on the sheet.
    Input({Typed(u"30,90")});
    EXPECT_EQ(Ui().messages().size(), 2u);
    EXPECT_EQ(Root().Count(), 6);
}
