// The document's view of the windows above it, on the main frame.
//
//   QtDocumentFrame  DocumentFrame over CMainFrame: views, the last
//                    command, posted and sent commands, the recent files,
//                    the open documents
//   QtFileFilters    a "name|pattern|…||" filter list as Qt file-dialog
//                    filters ("name (*.a *.b)")
//
// The operation manager and the command bar have no windows yet: the
// frame answers as when no operation runs (no operation, nothing taken, no
// grips) and keeps the command bar's lock as a flag.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include <QStringList>

#include "document/doc_frame.h"

class CMainFrame;
class QtUi;

QStringList QtFileFilters(std::u16string_view filters);

class QtDocumentFrame : public DocumentFrame {
public:
    // `ui` gives the wait-cursor count; may be null.
    QtDocumentFrame(CMainFrame& frame, const QtUi* ui);

    bool commandBarLocked = false;

    void UpdateAllViews(const CFsDoc& doc, int hint, const DBox* box) override;
    void PlaceViews(const CFsDoc& doc, uint32_t command) override;
    void RefreshLayerCombo() override;
    void SetLastCommand(uint32_t command) override;
    void PostCommand(uint32_t command) override;
    void SendCommand(uint32_t command) override;
    void RefreshCommandBar() override {}
    uint32_t CurrentOperation() const override { return 0; }
    bool RouteToOperations(uint32_t) override { return false; }
    void StartOperation(uint32_t) override {}
    void RefreshTracker() override {}
    void ShowSelectionGrips(const CFsDoc& doc) override;
    void ClearOperationGrips() override {}
    void LockCommandBar(std::u16string_view message) override;
    void UnlockCommandBar() override { commandBarLocked = false; }
    int32_t CurrentOperationStep() const override { return 0; }
    double CurrentOperationOffset() const override { return 0; }
    void RebuildOperationGrips() override {}
    std::optional<DBox> OperationGripBox() const override { return std::nullopt; }
    void StepPlacedDimensions(int) override {}
    void SetOffsetDistance(double) override {}
    uint32_t LastCommand() const override;
    // Without snapping every point is taken.
    int32_t LastSnapResult() const override { return 1; }
    bool ToOperation(CFsView&, ViewInput, uint32_t, int32_t, int32_t) override { return false; }
    bool KeyToOperation(CFsView&, uint32_t) override { return false; }
    bool OperationSetCursor(CFsView&) override { return false; }
    void OperationViewActivate(CFsView&, int) override {}
    void UpdatePrompt(int) override {}
    void RefreshCommandBarForNoOperation() override {}
    void OperationAltSpace(CFsView&, DeviceContext&) override {}
    void OperationShiftKey(CFsView&, uint32_t, int32_t) override {}
    void AddToRecentFiles(const std::filesystem::path& path) override;
    std::vector<CFsDoc*> OpenDocuments() override;
    CFsDoc* CreateDocumentWindow() override;
    int WaitCursorCount() const override;
    // No operation runs, so there is no feedback to draw.
    void DrawOperationFeedback(CKDrawContext&) override {}

private:
    CMainFrame& frame_;
    const QtUi* ui_;
};
