/*
 * Runs the shape-line settings dialog on its own copy of the group. The fields, the font dialog
 * and an import all change that copy, and an export writes it to a chosen file. The options change
 * only when ApplyOpDimn receives OK or save, so even an imported group is dropped by Cancel.
 */
#include "dialogs/model/dlg_op_dimn.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/settings_group_file.h"
#include "dialogs/model/text_settings.h"
#include "environment/ck_profile_tm_option.h"

namespace {

constexpr double kMaxPixels = 1e6;

} // namespace

CDlgOpDimn::CDlgOpDimn(const DimLineSettings& group, std::filesystem::path optionIni, double dots)
    : CDlgBase(DialogKind::OpDimn), values(group), ini(std::move(optionIni)),
      dpi(dots > 0 ? dots : 200)
{}

void CDlgOpDimn::DoDataExchange(DataExchange& dx)
{
    // At 200 dpi a pixel is 0.127 mm and the upper limit 127000 mm. The constructor replaces a
    // resolution that is not positive by 200, so this never divides by zero.
    const double mmPerPixel = 25.4 / dpi;
    const double maxMm = kMaxPixels * mmPerPixel;
    dx.Choice("termStyle", values.termStyle);
    (void)DDX_RangeDouble(dx, "termLength", values.termLength, 0, maxMm, -1, 1);
    (void)DDX_RangeDouble(dx, "distance", values.distance, 0, maxMm, -1, 1);
    (void)DDX_RangeDouble(dx, "overshoot", values.overshoot, 0, maxMm, -1, 1);
    (void)DDX_RangeDouble(dx, "markSize", values.markSize, mmPerPixel, maxMm, 0, 1);
    (void)DDX_RangeDouble(dx, "arrowAngle", values.arrowAngle, 0, 180, -1, 1);
    (void)DDX_RangeDouble(dx, "slashAngle", values.slashAngle, 0, 180, -1, 1);
}

int CDlgOpDimn::OnButton(std::string_view button)
{
    if (button == "font")
        ChooseFont();
    else if (button == "export")
        Export();
    else if (button == "import")
        Import();
    else if (button == "save")
        return kSave;
    return kKeepOpen;
}

void CDlgOpDimn::ChooseFont()
{
    const LogFont before = values.font;
    const bool fixed = textSettings().fixedSize;
    CDlgFont dialog(values.font, 0, fixed);
    if (dialogHost().Show(dialog) == kIdOk)
        values.font = dialog.font;
    else
        values.font = before;
    // The shape-line font is always an outline font of default pitch.
    values.font.outPrecision = 0;
    // These settings are forced after a cancelled font dialog too, not only after a new choice.
    values.font.clipPrecision = 0;
    values.font.quality = 1;
    values.font.pitchAndFamily = 1;
}

void CDlgOpDimn::Export()
{
    // No file chosen means nothing is written, and exportFailed keeps its earlier value.
    if (const auto target = ChooseExportFile(chooseFile, u"形状線設定の書き出し", ini))
        exportFailed = !CkProfileTmOption(*target).ExportDimLineSettings(values);
}

void CDlgOpDimn::Import()
{
    const auto source = ChooseImportFile(chooseFile, u"形状線設定の読み込み", ini);
    if (!source)
        return;
    // Read into a fresh group, so that keys missing from the file take their defaults instead of
    // keeping the dialog's present values.
    DimLineSettings read;
    CkProfileTmOption(*source).ImportDimLineSettings(read);
    values = read;
}

bool ApplyOpDimn(const CDlgOpDimn& dialog, int end, OptionValues& o)
{
    if (end != kIdOk && end != CDlgOpDimn::kSave)
        return true;
    o.DimLine = dialog.values;
    if (end == CDlgOpDimn::kSave)
        return CkProfileTmOption(dialog.ini).WriteDimLineSettings(o);
    return true;
}
