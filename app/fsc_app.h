// The application object: the commands that concern the program as a
// whole, and three small services for the rest of it.
//
//   CFscApp::OnCommand         about, close all, new, open, recent files,
//                              printing, print preview, printer setup, the
//                              raster batch editor and the two web pages
//   CFscApp::IsCommandEnabled  their update rules
//   CFscApp::OpenDocumentFile  the open every command goes through
//   CFscApp::IsBackupUnneeded  whether the auto-backup has nothing to save
//   CFscApp::CopyTextToClipboard
//   OpenExtensionOfFilter      what a name typed without extension gets
//   kOpenFilters               the open dialog's 26 filters
//
// The main frame offers every command it, its views and the active
// document do not take to the application; the frame's recent-file list is
// the one the recent-file commands read.
//
// The open dialog, the print dialog, the print preview, the printer setup
// and the desktop's URL opener are members that tests replace; the open
// starts as the program's file dialog, the others as Qt's. One printer
// serves the whole run: what the user set up for it stays, but each
// drawing prints on its own page setup.
//
// A failed open says why at most once: when the document side showed a
// message during the open, the application adds none (message 50015 is
// only for a failure nobody reported).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QMetaObject>
#include <QPixmap>
#include <QUrl>

#include "document/doc_open.h"

class CFsDoc;
class CMainFrame;
class QAction;
class QMenu;
class PrnPreviewDialog;
class QPrintPreviewDialog;
class QPrinter;

// "name|pattern|…||", in the order the filter indices count (1-based): the
// fifteen with an extension of their own first, PDF 25th, all files last.
inline constexpr std::u16string_view kOpenFilters =
    u"TIFF ﾌｧｲﾙ(*.tif)|*.tif|TIFF ﾌｧｲﾙ(*.tiff)|*.tiff|TessmarlineV11 ﾌｧｲﾙ (*.rvk)|*.rvk|"
    u"TessmarlineV10 ﾌｧｲﾙ (*.rvj)|*.rvj|TessmarlineV9 ﾌｧｲﾙ (*.rvi)|*.rvi|"
    u"TessmarlineV8 ﾌｧｲﾙ (*.rvh)|*.rvh|TessmarlineV7 ﾌｧｲﾙ (*.rvg)|*.rvg|"
    u"TessmarlineV6 ﾌｧｲﾙ (*.rvf)|*.rvf|TessmarlineV5 ﾌｧｲﾙ (*.zuz)|*.zuz|"
    u"TessmarlineV4 ﾌｧｲﾙ (*.rvx)|*.rvx|TessmarlineV3 ﾌｧｲﾙ (*.rvz)|*.rvz|"
    u"TessmarlineV2 ﾌｧｲﾙ (*.rvd)|*.rvd|CALS G4 ﾌｧｲﾙ (*.cg4)|*.cg4|G3 ﾌｧｲﾙ(*.g3)|*.g3|"
    u"G4 ﾌｧｲﾙ (*.g4)|*.g4|BoeingBedmics ﾌｧｲﾙ (*.B4)|*.B4|RunLenght G4 ﾌｧｲﾙ (*.rnl)|*.rnl|"
    u"CImageCorp ﾌｧｲﾙ(*.dsi)|*.dsi|JEDMICS Tiled G4 ﾌｧｲﾙ (*.c4)|*.c4|"
    u"FileET ﾌｧｲﾙ (*.img)|*.img|PC Paint ﾌｧｲﾙ(*.pcx)|*.pcx|"
    u"Image Systems RunLenght ﾌｧｲﾙ (*.rlc)|*.rlc|Fuji/Xerox MMR ﾌｧｲﾙ (*.mmr)|*.mmr|"
    u"InterGraph ﾌｧｲﾙ(*.cit)|*.cit|PDF ﾌｧｲﾙ(*.pdf)|*.pdf|すべてのﾌｧｲﾙ(*.*)|*.*||";

inline constexpr std::u16string_view kRasterBatchFailed =
    u"バッチ処理アプリケーションの起動に失敗しました";
inline constexpr std::u16string_view kRasterBatchProgram = u"Orbatch64.exe";
inline constexpr std::u16string_view kPrintFailed = u"印刷を開始できませんでした";
inline constexpr std::u16string_view kPrintPreviewTitle = u"印刷プレビュー";
inline constexpr char kUpdatePageUrl[] = "https://www.tessmarline.example/update";
inline constexpr char kMakerPageUrl[] = "https://www.tessmarline.example/";

// The extension the open appends to a name typed without one: each filter
// its own, all files none.
std::u16string_view OpenExtensionOfFilter(int32_t filterIndex);

// What the open dialog shows and answers.
struct OpenFileRequest {
    std::u16string initialName; // folder and pattern, or the pattern
    std::u16string_view filters = kOpenFilters;
    uint32_t flags = 6;           // hide read-only, overwrite prompt
    std::filesystem::path chosen; // the answer
    int32_t filterIndex = 0;      // the answer's filter, 1-based
};

class CFscApp {
public:
    // `frame` must be created (its menus built) and outlive the object.
    explicit CFscApp(CMainFrame& frame);
    ~CFscApp();
    CFscApp(const CFscApp&) = delete;
    CFscApp& operator=(const CFscApp&) = delete;

    // True when the command is the application's (it then ran).
    bool OnCommand(uint32_t command);
    // The update rule of an application command; none for other commands.
    std::optional<bool> IsCommandEnabled(uint32_t command) const;

    // The active document drops its selection first; null when the file
    // did not open.
    CFsDoc* OpenDocumentFile(const std::filesystem::path& path);
    // 1 when no open drawing holds an entity, a layer that is not blank or
    // a guide record; 0 otherwise.
    int IsBackupUnneeded() const;
    // Unicode text on the clipboard; a clipboard that cannot be written
    // keeps what it held.
    void CopyTextToClipboard(std::u16string text);

    // The run's printer, made when first needed.
    QPrinter& Printer();

    // The remembered folder (with its trailing separator) and pattern of
    // the open command, kept for the run.
    const std::u16string& OpenFolder() const { return openFolder_; }
    const std::u16string& OpenPattern() const { return openPattern_; }

    // Seams; each starts as the Qt one. False: cancelled.
    std::function<bool(OpenFileRequest&)> runOpenDialog;
    std::function<void(QPrinter&)> runPrintSetupDialog;
    std::function<bool(QPrinter&)> runPrintDialog;
    std::function<void(QPrintPreviewDialog&)> runPrintPreview;
    // The program's own preview at actual size.
    std::function<void(PrnPreviewDialog&)> runActualSizePreview;
    std::function<bool(const QUrl&)> openUrl;
    // The about box's picture; none is drawn when it is null.
    QPixmap aboutPicture;

private:
    void onAppAbout();
    void onFileCloseAll();
    void onFileNew();
    void onFileOpen();
    void onFilePrint();
    void onFilePrintPreview();
    void onFilePrintSetup();
    void onPageSetup();
    void onOpenRecentFile(uint32_t command);
    void onRasterBatchEdit();
    void fillRecentFileMenu(QMenu& menu);

    CMainFrame& frame_;
    std::u16string openFolder_;
    std::u16string openPattern_ = u"*.tif";
    std::unique_ptr<QPrinter> printer_;
    QMetaObject::Connection recentMenuFill_;
};
