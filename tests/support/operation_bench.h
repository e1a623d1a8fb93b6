// A bench for operations without a display: a real document with its
// operation manager and a real view on a recording window, driven by a
// table of input events through the view's own input path, so that the
// view's rules (the pick tolerance, the snap result before a left press,
// the right button to the manager, the transient operation first) hold as
// in the program.
//
//   OperationBench  the document, view, manager, headless frame and
//                   scripted message answers; Install and Run
//   BenchRow        one input event of the table
//   Mm, Px          a point in sheet millimetres or client pixels
//
// The sheet is 200 × 100 mm without margins in a 400 × 300 client area at
// zoom 1: 2 client pixels a millimetre, the sheet's top-left at client
// (0, 50). Nothing is painted; the view's client contexts record.
//
// The bench installs its own headless frame and user-interface services
// for its lifetime and puts back the ones it found. Typed input goes to
// `commandLine` and to the headless frame's command line, which the
// operations read, then Enter goes through the view.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "operations/op_cmd_manager.h"
#include "platform/ui.h"

enum class BenchInput {
    LeftDown,
    LeftUp,
    Move,
    Drag,        // left down at `at`, moves to `to`, left up there
    DoubleClick, // down, up, double click, up
    RightDown,
    RightUp,
    Key,   // `command` to the view: ID_ENTERKEY_DOWN, CMD_CTRL_LEFT …
    Typed, // `text` on the command line, then Enter
};

struct BenchPoint {
    enum class Unit { Client, Sheet };
    Unit unit = Unit::Client;
    double x = 0, y = 0;
};
inline BenchPoint Mm(double x, double y)
{
    return {BenchPoint::Unit::Sheet, x, y};
}
inline BenchPoint Px(int32_t x, int32_t y)
{
    return {BenchPoint::Unit::Client, double(x), double(y)};
}

struct BenchRow {
    BenchInput input = BenchInput::Move;
    BenchPoint at{};
    BenchPoint to{};       // Drag: where the button comes up
    uint32_t keys = 0;     // MK_SHIFT, MK_CONTROL held besides the buttons
    uint32_t command = 0;  // Key
    std::u16string text{}; // Typed
};

class OperationBench {
public:
    static constexpr DcSize kClient{400, 300};
    static constexpr int kDragMoves = 4; // equal steps from press to release

    OperationBench();
    ~OperationBench();
    OperationBench(const OperationBench&) = delete;
    OperationBench& operator=(const OperationBench&) = delete;

    CFsDoc& Document() { return *doc_; }
    CFsView& View() { return *view_; }
    RecordingViewWindow& Window() { return window_; }
    COpCmdManager& Manager();
    HeadlessDocumentFrame& Frame() { return frame_; }
    // Message boxes answer what is queued here.
    HeadlessUi& Ui() { return ui_; }

    // Installs `operation` under `command` as the main or the transient
    // operation; returns the manager's answer.
    int Install(std::unique_ptr<VCKOperate> operation, uint32_t command, bool transient = false);
    // The client point of a bench point.
    DcPoint Client(BenchPoint p) const;
    // Feeds the rows to the view in order.
    void Run(std::span<const BenchRow> rows);

    // The command bar's line as typed.
    std::u16string commandLine;

private:
    void mouse(ViewMouse kind, uint32_t keys, DcPoint point);

    HeadlessUi ui_;
    HeadlessDocumentFrame frame_;
    UiServices* previousUi_ = nullptr;
    DocumentFrame* previousFrame_ = nullptr;
    CFsDoc* previousActive_ = nullptr;
    RecordingViewWindow window_;
    std::unique_ptr<CFsDoc> doc_;
    std::unique_ptr<CFsView> view_;
};
