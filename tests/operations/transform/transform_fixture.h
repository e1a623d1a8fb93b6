// The layered bench with the program's selection and transform makers,
// snapping off, the fixed rotation angle at its start value and a few
// helpers: entities by hand, the selection, the saved document's bytes.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); the layer's image has 10 pixels a millimetre.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_ang.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/select/select_makers.h"
#include "operations/transform/transform_makers.h"
#include "tests/operations/operation_scene.h"

struct Ends {
    tagDVT2D start, end;
};
inline void PrintTo(const Ends& e, std::ostream* os)
{
    *os << "(" << e.start.x << ", " << e.start.y << ")-(" << e.end.x << ", " << e.end.y << ")";
}

class TransformTest : public OperationScene {
protected:
    TransformTest() : OperationScene(TransformMakers())
    {
        FixedRotationAngle() = 10;
        scriptedDialogHost().Clear(DialogKind::InputAng);
        scriptedDialogHost().Never(DialogKind::InputAng);
    }
    ~TransformTest() override
    {
        scriptedDialogHost().Clear(DialogKind::InputAng);
        scriptedDialogHost().Never(DialogKind::InputAng);
        FixedRotationAngle() = 10;
    }

    static std::span<const FactoryRow> TransformMakers()
    {
        static const std::vector<FactoryRow> table =
            FactoryTableWith({SelectOperationMakers(), TransformOperationMakers()});
        return table;
    }

    void Select(std::vector<int32_t> indices)
    {
        (void)Doc().ClearSelection(0);
        for (int32_t i : indices)
            EXPECT_EQ(Doc().SelectEntity(i), 1);
    }
    // The line at `i` (after a rotation the copies stand last).
    Ends LineAt(int32_t i)
    {
        const auto* line = dynamic_cast<const CKRVLine*>(Root().At(i));
        EXPECT_NE(line, nullptr);
        return line ? Ends{line->start, line->end} : Ends{};
    }
    // The document as its file holds it, nothing selected.
    std::vector<uint8_t> SavedBytes()
    {
        for (int32_t i = 0; i < Root().Count(); ++i)
            Root().At(i)->AndStatus(~kStatusSelected);
        Doc().selection.Empty();
        const auto file = scratch / "state.rvk";
        EXPECT_EQ(Doc().WriteDocumentFile(file), 1);
        const std::string bytes = fileBytes(file);
        return {bytes.begin(), bytes.end()};
    }
    static BenchRow Click(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y), .keys = keys};
    }
};

// Points equal to a micrometre.
#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-6);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-6);                                                            \
    } while (0)
