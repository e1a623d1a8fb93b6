// Old-document conversion: the file list, the output paths, the run and
// its report.
#include "exchange/old_document_conversion.h"

#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "environment/install_folder.h"
#include "exchange/dxfout/dxf_writer.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

#include <algorithm>
#include <memory>
#include <system_error>

namespace {

// Folds only A to Z and cuts at the last dot of the file name, so "Plan.old.RVJ" gives ".rvj". A
// name without a dot gives an empty string, which ofType rejects.
std::u16string lowerExtension(const std::filesystem::path& path)
{
    const std::u16string name = path.filename().u16string();
    const size_t dot = name.rfind(u'.');
    std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return extension;
}

bool ofType(const std::filesystem::path& file, int32_t type)
{
    const std::u16string extension = lowerExtension(file);
    if (extension.empty())
        return false;
    // Types 1 to 7 test one extension. Type 0, and a number outside the table such as -1 or 8,
    // goes on to the loop, which accepts the extension of every entry after the first.
    if (type > 0 && type < int32_t(kOldDocumentTypes.size()))
        return extension == kOldDocumentTypes[size_t(type)].extension;
    // Starts at 1 because entry 0 stands for all types and has no extension of its own to compare.
    for (size_t t = 1; t < kOldDocumentTypes.size(); ++t)
        if (extension == kOldDocumentTypes[t].extension)
            return true;
    return false;
}

// Opens `source` as a hidden document without questions and writes it to
// `output`; false when either failed.
bool convertOne(const std::filesystem::path& source, const std::filesystem::path& output)
{
    DocumentApp& app = docApp();
    // The open modes and the active document belong to the whole application, so they are noted
    // here and put back after the conversion, whether it succeeded or not.
    const bool silent = app.silentOpen, background = app.backgroundOpen;
    CFsDoc* const active = app.active;
    app.silentOpen = true;
    app.backgroundOpen = true;
    bool converted = false;
    {
        // The inner block destroys the hidden document before the previous active document is
        // restored.
        auto doc = std::make_unique<CFsDoc>();
        // An open that reports success is not enough: without a layer table the file counts as
        // failed and nothing is written.
        if (doc->OnOpenDocument(source) == 1 && doc->HasLayerTable()) {
            SetActiveDocument(doc.get());
            converted = doc->WriteDocumentFile(output) == 1;
            doc->OnCloseDocument();
        }
    }
    SetActiveDocument(active);
    app.silentOpen = silent;
    app.backgroundOpen = background;
    return converted;
}

} // namespace

std::vector<std::filesystem::path> FindOldDocuments(const std::filesystem::path& folder,
                                                    int32_t type, bool subfolders)
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    const auto take = [&](const std::filesystem::directory_entry& entry) {
        // A separate error code: a file whose status cannot be read is passed over, while an error
        // in `ec` would end the whole walk.
        std::error_code e;
        if (entry.is_regular_file(e) && ofType(entry.path(), type))
            found.push_back(entry.path());
    };
    // Both walks advance with increment(ec), which reports through `ec` instead of throwing. An
    // error ends the walk with the files found so far, and a folder that cannot be opened gives an
    // empty list.
    if (subfolders) {
        for (std::filesystem::recursive_directory_iterator
                 it(folder, std::filesystem::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            take(*it);
    } else {
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec))
            take(*it);
    }
    // Directory iteration has no specified order; sorting makes the list repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

std::filesystem::path OldDocumentOutputPath(const std::filesystem::path& source,
                                            const std::filesystem::path& sourceFolder,
                                            const std::filesystem::path& destination,
                                            bool sameFolder)
{
    // Works on the path text alone. With source folder /in and destination /out, /in/a/x.rvj
    // becomes /out/a/x.rvk, so the subfolders are kept.
    std::filesystem::path output =
        sameFolder ? source
                   : destination / source.lexically_relative(sourceFolder.lexically_normal());
    // Sources differing only in extension share one output: x.rvi and x.rvj in one folder both
    // give x.rvk, so the later one can meet the earlier one's result as an existing file.
    output.replace_extension(std::filesystem::path(kCurrentDocumentExtension));
    return output;
}

OldDocumentRun ConvertOldDocuments(const std::vector<std::filesystem::path>& sources,
                                   const std::vector<std::filesystem::path>& outputs,
                                   const OverwriteQuestion& ask, const ContinuousProgress& progress)
{
    OldDocumentRun run;
    bool answeredForAll = false;
    bool overwriteAll = false;
    // Entries without a partner in the other list are ignored.
    const size_t count = std::min(sources.size(), outputs.size());
    for (size_t i = 0; i < count; ++i) {
        // A false return stops the run before this file; files not reached get no report line and
        // enter no count.
        if (progress && !progress(i, count, sources[i]))
            break;
        const std::filesystem::path& source = sources[i];
        const std::filesystem::path& output = outputs[i];
        std::u16string line = u"Input:" + source.u16string() + u"\tOutput:" + output.u16string();
        std::error_code ec;
        std::filesystem::create_directories(output.parent_path(), ec); // a failure shows below
        if (std::filesystem::exists(output, ec)) {
            bool overwrite = true;
            // Taken before the question, so the file on which "for all" is answered gets the plain
            // mark and only later ones the starred mark. With three existing outputs and yes for
            // all at the first, the marks are plain, starred, starred.
            bool forAll = answeredForAll;
            if (answeredForAll) {
                overwrite = overwriteAll;
            } else if (ask) {
                const OverwriteAnswer answer = ask(output);
                overwrite = answer.overwrite;
                if (answer.forAll) {
                    answeredForAll = true;
                    overwriteAll = answer.overwrite;
                }
            }
            if (!overwrite) {
                run.report.push_back(line + kReportKept + u"\n");
                ++run.kept;
                continue;
            }
            // Added before the conversion, so a line can carry both the overwrite mark and the
            // failure mark.
            line += forAll ? kReportOverwrittenAll : kReportOverwritten;
        }
        if (convertOne(source, output)) {
            ++run.converted;
        } else {
            line += kReportFailed;
            ++run.failed;
        }
        run.report.push_back(line + u"\n");
    }
    // The closing call, with both numbers equal and an empty path, is also made after a stop; its
    // answer no longer matters.
    if (progress)
        (void)progress(count, count, {});
    return run;
}

std::filesystem::path ReportFolder(const std::filesystem::path& sourceFolder,
                                   const std::filesystem::path& destination, bool sameFolder)
{
    // A destination wins even when `sameFolder` is set. With neither, the result is empty, which
    // WriteConversionReport refuses.
    if (!destination.empty())
        return destination;
    return sameFolder ? sourceFolder : std::filesystem::path();
}

bool WriteConversionReport(const std::filesystem::path& folder,
                           const std::vector<std::u16string>& lines)
{
    std::error_code ec;
    // The folder must already exist; it is not created here.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return false;
    std::u16string text;
    // The lines are joined as they are, since each brings its own line break.
    for (const std::u16string& line : lines)
        text += line;
    return ReplaceFileWhole(folder / kReportFileName, toUtf8(text));
}

std::filesystem::path FileConvIniPath()
{
    return settingsFolder() / "TmFileConv.ini";
}

std::u16string FileConvDefaultFolder()
{
    std::error_code ec;
    const std::filesystem::path sample = InstallFolder() / "Sample";
    return std::filesystem::is_directory(sample, ec) ? sample.u16string() + u"/" : std::u16string();
}

void OnFileConv(const OldDocumentHooks& hooks)
{
    documentFrame().SetLastCommand(ID_FILE_CONV);
    CDlgFileCnv dialog(FileConvIniPath(), FileConvDefaultFolder(), FindOldDocuments,
                       OldDocumentOutputPath);
    dialog.chooseFolder = hooks.chooseFolder;
    // `hooks` is captured by reference, which holds because the dialog is local and is shown
    // before this function returns.
    dialog.convert = [&hooks](const std::vector<std::filesystem::path>& sources,
                              const std::vector<std::filesystem::path>& outputs,
                              const std::filesystem::path& reportFolder) {
        const OverwriteQuestion ask = [](const std::filesystem::path& output) {
            CDlgFileCnvMsg question(output);
            const int answer = dialogHost().Show(question);
            // An answer other than yes or no keeps this file and is never applied to later ones,
            // so the next existing output is asked about again.
            return OverwriteAnswer{answer == CDlgFileCnvMsg::kYes,
                                   question.forAll && (answer == CDlgFileCnvMsg::kYes ||
                                                       answer == CDlgFileCnvMsg::kNo)};
        };
        const OldDocumentRun run = ConvertOldDocuments(
            sources, outputs, ask, hooks.progress ? hooks.progress() : ContinuousProgress());
        // An unwritten report, an empty folder included, only adds a warning; the closing message
        // follows in either case, also after a stopped run.
        if (!WriteConversionReport(reportFolder, run.report))
            (void)ui().messageBox(kReportNotWritten + reportFolder.u16string(), u"",
                                  MessageButtons::Ok, MessageIcon::Warning);
        (void)ui().messageBox(kConversionDone, u"確認", MessageButtons::Ok,
                              MessageIcon::Information);
    };
    (void)dialogHost().Show(dialog);
    documentFrame().SetLastCommand(ID_FILE_CONV);
}
