/*
 * Lets the user choose old files and passes them on, with their output paths, to a conversion
 * hook. RebuildList asks the finder hook for files and keeps found_, listed and selected aligned
 * by index, which the exchange and the convert button rely on. The default folders live in an ini
 * file that the parameter dialog writes and the main dialog then rereads. The finder, chooser and
 * converter hooks may be empty, but the output namer must be set before any file is converted.
 */
#include "dialogs/model/dlg_file_cnv.h"

#include "dialogs/model/dialog_host.h"
#include "environment/ck_profile.h"
#include "platform/ui.h"

namespace {

constexpr const char16_t* kSection = u"FileConv";

// An empty folder stays empty, so the later checks for a missing folder still work and it does not
// turn into the root "/". "/old" becomes "/old/", and "/old/" is unchanged.
void withSlash(std::u16string& folder)
{
    if (!folder.empty() && folder.back() != u'/')
        folder.push_back(u'/');
}

void refuse(std::u16string_view text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::None);
}

} // namespace

FileConvFolders ReadFileConvFolders(const std::filesystem::path& ini,
                                    const std::u16string& fallback)
{
    FileConvFolders folders{fallback, fallback};
    std::error_code ec;
    // A missing file, or one whose status cannot be read, gives the fallback for both folders; the
    // error_code form reports such a failure without throwing.
    if (!std::filesystem::is_regular_file(ini, ec))
        return folders;
    const CkProfile p(ini);
    folders.source = p.GetString(kSection, u"SrcDir", fallback.c_str());
    folders.destination = p.GetString(kSection, u"DstDir", fallback.c_str());
    return folders;
}

bool WriteFileConvFolders(const std::filesystem::path& ini, const FileConvFolders& folders)
{
    const CkProfile p(ini);
    // The second key is written only if the first succeeded, so a false result can leave the new
    // source folder stored beside the old destination.
    return p.WriteString(kSection, u"SrcDir", folders.source) &&
           p.WriteString(kSection, u"DstDir", folders.destination);
}

CDlgFileCnvMsg::CDlgFileCnvMsg(const std::filesystem::path& output)
    : CjxDialog(DialogKind::FileCnvMsg),
      text(output.parent_path().u16string() + u"\n" + output.filename().u16string() +
           u"\nファイルが存在します。上書きしますか？")
{}

int CDlgFileCnvMsg::OnButton(std::string_view button)
{
    // Any other button name keeps the question open.
    return button == "yes" ? kYes : button == "no" ? kNo : kKeepOpen;
}

// Members are initialised in declaration order, and folders is declared before ini_. The path is
// therefore read before it is moved from; swapping the declarations would break this.
CDlgFileCnvPrm::CDlgFileCnvPrm(std::filesystem::path ini, const std::u16string& fallback)
    : CjxDialog(DialogKind::FileCnvPrm), folders(ReadFileConvFolders(ini, fallback)),
      ini_(std::move(ini))
{}

void CDlgFileCnvPrm::DoDataExchange(DataExchange& dx)
{
    dx.Text("sourceFolder", folders.source);
    dx.Text("destination", folders.destination);
}

int CDlgFileCnvPrm::OnButton(std::string_view button)
{
    std::u16string* folder = button == "browseSource"        ? &folders.source
                             : button == "browseDestination" ? &folders.destination
                                                             : nullptr;
    if (folder && chooseFolder) {
        // A cancelled chooser returns no value, and the folder keeps its content.
        if (std::optional<std::u16string> chosen = chooseFolder(*folder)) {
            *folder = *chosen;
            withSlash(*folder);
        }
    } else if (button == "save") {
        // A failed write keeps the dialog open with the entered folders intact.
        if (!WriteFileConvFolders(ini_, folders)) {
            (void)ui().messageBox(u"ファイルを保存することができません", u"", MessageButtons::Ok,
                                  MessageIcon::Error);
            return kKeepOpen;
        }
        return kIdOk;
    }
    return kKeepOpen;
}

CDlgFileCnv::CDlgFileCnv(std::filesystem::path ini, std::u16string fallbackFolder, FileFinder find,
                         OutputNamer name)
    : CjxDialog(DialogKind::FileCnv), ini_(std::move(ini)), fallback_(std::move(fallbackFolder)),
      find_(std::move(find)), name_(std::move(name))
{
    const FileConvFolders folders = ReadFileConvFolders(ini_, fallback_);
    sourceFolder = folders.source;
    destination = folders.destination;
    // The finder hook is already called here, during construction, with type 0 and without
    // subfolders, so it must be usable by then.
    RebuildList();
}

void CDlgFileCnv::RebuildList()
{
    // Without a finder or a source folder the list is simply empty.
    found_ = find_ && !sourceFolder.empty()
                 ? find_(std::filesystem::path(sourceFolder), type, subfolders)
                 : std::vector<std::filesystem::path>();
    listed.clear();
    // The relative names are worked out on the path text alone, without touching the disk. With
    // source folder /old/, the file /old/a/b.dat is listed as a/b.dat.
    const std::filesystem::path base = std::filesystem::path(sourceFolder).lexically_normal();
    for (const std::filesystem::path& file : found_)
        listed.push_back(file.lexically_relative(base).u16string());
    // Each rebuild drops the earlier selection, as the indices may now stand for other files.
    selected.assign(listed.size(), false);
}

void CDlgFileCnv::DoDataExchange(DataExchange& dx)
{
    dx.Text("sourceFolder", sourceFolder);
    dx.Choice("type", type);
    dx.Check("sameFolder", sameFolder);
    dx.Check("subfolders", subfolders);
    dx.Text("destination", destination);
    for (size_t n = 0; n < selected.size(); ++n) {
        // Elements of vector<bool> are proxies and cannot bind to a bool reference, hence the
        // local copy in and out.
        bool on = selected[n];
        dx.Check(FileField(n), on);
        selected[n] = on;
    }
}

bool CDlgFileCnv::FieldEnabled(std::string_view field) const
{
    if (field == "destination" || field == "browseDestination")
        return !sameFolder;
    // With subfolders on, convert takes every file found, so picking single files has no effect
    // and is disabled.
    if (field == "selectAll" || field.starts_with("file."))
        return !subfolders;
    return true;
}

void CDlgFileCnv::OnEditEnter(std::string_view field)
{
    (void)OnButton(field == "sourceFolder" ? "browseSource" : "browseDestination");
}

int CDlgFileCnv::OnButton(std::string_view button)
{
    if (button == "browseSource" || button == "browseDestination") {
        const bool source = button == "browseSource";
        std::u16string& folder = source ? sourceFolder : destination;
        if (chooseFolder)
            if (std::optional<std::u16string> chosen = chooseFolder(folder)) {
                folder = *chosen;
                withSlash(folder);
            }
        // The list is rebuilt even if the chooser was cancelled, so a source folder typed by hand
        // is listed as well.
        if (source)
            RebuildList();
    } else if (button == "list") {
        RebuildList();
    } else if (button == "selectAll") {
        selected.assign(listed.size(), true);
    } else if (button == "params") {
        CDlgFileCnvPrm params(ini_, fallback_);
        params.chooseFolder = chooseFolder;
        if (dialogHost().Show(params) == kIdOk) {
            // The parameter dialog hands back nothing directly: it saves to the ini file, and this
            // dialog picks up the new defaults from there. They replace the folders entered here.
            const FileConvFolders folders = ReadFileConvFolders(ini_, fallback_);
            sourceFolder = folders.source;
            destination = folders.destination;
            RebuildList();
        }
    } else if (button == "convert") {
        // The slashes are added before the checks, and the focus request of an earlier refusal is
        // cleared so that it cannot outlast its cause.
        withSlash(sourceFolder);
        withSlash(destination);
        focusField.clear();
        if (sourceFolder.empty()) {
            refuse(kNoSourceFolder);
            focusField = "sourceFolder";
            return kKeepOpen;
        }
        // An empty destination is acceptable only when the outputs go to the source folder.
        if (!sameFolder && destination.empty()) {
            refuse(kNoDestinationFolder);
            focusField = "destination";
            return kKeepOpen;
        }
        std::vector<std::filesystem::path> sources;
        if (subfolders) {
            // The tree is searched again, so the conversion works on the current folder and type
            // rather than on an older list.
            RebuildList();
            sources = found_;
        } else {
            // No rebuild happens here, because it would clear the selection. The files are those
            // of the last listing, whose indices selected shares.
            for (size_t n = 0; n < found_.size(); ++n)
                if (selected[n])
                    sources.push_back(found_[n]);
            if (sources.empty()) {
                refuse(kNoFileSelected);
                focusField = "file.0";
                return kKeepOpen;
            }
        }
        // One output is added per source in the same order, since the converter pairs the two
        // lists by index.
        std::vector<std::filesystem::path> outputs;
        for (const std::filesystem::path& s : sources)
            outputs.push_back(name_(s, sourceFolder, destination, sameFolder));
        // The report lies beside the outputs: in the destination, or
        // beside the sources when they are converted in place.
        const std::filesystem::path report = !destination.empty()
                                                 ? std::filesystem::path(destination)
                                                 : std::filesystem::path(sourceFolder);
        if (convert)
            convert(sources, outputs, report);
    }
    return kKeepOpen;
}
