// The per-string recognition dialog ("認識文字列", template 329): one
// recognised string with its counter, its font and an optional fixed
// character size. One model serves every string of a recognition.
//
//   CDlgGetString  the model. OK needs a text and stores the size as the
//                  fixed text size; "中止(&S)" ends with kIdStop.
//
// Fields: "text" (at most 256 characters), "counter" (label, "%d/%d"),
// "size" (mm, an expression, 0 to 10000; enabled with the fixed-size
// box), "fixedSize" (check). Every exchange stores the size as the size
// last typed. Push buttons "stop", "font"; "fixedSize" also notifies as a
// button when clicked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"

class CDlgGetString : public CjxDialog {
public:
    static constexpr int kIdStop = 3129;
    static constexpr size_t kMaxTextLength = 256;
    static constexpr double kMaxSizeMm = 10000;

    // The size and the box start at the size last typed and the
    // recognition's fixed-size check; the font at height 10 in "ＭＳ ゴシック".
    CDlgGetString();

    LogFont font;
    std::u16string counter = u"1/1";
    std::u16string text;
    double size = 0;
    bool fixedSize = false;

    // "%d/%d" of a string's number from 1 and the count.
    void SetCounter(int32_t number, int32_t count);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgGetString>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button == "fixedSize"; }
    bool OnOK() override;
};

// The font record the recognition dialogs start from: height 10, weight
// 400, Shift-JIS, quality 1, pitch and family 1, "ＭＳ ゴシック".
LogFont RecognitionFont();

// The four bytes every recognition font button sets, whatever the font
// dialog's answer: output and clip precision 0, quality 1, pitch and
// family 1.
void SetRecognitionFontBytes(LogFont& font);
