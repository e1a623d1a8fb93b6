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

// Records of one kind in chunks of 4,096: adding one never moves those
// already there, so a large drawing is neither copied as it grows nor held
// twice while it does. The first chunk grows as needed (most drawings hold
// few records of a kind); later ones are allocated whole.
template <class Record>
class DxfRecordChunks {
public:
    static constexpr size_t kChunk = 4096;

    void push_back(Record record)
    {
        if (chunks_.empty() || chunks_.back().size() == kChunk) {
            chunks_.emplace_back();
            if (chunks_.size() > 1)
                chunks_.back().reserve(kChunk);
        }
        chunks_.back().push_back(std::move(record));
        ++size_;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Record& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }

private:
    std::vector<std::vector<Record>> chunks_;
    size_t size_ = 0;
};

// Entities in the order they were handed over, each kind stored apart so
// that a record takes its own size (a line 160 bytes, a dimension about
// 1 KB) plus 8 bytes of order, not the size of the largest kind: a drawing
// of a million lines stays near 170 MB.
template <class... Kinds>
class DxfEntityList {
public:
    template <class Record>
    void Add(Record record)
    {
        static_assert((std::is_same_v<Record, Kinds> || ...), "not an entity kind");
        auto& records = std::get<DxfRecordChunks<Record>>(kinds_);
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

    size_t size() const { return order_.size(); }

    // The records of one kind, in the order they were added.
    template <class Record>
    const DxfRecordChunks<Record>& Of() const
    {
        return std::get<DxfRecordChunks<Record>>(kinds_);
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
    std::tuple<DxfRecordChunks<Kinds>...> kinds_;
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

// The whole file as code page 932 bytes, in pieces to be written in turn.
std::vector<std::string> SerializeDxf(const DxfDatabase& db);
