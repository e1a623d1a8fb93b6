/*
 * Builds the headless document and view that operation tests run on, and feeds them scripted
 * input. The constructor swaps its own services into program-wide slots before making the document
 * and then the view; the destructor takes these down and restores the slots. Run turns each row
 * into mouse or command calls on the view, placing points through Client. Since each bench
 * restores what it found, overlapping benches must be destroyed in reverse order of creation.
 */
#include "tests/support/operation_bench.h"

#include <cmath>

#include "document/doc_operations.h"

OperationBench::OperationBench()
{
    previousUi_ = installUiServices(&ui_);
    previousFrame_ = installDocumentFrame(&frame_);
    previousActive_ = docApp().active;
    // The document gets the program's operation manager.
    OperationFactory previous = installOperationFactory(MakeOperationManager);
    doc_ = std::make_unique<CFsDoc>();
    (void)installOperationFactory(std::move(previous));

    doc_->paperIndex = kPaperUser;
    doc_->userWidth = 200;
    doc_->userHeight = 100;
    doc_->orientation = 1;
    for (auto& margin : doc_->margins)
        margin = 0;
    doc_->UpdateSheetSize();
    SetActiveDocument(doc_.get());

    window_.client = kClient;
    view_ = std::make_unique<CFsView>(*doc_, window_);
    view_->OnInitialUpdate();
}

OperationBench::~OperationBench()
{
    // The view was built on *doc_, so it goes first; both go while the bench's frame and services
    // are still installed.
    view_.reset();
    doc_.reset();
    SetActiveDocument(previousActive_);
    (void)installDocumentFrame(previousFrame_);
    (void)installUiServices(previousUi_);
}

COpCmdManager& OperationBench::Manager()
{
    // A reference cast: a manager of another type throws std::bad_cast instead of yielding null.
    return dynamic_cast<COpCmdManager&>(doc_->Operations());
}

int OperationBench::Install(std::unique_ptr<VCKOperate> operation, uint32_t command, bool transient)
{
    return Manager().InstallOperation(std::move(operation), command, 0, transient ? 1 : 0);
}

DcPoint OperationBench::Client(BenchPoint p) const
{
    if (p.unit == BenchPoint::Unit::Client)
        return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
    // Sheet points use the view's mapping at the time of the call, so an earlier row that changes
    // it moves later ones.
    DcPoint point;
    view_->DrawingToDevice({p.x, p.y}, point);
    return point;
}

void OperationBench::mouse(ViewMouse kind, uint32_t keys, DcPoint point)
{
    view_->OnMouse({kind, keys, point});
}

void OperationBench::Run(std::span<const BenchRow> rows)
{
    for (const BenchRow& row : rows) {
        const DcPoint at = Client(row.at);
        switch (row.input) {
        case BenchInput::LeftDown: mouse(ViewMouse::LeftDown, row.keys | MK_LEFT, at); break;
        case BenchInput::LeftUp: mouse(ViewMouse::LeftUp, row.keys, at); break;
        case BenchInput::Move: mouse(ViewMouse::Move, row.keys, at); break;
        case BenchInput::Drag: {
            // Fixed before the press, so nothing the drag does to the view can shift its target.
            const DcPoint to = Client(row.to);
            mouse(ViewMouse::LeftDown, row.keys | MK_LEFT, at);
            for (int i = 1; i <= kDragMoves; ++i) {
                const auto step = [&](int32_t a, int32_t b) {
                    // From 10 to 20 the moves land on 13, 15, 18 and 20: lround takes halves away
                    // from zero, and the last step hits the target exactly.
                    return a + static_cast<int32_t>(std::lround(double(b - a) * i / kDragMoves));
                };
                mouse(ViewMouse::Move, row.keys | MK_LEFT, {step(at.x, to.x), step(at.y, to.y)});
            }
            mouse(ViewMouse::LeftUp, row.keys, to);
            break;
        }
        case BenchInput::DoubleClick:
            mouse(ViewMouse::LeftDown, row.keys | MK_LEFT, at);
            mouse(ViewMouse::LeftUp, row.keys, at);
            // The double click stands in for the second press, as in Windows' message order.
            mouse(ViewMouse::LeftDoubleClick, row.keys | MK_LEFT, at);
            mouse(ViewMouse::LeftUp, row.keys, at);
            break;
        case BenchInput::RightDown: mouse(ViewMouse::RightDown, row.keys | MK_RIGHT, at); break;
        case BenchInput::RightUp: mouse(ViewMouse::RightUp, row.keys, at); break;
        case BenchInput::Key: (void)view_->OnCommand(row.command); break;
        case BenchInput::Typed:
            commandLine = row.text;
            frame_.commandLine = row.text;
            (void)view_->OnCommand(ID_ENTERKEY_DOWN);
            break;
        }
    }
}
