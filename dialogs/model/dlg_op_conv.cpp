/*
 * Runs the two conversion settings dialogs and carries their end into the options. Each model
 * holds its own copy of an option group: DoDataExchange moves that copy to and from the fields,
 * and FieldEnabled follows the mode held in it. The Apply functions copy the group into the
 * running options after OK or save, and write it to the settings file after save only. Until then
 * the options stay untouched, so Cancel has nothing to undo.
 */
#include "dialogs/model/dlg_op_conv.h"

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "geometry/units.h"
#include "platform/ui.h"

namespace {

// A flag kept as a 32-bit integer, shown as a check box.
void CheckFlag(DataExchange& dx, std::string_view field, int32_t& flag)
{
    // Any nonzero flag shows as checked. The flag is rewritten only while saving, so a stored 2
    // stays 2 when the dialog is merely filled and becomes 1 once the fields are taken.
    bool checked = flag != 0;
    dx.Check(field, checked);
    if (dx.Saving())
        flag = checked ? 1 : 0;
}

bool IsOneOf(std::string_view field, std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
        if (field == name)
            return true;
    return false;
}

} // namespace

LengthLimits OptionLengthLimits(double fallbackDpi)
{
    LengthLimits limits;
    CalcPixelSize(limits.pixel, limits.upper, fallbackDpi);
    return limits;
}

void CDlgOpConvNew::DoDataExchange(DataExchange& dx)
{
    dx.Choice("mode", values.mode);
    (void)DDX_RangeInt(dx, "smooth", values.smooth, 1, 9, -1);
    (void)DDX_RangeDouble(dx, "contourWidthMax", values.contourWidthMax, limits.pixel, limits.upper,
                          -1, 1);
    CheckFlag(dx, "deleteRaster", values.deleteRaster);
    CheckFlag(dx, "straighten", values.straighten);
    (void)DDX_RangeDouble(dx, "straightenAngle", values.straightenAngle, 0, 45, -1, 1);
    (void)DDX_RangeDouble(dx, "straightenMinLen", values.straightenMinLen, limits.pixel,
                          limits.upper, -1, 1);
    CheckFlag(dx, "gapHandling", values.gapHandling);
}

bool CDlgOpConvNew::FieldEnabled(std::string_view field) const
{
    // The correction check box leaves its slope and length alone.
    if (IsOneOf(field, {"smooth", "contourWidthMax"}))
        return values.mode == 1;
    // Tested as "not 1", so any mode other than contour opens the drawing fields and the two sets
    // are never open together. Fields in neither list, such as "deleteRaster", stay enabled.
    if (IsOneOf(field, {"straighten", "straightenAngle", "straightenMinLen", "gapHandling"}))
        return values.mode != 1;
    return true;
}

int CDlgOpConvNew::OnButton(std::string_view button)
{
    return button == "save" ? kSave : kKeepOpen;
}

void CDlgOpConvText::DoDataExchange(DataExchange& dx)
{
    CheckFlag(dx, "train", values.train);
    CheckFlag(dx, "deleteRaster", values.deleteRaster);
    (void)DDX_RangeDouble(dx, "alignRatio", values.alignRatio, 0, 100, -1, 1);
    (void)DDX_RangeDouble(dx, "spaceRatio", values.spaceRatio, 0, 100, -1, 1);
    (void)DDX_RangeDouble(dx, "minSize", values.minSize, 0, limits.upper, -1, 1);
    (void)DDX_RangeDouble(dx, "maxSize", values.maxSize, 0, limits.upper, -1, 1);
    CheckFlag(dx, "mode", values.mode);
    (void)DDX_RangeInt(dx, "minConfidence", values.minConfidence, 0, 100, -1);
}

bool CDlgOpConvText::FieldEnabled(std::string_view field) const
{
    return field != "minConfidence" || values.mode != 0;
}

bool CDlgOpConvText::OnOK()
{
    // Cleared before the check, so that a focus left by an earlier refusal does not outlive a
    // passing one.
    focusField.clear();
    if (values.minSize <= values.maxSize)
        return true;
    (void)ui().messageBox(kMaxBelowMinMessage, u"", MessageButtons::Ok, MessageIcon::Warning);
    focusField = "minSize";
    return false;
}

int CDlgOpConvText::OnButton(std::string_view button)
{
    // Save has to pass the same size check as OK, so it calls OnOK itself; a refusal keeps the
    // dialog open with focusField set.
    if (button == "save")
        return OnOK() ? kSave : kKeepOpen;
    return kKeepOpen; // "mode": the fields are taken, the enabling follows
}

bool ApplyOpConv(const CDlgOpConvNew& dialog, int end, OptionValues& o,
                 const std::filesystem::path& optionIni)
{
    if (end != kIdOk && end != CDlgOpConvNew::kSave)
        return true;
    o.Convert = dialog.values;
    // The options already hold the new values here, so a failed write returns false without taking
    // them back.
    if (end == CDlgOpConvNew::kSave)
        return CkProfileTmOption(optionIni).WriteConvert(o);
    return true;
}

bool ApplyOpConvText(const CDlgOpConvText& dialog, int end, OptionValues& o,
                     const std::filesystem::path& optionIni)
{
    if (end != kIdOk && end != CDlgOpConvText::kSave)
        return true;
    o.ConvText = dialog.values;
    if (end == CDlgOpConvText::kSave)
        return CkProfileTmOption(optionIni).WriteConvText(o);
    return true;
}
