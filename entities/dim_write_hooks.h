// What the vector-section writer needs of a dimension entity beyond the
// entity interface. The dimension kinds, built in their own library above
// this one, implement it.
#pragma once

#include <cstdint>

class DimensionWriteHooks {
public:
    virtual ~DimensionWriteHooks() = default;
    virtual uint8_t Subkind() const = 0;
    // Index into GlobalFontTable of the text of the dimension's plain
    // records, or -1; set by CountExtraRecords, mapped by the writer.
    virtual int32_t& TextFontIndex() = 0;
    virtual void SetOwnDrawOrderPosition(int32_t position) = 0;
    // -1, or the draw-order position of the next plain record.
    virtual void SetNextExtraRecordPosition(int32_t position) = 0;
};
