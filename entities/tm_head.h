// The document file header as the root group embeds it. The vector section
// reads only the version stamp; the document reader and writer own the
// rest of the record.
//
// On disk the header takes one of three forms, chosen by the stamp:
//   current (20170930 on)    3168 bytes: a TIFF header, the page and scale
//                            settings, 255 layer entries and the survey block
//   20001020 layout          (19990901 … 20170929) the same fields one by
//                            one with 64 colour codes; the survey block from
//                            20000322 on
//   oldest (up to 19980918)  no TIFF header; the name of the sibling raster
//                            file instead of layers
// Read recognises the form from the file; Write writes the form of the
// header's own stamp.
#pragma once

#include <cstdint>
#include <string>

#include "entities/rsvt.h"

class ByteStream;

namespace stamp {
constexpr uint32_t kNoScale = 19960716; // oldest form without the scale pair
constexpr uint32_t kOldest = 19980918;  // the last stamp of the oldest form
constexpr uint32_t kSurvey = 20000322;  // 20001020 layout with the survey block
constexpr uint32_t kLayout20001020 = 20001020;
} // namespace stamp

struct CKTmHead {
    static constexpr int32_t kLayerEntries = 255;
    static constexpr int32_t kOldLayerEntries = 64; // colour codes of the 20001020 layout
    static constexpr size_t kSize = 3168;           // the current form on disk
    static constexpr size_t kNameField = 256;       // the oldest form's raster file name

    uint16_t byteOrder = 0x4949; // "II"
    uint16_t magic = 42;
    uint32_t firstImageDirectory = 0;
    uint32_t version = stamp::kFullLayers; // the version stamp, a date number
    uint32_t flags = 0;                    // bit 0 root group, bit 1 raster pages, bit 2 guides
    double dpiX = 200.0;
    double dpiY = 200.0;
    double page[2] = {0.0, 0.0}; // image width and height in pixels
    int32_t scaleNumerator = 1;
    int32_t scaleDenominator = 1;
    int32_t layerCount = 0;
    int32_t layers[kLayerEntries][3]; // colour code, visible, blank
    int32_t surveyOrigin[2] = {0, 0}; // whole metres at the frame origin
    double surveyOffset[2] = {0, 0};  // frame origin on the sheet, mm
    double surveyRotation = 0;        // radians
    int32_t surveyFlip = 0;
    int32_t surveyGrid[2] = {100, 100}; // metres
    int32_t surveyGridShown = 0;
    std::u16string text; // the oldest form's sibling raster file name

    CKTmHead()
    {
        for (auto& l : layers) {
            l[0] = 0;
            l[1] = 1;
            l[2] = 1;
        }
    }

    // Reads the header in whichever form the file holds, from offset 0.
    // 0 when a field cannot be read whole; the record is then unchanged.
    [[nodiscard]] int Read(ByteStream& file);
    // Writes the form of the header's stamp at the file's position: nothing
    // for stamps after the oldest form and before the 20001020 layout.
    // 0 when a write failed.
    [[nodiscard]] int Write(ByteStream& file) const;

    void SetSurveyDefaults();
};
