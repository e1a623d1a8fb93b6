/*
 * Applies the colour choices to the option record and, depending on how the dialog ended, to the
 * settings file. From turns the record into dialog values, and ApplyOpColor calls it again to find
 * out what changed; with no difference it touches neither record nor file. OK and save update the
 * record alike, but a new background goes to the file only.
 */
#include "dialogs/model/dlg_op_color.h"

#include "environment/ck_profile_tm_option.h"
#include "platform/ui.h"

namespace {

constexpr char16_t kBackgroundNotice[] = u"作業ウィンドウの背景色は次回起動時に有効になります。";

int32_t SelectionEntry(const OptionValues& o)
{
    return static_cast<int32_t>(o.PenColorTable[kEntrySelectionIndex]);
}

} // namespace

CDlgOpColorNew CDlgOpColorNew::From(const OptionValues& o)
{
    CDlgOpColorNew d;
    d.rasterMode = o.RasterSystemColor;
    d.vectorMode = o.DrawColors.fadeOtherLayers;
    // The record holds twice the list position: entry 14 shows as 7, and ApplyOpColor doubles it
    // again.
    d.selection = SelectionEntry(o) / 2;
    d.guide = o.DrawColors.constructionColorIndex / 2;
    d.background = o.DrawColors.printColorMode;
    return d;
}

void CDlgOpColorNew::DoDataExchange(DataExchange& dx)
{
    dx.RangeInt("raster", rasterMode, 0, 1);
    dx.RangeInt("vector", vectorMode, 0, 1);
    dx.RangeInt("selection", selection, 0, kColourChoices - 1);
    dx.RangeInt("guide", guide, 0, kColourChoices - 1);
    dx.RangeInt("background", background, 0, 1);
    dx.Check("save", save);
}

OpColorResult ApplyOpColor(const CDlgOpColorNew& dialog, int end, OptionValues& o,
                           const std::filesystem::path& optionIni)
{
    OpColorResult result;
    if (end != kIdOk && end != kIdSave)
        return result;
    const CDlgOpColorNew shown = CDlgOpColorNew::From(o);
    const bool backgroundChanged = dialog.background != shown.background;
    if (dialog.rasterMode == shown.rasterMode && dialog.vectorMode == shown.vectorMode &&
        dialog.selection == shown.selection && dialog.guide == shown.guide && !backgroundChanged)
        return result;
    result.changed = true;
    o.PenColorTable[kEntrySelectionIndex] = static_cast<Color>(2 * dialog.selection);
    o.DrawColors.constructionColorIndex = 2 * dialog.guide;
    if (backgroundChanged)
        (void)ui().messageBox(kBackgroundNotice, u"", MessageButtons::Ok, MessageIcon::Warning);
    o.RasterSystemColor = dialog.rasterMode;
    o.DrawColors.fadeOtherLayers = dialog.vectorMode;
    const int32_t builtWith = o.DrawColors.printColorMode;
    // Set only for the time of the write, so that o carries the new background into WriteColors;
    // the old value goes back below because the change takes effect at the next start.
    o.DrawColors.printColorMode = dialog.background;
    const CkProfileTmOption settings(optionIni);
    // OK writes the background alone, which would otherwise be lost, as the record does not keep
    // it.
    if (end == kIdSave)
        result.writeFailed = !settings.WriteColors(o);
    else if (backgroundChanged)
        result.writeFailed = !settings.WriteInt(nullptr, u"ColorB", dialog.background);
    o.DrawColors.printColorMode = builtWith;
    return result;
}
