// Entity records of several kinds in the order they came: the variant of
// the DXF records that a drawing's entity section is, for the writer's
// database (exchange/dxfout) and for what a reader hands over.
//
//   DxfRecordChunks   records of one kind that never move once added
//   DxfEntityList     records of a fixed set of kinds, visited in order
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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
