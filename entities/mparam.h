// Measured-parameter mark (type 17): a transient annotation of a measured
// value made by the measuring operation. It has no record body and is not
// written to files; a reader passes over a type-17 header.
#pragma once

#include "entities/rsvt.h"

struct tagRVMPARAM {
    tagDVT2D points[3];
    double value = 0.0;
    int32_t mode = 0;  // 0 … 2
};

class CKRVMparam : public CKRsVt, public tagRVMPARAM {
public:
    int32_t GetType() const override { return kTypeMparam; }
    int32_t GetFileSize() const override { return 76; }
    int Write(ByteStream&, uint32_t) const override { return 1; }
    int Read(ByteStream&, uint32_t) override { return 1; }
    int GetBoundingBox(DBox&) const override { return 1; }
    void MirrorAboutLine(tagDVT2D, double, double) override {}
};
