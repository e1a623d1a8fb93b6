// The layered bench with this folder's makers, snapping off, and helpers:
// entities by hand, entity groups, clicks and typed lines through the
// view, and the saved document's bytes.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); a pick reaches 4 mm (8 pixels) from the cursor.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "operations/modify/modify_makers.h"
#include "operations/modify/op_ang_process.h"
#include "tests/operations/operation_scene.h"

class ModifyTest : public OperationScene {
protected:
    ModifyTest() : OperationScene(ModifyFactoryTable())
    {
        cornerSettings() = CornerSettings{};
        CloseAngleDialog();
    }
    ~ModifyTest() override
    {
        CloseAngleDialog();
        cornerSettings() = CornerSettings{};
    }
    // The corner dialog holds no answer, was not shown, and answers Cancel
    // unless a test queues otherwise.
    static void CloseAngleDialog()
    {
        scriptedDialogHost().Clear(DialogKind::AngPros);
        scriptedDialogHost().Never(DialogKind::AngPros);
        scriptedDialogHost().shown.clear();
    }

    // A line of line type 2 and width class 3, which the results keep.
    int32_t AddLine(tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        line->lineType = 2;
        line->widthClass = 3;
        return scene.Add(std::move(line));
    }
    int32_t AddPolyline(std::vector<tagDVT2D> vertices, bool closed = false, double height = 0)
    {
        auto poly = std::make_unique<CKRVPolyLine>();
        poly->vertices = std::move(vertices);
        poly->open = closed ? 0 : 1;
        poly->heightValue = height;
        poly->heightFlag = height != 0 ? 1 : 0;
        return scene.Add(std::move(poly));
    }
    // Makes one entity group of the consecutive entities first … last, the
    // first as its head, as the group command leaves them.
    void MakeGroup(int32_t first, int32_t last)
    {
        for (int32_t i = first; i <= last; ++i)
            Root().At(i)->OrStatus(i == first ? kStatusGroupHead : kStatusGroupMember);
    }

    // These operations act on the release: a click presses and releases
    // at one point.
    static BenchRow Click(double x, double y)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y)};
    }
    static BenchRow RightClick(double x, double y)
    {
        return {.input = BenchInput::RightDown, .at = Mm(x, y)};
    }

    template <class T>
    const T* At(int32_t i)
    {
        if (i < 0 || i >= Root().Count())
            return nullptr;
        return dynamic_cast<const T*>(Root().At(i));
    }
};

inline double Distance(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance from p to the infinite line through a and b.
inline double DistanceToLineThrough(tagDVT2D a, tagDVT2D b, tagDVT2D p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-6);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-6);                                                            \
    } while (0)
