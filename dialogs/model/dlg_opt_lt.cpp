/*
 * Edits the line widths, width classes and dash pitches of the line types on a working copy,
 * `values`, that reaches the options only through ApplyOptLT. One width number is on display at a
 * time: ShowWidthNo fills the fields from the table, and DoDataExchange writes edits back under
 * shownNo_. Selection buttons take the fields first, so OnButton then either accepts the new
 * selection or restores the kept one when OrderHolds refuses. Pitches are edited in a nested
 * CDlgLinePitch, while export and import exchange the working group with a file.
 */
#include "dialogs/model/dlg_opt_lt.h"

#include <algorithm>
#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/jx_ddx.h"
#include "geometry/units.h"
#include "platform/c_numbers.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

constexpr const char* kPitchFields[6] = {"p1", "p2", "p3", "p4", "p5", "p6"};

// How many of the six values one dash cycle of a line type uses.
int CycleLength(int32_t lineType)
{
    return lineType >= 4 ? 6 : lineType == 3 ? 4 : 2;
}

bool Edited(double now, double shown)
{
    // Half a unit of the sixth decimal: 0.1234564 comes back as 0.123456, 4e-7 away and so
    // unedited, while a typed 0.123457 is 6e-7 away and counts.
    return std::abs(now - shown) >= 5e-7;
}

bool SameWidths(const LineWidthTable& a, const LineWidthTable& b)
{
    // Whole arrays are compared, so a difference in an entry past `count` is a change too.
    return a.count == b.count && std::equal(std::begin(a.widths), std::end(a.widths), b.widths) &&
           std::equal(std::begin(a.thresholds), std::end(a.thresholds), b.thresholds);
}

bool SamePitches(const LineTypePitch& a, const LineTypePitch& b)
{
    for (int t = 0; t < 5; ++t)
        if (!std::equal(std::begin(a.pitch[t]), std::end(a.pitch[t]), b.pitch[t]))
            return false;
    return true;
}

} // namespace

CDlgLinePitch::CDlgLinePitch(int32_t type, const double (&row)[6], double most)
    : CDlgBase(DialogKind::LinePitch), lineType(type), limit(most)
{
    for (int k = 0; k < 6; ++k)
        pitch[size_t(k)] = row[k] < 0 || row[k] > limit ? 1.0 : row[k];
    // Taken after the replacement above, so a value reset to 1 reads 1 in `before` as well.
    before = pitch;
}

bool CDlgLinePitch::TypePitch(int k, std::u16string_view text)
{
    if (k < 0 || k >= 6 || text == u"-")
        return false;
    const std::string typed = toUtf8(std::u16string(text));
    char* end = nullptr;
    const double value = strtodC(typed.c_str(), &end);
    // The whole text has to be a number: "1.5mm" stops short of the end. Empty text needs its own
    // test, since it would parse as 0 with nothing left over.
    if (typed.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > limit)
        return false;
    pitch[size_t(k)] = value;
    return true;
}

void CDlgLinePitch::DoDataExchange(DataExchange& dx)
{
    for (int k = 0; k < 6; ++k) {
        if (!FieldEnabled(kPitchFields[k]))
            continue;
        if (!DDX_RangeDouble(dx, kPitchFields[k], pitch[size_t(k)], 0, limit, -1, 1) && dx.Saving())
            dx.Fail(); // the field has said why
    }
}

bool CDlgLinePitch::FieldEnabled(std::string_view field) const
{
    if (field == "p5" || field == "p6")
        return lineType >= 4;
    if (field == "p3" || field == "p4")
        return lineType >= 3;
    return true;
}

std::vector<std::pair<int, int>> PitchSampleDashes(int32_t lineType, const std::array<double, 6>& p,
                                                   double pixelsPerMm, int left, int right)
{
    std::vector<std::pair<int, int>> dashes;
    // Looks at all six values, so a negative one blanks the sample even if the line type's cycle
    // does not reach it.
    if (std::any_of(p.begin(), p.end(), [](double v) { return v < 0; }))
        return dashes;
    const int cycle = CycleLength(lineType);
    // A cycle of values under half a pixel each would never advance.
    if (std::all_of(p.begin(), p.begin() + cycle, [&](double v) { return v * pixelsPerMm < 0.5; }))
        return dashes;
    int x = left;
    // With type 1, values 3 and 1 at 4 pixels per mm and x from 0 to 20, the steps are 12 and 4: a
    // dash [0, 12), a gap to 16, then a dash cut from 28 to 20.
    for (int i = 0; x < right; i = (i + 1) % cycle) {
        const double step = std::floor(p[size_t(i)] * pixelsPerMm + 0.5);
        // The limit is applied in double, before the cast, so that a huge pitch cannot overflow
        // int.
        const int to = static_cast<int>(std::min<double>(right, x + step));
        if (i % 2 == 0 && to > x)
            dashes.emplace_back(x, to);
        x = to;
    }
    return dashes;
}

CDlgOptLT::CDlgOptLT(const LineTypeSettings& working, std::filesystem::path optionIni)
    : CDlgBase(DialogKind::OptLT), values(working), original(working), ini(std::move(optionIni))
{
    // The count comes first because LastNo() derives the bound of a later clamp from it.
    // `original` keeps the unclamped input, so a value corrected here makes Changed() true on OK.
    values.widths.count = std::clamp(values.widths.count, 1, 16);
    lineType = keptLineType_ = std::clamp(values.lineType, 0, 4);
    defaultWidthNo = keptDefaultNo_ = std::clamp(values.widthClass, 0, LastNo());
    CalcPixelSize(pixelMm_, mostMm_, Options().DefaultDpi);
    ShowWidthNo(0);
}

void CDlgOptLT::ShowWidthNo(int32_t n)
{
    const LineWidthTable& w = values.widths;
    // Needs `n` in 0 … LastNo(). With three widths and thresholds 0.2 and 0.5, n = 1 shows 0.2 to
    // 0.5 and n = 2 shows 0.5 to 10000.
    shownNo_ = widthNo = n;
    width = w.widths[n];
    minimum = n > 0 ? w.thresholds[n - 1] : 0;
    maximum = n == LastNo() ? kLastMaximumShown : w.thresholds[n];
    defaultWidth = w.widths[defaultWidthNo];
}

void CDlgOptLT::DoDataExchange(DataExchange& dx)
{
    const bool saving = dx.Saving();
    const double shownWidth = width, shownMaximum = maximum;
    if (!DDX_RangeDouble(dx, "width", width, pixelMm_, mostMm_, -1, 1) && saving)
        dx.Fail();
    if (FieldEnabled("maximum") &&
        !DDX_RangeDouble(dx, "maximum", maximum, pixelMm_, mostMm_, -1, 1) && saving)
        dx.Fail();
    if (!saving) {
        // The exchange gets copies, so these display-only fields cannot alter the members.
        double shownMinimum = minimum, shownDefault = defaultWidth;
        (void)DDX_RangeDouble(dx, "minimum", shownMinimum, 0, mostMm_, -1, 0);
        (void)DDX_RangeDouble(dx, "defaultWidth", shownDefault, 0, mostMm_, -1, 0);
    }
    // The selections go last: a refused field keeps the previous ones.
    if (saving && dx.Failed())
        return;
    dx.Choice("widthNo", widthNo);
    dx.Choice("lineType", lineType);
    dx.Choice("defaultWidthNo", defaultWidthNo);
    if (!saving)
        return;
    widthNo = std::clamp(widthNo, 0, LastNo());
    lineType = std::clamp(lineType, 0, 4);
    defaultWidthNo = std::clamp(defaultWidthNo, 0, LastNo());
    LineWidthTable& w = values.widths;
    // The fields show six decimals: a value that comes back as shown was
    // not edited, and the table keeps its exact value.
    if (Edited(width, shownWidth))
        w.widths[shownNo_] = width;
    if (shownNo_ != LastNo() && Edited(maximum, shownMaximum)) {
        // A lower maximum pushes the classes above it up so that each
        // still ends above the one before.
        w.thresholds[shownNo_] = maximum;
        // With maxima 0.2, 0.5 and 0.8, typing 0.6 for the first turns the second into 0.601 and
        // leaves the third at 0.8.
        for (int j = shownNo_ + 1; j <= LastNo(); ++j)
            if (w.thresholds[j] <= w.thresholds[j - 1])
                w.thresholds[j] = w.thresholds[j - 1] + 0.001;
    }
    // Uses the kept number, as a new default selection counts only once OnButton has accepted it.
    // The width just edited may be the default's own, hence the refresh.
    defaultWidth = w.widths[keptDefaultNo_];
}

bool CDlgOptLT::FieldEnabled(std::string_view field) const
{
    // Follows shownNo_, since widthNo may already hold a selection that is not yet on display.
    if (field == "maximum")
        return shownNo_ != LastNo();
    if (field == "minimum" || field == "defaultWidth")
        return false;
    if (field == "pitch")
        return lineType != 0;
    return true;
}

bool CDlgOptLT::OrderHolds()
{
    if (minimum < maximum)
        return true;
    (void)ui().messageBox(kMaxNotAboveMin, u"", MessageButtons::Ok, MessageIcon::Warning);
    focus = "maximum";
    return false;
}

bool CDlgOptLT::Changed() const
{
    return !SameWidths(values.widths, original.widths) || lineType != original.lineType ||
           defaultWidthNo != original.widthClass || !SamePitches(values.pitches, original.pitches);
}

bool CDlgOptLT::OnOK()
{
    if (!OrderHolds())
        return false;
    values.lineType = lineType;
    values.widthClass = defaultWidthNo;
    // An unchanged dialog returns false just as a refusal does; cancelledOnOK is what separates
    // the two for the save button.
    if (!Changed()) {
        cancelledOnOK = true;
        return false;
    }
    return true;
}

int CDlgOptLT::OnButton(std::string_view button)
{
    if (button == "widthNo") {
        if (!OrderHolds()) {
            widthNo = shownNo_;
            return kKeepOpen;
        }
        ShowWidthNo(widthNo);
    } else if (button == "lineType") {
        if (!OrderHolds())
            lineType = keptLineType_;
        keptLineType_ = lineType;
    } else if (button == "defaultWidthNo") {
        if (!OrderHolds())
            defaultWidthNo = keptDefaultNo_;
        keptDefaultNo_ = defaultWidthNo;
        defaultWidth = values.widths.widths[defaultWidthNo];
    } else if (button == "pitch") {
        EditPitch();
    } else if (button == "export") {
        if (OrderHolds())
            Export();
    } else if (button == "import") {
        Import();
    } else if (button == "save") {
        if (!OnOK())
            return cancelledOnOK ? kIdCancel : kKeepOpen;
        return kSave;
    }
    return kKeepOpen;
}

void CDlgOptLT::EditPitch()
{
    if (lineType == 0)
        return;
    double(&row)[6] = values.pitches.pitch[lineType];
    CDlgLinePitch dialog(lineType, row, mostMm_);
    if (dialogHost().Show(dialog) != kIdOk)
        return;
    for (int k = 0; k < 6; ++k)
        row[k] = dialog.pitch[size_t(k)];
}

void CDlgOptLT::Export()
{
    const auto target = ChooseExportFile(chooseFile, u"線種の設定の書き出し", ini);
    if (!target)
        return;
    LineTypeSettings exported = values;
    // The current selections are merged in, since values.lineType and values.widthClass catch up
    // with them only in OnOK.
    exported.lineType = lineType;
    exported.widthClass = defaultWidthNo;
    exportFailed = !CkProfileTmOption(*target).ExportLineTypes(exported);
}

void CDlgOptLT::Import()
{
    const auto source = ChooseImportFile(chooseFile, u"線種の設定の読み込み", ini);
    if (!source)
        return;
    // Keys the file lacks keep the built-in values.
    LineTypeSettings read = LineTypeSettings::From(OptionValues{});
    CkProfileTmOption(*source).ImportLineTypes(read);
    // `original` is left alone, so OK after an import is still measured against the state at
    // opening.
    values.widths = read.widths;
    values.pitches = read.pitches;
    lineType = keptLineType_ = read.lineType;
    defaultWidthNo = keptDefaultNo_ = read.widthClass;
    ShowWidthNo(shownNo_);
}

OptLTResult ApplyOptLT(const CDlgOptLT& dialog, int end, OptionValues& o)
{
    OptLTResult result;
    if (end != kIdOk && end != CDlgOptLT::kSave)
        return result;
    // Compared before StoreTo overwrites `o`, or no difference would be left to find. A new
    // default line type or width number alone asks for no redraw.
    result.redraw = !SameWidths(dialog.values.widths, o.CurrentLineWidths) ||
                    !SamePitches(dialog.values.pitches, o.CurrentLineTypePitches);
    LineTypeSettings taken = dialog.values;
    taken.lineType = dialog.lineType;
    taken.widthClass = dialog.defaultWidthNo;
    taken.StoreTo(o);
    if (end == CDlgOptLT::kSave)
        result.writeFailed = !CkProfileTmOption(dialog.ini).WriteLineTypes(o);
    return result;
}
