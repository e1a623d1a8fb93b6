// The layered bench with the polyline makers, snapping off, and a drawing
// every test starts from: a lone line, then an entity group of a line (its
// head), the polyline under edit and another line, then a last line. The
// members of the group that are not edited must survive every operation.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); four layers are in use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_poly_height.h"
#include "document/undo_mgr.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/polyline/polyline_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/scratch_folder.h"

struct Pt {
    double x, y;
};

class PolylineScene {
public:
    PolylineScene() : scene(std::make_unique<VCKOperate>())
    {
        Options().PointMode.on = 0;
        Bench().Manager().UseFactoryTable(PolylineFactoryTable());
        Doc().vectorMode = 1;
        // Undo finds an entity's layer by the layer's image: each layer
        // gets one of its own.
        for (int32_t i = 1; i < 4; ++i)
            EXPECT_EQ(Doc().Layer(i).CreateBlankImage(200, 100, 254, 254), 1);
        Doc().MakeEngineLayerCurrent(0);
        // Undo gives an entity back in its layer's colour: every entity
        // here has it.
        Doc().Layer(0).colorIndex = 5;
        Doc().Layer(1).colorIndex = 6;
        scriptedDialogHost().Clear(DialogKind::PolyHeight);
        scriptedDialogHost().Never(DialogKind::PolyHeight);
        scriptedDialogHost().shown.clear();
    }
    ~PolylineScene()
    {
        scriptedDialogHost().Clear(DialogKind::PolyHeight);
        scriptedDialogHost().Never(DialogKind::PolyHeight);
        scriptedDialogHost().shown.clear();
    }

    CFsDoc& Doc() { return scene.Doc(); }
    CKRsVtGrp& Root() { return scene.Root(); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }
    OperationBench& Bench() { return *scene.bench; }
    HeadlessUi& Ui() { return Bench().Ui(); }
    void Input(std::vector<BenchRow> rows) { Bench().Run(rows); }
    VCKOperate* Op() { return Bench().Manager().MainOperation(); }
    template <class T>
    T& Start(uint32_t command)
    {
        EXPECT_EQ(Bench().Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<T*>(Op());
        EXPECT_NE(op, nullptr);
        return *op;
    }

    int32_t AddLine(Pt a, Pt b, int32_t layer = 0)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = {a.x, a.y};
        line->end = {b.x, b.y};
        line->layer = layer;
        line->pen = Doc().Layer(layer).colorIndex;
        return scene.Add(std::move(line));
    }
    int32_t AddPolyline(std::vector<Pt> points, int32_t open = 1, int32_t layer = 0)
    {
        auto polyline = std::make_unique<CKRVPolyLine>();
        for (const Pt& p : points)
            polyline->vertices.push_back({p.x, p.y});
        polyline->open = open;
        polyline->layer = layer;
        polyline->pen = Doc().Layer(layer).colorIndex;
        polyline->lineType = 2;
        polyline->widthClass = 3;
        polyline->width = 0.35;
        return scene.Add(std::move(polyline));
    }

    // The drawing every test edits: index 0 a lone line, 1 the group's head
    // line, 2 the polyline, 3 the group's last line, 4 a last line; the
    // polyline is the group's middle member. Nothing selected, unmodified,
    // no undo records.
    void BuildGroupDrawing(std::vector<Pt> points, int32_t open)
    {
        AddLine({150, 90}, {190, 90});
        AddLine({150, 5}, {190, 5});
        AddPolyline(points, open);
        AddLine({150, 80}, {190, 70});
        for (int32_t i = 1; i <= 3; ++i)
            EXPECT_EQ(Doc().SelectEntity(i), 1);
        Root().CollectSelection(Doc().selection);
        ASSERT_EQ(Root().GroupSelected(Doc().selection), 1);
        AddLine({150, 60}, {190, 60});
        ASSERT_EQ(Root().At(2)->GetType(), kTypePolyLine);
        Doc().SetModifiedFlag(0);
        Undo().Clear();
    }
    const CKRVPolyLine& PolylineAt(int32_t i)
    {
        const auto* p = dynamic_cast<const CKRVPolyLine*>(Root().At(i));
        EXPECT_NE(p, nullptr) << "no polyline at " << i;
        static const CKRVPolyLine none;
        return p ? *p : none;
    }
    static std::vector<Pt> VerticesOf(const CKRVPolyLine& p)
    {
        std::vector<Pt> out;
        for (const tagDVT2D& v : p.vertices)
            out.push_back({v.x, v.y});
        return out;
    }
    // The entities' ids in list 2 of the drawing order.
    std::vector<EntityId> Order() { return Root().drawOrder[2]; }
    // The document as its file holds it, nothing selected.
    std::vector<uint8_t> SavedBytes()
    {
        std::vector<uint32_t> selected;
        for (int32_t i = 0; i < Root().Count(); ++i)
            selected.push_back(Root().At(i)->GetStatus() & kStatusSelected);
        for (int32_t i = 0; i < Root().Count(); ++i)
            Root().At(i)->AndStatus(~kStatusSelected);
        const auto file = scratch / "state.rvk";
        EXPECT_EQ(Doc().WriteDocumentFile(file), 1);
        // Writing empties the selection: it is put back as it was.
        for (int32_t i = 0; i < Root().Count(); ++i)
            Root().At(i)->OrStatus(selected[static_cast<size_t>(i)]);
        Root().CollectSelection(Doc().selection);
        const std::string bytes = fileBytes(file);
        return {bytes.begin(), bytes.end()};
    }
    // Equal saved drawings; a difference is shown by its first byte.
    static void ExpectSameBytes(const std::vector<uint8_t>& actual,
                                const std::vector<uint8_t>& expected)
    {
        EXPECT_EQ(actual.size(), expected.size());
        const size_t n = std::min(actual.size(), expected.size());
        for (size_t i = 0; i < n; ++i)
            if (actual[i] != expected[i]) {
                std::string a, b;
                for (size_t k = i; k < std::min(n, i + 24); ++k) {
                    a += std::to_string(actual[k]) + " ";
                    b += std::to_string(expected[k]) + " ";
                }
                ADD_FAILURE() << "the saved drawings differ from byte " << i << " of " << n
                              << ":\n  " << a << "\n  " << b;
                return;
            }
    }
    // `change` done, undone and redone: the saved drawing before and after
    // it come back byte for byte, and the change is one undo step.
    template <class Change>
    void ExpectUndoRedo(Change change)
    {
        const std::vector<uint8_t> before = SavedBytes();
        const int32_t records = Undo().RecordCount();
        change();
        ASSERT_EQ(Undo().RecordCount(), records + 1);
        const std::vector<uint8_t> after = SavedBytes();
        EXPECT_NE(before, after);
        ASSERT_NE(Undo().Undo(), 0);
        ExpectSameBytes(SavedBytes(), before);
        ASSERT_NE(Undo().Redo(), 0);
        ExpectSameBytes(SavedBytes(), after);
    }
    // The group's head and last member, and the lone lines, by their ends.
    void ExpectOtherEntitiesKept()
    {
        int lines = 0, head = 0, members = 0;
        for (int32_t i = 0; i < Root().Count(); ++i) {
            const auto* line = dynamic_cast<const CKRVLine*>(Root().At(i));
            if (!line || line->start.x != 150)
                continue;
            ++lines;
            head += (line->GetStatus() & kStatusGroupHead) != 0;
            members += (line->GetStatus() & kStatusGroupMember) != 0;
        }
        EXPECT_EQ(lines, 4) << "the lines beside the polyline";
        EXPECT_EQ(head, 1) << "the group's head";
        EXPECT_EQ(members, 1) << "the group's other member";
    }

    static BenchRow Click(double x, double y)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y)};
    }
    static BenchRow DragFrom(Pt a, Pt b)
    {
        return {.input = BenchInput::Drag, .at = Mm(a.x, a.y), .to = Mm(b.x, b.y)};
    }
    static BenchRow DoubleClick(double x, double y)
    {
        return {.input = BenchInput::DoubleClick, .at = Mm(x, y)};
    }
    static BenchRow RightClick(double x, double y)
    {
        return {.input = BenchInput::RightDown, .at = Mm(x, y)};
    }
    static BenchRow Typed(std::u16string text)
    {
        return {.input = BenchInput::Typed, .text = std::move(text)};
    }
    // One double-click time and more.
    void WaitForDoubleClickTime() { Ui().advance(std::chrono::milliseconds(600)); }

    ScratchFolder scratch;
    LayeredBench scene;
};

class PolylineTest : public ::testing::Test, public PolylineScene {};

inline bool operator==(const Pt& a, const Pt& b)
{
    return a.x == b.x && a.y == b.y;
}
inline void PrintTo(const Pt& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
