#include "dialogs/model/dlg_resize_new.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace {

constexpr double kLargestShortSideMm = 364;
constexpr double kLargestLongSideMm = 515;

// Whole millimetres as the dialog rounds them: half up.
double wholeMm(double mm)
{
    return std::floor(mm + 0.5);
}

// One message at a time: a field that loses the focus to the message box
// must not raise a second one.
bool sheetMessageOpen = false;

void refuseSheet()
{
    if (sheetMessageOpen)
        return;
    sheetMessageOpen = true;
    (void)ui().messageBox(u"サポート外の用紙サイズです。", u"", MessageButtons::Ok,
                          MessageIcon::Error);
    sheetMessageOpen = false;
}

} // namespace

bool UnsupportedSheet(double widthMm, double heightMm)
{
    return std::min(widthMm, heightMm) > kLargestShortSideMm ||
           std::max(widthMm, heightMm) > kLargestLongSideMm;
}

CDlgResizeNew::CDlgResizeNew(const ResizeSettings& request)
    : CjxDialog(DialogKind::Resize), scaleNumerator(request.scaleNumerator),
      scaleDenominator(request.scaleDenominator), dpi(request.columnDpi), heightDpi(request.rowDpi),
      paperIndex(request.paperIndex), orientation(request.orientation), customWidthMm(0),
      customHeightMm(0), keepAspect(request.keepAspect), aspect(request.aspect)
{
    if (dpi > 0)
        customWidthMm = wholeMm(request.widthPixels / (dpi / 25.4));
    if (heightDpi > 0)
        customHeightMm = wholeMm(request.heightPixels / (heightDpi / 25.4));
}

bool CDlgResizeNew::PaperOffered(int32_t index)
{
    switch (index) {
    case 3:  // A2
    case 4:  // A1
    case 5:  // A0
    case 9:  // B2
    case 10: // B1
    case 11: // B0
        return false;
    default: return index >= 0 && index <= kUserPaper;
    }
}

void CDlgResizeNew::ChoosePaper(int32_t index)
{
    if (PaperOffered(index))
        paperIndex = index;
}

bool CDlgResizeNew::CommitWidth(double typed)
{
    const double height = keepAspect ? typed * aspect : customHeightMm;
    if (UnsupportedSheet(typed, height)) {
        refuseSheet();
        return false;
    }
    customWidthMm = typed;
    if (keepAspect)
        customHeightMm = wholeMm(typed * aspect);
    return true;
}

bool CDlgResizeNew::CommitHeight(double typed)
{
    const double width = keepAspect && aspect > 0 ? typed / aspect : customWidthMm;
    if (UnsupportedSheet(width, typed)) {
        refuseSheet();
        customHeightMm = kHeightRestoreMm;
        return false;
    }
    customHeightMm = typed;
    if (keepAspect && aspect > 0)
        customWidthMm = wholeMm(typed / aspect);
    return true;
}

void CDlgResizeNew::SetKeepAspect(bool on)
{
    keepAspect = on;
    if (keepAspect)
        customHeightMm = customWidthMm * aspect;
}

bool CDlgResizeNew::Ok()
{
    // The numeric fields refuse what lies outside their ranges.
    if (!(dpi >= kMinDpi && dpi <= kMaxDpi) || dpi != std::floor(dpi))
        return false;
    if (scaleNumerator < kMinScale || scaleNumerator > kMaxScale || scaleDenominator < kMinScale ||
        scaleDenominator > kMaxScale)
        return false;
    if (!(customWidthMm >= kMinSideMm && customWidthMm <= kMaxSideMm) ||
        !(customHeightMm >= kMinSideMm && customHeightMm <= kMaxSideMm))
        return false;
    if (UnsupportedSheet(customWidthMm, customHeightMm)) {
        refuseSheet();
        return false;
    }
    return true;
}

void CDlgResizeNew::Answer(ResizeSettings& request) const
{
    request.scaleNumerator = scaleNumerator;
    request.scaleDenominator = scaleDenominator;
    request.paperIndex = paperIndex;
    request.orientation = orientation;
    request.keepAspect = keepAspect;
    request.dpi = dpi;
    request.widthMm = customWidthMm;
    request.heightMm = customHeightMm;
}

void CDlgResizeNew::DoDataExchange(DataExchange& dx)
{
    int32_t paper = paperIndex;
    dx.Choice("paper", paper);
    if (dx.Saving() && paper != paperIndex) {
        if (!PaperOffered(paper))
            dx.Fail();
        ChoosePaper(paper);
    }
    dx.RangeInt("orientation", orientation, 0, 1);
    dx.RangeDouble("width", customWidthMm, kMinSideMm, kMaxSideMm);
    dx.RangeDouble("height", customHeightMm, kMinSideMm, kMaxSideMm);
    dx.Check("keepAspect", keepAspect);
    dx.RangeDouble("resolution", dpi, kMinDpi, kMaxDpi);
    dx.RangeInt("scaleNumerator", scaleNumerator, kMinScale, kMaxScale);
    dx.RangeInt("scaleDenominator", scaleDenominator, kMinScale, kMaxScale);
}

bool CDlgResizeNew::FieldEnabled(std::string_view field) const
{
    if (field == "width" || field == "height" || field == "keepAspect")
        return CustomFieldsEnabled();
    if (field == "orientation")
        return OrientationEnabled();
    return true;
}
