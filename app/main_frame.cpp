#include "app/main_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>

#include "app/frame/command_bar.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "app/frame/toolbar_popup.h"
#include "app/fs_view_widget.h"
#include "app/fsc_app.h"
#include "app/icons/command_icons.h"
#include "app/main_frame_commands.h"
#include "app/main_frame_dialogs.h"
#include "app/main_frame_input.h"
#include "app/main_menu.h"
#include "dialogs/model/toolbar_layout.h"
#include "document/child_frame_layout.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/work_backup.h"
#include "entities/draw/face_names.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/install_folder.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "platform/font.h"
#include "platform/heap.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "raster/edit/redit.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

std::u16string toU16(const std::string& digits)
{
    return {digits.begin(), digits.end()};
}

// The name a new document is titled with, before its number.
constexpr char16_t kDocumentName[] = u"Tessmarline";
constexpr char16_t kRecentFileSection[] = u"Recent File List";
constexpr char16_t kRecentFileKey[] = u"File";

// The document's handlers of the commands the menus and keys reach, and
// the rule that enables each. A command without a handler here runs
// through the document's own routing (CFsDoc::OnCmdMsg); one without a
// rule is always enabled while a document is open.
using CommandState = CFsDoc::CommandState;

struct DocumentCommand {
    uint32_t command;
    void (*handler)(CFsDoc&, uint32_t command);
    CommandState (*update)(CFsDoc&, uint32_t command);
    bool checkable = false; // the rule's check mark shows on the menu
};

CommandState editRule(CFsDoc& doc, uint32_t command)
{
    return doc.OnUpdateEditCommand(command);
}
CommandState selectRule(CFsDoc& doc, uint32_t command)
{
    return doc.OnUpdateSelectCommand(command);
}
// Rotate and mirror need a selection.
CommandState selectionRule(CFsDoc& doc, uint32_t command)
{
    return doc.OnUpdateSelectionCommand(command);
}
CommandState vectorizeRule(CFsDoc& doc, uint32_t command)
{
    return doc.OnUpdateVectorizeCommand(command);
}
// Group, ungroup, draw order, explode and lines to spline.
CommandState groupRule(CFsDoc& doc, uint32_t command)
{
    return doc.OnUpdateGroupCommand(command);
}
// The line type dialog needs a selected entity that carries a line.
CommandState lineTypeRule(CFsDoc& doc, uint32_t)
{
    return doc.OnUpdateLineTypeChange();
}
// Invert shares the rule of vectorizing the whole image: the active layer
// holds black pixels.
CommandState blackPixelsRule(CFsDoc& doc, uint32_t)
{
    return doc.OnUpdateVectorizeCommand(CMD_VECTORIZE_ALL);
}

constexpr DocumentCommand kDocumentCommands[] = {
    {ID_EDIT_UNDO, [](CFsDoc& d, uint32_t) { d.OnEditUndo(); }, editRule},
    {ID_EDIT_REDO, [](CFsDoc& d, uint32_t) { d.OnEditRedo(); }, editRule},
    {ID_EDIT_CUT, [](CFsDoc& d, uint32_t) { d.OnEditCut(); }, editRule},
    {ID_EDIT_COPY, [](CFsDoc& d, uint32_t) { d.OnEditCopy(); }, editRule},
    {ID_EDIT_PASTE, [](CFsDoc& d, uint32_t) { d.OnEditPaste(); }, editRule},
    {ID_EDIT_DELETE, [](CFsDoc& d, uint32_t) { d.OnEditDelete(); }, editRule},
    {ID_SELECT_ALL, [](CFsDoc& d, uint32_t) { d.OnSelectAll(); }, selectRule},
    {ID_SELECT_CLEAR, [](CFsDoc& d, uint32_t) { d.OnSelectClear(); }, selectRule},
    {ID_SELECT_ESCAPE, [](CFsDoc& d, uint32_t) { d.OnSelectEscape(); }, nullptr},
    {CMD_SELECT_ADD_MODE, [](CFsDoc& d, uint32_t) { d.OnSelectAddMode(); }, selectRule, true},
    {CMD_SELECT_REMOVE_MODE, [](CFsDoc& d, uint32_t) { d.OnSelectRemoveMode(); }, selectRule, true},
    {CMD_SELECT_CUT_MODE, [](CFsDoc& d, uint32_t) { d.OnSelectCutMode(); }, selectRule, true},
    {CMD_POINT_MODE_FIRST, [](CFsDoc& d, uint32_t c) { d.OnPointMode(c); }, selectRule, true},
    {CMD_POINT_MODE_FIRST + 1, [](CFsDoc& d, uint32_t c) { d.OnPointMode(c); }, selectRule, true},
    {CMD_POINT_MODE_FIRST + 2, [](CFsDoc& d, uint32_t c) { d.OnPointMode(c); }, selectRule, true},
    {CMD_POINT_MODE_LAST, [](CFsDoc& d, uint32_t c) { d.OnPointMode(c); }, selectRule, true},
    {CMD_POINT_MODE_CYCLE, [](CFsDoc& d, uint32_t) { d.OnPointModeCycle(); }, selectRule},
    {ID_VIEW_REDRAW, [](CFsDoc& d, uint32_t) { d.OnViewRedraw(); }, nullptr},
    {ID_EDIT_ROTATE_90L, [](CFsDoc& d, uint32_t) { d.OnEditRotate90L(); }, selectionRule},
    {ID_EDIT_ROTATE_90R, [](CFsDoc& d, uint32_t) { d.OnEditRotate90R(); }, selectionRule},
    {ID_EDIT_REVER_UL, [](CFsDoc& d, uint32_t c) { d.OnEditMirror(1, c); }, selectionRule},
    {ID_EDIT_REVER_LR, [](CFsDoc& d, uint32_t c) { d.OnEditMirror(0, c); }, selectionRule},
    {ID_EDIT_REVER_UL_ENT, [](CFsDoc& d, uint32_t c) { d.OnEditMirror(3, c); }, selectionRule},
    {ID_EDIT_REVER_LR_ENT, [](CFsDoc& d, uint32_t c) { d.OnEditMirror(2, c); }, selectionRule},
    {ID_EDIT_COPY_ARRAY, [](CFsDoc& d, uint32_t) { d.OnEditCopyArray(); }, selectionRule},
    {ID_RASTER_R90, [](CFsDoc& d, uint32_t) { d.OnRasterTurn(90); }, nullptr},
    {ID_RASTER_R180, [](CFsDoc& d, uint32_t) { d.OnRasterTurn(180); }, nullptr},
    {ID_RASTER_R270, [](CFsDoc& d, uint32_t) { d.OnRasterTurn(270); }, nullptr},
    {ID_MODIFY_INVERT, [](CFsDoc& d, uint32_t) { d.OnModifyInvert(); }, blackPixelsRule},
    {CMD_INVERT_IMAGE, [](CFsDoc& d, uint32_t) { d.OnInvertImage(); }, nullptr},
    {ID_MODIFY_RESIZE, [](CFsDoc& d, uint32_t) { d.OnModifyResize(); }, nullptr},
    {CMD_SCALE_SELECTION_BY2, [](CFsDoc& d, uint32_t) { d.OnScaleSelectionBy2(); }, nullptr},
    {ID_MODIFY_AREA, nullptr, vectorizeRule},
    {ID_MODIFY_VEC_TEXT, nullptr, vectorizeRule},
    {CMD_VECTORIZE_ALL, nullptr, vectorizeRule},
    {ID_EDIT_EDGE, nullptr, vectorizeRule},
    {ID_EDIT_V2R, nullptr, vectorizeRule},
    {ID_EDIT_GROUP, [](CFsDoc& d, uint32_t) { d.OnGroup(); }, groupRule},
    {ID_EDIT_UNGROUP, [](CFsDoc& d, uint32_t) { d.OnUngroup(); }, groupRule},
    {ID_MODIFY_LINE2SP, [](CFsDoc& d, uint32_t) { d.OnLinesToSpline(); }, groupRule},
    {ID_DISP_ORDER_FRONT, [](CFsDoc& d, uint32_t) { d.OnBringToFront(); }, groupRule},
    {ID_DISP_ORDER_END, [](CFsDoc& d, uint32_t) { d.OnSendToBack(); }, groupRule},
    {ID_EDIT_RESOLVEDIM, [](CFsDoc& d, uint32_t) { d.OnExplodeDimensions(); }, groupRule},
    {CMD_LINE_TYPE_CHANGE, [](CFsDoc& d, uint32_t) { d.OnLineTypeChange(); }, lineTypeRule},
};

const DocumentCommand* documentCommand(uint32_t command)
{
    for (const DocumentCommand& c : kDocumentCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

// Commands that need an open document.
bool needsDocument(uint32_t command)
{
    switch (command) {
    case ID_FILE_CLOSE:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_ZOOM_ALL:
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case CMD_ZOOM_RESET:
    case ID_WINDOW_ARRANGE:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ: return true;
    default: return false;
    }
}

// The text of an indicator pane: the active document's state (null: no
// document) or the program's options.
std::u16string indicatorText(uint32_t id, const CFsDoc* doc)
{
    switch (id) {
    case kIndicatorScale: {
        int32_t numerator = 1, denominator = 1;
        if (doc)
            doc->GetMeasureScale(numerator, denominator);
        return u"尺度 " + toU16(std::to_string(numerator)) + u"/" +
               toU16(std::to_string(denominator));
    }
    case kIndicatorSelectMode:
        return doc && doc->vectorMode ? u"選択モード ベクタ" : u"選択モード ラスタ";
    case kIndicatorConvertMode:
        return Options().Convert.mode == 1 ? u"変換モード MAP" : u"変換モード CAD";
    case kIndicatorUnit:
        switch (Options().DisplayUnit) {
        case 1: return u"単位 cm";
        case 2: return u"単位 m";
        case 3: return u"単位 inch";
        case 4: return u"単位 pixel";
        default: return u"単位 mm";
        }
    default: return {};
    }
}

// The recognizer's training commands through the raster command interface.
class RasterRecognizerCommands : public RecognizerCommands {
public:
    RecognizerAnswer Init(std::span<const int16_t> orientations) override
    {
        std::vector<int16_t> degrees(orientations.begin(), orientations.end());
        reditICRInit init{degrees.data(), static_cast<int32_t>(degrees.size())};
        return answer(RasterEdit(REDIT_TEXT_ICR_INIT, &init));
    }
    RecognizerAnswer Open(int32_t mode, const std::string& name, int32_t& fileId,
                          int32_t& reason) override
    {
        std::string field = name;
        reditICROpen open{mode, field.data(), 0, 0, 0};
        const RecognizerAnswer result = answer(RasterEdit(REDIT_TEXT_ICR_OPEN, &open));
        fileId = open.fileID;
        reason = open.reason;
        return result;
    }
    RecognizerAnswer Train(int32_t fileId, int32_t on) override
    {
        reditICRTrain train{fileId, on};
        return answer(RasterEdit(REDIT_TEXT_ICR_TRAIN, &train));
    }
    RecognizerAnswer Save(int32_t fileId, const std::string& name) override
    {
        std::string field = name;
        reditICRSave save{field.data(), fileId, 0};
        return answer(RasterEdit(REDIT_TEXT_ICR_SAVE, &save));
    }
    RecognizerAnswer Close(int32_t fileId) override
    {
        reditICRClose close{fileId};
        return answer(RasterEdit(REDIT_TEXT_ICR_CLOSE, &close));
    }

private:
    static RecognizerAnswer answer(int status)
    {
        if (status == REDIT_OK)
            return RecognizerAnswer::Done;
        return status == REDIT_E_UNAVAILABLE ? RecognizerAnswer::Unavailable
                                             : RecognizerAnswer::Failed;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Document windows

DocumentWindow::DocumentWindow(CMainFrame& frame, std::unique_ptr<CFsDoc> doc)
    : frame_(frame), doc_(std::move(doc))
{
    view_ = new FsViewWidget(*doc_);
    setWidget(view_);
    UpdateTitle();
}

DocumentWindow::~DocumentWindow()
{
    MarkDestroying();
    // The view holds the document: it goes first.
    delete view_;
    view_ = nullptr;
    closeDocument();
}

void DocumentWindow::closeDocument()
{
    if (documentClosed_)
        return;
    documentClosed_ = true;
    doc_->OnCloseDocument();
    if (docApp().active == doc_.get())
        SetActiveDocument(nullptr);
    // The closed pictures' tile blocks were kept for the next picture; a
    // large drawing's would be held until the program ends. Only freed
    // blocks are kept, so the documents still open lose nothing.
    heapReleaseReusedBlocks();
}

void DocumentWindow::UpdateTitle()
{
    std::u16string title = doc_->Title();
    if (title.empty())
        title = doc_->PathName().filename().u16string();
    const QString text = toQString(title);
    if (windowTitle() != text)
        setWindowTitle(text);
}

// The document decides whether a modified drawing may go; the frame's own
// close has asked already.
void DocumentWindow::closeEvent(QCloseEvent* event)
{
    if (!frame_.closingAll_ && frame_.saveModified && frame_.saveModified(*doc_) == 0) {
        event->ignore();
        return;
    }
    MarkDestroying();
    CkExMDIChildWnd::closeEvent(event);
    // Qt deletes the window later; the file must be free at once for the
    // next open of it.
    if (event->isAccepted())
        closeDocument();
}

// ---------------------------------------------------------------------------
// Main frame

CMainFrame::CMainFrame(QWidget* parent) : CkExMDIFrameWnd(parent)
{
    statusBar_ = new CkExStatusBar(this);
    setStatusBar(statusBar_);
    QObject::connect(&autoBackup_, &QTimer::timeout, this, [this] { onAutoBackup(); });
    // The view that was active last hears that it lost the activation.
    // Held as the base: a window being destroyed is no DocumentWindow any more.
    auto previous = std::make_shared<QPointer<QMdiSubWindow>>();
    QObject::connect(&MdiArea(), &QMdiArea::subWindowActivated, this, [previous](QMdiSubWindow* w) {
        auto* window = dynamic_cast<DocumentWindow*>(w);
        if (window && window->Destroying())
            window = nullptr;
        auto* before = dynamic_cast<DocumentWindow*>(previous->data());
        if (before && before->Destroying())
            before = nullptr;
        if (window == before)
            return;
        *previous = window;
        CFsView* activated = window ? &window->ViewWidget().View() : nullptr;
        CFsView* deactivated = before ? &before->ViewWidget().View() : nullptr;
        if (deactivated)
            deactivated->OnActivateView(false, activated, deactivated);
        if (!window)
            return;
        SetActiveDocument(&window->Document());
        activated->OnActivateView(true, activated, deactivated);
    });
    // The raster layer and the eraser follow from the document window
    // activated last to the one activated now; the last one is kept while
    // the frame itself is inactive.
    auto lastChild = std::make_shared<QPointer<QMdiSubWindow>>();
    QObject::connect(&MdiArea(), &QMdiArea::subWindowActivated, this,
                     [lastChild](QMdiSubWindow* w) {
                         auto* window = dynamic_cast<DocumentWindow*>(w);
                         if (!window || window->Destroying() || window == lastChild->data())
                             return;
                         auto* left = dynamic_cast<DocumentWindow*>(lastChild->data());
                         if (left && left->Destroying())
                             left = nullptr;
                         *lastChild = window;
                         OnChildFrameActivate(&window->ViewWidget().View(),
                                              left ? &left->ViewWidget().View() : nullptr);
                     });
    // The indicators show the drawing of the window now active.
    QObject::connect(&MdiArea(), &QMdiArea::subWindowActivated, this,
                     [this] { UpdateIndicators(); });
}

CMainFrame::~CMainFrame()
{
    autoBackup_.stop();
    closingAll_ = true;
    // The windows own documents whose views must go while the frame stands,
    // closed ones still waiting for their deferred deletion too.
    for (DocumentWindow* window : findChildren<DocumentWindow*>())
        delete window;
    // The bars go with the base: nothing may update them from here on.
    QObject::disconnect(&MdiArea(), nullptr, this, nullptr);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::disconnect(dispatcher, nullptr, this, nullptr);
}

bool CMainFrame::Create(const SettingsPaths& paths)
{
    paths_ = paths;
    readPlacement();
    if (!LoadFrame(kProductTitle))
        return false;
    MenuBar().frozen = 1;
    BuildMainMenu(MenuBar(), [this](uint32_t command) { (void)OnCommand(command); });
    for (QMenu* menu : MenuBar().findChildren<QMenu*>())
        QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(*menu); });
    installWindowSwitching();
    AddMainFrameCommands(*this);
    AddHelpCommands(*this);
    (void)StatusBar().SetDefaultIndicators(); // our own table: every text is there
    SetFlyoutIconSource(CommandIcon);
    SetFlyoutCommandSink([this](uint32_t command) { (void)OnCommand(command); });
    toolbarMgr_ = std::make_unique<CTmToolBarMgr>(*this);
    toolbarMgr_->onCommand = [this](uint32_t command) { (void)OnCommand(command); };
    toolbarMgr_->updateActions = [this](const QList<QAction*>& a) { UpdateCommandActions(a); };
    toolbarMgr_->commandEnabled = [this](uint32_t command) { return IsCommandEnabled(command); };
    (void)toolbarMgr_->CreateBars(); // only fails without a status bar
    createCommandBar();
    toolbarMgr_->DockCommandBar(*commandBar_);
    (void)toolbarMgr_->LoadBarState(applicationProfile()); // none: the default layout
    new MainFrameInput(*this);                             // the frame's child
    AddFrameDialogCommands(*this);
    AddToolbarComboCommands(*this);
    // The indicators follow the drawing whenever the program waits for
    // input, as changes come from everywhere (views, dialogs, options).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { UpdateIndicators(); });
    startRecognizerTraining();
    collectSystemFonts();
    readRecentFiles();
    startAutoBackup();
    started = true;
    return true;
}

CCommandBar* CMainFrame::CommandBar() const
{
    return commandBar_.data();
}

// The bar follows the active document's current operation and posts its
// option command to the frame like a menu command.
void CMainFrame::createCommandBar()
{
    commandBar_ = new CCommandBar(this);
    commandBar_->currentOperation = []() -> std::optional<CommandBarOperation> {
        const CFsDoc* doc = docApp().active;
        const auto* manager =
            doc ? dynamic_cast<const COpCmdManager*>(&doc->Operations()) : nullptr;
        const VCKOperate* op = manager ? manager->CurrentOp() : nullptr;
        if (!op)
            return std::nullopt;
        CommandBarOperation shown;
        shown.commandId = op->GetCommandId();
        shown.title = op->GetTitle();
        shown.keyInPrompt = op->GetKeyInPrompt();
        shown.optionControls = op->GetOptionControls();
        // The layer box lists the document's layers; the layer of the pen
        // tool that starts checked (the ballpoint) is selected.
        if (std::ranges::find(shown.optionControls, CommandBarId::kPenLayer) !=
                shown.optionControls.end() &&
            doc->HasLayerTable()) {
            for (int32_t i = 0; i < doc->layerCount; ++i) {
                const CKImgLayer& layer = doc->Layer(i);
                shown.layers.push_back({std::u16string(layer.name), uint32_t(layer.colorIndex)});
            }
            shown.penLayer = Options().PenSketch.layer[0];
        }
        return shown;
    };
    commandBar_->postCommand = [this](uint32_t command) {
        QPointer<CMainFrame> frame(this);
        QMetaObject::invokeMethod(
            this,
            [frame, command] {
                if (frame)
                    (void)frame->OnCommand(command); // no document: nobody takes it
            },
            Qt::QueuedConnection);
    };
    commandBar_->showMessage = [this](std::u16string_view text) { SetMessageText(text); };
    addToolBar(Qt::TopToolBarArea, commandBar_);
    commandBar_->RefreshForOperation(false, false);
}

void CMainFrame::installWindowSwitching()
{
    // Every multiple-document program lists its windows under the window
    // menu, the active one checked, and goes round them by Ctrl+Tab and
    // Ctrl+F6 (Shift for the other way).
    QMenu* windowMenu = nullptr;
    for (QMenu* menu : MenuBar().findChildren<QMenu*>())
        for (const QAction* action : menu->actions())
            if (action->data().toUInt() == ID_WINDOW_NEW)
                windowMenu = menu;
    if (windowMenu) {
        QObject::connect(windowMenu, &QMenu::aboutToShow, this, [this, windowMenu] {
            for (QAction* action : windowMenu->actions())
                if (action->property("windowList").toBool())
                    delete action;
            const std::vector<DocumentWindow*> windows = DocumentWindows();
            const DocumentWindow* active = ActiveDocumentWindow();
            for (size_t i = 0; i < windows.size() && i < 9; ++i) {
                DocumentWindow* window = windows[i];
                QAction* action =
                    i == 0 ? windowMenu->addSeparator() : nullptr; // the list's own separator
                if (action)
                    action->setProperty("windowList", true);
                action = windowMenu->addAction(
                    QStringLiteral("&%1 %2").arg(i + 1).arg(window->windowTitle()));
                action->setProperty("windowList", true);
                action->setCheckable(true);
                action->setChecked(window == active);
                QObject::connect(action, &QAction::triggered, this, [this, window] {
                    for (DocumentWindow* open : DocumentWindows())
                        if (open == window)
                            MdiArea().setActiveSubWindow(window);
                });
            }
        });
    }
    const struct {
        QKeySequence keys;
        bool next;
    } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), true},
                {QKeySequence(Qt::CTRL | Qt::Key_F6), true},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), false},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), false},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), false}};
    for (const auto& k : keys) {
        auto* action = new QAction(this);
        action->setShortcut(k.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, this, [this, next = k.next] {
            if (next)
                MdiArea().activateNextSubWindow();
            else
                MdiArea().activatePreviousSubWindow();
        });
        addAction(action);
    }
}

void CMainFrame::SetMessageText(std::u16string_view text)
{
    StatusBar().SetPaneText(0, text);
    if (QLabel* pane = StatusBar().Pane(0); pane && pane->isVisible())
        pane->repaint();
}

void CMainFrame::readPlacement()
{
    // Without a stored placement the window takes most of the screen,
    // centred on it: a drawing wants all the room it can have.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const QSize size(room.width() * 9 / 10, room.height() * 9 / 10);
        setGeometry(QRect(room.center() - QPoint(size.width() / 2, size.height() / 2), size));
    } else {
        resize(1024, 768);
    }
    if (paths_.optionIni.empty())
        return;
    WindowPlacement p;
    if (CkProfileTmOption(paths_.optionIni).ReadWindowPos(p) != 1)
        return;
    int x = p.left;
    const int y = p.top;
    int width = std::abs(p.right - p.left);
    const int height = std::abs(p.bottom - p.top);
    if (p.showCommand == 3) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        x = 50;
        width = (screen ? screen->geometry().width() : width + 50) - 50;
        setWindowState(Qt::WindowMaximized);
    } else if (p.showCommand == 2) {
        setWindowState(Qt::WindowMinimized);
    }
    setGeometry(x, y, width, height);
}

void CMainFrame::startRecognizerTraining()
{
    // A frame without a settings folder would copy the training file into
    // whatever folder the program runs in.
    if (paths_.settingsFolder.empty())
        return;
    RasterRecognizerCommands raster;
    StartRecognizerTraining(recognizer ? *recognizer : raster, TrainingFiles(),
                            paths_.settingsFolder, InstallFolder());
}

// The face-name list the font pickers offer: the screen's scalable
// families, each once.
void CMainFrame::collectSystemFonts()
{
    FontNameList = {};
    systemFontCount = 0;
    for (const FontFamily& family : screenFontFamilies().families()) {
        LogFont font;
        font.setFaceName(family.face);
        (void)CollectTrueTypeFontName(font, TextMetrics{}, family.scalable ? kTrueTypeFontType : 0,
                                      systemFontCount); // always 1: go on
    }
}

void CMainFrame::writeSettings()
{
    if (paths_.optionIni.empty())
        return;
    const CkProfileTmOption profile(paths_.optionIni);
    // The stored placement is that of the restored window.
    if (isMinimized())
        showNormal();
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    WindowPlacement p;
    p.flags = isMaximized() ? 2 : 0;
    p.showCommand = isMaximized() ? 3 : 1;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    // Settings that cannot be written are lost for the next start only.
    (void)profile.WriteWindowPos(p);
    (void)profile.WriteString(nullptr, u"Font", Options().FontText);
    (void)profile.WritePenSketch();
    (void)SaveAppLook(*this);
    (void)toolbarMgr_->SaveBarState(applicationProfile());
}

bool CMainFrame::OnClose()
{
    if (!SaveAllModified())
        return false;
    writeSettings();
    stopRecognizerTraining();
    autoBackup_.stop();
    closingAll_ = true;
    return true;
}

// What the user taught by confirming characters is kept for the next start.
void CMainFrame::stopRecognizerTraining()
{
    RasterRecognizerCommands raster;
    const std::vector<std::filesystem::path> unsaved =
        StopRecognizerTraining(recognizer ? *recognizer : raster, TrainingFiles());
    for (const std::filesystem::path& file : unsaved)
        std::fprintf(stderr, "Tessmarline: the recognizer's training could not be saved in %s\n",
                     file.c_str());
    // The window is still up: the user hears of it before the program ends.
    TellUnsavedTrainingFiles(unsaved);
}

bool CMainFrame::SaveAllModified()
{
    if (!saveModified)
        return true;
    for (DocumentWindow* window : DocumentWindows())
        if (saveModified(window->Document()) == 0)
            return false;
    return true;
}

// --- Timers -----------------------------------------------------------------

void CMainFrame::startAutoBackup()
{
    const GeneralOptions& general = Options().General;
    autoBackupInterval = general.autoSave ? general.autoSaveMinutes * 60000 : 0;
    autoBackup_.stop();
    if (general.autoSave && autoBackupInterval > 0)
        autoBackup_.start(autoBackupInterval);
}

void CMainFrame::AutoBackupOptionsChanged(bool wasOn)
{
    const GeneralOptions& general = Options().General;
    if (!general.autoSave) {
        autoBackup_.stop();
        return;
    }
    autoBackupInterval = general.autoSaveMinutes * 60000;
    if (!wasOn && autoBackupInterval > 0)
        autoBackup_.start(autoBackupInterval);
}

void CMainFrame::OnStartupCommand()
{
    if (Options().General.autoSave && autoBackupInterval > 0)
        autoBackup_.start(autoBackupInterval);
}

void CMainFrame::onAutoBackup()
{
    autoBackup_.stop();
    if (autoBackupInterval > 0)
        autoBackup_.start(autoBackupInterval);
    // A drawing with content; the modified flag plays no part.
    if (application && application->IsBackupUnneeded() == 0)
        (void)OnCommand(ID_SAVE_TMP);
}

// --- Documents -----------------------------------------------------------------

DocumentWindow* CMainFrame::AddDocumentWindow(std::unique_ptr<CFsDoc> doc)
{
    if (doc->Title().empty() && doc->PathName().empty())
        doc->SetTitle(std::u16string(kDocumentName) + toU16(std::to_string(++untitledCount_)));
    auto* window = new DocumentWindow(*this, std::move(doc));
    releaseKeysTakenByFrame(*window);
    MdiArea().addSubWindow(window);
    window->PlaceAtCreation(int32_t(DocumentWindows().size()));
    const bool shown = PlaceChildFrame(*window);
    if (shown)
        window->ShowMaximised();
    SetActiveDocument(&window->Document());
    if (shown)
        MdiArea().setActiveSubWindow(window);
    // A document made for a caller to fill gets its first view update
    // once the caller is done.
    if (window->Document().HasLayerTable()) {
        window->ViewWidget().View().OnInitialUpdate();
    } else {
        QPointer<DocumentWindow> later(window);
        QMetaObject::invokeMethod(
            this,
            [later] {
                if (later && later->Document().HasLayerTable())
                    later->ViewWidget().View().OnInitialUpdate();
            },
            Qt::QueuedConnection);
    }
    return window;
}

namespace {

// Compared as files, not names: a link or another spelling of the path
// names the same drawing.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

} // namespace

DocumentWindow* CMainFrame::OpenDocumentWindow(const std::filesystem::path& path)
{
    // The active drawing's selection ends before another one comes up.
    if (DocumentWindow* active = ActiveDocumentWindow())
        active->Document().OnSelectEscape();
    // A file already open comes to the front: two documents on one file
    // would overwrite each other's saves.
    for (DocumentWindow* window : DocumentWindows())
        if (sameFile(window->Document().PathName(), path)) {
            MdiArea().setActiveSubWindow(window);
            SetActiveDocument(&window->Document());
            return window;
        }
    if (!openDocument)
        return nullptr;
    auto doc = std::make_unique<CFsDoc>();
    int opened = 0;
    {
        const WaitCursor wait; // a large page takes a while
        opened = openDocument(*doc, path);
    }
    if (opened == 0)
        return nullptr;
    if (doc->PathName().empty())
        doc->SetPathName(path);
    if (doc->Title().empty())
        doc->SetTitle(u""); // the name the path gives
    AddToRecentFiles(path);
    return AddDocumentWindow(std::move(doc));
}

std::vector<DocumentWindow*> CMainFrame::DocumentWindows() const
{
    std::vector<DocumentWindow*> windows;
    for (QMdiSubWindow* w : const_cast<CMainFrame*>(this)->MdiArea().subWindowList())
        if (auto* window = dynamic_cast<DocumentWindow*>(w); window && !window->Destroying())
            windows.push_back(window);
    return windows;
}

DocumentWindow* CMainFrame::ActiveDocumentWindow() const
{
    auto* window =
        dynamic_cast<DocumentWindow*>(const_cast<CMainFrame*>(this)->MdiArea().activeSubWindow());
    return window && !window->Destroying() ? window : nullptr;
}

void CMainFrame::UpdateTitles()
{
    for (DocumentWindow* window : DocumentWindows())
        window->UpdateTitle();
}

// The document windows' own keys (Qt gives the window's close Ctrl+W and
// Ctrl+F4) would make the frame's keys ambiguous, and then neither works.
void CMainFrame::releaseKeysTakenByFrame(DocumentWindow& window) const
{
    std::set<int> taken;
    for (const QAction* action : actions())
        for (const QKeySequence& keys : action->shortcuts())
            if (!keys.isEmpty())
                taken.insert(keys[0].toCombined());
    if (taken.empty())
        return;
    QList<QAction*> own = window.actions();
    if (const QMenu* menu = window.systemMenu())
        own += menu->actions();
    for (QAction* action : own) {
        QList<QKeySequence> keys = action->shortcuts();
        const auto removed = keys.removeIf([&taken](const QKeySequence& k) {
            return !k.isEmpty() && taken.contains(k[0].toCombined());
        });
        if (removed > 0)
            action->setShortcuts(keys);
    }
}

void CMainFrame::AddToRecentFiles(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        full = path;
    std::erase(recentFiles, full);
    recentFiles.insert(recentFiles.begin(), full);
    if (recentFiles.size() > kRecentFileCount)
        recentFiles.resize(kRecentFileCount);
    writeRecentFiles();
}

void CMainFrame::RemoveFromRecentFiles(const std::filesystem::path& path)
{
    if (std::erase(recentFiles, path) > 0)
        writeRecentFiles();
}

void CMainFrame::readRecentFiles()
{
    recentFiles.clear();
    const ProfileStore profile = applicationProfile();
    for (size_t i = 1; i <= kRecentFileCount; ++i) {
        const std::u16string entry =
            profile.getString(kRecentFileSection, kRecentFileKey + toU16(std::to_string(i)));
        if (entry.empty())
            continue;
        const std::filesystem::path file(entry);
        if (std::ranges::find(recentFiles, file) == recentFiles.end())
            recentFiles.push_back(file);
    }
}

// The whole list each time, so that a removed entry leaves no key behind.
void CMainFrame::writeRecentFiles() const
{
    const ProfileStore profile = applicationProfile();
    // A list that cannot be written is lost for the next start only.
    (void)profile.deleteSection(kRecentFileSection);
    for (size_t i = 0; i < recentFiles.size(); ++i)
        (void)profile.writeString(kRecentFileSection, kRecentFileKey + toU16(std::to_string(i + 1)),
                                  recentFiles[i].u16string());
}

// --- Commands -------------------------------------------------------------------

void CMainFrame::AddCommand(uint32_t command, std::function<void()> run,
                            std::function<bool()> enabled)
{
    addedCommands_[command] = {std::move(run), std::move(enabled)};
}

bool CMainFrame::OnCommand(uint32_t command)
{
    const bool taken = dispatchCommand(command);
    // The fly-out groups show the command of theirs that ran last.
    if (taken && CommandImageIndex(command) >= 0)
        NotePopupCommandRun(command);
    UpdateTitles();
    UpdateIndicators();
    return taken;
}

void CMainFrame::UpdateIndicators()
{
    DocumentWindow* window = ActiveDocumentWindow();
    const CFsDoc* doc = window ? &window->Document() : nullptr;
    CkExStatusBar& bar = StatusBar();
    for (const StatusPane& row : kStatusPanes) {
        if (row.id == 0)
            continue;
        QLabel* pane = bar.Pane(bar.CommandToIndex(row.id));
        if (!pane)
            continue;
        const QString text = toQString(indicatorText(row.id, doc));
        // Unchanged texts are left alone: a repaint would wake the idle
        // loop again.
        if (pane->text() != text)
            pane->setText(text);
        pane->setEnabled(true);
    }
}

bool CMainFrame::dispatchCommand(uint32_t command)
{
    if (frameCommand(command))
        return true;
    if (auto added = addedCommands_.find(command); added != addedCommands_.end()) {
        if (added->second.run)
            added->second.run();
        return true;
    }
    if (DocumentWindow* window = ActiveDocumentWindow()) {
        if (window->ViewWidget().View().OnCommand(command))
            return true;
        CFsDoc& doc = window->Document();
        if (doc.OnCmdMsg(command))
            return true;
        if (const DocumentCommand* c = documentCommand(command); c && c->handler) {
            c->handler(doc, command);
            return true;
        }
    }
    return application && application->OnCommand(command);
}

// The active view's own rule; a view command without a view is disabled.
std::optional<ViewCommandState> CMainFrame::viewCommandState(uint32_t command)
{
    if (command != CMD_SELECT_VIEWER_AREA && command != CMD_EDIT_VECTOR_TEXT &&
        command != ID_VIEW_GUIDE)
        return std::nullopt;
    DocumentWindow* window = ActiveDocumentWindow();
    if (!window)
        return ViewCommandState{};
    return window->ViewWidget().View().OnUpdateCommand(command);
}

bool CMainFrame::IsCommandEnabled(uint32_t command)
{
    if (auto added = addedCommands_.find(command); added != addedCommands_.end())
        return !added->second.enabled || added->second.enabled();
    DocumentWindow* window = ActiveDocumentWindow();
    // The operations see the commands before the document does.
    if (window)
        if (const auto update = window->Document().Operations().UpdateCommand(command))
            return update->enabled;
    if (const DocumentCommand* c = documentCommand(command)) {
        if (!window)
            return false;
        return !c->update || c->update(window->Document(), command).enabled;
    }
    if (const std::optional<ViewCommandState> state = viewCommandState(command))
        return state->enabled;
    if (application)
        if (const std::optional<bool> enabled = application->IsCommandEnabled(command))
            return *enabled;
    if (command == ID_SAVE_TMP)
        return application && application->IsBackupUnneeded() == 0;
    if (command == ID_LOAD_TMP)
        return HasWorkBackup(paths_.settingsFolder);
    if (window && command == ID_FILE_SAVE)
        return window->Document().OnUpdateFileSave().enabled;
    if (window && command == ID_FILE_SAVE_AS)
        return window->Document().OnUpdateFileSaveAs().enabled;
    if (needsDocument(command))
        return window != nullptr;
    return TakenWithoutRule(*this, command, window != nullptr); // nobody: greyed
}

bool CMainFrame::OnKeyCommand(uint32_t command)
{
    return IsCommandEnabled(command) && OnCommand(command);
}

void CMainFrame::updateMenu(QMenu& menu)
{
    UpdateCommandActions(menu.actions());
}

void CMainFrame::UpdateCommandActions(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        const uint32_t command = CommandOf(*action);
        if (command == 0)
            continue;
        action->setEnabled(IsCommandEnabled(command));
        if (DocumentWindow* window = ActiveDocumentWindow()) {
            if (const auto update = window->Document().Operations().UpdateCommand(command)) {
                action->setCheckable(update->checked);
                action->setChecked(update->checked);
                continue;
            }
        }
        if (const DocumentCommand* c = documentCommand(command); c && c->checkable) {
            DocumentWindow* window = ActiveDocumentWindow();
            action->setCheckable(true);
            action->setChecked(window && c->update(window->Document(), command).checked);
        }
        if (const std::optional<ViewCommandState> state = viewCommandState(command)) {
            action->setCheckable(true);
            action->setChecked(state->checked);
        }
        if (command == ID_VIEW_STATUS_BAR) {
            action->setCheckable(true);
            action->setChecked(!StatusBar().isHidden());
        }
    }
}

bool CMainFrame::frameCommand(uint32_t command)
{
    switch (command) {
    case ID_FILE_CLOSE:
        if (QMdiSubWindow* w = MdiArea().activeSubWindow())
            w->close();
        return true;
    case ID_APP_EXIT: close(); return true;
    case CMD_STARTUP: OnStartupCommand(); return true;
    case ID_SAVE_TMP: (void)SaveWorkBackup(paths_.settingsFolder); return true; // says why not
    case ID_LOAD_TMP: LoadWorkBackup(paths_.settingsFolder); return true;
    case ID_VIEW_STATUS_BAR: StatusBar().setVisible(StatusBar().isHidden()); return true;
    case CMD_VIEW_FULL_SCREEN: OnViewFullScreen(); return true;
    case ID_WINDOW_CASCADE: MdiArea().cascadeSubWindows(); return true;
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_ARRANGE: MdiArea().tileSubWindows(); return true;
    default: return OnFrameCommand(command); // help and the windows dialog
    }
}
