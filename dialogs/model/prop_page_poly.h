// The sheet's point-list pages: "ポリライン" for one polyline and "自由曲線"
// for one spline curve.
//
// Fields (prefix "poly" or "nurb"): "<prefix>.count", the number of points
// (shown only); "<prefix>.closed", 0 open ("開") or 1 closed ("閉"), with
// its apply box "<prefix>.closed.apply" (the spline page shows the state
// and offers no change); and the point list, whose rows' X and Y texts are
// also fields "<prefix>.point<N>.x" / ".y" (N from 1).
//
// Typing into a row checks it; applying writes the checked rows only, so
// points never edited keep their stored values exactly. A spline is
// rebuilt through its points when one of them moved.
#pragma once

#include <vector>

#include "dialogs/model/list_ctrl_vts.h"
#include "dialogs/model/prop_sheet.h"
#include "entities/rsvt.h"

class CDlgPropVertices : public CDlgPropPageBase {
public:
    // The width the list's columns are laid out for.
    static constexpr int32_t kListWidth = 260;

    int32_t count = 0;
    PropShown closed{-1, -1};
    PropShown applyClosed;
    // The points as shown, and the list the user edits.
    std::vector<tagDVT2D> shown;
    CListCtrlVts list;

    // "<prefix>.point<N>.x" or ".y" of row `row` (from 0).
    std::string CellField(size_t row, bool y) const;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool Applies() const override;

protected:
    CDlgPropVertices(std::string prefix, std::u16string caption, int32_t type, bool switchable)
        : CDlgPropPageBase(std::move(prefix), std::move(caption)), type_(type),
          switchable_(switchable)
    {}
    // The one listed entity when it is of the page's kind.
    CKRsVt* Single() const;
    // Calls `write` with the row number and sheet point of every checked
    // row; true when a row was checked.
    template <class Write>
    bool ForCheckedRows(Write write) const;

private:
    int32_t type_;
    bool switchable_;
};

class CDlgPropPoly : public CDlgPropVertices {
public:
    CDlgPropPoly() : CDlgPropVertices("poly", u"ポリライン", kTypePolyLine, true) {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropPoly>(*this);
    }
    int OnApply() override;
};

class CDlgPropNurb : public CDlgPropVertices {
public:
    CDlgPropNurb() : CDlgPropVertices("nurb", u"自由曲線", kTypeNurbs, false) {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropNurb>(*this);
    }
    int OnApply() override;
};
