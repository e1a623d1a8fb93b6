// What the vector-section writer needs of a dimension entity beyond the
// entity interface. The dimension kinds, built in their own library above
// this one, implement it.
//
// A dimension whose kind the stamp does not know is written as plain
// records (lines, arcs, circles, one text). The writer first asks every
// entity for CountExtraRecords with the group being written, which builds
// the pieces those records come from, then writes the announced count,
// then calls Write with the same group: the records written are exactly
// the ones counted.
#pragma once

#include <cstdint>

class ByteStream;
class CKRsVtGrp;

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
    // The plain records, each with its own header; 0 when the stream
    // refused a byte. Linear dimensions number them from the group's
    // running record counter and advance it.
    [[nodiscard]] virtual int Write(ByteStream& file, uint32_t stamp, CKRsVtGrp& group) = 0;
};
