/*
 * Carries the document's requests to the main frame and its windows. Requests about views walk the
 * frame's document windows and pick those whose document is the same object. Requests about
 * options and typed input fetch the command bar afresh on each call, so a frame without a bar is
 * handled each time: setters do nothing and getters return a fallback value. Commands reach the
 * frame either at once or through its event queue.
 */
#include "app/qt_document_frame.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>

#include <vector>

#include "app/frame/command_bar.h"
#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "platform/qt_ui.h"
#include "platform/ui.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

QStringList QtFileFilters(std::u16string_view filters)
{
    // Pairs of name and pattern up to the empty field that ends the list.
    QStringList fields = toQString(filters).split(u'|');
    // For example "Image|*.tif;*.tiff||" splits into "Image", "*.tif;*.tiff" and two empty fields:
    // the first pair gives "Image (*.tif *.tiff)" and the empty name at index 2 ends the loop.
    QStringList result;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].isEmpty())
            break;
        QString patterns = fields[i + 1];
        // Qt separates the patterns inside the brackets with spaces, not semicolons.
        patterns.replace(u';', u' ');
        const QString name = fields[i];
        // A name that shows its patterns already keeps them once.
        if (name.contains(u'(') && name.endsWith(u')'))
            result.append(name.left(name.lastIndexOf(u'(')).trimmed() + QStringLiteral(" (") +
                          patterns.simplified() + u')');
        else
            result.append(name + QStringLiteral(" (") + patterns.simplified() + u')');
    }
    return result;
}

QtDocumentFrame::QtDocumentFrame(CMainFrame& frame, const QtUi* ui) : frame_(frame), ui_(ui) {}

void QtDocumentFrame::UpdateAllViews(const CFsDoc& doc, int hint, const DBox* box)
{
    for (DocumentWindow* window : frame_.DocumentWindows())
        if (&window->Document() == &doc)
            window->ViewWidget().View().OnUpdate(hint, box);
    // A change the views show may have marked the document modified.
    frame_.UpdateTitles();
}

// A hidden window is shown before its view gets the command, except during a background open, when
// the view gets the command while still hidden.
void QtDocumentFrame::PlaceViews(const CFsDoc& doc, uint32_t command)
{
    for (DocumentWindow* window : frame_.DocumentWindows())
        if (&window->Document() == &doc) {
            if (!window->isVisible() && !docApp().backgroundOpen)
                window->ShowMaximised();
            (void)window->ViewWidget().View().OnCommand(command); // not a view command: nothing
        }
}

void QtDocumentFrame::RefreshLayerCombo()
{
    // The callback is optional, and calling an empty std::function would throw.
    if (frame_.refreshLayerCombo)
        frame_.refreshLayerCombo();
}

void QtDocumentFrame::SetLastCommand(uint32_t command)
{
    frame_.lastCommand = command;
}

uint32_t QtDocumentFrame::LastCommand() const
{
    return frame_.lastCommand;
}

// Queued even on the same thread, so the command runs from the event loop after the caller has
// returned. SendCommand instead runs it before returning.
void QtDocumentFrame::PostCommand(uint32_t command)
{
    QPointer<CMainFrame> frame(&frame_);
    QMetaObject::invokeMethod(
        &frame_,
        [frame, command] {
            if (frame)
                (void)frame->OnCommand(command); // a command nobody takes does nothing
        },
        Qt::QueuedConnection);
}

void QtDocumentFrame::SendCommand(uint32_t command)
{
    (void)frame_.OnCommand(command); // a command nobody takes does nothing
}

void QtDocumentFrame::RefreshCommandBar(bool focus)
{
    if (CCommandBar* bar = frame_.CommandBar())
        bar->RefreshForOperation(focus, false);
}

// No value means there is no command bar; an empty string means the line is there with nothing
// typed.
std::optional<std::u16string> QtDocumentFrame::CommandLineText() const
{
    CCommandBar* bar = frame_.CommandBar();
    if (!bar)
        return std::nullopt;
    return bar->CommandLine().text().toStdU16String();
}

int32_t QtDocumentFrame::CoordinateModeSelection() const
{
    const CCommandBar* bar = frame_.CommandBar();
    return bar ? bar->Model().ModeSelection() : -1;
}

void QtDocumentFrame::LockCommandBar(std::u16string_view message)
{
    // The flag is set with or without a bar, so it holds the lock state in both cases; without a
    // bar the message goes to the status text.
    commandBarLocked = true;
    if (CCommandBar* bar = frame_.CommandBar())
        bar->LockInput(message);
    else
        ui().setStatusText(message);
}

void QtDocumentFrame::UnlockCommandBar()
{
    commandBarLocked = false;
    if (CCommandBar* bar = frame_.CommandBar())
        bar->UnlockInput();
}

int QtDocumentFrame::ShowInputError(int kind)
{
    CCommandBar* bar = frame_.CommandBar();
    return bar ? bar->ShowInputError(kind) : 0;
}

int32_t QtDocumentFrame::CommandBarLastOption() const
{
    const CCommandBar* bar = frame_.CommandBar();
    return bar ? bar->Model().lastOptionId : 0;
}

// Returns -1 alike for no bar, an unknown id and a control that is not a drop list.
int32_t QtDocumentFrame::OptionListSelection(int32_t id) const
{
    const CCommandBar* bar = frame_.CommandBar();
    const OptionControl* control = bar ? bar->Model().Control(id) : nullptr;
    return control && control->kind == OptionControlKind::DropList ? control->selection : -1;
}

int32_t QtDocumentFrame::OptionCheckState(int32_t id) const
{
    const CCommandBar* bar = frame_.CommandBar();
    return bar ? bar->Model().CheckState(id) : -1;
}

void QtDocumentFrame::SetOptionListSelection(int32_t id, int32_t index)
{
    if (CCommandBar* bar = frame_.CommandBar())
        bar->SetOptionSelection(id, index);
}

void QtDocumentFrame::SetOptionCheck(int32_t id, bool checked)
{
    if (CCommandBar* bar = frame_.CommandBar())
        bar->SetOptionCheck(id, checked);
}

void QtDocumentFrame::EnableOption(int32_t id, bool enabled)
{
    if (CCommandBar* bar = frame_.CommandBar())
        bar->EnableOption(id, enabled);
}

void QtDocumentFrame::AddToRecentFiles(const std::filesystem::path& path)
{
    frame_.AddToRecentFiles(path);
}

// One entry for each document window, in the frame's order; the pointers are borrowed and the
// caller must not delete them.
std::vector<CFsDoc*> QtDocumentFrame::OpenDocuments()
{
    std::vector<CFsDoc*> documents;
    for (DocumentWindow* window : frame_.DocumentWindows())
        documents.push_back(&window->Document());
    return documents;
}

// The new document is handed over to the frame, so the pointer returned is borrowed too.
CFsDoc* QtDocumentFrame::CreateDocumentWindow()
{
    return &frame_.AddDocumentWindow(std::make_unique<CFsDoc>())->Document();
}

int QtDocumentFrame::WaitCursorCount() const
{
    return ui_ ? ui_->waitCursorDepth() : 0;
}
