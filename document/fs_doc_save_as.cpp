// Save, Save As and the save question. The writing is OnSaveDocument's,
// chosen by the path's extension; these commands decide the path. Save As
// keeps one filter for the whole application and proposes a start name
// that follows it; a name typed without one of the list's extensions gets
// the chosen filter's. The save question asks again until the drawing is
// clean or the user says No or Cancel.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/file_dialog_new.h"
#include "document/doc_frame.h"
#include "document/doc_save.h"
#include "document/fs_doc.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "platform/profile.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kSaveAsFilters[] =
    u"TIFF ファイル(*.tif)|*.tif|TIFF ファイル(*.tiff)|*.tiff|TessmarlineV11 ファイル "
    u"(*.rvk)|*.rvk|TessmarlineV10 ファイル (*.rvj)|*.rvj|TessmarlineV9 ファイル "
    u"(*.rvi)|*.rvi|TessmarlineV8 ファイル (*.rvh)|*.rvh|TessmarlineV7 ファイル "
    u"(*.rvg)|*.rvg|TessmarlineV6 ファイル (*.rvf)|*.rvf|TessmarlineV5 ファイル "
    u"(*.zuz)|*.zuz|TessmarlineV4 ファイル (*.rvx)|*.rvx|PDF ファイル (*.pdf)|*.pdf||";

// The extension of filter position k is kFilterExtensions[k - 1].
constexpr std::array<const char16_t*, 11> kFilterExtensions = {
    u".tif", u".tiff", u".rvk", u".rvj", u".rvi", u".rvh",
    u".rvg", u".rvf",  u".zuz", u".rvx", u".pdf",
};
constexpr int32_t kRvkFilter = 3;

constexpr char16_t kQuestionTail[] = u" 図面は\n";
constexpr char16_t kRvkNotSaved[] = u"ベクトル情報(*.RVK)を保存していません。\n保存しますか？";
constexpr char16_t kNotSaved[] = u"修正後のデータを保存していません。\n保存しますか？";

bool isFilter(int32_t position)
{
    return position >= 1 && position <= static_cast<int32_t>(kFilterExtensions.size());
}

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool endsWithNoCase(const std::u16string& text, std::u16string_view tail)
{
    if (text.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(),
                      text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

// The filter position of an extension (with its dot), case ignored; 0 none.
int32_t filterOf(const std::u16string& extension)
{
    for (size_t k = 0; k < kFilterExtensions.size(); ++k) {
        const std::u16string_view ext = kFilterExtensions[k];
        if (extension.size() == ext.size() && endsWithNoCase(extension, ext))
            return static_cast<int32_t>(k + 1);
    }
    return 0;
}

struct SaveAsStart {
    fs::path name;
    int32_t filter = 0; // 0: none
};

// The start name and filter of the dialog; the remembered filter follows
// what is shown.
SaveAsStart saveAsStart(const fs::path& pathName, int32_t forceRvk)
{
    int32_t& remembered = RememberedSaveAsFilter();
    SaveAsStart start;
    start.name = pathName;
    if (start.name.empty()) {
        const std::u16string folder = Options().General.workDirectory;
        start.name =
            folder + u"*" + (isFilter(remembered) ? kFilterExtensions[remembered - 1] : u".tif");
    }
    const std::u16string ext = start.name.extension().u16string();
    const int32_t found = ext.empty() ? 0 : filterOf(ext);
    if (found != 0 && forceRvk) {
        start.name.replace_extension(kFilterExtensions[kRvkFilter - 1]);
        start.filter = kRvkFilter;
    } else if (!ext.empty() && !forceRvk) {
        start.name.replace_extension();
        if (isFilter(remembered))
            start.name += kFilterExtensions[remembered - 1];
        start.filter = found;
    }
    if (remembered > 0)
        start.filter = remembered;
    else if (start.filter > 0)
        remembered = start.filter;
    return start;
}

// The name typed keeps an extension of the list (at most three characters
// after the dot, or .tiff); otherwise it gets the filter's.
fs::path savedName(const fs::path& typed, int32_t filter)
{
    const std::u16string name = typed.filename().u16string();
    const size_t dot = name.rfind(u'.');
    const bool shortExtension =
        dot != std::u16string::npos && (endsWithNoCase(name, u".tiff") || name.size() - dot <= 4);
    if (shortExtension && filterOf(name.substr(dot)) != 0)
        return typed;
    if (!isFilter(filter))
        return typed;
    fs::path result = typed;
    result += kFilterExtensions[static_cast<size_t>(filter - 1)];
    return result;
}

} // namespace

int32_t& RememberedSaveAsFilter()
{
    static int32_t filter = -1;
    return filter;
}

void CFsDoc::OnFileSave()
{
    documentFrame().SetLastCommand(ID_FILE_SAVE);
    std::error_code ec;
    if (readOnly || pathName_.empty() || !fs::exists(pathName_, ec)) {
        OnFileSaveAs();
        return;
    }
    // Single-page TIFF and PDF files of the drawing's own are replaced
    // rather than merged into.
    DocumentApp& app = docApp();
    app.plainSave = true;
    (void)OnSaveDocument(pathName_); // a failure has said so and leaves the drawing modified
    app.plainSave = false;
}

void CFsDoc::OnFileSaveAs()
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_FILE_SAVE_AS);
    const SaveAsStart start = saveAsStart(pathName_, forceRvk);
    CKFileDialogNew dialog(false, kSaveAsFilters, start.name, start.filter,
                           settingsFolder() / kOptionIniName);
    dialog.callerPath = pathName_;
    dialog.callerReadOnly = readOnly != 0;
    if (dialogHost().Show(dialog) != kIdOk || dialog.chosen.empty())
        return;
    RememberedSaveAsFilter() = dialog.filterIndex;
    const fs::path target = savedName(dialog.chosen, dialog.filterIndex);
    WaitCursor wait;
    if (!OnSaveDocument(target))
        return;
    // OnSaveDocument has taken the name unless the file was a bare bitmap.
    if (pathName_ != target && !endsWithNoCase(target.filename().u16string(), u".bmp")) {
        SetPathName(target);
        SetTitle(u"");
        if (!docApp().backupRunning)
            frame.AddToRecentFiles(target);
    }
}

CFsDoc::CommandState CFsDoc::OnUpdateFileSave() const
{
    return {!pathName_.empty(), false};
}

CFsDoc::CommandState CFsDoc::OnUpdateFileSaveAs() const
{
    return {documentFrame().WaitCursorCount() == 0, false};
}

int CFsDoc::AskToSave()
{
    std::u16string title = title_;
    const size_t mark = title.find(kModifiedMark);
    if (mark != std::u16string::npos)
        title.resize(mark);
    const std::u16string prefix = title + kQuestionTail;
    for (;;) {
        forceRvk = 0;
        if (modified_ == 0)
            return 1;
        const bool rasterOnly = modified_ == 2;
        const MessageAnswer answer =
            ui().messageBox(prefix + (rasterOnly ? kRvkNotSaved : kNotSaved), u"",
                            MessageButtons::YesNoCancel, MessageIcon::Warning);
        if (answer == MessageAnswer::No)
            return 1;
        if (answer != MessageAnswer::Yes)
            return 0;
        if (rasterOnly) {
            forceRvk = 1;
            OnFileSaveAs();
        } else {
            OnFileSave();
        }
    }
}

int CFsDoc::SaveModified()
{
    return modified_ != 0 ? AskToSave() : 1;
}
