/*
 * Runs the default values dialog, from loading the options to storing them back. The constructor
 * turns stored values into what the fields show, such as pixels into mm and minutes into a table
 * row, and ApplyOpDefNew reverses this after OK or save. Icon size and style take another path:
 * OnButton applies them to the main window at once through the display callbacks, and OnCancel
 * puts back what was there at opening. ApplyOpDefNew does not store those two in the options.
 */
#include "dialogs/model/dlg_op_def.h"

#include <system_error>

#include "dialogs/model/dlg_op_conv.h"
#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "geometry/units.h"
#include "platform/ui.h"

namespace {

constexpr double kMmPerInch = 25.399999;

void CheckFlag(DataExchange& dx, std::string_view field, int32_t& flag)
{
    bool checked = flag != 0;
    dx.Check(field, checked);
    if (dx.Saving())
        flag = checked ? 1 : 0;
}

std::u16string WithSeparator(std::u16string folder)
{
    // An empty folder stays empty: with a separator added it would become "/", the root, and pass
    // the folder check in OnOK. Otherwise "/work" becomes "/work/", and "/work/" is left as it is.
    if (!folder.empty() && folder.back() != u'/')
        folder.push_back(u'/');
    return folder;
}

// A folder the program can work in; the process's current folder stays.
bool UsableFolder(const std::u16string& folder)
{
    // The overload with an error code reports a path that cannot be examined as false instead of
    // throwing, so it is refused like a missing folder.
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(std::filesystem::path(folder), error);
}

} // namespace

const std::array<DisplayStyle, 10>& DisplayStyles()
{
    static const std::array<DisplayStyle, 10> styles = {{
        {u"Windows 2000 look", 0},
        {u"Windows 7 look", 11},
        {u"Office XP look", 3},
        {u"Office 2003 look", 4},
        {u"Office 2007 look (blue)", 5},
        {u"Office 2007 look (black)", 6},
        {u"Office 2007 look (aqua)", 7},
        {u"Office 2007 look (sliver)", 8},
        {u"Visual Studio 2005 look", 9},
        {u"Visual Studio 2008 look", 10},
    }};
    return styles;
}

int32_t AutoSaveIndex(int32_t minutes)
{
    // Expects one of the values in kAutoSaveMinutes. 10 gives 10 / 5 - 1 = 1 and 45 gives 30 / 15
    // + 2 = 4; a value in between falls to the row below, as 20 gives 2. The formula has to change
    // together with the table.
    return minutes <= 15 ? minutes / 5 - 1 : (minutes - 15) / 15 + 2;
}

// The sizes are divided by the parameter, not by charDpi: members are initialised in the order of
// their declaration, and charDpi comes after selTextMin and selTextMax. The resolution must not be
// zero. As an example, 100 pixels at 200 dpi show as about 12.7 mm.
CDlgOpDefNew::CDlgOpDefNew(const OptionValues& o, double resolution, int32_t icons, int32_t look)
    : CjxDialog(DialogKind::OpDefNew), dpi(o.DefaultDpi), unit(o.DisplayUnit),
      workDirectory(o.General.workDirectory), speckleX(o.SpeckleX), speckleY(o.SpeckleY),
      selTextMin(RoundTo6(o.General.selTextSizeMin / (resolution / kMmPerInch))),
      selTextMax(RoundTo6(o.General.selTextSizeMax / (resolution / kMmPerInch))),
      edge(o.General.edge), plot(o.General.standardPrinting), wheel(o.General.wheelScrolls),
      panZoom(o.General.panZoomFactor), iconSize(icons), style(0), autoSave(o.General.autoSave),
      autoSaveInterval(AutoSaveIndex(o.General.autoSaveMinutes)),
      keepFilterMarks(o.General.keepFilterMarks), dynamicDrag(o.General.dynamicDrag),
      dragStartDistance(o.General.dragStartDistance), dragEntityMax(o.General.dragEntityMax),
      dragPointEntityMax(o.General.dragPointEntityMax), charSize(o.MparamDrawSettings.charSizeStep),
      surveyMode(o.General.surveyMode), taskbar(o.General.taskbarDisplay), angleStep(o.AngleStep),
      charDpi(resolution)
{
    // Turns the look number into its row, since the two differ: look 11 is row 1. A look that is
    // not in the table leaves row 0.
    for (size_t i = 0; i < DisplayStyles().size(); ++i)
        if (DisplayStyles()[i].look == look) {
            style = static_cast<int32_t>(i);
            break;
        }
    // Opening and shown values start out equal, so a cancel without any live change calls neither
    // callback.
    iconAtOpen_ = iconShown_ = iconSize;
    styleAtOpen_ = styleShown_ = style;
}

void CDlgOpDefNew::DoDataExchange(DataExchange& dx)
{
    (void)DDX_RangeDouble(dx, "dpi", dpi, 30, 2000, 0, 1);
    // Taken after the "dpi" field, so that while saving, the length limits already follow the
    // resolution just entered.
    const LengthLimits limits = OptionLengthLimits(dpi);
    dx.RangeInt("unit", unit, 0, 4);
    DDX_EditText(dx, "workDirectory", workDirectory);
    (void)DDX_RangeDouble(dx, "speckleX", speckleX, 0, limits.upper, -1, 1);
    (void)DDX_RangeDouble(dx, "speckleY", speckleY, 0, limits.upper, -1, 1);
    (void)DDX_RangeDouble(dx, "selTextMin", selTextMin, 0, limits.upper, -1, 1);
    (void)DDX_RangeDouble(dx, "selTextMax", selTextMax, 0, limits.upper, -1, 1);
    CheckFlag(dx, "edge", edge);
    CheckFlag(dx, "plot", plot);
    dx.RangeInt("wheel", wheel, 0, 1);
    (void)DDX_RangeDouble(dx, "panZoom", panZoom, 1, 5, 0, 1);
    dx.RangeInt("iconSize", iconSize, 0, 2);
    dx.RangeInt("style", style, 0, static_cast<int32_t>(DisplayStyles().size()) - 1);
    CheckFlag(dx, "autoSave", autoSave);
    dx.RangeInt("autoSaveInterval", autoSaveInterval, 0,
                static_cast<int32_t>(kAutoSaveMinutes.size()) - 1);
    CheckFlag(dx, "keepFilterMarks", keepFilterMarks);
    CheckFlag(dx, "dynamicDrag", dynamicDrag);
    (void)DDX_RangeInt(dx, "dragStartDistance", dragStartDistance, 1, 50, -1);
    (void)DDX_RangeInt(dx, "dragEntityMax", dragEntityMax, 0, 1000, -1);
    (void)DDX_RangeInt(dx, "dragPointEntityMax", dragPointEntityMax, 0, 100, -1);
    dx.RangeInt("charSize", charSize, 0, 2);
}

bool CDlgOpDefNew::FieldEnabled(std::string_view field) const
{
    // Reads the flags from the model, not from the check boxes. This works because
    // ButtonTakesFields is true for each button, so a click on "autoSave" or "dynamicDrag" updates
    // the flag first.
    if (field == "autoSaveInterval")
        return autoSave != 0;
    if (field == "dragStartDistance" || field == "dragEntityMax" || field == "dragPointEntityMax")
        return dynamicDrag != 0;
    return true;
}

bool CDlgOpDefNew::OnOK()
{
    focusField.clear();
    if (!UsableFolder(WithSeparator(workDirectory))) {
        (void)ui().messageBox(kInvalidPathMessage, u"", MessageButtons::Ok, MessageIcon::None);
        focusField = "workDirectory";
        return false;
    }
    // Equal sizes are refused here, unlike in the character conversion dialog: 5 and 5 fail, 5 and
    // 6 pass.
    if (!(selTextMin < selTextMax)) {
        (void)ui().messageBox(kMaxBelowMinMessage, u"", MessageButtons::Ok, MessageIcon::Warning);
        focusField = "selTextMin";
        return false;
    }
    return true;
}

void CDlgOpDefNew::OnCancel()
{
    // Only a setting that differs from the opening one is put back, which spares the main window a
    // needless change. A callback may be empty and is then skipped.
    if (iconShown_ != iconAtOpen_ && display.setIconSize)
        display.setIconSize(iconAtOpen_);
    if (styleShown_ != styleAtOpen_ && display.setLook)
        display.setLook(DisplayStyles()[static_cast<size_t>(styleAtOpen_)].look);
    // With the shown values reset, a second cancel would do nothing.
    iconShown_ = iconAtOpen_;
    styleShown_ = styleAtOpen_;
}

int CDlgOpDefNew::OnButton(std::string_view button)
{
    if (button == "save")
        return OnOK() ? kSave : kKeepOpen;
    if (button == "browse" && chooseFolder) {
        // A cancelled picker leaves the folder as it was. A chosen one is not checked until OnOK.
        if (const std::optional<std::u16string> chosen = chooseFolder(workDirectory))
            workDirectory = WithSeparator(*chosen);
    } else if (button == "iconSize" && iconSize != iconShown_) {
        if (display.setIconSize)
            display.setIconSize(iconSize);
        // Remembered so that selecting the same size again does nothing and OnCancel knows there
        // is something to put back.
        iconShown_ = iconSize;
    } else if (button == "style" && style != styleShown_) {
        if (display.setLook)
            display.setLook(DisplayStyles()[static_cast<size_t>(style)].look);
        styleShown_ = style;
    }
    return kKeepOpen;
}

OpDefNewResult ApplyOpDefNew(const CDlgOpDefNew& d, int end, OptionValues& o,
                             const std::filesystem::path& optionIni)
{
    OpDefNewResult result;
    if (end != kIdOk && end != CDlgOpDefNew::kSave)
        return result;
    result.applied = true;
    GeneralOptions& g = o.General;
    // Both results compare with the old options and so must be taken before the assignments below
    // overwrite them.
    result.viewsChanged = d.unit != o.DisplayUnit || d.surveyMode != g.surveyMode;
    result.autoBackupWasOn = g.autoSave != 0;
    o.DefaultDpi = d.dpi;
    o.DisplayUnit = d.unit;
    o.AngleStep = d.angleStep;
    g.edge = d.edge;
    g.wheelScrolls = d.wheel;
    g.autoSave = d.autoSave;
    // With automatic backup off, the stored minutes are kept for the next time it is switched on.
    // The row is used as an index without a check, so it must lie in 0 to 5, the range
    // DoDataExchange sets.
    if (d.autoSave)
        g.autoSaveMinutes = kAutoSaveMinutes[static_cast<size_t>(d.autoSaveInterval)];
    g.keepFilterMarks = d.keepFilterMarks;
    g.surveyMode = d.surveyMode;
    g.standardPrinting = d.plot;
    g.workDirectory = WithSeparator(d.workDirectory);
    // Back to pixels at charDpi, the resolution the constructor divided by; using the new d.dpi
    // instead would change the sizes whenever the two differ.
    g.selTextSizeMin = RoundTo6(d.selTextMin * d.charDpi / kMmPerInch);
    g.selTextSizeMax = RoundTo6(d.selTextMax * d.charDpi / kMmPerInch);
    // Both values are replaced if either one differs, and only then is the filter reported as
    // changed.
    if (d.speckleX != o.SpeckleX || d.speckleY != o.SpeckleY) {
        o.SpeckleX = d.speckleX;
        o.SpeckleY = d.speckleY;
        result.filterChanged = true;
    }
    g.dynamicDrag = d.dynamicDrag;
    g.dragStartDistance = d.dragStartDistance;
    g.dragEntityMax = d.dragEntityMax;
    g.dragPointEntityMax = d.dragPointEntityMax;
    o.MparamDrawSettings.charSizeStep = d.charSize;
    g.panZoomFactor = d.panZoom;
    // Comes last because WriteGeneral is given the options, which must hold all the new values by
    // then.
    if (end == CDlgOpDefNew::kSave)
        result.writeFailed = !CkProfileTmOption(optionIni).WriteGeneral(o);
    return result;
}
