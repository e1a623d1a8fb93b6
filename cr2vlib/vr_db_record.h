// Vector database: the records of a conversion, their lists and their
// topological references.
//
//   V_Create_record, V_Create_object, V_Create_listlink, V_Create_regres,
//   V_Expand_blob_record, V_Free_record, V_Free_type_lists
//   V_Link_record, V_Link_chain, V_Unlink_record, V_Delete_record,
//   V_Change_type, V_Move_type_lists, V_Clear_work_flags
//   V_Get_topo_ref, V_Set_topo_ref, V_Add_topo_ref, V_Remove_topo_references,
//   V_Remove_topo_reference_set, V_Replace_topo_references
//   V_Node_to_blob, V_Merge_blobs, V_Merge_blobs_unjoined, V_Join_at_node
//   V_Link_has_junction, V_Line_has_owner, V_Line_owned_twice,
//   V_Remove_owner, V_Orient_line, V_Get_chain_entry, V_Get_member,
//   V_Get_member_flag, V_Get_basic_line_type
//   V_Set_current_database, V_Get_current_database, V_Set_current_object,
//   V_Get_current_object, V_Get_anchor, V_Get_iteration_object
//   V_Iterate_begin, V_Iterate_next, V_Iterate_end, vrForEachRecord
//
// A database is a chain of object records (type 15), one per converted
// frame, each with one list per record type 0-14. Every record starts with
// the common header; its body is chosen by the type in bits 12-15 of
// `typeWord`. Links carry one of two layouts in the same storage: compact
// (bit 9 clear: whole-pixel 16-bit end points, up to four owners) and
// extended (bit 9 set: 1/1024-pixel 32-bit coordinates, one owner), reached
// through `link` and `ext` respectively.
//
// Module state (the subsystem is not re-entrant): the anchor, whose `next`
// is the first object of the current database; the current object, which
// receives new records; one iteration cursor. Operations that unlink or free
// a record move the cursor off it, so an iteration goes on with the
// record's successor.
//
// Records come zeroed from the OGMM heap. Out of memory and structural
// errors go through LogToolboxError / Err_Rtn, whose hook unwinds to the
// conversion's entry point (vr_error.h).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int V_BLOB = 0;
constexpr int V_LINE = 1;
constexpr int V_FLAT_ARC = 2;
constexpr int V_ARC = 3;
constexpr int V_CURVE = 4;
constexpr int V_JOINED_LINE = 5;
constexpr int V_CIRCLE = 6;
constexpr int V_JOINED_STRAIGHT_RUN = 7;
constexpr int V_JOINED_ARC = 8;
constexpr int V_POLYLINE = 9;
constexpr int V_JOINED_CIRCLE = 10;
constexpr int V_LINESTYLE = 11;
constexpr int V_NODE = 12;
constexpr int V_CROSSOVER = 13;
constexpr int V_CONNECTOR = 14;
constexpr int V_OBJECT = 15;

constexpr uint16_t V_EXTENDED = 0x0200;
constexpr uint16_t V_MARK_MASK = 0x0C00;
constexpr uint16_t V_TYPE_MASK = 0xF000;
constexpr uint16_t V_WORK_FLAGS = 0x01FF;

// Type masks, bit n for type n.
constexpr uint16_t V_MASK_JUNCTIONS = 0x1001;
constexpr uint16_t V_MASK_LINES = 0x0022;
constexpr uint16_t V_MASK_STRAIGHT = 0x00A6;
constexpr uint16_t V_MASK_ARCS = 0x0108;
constexpr uint16_t V_MASK_CIRCLES = 0x0440;
constexpr uint16_t V_MASK_JOINED = 0x05A0;
constexpr uint16_t V_MASK_RADIUS_FORM = 0x05CC;
constexpr uint16_t V_MASK_NODE_LINKS = 0x45FE;
constexpr uint16_t V_MASK_BLOB_LINKS = 0x65FE;
constexpr uint16_t V_MASK_POLYLINE_MEMBERS = 0x4032;
constexpr uint16_t V_MASK_LINESTYLE_MEMBERS = 0x0232;

constexpr int V_BLOB_REFS = 11;
constexpr int V_CONTINUATION_REFS = 19;
constexpr int V_MAX_OWNERS = 4;
constexpr int V_POINT_BLOCK_ENTRIES = 18;
constexpr int V_TYPE_LISTS = 15;
constexpr int V_INTERNAL_ERROR = 58;

struct V_record;

// Fill record of a blob: 16-bit values follow the header. A disc holds its
// centre x, centre y and radius; a polygon its vertices (x, y) and a -1.
struct V_fill {
    V_fill* next;
    int16_t kind;
    int16_t vertexCount;
};

constexpr int16_t V_FILL_POLYGON = 512;
constexpr int16_t V_FILL_DISC = 768;
constexpr int16_t V_FILL_SLIM_POLYGON = 1024;
constexpr int16_t V_FILL_SLIM_DISC = 1280;

inline uint16_t* V_Fill_values(V_fill* f)
{
    return reinterpret_cast<uint16_t*>(f + 1);
}
inline const uint16_t* V_Fill_values(const V_fill* f)
{
    return reinterpret_cast<const uint16_t*>(f + 1);
}
inline bool V_Fill_is_disc(const V_fill* f)
{
    return f->kind == V_FILL_DISC || f->kind == V_FILL_SLIM_DISC;
}

struct V_continuation {
    V_record* refs[V_CONTINUATION_REFS];
    V_continuation* next;
};

// Least-squares sums; multi-word sums low word first.
struct V_regres {
    int32_t count;
    uint32_t sumX, sumY;
    uint32_t sumXXLow, sumYYLow, sumXYLow;
    uint16_t sumXXHigh, sumYYHigh, sumXYHigh;
    uint32_t sumXXX[2], sumYYY[2], sumXXY[2], sumXYY[2];
    uint32_t sumXXXX[2], sumYYYY[2], sumXXYY[2];
    uint16_t sumXXXXHigh, sumYYYYHigh, sumXXYYHigh;
};

struct V_listlink {
    V_listlink* prev;
    V_listlink* next;
    V_record* member;
    int32_t flags; // bit 0: the member's orientation in the ring
};

struct V_pointblock {
    int32_t entries[V_POINT_BLOCK_ENTRIES];
    V_pointblock* prev;
    V_pointblock* next;
};

struct V_blob_body {
    int32_t centreX, centreY;
    // 32 bits: a dithered area joins tens of thousands of links at one blob.
    int32_t linkCount;
    int16_t chainCount;
    V_fill* fillList;
    V_record* links[V_BLOB_REFS];
    V_continuation* continuation;
};

struct V_node_body {
    int32_t centreX, centreY;
    V_record* firstLink;
    V_record* secondLink;
};

struct V_link_body {
    V_record* startJunction;
    V_record* endJunction;
    uint16_t startX, startY, endX, endY;
    int32_t centreX, centreY;
    union {
        struct {
            int16_t dirX, dirY;
        };
        int32_t radius;
    };
    V_regres* regres;
    V_record* owners[V_MAX_OWNERS];
    V_listlink* listLink;
    V_record* polylineOwner;
    V_record* lineStyleOwner;
    V_record* endPartner;
};

struct V_link_ext_body {
    V_record* startJunction;
    V_record* endJunction;
    int32_t startX, startY, endX, endY;
    int32_t centreX, centreY;
    union {
        struct {
            int16_t dirX, dirY;
        };
        int32_t radius;
    };
    V_regres* regres;
    V_record* owner;
    uint8_t workBytes[8];
    V_listlink* listLink;
    V_record* polylineOwner;
    V_record* lineStyleOwner;
};

struct V_curve_body {
    V_record* startJunction;
    V_record* endJunction;
    union {
        struct {
            uint16_t startX, startY, endX, endY;
        } compact;
        struct {
            int32_t startX, startY, endX, endY;
        } extended;
    };
    int32_t pointCount;
    V_record* tangent1;
    V_record* tangent2;
    V_pointblock* pointChain;
};

struct V_group_body {
    V_record* startJunction;
    V_record* endJunction;
    union {
        struct {
            uint16_t startX, startY, endX, endY;
        } compact;
        struct {
            int32_t startX, startY, endX, endY;
        } extended;
    };
    V_listlink* ring;
    int32_t memberCount;
};

struct V_crossover_body {
    V_record* link1;
    V_record* intvec;
    V_record* link2;
    V_record* blob;
};

struct V_object_body {
    uint16_t minX, minY, maxX, maxY;
    V_record* lists[V_TYPE_LISTS];
};

// Curves and groups keep a polyline ring link, their group owners and the
// contour mode's partner slots where the compact link body has them: their
// own bodies end before those fields.
static_assert(offsetof(V_link_body, listLink) >= sizeof(V_curve_body));
static_assert(offsetof(V_link_body, listLink) >= sizeof(V_group_body));

struct V_record {
    V_record* prev;
    V_record* next;
    uint16_t work;
    uint8_t snapMark;
    uint8_t alignCount;
    uint16_t typeWord;
    uint16_t width;
    uint16_t weight;
    union {
        V_blob_body blob;
        V_node_body node;
        V_link_body link;
        V_link_ext_body ext;
        V_curve_body curve;
        V_group_body group;
        V_crossover_body crossover;
        V_object_body object;
    };
};

inline int V_Get_type(const V_record* r)
{
    return r->typeWord >> 12;
}
inline bool V_Is_extended(const V_record* r)
{
    return (r->typeWord & V_EXTENDED) != 0;
}
inline bool V_Type_in_mask(const V_record* r, uint16_t mask)
{
    return ((mask >> V_Get_type(r)) & 1) != 0;
}

// Creation and freeing.
[[nodiscard]] V_record* V_Create_record(int type);
[[nodiscard]] V_record* V_Create_object();
[[nodiscard]] V_listlink* V_Create_listlink();
[[nodiscard]] V_regres* V_Create_regres();
void V_Expand_blob_record(V_record* blob);
void V_Free_record(V_record* record);
void V_Free_type_lists(int type);

// Lists.
void V_Link_record(V_record* record);
void V_Link_chain(V_record* first, V_record* last);
void V_Unlink_record(V_record* record);
void V_Delete_record(V_record* record);
void V_Change_type(V_record* record, int type);
void V_Move_type_lists(int from, int to);
// Clears bits 0-9 of every record of the mask's types (mask 0: of the
// iteration under way), V_EXTENDED among them: only the passes on compact
// databases may call it, never after the conversion to 1/1024 pixel. Ends
// the caller's iteration.
void V_Clear_work_flags(uint16_t mask);

// Topological references.
V_record* V_Get_topo_ref(const V_record* junction, int i);
void V_Set_topo_ref(V_record* junction, int i, V_record* link);
int V_Add_topo_ref(V_record* blob, V_record* link);
void V_Remove_topo_references(V_record* blob, V_record* link);
// The references of every link of the set (sorted by address) in one pass:
// the blob ends as after V_Remove_topo_references of each in turn.
void V_Remove_topo_reference_set(V_record* blob, const V_record* const* sortedLinks, int count);
// `all` 0 replaces the first match only, otherwise every match.
void V_Replace_topo_references(V_record* junction, V_record* old, V_record* replacement, int all);
// References a junction answers: `linkCount` of a blob, 2 for a node.
int V_Topo_ref_count(const V_record* junction);

// Junctions.
void V_Node_to_blob(V_record* node);
void V_Merge_blobs(V_record* keep, V_record* gone);
// The same while no record has owners (before desegmentation): only the
// links `gone` references name it, so keep's own references are not
// visited; a small blob merges into one of thousands of references in the
// small one's time.
void V_Merge_blobs_unjoined(V_record* keep, V_record* gone);
void V_Join_at_node(V_record* link);

// Questions and small rewrites.
int V_Link_has_junction(const V_record* a, const V_record* b);
int V_Line_has_owner(const V_record* line, const V_record* owner);
int V_Line_owned_twice(const V_record* joined, const V_record* junction);
void V_Remove_owner(V_record* line, const V_record* owner);
void V_Orient_line(V_record* line, int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx,
                   int32_t by);
int32_t V_Get_chain_entry(const V_record* curve, int32_t i, int forward);
V_record* V_Get_member(const V_record* group, int32_t n, int forward);
int V_Get_member_flag(const V_record* group, int32_t n, int forward);
int V_Get_basic_line_type(const V_record* record);

// Junction pointers and end points of a link, curve or group in either
// layout.
V_record* V_Start_junction(const V_record* r);
V_record* V_End_junction(const V_record* r);
void V_Get_ends(const V_record* r, int32_t* startX, int32_t* startY, int32_t* endX, int32_t* endY);
// The end points of a link-like record, in whole pixels or, once
// extended, in 1/1024 pixel.
void V_Set_start(V_record* r, int32_t x, int32_t y);
void V_Set_end(V_record* r, int32_t x, int32_t y);

// Module state.
void V_Set_current_database(V_record* firstObject);
V_record* V_Get_current_database();
void V_Set_current_object(V_record* object);
V_record* V_Get_current_object();
V_record* V_Get_anchor();
// The object the iteration cursor stands in; null when it stands at the
// anchor.
V_record* V_Get_iteration_object();
void V_Iterate_begin(uint16_t mask, int skipMarked);
V_record* V_Iterate_next();
void V_Iterate_end();
// Runs `visit` on every record of the mask's types, marked or not.
template <typename Visit>
void vrForEachRecord(uint16_t mask, Visit&& visit)
{
    V_Iterate_begin(mask, 0);
    while (V_record* r = V_Iterate_next())
        visit(r);
    V_Iterate_end();
}
