#include "operations/op_cmd_manager.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"

namespace {

constexpr uint32_t kSelectObject = 33457;
constexpr uint32_t kSelectDimension = 34027;
// WM_SETCURSOR's hit-test code over the client area.
constexpr int32_t kHitClient = 1;
// Operations take this many points at first.
constexpr int32_t kInitialPoints = 4;

} // namespace

std::unique_ptr<DocumentOperations> MakeOperationManager(CFsDoc& document)
{
    return std::make_unique<COpCmdManager>(document);
}

COpCmdManager::COpCmdManager(CFsDoc& document) : document_(document) {}

COpCmdManager::~COpCmdManager()
{
    transientOp_.reset();
    mainOp_.reset();
}

VCKOperate* COpCmdManager::CurrentOp() const
{
    return transientOp_ ? transientOp_.get() : mainOp_.get();
}

int COpCmdManager::CreateOperation(uint32_t, int)
{
    // No command has an operation yet: nothing is installed and the main
    // frame's last command stays as it is.
    return 0;
}

int COpCmdManager::InstallOperation(std::unique_ptr<VCKOperate> operation, uint32_t command,
                                    uint32_t cursor, int transient)
{
    if (!operation)
        return 0;
    documentFrame().UnlockCommandBar();
    if (!transient) {
        if (transientOp_) {
            transientOp_->End();
            transientOp_.reset();
            transientCommand_ = transientCursor_ = 0;
        }
        if (mainOp_) {
            mainOp_->End();
            mainOp_.reset();
        }
        mainOp_ = std::move(operation);
        mainCommand_ = command;
        mainCursor_ = cursor;
        const int begun = mainOp_->Begin(&document_, static_cast<int32_t>(command), kInitialPoints);
        // Read again: a Begin may have installed another main operation.
        if (mainOp_)
            mainOp_->UpdatePrompt(1);
        if (!begun)
            return 1;
    } else {
        if (transientOp_) {
            transientOp_->End();
            transientOp_.reset();
            transientCommand_ = transientCursor_ = 0;
        }
        transientOp_ = std::move(operation);
        transientCommand_ = command;
        transientCursor_ = cursor;
        (void)transientOp_->Begin(&document_, static_cast<int32_t>(command), kInitialPoints);
        (void)transientOp_->Activate(0);
        transientOp_->UpdatePrompt(1);
    }
    if (cursor != 0)
        documentFrame().SetLastCommand(command == kSelectDimension ? kSelectObject : command);
    return 1;
}

void COpCmdManager::EndTransientOperation()
{
    if (!transientOp_)
        return;
    transientOp_->End();
    transientOp_.reset();
    transientCommand_ = transientCursor_ = 0;
    if (mainOp_ && mainOp_->GetCommandId() != 0)
        mainOp_->UpdatePrompt(1);
}

int COpCmdManager::OnRButtonDown(uint32_t flags, DcPoint point, double pickTolerance, CFsView& view)
{
    VCKOperate* op = CurrentOp();
    if (!op)
        return 0;
    op->SetPickTolerance(pickTolerance);
    if (op->OnRButtonDown(flags, point, &view) != 0)
        return 1;
    if (op == transientOp_.get() && op->GetStep() == 0) {
        EndTransientOperation();
        return 1;
    }
    // The context menu has no window yet.
    return 1;
}

void COpCmdManager::OnAltSpace(DeviceContext&)
{
    const VCKOperate* op = CurrentOp();
    if (!op || op->GetCommandId() == 0 || op->GetStep() == 0)
        return;
    // The move, copy and append operations that draw through the switch
    // are not here yet.
}

uint32_t COpCmdManager::CurrentOperation() const
{
    const VCKOperate* op = CurrentOp();
    return op ? static_cast<uint32_t>(op->GetCommandId()) : 0;
}

bool COpCmdManager::RouteToOperations(uint32_t)
{
    // Neither the operations nor the manager take commands of their own yet.
    return false;
}

void COpCmdManager::StartOperation(uint32_t command)
{
    (void)CreateOperation(command, 0); // a command without an operation leaves none
}

void COpCmdManager::RefreshTracker()
{
    // The move-and-resize tracker is not here yet.
}

void COpCmdManager::ShowSelectionGrips()
{
    documentFrame().UpdateAllViews(document_, 0, nullptr);
}

void COpCmdManager::ClearOperationGrips() {}

int32_t COpCmdManager::CurrentOperationStep() const
{
    const VCKOperate* op = CurrentOp();
    return op ? op->GetStep() : 0;
}

double COpCmdManager::CurrentOperationOffset() const
{
    return 0; // only the offset input keeps one
}

void COpCmdManager::RebuildOperationGrips() {}

std::optional<DBox> COpCmdManager::OperationGripBox() const
{
    VCKOperate* op = CurrentOp();
    if (!op)
        return std::nullopt;
    DBox box = DBox::Empty();
    (void)op->GetGripBounds(box);
    if (box.minX > box.maxX || box.minY > box.maxY)
        return std::nullopt;
    return box;
}

void COpCmdManager::StepPlacedDimensions(int) {}

void COpCmdManager::SetOffsetDistance(double) {}

bool COpCmdManager::ToOperation(CFsView& view, const OperationInput& in)
{
    const DcPoint point{in.x, in.y};
    const uint32_t keys = in.keys;
    if (in.input == ViewInput::RightDown)
        return OnRButtonDown(keys, point, in.pickTolerance, view) != 0;
    VCKOperate* op = CurrentOp();
    if (!op)
        return false;
    op->SetPickTolerance(in.pickTolerance);
    switch (in.input) {
    case ViewInput::LeftDown: (void)op->OnLButtonDown(keys, point, &view); break;
    case ViewInput::LeftUp: (void)op->OnLButtonUp(keys, point, &view); break;
    case ViewInput::LeftDoubleClick: (void)op->OnLButtonDblClk(keys, point, &view); break;
    case ViewInput::RightUp: (void)op->OnRButtonUp(keys, point, &view); break;
    case ViewInput::Move: (void)op->OnMouseMove(keys, point, &view); break;
    case ViewInput::RightDown: break;
    }
    return true;
}

bool COpCmdManager::KeyToOperation(CFsView& view, uint32_t command)
{
    VCKOperate* op = CurrentOp();
    if (!op)
        return false;
    switch (command) {
    case ID_ENTERKEY_DOWN: (void)op->OnEnterKey(&view); return true;
    case CMD_CTRL_LEFT:
    case CMD_CTRL_RIGHT:
    case CMD_CTRL_UP:
    case CMD_CTRL_DOWN: (void)op->OnCtrlArrowKey(command); return true;
    default: return false;
    }
}

bool COpCmdManager::OperationSetCursor(CFsView& view)
{
    VCKOperate* op = CurrentOp();
    return op && op->OnSetCursor(&view, kHitClient, 0) != 0;
}

void COpCmdManager::OperationViewActivate(CFsView&, int state)
{
    VCKOperate* op = CurrentOp();
    if (op && op->GetCommandId() != 0)
        op->OnViewActivate(state);
}

void COpCmdManager::UpdatePrompt(int which)
{
    if (VCKOperate* op = CurrentOp())
        op->UpdatePrompt(which);
}

void COpCmdManager::RefreshCommandBarForNoOperation()
{
    // The command bar has no window yet.
}

void COpCmdManager::OperationAltSpace(CFsView&, DeviceContext& dc)
{
    OnAltSpace(dc);
}

void COpCmdManager::OperationShiftKey(CFsView&, uint32_t, int32_t)
{
    // Shift switches the move and copy preview, which is not here yet.
}

void COpCmdManager::DrawOperationFeedback(CKDrawContext& ctx)
{
    VCKOperate* op = CurrentOp();
    if (op && !op->IsBusy())
        (void)op->DrawFeedback(ctx);
}
