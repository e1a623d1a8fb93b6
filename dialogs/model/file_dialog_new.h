// The program's open and save dialog with a preview of the selected file.
//
//   CKFileDialogNew       the model: the chosen name and filter, the name
//                         checks of OK, the extension swap of a filter
//                         change, the file's size and dates, the preview
//                         picture, the five folder presets and, in CAD
//                         mode, the options of a DXF/DWG append
//   FilterExtensions      the extension of each filter of a list
//   IsExtensionRecognised whether a name ends in one of a list's extensions
//   RunCadFileDialog      the CAD-mode open a DXF/DWG append shows
//   RunOpenFilesDialog    an open that takes several files at once
//   SplitFileNames        the names of a multi-selection's name box
//   QuoteFileNames        names written as such a name box holds them
//   UserFolderPreset      one folder preset as the dialog shows it
//   LoadUserFolderPreset  preset n with its defaults
//   ReadBmpPicture        a BMP file's pixels, every size and offset
//                         checked against the file's length
//   LoadBmpThumbnail      a BMP file scaled to fit 32 × 32
//   PreviewSource         the file a preview reads: the file itself, or a
//                         private copy of one another program holds
//   FileInfoTexts         size, creation, modification and access texts
//
// Fields: "name" (the path typed or chosen), "filter" (1-based), "preview"
// (check), "folderName1" … "folderName5", and in CAD mode "rotation"
// (−360 … 360), "scale" (1e-6 … 10000), "textWidth", "group",
// "layerAssign", "layer" (1 … 255, enabled by "layerAssign") and
// "skipHidden". Buttons "folder1" … "folder5" jump to a preset folder,
// "folderSettings" edits the presets.
//
// In multi-selection (an open only) the name box holds one name, or
// several each in double quotes as the platform's dialog writes them
// ("a.tif" "b.tif", a quote in a name doubled: "x"".tif"); every name
// passes the checks of a single one, and one refused name takes none.
//
// Extensions follow the caller's own filter list: a typed name whose
// extension is none of the list's gets the chosen filter's, whatever
// filter that is; a filter without one (all files) appends nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/dialog_picture.h"
#include "dialogs/model/jx_dialog.h"

inline constexpr std::u16string_view kBadFileName =
    u"ファイル名が正しくありません、ファイル名を確認してください。"; // 50035
inline constexpr std::u16string_view kBadExtension =
    u"拡張子が正しくありません、拡張子を確認してください。";                     // 50036
inline constexpr std::u16string_view kSaveAsCaption = u"ファイル名を付けて保存"; // 50203
inline constexpr std::u16string_view kOverwriteQuestion =
    u"は既に存在します。\n上書きしますか?"; // 50204
inline constexpr std::u16string_view kWriteProtected =
    u"は、上書き禁止で開かれています。\n別のファイル名で保存してください。"; // 50209
inline constexpr std::u16string_view kAlreadyOpen =
    u"は、既に開かれています。別のファイル名で保存して下さい。"; // 50211
inline constexpr std::u16string_view kMissingFolder =
    u"%s\nパスが存在しません。\nﾌｫﾙﾀﾞ設定%dの設定を確認して下さい。";

inline constexpr int32_t kUserFolderCount = 5;
inline constexpr int32_t kPreviewWidth = 196;
inline constexpr int32_t kPreviewHeight = 155;
inline constexpr int32_t kFolderPictureSize = 32;

// The extension (with its dot, lower case) of each filter of a
// "name|pattern|…||" list in order; "" for a filter without one.
std::vector<std::u16string> FilterExtensions(std::u16string_view filters);

// A name's extension counts when the name holds a "." and either ends in
// ".tiff" or has its last "." among its last four characters, and it is
// one of `extensions` (case ignored).
bool IsExtensionRecognised(std::u16string_view name, const std::vector<std::u16string>& extensions);

struct UserFolderPreset {
    std::u16string folder;
    std::u16string name;
    std::u16string picture; // a BMP file; may be empty
};

// Preset n (1 … 5) from the option INI: an empty folder becomes "Sample"
// beside the program's folder, an empty name "フォルダn".
UserFolderPreset LoadUserFolderPreset(const std::filesystem::path& optionIni, int32_t n);

// The pixels of a BMP file (1, 4, 8, 24 or 32 bits, uncompressed). None
// when any header field, colour count, offset or row runs outside the
// bytes given.
std::optional<DialogPicture> ReadBmpPicture(std::string_view bytes);
// The file scaled to fit 32 × 32 keeping its proportions; none when it
// cannot be read.
std::optional<DialogPicture> LoadBmpThumbnail(const std::filesystem::path& path);

// "%ld bytes" and the creation, modification and access times in
// "%Y/%m/%d %H:%M" local time; all empty when the path is no file.
struct FileInfoTexts {
    std::u16string size, created, modified, accessed;
};
FileInfoTexts ReadFileInfoTexts(const std::filesystem::path& path);

// Whether another program holds `path` (an exclusive lock on it).
bool FileHeldByAnother(const std::filesystem::path& path);

// The file a preview reads. A file another program holds is copied into a
// private folder of the system temporary folder under its own name; the
// folder goes with the object. Nothing of the user's is ever removed.
class PreviewSource {
public:
    explicit PreviewSource(const std::filesystem::path& path);
    ~PreviewSource();
    PreviewSource(const PreviewSource&) = delete;
    PreviewSource& operator=(const PreviewSource&) = delete;
    // Empty when the file could not be read or copied.
    const std::filesystem::path& Path() const { return path_; }
    bool Copied() const { return !folder_.empty(); }

private:
    std::filesystem::path path_;
    std::filesystem::path folder_;
};

class CKFileDialogNew : public CjxDialog {
public:
    // `filters` "name|pattern|…||"; `startName` a folder with a name or a
    // pattern; `callerPath` the caller's document (may be empty).
    CKFileDialogNew(bool open, std::u16string_view filters, std::filesystem::path startName,
                    int32_t filterIndex, std::filesystem::path optionIni);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CKFileDialogNew>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override { return OnFileNameOK() == 0; }
    int OnButton(std::string_view button) override;
    void OnEditClicked(std::string_view field) override;

    // The name checks of OK on `name` and `filterIndex`; non-zero keeps
    // the dialog open (the user has been told why). On success `chosen`
    // holds the path to read or write, and `chosenFiles` every path chosen
    // (the one path outside multi-selection).
    int OnFileNameOK();
    // The name box's text after the user chose filter `filterIndex`.
    std::u16string OnTypeChange(std::u16string_view name) const;
    // After a selection change: the info texts and, with the preview check
    // set, the preview picture of `path`.
    void UpdatePreview(const std::filesystem::path& path);
    // Jumps to preset n: false (and the message) when its folder is gone.
    bool GoToUserFolder(int32_t n);
    void ReloadUserFolders();

    const bool open;
    const std::u16string filters;
    std::vector<std::u16string> extensions; // one a filter
    std::filesystem::path folder;           // where a relative name lies
    std::u16string name;                    // the name box: a path, or a name in `folder`
    int32_t filterIndex = 1;
    std::filesystem::path optionIni;
    // The caller's document: its path and whether it was opened
    // write-protected.
    std::filesystem::path callerPath;
    bool callerReadOnly = false;
    std::u16string caption;

    bool previewOn = false;
    FileInfoTexts info;
    DialogPicture preview;
    // Draws a document or raster file for the preview; the face sets it
    // when the caller has not. Empty picture: nothing to show.
    std::function<DialogPicture(const std::filesystem::path&, int32_t, int32_t)> renderPreview;

    UserFolderPreset userFolders[kUserFolderCount];
    std::optional<DialogPicture> folderPictures[kUserFolderCount];
    // Shows the folder preset sheet starting at the dialog's folder; true
    // when the presets were written. The face sets it.
    std::function<bool(const std::filesystem::path&)> editFolderPresets;

    bool cadMode = false;
    double rotation = 0;
    double scale = 1;
    bool textWidth = false;
    bool group = false;
    bool layerAssign = false;
    int32_t layer = 1;
    bool skipHidden = false;

    bool multiSelect = false;
    std::filesystem::path chosen; // the answer
    std::vector<std::filesystem::path> chosenFiles;

protected:
    // For dialogs that extend this one with options of their own.
    CKFileDialogNew(DialogKind kind, bool open, std::u16string_view filters,
                    std::filesystem::path startName, int32_t filterIndex,
                    std::filesystem::path optionIni);

private:
    // The checks of one typed name; 0 with the path in `out`.
    int checkName(std::u16string_view typed, std::filesystem::path& out);
};

// The names of a name box: each quoted one, or the whole text when it
// holds no quote; an empty or unclosed quote names nothing. Inside quotes
// a doubled quote is one quote of the name.
std::vector<std::u16string> SplitFileNames(std::u16string_view text);
// The names each in double quotes, a quote in a name doubled, separated by
// blanks: SplitFileNames gives them back whole, whatever they hold.
std::u16string QuoteFileNames(const std::vector<std::u16string>& names);

// The multi-selection open at `startName` (a folder with a name or a
// pattern) with the first filter: the files chosen in the order named;
// none when cancelled.
std::vector<std::filesystem::path> RunOpenFilesDialog(const std::filesystem::path& startName,
                                                      std::u16string_view filters,
                                                      const std::filesystem::path& optionIni);

// The options of a DXF/DWG append, as its operation keeps them.
struct CadAppendOptions {
    double rotation = 0;
    double scale = 1;
    bool textWidth = false;
    bool group = false;
    bool layerAssign = false;
    int32_t layer = 1;
    bool skipHidden = false;
};
inline constexpr std::u16string_view kCadAppendFilters =
    u"DXF ファイル(*.dxf)|*.dxf|DWG ファイル(*.dwg)|*.dwg|Calvix Draft ファイル(*.cvg)|*.cvg|"
    u"Calvix Draft シンボルファイル(*.cvy)|*.cvy||";

// The CAD-mode open of the append: the preview check off, the option
// fields shown with `options`; on OK the chosen file with the options and
// filter taken. None when cancelled.
std::optional<std::filesystem::path> RunCadFileDialog(const std::filesystem::path& startFolder,
                                                      int32_t& filterIndex,
                                                      CadAppendOptions& options,
                                                      const std::filesystem::path& optionIni);
