// The size and resolution dialog of the resize-all command.
//
//   ResizeSettings         what the command hands the dialog and reads back
//   CDlgResizeNew          the model: opened from the command's request,
//                          answers the request on OK
//
// The model checks what the face hands it as the fields lose the focus and
// on OK, and says why it refuses through the UI services. On OK the
// command gives the active document the scale.
//
// Fields: "paper" (0 to 12, 12 the custom size), "orientation" (0
// portrait, 1 landscape), "width" and "height" (mm), "keepAspect",
// "resolution" (dpi), "scaleNumerator", "scaleDenominator".
#pragma once

#include <cstdint>

#include "dialogs/model/jx_dialog.h"
#include "dialogs/model/paper_choice.h"

// What the size and resolution dialog shows and returns.
struct ResizeSettings {
    int32_t scaleNumerator = 1;
    int32_t scaleDenominator = 1;
    double widthPixels = 0; // the active layer's image
    double heightPixels = 0;
    double rowDpi = 0;
    double columnDpi = 0;
    int32_t paperIndex = 1;
    int32_t orientation = 1;
    bool keepAspect = true;
    double aspect = 1; // height over width
    // Answers.
    double dpi = 0;
    double widthMm = 0;
    double heightMm = 0;
};

class CDlgResizeNew : public CjxDialog {
public:
    static constexpr double kMinDpi = 30, kMaxDpi = 2000;
    static constexpr int32_t kMinScale = 1, kMaxScale = 32000;
    static constexpr double kMinSideMm = 1, kMaxSideMm = 4000;

    // The fields as the command's request fills them; the custom size is
    // the image's in whole mm at its resolutions.
    explicit CDlgResizeNew(const ResizeSettings& request);

    int32_t scaleNumerator;
    int32_t scaleDenominator;
    double dpi;       // the width's resolution, the one the field shows
    double heightDpi; // the height's
    int32_t paperIndex;
    int32_t orientation; // 0 portrait, 1 landscape
    double customWidthMm;
    double customHeightMm;
    bool keepAspect;
    double aspect; // height over width of the image

    // The custom fields and the keep-aspect box serve the custom size, the
    // orientation the table's papers.
    bool CustomFieldsEnabled() const { return paperIndex == kPaperUser; }
    bool OrientationEnabled() const { return paperIndex != kPaperUser; }

    void ChoosePaper(int32_t index);
    void ChooseOrientation(int32_t value) { orientation = value; }
    // The width field loses the focus with `typed`: false (and the sheet
    // message) when the pair it makes is unsupported; the field then shows
    // the width it had. With keep-aspect the height follows in whole mm.
    bool CommitWidth(double typed);
    // As CommitWidth for the height.
    bool CommitHeight(double typed);
    // With keep-aspect on the height becomes width × aspect (not rounded).
    void SetKeepAspect(bool on);

    // OK: false keeps the dialog open (an unsupported custom size, whatever
    // the paper, says why).
    bool Ok();
    // The answers the command reads.
    void Answer(ResizeSettings& request) const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgResizeNew>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override { return Ok(); }
};
