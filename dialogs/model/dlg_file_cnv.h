// The old-document conversion dialogs ("旧ファイル変換"):
//
//   CDlgFileCnv     the source folder, file type, files and destination,
//                   and the button that converts them
//   CDlgFileCnvMsg  the question before an existing output is replaced,
//                   with "以降も同様に扱う" for the later ones
//   CDlgFileCnvPrm  the default folders kept in TmFileConv.ini
//   ReadFileConvFolders, WriteFileConvFolders   that file
//
// CDlgFileCnv fields: "sourceFolder", "type" (kOldDocumentTypes' row),
// "sameFolder", "subfolders", "destination", "file.N" (the selection of
// the listed file N). Buttons: "browseSource", "browseDestination",
// "selectAll", "convert", "params", and "list" (the folder, type or tree
// changed). Finding and converting files belongs to the exchange folder
// and comes in as hooks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/model/jx_dialog.h"

inline constexpr char16_t kNoSourceFolder[] = u"変換元フォルダが指定されていません";
inline constexpr char16_t kNoDestinationFolder[] = u"変換先フォルダが指定されていません";
inline constexpr char16_t kNoFileSelected[] = u"対象のデータが選択されていません";

struct FileConvFolders {
    std::u16string source;
    std::u16string destination;
};
// Section "FileConv", keys "SrcDir" and "DstDir"; absent keys give
// `fallback`.
FileConvFolders ReadFileConvFolders(const std::filesystem::path& ini,
                                    const std::u16string& fallback);
[[nodiscard]] bool WriteFileConvFolders(const std::filesystem::path& ini,
                                        const FileConvFolders& folders);

class CDlgFileCnvMsg : public CjxDialog {
public:
    explicit CDlgFileCnvMsg(const std::filesystem::path& output);
    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgFileCnvMsg>(*this);
    }
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;
    std::u16string text;
    bool forAll = false; // "以降も同様に扱う"
    void DoDataExchange(DataExchange& dx) override { dx.Check("forAll", forAll); }
    // "yes" and "no" end the dialog with kYes and kNo.
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }
};

class CDlgFileCnvPrm : public CjxDialog {
public:
    CDlgFileCnvPrm(std::filesystem::path ini, const std::u16string& fallback);
    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgFileCnvPrm>(*this);
    }
    using FolderChooser = std::function<std::optional<std::u16string>(const std::u16string& start)>;
    FolderChooser chooseFolder;
    FileConvFolders folders;
    void DoDataExchange(DataExchange& dx) override;
    // "browseSource", "browseDestination"; "save" writes the file and ends
    // the dialog with kIdOk.
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }

private:
    std::filesystem::path ini_;
};

class CDlgFileCnv : public CjxDialog {
public:
    using FolderChooser = std::function<std::optional<std::u16string>(const std::u16string& start)>;
    using FileFinder = std::function<std::vector<std::filesystem::path>(
        const std::filesystem::path& folder, int32_t type, bool subfolders)>;
    // Sources and outputs by index, the report's folder; answers when done.
    using Converter = std::function<void(const std::vector<std::filesystem::path>& sources,
                                         const std::vector<std::filesystem::path>& outputs,
                                         const std::filesystem::path& reportFolder)>;
    using OutputNamer = std::function<std::filesystem::path(
        const std::filesystem::path& source, const std::filesystem::path& sourceFolder,
        const std::filesystem::path& destination, bool sameFolder)>;

    CDlgFileCnv(std::filesystem::path ini, std::u16string fallbackFolder, FileFinder find,
                OutputNamer name);
    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgFileCnv>(*this);
    }

    std::u16string sourceFolder;
    int32_t type = 0;
    bool sameFolder = false;
    bool subfolders = false;
    std::u16string destination;
    // The files shown, relative to the source folder, and their selection.
    std::vector<std::u16string> listed;
    std::vector<bool> selected;
    std::string focusField; // set by a refused conversion

    FolderChooser chooseFolder;
    Converter convert;

    static std::string FileField(size_t n) { return "file." + std::to_string(n); }
    // Rebuilds `listed` from the source folder, the type and the tree flag.
    void RebuildList();

    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }
    // Enter in a folder field browses from it.
    void OnEditEnter(std::string_view field) override;
    bool TakesEditEnter(std::string_view field) const override
    {
        return field == "sourceFolder" || field == "destination";
    }

private:
    std::vector<std::filesystem::path> found_; // the full paths of `listed`
    std::filesystem::path ini_;
    std::u16string fallback_;
    FileFinder find_;
    OutputNamer name_;
};
