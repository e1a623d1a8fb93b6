// The document's view of the windows above it, on the main frame.
//
//   QtDocumentFrame  DocumentFrame over CMainFrame: views, the last
//                    command, posted and sent commands, the recent files,
//                    the open documents
//   QtFileFilters    a "name|pattern|…||" filter list as Qt file-dialog
//                    filters ("name (*.a *.b)")
//
// The command bar is the main frame's (CMainFrame::CommandBar); a frame
// without one keeps the lock as a flag, and typed input finds no command
// line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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
    void RefreshCommandBar(bool focus) override;
    std::optional<std::u16string> CommandLineText() const override;
    int32_t CoordinateModeSelection() const override;
    void LockCommandBar(std::u16string_view message) override;
    void UnlockCommandBar() override;
    int ShowInputError(int kind) override;
    int32_t CommandBarLastOption() const override;
    int32_t OptionListSelection(int32_t id) const override;
    int32_t OptionCheckState(int32_t id) const override;
    void SetOptionListSelection(int32_t id, int32_t index) override;
    void SetOptionCheck(int32_t id, bool checked) override;
    void EnableOption(int32_t id, bool enabled) override;
    uint32_t LastCommand() const override;
    void AddToRecentFiles(const std::filesystem::path& path) override;
    std::vector<CFsDoc*> OpenDocuments() override;
    CFsDoc* CreateDocumentWindow() override;
    int WaitCursorCount() const override;

private:
    CMainFrame& frame_;
    const QtUi* ui_;
};
