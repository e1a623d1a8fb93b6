// Sample entities of every kind and a field-by-field description used to
// compare entities after a round trip.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "entities/group/group.h"
#include "entities/rsvt.h"

// One entity of each kind this library builds, with distinct values in
// every field that a record stores (layer and pen included).
std::vector<std::unique_ptr<CKRsVt>> MakeSampleEntities();

// Every stored field of the entity as text, doubles at full precision.
std::string Describe(const CKRsVt& e);

// Appends the entity to the group, placed in the drawing order, and lends
// it back for the test to look at.
template <class Kind>
Kind* AppendTo(CKRsVtGrp& group, std::unique_ptr<Kind> entity)
{
    Kind* lent = entity.get();
    EXPECT_GT(group.AppendEntity(std::move(entity), 1), 0);
    return lent;
}

// A clone as the entity's own kind.
template <class Kind>
std::unique_ptr<Kind> CloneAs(const Kind& e)
{
    return std::unique_ptr<Kind>(static_cast<Kind*>(e.Clone().release()));
}

// A little-endian byte builder for hand-made records.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& I32(int32_t v);
    Bytes& U32(uint32_t v) { return I32(static_cast<int32_t>(v)); }
    Bytes& F32(float v);
    Bytes& F64(double v);
    Bytes& Pt(double x, double y) { return F64(x).F64(y); }
    Bytes& U16s(const std::u16string& s);
    Bytes& Raw(const std::string& s);
};
