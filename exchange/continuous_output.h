// Continuous output: a list of scans or documents converted one after
// another into vector files of one type in one folder (command 33307).
//
//   ContinuousOutputPath     the output of one input: the folder, the input's
//                            name without its last extension, the type's one
//   SharedOutputs            inputs whose output an earlier input also writes
//   SharedOutputsWarning     the warning that names them
//   OutputFolderUsable       a file can be made in the folder (a "CHK" probe)
//   WritableOutputType       whether this program can write a type
//   ConvertFileToVector      the per-file worker
//   RunContinuousOutput      the whole list, with progress and cancel
//   ConvertContinuousList    the dialog's run: checks, warnings, the run and
//                            one message naming every input that failed
//   OnConvertMulti           command 33307: the dialog over the program's
//                            conversion settings
//   OnUpdateConvertMulti     its update rule
//
// The worker opens each input as a hidden document without questions,
// removes speckles when asked, vectorizes every layer with the conversion
// settings and writes the result through ExportVectorFile, whose result it
// passes on: an input is listed as written only when its file was. The
// messages an input would have shown are kept with its entry instead of
// stopping the run with a box for each; the caller shows the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogs/model/dlg_cnv_multi_new.h"
#include "environment/cnv_settings.h"

struct ContinuousOutputEntry {
    std::filesystem::path input;
    std::filesystem::path output;
    bool written = false;
    // Why the output failed, or what the writer warned of; lines joined
    // with "\n".
    std::u16string message;
};

inline constexpr char16_t kBadOutputFolder[] = u"出力先ディレクトリが正しくありません";
inline constexpr char16_t kSharedOutputs[] =
    u"次の入力ファイルは同じ出力ファイルになります（後のものが前のものを上書きします）:";
inline constexpr char16_t kOutputCancelled[] = u"中止しました";
inline constexpr char16_t kFailedInputs[] = u"次の入力ファイルは出力できませんでした:";
inline constexpr char16_t kCannotConvert[] = u"ラスタをベクトルに変換できませんでした";

std::filesystem::path ContinuousOutputPath(const std::filesystem::path& folder,
                                           const std::filesystem::path& input, int32_t outType);

// (later input, earlier input) index pairs of inputs that map to one
// output, in list order.
std::vector<std::pair<size_t, size_t>>
SharedOutputs(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& folder,
              int32_t outType);
// Empty when no two inputs share an output.
std::u16string SharedOutputsWarning(const std::vector<std::filesystem::path>& inputs,
                                    const std::filesystem::path& folder, int32_t outType);

bool OutputFolderUsable(const std::filesystem::path& folder);

// DXF in the later version only: DWG and the sibling CAD format have no
// writer here, and the R12J filter would have to draw ellipses and
// hatches as lines and arcs in an R12 file, which the writer does not.
bool WritableOutputType(int32_t outType);

ContinuousOutputEntry ConvertFileToVector(const std::filesystem::path& input,
                                          const std::filesystem::path& output,
                                          const CnvSettings& settings);

// Called before each input (done = inputs finished so far) and once at the
// end (done = total); false stops the run before the next input.
using ContinuousProgress =
    std::function<bool(size_t done, size_t total, const std::filesystem::path& current)>;

// Every input in order; an input not reached because of a cancel is not
// listed. An unusable folder or type converts nothing and lists nothing.
std::vector<ContinuousOutputEntry>
RunContinuousOutput(const std::vector<std::filesystem::path>& inputs,
                    const std::filesystem::path& folder, const CnvSettings& settings,
                    const ContinuousProgress& progress = {});

// The outputs written, as the dialog lists them. A bad folder (message
// 50028) or a type this program cannot write converts nothing; inputs
// that share an output are named and the user may stop there.
std::vector<std::u16string> ConvertContinuousList(const std::vector<std::u16string>& inputs,
                                                  const std::u16string& folder,
                                                  const CnvSettings& settings,
                                                  const ContinuousProgress& progress);

// The inputs "登録(&S)..." offers, every type the program opens.
inline constexpr std::u16string_view kContinuousInputFilters =
    u"TIFF ﾌｧｲﾙ(*.tif)|*.tif|TIFF ﾌｧｲﾙ(*.tiff)|*.tiff|TessmarlineV11 ﾌｧｲﾙ (*.rvk)|*.rvk|"
    u"TessmarlineV10 ﾌｧｲﾙ (*.rvj)|*.rvj|TessmarlineV9 ﾌｧｲﾙ (*.rvi)|*.rvi|"
    u"TessmarlineV8 ﾌｧｲﾙ (*.rvh)|*.rvh|TessmarlineV7 ﾌｧｲﾙ (*.rvg)|*.rvg|"
    u"TessmarlineV6 ﾌｧｲﾙ (*.rvf)|*.rvf|TessmarlineV5 ﾌｧｲﾙ (*.zuz)|*.zuz|"
    u"TessmarlineV4 ﾌｧｲﾙ (*.rvx)|*.rvx|TessmarlineV3 ﾌｧｲﾙ (*.rvz)|*.rvz|"
    u"TessmarlineV2 ﾌｧｲﾙ (*.rvd)|*.rvd|CALS G4 ﾌｧｲﾙ (*.cg4)|*.cg4|G3 ﾌｧｲﾙ(*.g3)|*.g3|"
    u"G4 ﾌｧｲﾙ (*.g4)|*.g4|BoeingBedmics ﾌｧｲﾙ (*.B4)|*.B4|RunLenght G4 ﾌｧｲﾙ (*.rnl)|*.rnl|"
    u"CImageCorp ﾌｧｲﾙ(*.dsi)|*.dsi|JEDMICS Tiled G4 ﾌｧｲﾙ (*.c4)|*.c4|"
    u"FileET ﾌｧｲﾙ (*.img)|*.img|PC Paint ﾌｧｲﾙ(*.pcx)|*.pcx|"
    u"Image Systems RunLenght ﾌｧｲﾙ (*.rlc)|*.rlc|Fuji/Xerox MMR ﾌｧｲﾙ (*.mmr)|*.mmr|"
    u"InterGraph ﾌｧｲﾙ(*.cit)|*.cit|PDF ﾌｧｲﾙ(*.pdf)|*.pdf|すべてのﾌｧｲﾙ(*.*)|*.*||";

// "登録(&S)...": the program's file dialog in multi-selection at the work
// folder (option WorkDirectory) with the name "*.tif"; every file chosen.
std::vector<std::u16string> ChooseContinuousInputs();

// What the command needs of the program's windows.
struct ContinuousOutputHooks {
    CDlgCnvMultiNew::InputsChooser chooseInputs; // none: ChooseContinuousInputs
    CDlgCnvMultiNew::FolderChooser chooseFolder;
    CDlgCnvMultiNew::ParamFileChooser chooseParamFile;
    // A fresh progress display for one run; none: no display.
    std::function<ContinuousProgress()> progress;
};

// The program's conversion settings are read from the current parameter
// file (option "ParamFileName", else default.cnv in the settings folder)
// the first time they are needed.
CnvSettings& CurrentCnvSettings();

void OnConvertMulti(const ContinuousOutputHooks& hooks);
// Enabled once the main frame has finished its start-up, without a wait
// cursor.
bool OnUpdateConvertMulti(bool frameStarted);
