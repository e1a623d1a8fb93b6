// Single vector output: the active drawing written as one vector file
// (command 33306), and the export of a document to a vector file that the
// batch conversion shares.
//
//   OnConvertSingle        the command: dialog, name rule, text list or a
//                          temporary copy of the drawing written as DXF
//   OnUpdateConvertSingle  its update rule
//   ExportVectorFile       a document to a DXF file; 1 written, 0 not
//   SingleOutputPath       the extension rule of the chosen filter
//   WriteTextList          the drawing's texts, one line a row, code page 932
//   SingleOutputFilter     the filter remembered for the run (-1 none yet)
//   ApplyCnvOutputRules    the colour and polyline rules of the settings
//
// The source drawing is never changed: its entities are cloned into the
// temporary document without selecting them, so neither its selection nor
// the vector paste group is touched, and the raster cut work file the
// layers travel through is put back as it was. Only DXF is written here:
// a ".dwg" or ".cvg" target is refused with a message and nothing is made.
// Every file appears only when complete (a temporary file in the target's
// folder renamed over it); a target that cannot be written (a FIFO, a
// device or a folder stands there, or this user may not write it) is
// reported at once with message 50016 and the result 0; a conversion that
// found nothing writes no file and says so. A file written without some of
// the drawing's entities (the writer refused them) is kept and those
// entities are named in a warning.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "dialogs/model/dlg_cnv_single.h"
#include "environment/cnv_settings.h"
#include "resources/command_ids.h"

class CFsDoc;

// The dialog offers only what is written here: A2K DXF, R12J DXF and the
// text list.
inline constexpr const char16_t* kSingleOutputFilters = kCnvSingleFilters;
inline constexpr char16_t kCannotSaveFile[] = u"ファイルを保存することができません";
inline constexpr char16_t kNoTextData[] = u"テキストデータが存在しません。";
// The raster was converted and gave nothing (a blank page, specks): no file
// is made, and the user is told so rather than that saving failed.
inline constexpr char16_t kNothingConverted[] = u"ベクトルに変換できる図形が見つかりませんでした";
// The first line of the warning that names the entities an otherwise
// written DXF file lacks, one line each after it.
inline constexpr char16_t kUnwrittenEntities[] =
    u"次の要素は DXF ファイルに書き出せませんでした（ほかの要素は書き出しました）:";

// The colour rule of the split mode (0: the colour of the source's active
// layer, 2: colour 0) on every entity of `target` but construction lines,
// then the polyline vertex limit when POLYCUT is set.
void ApplyCnvOutputRules(const CFsDoc& source, CFsDoc& target, const CnvSettings& settings);

// The filter position of the last output, -1 before the first.
int32_t& SingleOutputFilter();

// The chosen path with the extension of filter position k (1 to 6): kept
// when it already ends in one of the six extensions (case ignored),
// otherwise the filter's extension is appended.
std::filesystem::path SingleOutputPath(const std::filesystem::path& chosen, int32_t k);

// Writes every text entity's lines (split at CR LF, LF and U+E084), each
// ended by CR LF, in code page 932. 1 written; 0 with message 61450 when
// the drawing has no text, or with message 50016 when the file could not
// be written.
int WriteTextList(const CFsDoc& doc, const std::filesystem::path& path);

// `settings` as read after the dialog; `doc` becomes the active document
// for the time of the output.
int ExportVectorFile(CFsDoc& doc, const std::filesystem::path& path, const CnvSettings& settings);
// The same with the current parameter file's settings.
int ExportVectorFile(CFsDoc& doc, const std::filesystem::path& path);

// Command 33306 on the active document: the options of the dialog go to
// the program's conversion settings and to the output. `chooseParamFile`
// picks the parameter file the dialog loads or saves.
void OnConvertSingle(const CDlgCnvSingle::ParamFileChooser& chooseParamFile = {});
// Enabled when no wait cursor shows, the main frame has finished its
// start-up, a document is active and it has an entity other than
// construction lines or raster on its active layer.
bool OnUpdateConvertSingle(bool frameStarted);
