// The object panel for the document's selection (command 33390): the
// document's side of the sheet (dialogs/model/prop_sheet.h) and the
// command that opens it.
//
//   DocumentPropSheetSite  the display conversions of the document (survey
//                          coordinates in the command bar's "S>" mode, else
//                          the display unit at the drawing scale with y up
//                          from the page's bottom), its layers, its page
//                          and its undo record (type 54)
//   OpenPropertySheet      records 33390 as the last command and shows the
//                          sheet with the selected entities, the one
//                          selected first first
#pragma once

#include "dialogs/model/prop_sheet.h"

class CFsDoc;
class COpCmdManager;

class DocumentPropSheetSite : public PropSheetSite {
public:
    explicit DocumentPropSheetSite(CFsDoc& doc) : doc_(doc) {}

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

private:
    double Scale() const;

    CFsDoc& doc_;
};

// The sheet's end code; kIdCancel without a selection.
int OpenPropertySheet(COpCmdManager& manager);
