// The DXF writer's entity records held packed: the writer keeps every
// entity handed over until the file is written, and a record as a struct
// (a line 160 bytes, a dimension about 1 KB) outweighs the file it
// becomes. Packed, a record takes its fields one after another in a few
// bytes each: integers as variable-length numbers, a real as one byte
// when it is +0 or 1 and as four when a float holds it exactly, texts of
// code units below 256 one byte a character. A line of the program's
// output takes some 60 bytes, against some 140 in an R2000 file.
//
//   DxfPack, DxfUnpack   one record of a kind to bytes and back, bit for
//                        bit (minus zero stays minus zero)
//   DxfPackedList        records of a fixed set of kinds, in the order
//                        added, unpacked one at a time when visited
#pragma once

#include "exchange/dxf/dxf_records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Reads what DxfPack wrote, in the same order.
class DxfPackReader {
public:
    DxfPackReader(const char* at, const char* end) : at_(at), end_(end) {}
    bool AtEnd() const { return at_ >= end_; }
    uint8_t Byte() { return static_cast<uint8_t>(*at_++); }
    uint64_t Number()
    {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = Byte();
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
    }
    const char* Take(size_t n)
    {
        const char* p = at_;
        at_ += n;
        return p;
    }

private:
    const char* at_;
    const char* end_;
};

#define TM_DXF_PACKED_KINDS(X)                                                                     \
    X(tagDXFLINE)                                                                                  \
    X(tagDXFCIRCLE)                                                                                \
    X(tagDXFARC)                                                                                   \
    X(tagDXFMTEXT)                                                                                 \
    X(tagDXFPOLYLINE)                                                                              \
    X(tagDXFELLIPSE)                                                                               \
    X(tagDXFSPLINE)                                                                                \
    X(tagDXFHATCH)                                                                                 \
    X(tagDXFINSERT)                                                                                \
    X(tagDXFSOLID)                                                                                 \
    X(tagDXFDIMENSION)                                                                             \
    X(tagDXFIMAGE)

#define TM_DXF_DECLARE_PACK(Record)                                                                \
    void DxfPack(const Record& record, std::string& out);                                          \
    void DxfUnpack(DxfPackReader& in, Record& record);
TM_DXF_PACKED_KINDS(TM_DXF_DECLARE_PACK)
#undef TM_DXF_DECLARE_PACK

// Records of several kinds in the order they were added, packed into
// chunks of about a megabyte: adding one never moves those already there.
// A kind is packed by DxfPack of itself or, for a kind that wraps a record
// as its `record` member, of that record.
template <class... Kinds>
class DxfPackedList {
public:
    static constexpr size_t kChunk = size_t(1) << 20;

    template <class Record>
    void Add(const Record& record)
    {
        static_assert((std::is_same_v<Record, Kinds> || ...), "not an entity kind");
        scratch_.clear();
        scratch_.push_back(static_cast<char>(KindOf<Record>()));
        PackOne(record, scratch_);
        if (chunks_.empty() || chunks_.back().size() + scratch_.size() > kChunk) {
            // The first chunk grows as needed (most spaces hold few
            // records); later ones are allocated whole.
            if (chunks_.empty() || !chunks_.back().empty())
                chunks_.emplace_back();
            if (chunks_.size() > 1)
                chunks_.back().reserve(std::max(kChunk, scratch_.size()));
        }
        chunks_.back().insert(chunks_.back().end(), scratch_.begin(), scratch_.end());
        ++counts_[KindOf<Record>()];
        ++size_;
    }

    // Calls `visit` with every record, in the order they were added; each
    // lives until the next of its kind is unpacked.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        std::tuple<Kinds...> records;
        for (const std::vector<char>& chunk : chunks_) {
            DxfPackReader in(chunk.data(), chunk.data() + chunk.size());
            while (!in.AtEnd())
                Dispatch(in, in.Byte(), records, visit, std::index_sequence_for<Kinds...>{});
        }
    }

    size_t size() const { return size_; }
    template <class Record>
    size_t Count() const
    {
        return counts_[KindOf<Record>()];
    }

private:
    template <class Record>
    static void PackOne(const Record& record, std::string& out)
    {
        if constexpr (requires { record.record; })
            DxfPack(record.record, out);
        else
            DxfPack(record, out);
    }
    template <class Record>
    static void UnpackOne(DxfPackReader& in, Record& record)
    {
        if constexpr (requires { record.record; })
            DxfUnpack(in, record.record);
        else
            DxfUnpack(in, record);
    }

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
    static void Dispatch(DxfPackReader& in, uint32_t kind, std::tuple<Kinds...>& records,
                         Visit& visit, std::index_sequence<I...>)
    {
        (void)((kind == I ? (UnpackOne(in, std::get<I>(records)),
                             visit(std::as_const(std::get<I>(records))), true)
                          : false) ||
               ...);
    }

    std::vector<std::vector<char>> chunks_;
    std::array<size_t, sizeof...(Kinds)> counts_{};
    size_t size_ = 0;
    std::string scratch_;
};
