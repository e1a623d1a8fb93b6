// The heights dialog of the contour polylines ("高さ付け").
//
//   CDlgPolyHeight   the model: one height (mode 0) or a base height and
//                    an increment (mode 1), in metres, and the interval of
//                    the index contours
//   ShortestDecimal  a number in the fewest significant digits that read
//                    back as the same double
//
// Fields: "height" and "increment" (m, -3.4e35 to 3.4e35; a text that does
// not evaluate stands for 3.4e38, so the field refuses it) and
// "contourInterval", a text. Mode 0 labels the height "高さ" and disables
// the increment and its label; mode 1 labels it "基準高さ" with both
// enabled; any other mode leaves them as the layout has them. The contour
// interval takes input only with contourEnabled set.
//
// The contour interval keeps what is typed; a text that evaluates (an
// expression too) is replaced by its value in the shortest form, "10/4"
// becoming "2.5", and that value must lie within the height limits: one
// outside them is refused with the range message, and the field shows the
// interval it held again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/model/dlg_base.h"

std::u16string ShortestDecimal(double value);

class CDlgPolyHeight : public CDlgBase {
public:
    static constexpr double kMinHeight = -3.4e35, kMaxHeight = 3.4e35, kUnusable = 3.4e38;
    static constexpr char16_t kHeightText[] = u"高さ", kBaseHeightText[] = u"基準高さ",
                              kIncrementText[] = u"増分高さ";

    CDlgPolyHeight() : CDlgBase(DialogKind::PolyHeight) {}

    double height = 0;    // m
    double increment = 0; // m
    std::u16string contourInterval;
    int32_t mode = 0; // 0 one height, 1 base height and increment
    int32_t contourEnabled = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgPolyHeight>(*this);
    }
    std::u16string_view HeightLabel() const { return mode == 1 ? kBaseHeightText : kHeightText; }
    std::u16string_view IncrementLabel() const { return kIncrementText; }
    // Fields and the labels "heightLabel" and "incrementLabel".
    bool FieldEnabled(std::string_view field) const override;
    void DoDataExchange(DataExchange& dx) override;
};
