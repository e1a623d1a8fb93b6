// The layered bench with the measured-parameter maker, snapping off, the
// dialog answered by script, and helpers: entities made by hand, clicks in
// sheet millimetres, the saved document's bytes and undo checks.
//
// The bench shows 2 client pixels a millimetre, so clicks on whole and half
// millimetres land exactly. Lengths are measured in millimetres at 1:1.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_param.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/param/op_mparam.h"
#include "operations/param/param_makers.h"
#include "platform/ui.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"
#include "tests/operations/saved_bytes.h"

class ParamTest : public OperationScene {
protected:
    using Answer = ScriptedDialogHost::Answer;

    ParamTest() : OperationScene(ParamFactoryTable())
    {
        StampVersionAndLayerIds();
        Host().shown.clear();
        Host().Clear(DialogKind::Param);
        Host().Never(DialogKind::Param);
    }
    ~ParamTest() override
    {
        Host().Clear(DialogKind::Param);
        Host().Never(DialogKind::Param);
        Host().shown.clear();
    }

    HeadlessUi& Ui() { return Bench().Ui(); }
    static ScriptedDialogHost& Host() { return scriptedDialogHost(); }

    VCKOpMParam& Start(uint32_t command = ID_MODIFY_PARAM)
    {
        return OperationScene::Start<VCKOpMParam>(command);
    }

    // Answers of the dialog, in order.
    static void Press(const char* button)
    {
        Host().Queue(DialogKind::Param, Answer({}, 0, {button}));
    }
    static void Execute(double value)
    {
        Host().Queue(DialogKind::Param, Answer({{"value", value}}));
    }
    static void Finish() { Host().Queue(DialogKind::Param, Answer({}, kIdCancel)); }
    const CDlgParam& Shown(size_t i) const { return Host().Shown<CDlgParam>(DialogKind::Param, i); }
    size_t ShownCount() const { return Host().ShownCount(DialogKind::Param); }

    int32_t AddLine(tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        line->GetExtent(nullptr, nullptr);
        return scene.Add(std::move(line));
    }
    const CKRVLine& LineAt(int32_t i) { return static_cast<const CKRVLine&>(*Root().At(i)); }
    int32_t CountOfType(int32_t type)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < Root().Count(); ++i)
            n += Root().At(i)->GetType() == type;
        return n;
    }

    // Measure points, display position: the mark is made and the dialog shown.
    void Mark(tagDVT2D p1, tagDVT2D p2, tagDVT2D d)
    {
        Run({Click(p1.x, p1.y), Click(p2.x, p2.y), Click(d.x, d.y)});
    }
    void Window(tagDVT2D a, tagDVT2D b) { Run({Click(a.x, a.y), Click(b.x, b.y)}); }

    // The document as its file holds it, nothing selected.
    std::vector<uint8_t> SavedBytes() { return SavedDocumentBytes(Doc(), scratch / "state.rvk"); }
    // Undo, redo, undo and redo give the saved files before and after the
    // last step.
    void ExpectUndoRedo(const std::vector<uint8_t>& before)
    {
        ExpectUndoRedoBytes(Doc(), scratch / "state.rvk", before);
    }
    int32_t LastUndoType() { return Undo().Current() ? Undo().Current()->GetType() : 0; }

    static BenchRow Click(double x, double y)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y)};
    }
    static BenchRow RightClick(double x, double y)
    {
        return {.input = BenchInput::RightDown, .at = Mm(x, y)};
    }
};
