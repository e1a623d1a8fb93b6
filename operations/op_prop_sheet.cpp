/*
 * Translates between the document's sheet millimetres and the values a property dialog shows,
 * brackets an edit with an undo record, and gathers the selected entities for the dialog. The
 * conversions read the frame's coordinate mode on each call, so points switch between survey
 * coordinates and scaled display units without any state kept here. BeginChange opens the record
 * that EndChange closes, so the two belong around the same edit.
 */
#include "operations/op_prop_sheet.h"

#include <cmath>

#include "dialogs/model/prop_page_dim.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/survey_frame.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "operations/op_cmd_manager.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kUndoPropertyChange = 54;
constexpr int kHintBox = 1;
constexpr int32_t kSurveyMode = 2;

bool SurveyShown()
{
    return documentFrame().CoordinateModeSelection() == kSurveyMode;
}

// To 4 decimals, halves up.
double Round4(double x)
{
    // For example 1.23456 becomes 12346.1, is cut to 12346 and gives 1.2346.
    return std::trunc(x * 10000 + 0.5) / 10000;
}

} // namespace

double DocumentPropSheetSite::Scale() const
{
    // A zero denominator counts as full size, which keeps the callers' divisions finite. At 1:100
    // the result is 0.01, so 5 mm on the sheet show as 500 mm.
    if (doc_.scaleDenominator == 0)
        return 1.0;
    return double(doc_.scaleNumerator) / double(doc_.scaleDenominator);
}

tagDVT2D DocumentPropSheetSite::SheetToDisplay(tagDVT2D sheet) const
{
    if (SurveyShown()) {
        const tagDVT2D q = ToRotatedFrame(doc_.survey, sheet);
        // Sheet millimetres become metres on the ground: at 1:500, 20 mm give 20 / 0.002 / 1000 =
        // 10. The origin is added after the rounding, so its own digits stay untouched.
        const double factor = 1.0 / Scale() / 1000.0;
        return {RoundTo6(q.x * factor) + doc_.survey.originX,
                RoundTo6(q.y * factor) + doc_.survey.originY};
    }
    // Rounding happens in sheet millimetres, before the scale enlarges the value. On a page 297 mm
    // high, a y of 97 counts as 200 from the bottom.
    const double x = Round4(sheet.x);
    const double y = Round4(doc_.SheetHeightMm() - sheet.y);
    return {MmToCurrentUnit(x / Scale()), MmToCurrentUnit(y / Scale())};
}

tagDVT2D DocumentPropSheetSite::DisplayToSheet(tagDVT2D shown) const
{
    if (SurveyShown()) {
        tagDVT2D out;
        doc_.SurveyToDrawing(shown, out);
        return out;
    }
    // Reverses SheetToDisplay: scale and unit come off before y is turned round against the page
    // height.
    return {CurrentUnitToMm(Scale() * shown.x),
            doc_.SheetHeightMm() - CurrentUnitToMm(Scale() * shown.y)};
}

double DocumentPropSheetSite::LengthToDisplay(double mm) const
{
    return MmToCurrentUnit(mm / Scale());
}

double DocumentPropSheetSite::DisplayToLength(double shown) const
{
    return CurrentUnitToMm(Scale() * shown);
}

void DocumentPropSheetSite::CoordinateRange(double& lower, double& upper) const
{
    CalcPixelSize(lower, upper, Options().DefaultDpi);
}

int32_t DocumentPropSheetSite::LayerCount() const
{
    return doc_.LayerCount();
}

std::u16string DocumentPropSheetSite::LayerName(int32_t layer) const
{
    return doc_.LayerName(layer);
}

int32_t DocumentPropSheetSite::LayerColor(int32_t layer) const
{
    return doc_.LayerColor(layer);
}

void DocumentPropSheetSite::PageSize(int32_t& width, int32_t& height) const
{
    doc_.GetSheetSize(width, height);
}

bool DocumentPropSheetSite::BeginChange(const std::vector<uint32_t>& indices)
{
    UndoParam param;
    for (const uint32_t index : indices)
        param.indices.push_back(static_cast<int32_t>(index));
    return doc_.UndoManager().BeginRecord(kUndoPropertyChange, param, 1) != 0;
}

void DocumentPropSheetSite::EndChange(bool changed, const DBox& extent)
{
    // The record is closed in both cases; without a change the selection, the views and the
    // modified flag stay as they are.
    doc_.UndoManager().EndRecord(changed ? 1 : 0);
    if (!changed)
        return;
    (void)doc_.ClearSelection(0);
    documentFrame().UpdateAllViews(doc_, kHintBox, &extent);
    doc_.SetModifiedFlag(1);
}

PropDimServices* DocumentPropSheetSite::DimServices() const
{
    // Gives null for a null operation as well as for one that lacks these services.
    return dynamic_cast<PropDimServices*>(operation_);
}

std::unique_ptr<DeviceContext> DocumentPropSheetSite::MeasuringContext(double& unitsPerMm) const
{
    // Zeroed first, so both early returns leave a defined value beside the null context.
    unitsPerMm = 0;
    if (!view_)
        return nullptr;
    std::unique_ptr<DeviceContext> dc = view_->Window().ClientDC();
    if (!dc)
        return nullptr;
    // The context must be prepared before the draw context is built from it, since the scale is
    // read from that result.
    view_->OnPrepareDC(*dc);
    CKDrawContext ctx;
    (void)view_->BuildDrawContext(*dc, ctx);
    unitsPerMm = ctx.scaleX;
    return dc;
}

int OpenPropertySheet(COpCmdManager& manager)
{
    documentFrame().SetLastCommand(ID_EDIT_PROPERTY);
    CFsDoc& doc = manager.Document();
    if (doc.selection.indices.empty())
        return kIdCancel;
    DocumentPropSheetSite site(doc, manager.MainOperation(), manager.ActiveView());
    CDlgPropMain sheet(site);
    const CKRsVtGrp& root = *doc.RootGroup();
    const uint32_t firstSelected = doc.selection.indices.front();
    // The walk follows the root group's order and moves only the first selected entity to the
    // front: with 7 selected first, then 9 and 2, the lists read 7, 2, 9. Both vectors change
    // together, so equal positions mean the same entity.
    for (int32_t i = 0; i < root.Count(); ++i) {
        CKRsVt* entity = root.At(i);
        if (!entity || !entity->IsSelected())
            continue;
        const auto index = static_cast<uint32_t>(i);
        if (index == firstSelected) {
            sheet.entities.insert(sheet.entities.begin(), entity);
            sheet.indices.insert(sheet.indices.begin(), index);
        } else {
            sheet.entities.push_back(entity);
            sheet.indices.push_back(index);
        }
    }
    return sheet.DoModal();
}
