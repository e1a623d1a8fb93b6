#include "dialogs/dlg_save_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <system_error>
#include <vector>

#include "app/qt_document_frame.h"
#include "dialogs/model/dlg_save_file.h"
#include "platform/ui.h"

namespace {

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

bool RunSaveFileFace(QWidget* parent, CDlgSaveFile& model)
{
    SaveDialogRequest& request = model.request;
    const QStringList filters = QtFileFilters(request.filters);
    SaveFileDialog dialog(parent, request.filters);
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
