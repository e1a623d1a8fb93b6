// Text (type 5): one or more lines (CR LF or U+E084 break them) drawn from
// an insertion point along a baseline direction. The font is an index into
// GlobalFontTable; the group maps it to the file's own table on writing.
#pragma once

#include <string>
#include <string_view>

#include "entities/rsvt.h"
#include "platform/dc.h"

class CKRVText : public CKRsVt {
public:
    int32_t fontIndex = 0;
    double textWidth = 0.0; // along the baseline, mm
    double height = 0.0;    // character height, mm
    tagDVT2D insert;
    tagDVT2D dir{1.0, 0.0}; // baseline direction, a unit vector
    std::u16string text;
    // Set when the text was placed in a zone lower than its font; kept
    // with the entity in memory, not in the file.
    int32_t squeeze = 0;

    int32_t GetType() const override { return kTypeText; }
    int32_t GetFileSize() const override { return 72 + static_cast<int32_t>(text.size()); }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    using CKRsVt::WriteCommonPart;
    // The whole record with `font` written as its font index: the group's
    // writer passes the index into the file's own font table and leaves
    // the text as it is.
    [[nodiscard]] int WriteCommonPart(ByteStream& file, uint32_t stamp, int32_t position,
                                      int32_t font) const;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;
    // Size in device units of the text at a height in device units; the
    // line count, 0 for an empty text.
    int MeasureText(DeviceContext& dc, int32_t deviceHeight, DcSize& size) const;
    // The text goes on the active document's active layer.
    int InitText(CKRsVtGrp* group, const LogFont& font, std::u16string_view string,
                 const double* position, const VectorizerScale& pixelsPerMm) override;

    int GetBoundingBox(DBox& box) const override;
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;

    // Corners: insertion point, end of the baseline, then the two corners
    // L line heights above them on the screen.
    void GetTextBox(tagDVT2D corners[4]) const;
    // Lines for the box: 0 for an empty text, else 1 + the breaks (CR,
    // CR LF counted once, U+E084; a lone LF does not count).
    int LineCount() const;

protected:
    void MapDefiningPoints(const PointMap& map) override { map(insert); }

private:
    [[nodiscard]] int WriteBody(ByteStream& file, uint32_t stamp, int32_t font) const;
};
