// The object panel for the document's selection (command 33390): the
// document's side of the sheet (dialogs/model/prop_sheet.h) and the
// command that opens it.
//
//   DocumentPropSheetSite  the display conversions of the document (survey
//                          coordinates in the command bar's "S>" mode, else
//                          the display unit at the drawing scale with y up
//                          from the page's bottom), its layers, its page
//                          and its undo record (type 54); the dimension
//                          selection's services when that is the main
//                          operation, and the view that measures texts
//   OpenPropertySheet      records 33390 as the last command and shows the
//                          sheet with the selected entities, the one
//                          selected first first
#pragma once

#include "dialogs/model/prop_sheet.h"

class CFsDoc;
class CFsView;
class COpCmdManager;
class VCKOperate;

class DocumentPropSheetSite : public PropSheetSite {
public:
    explicit DocumentPropSheetSite(CFsDoc& doc, VCKOperate* operation = nullptr,
                                   CFsView* view = nullptr)
        : doc_(doc), operation_(operation), view_(view)
    {}

    tagDVT2D SheetToDisplay(tagDVT2D sheet) const override;
    tagDVT2D DisplayToSheet(tagDVT2D shown) const override;
    double LengthToDisplay(double mm) const override;
    double DisplayToLength(double shown) const override;
    void CoordinateRange(double& lower, double& upper) const override;
    int32_t LayerCount() const override;
    std::u16string LayerName(int32_t layer) const override;
    int32_t LayerColor(int32_t layer) const override;
    void PageSize(int32_t& width, int32_t& height) const override;
    bool BeginChange(const std::vector<uint32_t>& indices) override;
    void EndChange(bool changed, const DBox& extent) override;
    PropDimServices* DimServices() const override;
    std::unique_ptr<DeviceContext> MeasuringContext(double& unitsPerMm) const override;

private:
    double Scale() const;

    CFsDoc& doc_;
    VCKOperate* operation_;
    CFsView* view_;
};

// The sheet's end code; kIdCancel without a selection.
int OpenPropertySheet(COpCmdManager& manager);
