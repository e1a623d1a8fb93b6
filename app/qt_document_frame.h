// The document's view of the windows above it, on the main frame.
//
//   QtDocumentFrame  DocumentFrame over CMainFrame: views, the last
//                    command, posted and sent commands, the dialogs the
//                    document opens, the recent files, the open documents
//   QtFileFilters    a "name|pattern|…||" filter list as Qt file-dialog
//                    filters ("name (*.a *.b)")
//   SaveDialogTarget the name a save dialog's answer writes
//
// The save dialog answers with the name that will be written: a name typed
// without one of the list's extensions gets the chosen filter's. When that
// file exists it asks "<name> は既に存在します。\n上書きしますか?" first, No
// keeping the dialog open; a TIFF is not asked about, since a save adds its
// pages to it.
//
// The command bar has no window yet: the frame keeps its lock as a flag. The size and layer
// choice dialogs run their models through faces that tests replace. The
// text dialog edits the string, the face and the fixed height.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include <QStringList>

#include "document/doc_frame.h"

class CDlgImgLayerSelect;
class CDlgResizeNew;
class CMainFrame;
class QtUi;

inline constexpr std::u16string_view kOverwriteQuestion = u"は既に存在します。\n上書きしますか?";

QStringList QtFileFilters(std::u16string_view filters);
// `typed` as it is when its extension is one of `filters`' (case ignored),
// else with the extension of filter `filterIndex` (1-based) appended.
std::filesystem::path SaveDialogTarget(const std::filesystem::path& typed,
                                       std::u16string_view filters, int32_t filterIndex);

class QtDocumentFrame : public DocumentFrame {
public:
    // `ui` gives the wait-cursor count; may be null.
    QtDocumentFrame(CMainFrame& frame, const QtUi* ui);

    bool commandBarLocked = false;
    // The faces of the size and layer choice dialogs over their models;
    // false on Cancel. Each starts as the Qt one.
    std::function<bool(CDlgResizeNew&)> runResizeFace;
    std::function<bool(CDlgImgLayerSelect&, std::array<int32_t, 255>&)> runLayerChoiceFace;

    void UpdateAllViews(const CFsDoc& doc, int hint, const DBox* box) override;
    void PlaceViews(const CFsDoc& doc, uint32_t command) override;
    void RefreshLayerCombo() override;
    void SetLastCommand(uint32_t command) override;
    void PostCommand(uint32_t command) override;
    void SendCommand(uint32_t command) override;
    void RefreshCommandBar() override {}
    bool RunNewFileDialog(NewFileSettings& settings) override;
    void LockCommandBar(std::u16string_view message) override;
    void UnlockCommandBar() override { commandBarLocked = false; }
    bool RunResizeDialog(ResizeSettings& settings) override;
    bool RunLayerChoiceDialog(std::array<int32_t, 255>& choice) override;
    uint32_t LastCommand() const override;
    bool RunTextDialog(TextDialogRequest& request) override;
    bool RunInputDpiDialog(double& dpi) override;
    bool RunSaveDialog(SaveDialogRequest& request) override;
    void AddToRecentFiles(const std::filesystem::path& path) override;
    std::vector<CFsDoc*> OpenDocuments() override;
    CFsDoc* CreateDocumentWindow() override;
    int WaitCursorCount() const override;

private:
    CMainFrame& frame_;
    const QtUi* ui_;
};
