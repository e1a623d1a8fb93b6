#include "app/qt_document_frame.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>

#include <system_error>
#include <vector>

#include "app/dlg_img_layer_select.h"
#include "app/dlg_resize_new.h"
#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "document/doc_open.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "platform/qt_ui.h"
#include "platform/ui.h"

namespace {

// OK and Cancel under the form; true when the user accepts.
bool acceptedWithOkCancel(QDialog& dialog, QFormLayout& form)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form.addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The extensions of a "name|pattern|…||" list, one a filter ("" for one
// without, such as "*.*"), in filter order.
std::vector<std::u16string> filterExtensions(std::u16string_view filters)
{
    std::vector<std::u16string> extensions;
    const QStringList fields = toQString(filters).split(u'|');
    for (qsizetype i = 0; i + 1 < fields.size() && !fields[i].isEmpty(); i += 2) {
        const QString first = fields[i + 1].split(u';').front().trimmed();
        const qsizetype dot = first.lastIndexOf(u'.');
        const QString extension = dot >= 0 ? first.mid(dot) : QString();
        extensions.push_back(extension.contains(u'*') ? u"" : extension.toStdU16String());
    }
    return extensions;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return toQString(a).compare(toQString(b), Qt::CaseInsensitive) == 0;
}

// The save dialog: the name asked about is the one the save will write,
// and a typed name gets the chosen filter's extension, never another's.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, std::u16string_view filters)
        : QFileDialog(parent), filters_(filters)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        // The question below replaces Qt's, which sees the typed name only;
        // Qt's own dialog, since only its accept can ask before closing.
        setOption(QFileDialog::DontConfirmOverwrite);
        setOption(QFileDialog::DontUseNativeDialog);
    }

    std::filesystem::path target; // the answer

    int32_t filterIndex() const { return int32_t(nameFilters().indexOf(selectedNameFilter()) + 1); }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder typed in is entered, not saved to.
        if (files.isEmpty() || QFileInfo(files.front()).isDir()) {
            QFileDialog::accept();
            return;
        }
        const std::filesystem::path chosen =
            SaveDialogTarget(files.front().toStdU16String(), filters_, filterIndex());
        std::error_code error;
        const std::u16string name = chosen.filename().u16string();
        // A TIFF is added to page by page rather than replaced.
        const bool tiff =
            name.size() >= 3 && sameIgnoringCase(name.substr(name.size() - 3), u"tif");
        if (!tiff && std::filesystem::exists(chosen, error) &&
            ui().messageBox(chosen.u16string() + u" " + std::u16string(kOverwriteQuestion), u"",
                            MessageButtons::YesNo, MessageIcon::Warning) != MessageAnswer::Yes)
            return;
        target = chosen;
        QFileDialog::accept();
    }

private:
    std::u16string filters_;
};

} // namespace

std::filesystem::path SaveDialogTarget(const std::filesystem::path& typed,
                                       std::u16string_view filters, int32_t filterIndex)
{
    const std::vector<std::u16string> extensions = filterExtensions(filters);
    const std::u16string name = typed.filename().u16string();
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) {
        const std::u16string_view typedExtension = std::u16string_view(name).substr(dot);
        for (const std::u16string& extension : extensions)
            if (!extension.empty() && sameIgnoringCase(typedExtension, extension))
                return typed;
    }
    if (filterIndex < 1 || size_t(filterIndex) > extensions.size())
        return typed;
    std::filesystem::path result = typed;
    result += extensions[size_t(filterIndex - 1)];
    return result;
}

QStringList QtFileFilters(std::u16string_view filters)
{
    // Pairs of name and pattern up to the empty field that ends the list.
    QStringList fields = toQString(filters).split(u'|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].isEmpty())
            break;
        QString patterns = fields[i + 1];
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

QtDocumentFrame::QtDocumentFrame(CMainFrame& frame, const QtUi* ui) : frame_(frame), ui_(ui)
{
    runResizeFace = [this](CDlgResizeNew& model) { return RunResizeNewFace(&frame_, model); };
    runLayerChoiceFace = [this](CDlgImgLayerSelect& model, std::array<int32_t, 255>& choice) {
        return RunImgLayerSelectFace(&frame_, model, choice);
    };
}

void QtDocumentFrame::UpdateAllViews(const CFsDoc& doc, int hint, const DBox* box)
{
    for (DocumentWindow* window : frame_.DocumentWindows())
        if (&window->Document() == &doc)
            window->ViewWidget().View().OnUpdate(hint, box);
    // A change the views show may have marked the document modified.
    frame_.UpdateTitles();
}

void QtDocumentFrame::PlaceViews(const CFsDoc& doc, uint32_t command)
{
    for (DocumentWindow* window : frame_.DocumentWindows())
        if (&window->Document() == &doc) {
            window->show();
            (void)window->ViewWidget().View().OnCommand(command); // not a view command: nothing
        }
}

void QtDocumentFrame::RefreshLayerCombo()
{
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

bool QtDocumentFrame::RunNewFileDialog(NewFileSettings& settings)
{
    QDialog dialog(&frame_);
    dialog.setWindowTitle(QStringLiteral("新規作成"));
    auto* form = new QFormLayout(&dialog);
    auto* dpi = new QDoubleSpinBox(&dialog);
    // Nothing finer opens again once saved.
    dpi->setRange(50, kMaxSheetDpi);
    dpi->setDecimals(0);
    dpi->setValue(settings.dpi);
    form->addRow(QStringLiteral("解像度 (dpi)"), dpi);
    if (!acceptedWithOkCancel(dialog, *form))
        return false;
    settings.dpi = dpi->value();
    return true;
}

void QtDocumentFrame::LockCommandBar(std::u16string_view message)
{
    commandBarLocked = true;
    ui().setStatusText(message);
}

bool QtDocumentFrame::RunResizeDialog(ResizeSettings& settings)
{
    CDlgResizeNew model(settings);
    if (!runResizeFace(model))
        return false;
    model.Answer(settings);
    return true;
}

bool QtDocumentFrame::RunLayerChoiceDialog(std::array<int32_t, 255>& choice)
{
    std::vector<std::u16string> names;
    if (CFsDoc* doc = docApp().active; doc && doc->HasLayerTable())
        for (int32_t i = 0; i < std::min(doc->layerCount, IMG_LAYER_COUNT); ++i)
            names.emplace_back(doc->Layer(i).name);
    CDlgImgLayerSelect model(std::move(names), choice);
    return runLayerChoiceFace(model, choice);
}

bool QtDocumentFrame::RunTextDialog(TextDialogRequest& request)
{
    QDialog dialog(&frame_);
    dialog.setWindowTitle(QStringLiteral("文字の修正"));
    auto* form = new QFormLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    // Lines break at CR LF in the entity, at LF in the edit.
    text->setPlainText(
        toQString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    form->addRow(QStringLiteral("文字"), text);
    auto* face = new QFontComboBox(&dialog);
    face->setCurrentFont(QFont(toQString(request.font.face())));
    form->addRow(QStringLiteral("フォント"), face);
    auto* fixed = new QCheckBox(QStringLiteral("高さ固定"), &dialog);
    fixed->setChecked(request.fixedHeight);
    form->addRow(fixed);
    auto* height = new QDoubleSpinBox(&dialog);
    height->setRange(0.1, 1000);
    height->setDecimals(2);
    height->setSuffix(QStringLiteral(" mm"));
    height->setValue(request.fixedHeightMm > 0 ? request.fixedHeightMm : 2.5);
    form->addRow(QStringLiteral("高さ"), height);
    if (!acceptedWithOkCancel(dialog, *form))
        return false;
    QString edited = text->toPlainText();
    edited.replace(u'\n', QStringLiteral("\r\n"));
    request.text = edited.toStdU16String();
    request.font.setFaceName(face->currentFont().family().toStdU16String());
    request.fixedHeight = fixed->isChecked();
    request.fixedHeightMm = height->value();
    return true;
}

bool QtDocumentFrame::RunInputDpiDialog(double& dpi)
{
    bool ok = false;
    const double value =
        QInputDialog::getDouble(&frame_, QStringLiteral("解像度"), QStringLiteral("解像度 (dpi)"),
                                dpi, 50, kMaxSheetDpi, 0, &ok);
    if (ok)
        dpi = value;
    return ok;
}

bool QtDocumentFrame::RunSaveDialog(SaveDialogRequest& request)
{
    const QStringList filters = QtFileFilters(request.filters);
    SaveFileDialog dialog(&frame_, request.filters);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.startName.empty())
        dialog.selectFile(QString::fromStdU16String(request.startName.u16string()));
    // Qt may accept without a name the checks above saw: nothing to save to.
    if (dialog.exec() != QDialog::Accepted || dialog.target.empty())
        return false;
    request.chosen = dialog.target;
    request.filterIndex = dialog.filterIndex();
    return true;
}

void QtDocumentFrame::AddToRecentFiles(const std::filesystem::path& path)
{
    frame_.AddToRecentFiles(path);
}

std::vector<CFsDoc*> QtDocumentFrame::OpenDocuments()
{
    std::vector<CFsDoc*> documents;
    for (DocumentWindow* window : frame_.DocumentWindows())
        documents.push_back(&window->Document());
    return documents;
}

CFsDoc* QtDocumentFrame::CreateDocumentWindow()
{
    return &frame_.AddDocumentWindow(std::make_unique<CFsDoc>())->Document();
}

int QtDocumentFrame::WaitCursorCount() const
{
    return ui_ ? ui_->waitCursorDepth() : 0;
}
