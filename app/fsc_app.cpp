#include "app/fsc_app.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <vector>

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "app/about_dlg.h"
#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/print_job.h"
#include "app/prn_preview_dialog.h"
#include "app/qt_document_frame.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_page_new.h"
#include "dialogs/model/file_dialog_new.h"
#include "document/doc_file.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/work_backup.h"
#include "environment/install_folder.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

bool isRecentFileCommand(uint32_t command)
{
    return command >= CMD_FILE_MRU_FILE1 && command <= CMD_FILE_MRU_LAST;
}

// The program's file dialog for the open: the folder of the initial name,
// and the filter whose pattern is the initial name's pattern.
bool runOpenFileDialog(OpenFileRequest& request, const std::filesystem::path& optionIni)
{
    const QStringList filters = QtFileFilters(request.filters);
    const QString initial = toQString(request.initialName);
    const QString pattern = initial.mid(initial.lastIndexOf(u'/') + 1);
    int32_t filterIndex = 1;
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i].endsWith(QStringLiteral("(") + pattern + u')', Qt::CaseInsensitive)) {
            filterIndex = int32_t(i + 1);
            break;
        }
    CKFileDialogNew dialog(true, request.filters, std::filesystem::path(request.initialName),
                           filterIndex, optionIni);
    if (dialogHost().Show(dialog) != kIdOk || dialog.chosen.empty())
        return false;
    request.chosen = dialog.chosen;
    request.filterIndex = dialog.filterIndex;
    return true;
}

} // namespace

std::u16string_view OpenExtensionOfFilter(int32_t filterIndex)
{
    static const std::vector<std::u16string> extensions = FilterExtensions(kOpenFilters);
    if (filterIndex >= 1 && size_t(filterIndex) <= extensions.size())
        return extensions[size_t(filterIndex - 1)];
    return u"";
}

CFscApp::CFscApp(CMainFrame& frame) : frame_(frame)
{
    runOpenDialog = [this](OpenFileRequest& request) {
        return runOpenFileDialog(request, frame_.Paths().optionIni);
    };
    runPrintSetupDialog = [this](QPrinter& printer) {
        QPageSetupDialog dialog(&printer, &frame_);
        (void)dialog.exec(); // Cancel keeps the printer as it was
    };
    runPrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, &frame_);
        return dialog.exec() == QDialog::Accepted;
    };
    runPrintPreview = [](QPrintPreviewDialog& dialog) { (void)dialog.exec(); };
    runActualSizePreview = [](PrnPreviewDialog& dialog) { (void)dialog.exec(); };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // The recent files: a submenu under the File menu's "最新のファイル".
    for (QAction* top : frame_.MenuBar().actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        for (QAction* item : menu->actions()) {
            if (CommandOf(*item) != CMD_FILE_MRU_FILE1)
                continue;
            auto* recent = new QMenu(item->text(), menu);
            item->setMenu(recent);
            recentMenuFill_ = QObject::connect(recent, &QMenu::aboutToShow, recent,
                                               [this, recent] { fillRecentFileMenu(*recent); });
        }
    }
}

// The menu stays with the frame; it no longer asks this object.
CFscApp::~CFscApp()
{
    QObject::disconnect(recentMenuFill_);
}

void CFscApp::fillRecentFileMenu(QMenu& menu)
{
    menu.clear();
    const size_t count =
        std::min(frame_.recentFiles.size(), size_t(CMD_FILE_MRU_LAST - CMD_FILE_MRU_FILE1 + 1));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t command = CMD_FILE_MRU_FILE1 + uint32_t(i);
        QAction* action =
            menu.addAction(QStringLiteral("&%1 ").arg(i + 1) +
                           QString::fromStdU16String(frame_.recentFiles[i].u16string()));
        action->setData(command);
        QObject::connect(action, &QAction::triggered, &menu,
                         [frame = &frame_, command] { (void)frame->OnCommand(command); });
    }
}

bool CFscApp::OnCommand(uint32_t command)
{
    switch (command) {
    case ID_APP_ABOUT: onAppAbout(); return true;
    case ID_FILE_CLOSEALL: onFileCloseAll(); return true;
    case ID_FILE_NEW: onFileNew(); return true;
    case ID_FILE_OPEN: onFileOpen(); return true;
    case ID_FILE_PRINT: onFilePrint(); return true;
    case ID_FILE_PRINT_PREVIEW: onFilePrintPreview(); return true;
    case ID_FILE_PRINT_SETUP: onFilePrintSetup(); return true;
    case CMD_PAGE_SETUP: onPageSetup(); return true;
    case ID_RASTBATCH_EDIT: onRasterBatchEdit(); return true;
    case ID_WEB_UPDATE: (void)openUrl(QUrl(QString::fromLatin1(kUpdatePageUrl))); return true;
    case ID_WEB_BRELLOW: (void)openUrl(QUrl(QString::fromLatin1(kMakerPageUrl))); return true;
    default: break;
    }
    if (isRecentFileCommand(command)) {
        onOpenRecentFile(command);
        return true;
    }
    return false;
}

std::optional<bool> CFscApp::IsCommandEnabled(uint32_t command) const
{
    if (command == ID_FILE_CLOSEALL || command == ID_FILE_PRINT || command == ID_FILE_PRINT_PREVIEW)
        return frame_.ActiveDocumentWindow() != nullptr;
    if (command == ID_RASTBATCH_EDIT) {
        std::error_code error;
        return std::filesystem::is_regular_file(
            InstallFolder() / std::filesystem::path(kRasterBatchProgram), error);
    }
    if (isRecentFileCommand(command))
        return command - CMD_FILE_MRU_FILE1 < frame_.recentFiles.size();
    return std::nullopt;
}

// --- Services -------------------------------------------------------------------

CFsDoc* CFscApp::OpenDocumentFile(const std::filesystem::path& path)
{
    if (DocumentWindow* active = frame_.ActiveDocumentWindow())
        if (active->Document().HasLayerTable())
            active->Document().OnSelectEscape();
    DocumentWindow* window = frame_.OpenDocumentWindow(path);
    return window ? &window->Document() : nullptr;
}

int CFscApp::IsBackupUnneeded() const
{
    return ::IsBackupUnneeded(); // the frame's documents are the document frame's
}

void CFscApp::CopyTextToClipboard(std::u16string text)
{
    (void)ui().setClipboardText(text); // nothing to say when it cannot be written
}

// --- Commands -------------------------------------------------------------------

void CFscApp::onAppAbout()
{
    CAboutDlg dialog(&frame_, aboutPicture);
    (void)dialog.exec();
}

// In the order the documents were opened; the list is taken before the
// first one goes. Each window asks its document's own save question.
void CFscApp::onFileCloseAll()
{
    for (DocumentWindow* window : frame_.DocumentWindows())
        if (!window->close())
            return;
}

void CFscApp::onFileNew()
{
    auto doc = std::make_unique<CFsDoc>();
    if (doc->OnNewDocument()) // false: cancelled or said why
        (void)frame_.AddDocumentWindow(std::move(doc));
    frame_.lastCommand = ID_FILE_NEW;
}

void CFscApp::onFileOpen()
{
    frame_.lastCommand = ID_FILE_OPEN;
    if (openFolder_.empty())
        openFolder_ = Options().General.workDirectory;

    OpenFileRequest request;
    request.initialName = openFolder_ == u"/" ? openPattern_ : openFolder_ + openPattern_;
    if (!runOpenDialog(request))
        return;

    std::filesystem::path path = request.chosen;
    // A name without a folder leaves none: the next open starts in the
    // work folder again.
    openFolder_ = path.parent_path().u16string();
    if (!openFolder_.empty() && openFolder_.back() != u'/')
        openFolder_ += u'/';
    openPattern_ = u"*" + path.extension().u16string();
    if (!path.has_extension()) {
        const std::u16string_view extension = OpenExtensionOfFilter(request.filterIndex);
        if (!extension.empty()) {
            path += std::u16string(extension);
            openPattern_ = u"*" + std::u16string(extension);
        }
    }

    MessageWatch watch;
    if (OpenDocumentFile(path) == nullptr && !watch.shown())
        (void)ui().messageBox(kOpenFailed, u"", MessageButtons::Ok, MessageIcon::Error);
}

QPrinter& CFscApp::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

namespace {

// A failed print says so; one to a PDF file names the file and the
// system's reason. A read-only file is refused in the document save's
// words.
void reportPrint(const PrintOutcome& printed, const QPrinter& printer)
{
    switch (printed.result) {
    case PrintResult::Printed: return;
    case PrintResult::ReadOnly:
        (void)ui().messageBox(kReadOnlyTarget, u"", MessageButtons::Ok, MessageIcon::Warning);
        return;
    case PrintResult::NotStarted:
    case PrintResult::NotWritten: break;
    }
    std::u16string text(printed.result == PrintResult::NotWritten ? std::u16string_view(kCannotSave)
                                                                  : kPrintFailed);
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        text += u"\n" + printer.outputFileName().toStdU16String();
    if (printed.error != 0)
        text += u"\n" + QString::fromLocal8Bit(std::strerror(printed.error)).toStdU16String();
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

} // namespace

// At actual size the page prints where the preview it was started from
// left the drawing, then at its place again.
void CFscApp::onFilePrint()
{
    DocumentWindow* window = frame_.ActiveDocumentWindow();
    if (!window)
        return;
    frame_.lastCommand = ID_FILE_PRINT;
    CFsView& view = window->ViewWidget().View();
    QPrinter& printer = Printer();
    ApplyPageSetup(printer, window->Document());
    const double offsetX = viewApp().savedPrintOffsetX, offsetY = viewApp().savedPrintOffsetY;
    viewApp().savedPrintOffsetX = 0;
    viewApp().savedPrintOffsetY = 0;
    if (!runPrintDialog(printer))
        return;
    if (viewApp().actualSize) {
        view.printOffsetX = offsetX;
        view.printOffsetY = offsetY;
    }
    const PrintOutcome printed = PrintView(view, printer);
    if (viewApp().actualSize) {
        view.printOffsetX = 0;
        view.printOffsetY = 0;
    }
    reportPrint(printed, printer);
}

// The preview shows the page as it prints, never in bands. Fitted to the
// printable area it is Qt's preview, whose print button chooses the
// printer or the PDF file; at actual size it is the program's own, where
// the drawing can be dragged on the paper and whose print button prints
// through the File menu's print with the offset found there. Either
// prints once the preview has ended, as the File menu's print does.
// Afterwards the print offsets are 0 again.
void CFscApp::onFilePrintPreview()
{
    DocumentWindow* window = frame_.ActiveDocumentWindow();
    if (!window)
        return;
    frame_.lastCommand = ID_FILE_PRINT_PREVIEW;
    CFsView& view = window->ViewWidget().View();
    QPrinter& printer = Printer();
    ApplyPageSetup(printer, window->Document());
    viewApp().previewOpen = true;
    view.preview = 1;
    bool printNow = false;
    bool printFitted = false;
    if (viewApp().actualSize) {
        PrnPreviewDialog dialog(view, printer, &frame_);
        dialog.setWindowTitle(toQString(kPrintPreviewTitle));
        dialog.resize(frame_.size() * 9 / 10);
        dialog.runPrintSetup = [this](QPrinter& p) { runPrintSetupDialog(p); };
        runActualSizePreview(dialog);
        printNow = dialog.PrintRequested();
    } else {
        QPrintPreviewDialog dialog(&printer, &frame_);
        dialog.setWindowTitle(toQString(kPrintPreviewTitle));
        dialog.resize(frame_.size() * 9 / 10);
        DrawFittedPreview(
            dialog, view,
            [] {
                (void)ui().messageBox(kPrintFailed, u"", MessageButtons::Ok, MessageIcon::Error);
            },
            [&printFitted] { printFitted = true; });
        runPrintPreview(dialog);
    }
    view.preview = 0;
    view.printOffsetX = 0;
    view.printOffsetY = 0;
    viewApp().previewOpen = false;
    if (viewApp().actualSize)
        documentFrame().UpdateAllViews(window->Document(), 0, nullptr);
    if (printNow) {
        (void)frame_.OnCommand(ID_FILE_PRINT);
    } else {
        viewApp().savedPrintOffsetX = viewApp().savedPrintOffsetY = 0;
        if (printFitted)
            reportPrint(PrintView(view, printer), printer);
    }
}

void CFscApp::onFilePrintSetup()
{
    runPrintSetupDialog(Printer());
    frame_.lastCommand = ID_FILE_PRINT_SETUP;
}

// The page layout of the active drawing, else of the page defaults. The
// drawing's own sheet stays: the margins take effect in printing and in
// the sheet of layers without an image.
void CFscApp::onPageSetup()
{
    DocumentWindow* window = frame_.ActiveDocumentWindow();
    CFsDoc* doc = window ? &window->Document() : nullptr;
    PageSetupDefaults& defaults = Options().PageSetup;
    // The paper of the drawing, or of the defaults: a paper of the table or
    // the user's size.
    const int32_t paper = doc ? doc->paperIndex : defaults.settings[0];
    const bool tablePaper = paper >= 0 && paper < kPaperUser;
    const int32_t longMm =
        tablePaper ? kPaperSizes[paper][0] : (doc ? doc->userWidth : defaults.settings[1]);
    const int32_t shortMm =
        tablePaper ? kPaperSizes[paper][1] : (doc ? doc->userHeight : defaults.settings[2]);
    const int32_t orientation = doc ? doc->orientation : defaults.settings[3];
    const double* margins = doc ? doc->margins : defaults.margins;
    CDlgPageNew dialog(longMm, shortMm, orientation, margins);
    const int end = dialogHost().Show(dialog);
    if (end != kIdOk && end != CDlgPageNew::kIdSave)
        return;
    const PageLayout& page = dialog.page;
    const auto takeInto = [&page](int32_t& paperIndex, int32_t& width, int32_t& height,
                                  int32_t& orient, double* into) {
        paperIndex = kPaperUser;
        width = page.longMm;
        height = page.shortMm;
        orient = page.orientation;
        for (int i = 0; i < 4; ++i)
            into[i] = page.margins[i];
    };
    if (!doc || end == CDlgPageNew::kIdSave)
        takeInto(defaults.settings[0], defaults.settings[1], defaults.settings[2],
                 defaults.settings[3], defaults.margins);
    if (doc)
        takeInto(doc->paperIndex, doc->userWidth, doc->userHeight, doc->orientation, doc->margins);
    if (end == CDlgPageNew::kIdSave &&
        !WritePaperIni(frame_.Paths().settingsFolder / "paper.ini", defaults))
        (void)ui().messageBox(u"ファイルを保存することができません", u"", MessageButtons::Ok,
                              MessageIcon::Error);
    if (doc)
        documentFrame().PlaceViews(*doc, CMD_ZOOM_RESET);
}

void CFscApp::onOpenRecentFile(uint32_t command)
{
    const size_t index = command - CMD_FILE_MRU_FILE1;
    const std::vector<std::filesystem::path>& recent = frame_.recentFiles;
    if (index >= recent.size())
        return;
    const std::filesystem::path path = recent[index];
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        (void)ui().messageBox(path.u16string() + kFileNotFound, u"", MessageButtons::Ok,
                              MessageIcon::Warning);
        frame_.RemoveFromRecentFiles(path);
        return;
    }
    MessageWatch watch;
    if (OpenDocumentFile(path) == nullptr && !watch.shown())
        frame_.RemoveFromRecentFiles(path);
}

// The batch editor works on files of its own choosing; the program waits
// for it to end.
void CFscApp::onRasterBatchEdit()
{
    frame_.lastCommand = ID_RASTBATCH_EDIT;
    const std::filesystem::path program =
        InstallFolder() / std::filesystem::path(kRasterBatchProgram);
    const ProcessResult result = runProcess({program.string()});
    if (!result.started())
        (void)ui().messageBox(kRasterBatchFailed, u"", MessageButtons::Ok, MessageIcon::None);
}
