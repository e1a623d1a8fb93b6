// The vector section of the document file: the root group's status, layer
// and pen, its extent, the record count, the file's font table, one record
// per entity in array order and the end marker 199604.
//
// Entity ids are not stored; every entity read gets a fresh id. From the
// draw-order stamp on, each record carries its position in the drawing
// order (lists 0 … 4 concatenated), which the reader uses to rebuild the
// lists; before it the record order is the drawing order.
//
// A group among the entities carries its members as a section of its own
// after its status word, which has kGroupBodyFollows set on file only;
// sections nest at most kMaxGroupDepth deep.
//
// The reader treats the file as outside input: every count is bounded by
// what remains of the stream, a section cut short fails with the section
// message, and a failed read leaves the group as it was.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "entities/dim_write_hooks.h"
#include "entities/draw/font_table.h"
#include "entities/entity_arena.h"
#include "entities/factory.h"
#include "entities/group/group.h"
#include "entities/group/id_index.h"
#include "entities/record_io.h"
#include "entities/text.h"
#include "platform/ui.h"

namespace {

constexpr int32_t kEndMarker = kTypeGroup;

// Marks a group record's status word as followed by the group's section.
// Never set in memory, and never by writers before it, whose group
// records hold the status word alone.
constexpr uint32_t kGroupBodyFollows = 0x80000000u;
// Deeper nesting than any drawing makes is taken for a corrupt file; it
// keeps a hostile file from exhausting the stack.
constexpr int kMaxGroupDepth = 64;
int groupReadDepth = 0;
// Sections of at least this many records place their entities in an
// arena (entity_arena.h): small ones are not worth a slab.
constexpr int32_t kArenaRecords = 2048;

// The fixed message of a section without a valid header or end.
const char16_t kSectionMessage[] =
    u"このZUZファイルにはヘッダー情報が無い、\nもしくは不正な値が設定されています。";

void ShowSectionMessage()
{
    ui().messageBox(kSectionMessage, u"", MessageButtons::Ok, MessageIcon::Error);
}

bool IsBrokenDownDimension(int32_t type, uint8_t subkind, uint32_t v)
{
    if (type == kTypeDimLinear)
        return v <= 20200720 || (v <= stamp::kDrawOrder && (subkind == 3 || subkind == 4));
    if (type == kTypeDimDiameter || type == kTypeDimRadius)
        return v <= 20210908;
    if (type == kTypeDimAngular)
        return v <= 20220805;
    return false;
}

// The key of an id for finding repeats: its halves folded, then a
// multiply (a bijection) that spreads hand-made ids differing in a few
// low bits over the top bits that pick a bucket. Equal ids, equal keys.
uint64_t RepeatKey(const EntityId& id)
{
    uint64_t lo, hi;
    std::memcpy(&lo, id.bytes, sizeof lo);
    std::memcpy(&hi, id.bytes + 8, sizeof hi);
    return (lo ^ hi) * 0x9E3779B97F4A7C15ull;
}

// True when two keys are equal: the keys are counted into buckets by their
// top bits and each bucket sorted, two passes over the keys where a table
// of the ids costs a cache miss for each.
bool HasRepeatedKeys(const std::vector<uint64_t>& keys)
{
    constexpr int kShift = 64 - 16;
    std::vector<uint32_t> start((size_t{1} << (64 - kShift)) + 1);
    for (uint64_t key : keys)
        ++start[(key >> kShift) + 1];
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<uint64_t> bucketed(keys.size());
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (uint64_t key : keys)
            bucketed[next[key >> kShift]++] = key;
    }
    for (size_t b = 0; b + 1 < start.size(); ++b) {
        const auto first = bucketed.begin() + start[b], last = bucketed.begin() + start[b + 1];
        if (last - first < 2)
            continue;
        std::sort(first, last);
        if (std::adjacent_find(first, last) != last)
            return true;
    }
    return false;
}

// The draw-order position of each entity written (`types[i]` its type,
// INT32_MIN for one not written, whose position is -1): the place of its
// id's first appearance in the lists concatenated, counting the ids of
// entities written; the written entities no list names come after all of
// them, at one position.
//
// Lists that hold the entities in array order, each in the list of its
// kind, as appending and reading leave them, give the positions by a walk
// of the array, once the ids are known to differ (equal keys send the
// drawing to the general pass). Any other order is looked up in a table
// of the ids.
std::vector<int32_t>
DrawOrderPositions(const std::vector<std::unique_ptr<CKRsVt>>& entities,
                   const std::vector<EntityId> (&drawOrder)[CKRsVtGrp::kDrawOrderLists],
                   const std::vector<int32_t>& types)
{
    constexpr int kLists = CKRsVtGrp::kDrawOrderLists;
    const size_t n = entities.size();
    std::vector<int32_t> position(n, -1);
    {
        size_t at[kLists] = {};
        bool inOrder = true;
        std::vector<uint64_t> keys;
        keys.reserve(n);
        for (size_t i = 0; i < n && inOrder; ++i) {
            if (types[i] == INT32_MIN)
                continue;
            const EntityId& id = entities[i]->id;
            keys.push_back(RepeatKey(id));
            const int list = CKRsVtGrp::DrawOrderList(types[i]);
            if (list < 0)
                continue;
            const std::vector<EntityId>& listed = drawOrder[list];
            inOrder = at[list] < listed.size() && listed[at[list]] == id;
            ++at[list];
        }
        for (int list = 0; list < kLists && inOrder; ++list)
            inOrder = at[list] == drawOrder[list].size();
        if (inOrder && !HasRepeatedKeys(keys)) {
            int32_t first[kLists] = {}, next = 0;
            for (int list = 0; list < kLists; ++list) {
                first[list] = next;
                next += static_cast<int32_t>(drawOrder[list].size());
            }
            for (size_t i = 0; i < n; ++i) {
                if (types[i] == INT32_MIN)
                    continue;
                const int list = CKRsVtGrp::DrawOrderList(types[i]);
                position[i] = list < 0 ? next : first[list]++;
            }
            return position;
        }
    }
    EntityIdIndex index(n);
    for (size_t i = 0; i < n; ++i)
        if (types[i] != INT32_MIN)
            index.Insert(entities[i]->id, static_cast<int32_t>(i));
    int32_t next = 0;
    for (const auto& list : drawOrder) {
        for (const EntityId& listed : list) {
            int32_t i = index.Find(listed);
            if (i >= 0 && position[static_cast<size_t>(i)] < 0)
                position[static_cast<size_t>(i)] = next++;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (types[i] != INT32_MIN && position[i] < 0)
            position[i] = next;
    return position;
}

} // namespace

int CKRsVtGrp::IsWritableInVersion(const CKRsVt* entity) const
{
    const uint32_t v = header.version;
    const int32_t t = entity->GetType();
    // Measured-parameter marks are transient and have no record body; they
    // are never written, so every written document reads back.
    if (t == kTypeMparam)
        return 0;
    auto subkind = [&]() -> uint8_t {
        auto* dim = dynamic_cast<const DimensionWriteHooks*>(entity);
        return dim ? dim->Subkind() : 0;
    };
    auto linearWritable = [&] { return t == kTypeDimLinear && subkind() != 3 && subkind() != 4; };
    if (v <= 20000321 || v == 20001020)
        return t >= 1 && t <= 6;
    if (v <= stamp::kAllPens)
        return (t >= 1 && t <= 9) || t == kTypeCline;
    if (v <= 20200720)
        return (t >= 1 && t <= 10) || t == kTypeCline;
    if (v <= 20210908)
        return (t >= 1 && t <= 10) || t == kTypeCline || linearWritable();
    if (v <= 20220805)
        return (t >= 1 && t <= 10) || t == 12 || t == 13 || t == kTypeCline || linearWritable();
    if (v <= stamp::kDrawOrder)
        return (t >= 1 && t <= 10) || (t >= 12 && t <= 15) || t == kTypeCline || linearWritable();
    return 1;
}

int CKRsVtGrp::WriteGroup(ByteStream& file)
{
    const uint32_t v = header.version;

    // Records, and with them draw-order positions, exist only for the
    // entities written; positions count those in list order. Each entity
    // is asked once what it is; whether it is a dimension before any cast,
    // as a failed cross cast walks the type's bases.
    constexpr uint8_t kWritable = 1, kDimension = 2;
    const size_t n = entities_.size();
    std::vector<uint8_t> kind(n);
    std::vector<int32_t> types(n);
    for (size_t i = 0; i < n; ++i) {
        const CKRsVt* e = entities_[i].get();
        kind[i] = static_cast<uint8_t>((IsWritableInVersion(e) ? kWritable : 0) |
                                       (e->IsDimension() ? kDimension : 0));
        types[i] = kind[i] ? e->GetType() : INT32_MIN;
    }
    const std::vector<int32_t> position = DrawOrderPositions(entities_, drawOrder, types);
    const auto hooksOf = [&](size_t i) {
        return kind[i] & kDimension ? dynamic_cast<DimensionWriteHooks*>(entities_[i].get())
                                    : nullptr;
    };

    // Counting builds the pieces the plain records of old-stamp dimensions
    // come from, so that writing them later gives exactly this count.
    int32_t records = 0;
    for (size_t i = 0; i < n; ++i) {
        if (kind[i] & kWritable)
            ++records;
        if (kind[i] & kDimension) {
            CKRsVt* e = entities_[i].get();
            if (auto* dim = hooksOf(i)) {
                dim->TextFontIndex() = -1;
                dim->SetNextExtraRecordPosition(-1);
            }
            records += e->CountExtraRecords(v, *this);
        }
    }

    UpdateExtent();
    RecordWriter w(file);
    w.U32(status);
    if (v >= stamp::kLayerAndPen) {
        w.I32(layer);
        w.I32(pen);
    }
    w.F64(extent.minX);
    w.F64(extent.minY);
    w.F64(extent.maxX);
    w.F64(extent.maxY);
    w.I32(records);
    if (!w.Ok())
        return 0;

    // The file's own font table holds the fonts its records use, in the
    // order of first use.
    FontTable fileFonts;
    const bool mapFonts = GlobalFontTable.Count() > 0;
    auto mapFont = [&](int32_t globalIndex) {
        return FindOrAddFontEntry(fileFonts, globalIndex, GlobalFontTable);
    };
    if (mapFonts) {
        for (size_t i = 0; i < n; ++i) {
            if (!kind[i])
                continue;
            const CKRsVt& e = *entities_[i];
            if (types[i] == kTypeText)
                mapFont(static_cast<const CKRVText&>(e).fontIndex);
            else if (auto* dim = hooksOf(i); dim && dim->TextFontIndex() >= 0)
                mapFont(dim->TextFontIndex());
        }
    }
    if (!WriteFontTable(mapFonts ? fileFonts : GlobalFontTable, file, v))
        return 0;

    // Plain records numbered from the running counter take the positions
    // after those of the entities written, all below the record count.
    countAtLastWrite =
        static_cast<int32_t>(n - static_cast<size_t>(std::count(kind.begin(), kind.end(), 0)));
    for (size_t i = 0; i < n; ++i) {
        if (!kind[i])
            continue;
        CKRsVt* e = entities_[i].get();
        const bool writable = kind[i] & kWritable;
        const int32_t p = position[i];
        const int32_t type = types[i];
        int ok;
        if (type == kTypeText && mapFonts) {
            const auto& text = static_cast<const CKRVText&>(*e);
            ok = text.WriteCommonPart(file, v, p, mapFont(text.fontIndex));
        } else if (auto* dim = hooksOf(i); dim && IsBrokenDownDimension(type, dim->Subkind(), v)) {
            if (mapFonts && dim->TextFontIndex() >= 0)
                dim->TextFontIndex() = mapFont(dim->TextFontIndex());
            if (type == kTypeDimLinear)
                dim->SetOwnDrawOrderPosition(p);
            ok = dim->Write(file, v, *this);
        } else if (writable) {
            ok = e->WriteCommonPart(file, v, p);
        } else {
            ok = 1; // a dimension without its write hooks has nothing to write
        }
        if (!ok)
            return 0;
    }
    return writeI32(file, kEndMarker) ? 1 : 0;
}

int CKRsVtGrp::Write(ByteStream& file, uint32_t stamp) const
{
    if (!writeU32(file, status | kGroupBodyFollows))
        return 0;
    // The section writer refreshes caches (extent, write counts, the
    // dimensions' transient fields) and reads the stamp from the header:
    // a copy takes them, this group stays as it is.
    std::unique_ptr<CKRsVtGrp> copy = DeepCopy();
    copy->header.version = stamp;
    return copy->WriteGroup(file);
}

int CKRsVtGrp::Read(ByteStream& file, uint32_t stamp)
{
    uint32_t word = 0;
    if (!readU32(file, word))
        return 0;
    if (word & kGroupBodyFollows) {
        if (groupReadDepth >= kMaxGroupDepth)
            return 0;
        header.version = stamp;
        ++groupReadDepth;
        const int ok = ReadGroup(file);
        --groupReadDepth;
        if (!ok)
            return 0;
    }
    status = word & ~kGroupBodyFollows;
    return 1;
}

int CKRsVtGrp::ReadGroup(ByteStream& file)
{
    const uint32_t v = header.version;
    RecordReader r(file);
    uint32_t readStatus = 0;
    int32_t readLayer = layer, readPen = pen, n = 0;
    DBox readExtent;
    r.U32(readStatus);
    if (v >= stamp::kLayerAndPen) {
        r.I32(readLayer);
        r.I32(readPen);
    }
    r.F64(readExtent.minX);
    r.F64(readExtent.minY);
    r.F64(readExtent.maxX);
    r.F64(readExtent.maxY);
    // Every record holds at least its 4-byte type code.
    if (!r.Count(n, 4)) {
        ShowSectionMessage();
        return 0;
    }
    FontTable fileFonts;
    if (!ReadFontTable(fileFonts, file, v)) {
        ShowSectionMessage();
        return 0;
    }

    // The outermost section's arena serves the nested ones too.
    std::optional<EntityArena> arena;
    if (groupReadDepth == 0 && n >= kArenaRecords)
        arena.emplace();

    // Entities are read into a list of their own and handed to the group
    // only when the whole section has been read.
    std::vector<std::unique_ptr<CKRsVt>> read;
    std::vector<int32_t> slots(static_cast<size_t>(n), -1);
    read.reserve(static_cast<size_t>(n));
    int32_t clines = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t type, entityLayer = 0, entityPen = 0, position = -1;
        r.I32(type);
        if (v >= stamp::kLayerAndPen) {
            r.I32(entityLayer);
            r.I32(entityPen);
        }
        if (v >= stamp::kDrawOrder)
            r.I32(position);
        if (!r.Ok()) {
            ShowSectionMessage();
            return 0;
        }
        if (v < stamp::kDrawOrder)
            position = i;
        if (position < 0 || position >= n)
            return 0;
        if (type == kTypeMparam)
            continue; // a transient mark: header only, nothing to keep
        std::unique_ptr<CKRsVt> made = CreateEntityByType(type);
        if (!made)
            return 0;
        CKRsVt* e = made.get();
        read.push_back(std::move(made));
        e->layer = entityLayer;
        e->pen = entityPen;
        if (!e->Read(file, v)) {
            ShowSectionMessage();
            return 0;
        }
        e->id = NewEntityId();
        if (e->IsConstructionLine())
            ++clines;
        if (type == kTypeText) {
            auto* text = static_cast<CKRVText*>(e);
            if (!text->text.empty() && text->text.back() == u'\n')
                text->text.pop_back();
        }
        if (slots[static_cast<size_t>(position)] == -1)
            slots[static_cast<size_t>(position)] = static_cast<int32_t>(read.size()) - 1;
    }
    int32_t marker = 0;
    r.I32(marker);
    if (!r.Ok() || marker != kEndMarker) {
        ShowSectionMessage();
        return 0;
    }

    if (fileFonts.Count() > 0) {
        for (const auto& e : read)
            if (e->GetType() == kTypeText) {
                auto* text = static_cast<CKRVText*>(e.get());
                text->fontIndex = FindOrAddFontEntry(GlobalFontTable, text->fontIndex, fileFonts);
            }
    }

    // Commit: everything read is complete. The lists are sized first, so
    // that a large drawing's are written once into memory of their size.
    std::vector<EntityId> lists[kDrawOrderLists];
    {
        size_t listed[kDrawOrderLists] = {};
        for (const auto& e : read)
            if (const int list = DrawOrderList(e->GetType()); list >= 0)
                ++listed[list];
        for (int i = 0; i < kDrawOrderLists; ++i)
            lists[i].reserve(listed[i]);
    }
    for (int32_t slot : slots) {
        if (slot < 0)
            continue;
        const CKRsVt* e = read[static_cast<size_t>(slot)].get();
        int list = DrawOrderList(e->GetType());
        if (list >= 0)
            lists[list].push_back(e->id);
    }
    ++edits_;
    // The array read becomes the group's: no second array of pointers.
    entities_ = std::move(read);
    for (int i = 0; i < kDrawOrderLists; ++i)
        drawOrder[i] = std::move(lists[i]);
    status = readStatus;
    layer = readLayer;
    pen = readPen;
    extent = readExtent;
    constructionCount = clines;
    return 1;
}
