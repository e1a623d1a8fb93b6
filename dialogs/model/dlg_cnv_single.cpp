/*
 * Extends the file name dialog with the conversion settings for a single output file. The chosen
 * filter row determines the output type, which in turn decides which options are enabled and which
 * are stored. Edits collect in the members, and Settings combines them with a copy of the caller's
 * record. OnOK stores that result after the file name has been accepted, while "load" and an
 * accepted width table change the record at once.
 */
#include "dialogs/model/dlg_cnv_single.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_cnv_layer.h"
#include "platform/ui.h"

#include <algorithm>

namespace {

constexpr char16_t kCannotRead[] = u"ファイルを読み込むことができません";
constexpr char16_t kCannotWrite[] = u"ファイルを保存することができません";

// Gives the 1-based filter row of an output type, falling back to row 1 for a type not in the
// list. OutputType is the reverse step.
int32_t rowOf(int32_t outType)
{
    for (size_t i = 0; i < kCnvSingleOutputTypes.size(); ++i)
        if (kCnvSingleOutputTypes[i] == outType)
            return int32_t(i) + 1;
    return 1;
}

} // namespace

CDlgCnvSingle::CDlgCnvSingle(CnvSettings& settings, std::filesystem::path startName,
                             int32_t outType, double defaultDpi, double documentDpi,
                             std::filesystem::path optionIni)
    : CKFileDialogNew(DialogKind::CnvSingle, false, kCnvSingleFilters, std::move(startName),
                      rowOf(outType), std::move(optionIni)),
      settings_(&settings), defaultDpi_(defaultDpi)
{
    caption = kCnvSingleCaption;
    // The record's resolution and the built-in width table both follow the document, so pixel
    // widths and dpi agree. The default resolution is kept apart and passed to the width table
    // dialog for its bounds.
    settings.dpi = documentDpi;
    ResetLineWidths(settings, documentDpi);
    takeSettings(settings);
}

void CDlgCnvSingle::takeSettings(const CnvSettings& s)
{
    split = std::clamp(s.CNVTYPE, 0, 3);
    vectOnly = s.VECTONLY != 0;
    unit = s.CNVUNIT == 1 ? 1 : 0;
    enableLayer = s.ENABLELAYER != 0;
    outRastImage = s.OUTRASTIMAGE != 0;
    outBlock = s.OUTBLOCK != 0;
    dimAnalyze = s.DIMANALYZE != 0;
    polyCut = s.POLYCUT != 0;
    polyCutNum = std::max(s.POLYCUTNUM, 2);
    // A count that has passed the lower limit of 2 becomes the first value a refused entry can
    // return to.
    validPolyCutNum_ = polyCutNum;
}

int32_t CDlgCnvSingle::OutputType() const
{
    // The row is clamped before it becomes an index, so 0 or a row past the end still gives a
    // listed type.
    const int32_t row = std::clamp(filterIndex, 1, int32_t(kCnvSingleOutputTypes.size()));
    return kCnvSingleOutputTypes[size_t(row - 1)];
}

CnvSettings CDlgCnvSingle::Settings() const
{
    const int32_t type = OutputType();
    // Begins with the record so that the layer table and parameter file name, which are not edited
    // through members here, carry over.
    CnvSettings s = *settings_;
    s.VECTONLY = vectOnly ? 1 : 0;
    s.CNVUNIT = unit;
    s.CNVTYPE = split;
    s.POLYCUT = polyCut ? 1 : 0;
    s.POLYCUTNUM = polyCutNum;
    s.OUTBLOCK = outBlock ? 1 : 0;
    s.DIMANALYZE = dimAnalyze ? 1 : 0;
    s.ENABLELAYER = enableLayer && type <= 1 && split <= 2 ? 1 : 0; // unchecked where disabled
    s.OUTRASTIMAGE = outRastImage && type != 2 && type != 3 ? 1 : 0;
    s.OUTTYPE = type;
    return s;
}

void CDlgCnvSingle::DoDataExchange(DataExchange& dx)
{
    CKFileDialogNew::DoDataExchange(dx);
    dx.Choice("split", split);
    dx.Check("vectOnly", vectOnly);
    dx.Choice("unit", unit);
    dx.Check("enableLayer", enableLayer);
    dx.Check("outRastImage", outRastImage);
    dx.Check("outBlock", outBlock);
    dx.Check("dimAnalyze", dimAnalyze);
    dx.Check("polyCut", polyCut);
    std::u16string shown = ParamFileName();
    dx.Text("paramFile", shown); // shown only
    // On a save the count is checked only while the option is on, so a bad number in an unused
    // field cannot block the dialog.
    if (!dx.Saving() || polyCut) {
        dx.RangeInt("polyCutNum", polyCutNum, 2, kMaxVertexCount);
        // A refused count gives the last valid one back for the next try.
        if (dx.Failed())
            polyCutNum = validPolyCutNum_;
        else
            validPolyCutNum_ = polyCutNum;
    }
    // Brought back into range after the exchange, since the enabling rules and Settings() use both
    // values directly.
    split = std::clamp(split, 0, 3);
    unit = unit == 1 ? 1 : 0;
}

bool CDlgCnvSingle::FieldEnabled(std::string_view field) const
{
    const int32_t type = OutputType();
    if (field == "widths")
        return split == 3;
    if (field == "enableLayer")
        return type <= 1 && split <= 2;
    // This check and "vectOnly" exclude each other: ticking either one disables the other until it
    // is cleared.
    if (field == "outRastImage")
        return !vectOnly && (type <= 1 || type == 4);
    if (field == "vectOnly")
        return !outRastImage;
    if (field == "outBlock" || field == "polyCut")
        return type != 5;
    if (field == "polyCutNum")
        return type != 5 && polyCut;
    if (field == "dimAnalyze")
        return type != 5 && type != 4;
    return CKFileDialogNew::FieldEnabled(field);
}

bool CDlgCnvSingle::ButtonTakesFields(std::string_view button) const
{
    // "load" is absent because the file's values replace the members anyway.
    return button == "save" || button == "widths";
}

bool CDlgCnvSingle::OnOK()
{
    // A name containing this character is refused before the base class check runs, and the dialog
    // stays open.
    if (name.find(u'>') != std::u16string::npos) {
        (void)ui().messageBox(kBadFileName, u"", MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    if (OnFileNameOK() != 0)
        return false;
    const std::filesystem::path keep = settings_->paramFile;
    *settings_ = Settings();
    settings_->paramFile = keep;
    return true;
}

int CDlgCnvSingle::OnButton(std::string_view button)
{
    if (button == "widths") {
        // The table is edited in millimetres whatever the unit.
        const int32_t shown = settings_->CNVUNIT;
        // Unit 0 makes the table show millimetres. It writes straight into the record on its own
        // OK, so accepted widths remain even if this dialog is later cancelled.
        settings_->CNVUNIT = 0;
        CDlgCnvLayer table(*settings_, defaultDpi_);
        (void)dialogHost().Show(table);
        settings_->CNVUNIT = shown;
    } else if (button == "load" && chooseParamFile) {
        const std::optional<std::filesystem::path> chosen =
            chooseParamFile(false, settings_->paramFile);
        if (!chosen)
            return kKeepOpen;
        // Reading into a copy leaves the record untouched when the file cannot be read.
        CnvSettings read = *settings_;
        if (!ReadCnvParamFile(*chosen, read)) {
            (void)ui().messageBox(kCannotRead, u"", MessageButtons::Ok, MessageIcon::Error);
            return kKeepOpen;
        }
        *settings_ = read;
        // Set after the assignment above, which would otherwise overwrite it with the name held in
        // the copy.
        settings_->paramFile = *chosen;
        takeSettings(*settings_);
    } else if (button == "save" && chooseParamFile) {
        const std::optional<std::filesystem::path> chosen =
            chooseParamFile(true, settings_->paramFile);
        if (!chosen)
            return kKeepOpen;
        // The dialog's values are written; the record keeps its own until OK.
        if (!WriteCnvParamFile(*chosen, Settings())) {
            (void)ui().messageBox(kCannotWrite, u"", MessageButtons::Ok, MessageIcon::Error);
            return kKeepOpen;
        }
        // Changes just the remembered file name, and only once the write has succeeded.
        settings_->paramFile = *chosen;
    } else {
        // Other buttons go to the base dialog, as do "load" and "save" when no chooser is set.
        return CKFileDialogNew::OnButton(button);
    }
    return kKeepOpen;
}
