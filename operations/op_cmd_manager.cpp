#include "operations/op_cmd_manager.h"

#include <algorithm>
#include <vector>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "operations/op_prop_sheet.h"
#include "resources/strings.h"

namespace {

// The selection cursor, which an operation that could not begin shows.
constexpr uint32_t kSelectCursor = 1032;
// WM_SETCURSOR's hit-test code over the client area.
constexpr int32_t kHitClient = 1;
// Operations take this many points at first.
constexpr int32_t kInitialPoints = 4;
constexpr uint32_t kShiftKey = 16;
// The views' update hints: the selection operations' selection and grips
// when installed, the grip boxes when shown.
constexpr int kHintSelectionArea = 1;
constexpr int kHintGrips = 0x10007;

// The move and copy operations; creating one clears the Alt+Space switch.
bool isMoveOrCopy(uint32_t command)
{
    switch (command) {
    case ID_EDIT_COPY_2P:
    case ID_EDIT_COPY_RATE:
    case ID_EDIT_COPY_FREE:
    case ID_EDIT_COPY_NEW:
    case ID_EDIT_MOVE_2P:
    case ID_EDIT_MOVE_RATE:
    case ID_EDIT_MOVE_FREE:
    case ID_EDIT_MOVE_NEW: return true;
    default: return false;
    }
}

// The mirror operations; creating one clears the move/copy preview.
bool isMirror(uint32_t command)
{
    switch (command) {
    case ID_EDIT_COPY_HMIRROR:
    case ID_EDIT_COPY_VMIRROR:
    case ID_EDIT_COPY_2PMIRROR:
    case ID_EDIT_MOVE_HMIRROR:
    case ID_EDIT_MOVE_VMIRROR:
    case ID_EDIT_MOVE_2PMIRROR: return true;
    default: return false;
    }
}

// The commands whose operations restart, rather than refuse, a switch of
// the selection mode in the middle of their input.
bool restartsOnModeSwitch(uint32_t command)
{
    return command == ID_INPUT_DXF || command == ID_MODIFY_WARPING2 || command == ID_OPTION_MEASURE;
}

// The short name a command's string ends with after its last line break;
// empty without one, or with the break at the very start.
std::u16string_view shortName(std::u16string_view text)
{
    const size_t firstBreak = text.find(u'\n');
    if (firstBreak == std::u16string_view::npos || firstBreak == 0)
        return {};
    return text.substr(text.rfind(u'\n') + 1);
}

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

int COpCmdManager::CreateOperation(uint32_t command, int transient)
{
    const FactoryRow* row = FindFactoryRow(factory_, command);
    // An id without an operation installs nothing and must not be offered
    // again as the last command.
    if (!row || !row->make)
        return 0;
    std::unique_ptr<VCKOperate> operation = row->make(command);
    if (!operation)
        return 0;
    if (isMoveOrCopy(command))
        AltSpaceSwitch = 0;
    if (isMoveOrCopy(command) || isMirror(command))
        operationSwitches().movePreview = 0;
    DocumentFrame& frame = documentFrame();
    const uint32_t last = frame.LastCommand();
    const int result =
        InstallOperation(std::move(operation), row->installAs, row->cursor, transient);
    // Plain object selection keeps the command the menu offers again.
    if (command == CMD_SELECT)
        frame.SetLastCommand(last);
    else
        frame.SetLastCommand(command == CMD_SELECT_DIMENSIONS ? ID_SELECT_OBJECT : command);
    return result;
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
        // Begin may install another main operation, which deletes this one:
        // from here on only the members are read.
        const int begun = mainOp_->Begin(&document_, static_cast<int32_t>(command), kInitialPoints);
        if ((command == ID_SELECT_CROSS || command == ID_SELECT_OBJECT) && mainOp_) {
            mainOp_->RebuildGrips(1, 1);
            DBox area = DBox::Empty();
            DBox part;
            if (document_.RootGroup()->GetSelectedBoundingBox(part))
                area.Add(part);
            if (!document_.grips.empty()) {
                mainOp_->GetGripBoxBounds(part);
                area.Add(part);
            }
            documentFrame().UpdateAllViews(document_, kHintSelectionArea, &area);
        }
        if (mainOp_)
            mainOp_->UpdatePrompt(1);
        if (!begun) {
            documentCursor_ = kSelectCursor;
            return 1;
        }
    } else {
        if (transientOp_) {
            transientOp_->End();
            transientOp_.reset();
            transientCommand_ = transientCursor_ = 0;
        }
        // The main operation's band goes while the transient one runs.
        if (mainOp_)
            (void)mainOp_->ToggleFeedback();
        transientOp_ = std::move(operation);
        transientCommand_ = command;
        transientCursor_ = cursor;
        // As above: each call may have replaced the transient operation.
        (void)transientOp_->Begin(&document_, static_cast<int32_t>(command), kInitialPoints);
        if (transientOp_)
            (void)transientOp_->Activate(0);
        if (transientOp_)
            transientOp_->UpdatePrompt(1);
    }
    if (cursor != 0) {
        documentCursor_ = cursor;
        documentFrame().SetLastCommand(command == CMD_SELECT_DIMENSIONS ? ID_SELECT_OBJECT
                                                                        : command);
    }
    return 1;
}

void COpCmdManager::EndTransientOperation()
{
    if (transientOp_) {
        transientOp_->End();
        transientOp_.reset();
    }
    transientCommand_ = transientCursor_ = 0;
    if (mainOp_ && mainCommand_ != 0) {
        (void)mainOp_->ToggleFeedback();
        mainOp_->UpdatePrompt(1);
        if (mainCursor_ != 0)
            documentCursor_ = mainCursor_;
    }
}

int COpCmdManager::OnRButtonDown(uint32_t flags, DcPoint point, double pickTolerance, CFsView& view)
{
    VCKOperate* op = CurrentOp();
    if (!op)
        return 0;
    op->SetPickTolerance(pickTolerance);
    if (op->OnRButtonDown(flags, point, &view) != 0)
        return 1;
    // The handler may have replaced the operations: read them again.
    if (transientOp_ && transientOp_.get() == op && op->GetStep() == 0) {
        EndTransientOperation();
        return 1;
    }
    showContextMenu(point, view);
    return 1;
}

void COpCmdManager::showContextMenu(DcPoint point, CFsView& view)
{
    int32_t menu = 0;
    if (document_.vectorMode)
        menu = document_.selection.indices.empty() ? 104 : 106;
    else
        menu = document_.HasLayerTable() && document_.Layer(document_.activeLayer).hasSelection != 0
                   ? 105
                   : 103;
    const uint32_t last = documentFrame().LastCommand();
    const std::u16string_view name = shortName(LoadString(last));
    view.Window().ShowContextMenu(menu, name.empty() ? 0 : last, name, point);
}

void COpCmdManager::OnAltSpace(DeviceContext& dc)
{
    VCKOperate* op = CurrentOp();
    if (!op || op->GetCommandId() == 0 || op->GetStep() == 0)
        return;
    const uint32_t command = static_cast<uint32_t>(op->GetCommandId());
    const int32_t step = op->GetStep();
    if ((command == ID_EDIT_COPY_2P || command == ID_EDIT_MOVE_2P) && step < 3)
        return;
    if ((command == ID_EDIT_COPY_FREE || command == ID_EDIT_MOVE_FREE) && step < 2)
        return;
    if (isMoveOrCopy(command)) {
        // Drawn with the switch on, the document shows the ghost; the second
        // drawing, before the switch goes off, takes it away.
        if (!AltSpaceSwitch) {
            AltSpaceSwitch = 1;
            document_.DrawOnDC(dc);
        } else {
            document_.DrawOnDC(dc);
            AltSpaceSwitch = 0;
        }
        return;
    }
    if (command == ID_INPUT_DXF) {
        // Its band depends on the switch: erased before, drawn after.
        const bool busy = op->IsBusy();
        if (!busy)
            (void)op->ToggleFeedback();
        AltSpaceSwitch = AltSpaceSwitch ? 0 : 1;
        if (!busy)
            (void)op->ToggleFeedback();
        return;
    }
    AltSpaceSwitch = 0;
}

void COpCmdManager::ToggleSelectMode()
{
    // Only the operations that start again may lose their input.
    if (const VCKOperate* op = CurrentOp();
        op && op->GetStep() > 0 && !restartsOnModeSwitch(static_cast<uint32_t>(op->GetCommandId())))
        return;
    (void)document_.ClearSelection(0);
    document_.vectorMode = document_.vectorMode ? 0 : 1;
    documentFrame().UpdateAllViews(document_, 0, nullptr);
    if (document_.vectorMode) {
        document_.selectAndCut = 0;
        endFilterSelection();
        (void)CreateOperation(CMD_SELECT, 0);
    } else {
        DocumentFrame& frame = documentFrame();
        const uint32_t last = frame.LastCommand();
        frame.SendCommand(ID_SELECT_RECT);
        frame.SetLastCommand(last);
    }
}

uint32_t COpCmdManager::CurrentOperation() const
{
    const VCKOperate* op = CurrentOp();
    return op ? static_cast<uint32_t>(op->GetCommandId()) : 0;
}

bool COpCmdManager::RouteToOperations(uint32_t command)
{
    // An option control of the command bar was used: the current operation
    // hears which one.
    if (command == CMD_COMMAND_BAR_OPTION) {
        if (VCKOperate* op = CurrentOp()) {
            const DocumentFrame& frame = documentFrame();
            (void)op->OnCommandBarOption(frame.CommandBarLastOption(),
                                         frame.CoordinateModeSelection());
        }
        return true;
    }
    if (VCKOperate* op = CurrentOp(); op && op->OnCmdMsg(command) != 0)
        return true;
    return OnManagerCommand(command);
}

std::optional<DocumentOperations::CommandUpdate> COpCmdManager::UpdateCommand(uint32_t command)
{
    if (VCKOperate* op = CurrentOp())
        if (std::optional<CommandUpdate> own = op->OnCmdUpdate(command))
            return own;
    // An operation whose class is not built yet would start nothing: its
    // command is not offered, whatever its rule says.
    if (const FactoryRow* row = FindFactoryRow(factory_, command);
        row && (!row->make || (row->offers && !row->offers(command))))
        return CommandUpdate{false, false};
    return OnManagerUpdate(command);
}

void COpCmdManager::StartOperation(uint32_t command)
{
    (void)CreateOperation(command, 0); // a command without an operation leaves none
}

void COpCmdManager::RefreshTracker()
{
    if (VCKOperate* op = CurrentOp(); op && CurrentOperation() == ID_EDIT_TRACKER)
        op->RefreshTracker();
}

void COpCmdManager::ShowSelectionGrips()
{
    VCKOperate* op = CurrentOp();
    if (!op)
        return;
    // The grips are drawn into the view the user works in.
    if (CFsView* view = ActiveView())
        op->SetView(view);
    op->RebuildGrips(1, 1);
    DBox box;
    op->GetGripBoxBounds(box);
    documentFrame().UpdateAllViews(document_, kHintGrips, &box);
}

CFsView* COpCmdManager::ActiveView() const
{
    const std::vector<CFsView*>& views = document_.Views();
    if (activeView_ && std::find(views.begin(), views.end(), activeView_) != views.end())
        return activeView_;
    return views.empty() ? nullptr : views.front();
}

void COpCmdManager::ClearOperationGrips()
{
    if (VCKOperate* op = CurrentOp())
        op->ClearGrips(1, 1);
}

int32_t COpCmdManager::CurrentOperationStep() const
{
    const VCKOperate* op = CurrentOp();
    return op ? op->GetStep() : 0;
}

double COpCmdManager::CurrentOperationOffset() const
{
    const VCKOperate* op = CurrentOp();
    return op ? op->GetOffsetDistance() : 0; // only the offset input keeps one
}

void COpCmdManager::RebuildOperationGrips()
{
    if (VCKOperate* op = CurrentOp())
        op->RebuildGrips(1, 1);
}

std::optional<DBox> COpCmdManager::OperationGripBox() const
{
    const VCKOperate* op = CurrentOp();
    if (!op || document_.grips.empty())
        return std::nullopt;
    DBox box;
    op->GetGripBoxBounds(box);
    return box;
}

void COpCmdManager::StepPlacedDimensions(int steps)
{
    if (VCKOperate* op = CurrentOp())
        op->StepPlacedDimensions(steps);
}

void COpCmdManager::SetOffsetDistance(double distance)
{
    if (VCKOperate* op = CurrentOp())
        op->SetOffsetDistance(distance);
}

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
    case ViewInput::LeftDoubleClick: {
        if (op->OnLButtonDblClk(keys, point, &view) != 0)
            break;
        // A double click that a selection operation leaves alone opens the
        // object panel on what its first click selected; the dimension
        // selection is one too.
        const bool selecting = op == mainOp_.get() &&
                               ((mainCommand_ >= CMD_SELECT && mainCommand_ <= ID_SELECT_RECT) ||
                                mainCommand_ == CMD_SELECT_DIMENSIONS);
        if (selecting) {
            if (!document_.selection.indices.empty())
                (void)OpenPropertySheet(*this);
            break;
        }
        // Any other operation gets the press it stands for: two points
        // clicked in quick succession are two points, not one lost.
        if (LastSnapResult() != 0)
            (void)op->OnLButtonDown(keys, point, &view);
        break;
    }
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

void COpCmdManager::OperationViewActivate(CFsView& view, int state)
{
    if (state != 0)
        activeView_ = &view;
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
    // The bar finds no operation and shows itself idle.
    documentFrame().RefreshCommandBar(false);
}

void COpCmdManager::OperationAltSpace(CFsView&, DeviceContext& dc)
{
    OnAltSpace(dc);
}

void COpCmdManager::OperationShiftKey(CFsView& view, uint32_t, int32_t down)
{
    if (VCKOperate* op = CurrentOp())
        op->OnShiftKey(kShiftKey, down, &view);
}

void COpCmdManager::DrawOperationFeedback(CKDrawContext& ctx)
{
    VCKOperate* op = CurrentOp();
    if (op && !op->IsBusy())
        (void)op->DrawFeedback(ctx);
}

void COpCmdManager::DrawOperationMarks(CKDrawContext& ctx)
{
    if (VCKOperate* op = CurrentOp())
        op->DrawMarks(ctx);
}
