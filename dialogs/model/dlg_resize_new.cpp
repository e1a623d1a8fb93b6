/*
 * Holds the paper, size, resolution and scale of a resize. The constructor turns the image's
 * pixels into millimetres, the commit methods keep the two custom sides in step, Ok checks the
 * result and Answer copies it out. A commit stores nothing until the pair it would make has passed
 * UnsupportedSheet, so a refusal leaves both sides as they were. DoDataExchange sets the sides one
 * by one without that coupling, which is why Ok checks the pair again.
 */
#include "dialogs/model/dlg_resize_new.h"

#include <algorithm>
#include <cmath>

#include "dialogs/model/paper_choice.h"

namespace {

// Whole millimetres as the dialog rounds them: half up.
double wholeMm(double mm)
{
    return std::floor(mm + 0.5);
}

} // namespace

CDlgResizeNew::CDlgResizeNew(const ResizeSettings& request)
    : CjxDialog(DialogKind::Resize), scaleNumerator(request.scaleNumerator),
      scaleDenominator(request.scaleDenominator), dpi(request.columnDpi), heightDpi(request.rowDpi),
      paperIndex(request.paperIndex), orientation(request.orientation), customWidthMm(0),
      customHeightMm(0), keepAspect(request.keepAspect), aspect(request.aspect)
{
    // Pixels over pixels per millimetre: 3508 pixels at 300 dpi give 297.01, so 297. Without a
    // positive resolution the side stays 0, below kMinSideMm.
    if (dpi > 0)
        customWidthMm = wholeMm(request.widthPixels / (dpi / 25.4));
    if (heightDpi > 0)
        customHeightMm = wholeMm(request.heightPixels / (heightDpi / 25.4));
}

void CDlgResizeNew::ChoosePaper(int32_t index)
{
    if (PaperOffered(index))
        paperIndex = index;
}

bool CDlgResizeNew::CommitWidth(double typed)
{
    // The check sees the unrounded height, the field gets the rounded one: 200 typed at aspect
    // 0.7072 checks 141.44 and stores 141.
    const double height = keepAspect ? typed * aspect : customHeightMm;
    if (UnsupportedSheet(typed, height)) {
        RefuseSheet();
        return false;
    }
    customWidthMm = typed;
    if (keepAspect)
        customHeightMm = wholeMm(typed * aspect);
    return true;
}

bool CDlgResizeNew::CommitHeight(double typed)
{
    // With an aspect of 0 there is nothing to divide by, so the width then stays as it is even
    // with keepAspect on.
    const double width = keepAspect && aspect > 0 ? typed / aspect : customWidthMm;
    if (UnsupportedSheet(width, typed)) {
        RefuseSheet();
        return false; // the field shows the height it had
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
    // Written as negated in-range tests so that a NaN, which fails every comparison, is refused
    // too.
    if (!(customWidthMm >= kMinSideMm && customWidthMm <= kMaxSideMm) ||
        !(customHeightMm >= kMinSideMm && customHeightMm <= kMaxSideMm))
        return false;
    if (UnsupportedSheet(customWidthMm, customHeightMm)) {
        RefuseSheet();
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
    // A single resolution goes back, the width's; rowDpi and columnDpi keep what the request held.
    request.dpi = dpi;
    request.widthMm = customWidthMm;
    request.heightMm = customHeightMm;
}

void CDlgResizeNew::DoDataExchange(DataExchange& dx)
{
    int32_t paper = paperIndex;
    dx.Choice("paper", paper);
    // Only a changed choice is checked, so the index the dialog opened with passes even when it is
    // not offered.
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
