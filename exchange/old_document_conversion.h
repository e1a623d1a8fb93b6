// Old-document conversion (command 34029): documents saved by older
// versions of the program rewritten as current ".rvk" documents, folder by
// folder, with a report of every file.
//
//   kOldDocumentTypes        the file types offered, "all" first
//   FindOldDocuments         the files of a folder (and its subfolders) of
//                            a type, sorted
//   OldDocumentOutputPath    where a source's ".rvk" goes
//   ConvertOldDocuments      the conversion with the overwrite question,
//                            the progress and the report lines
//   ReportFolder             where report.txt goes
//   WriteConversionReport    report.txt, replacing an older one
//   OnFileConv               command 34029: the dialog and its run
//
// Each file is opened as a hidden document without questions and written
// to its target path, whose ".rvk" extension makes the document writer use
// the current form; the writer puts the file in place only when complete.
// Every report line ends with a line break, failed ones included, and the
// report is written beside the outputs: into the destination folder, or,
// when the outputs lie beside their sources and no destination is given,
// into the source folder — never a folder nobody chose.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/model/dlg_file_cnv.h"
#include "exchange/continuous_output.h"

struct OldDocumentType {
    const char16_t* name;
    const char16_t* extension; // empty: every extension below
};
inline constexpr std::array<OldDocumentType, 8> kOldDocumentTypes = {{
    {u"すべてのﾌｧｲﾙ(*.*)", u""},
    {u"TessmarlineV10 ﾌｧｲﾙ (*.rvj)", u".rvj"},
    {u"TessmarlineV9 ﾌｧｲﾙ (*.rvi)", u".rvi"},
    {u"TessmarlineV8 ﾌｧｲﾙ (*.rvh)", u".rvh"},
    {u"TessmarlineV7 ﾌｧｲﾙ (*.rvg)", u".rvg"},
    {u"TessmarlineV6 ﾌｧｲﾙ (*.rvf)", u".rvf"},
    {u"TessmarlineV5 ﾌｧｲﾙ (*.zuz)", u".zuz"},
    {u"TessmarlineV4 ﾌｧｲﾙ (*.rvx)", u".rvx"},
}};
inline constexpr char16_t kCurrentDocumentExtension[] = u".rvk";
inline constexpr char kReportFileName[] = "report.txt";

inline constexpr char16_t kExistsQuestion[] = u"ファイルが存在します。上書きしますか？";
inline constexpr char16_t kReportOverwritten[] = u"\t [上書き]";
inline constexpr char16_t kReportOverwrittenAll[] = u"\t [上書き*]";
inline constexpr char16_t kReportKept[] = u"\t [ファイルが存在するため出力しない*]";
inline constexpr char16_t kReportFailed[] = u"-->変換失敗";
inline constexpr char16_t kConversionDone[] = u"変換が終了しました";
inline constexpr char16_t kReportNotWritten[] = u"report.txt を書き込めませんでした: ";

// Files (not folders) under `folder` whose extension, compared without
// case, is the type's (every older one for type 0); a file without an
// extension is never one. Sorted by path.
std::vector<std::filesystem::path> FindOldDocuments(const std::filesystem::path& folder,
                                                    int32_t type, bool subfolders);

// The source with `sourceFolder` replaced by `destination` (unless
// `sameFolder`), and the extension replaced by ".rvk".
std::filesystem::path OldDocumentOutputPath(const std::filesystem::path& source,
                                            const std::filesystem::path& sourceFolder,
                                            const std::filesystem::path& destination,
                                            bool sameFolder);

// The answer to an existing output: overwrite or not, and whether the
// answer stands for the later existing outputs of this run.
struct OverwriteAnswer {
    bool overwrite = false;
    bool forAll = false;
};
using OverwriteQuestion = std::function<OverwriteAnswer(const std::filesystem::path& output)>;

struct OldDocumentRun {
    std::vector<std::u16string> report; // one line a file, each ending "\n"
    size_t converted = 0;
    size_t failed = 0;
    size_t kept = 0;
};

// Sources and outputs pair by index. The output's folders are made first;
// an existing output is asked about (`ask`; none: overwritten).
OldDocumentRun ConvertOldDocuments(const std::vector<std::filesystem::path>& sources,
                                   const std::vector<std::filesystem::path>& outputs,
                                   const OverwriteQuestion& ask,
                                   const ContinuousProgress& progress = {});

std::filesystem::path ReportFolder(const std::filesystem::path& sourceFolder,
                                   const std::filesystem::path& destination, bool sameFolder);
// UTF-8 text; false when it could not be written.
[[nodiscard]] bool WriteConversionReport(const std::filesystem::path& folder,
                                         const std::vector<std::u16string>& lines);

// What the command needs of the program's windows.
struct OldDocumentHooks {
    CDlgFileCnv::FolderChooser chooseFolder;
    // A fresh progress display for one run; none: no display.
    std::function<ContinuousProgress()> progress;
};

// TmFileConv.ini in the settings folder, and the folder both keys fall
// back to: "Sample" in the installation folder.
std::filesystem::path FileConvIniPath();
std::u16string FileConvDefaultFolder();

void OnFileConv(const OldDocumentHooks& hooks);
