// Text recognition through the outside recognizer (command 33393): the
// user marks a zone of scanned text with two corners (or starts the
// command with raster selected); the zone's raster goes to the recognizer
// as a TIFF file, its UTF-8 text comes back, the user corrects it in the
// character recognition dialog while the operation previews it in the
// zone, and "文字列配置(&A)" places one text at the zone's lower-left corner
// on the screen, erasing the zone's raster when asked.
//
//   VCKOpOCRText   the operation; steps 0 first corner, 1 second corner
//                  (recognition runs at the second and the step returns
//                  to 0)
//   kOcrTextChanged  the command the dialog sends after each change
//
// The recognizer is a program named by the "OcrProgram" setting
// ("tesseract" along PATH by default), started with the argument vector
// (image, output base, "-l", "jpn") and no shell, and waited for. The
// image and the output base ("__TempOcrTiff__.tif", "__TempOcrText__")
// lie in a folder of their own made for the one run under the system
// temporary folder (mode 0700, a name nobody can foresee), which goes
// with everything in it when the run ends. The recognizer writes the
// base with ".txt" appended; its exit code is not used.
//
// Heights: with the dialog's fixed height the text takes that height;
// otherwise one line takes the zone's pixel height and n lines the
// zone's pixel height / n each (whole pixels), shrunk in the ratio zone
// width / text width when the text is wider than the zone. The fixed
// height starts from the text settings' fixed size. A text whose font is
// higher than the zone (a fixed height above it) is placed with its
// squeeze flag set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "entities/text.h"
#include "geometry/dvt2d.h"
#include "operations/operate.h"

class CDlgOcrText;

inline constexpr uint32_t kOcrTextChanged = 33100;

class VCKOpOCRText : public VCKOperate {
public:
    VCKOpOCRText();
    ~VCKOpOCRText() override;

    std::u16string GetTitle() const override { return u"文字認識"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // With raster selected on the active layer, the selection's bounds
    // are recognized at once.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnKeyIn() override;
    int OnCmdMsg(uint32_t command) override;

    // The dialog's text or height changed: the preview follows.
    void OnTextChanged();
    // The zone's raster to the recognizer, the dialog, the text placed.
    void RecognizeZone();
    // Starts the recognizer on `image`, writing `base` + ".txt", and waits
    // for it; false (said in a message) when it could not be started.
    bool RunOcrProgram(const std::filesystem::path& image, const std::filesystem::path& base);
    // Appends the prototype as a text, over the erased selection with
    // `replace`; `box` grows by its extent. 1 for an empty text (nothing
    // done), else whether it went in.
    int PlaceOcrText(DBox& box, bool replace);

    tagDVT2D Corner0() const { return p0_; }
    tagDVT2D Corner1() const { return p1_; }
    const CKRVText& Prototype() const { return prototype_; }
    CDlgOcrText* OpenDialog() const { return dialog_; }
    int32_t ZoneWidthPixels() const { return zoneWidth_; }
    int32_t ZoneHeightPixels() const { return zoneHeight_; }

private:
    double ViewScale() const;
    DBox ZoneBox() const;
    // The zone's size in pixels of a view `scale` pixels a millimetre.
    void MeasureZone(double scale);
    // The prototype's font height in device pixels at `scale` (the fixed
    // height, or the zone fitted as above; `dc` measures the width), put
    // into the current text font.
    int32_t FitHeight(DeviceContext* dc, double scale);
    void ClearSelection();

    CDlgOcrText* dialog_ = nullptr; // while it runs
    tagDVT2D p0_{}, p1_{};
    int32_t zoneWidth_ = 0, zoneHeight_ = 0; // device pixels of the view
    CKRVText prototype_;
    bool zoneDrawn_ = false; // by two corners, not taken from a selection
    bool replaceRaster_ = false;
    bool fixedHeight_ = false;
    double fixedHeightMm_ = 0;
};
