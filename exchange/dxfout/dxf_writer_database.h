// The DXF writer's in-memory drawing (dxf_writer.h) and its serialiser.
// Every text in it is already escaped (EscapeDxfText).
#pragma once

#include "exchange/dxfout/dxf_records.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

struct DxfHeaderVariable {
    std::u16string name;
    std::variant<int32_t, double, std::u16string, tagDXFPOINT2, tagDXFPOINT3> value;
};

// The two polyline forms share one record.
struct DxfHeavyPolyline {
    tagDXFPOLYLINE record;
};
struct DxfLightPolyline {
    tagDXFPOLYLINE record;
};

// Entities in the order they were handed over, each kind in a vector of
// its own so that a record takes its own size (a line 160 bytes, a
// dimension about 1 KB) plus 8 bytes of order, not the size of the largest
// kind: a drawing of a million lines stays near 170 MB.
template <class... Kinds>
class DxfEntityList {
public:
    template <class Record>
    void Add(Record record)
    {
        static_assert((std::is_same_v<Record, Kinds> || ...), "not an entity kind");
        auto& records = std::get<std::vector<Record>>(kinds_);
        order_.push_back({KindOf<Record>(), uint32_t(records.size())});
        records.push_back(std::move(record));
    }

    // Calls `visit` with every record, in the order they were added.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (const Place& place : order_)
            Dispatch(place, visit, std::index_sequence_for<Kinds...>{});
    }

    // The records of one kind, in the order they were added.
    template <class Record>
    const std::vector<Record>& Of() const
    {
        return std::get<std::vector<Record>>(kinds_);
    }

private:
    struct Place {
        uint32_t kind;
        uint32_t index;
    };

    template <class Record, size_t... I>
    static constexpr uint32_t KindOf(std::index_sequence<I...>)
    {
        return uint32_t(((std::is_same_v<Record, Kinds> ? I : 0) + ...));
    }
    template <class Record>
    static constexpr uint32_t KindOf()
    {
        return KindOf<Record>(std::index_sequence_for<Kinds...>{});
    }

    template <class Visit, size_t... I>
    void Dispatch(const Place& place, Visit& visit, std::index_sequence<I...>) const
    {
        (void)((place.kind == I ? (visit(std::get<I>(kinds_)[place.index]), true) : false) || ...);
    }

    std::vector<Place> order_;
    std::tuple<std::vector<Kinds>...> kinds_;
};

using DxfEntities =
    DxfEntityList<tagDXFLINE, tagDXFCIRCLE, tagDXFARC, tagDXFMTEXT, DxfHeavyPolyline, tagDXFELLIPSE,
                  tagDXFSPLINE, tagDXFHATCH, tagDXFINSERT, tagDXFSOLID, DxfLightPolyline,
                  tagDXFDIMENSION, tagDXFIMAGE>;

struct DxfBlockEntry {
    tagDXFBLOCK record;
    DxfEntities entities;
};

struct DxfTextStyleEntry {
    tagDXFSTYLE record;   // escaped, as written
    tagDXFSTYLE original; // as handed over, for odReadDxfTableStyleData
};

struct DxfDatabase {
    std::vector<DxfHeaderVariable> header;
    std::vector<tagDXFLTYPE> lineTypes;
    std::vector<tagDXFLAYER> layers;
    std::vector<DxfTextStyleEntry> textStyles;
    std::vector<tagDXFDIMSTYLE> dimStyles;
    std::vector<DxfBlockEntry> blocks;
    DxfEntities modelSpace;
};

// DXF names compare without regard to ASCII case.
bool SameDxfName(const std::u16string& a, const std::u16string& b);

// The whole file as code page 932 bytes.
std::string SerializeDxf(const DxfDatabase& db);
