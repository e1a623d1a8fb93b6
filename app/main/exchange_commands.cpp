/*
 * Puts three conversion commands on the main frame and supplies the Qt dialogs that the
 * conversions call back for folders, parameter files and progress. The hooks are made afresh
 * whenever a command runs, so nothing is carried from one run to the next. They hold the frame by
 * reference, which must therefore outlive them.
 */
#include "app/main/exchange_commands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>

#include <memory>
#include <optional>
#include <vector>

#include "app/main_frame.h"
#include "environment/option_values.h"
#include "exchange/continuous_output.h"
#include "exchange/old_document_conversion.h"
#include "exchange/single_output.h"
#include "platform/profile.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A window that shows the input being converted and can stop the run
// before the next one.
std::function<ContinuousProgress()> progressDisplay(CMainFrame& frame, const QString& title)
{
    // Two stages: calling the outer function starts a run and returns the callback that receives
    // its reports. Each run thus has its own window, and an earlier cancellation cannot stop a
    // later one.
    return [&frame, title]() -> ContinuousProgress {
        // std::function needs a copyable callable, which a unique_ptr alone would prevent; through
        // the shared_ptr all copies of the callback use the same dialog.
        auto window = std::make_shared<std::unique_ptr<QProgressDialog>>();
        return [&frame, window, title](size_t done, size_t total,
                                       const std::filesystem::path& current) {
            // Created at the first report, when the total is known. Its parent is the active
            // window if there is one, so that a dialog already open in front of the frame is
            // blocked too.
            if (!*window) {
                *window = std::make_unique<QProgressDialog>(
                    QString(), QStringLiteral("中止"), 0, int(total),
                    QApplication::activeWindow() ? QApplication::activeWindow() : &frame);
                (*window)->setWindowTitle(title);
                (*window)->setWindowModality(Qt::WindowModal);
                (*window)->setMinimumDuration(0);
            }
            QProgressDialog& shown = **window;
            // A cancelled dialog is kept rather than reset, so any further report also answers
            // false and does not bring it back up.
            if (shown.wasCanceled())
                return false;
            // The label counts from one and the bar counts finished inputs: with done 0 of 3 it
            // reads "1 / 3" while the bar stands at 0.
            shown.setLabelText(QStringLiteral("%1 / %2\n%3")
                                   .arg(done + 1)
                                   .arg(total)
                                   .arg(toQString(current.filename().u16string())));
            shown.setValue(int(done));
            // Lets the dialog repaint and a click on its button arrive before the answer is taken.
            QApplication::processEvents();
            // Read before the reset below, which destroys the dialog that shown refers to.
            const bool goOn = !shown.wasCanceled();
            if (done >= total)
                window->reset();
            return goOn;
        };
    };
}

ContinuousOutputHooks continuousOutputHooks(CMainFrame& frame)
{
    ContinuousOutputHooks hooks;
    // The inputs are chosen in the program's own file dialog.
    hooks.chooseFolder = [&frame](const std::u16string& start) -> std::optional<std::u16string> {
        const QString folder = QFileDialog::getExistingDirectory(&frame, QStringLiteral("出力先"),
                                                                 start.empty() ? QDir::currentPath()
                                                                               : toQString(start));
        // An empty result means that the user cancelled; nullopt passes that on.
        if (folder.isEmpty())
            return std::nullopt;
        return folder.toStdU16String();
    };
    hooks.chooseParamFile =
        [&frame](bool save,
                 const std::filesystem::path& current) -> std::optional<std::filesystem::path> {
        // Without a current file the dialog starts in the settings folder.
        const QString start = current.empty() ? toQString(settingsFolder().u16string())
                                              : toQString(current.u16string());
        const QString filter = QStringLiteral("CNV ﾌｧｲﾙ(*.cnv)");
        QString chosen = save ? QFileDialog::getSaveFileName(&frame, QString(), start, filter)
                              : QFileDialog::getOpenFileName(&frame, QString(), start, filter);
        if (chosen.isEmpty())
            return std::nullopt;
        // A typed name may lack the extension: "plan" becomes "plan.cnv", while "PLAN.CNV" is kept
        // as it is.
        if (save && !chosen.endsWith(QStringLiteral(".cnv"), Qt::CaseInsensitive))
            chosen += QStringLiteral(".cnv");
        return std::filesystem::path(chosen.toStdU16String());
    };
    hooks.progress = progressDisplay(frame, QStringLiteral("連続ファイル出力"));
    return hooks;
}

OldDocumentHooks oldDocumentHooks(CMainFrame& frame)
{
    OldDocumentHooks hooks;
    // Only the folder chooser is taken from the temporary hooks; it refers to the frame, not to
    // them, and so stays usable.
    hooks.chooseFolder = continuousOutputHooks(frame).chooseFolder;
    hooks.progress = progressDisplay(frame, QStringLiteral("旧ファイル変換"));
    return hooks;
}

} // namespace

void AddExchangeCommands(CMainFrame& frame)
{
    // frame.started is read whenever the rule is asked, not when the command is added, so the
    // answer follows the frame's current state.
    frame.AddCommand(
        ID_CONVERT_SINGLE,
        [&frame] { OnConvertSingle(continuousOutputHooks(frame).chooseParamFile); },
        [&frame] { return OnUpdateConvertSingle(frame.started); });
    frame.AddCommand(
        ID_CONVERT_MULTI, [&frame] { OnConvertMulti(continuousOutputHooks(frame)); },
        [&frame] { return OnUpdateConvertMulti(frame.started); });
    // Old-document conversion is enabled by the same rule as continuous output.
    frame.AddCommand(
        ID_FILE_CONV, [&frame] { OnFileConv(oldDocumentHooks(frame)); },
        [&frame] { return OnUpdateConvertMulti(frame.started); });
}
