// The character recognition dialog ("文字認識", template 1101): the text the
// outside recognizer read from a zone of the raster, corrected by the user
// while the recognition operation previews it in the zone.
//
//   CDlgOcrText  the model. OK ("文字列配置(&A)") places the text and is
//                refused while the text is empty; "終了(&E)" is Cancel.
//                Every change of the text, a click on the fixed-height box
//                and leaving the height call `preview`, which the operation
//                points at its own refresh (command 33100 through the
//                frame).
//
// Fields: "text" (lines broken by CR LF), "deleteArea" (check: erase the
// zone's raster when the text is placed), "fixedHeight" (check) and
// "height" (mm, 0 to 10000, -1 when it does not evaluate; checked only
// while the box is set, and enabled only then). "place" names the OK
// button for the enable rule. The face reports its notices as buttons:
// "text" (the text changed), "fixedHeight" (the box clicked) and "height"
// (the height box left).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"

class CDlgOcrText : public CjxDialog {
public:
    static constexpr double kMaxHeightMm = 10000;
    static constexpr std::u16string_view kCaption = u"文字認識";

    explicit CDlgOcrText(std::function<void()> preview);

    std::u16string text;
    bool deleteArea = false;
    bool fixedHeight = false;
    double height = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOcrText>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }
    // An empty text places nothing: the dialog stays open.
    bool OnOK() override { return !text.empty(); }

private:
    std::function<void()> preview_;
};
