// The size and resolution dialog of the resize-all command: a headless
// model of its fields and rules, and a plain Qt face over it.
//
//   CDlgResizeNew          the model: opened from the command's request,
//                          answers the request on OK
//   UnsupportedSheet       whether a width and height in mm exceed the
//                          largest sheet (364 × 515 mm, either way round)
//   RunResizeNewFace       the modal Qt face; false on Cancel
//
// The model checks what the face hands it as the fields lose the focus and
// on OK, and says why it refuses through the UI services, so that tests
// drive it without a display.
#pragma once

#include <cstdint>

#include "document/doc_frame.h"

class QWidget;

// The sheet 364 × 515 mm is the largest the dialog offers.
bool UnsupportedSheet(double widthMm, double heightMm);

class CDlgResizeNew {
public:
    static constexpr int32_t kUserPaper = 12; // "任意(mm)": the custom fields
    static constexpr double kMinDpi = 30, kMaxDpi = 2000;
    static constexpr int32_t kMinScale = 1, kMaxScale = 32000;
    static constexpr double kMinSideMm = 1, kMaxSideMm = 4000;
    // What the height field shows again after an unsupported height.
    static constexpr double kHeightRestoreMm = 210;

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

    // The six largest papers (A2, A1, A0, B2, B1, B0) are not offered.
    static bool PaperOffered(int32_t index);
    // The custom fields and the keep-aspect box serve the custom size, the
    // orientation the table's papers.
    bool CustomFieldsEnabled() const { return paperIndex == kUserPaper; }
    bool OrientationEnabled() const { return paperIndex != kUserPaper; }

    void ChoosePaper(int32_t index);
    void ChooseOrientation(int32_t value) { orientation = value; }
    // The width field loses the focus with `typed`: false (and the sheet
    // message) when the pair it makes is unsupported; the field then shows
    // the width it had. With keep-aspect the height follows in whole mm.
    bool CommitWidth(double typed);
    // As CommitWidth for the height; an unsupported one puts 210 back.
    bool CommitHeight(double typed);
    // With keep-aspect on the height becomes width × aspect (not rounded).
    void SetKeepAspect(bool on);

    // OK: false keeps the dialog open (an unsupported custom size, whatever
    // the paper, says why). On true the active document takes the scale.
    bool Ok();
    // The answers the command reads.
    void Answer(ResizeSettings& request) const;
};

// The dialog's values and rules through Qt widgets. Without a display the
// tests use the model alone.
bool RunResizeNewFace(QWidget* parent, CDlgResizeNew& model);
