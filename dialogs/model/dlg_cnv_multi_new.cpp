/*
 * Collects input files and conversion settings, then hands them to the convert hook and gathers
 * the outputs it reports. The settings live twice: as dialog members, with lengths in the shown
 * unit, and in the caller's record, with lengths in pixels. takeSettings copies record to members
 * and Settings builds a record from the members. Saving, editing the width table and converting
 * first store the members in the record, and loading goes the other way.
 */
#include "dialogs/model/dlg_cnv_multi_new.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_cnv_layer.h"
#include "environment/dialog_helpers.h"
#include "platform/c_numbers.h"
#include "platform/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char16_t kCannotRead[] = u"ファイルを読み込むことができません";
constexpr char16_t kCannotWrite[] = u"ファイルを保存することができません";
constexpr double kMmPerInch = 25.399999;

// Rounds by printing six decimals and reading the text back, so 0.1968504 becomes 0.19685.
double roundSix(double value)
{
    char text[64];
    snprintfC(text, sizeof text, "%.6f", value);
    return strtodC(text, nullptr);
}

} // namespace

CDlgCnvMultiNew::CDlgCnvMultiNew(CnvSettings& settings, double defaultDpi, double documentDpi)
    : CjxDialog(DialogKind::CnvMultiNew), settings_(&settings), defaultDpi_(defaultDpi)
{
    // The resolution and the width table are set in the caller's record itself, so opening the
    // dialog already changes it. takeSettings comes last to read the finished record.
    settings.dpi = defaultDpi;
    ResetLineWidths(settings, documentDpi);
    takeSettings(settings);
}

void CDlgCnvMultiNew::takeSettings(const CnvSettings& s)
{
    // Row 0 is the fallback for an OUTTYPE that is not offered. With the present table, OUTTYPE 2
    // gives row 1 and OUTTYPE 1 ends up on row 0.
    outType = 0;
    for (size_t i = 0; i < kOfferedTypes.size(); ++i)
        if (kOfferedTypes[i].outType == s.OUTTYPE)
            outType = int32_t(i);
    unit = s.CNVUNIT == 1 ? 1 : 0;
    // Records which unit the lengths below are in. The "unit" button compares against it to decide
    // whether they need converting.
    shownUnit_ = unit;
    split = s.CNVTYPE;
    enableLayer = s.ENABLELAYER != 0;
    outBlock = s.OUTBLOCK != 0;
    dimAnalyze = s.DIMANALYZE != 0;
    mode = s.CNVMODE;
    smooth = s.CNVSMOOTH;
    maxWidth = CnvPixelsToUnit(s.MAXLINEWIDTH, unit, defaultDpi_);
    polyCut = s.POLYCUT != 0;
    polyCutNum = s.POLYCUTNUM;
    filter = s.USEFILLTER != 0;
    filterWidth = CnvPixelsToUnit(s.FILLTERWIDTH, unit, defaultDpi_);
    filterHeight = CnvPixelsToUnit(s.FILLTERHEIGHT, unit, defaultDpi_);
}

std::u16string CDlgCnvMultiNew::InputCount() const
{
    const std::string digits = std::to_string(inputs.size());
    return std::u16string(digits.begin(), digits.end());
}

double CDlgCnvMultiNew::MinLength() const
{
    return CnvPixelsToUnit(1, unit, defaultDpi_);
}

double CDlgCnvMultiNew::MaxLength() const
{
    return CnvPixelsToUnit(kCnvMaxPixels, unit, defaultDpi_);
}

CnvSettings CDlgCnvMultiNew::Settings() const
{
    // Starting from the record keeps what the dialog has no member for, such as the layer widths
    // and the parameter file name.
    CnvSettings s = *settings_;
    // The row is clamped before indexing, so a row of -1 yields the first offered type.
    s.OUTTYPE =
        kOfferedTypes[size_t(std::clamp(outType, 0, int32_t(kOfferedTypes.size()) - 1))].outType;
    s.CNVUNIT = unit;
    s.CNVTYPE = split;
    s.ENABLELAYER = enableLayer ? 1 : 0;
    s.OUTBLOCK = outBlock ? 1 : 0;
    s.DIMANALYZE = dimAnalyze ? 1 : 0;
    s.CNVMODE = mode;
    s.CNVSMOOTH = smooth;
    // Converted at the same resolution takeSettings used, so an untouched length is not rescaled
    // by a different dpi.
    s.MAXLINEWIDTH = CnvUnitToPixels(maxWidth, unit, defaultDpi_);
    s.POLYCUT = polyCut ? 1 : 0;
    s.POLYCUTNUM = polyCutNum;
    s.USEFILLTER = filter ? 1 : 0;
    s.FILLTERWIDTH = CnvUnitToPixels(filterWidth, unit, defaultDpi_);
    s.FILLTERHEIGHT = CnvUnitToPixels(filterHeight, unit, defaultDpi_);
    s.OUTRASTIMAGE = 0; // continuous output writes no raster companions
    s.dpi = defaultDpi_;
    ClampCnvSettings(s);
    return s;
}

void CDlgCnvMultiNew::DoDataExchange(DataExchange& dx)
{
    dx.Choice("outType", outType);
    dx.Choice("unit", unit);
    dx.Choice("split", split);
    dx.Check("enableLayer", enableLayer);
    dx.Check("outBlock", outBlock);
    dx.Check("dimAnalyze", dimAnalyze);
    dx.Choice("mode", mode);
    dx.Check("polyCut", polyCut);
    dx.Check("filter", filter);
    dx.Text("outputFolder", outputFolder);
    dx.Choice("inputs", selectedInput);

    // The first refused field is named, with the range message the face
    // shows. Loading fills every field; a save takes the MAP fields only in
    // MAP mode and the filter sizes only with the filter.
    bool named = false;
    // Runs one range check and records the field and message of the first failure. `named` stops a
    // later failure in the same exchange from replacing them, so the focus goes to the first bad
    // field.
    const auto range = [&](const char* field, double& value, double low, double high) {
        dx.RangeDouble(field, value, low, high);
        if (dx.Failed() && !named) {
            named = true;
            focusField = field;
            refusal = RangeMessage(low, high);
        }
    };
    const bool loading = !dx.Saving();
    if (loading || mode == 1) {
        double accuracy = smooth;
        range("smooth", accuracy, 1, 9);
        // The accuracy is exchanged as a double and then cut to a whole number, so a typed 5.7 is
        // stored as 5.
        smooth = int32_t(accuracy);
        range("maxWidth", maxWidth, MinLength(), MaxLength());
    }
    if (loading || filter) {
        range("filterWidth", filterWidth, MinLength(), MaxLength());
        range("filterHeight", filterHeight, MinLength(), MaxLength());
    }
    // A vertex count out of range keeps the last valid one.
    double typed = polyCutNum;
    // The very wide range lets an unsuitable count through without refusing the save; the test
    // below then ignores it. Typing 1 over a stored 20 leaves 20.
    dx.RangeDouble("polyCutNum", typed, -1e18, 1e18);
    if (dx.Saving() && typed >= 2 && typed <= kMaxVertexCount)
        polyCutNum = int32_t(typed);
    if (!dx.Failed()) {
        focusField.clear();
        refusal.clear();
    }
}

bool CDlgCnvMultiNew::FieldEnabled(std::string_view field) const
{
    if (field == "smooth" || field == "maxWidth")
        return mode == 1;
    if (field == "widths")
        return mode == 0 && split == 3;
    if (field == "polyCutNum")
        return polyCut;
    if (field == "filterWidth" || field == "filterHeight")
        return filter;
    // Of the offered types only the one with OUTTYPE 0 meets this limit, and the split must also
    // be 2 or lower.
    if (field == "enableLayer")
        return split <= 2 && kOfferedTypes[size_t(outType)].outType <= 1;
    if (field == "dimAnalyze")
        return kOfferedTypes[size_t(outType)].outType != 4;
    if (field == "remove" || field == "convert")
        return !inputs.empty();
    return true;
}

bool CDlgCnvMultiNew::ButtonTakesFields(std::string_view button) const
{
    // These three actions build a record through Settings(), so the typed values must reach the
    // members first.
    return button == "convert" || button == "save" || button == "widths";
}

int CDlgCnvMultiNew::OnButton(std::string_view button)
{
    // A branch that needs a chooser also tests that its hook is set, because calling an empty
    // std::function throws. Without the hook the button does nothing.
    if (button == "add" && chooseInputs) {
        for (std::u16string& path : chooseInputs())
            inputs.push_back(std::move(path));
    } else if (button == "remove") {
        // With no valid row selected, the press just selects row 0 and the next press removes it.
        // After a removal the selection returns to row 0, or to -1 once the list is empty.
        if (inputs.empty())
            selectedInput = -1;
        else if (selectedInput < 0 || selectedInput >= int32_t(inputs.size()))
            selectedInput = 0;
        else {
            inputs.erase(inputs.begin() + selectedInput);
            selectedInput = inputs.empty() ? -1 : 0;
        }
    } else if (button == "browse" && chooseFolder) {
        if (std::optional<std::u16string> chosen = chooseFolder(outputFolder)) {
            // The folder is stored with a closing slash, and an empty answer stays empty.
            if (!chosen->empty() && chosen->back() != u'/')
                chosen->push_back(u'/');
            outputFolder = *chosen;
        }
    } else if (button == "unit" && unit != shownUnit_) {
        // Converts the three lengths in place. For example, 25.4 mm becomes 1.00000004 inch, which
        // roundSix turns into 1.
        const double factor = unit == 1 ? 1 / kMmPerInch : kMmPerInch;
        for (double* length : {&maxWidth, &filterWidth, &filterHeight})
            *length = roundSix(*length * factor);
        // Without this update a second "unit" press would convert the same lengths again.
        shownUnit_ = unit;
    } else if (button == "load" && chooseParamFile) {
        const std::optional<std::filesystem::path> chosen =
            chooseParamFile(false, settings_->paramFile);
        if (!chosen)
            return kKeepOpen;
        if (!ReadCnvParamFile(*chosen, *settings_)) {
            (void)ui().messageBox(kCannotRead, u"", MessageButtons::Ok, MessageIcon::Error);
            return kKeepOpen;
        }
        // The name is stored after a successful read, so a failed load leaves the previous name in
        // place. takeSettings then replaces the members, including the unit their lengths are in.
        settings_->paramFile = *chosen;
        takeSettings(*settings_);
    } else if (button == "save" && chooseParamFile) {
        const std::optional<std::filesystem::path> chosen =
            chooseParamFile(true, settings_->paramFile);
        if (!chosen)
            return kKeepOpen;
        *settings_ = Settings();
        if (!WriteCnvParamFile(*chosen, *settings_)) {
            (void)ui().messageBox(kCannotWrite, u"", MessageButtons::Ok, MessageIcon::Error);
            return kKeepOpen;
        }
        settings_->paramFile = *chosen;
    } else if (button == "widths") {
        // The table is edited in millimetres whatever the unit.
        *settings_ = Settings();
        // Settings() has just put the dialog's unit into CNVUNIT. It is set aside while the table
        // works in unit 0 and restored afterwards, whether or not the table was accepted.
        const int32_t shown = settings_->CNVUNIT;
        settings_->CNVUNIT = 0;
        CDlgCnvLayer table(*settings_, defaultDpi_);
        (void)dialogHost().Show(table);
        settings_->CNVUNIT = shown;
    } else if (button == "convert" && !inputs.empty()) {
        *settings_ = Settings();
        if (convert) {
            // A path already listed is not added again: with a.dxf listed, a run that reports
            // a.dxf and b.dxf adds just b.dxf.
            for (std::u16string& output : convert(inputs, outputFolder, *settings_))
                if (std::find(written.begin(), written.end(), output) == written.end())
                    written.push_back(std::move(output));
            // Appending breaks the order, so the list is sorted again after each run.
            std::sort(written.begin(), written.end());
        }
    }
    return kKeepOpen;
}
