// The layered bench with the program's selection and erase makers and
// snapping off (a point then lands on the nearest element), with entities
// made by hand and the saved document's bytes.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); the sheet is 200 × 100 mm and typed absolute y counts
// up from its bottom edge.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "environment/option_values.h"
#include "operations/erase/erase_makers.h"
#include "operations/select/select_makers.h"
#include "tests/operations/operation_scene.h"

inline constexpr double kTau = 6.283185307179586;

class EraseTest : public OperationScene {
public:
    EraseTest() : OperationScene(EraseMakers()) {}

    static std::span<const FactoryRow> EraseMakers()
    {
        static const std::vector<FactoryRow> table =
            FactoryTableWith({SelectOperationMakers(), EraseOperationMakers()});
        return table;
    }

    int32_t Add(std::unique_ptr<CKRsVt> e, int32_t layer = 0, int32_t pen = 0)
    {
        e->layer = layer;
        e->pen = pen;
        return scene.Add(std::move(e));
    }
    int32_t AddLine(tagDVT2D a, tagDVT2D b, int32_t layer = 0, int32_t pen = 0)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        return Add(std::move(line), layer, pen);
    }
    // Makes the entities one entity group.
    void Group(std::vector<int32_t> indices)
    {
        (void)Doc().ClearSelection(0);
        for (int32_t i : indices)
            ASSERT_EQ(Doc().SelectEntity(i), 1);
        ASSERT_EQ(Root().GroupSelected(Doc().selection), 1);
        (void)Doc().ClearSelection(0);
    }

    const CKRsVt* Find(const EntityId& id) const
    {
        const CKRsVtGrp& root = *const_cast<EraseTest*>(this)->Doc().RootGroup();
        return root.FindById(id);
    }
    // The lines of the drawing as their ends, in draw order.
    std::vector<std::pair<tagDVT2D, tagDVT2D>> LinesInDrawOrder()
    {
        std::vector<std::pair<tagDVT2D, tagDVT2D>> lines;
        for (const EntityId& id : Root().drawOrder[2])
            if (const auto* line = dynamic_cast<const CKRVLine*>(Root().FindById(id)))
                lines.emplace_back(line->start, line->end);
        return lines;
    }
    // The document as its file holds it, nothing selected.
    std::string SavedBytes()
    {
        for (int32_t i = 0; i < Root().Count(); ++i)
            Root().At(i)->AndStatus(~kStatusSelected);
        Doc().selection.Empty();
        const auto file = scratch / "state.rvk";
        EXPECT_EQ(Doc().WriteDocumentFile(file), 1);
        return fileBytes(file);
    }
    // Where two files first differ; npos when they are equal.
    static size_t FirstDifference(const std::string& a, const std::string& b)
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return i;
        return a.size() == b.size() ? std::string::npos : n;
    }
    // Undo gives back the bytes before, redo those after.
    void ExpectUndoRedo(const std::string& before)
    {
        const std::string after = SavedBytes();
        ASSERT_NE(FirstDifference(after, before), std::string::npos) << "nothing changed";
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_EQ(FirstDifference(SavedBytes(), before), std::string::npos) << "undo";
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_EQ(FirstDifference(SavedBytes(), after), std::string::npos) << "redo";
    }

    static BenchRow Click(double x, double y)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y)};
    }
    static BenchRow RightClick(double x, double y)
    {
        return {.input = BenchInput::RightDown, .at = Mm(x, y)};
    }
    // A sheet point typed in absolute coordinates.
    static BenchRow Typed(double x, double y)
    {
        const std::string text = std::to_string(x) + "," + std::to_string(100 - y);
        return {.input = BenchInput::Typed, .text = std::u16string(text.begin(), text.end())};
    }
};

// The angle of p about c on the y-down sheet, in [0, 2π).
inline double SheetAngle(tagDVT2D c, tagDVT2D p)
{
    const double a = std::atan2(p.y - c.y, p.x - c.x);
    return a < 0 ? a + kTau : a;
}

// Whether the arc from `from` to `to` through decreasing angle (the
// direction-0 arc's way) passes angle a.
inline bool DecreasingSweepHolds(double from, double to, double a)
{
    const auto wrap = [](double x) {
        x = std::fmod(x, kTau);
        return x < 0 ? x + kTau : x;
    };
    return wrap(from - a) <= wrap(from - to);
}

#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-6);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-6);                                                            \
    } while (0)

using Segment = std::pair<tagDVT2D, tagDVT2D>;

// The segments in order against the expected ends.
inline void ExpectSegments(const std::vector<Segment>& got, const std::vector<Segment>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR_POINT(got[i].first, want[i].first.x, want[i].first.y);
        EXPECT_NEAR_POINT(got[i].second, want[i].second.x, want[i].second.y);
    }
}
