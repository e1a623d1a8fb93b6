/*
 * Checks the page values for a new drawing and measures its sheet against the margins. A width or
 * height is tested together with the other side as it is committed, and an accepted one becomes
 * the value a later refusal falls back to. Ok repeats the range and sheet checks, then compares
 * SheetAcross and SheetDown with the margins. Both convert through SheetSideInUnit, using the unit
 * and resolution the constructor took from the running program, not the dpi being typed.
 */
#include "dialogs/model/dlg_new_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/paper_choice.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "platform/c_numbers.h"
#include "platform/ui.h"

namespace {

// Slightly below 25.4, so a whole number of inches does not fall just short and lose one when cut:
// 254 mm gives 10.0000004, hence 10.
constexpr double kMmPerInch = 25.399999;

// A value as "%.6f" prints it.
double sixPlaces(double v)
{
    char text[64];
    snprintfC(text, sizeof text, "%.6f", v);
    return strtodC(text, nullptr);
}

bool wholeInRange(double v, double lo, double hi)
{
    return v >= lo && v <= hi && v == std::floor(v);
}

} // namespace

double SheetSideInUnit(double mm, int32_t unit, double dpi)
{
    // For 297 mm, unit 1 gives 29.7, unit 2 gives 0.297, unit 3 cuts 11.69 to 11, and unit 4 at
    // 200 dpi cuts 2338.58 to 2338. Other units leave millimetres.
    switch (unit) {
    case 1: return sixPlaces(mm / 10);
    case 2: return sixPlaces(mm / 1000);
    case 3: return std::trunc(mm / kMmPerInch);
    case 4: return std::trunc(mm * (dpi / kMmPerInch));
    default: return mm;
    }
}

CDlgNewFile::CDlgNewFile(const NewFileSettings& shown)
    : CjxDialog(DialogKind::NewFile), settings(shown), unit(Options().DisplayUnit),
      unitDpi(Options().DefaultDpi), widthRestore_(shown.customWidth),
      heightRestore_(shown.customHeight)
{
    if (const DocumentServices* doc = ActiveDocumentServices())
        unitDpi = doc->Resolution();
}

void CDlgNewFile::ChoosePaper(int32_t index)
{
    if (PaperOffered(index))
        settings.paperIndex = index;
}

bool CDlgNewFile::CommitWidth(double typed)
{
    if (UnsupportedSheet(typed, settings.customHeight)) {
        RefuseSheet();
        // The fallback is cut to whole millimetres: after 297.5 was accepted, a refusal shows 297,
        // while widthRestore_ itself stays 297.5.
        settings.customWidth = std::floor(widthRestore_);
        return false;
    }
    settings.customWidth = widthRestore_ = typed;
    return true;
}

bool CDlgNewFile::CommitHeight(double typed)
{
    if (UnsupportedSheet(settings.customWidth, typed)) {
        RefuseSheet();
        settings.customHeight = std::floor(heightRestore_);
        return false;
    }
    settings.customHeight = heightRestore_ = typed;
    return true;
}

double CDlgNewFile::SheetAcross() const
{
    const bool landscape = settings.orientation == 1;
    // The custom size and the table both keep the landscape width first, so portrait swaps them:
    // 297 x 210 is 210 across. The table is indexed unchecked, so paperIndex must be valid by now;
    // Ok tests it first.
    if (CustomFieldsEnabled())
        return SheetSideInUnit(landscape ? settings.customWidth : settings.customHeight, unit,
                               unitDpi);
    const int32_t* paper = kPaperSizes[settings.paperIndex];
    return SheetSideInUnit(landscape ? paper[0] : paper[1], unit, unitDpi);
}

double CDlgNewFile::SheetDown() const
{
    const bool landscape = settings.orientation == 1;
    if (CustomFieldsEnabled())
        return SheetSideInUnit(landscape ? settings.customHeight : settings.customWidth, unit,
                               unitDpi);
    const int32_t* paper = kPaperSizes[settings.paperIndex];
    return SheetSideInUnit(landscape ? paper[1] : paper[0], unit, unitDpi);
}

bool CDlgNewFile::Ok()
{
    // The numeric fields refuse what lies outside their ranges.
    if (!wholeInRange(settings.dpi, kMinDpi, kMaxDpi) || settings.scaleNumerator < kMinScale ||
        settings.scaleNumerator > kMaxScale || settings.scaleDenominator < kMinScale ||
        settings.scaleDenominator > kMaxScale || !PaperOffered(settings.paperIndex) ||
        settings.orientation < 0 || settings.orientation > 1)
        return false;
    // Negated conditions also refuse a NaN, for which these comparisons are false.
    if (!(settings.customWidth >= kMinSideMm && settings.customWidth <= kMaxSideMm) ||
        !(settings.customHeight >= kMinSideMm && settings.customHeight <= kMaxSideMm))
        return false;
    if (UnsupportedSheet(settings.customWidth, settings.customHeight)) {
        RefuseSheet();
        return false;
    }
    const double* m = settings.margins;
    // A sheet exactly as wide as its margins is refused: 297 mm with 150 and 147 leaves no room.
    if (!(SheetAcross() > m[0] + m[2])) {
        (void)ui().messageBox(u"横方向のマージンが用紙サイズより大きくなっています", u"",
                              MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    if (!(SheetDown() > m[1] + m[3])) {
        (void)ui().messageBox(u"縦方向のマージンが用紙サイズより大きくなっています", u"",
                              MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    return true;
}

void CDlgNewFile::DoDataExchange(DataExchange& dx)
{
    // A local copy takes the choice, so a paper that is not offered fails the exchange without
    // reaching settings.
    int32_t paper = settings.paperIndex;
    dx.Choice("paper", paper);
    if (dx.Saving() && paper != settings.paperIndex) {
        if (!PaperOffered(paper))
            dx.Fail();
        ChoosePaper(paper);
    }
    dx.RangeInt("orientation", settings.orientation, 0, 1);
    dx.RangeDouble("width", settings.customWidth, kMinSideMm, kMaxSideMm);
    dx.RangeDouble("height", settings.customHeight, kMinSideMm, kMaxSideMm);
    // An expression of whole dots per inch; what is no number reads as -1,
    // out of range.
    int32_t dpi = int32_t(std::clamp(settings.dpi, -1.0, kMaxDpi + 1));
    if (!DDX_RangeInt(dx, "dpi", dpi, int32_t(kMinDpi), int32_t(kMaxDpi), -1)) {
        if (dx.Saving())
            dx.Fail(); // the field has said why
    } else if (dx.Saving()) {
        // Stored only when saving, so that showing the dialog does not cut a fractional resolution
        // to a whole one.
        settings.dpi = dpi;
    }
    dx.RangeInt("scaleNumerator", settings.scaleNumerator, kMinScale, kMaxScale);
    dx.RangeInt("scaleDenominator", settings.scaleDenominator, kMinScale, kMaxScale);
}

bool CDlgNewFile::FieldEnabled(std::string_view field) const
{
    if (field == "width" || field == "height")
        return CustomFieldsEnabled();
    return true;
}
