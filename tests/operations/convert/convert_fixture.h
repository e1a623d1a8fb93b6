// The layered bench with the conversion and display-order makers, snapping
// off, and helpers: entities made by hand, entity groups, the selection,
// the saved document's bytes and the draw-order lists by name.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); typed points count y up from the sheet's bottom edge
// at 100 mm.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/convert/convert_makers.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "tests/operations/operation_scene.h"
#include "tests/operations/saved_bytes.h"

class ConvertTest : public OperationScene {
protected:
    ConvertTest() : OperationScene(ConvertFactoryTable()) { StampVersionAndLayerIds(); }

    HeadlessUi& Ui() { return Bench().Ui(); }

    // Each returns the root-group index and names the entity for the
    // draw-order lists.
    int32_t AddLine(const std::string& name, tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        return Named(name, std::move(line));
    }
    // The arc from angle `from` to `to` (degrees, counter-clockwise on the
    // screen) about c.
    int32_t AddArc(const std::string& name, tagDVT2D c, double r, double from, double to)
    {
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = c;
        arc->radius = r;
        arc->start = OnCircle(c, r, from);
        arc->end = OnCircle(c, r, to);
        arc->GetExtent(nullptr, nullptr);
        return Named(name, std::move(arc));
    }
    static tagDVT2D OnCircle(tagDVT2D c, double r, double degrees)
    {
        const double t = degrees * kPi / 180;
        return {c.x + r * std::cos(t), c.y - r * std::sin(t)};
    }
    int32_t AddPolyline(const std::string& name, std::vector<tagDVT2D> points, int32_t open)
    {
        auto poly = std::make_unique<CKRVPolyLine>();
        poly->vertices = std::move(points);
        poly->open = open;
        poly->GetExtent(nullptr, nullptr);
        return Named(name, std::move(poly));
    }
    // A text 4 mm wide and 2 mm high standing on `at`.
    int32_t AddText(const std::string& name, tagDVT2D at)
    {
        auto text = std::make_unique<CKRVText>();
        text->insert = at;
        text->text = u"AB";
        text->textWidth = 4;
        text->height = 2;
        return Named(name, std::move(text));
    }
    int32_t Named(const std::string& name, std::unique_ptr<CKRsVt> e)
    {
        const int32_t index = scene.Add(std::move(e));
        names[Root().At(index)->id] = name;
        return index;
    }
    // Makes the entities at the indices (ascending and adjacent) one entity
    // group: the first its head, the rest members.
    void MakeGroup(int32_t first, int32_t last)
    {
        for (int32_t i = first; i <= last; ++i)
            Root().At(i)->OrStatus(i == first ? kStatusGroupHead : kStatusGroupMember);
    }
    void Select(std::vector<int32_t> indices)
    {
        (void)Doc().ClearSelection(0);
        for (int32_t i : indices)
            EXPECT_EQ(Doc().SelectEntity(i), 1);
    }
    // The names of a draw-order list; "?" for an id the test did not make.
    std::vector<std::string> Order(int list)
    {
        std::vector<std::string> out;
        for (const EntityId& id : Root().drawOrder[list]) {
            const auto found = names.find(id);
            out.push_back(found == names.end() ? "?" : found->second);
        }
        return out;
    }
    // "H" head, "M" member, "-" neither, and the type code, per entity in
    // array order.
    std::string Structure()
    {
        std::string s;
        for (int32_t i = 0; i < Root().Count(); ++i) {
            const uint32_t st = Root().At(i)->GetStatus();
            s += (st & kStatusGroupHead) ? "H" : (st & kStatusGroupMember) ? "M" : "-";
            s += std::to_string(Root().At(i)->GetType()) + " ";
        }
        return s;
    }
    // The document as its file holds it, nothing selected.
    std::vector<uint8_t> SavedBytes() { return SavedDocumentBytes(Doc(), scratch / "state.rvk"); }
    // Undo, redo, undo and redo give the saved files before and after the
    // last step.
    void ExpectUndoRedo(const std::vector<uint8_t>& before)
    {
        ExpectUndoRedoBytes(Doc(), scratch / "state.rvk", before);
    }
    static BenchRow Click(double x, double y)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y)};
    }
    static BenchRow RightClick(double x, double y)
    {
        return {.input = BenchInput::RightDown, .at = Mm(x, y)};
    }

    std::map<EntityId, std::string> names;
};
