// The line type change dialog: the line type and the width class the
// selected entities take.
//
//   CDlgChxLtype  the model: opened with the first selected entity's line
//                 type and width class and the width table in force
//
// Fields: "lineType" (the pattern list, index 0 … 4), "widthClass" (the
// class list, 0 … 15), and, shown only, "lineTypeNumber" (index + 1),
// "width", "minimum" and "maximum" (mm, the class's width and the class's
// limits).
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/model/jx_dialog.h"
#include "environment/pen_tables.h"

class CDlgChxLtype : public CjxDialog {
public:
    // Shown as the maximum of the largest class once it is chosen.
    static constexpr double kLargestClassMaximum = 10000;

    // `widths` gives each class its width and its stored upper limit;
    // `lineTypes` the patterns the list draws.
    CDlgChxLtype(int32_t shownType, int32_t shownClass, const LineWidthTable& widths,
                 const LineTypeTable& lineTypes, int32_t displayUnit);

    int32_t lineType;
    int32_t widthClass;
    int32_t lineTypeNumber = 0;
    double width = 0;
    double minimum = 0;
    double maximum = 0;

    // The list's item count of either list.
    int32_t LineTypeCount() const { return lineTypes_.count; }
    int32_t WidthClassCount() const { return widths_.count; }
    // The pen style (0 solid … 4 dash-dot-dot) a pattern item is drawn in.
    int32_t PenStyle(int32_t index) const;
    // "%02d".
    static std::u16string WidthClassText(int32_t index);
    // "線幅値(mm)", "最小値(mm)", "最大値(mm)" in the display unit.
    std::u16string WidthLabel() const { return u"線幅値(" + unitLabel_ + u")"; }
    std::u16string MinimumLabel() const { return u"最小値(" + unitLabel_ + u")"; }
    std::u16string MaximumLabel() const { return u"最大値(" + unitLabel_ + u")"; }

    // A class chosen in the list: its width and limits, the largest class
    // reaching up to kLargestClassMaximum.
    void OnWidthClassChanged(int32_t index);
    // A pattern chosen in the list.
    void OnLineTypeChanged(int32_t index);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgChxLtype>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;

private:
    // The upper limit of the class below (0 for class 0).
    double lowerLimit(int32_t index) const;

    LineWidthTable widths_;
    LineTypeTable lineTypes_;
    std::u16string unitLabel_;
};
