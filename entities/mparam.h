// Measured-parameter mark (type 17): a transient annotation of a measured
// value made by the measuring operation. It has no record body and is not
// written to files; a reader passes over a type-17 header. The marks draw
// with the option values' MparamDrawSettings and DimLine.
#pragma once

#include <string>

#include "entities/rsvt.h"

struct tagRVMPARAM {
    tagDVT2D points[3];
    double value = 0.0;
    int32_t mode = 0;   // 0 horizontal, 1 vertical, other aligned
    int32_t hidden = 0; // draws nothing, still measures
};

class CKRVMparam : public CKRsVt, public tagRVMPARAM {
public:
    int32_t GetType() const override { return kTypeMparam; }
    int32_t GetFileSize() const override { return 76; }
    [[nodiscard]] int Write(ByteStream&, uint32_t) const override { return 1; }
    [[nodiscard]] int Read(ByteStream&, uint32_t) override { return 1; }
    int GetBoundingBox(DBox&) const override { return 1; }
    void MirrorAboutLine(tagDVT2D, double, double) override {}
    // Extension lines, dimension line, one arrowhead and the value text;
    // stores the measured value also when hidden.
    int Draw(CKDrawContext& ctx) override;
    // The value text of the dimension line S–E in the display unit; stores
    // the value.
    std::u16string FormatValue(tagDVT2D s, tagDVT2D e);
    void DrawValueText(CKDrawContext& ctx, tagDVT2D s, tagDVT2D e);
};
