// Vector database records and references; see vr_db_record.h.
#include "cr2vlib/vr_db_record.h"

#include "cr2vlib/vr_error.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

// Keeps vector records in doubly linked lists, one list per type inside an object, with the
// objects chained behind a single static anchor. New records are linked into the current object,
// so that has to be set before anything but an object is linked. One global cursor walks the
// lists, and deleting or retyping a record steps the cursor back first, so a pass may do either to
// the record it has just been given. Junctions hold references to their links, two in a node and a
// growing continuation chain in a blob, while links point back at their junctions and owners. The
// rewriting functions at the end of the junction part keep both directions in step when junctions
// merge. Allocation, freeing and body rewrites advance a generation number that invalidates
// remembered chain places.
constexpr const char* kSource = "cr2vlib/source/vrstruct";

// Its `next` is the first object. The first object's `prev` is null rather than the anchor, so
// code stepping backwards has to substitute the anchor itself.
V_record gAnchor{};
// The object whose lists receive newly linked records; headOf also tries it early when it looks
// for a list head.
V_record* gCurrentObject = nullptr;

// Position of the one running iteration. Types are the outer loop and objects the inner one, so
// records of one type are delivered from the whole database before the next type starts.
struct Cursor {
    // The anchor here means "before the first object": the next step reads gAnchor.next.
    V_record* object = &gAnchor;
    // The record last handed out, or null when the walk has to go on with the next object.
    V_record* element = nullptr;
    // 0 to 14 selects a type list inside the objects; 15 means that the objects themselves are
    // delivered.
    int typeIndex = 0;
    uint16_t mask = 0;
    bool skipMarked = false;
    bool active = false;
};
Cursor gCursor;

// Bumped by every allocation and release of this module's blocks and by
// every rewrite of a blob's body: a remembered place in a continuation
// chain is trusted only within one generation.
uint64_t gChainGeneration = 0;

// The generation advances before the heap is asked, because a new block may get the address of a
// freed one and a place remembered for the old block must not match it. Callers still test for
// null after the logged failure.
template <typename T>
T* allocZeroed(const char* failure)
{
    ++gChainGeneration;
    void* block = OGMMHeapCalloc(1, sizeof(T));
    if (!block)
        LogToolboxError(kSource, __LINE__, VR_LOG_FATAL, VR_CODE_NO_MEMORY, failure, nullptr, 0);
    return static_cast<T*>(block);
}

// Advancing the generation here keeps blobSlot from following a remembered pointer into a
// continuation record that has been released.
void freeBlock(void* block)
{
    ++gChainGeneration;
    (void)OGMMHeapFree(block); // always 1
}

// Rounds up: V_BLOB_REFS references need 0 records, one more needs 1, V_BLOB_REFS +
// V_CONTINUATION_REFS still need 1, and one beyond that needs 2.
int continuationsNeeded(int count)
{
    return count > V_BLOB_REFS
               ? (count - V_BLOB_REFS + V_CONTINUATION_REFS - 1) / V_CONTINUATION_REFS
               : 0;
}

// The continuation record last reached in a blob: reading or adding a
// blob's references in order then costs one step each, not a walk from the
// chain's start (a dithered area gives blobs of tens of thousands). A few
// blobs keep a place each, by their address: a pass reading a junction's
// references asks each reference's far junction between two reads, and
// one place for all sent every read back to the chain's start.
struct ChainPlace {
    // A place counts only if blob, chain head and generation all agree; otherwise the reader walks
    // from the chain's start, so a stale or overwritten place costs time but not correctness.
    const V_record* blob = nullptr;
    const V_continuation* head = nullptr;
    uint64_t generation = 0;
    // Position of `record` in the chain, 0 being the first continuation record, not a reference
    // number.
    int index = 0;
    V_continuation* record = nullptr;
};
// 6 bits give 64 places; the same number sets the shift in chainPlaceOf, so table and hash stay
// matched.
constexpr int kChainPlaceBits = 6;
std::array<ChainPlace, size_t(1) << kChainPlaceBits> gChainPlaces;

// Takes the top 6 bits of the multiplied address (a shift by 58), which gives an index from 0 to
// 63. Two blobs may share a place; the later one overwrites it, and the `blob` field tells the
// reader whose it is.
ChainPlace& chainPlaceOf(const V_record* blob)
{
    const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(blob)) * 0x9E3779B97F4A7C15u;
    return gChainPlaces[size_t(h >> (64 - kChainPlaceBits))];
}

// Storage of reference i of a blob, or null beyond its continuation chain.
V_record** blobSlot(V_record* blob, int i)
{
    // The limit here is the allocated chain, not linkCount: V_Add_topo_ref relies on getting the
    // slot just past the last counted reference.
    if (i < 0)
        return nullptr;
    if (i < V_BLOB_REFS)
        return &blob->blob.links[i];
    // Which continuation record holds the reference: i = V_BLOB_REFS gives record 0, i =
    // V_BLOB_REFS + V_CONTINUATION_REFS gives record 1.
    const int k = (i - V_BLOB_REFS) / V_CONTINUATION_REFS;
    V_continuation* c = blob->blob.continuation;
    int at = 0;
    ChainPlace& place = chainPlaceOf(blob);
    // The chain is linked forwards only, so a place beyond record k is of no use and the walk
    // restarts at the head.
    if (c && place.blob == blob && place.head == c && place.generation == gChainGeneration &&
        place.index <= k) {
        c = place.record;
        at = place.index;
    }
    while (c && at < k) {
        c = c->next;
        ++at;
    }
    if (!c)
        return nullptr;
    // Stored only once the record was found, so a place does not hold a null record.
    place = {blob, blob->blob.continuation, gChainGeneration, k, c};
    return &c->refs[(i - V_BLOB_REFS) % V_CONTINUATION_REFS];
}

// Walks a blob's slots in order, one step each: slot `index` lives at
// `slot`. Reading past the last continuation record leaves `slot` null.
struct SlotCursor {
    // Holds raw pointers into the chain, so the chain must already be long enough when the cursor
    // is made and must not lose the records it has yet to visit.
    V_record** slot;
    V_continuation* cont = nullptr;
    int index = 0;

    // `cont` already names the first continuation record while the index is still inside the
    // blob's own slots; advance depends on that when it crosses over.
    explicit SlotCursor(V_record* blob) : slot(&blob->blob.links[0]), cont(blob->blob.continuation)
    {}
    // At slot `start`, reached a continuation record at a time.
    SlotCursor(V_record* blob, int start) : SlotCursor(blob)
    {
        if (start < V_BLOB_REFS) {
            index = start;
            slot += start;
            return;
        }
        // Steps over whole records; a chain that is too short ends with `cont` and `slot` null.
        for (int k = (start - V_BLOB_REFS) / V_CONTINUATION_REFS; k > 0 && cont; --k)
            cont = cont->next;
        index = start;
        slot = cont ? &cont->refs[(start - V_BLOB_REFS) % V_CONTINUATION_REFS] : nullptr;
    }
    void advance()
    {
        ++index;
        if (index < V_BLOB_REFS) {
            slot = slot + 1;
            return;
        }
        // At index V_BLOB_REFS the offset is 0 but `cont` is already the first record, so the
        // chain is stepped only at later multiples, first at V_BLOB_REFS + V_CONTINUATION_REFS.
        const int at = (index - V_BLOB_REFS) % V_CONTINUATION_REFS;
        if (at == 0 && index > V_BLOB_REFS)
            cont = cont ? cont->next : nullptr;
        slot = cont ? &cont->refs[at] : nullptr;
    }
};

// The list head that holds `record` when it has no predecessor.
V_record** headOf(V_record* record)
{
    // Meant for a record without a predecessor. The type picks the list, so the record must still
    // carry the type it was linked under. An object without a predecessor is taken to be the first
    // one.
    const int type = V_Get_type(record);
    if (type == V_OBJECT)
        return &gAnchor.next;
    // A pass usually unlinks from the object it is reading or filling, so these two are tried
    // before the search through the whole chain. The anchor is passed over because its lists are
    // not part of the database.
    V_record* candidates[] = {gCursor.object, gCurrentObject};
    for (V_record* object : candidates)
        if (object && object != &gAnchor && object->object.lists[type] == record)
            return &object->object.lists[type];
    for (V_record* object = gAnchor.next; object; object = object->next)
        if (object->object.lists[type] == record)
            return &object->object.lists[type];
    return nullptr;
}

// Steps the cursor back so that the next V_Iterate_next delivers the record's successor. It reads
// record->prev, so it has to run before the record is unlinked.
void moveCursorOff(V_record* record)
{
    if (gCursor.typeIndex == 15 || V_Get_type(record) == V_OBJECT) {
        if (gCursor.object == record)
            gCursor.object = record->prev ? record->prev : &gAnchor;
        return;
    }
    if (gCursor.element != record)
        return;
    // With A then B in the second object's list and A going, the element becomes null and the
    // object steps back to the first one; the next call enters the second object again and finds B
    // at its list head.
    gCursor.element = record->prev;
    if (!gCursor.element)
        gCursor.object = gCursor.object->prev ? gCursor.object->prev : &gAnchor;
}

// Takes the record out of its list; `head` is the list head that holds it
// when it has no predecessor (null: nothing to update).
void unlinkFrom(V_record* record, V_record** head)
{
    if (record->prev)
        record->prev->next = record->next;
    else if (head)
        *head = record->next;
    if (record->next)
        record->next->prev = record->prev;
    // Cleared so that the record no longer leads into the list it left; a caller that still needs
    // the successor has to read it beforehand.
    record->prev = nullptr;
    record->next = nullptr;
}

void unlinkOnly(V_record* record)
{
    unlinkFrom(record, record->prev ? nullptr : headOf(record));
}

// Moves the iteration cursor off the record and unlinks it. The head is
// found first: moving off the first record of a list steps the cursor to
// the previous object, and headOf would then search every object for it,
// which made converting a whole page quadratic in its objects.
void detach(V_record* record)
{
    V_record** head = record->prev ? nullptr : headOf(record);
    moveCursorOff(record);
    unlinkFrom(record, head);
}

// Puts a ready-linked chain in front of the list; a single record is passed as both ends. The
// links between `first` and `last` are taken as they stand.
void linkAtHead(V_record** head, V_record* first, V_record* last)
{
    first->prev = nullptr;
    last->next = *head;
    if (*head)
        (*head)->prev = last;
    *head = first;
}

// Objects go on the anchor's chain and need no current object; for other types a missing one is an
// internal error.
V_record** listHeadFor(int type)
{
    if (type == V_OBJECT)
        return &gAnchor.next;
    if (!gCurrentObject)
        Err_Rtn("Error: no current object", V_INTERNAL_ERROR);
    return &gCurrentObject->object.lists[type];
}

// The type sits in the top four bits; the lower twelve, with the work flags, survive. The record
// stays in its old list, so callers must move it as well.
void setType(V_record* record, int type)
{
    record->typeWord = static_cast<uint16_t>((record->typeWord & 0x0FFF) | (type << 12));
}

// With mask 0x0012 a search from 0 gives 1, a search from 2 gives 4 and a search from 5 gives -1.
int lowestBitFrom(uint16_t mask, int from)
{
    for (int t = from; t < 16; ++t)
        if ((mask >> t) & 1)
            return t;
    return -1;
}

// Gives both link layouts one form: an extended link has a single owner field, a plain one an
// array filled from the front. Several loops stop at the first null, so gaps must not be left in
// the array.
V_record** ownerSlots(V_record* link, int* count)
{
    if (V_Is_extended(link)) {
        *count = 1;
        return &link->ext.owner;
    }
    *count = V_MAX_OWNERS;
    return link->link.owners;
}

// A curve counts among a junction's links but has its own body without owner slots, so code that
// touches owners or coordinates has to leave it out.
bool isLinkBody(const V_record* r)
{
    return V_Type_in_mask(r, V_MASK_NODE_LINKS) && V_Get_type(r) != V_CURVE;
}

// Every owner slot of `link` that names `owner` is cleared, later owners
// moving down.
void dropOwnerSlots(V_record* link, const V_record* owner)
{
    if (!link || !isLinkBody(link))
        return;
    int count;
    // Compacts in place: slots A, P, B with P dropped become A, B, null. Repeated entries of the
    // owner all go.
    V_record** slots = ownerSlots(link, &count);
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (slots[i] && slots[i] != owner)
            slots[kept++] = slots[i];
    for (int i = kept; i < count; ++i)
        slots[i] = nullptr;
}

void setStartJunction(V_record* r, V_record* j)
{
    r->link.startJunction = j; // same place in every body that has one
}
void setEndJunction(V_record* r, V_record* j)
{
    r->link.endJunction = j;
}

// Both ends are tested separately because a closed link can name the same junction at its start
// and its end.
void replaceJunction(V_record* r, const V_record* gone, V_record* keep)
{
    if (r->link.startJunction == gone)
        r->link.startJunction = keep;
    if (r->link.endJunction == gone)
        r->link.endJunction = keep;
}

} // namespace

// --- Module state -----------------------------------------------------------

void V_Set_current_database(V_record* firstObject)
{
    // Neither the cursor nor the current object is changed here; both may still refer to the
    // previous chain until they are set again.
    gAnchor.next = firstObject;
    // Gives the anchor the type of an object, since a static record starts with a zero type word.
    gAnchor.typeWord = static_cast<uint16_t>(V_OBJECT << 12);
}

V_record* V_Get_current_database()
{
    return gAnchor.next;
}

void V_Set_current_object(V_record* object)
{
    gCurrentObject = object;
}

V_record* V_Get_current_object()
{
    return gCurrentObject;
}

V_record* V_Get_anchor()
{
    return &gAnchor;
}

V_record* V_Get_iteration_object()
{
    // Hides the anchor, so callers get null before the first step and after the iteration has
    // ended.
    return gCursor.object == &gAnchor ? nullptr : gCursor.object;
}

// There is one cursor, so beginning an iteration drops the one in progress; nested iterations are
// not possible. A zero mask leaves the cursor inactive and V_Iterate_next then returns null at
// once.
void V_Iterate_begin(uint16_t mask, int skipMarked)
{
    gCursor.active = false;
    if (mask == 0)
        return;
    gCursor.mask = mask;
    gCursor.skipMarked = skipMarked != 0;
    gCursor.object = &gAnchor;
    gCursor.element = nullptr;
    // Bit 15 is masked off so that the objects come last: mask 0x8005 delivers type 0, then type
    // 2, then the objects.
    const int first = lowestBitFrom(static_cast<uint16_t>(mask & 0x7FFF), 0);
    gCursor.typeIndex = first < 0 ? 15 : first;
    gCursor.active = true;
}

V_record* V_Iterate_next()
{
    if (!gCursor.active)
        return nullptr;
    for (;;) {
        // Object mode is the final stage: running off the chain ends the iteration and puts the
        // cursor back on the anchor.
        if (gCursor.typeIndex == 15) {
            gCursor.object = gCursor.object->next;
            if (!gCursor.object) {
                gCursor.object = &gAnchor;
                gCursor.active = false;
            }
            return gCursor.object == &gAnchor ? nullptr : gCursor.object;
        }
        if (gCursor.element) {
            // The successor is read now, not when the record was handed out, so changes made to
            // the list in between are seen.
            gCursor.element = gCursor.element->next;
        } else {
            gCursor.object = gCursor.object->next;
            if (!gCursor.object) {
                // Out of objects for this type: the search goes on in the full mask, bit 15
                // included, and the walk restarts at the anchor with the next type.
                const int t = lowestBitFrom(gCursor.mask, gCursor.typeIndex + 1);
                gCursor.object = &gAnchor;
                if (t < 0) {
                    gCursor.active = false;
                    return nullptr;
                }
                gCursor.typeIndex = t;
                continue;
            }
            gCursor.element = gCursor.object->object.lists[gCursor.typeIndex];
        }
        // The list was empty or has run out; with a null element the next turn moves on to the
        // following object.
        if (!gCursor.element)
            continue;
        // The element stays set, so the next turn goes to its successor in the same list.
        if (gCursor.skipMarked && (gCursor.element->typeWord & V_MARK_MASK))
            continue;
        return gCursor.element;
    }
}

// Needed when a pass stops early; it also takes the cursor off an object that may be freed before
// the next iteration begins.
void V_Iterate_end()
{
    gCursor.active = false;
    gCursor.object = &gAnchor;
    gCursor.element = nullptr;
}

// --- Creation and freeing ---------------------------------------------------

V_record* V_Create_record(int type)
{
    // The record comes back zeroed and in no list; the caller fills it and then calls
    // V_Link_record.
    V_record* r = allocZeroed<V_record>("V_Create_record() - out of memory");
    if (r)
        r->typeWord = static_cast<uint16_t>((type & 15) << 12);
    return r;
}

V_record* V_Create_object()
{
    // Unlike other records, an object is linked at once, in front of the existing ones. It does
    // not become the current object by itself.
    V_record* r = V_Create_record(V_OBJECT);
    if (r)
        linkAtHead(&gAnchor.next, r, r);
    return r;
}

V_listlink* V_Create_listlink()
{
    // V_Free_record does not release list links, neither those of a group's ring nor the one a
    // member points to.
    return allocZeroed<V_listlink>("V_Create_listlink() - out of memory");
}

V_regres* V_Create_regres()
{
    return allocZeroed<V_regres>("V_Create_regres() - out of memory");
}

namespace {

// Appends continuation records to a blob until it has `wanted`, walking
// its chain once: merging into a blob of thousands of references must not
// walk the chain once for each record it adds.
void growContinuations(V_record* blob, int wanted)
{
    // Points at the link to be filled rather than at a record, so an empty chain needs no special
    // case. If memory runs out, the records added so far stay properly linked.
    V_continuation** tail = &blob->blob.continuation;
    int have = 0;
    for (; *tail; ++have)
        tail = &(*tail)->next;
    for (; have < wanted; ++have) {
        auto* c = allocZeroed<V_continuation>("V_Expand_blob_record() - out of memory");
        if (!c)
            return;
        *tail = c;
        tail = &c->next;
    }
}

} // namespace

void V_Expand_blob_record(V_record* blob)
{
    // The chain's end found from the blob's place and the new record made
    // its place: a dithered area's blob gathers tens of thousands of
    // references one at a time, and a walk from the chain's start at every
    // expansion, and at the next reference after it, made that quadratic.
    V_continuation** tail = &blob->blob.continuation;
    int index = 0; // of the record *tail leads to
    ChainPlace& place = chainPlaceOf(blob);
    // A valid place is a record in this very chain, so the search for the end can begin behind it.
    if (*tail && place.blob == blob && place.head == *tail &&
        place.generation == gChainGeneration) {
        tail = &place.record->next;
        index = place.index + 1;
    }
    while (*tail) {
        tail = &(*tail)->next;
        ++index;
    }
    auto* c = allocZeroed<V_continuation>("V_Expand_blob_record() - out of memory");
    if (!c)
        return;
    *tail = c;
    // Written after the allocation because that advanced the generation; a place stored earlier
    // would already be stale. It still holds the right index, that of the record just added.
    place = {blob, blob->blob.continuation, gChainGeneration, index, c};
}

// Releases the record with the blocks it owns, but neither unlinks it nor clears references to it.
// V_Delete_record unlinks first; other callers have to have emptied or detached the list already.
void V_Free_record(V_record* r)
{
    if (!r)
        return;
    const int type = V_Get_type(r);
    if (type == V_BLOB) {
        // The successor is read before the block is released. Fills moved to another blob must be
        // taken off this list beforehand, as mergeBlobs does.
        for (V_fill* f = r->blob.fillList; f;) {
            V_fill* next = f->next;
            freeBlock(f);
            f = next;
        }
        for (V_continuation* c = r->blob.continuation; c;) {
            V_continuation* next = c->next;
            freeBlock(c);
            c = next;
        }
    } else if (type == V_CURVE) {
        // The tangents belong to the curve and go with it, together with their own regres blocks.
        for (V_record* tangent : {r->curve.tangent1, r->curve.tangent2}) {
            if (!tangent)
                continue;
            if (isLinkBody(tangent))
                freeBlock(V_Is_extended(tangent) ? tangent->ext.regres : tangent->link.regres);
            freeBlock(tangent);
        }
        for (V_pointblock* b = r->curve.pointChain; b;) {
            V_pointblock* next = b->next;
            freeBlock(b);
            b = next;
        }
    } else if (type <= V_JOINED_CIRCLE && type != V_POLYLINE) {
        // The two link layouts keep this pointer in different fields, so the layout has to be
        // asked before the field is read.
        freeBlock(V_Is_extended(r) ? r->ext.regres : r->link.regres);
    }
    freeBlock(r);
}

// Empties one type's list in each object without unlinking record by record. Junctions, owners and
// groups that name the freed records are not updated; the caller has to see to them.
void V_Free_type_lists(int type)
{
    for (V_record* object = gAnchor.next; object; object = object->next) {
        V_record* r = object->object.lists[type];
        object->object.lists[type] = nullptr;
        // An iteration inside this list goes on with the next object.
        if (gCursor.object == object && gCursor.typeIndex == type)
            gCursor.element = nullptr;
        while (r) {
            V_record* next = r->next;
            V_Free_record(r);
            r = next;
        }
    }
}

// --- Lists ------------------------------------------------------------------

void V_Link_record(V_record* record)
{
    linkAtHead(listHeadFor(V_Get_type(record)), record, record);
}

void V_Link_chain(V_record* first, V_record* last)
{
    // The first record's type decides the list, so the whole chain must be of that one type and
    // already linked in both directions.
    linkAtHead(listHeadFor(V_Get_type(first)), first, last);
}

void V_Unlink_record(V_record* record)
{
    // Leaves the cursor where it is. If it stands on this record, the cleared `next` makes the
    // iteration go on with the next object, passing over the rest of the list; V_Delete_record and
    // V_Change_type move the cursor first.
    unlinkOnly(record);
}

void V_Delete_record(V_record* record)
{
    // The detaching uses the type and the list neighbours, so it has to come before the release.
    detach(record);
    V_Free_record(record);
}

void V_Change_type(V_record* record, int type)
{
    // Detaching comes first because headOf finds the list by the old type. The record is relinked
    // into the current object, which therefore should be the one it came from. The body is not
    // converted, only the type.
    detach(record);
    setType(record, type);
    V_Link_record(record);
}

void V_Move_type_lists(int from, int to)
{
    for (V_record* object = gAnchor.next; object; object = object->next) {
        V_record* first = object->object.lists[from];
        if (!first)
            continue;
        // Finds the chain's end while retyping, so the whole list can be put in front of the
        // target list in one step, its order kept.
        V_record* last = first;
        for (V_record* r = first; r; r = r->next) {
            setType(r, to);
            last = r;
        }
        object->object.lists[from] = nullptr;
        linkAtHead(&object->object.lists[to], first, last);
    }
}

void V_Clear_work_flags(uint16_t mask)
{
    // With mask 0 no new iteration is begun: the flags are cleared in what remains of the
    // iteration the caller has already started.
    if (mask != 0)
        V_Iterate_begin(mask, 0);
    while (V_record* r = V_Iterate_next())
        r->typeWord &= static_cast<uint16_t>(~0x03FF);
    V_Iterate_end();
}

// --- Topological references -------------------------------------------------

int V_Topo_ref_count(const V_record* junction)
{
    // A node counts two references even when a slot is empty, so readers have to allow for null.
    return V_Get_type(junction) == V_NODE ? 2 : junction->blob.linkCount;
}

V_record* V_Get_topo_ref(const V_record* junction, int i)
{
    switch (V_Get_type(junction)) {
    case V_BLOB: {
        // blobSlot would also give slots beyond the count while the chain reaches that far; this
        // test hides them.
        if (i < 0 || i >= junction->blob.linkCount)
            return nullptr;
        V_record** slot = blobSlot(const_cast<V_record*>(junction), i);
        return slot ? *slot : nullptr;
    }
    case V_NODE:
        return i == 0 ? junction->node.firstLink : i == 1 ? junction->node.secondLink : nullptr;
    default: Err_Rtn("Error: V_Get_topo_ref(): default case", V_INTERNAL_ERROR);
    }
}

// Writes into an existing slot and leaves linkCount alone. For a blob the slot may lie past the
// count, as it does when V_Add_topo_ref stores a new reference.
void V_Set_topo_ref(V_record* junction, int i, V_record* link)
{
    switch (V_Get_type(junction)) {
    case V_BLOB: {
        V_record** slot = blobSlot(junction, i);
        if (!slot)
            Err_Rtn("Error: V_Set_topo_ref(): position too high in blob", V_INTERNAL_ERROR);
        *slot = link;
        return;
    }
    case V_NODE:
        if (i == 0)
            junction->node.firstLink = link;
        else if (i == 1)
            junction->node.secondLink = link;
        else
            Err_Rtn("Error: V_Set_topo_ref(): position too high in node", V_INTERNAL_ERROR);
        return;
    default: Err_Rtn("Error: V_Set_topo_ref(): default case", V_INTERNAL_ERROR);
    }
}

int V_Add_topo_ref(V_record* blob, V_record* link)
{
    if (V_Get_type(blob) != V_BLOB) {
        Err_Rtn("Error: V_Add_topo_ref(): not a blob record", V_INTERNAL_ERROR);
    }
    const int n = blob->blob.linkCount;
    // A new record is due exactly when the present slots are full: at n = V_BLOB_REFS, then
    // V_CONTINUATION_REFS later, and so on. This relies on the chain being no longer than the
    // count needs, which compactReferences restores after removals.
    if (n >= V_BLOB_REFS && (n - V_BLOB_REFS) % V_CONTINUATION_REFS == 0)
        V_Expand_blob_record(blob);
    // Stored before the count rises: if the expansion failed there is no slot, and the error is
    // raised with the old count still in force.
    V_Set_topo_ref(blob, n, link);
    blob->blob.linkCount = n + 1;
    return 1;
}

namespace {

// Drops every reference of the blob that `gone` names, the rest keeping
// their order, and frees the continuation records no longer needed.
//
// One pass over the slots, the reading and the writing place each stepping
// through the continuation chain in order: finding slot i afresh from the
// chain's start would make the pass quadratic in the blob's references, and
// a dithered area gives blobs of thousands.
template <typename Gone>
void compactReferences(V_record* blob, Gone&& gone)
{
    // Both places start together and writing does not overtake reading, so references are moved
    // within the same slots: A, L, B, L without L becomes A, B and a count of 2.
    SlotCursor read(blob), write(blob);
    const int n = blob->blob.linkCount;
    for (int i = 0; i < n; ++i, read.advance()) {
        V_record* r = *read.slot;
        if (!gone(r)) {
            *write.slot = r;
            write.advance();
        }
    }
    const int kept = write.index;
    // Goes on from the write place to the old count, so no slot that stays allocated keeps a
    // dropped reference.
    for (; write.index < n; write.advance())
        *write.slot = nullptr;
    blob->blob.linkCount = kept;
    const int needed = continuationsNeeded(kept);
    // Stops at the link behind the last record still needed; what hangs there is freed and the
    // link is then cut. With no records needed this is the blob's own `continuation` field.
    V_continuation** keepTail = &blob->blob.continuation;
    for (int k = 0; k < needed && *keepTail; ++k)
        keepTail = &(*keepTail)->next;
    for (V_continuation* c = *keepTail; c;) {
        V_continuation* next = c->next;
        freeBlock(c);
        c = next;
    }
    *keepTail = nullptr;
}

} // namespace

void V_Remove_topo_references(V_record* blob, V_record* link)
{
    if (V_Get_type(blob) != V_BLOB)
        Err_Rtn("Error: V_Remove_topo_references(): not a blob", V_INTERNAL_ERROR);
    // Removes repeated entries too, so a link with both ends at this blob goes completely.
    compactReferences(blob, [link](const V_record* r) { return r == link; });
}

void V_Remove_topo_reference_set(V_record* blob, const V_record* const* sortedLinks, int count)
{
    if (V_Get_type(blob) != V_BLOB)
        Err_Rtn("Error: V_Remove_topo_references(): not a blob", V_INTERNAL_ERROR);
    compactReferences(blob, [sortedLinks, count](const V_record* r) {
        // The array must be sorted ascending by address in the order of std::less; otherwise the
        // search misses links and their references stay.
        return std::binary_search(sortedLinks, sortedLinks + count, r, std::less<>());
    });
}

// The number of references does not change, so a null replacement leaves an empty slot. With `all`
// zero only the first match is changed, which matters for a link named twice at the junction.
void V_Replace_topo_references(V_record* junction, V_record* old, V_record* replacement, int all)
{
    switch (V_Get_type(junction)) {
    case V_BLOB:
        for (SlotCursor at(junction); at.index < junction->blob.linkCount; at.advance()) {
            if (*at.slot == old) {
                *at.slot = replacement;
                if (!all)
                    return;
            }
        }
        return;
    case V_NODE:
        if (junction->node.firstLink == old) {
            junction->node.firstLink = replacement;
            if (!all)
                return;
        }
        if (junction->node.secondLink == old)
            junction->node.secondLink = replacement;
        return;
    default: Err_Rtn("Error: V_Replace_topo_references(): default case", V_INTERNAL_ERROR);
    }
}

// --- Junctions --------------------------------------------------------------

void V_Node_to_blob(V_record* node)
{
    // Node and blob bodies share storage, so links and centre are copied out before the body is
    // cleared.
    V_record* first = node->node.firstLink;
    V_record* second = node->node.secondLink;
    // Has to precede the type change, as in V_Change_type. The record keeps its address, so links
    // naming this junction remain right.
    detach(node);
    setType(node, V_BLOB);
    V_Link_record(node);
    const int32_t x = node->node.centreX;
    const int32_t y = node->node.centreY;
    node->blob = V_blob_body{};
    // The body is rewritten without allocating or freeing, so the generation is advanced by hand
    // to invalidate a place remembered for this address.
    ++gChainGeneration;
    node->blob.centreX = x;
    node->blob.centreY = y;
    // Both slots are taken over even if null, and the count becomes 2; readers of the references
    // skip the empty ones.
    node->blob.links[0] = first;
    node->blob.links[1] = second;
    node->blob.linkCount = 2;
}

namespace {

// V_Merge_blobs; `visitKept` also renames through keep's own references
// (their owners may name `gone` without `gone` naming them).
void mergeBlobs(V_record* keep, V_record* gone, bool visitKept)
{
    // Converting first gives both sides a count and a continuation chain, which the copying below
    // works on.
    if (V_Get_type(keep) == V_NODE)
        V_Node_to_blob(keep);
    if (V_Get_type(gone) == V_NODE)
        V_Node_to_blob(gone);
    const int keptCount = keep->blob.linkCount;
    const int total = keptCount + gone->blob.linkCount;
    // All continuation records first, so that a failure leaves both intact.
    growContinuations(keep, continuationsNeeded(total));
    keep->blob.chainCount = static_cast<int16_t>(keep->blob.chainCount + gone->blob.chainCount);
    // Made after the chain has grown, since a cursor keeps the record pointer it found. The copy
    // lets the renaming below start again at the first appended reference.
    const SlotCursor appended(keep, keptCount);
    SlotCursor to = appended;
    for (SlotCursor from(gone); from.index < gone->blob.linkCount; from.advance(), to.advance())
        *to.slot = *from.slot;
    keep->blob.linkCount = total;
    // By now the count covers both sets, so this runs over the appended references, or over the
    // whole blob when `visitKept` is set.
    for (SlotCursor at = visitKept ? SlotCursor(keep) : appended; at.index < total; at.advance()) {
        V_record* r = *at.slot;
        if (!r)
            continue;
        const int type = V_Get_type(r);
        if (type == V_CROSSOVER || !V_Type_in_mask(r, V_MASK_BLOB_LINKS))
            continue;
        replaceJunction(r, gone, keep);
        if (type == V_CURVE) {
            // A curve's tangents are not among the references being visited, so their junction is
            // renamed through the curve.
            for (V_record* tangent : {r->curve.tangent1, r->curve.tangent2})
                if (tangent && tangent->link.endJunction == gone)
                    tangent->link.endJunction = keep;
            continue;
        }
        int count;
        V_record** owners = ownerSlots(r, &count);
        // Owners name junctions too but need not be referenced by the blob, so they are reached
        // through their pieces. The loop relies on owner slots being filled from the front.
        for (int k = 0; k < count && owners[k]; ++k)
            replaceJunction(owners[k], gone, keep);
    }
    if (gone->width > keep->width)
        keep->width = gone->width;
    // Plain midpoint of the two centres, regardless of size, summed in 64 bits against overflow:
    // 10 and 13 give 11.
    keep->blob.centreX =
        static_cast<int32_t>((static_cast<int64_t>(keep->blob.centreX) + gone->blob.centreX) / 2);
    keep->blob.centreY =
        static_cast<int32_t>((static_cast<int64_t>(keep->blob.centreY) + gone->blob.centreY) / 2);
    // Clamped rather than wrapped: 20000 + 15000 is stored as 32767.
    const int weight = keep->weight + gone->weight;
    keep->weight = static_cast<uint16_t>(weight > 32767 ? 32767 : weight);

    V_fill* kept = keep->blob.fillList;
    V_fill* added = gone->blob.fillList;
    // The fills pass to `keep`; without this V_Free_record would release them along with `gone`.
    gone->blob.fillList = nullptr;
    if (kept && added) {
        // Each list is judged by its first fill. If one is outline and the other is not, the other
        // is rewritten so that the joined list is of one sort.
        const auto outline = [](const V_fill* f) { return f->kind == 512 || f->kind == 768; };
        V_fill* rewrite = nullptr;
        if (outline(kept) && !outline(added))
            rewrite = added;
        else if (!outline(kept) && outline(added))
            rewrite = kept;
        // Kind 1280 becomes 768 and other kinds become 512, both of which the test above counts as
        // outline.
        for (V_fill* f = rewrite; f; f = f->next)
            f->kind = static_cast<int16_t>(f->kind == 1280 ? 768 : 512);
        V_fill* last = kept;
        while (last->next)
            last = last->next;
        last->next = added;
    } else if (!kept) {
        keep->blob.fillList = added;
    }
    // The references were copied, so freeing `gone` with its continuation records loses none of
    // them.
    detach(gone);
    V_Free_record(gone);
}

} // namespace

void V_Merge_blobs(V_record* keep, V_record* gone)
{
    // `gone` is freed and its pointer must not be used afterwards; `keep` stays at its address,
    // even if it was a node before.
    mergeBlobs(keep, gone, true);
}

void V_Merge_blobs_unjoined(V_record* keep, V_record* gone)
{
    // Saves reading the references `keep` already had, which pays when small blobs are merged into
    // a big one. The caller must know that no record reached only through those references still
    // names `gone`.
    mergeBlobs(keep, gone, false);
}

// Shrinks a link to a point: its end junction is merged into its start junction and the link is
// freed. Owners that began or ended with this link are first shortened to their next piece. The
// two junctions must be different records, since the end one is released.
void V_Join_at_node(V_record* link)
{
    int32_t lsx, lsy, lex, ley;
    V_Get_ends(link, &lsx, &lsy, &lex, &ley);
    int ownerCount;
    V_record** slots = ownerSlots(link, &ownerCount);
    V_record* owners[V_MAX_OWNERS] = {};
    bool freed[V_MAX_OWNERS] = {};
    // A local copy, because dropping an owner below shifts the link's own slots while the loop is
    // running.
    for (int k = 0; k < ownerCount; ++k)
        owners[k] = slots[k];

    for (int k = 0; k < ownerCount; ++k) {
        V_record* p = owners[k];
        if (!p)
            break;
        int32_t psx, psy, pex, pey;
        V_Get_ends(p, &psx, &psy, &pex, &pey);
        bool coincides = false;
        bool startCoincided;
        V_record* s;
        // Finds which end of p lies on the link; `s` becomes the junction at the link's other end,
        // where p's next piece has to start. An owner that touches neither end needs no change.
        if (psx == lsx && psy == lsy) {
            coincides = pex == lex && pey == ley;
            startCoincided = true;
            s = coincides ? link->link.startJunction : link->link.endJunction;
        } else if (psx == lex && psy == ley) {
            // Laid over the link alone the other way round, p coincides
            // with it too: kept, it would name the end junction freed below.
            coincides = pex == lsx && pey == lsy;
            startCoincided = true;
            s = link->link.startJunction;
        } else if (pex == lsx && pey == lsy) {
            startCoincided = false;
            s = link->link.endJunction;
        } else if (pex == lex && pey == ley) {
            startCoincided = false;
            s = link->link.startJunction;
        } else {
            continue;
        }
        if (coincides) {
            // p stands for the link alone and goes with it. Every link at
            // either junction forgets it before it is freed, so nothing met
            // later can name freed memory.
            for (V_record* j : {link->link.startJunction, link->link.endJunction})
                for (int i = 0; j && i < V_Topo_ref_count(j); ++i)
                    dropOwnerSlots(V_Get_topo_ref(j, i), p);
            dropOwnerSlots(link, p);
            for (int later = k + 1; later < ownerCount; ++later)
                if (owners[later] == p)
                    owners[later] = nullptr;
            detach(p);
            V_Free_record(p);
            freed[k] = true;
            continue;
        }
        for (int i = 0; i < V_Topo_ref_count(s); ++i) {
            V_record* r = V_Get_topo_ref(s, i);
            if (!r || r == link || !isLinkBody(r))
                continue;
            // The neighbour must belong to p as well. A closed piece is passed over because it
            // does not tell which of its ends lies at s.
            if (r->link.startJunction == r->link.endJunction || !V_Line_has_owner(r, p))
                continue;
            int32_t rsx, rsy, rex, rey;
            V_Get_ends(r, &rsx, &rsy, &rex, &rey);
            const bool rStartAtS = r->link.startJunction == s;
            if (startCoincided) {
                setStartJunction(p, s);
                // Takes the neighbour's coordinates at s: for a link (0,0)-(1,1), a neighbour
                // (1,1)-(9,9) and p (0,0)-(9,9), p now starts at (1,1).
                V_Set_start(p, rStartAtS ? rsx : rex, rStartAtS ? rsy : rey);
            } else {
                setEndJunction(p, s);
                V_Set_end(p, rStartAtS ? rsx : rex, rStartAtS ? rsy : rey);
            }
        }
    }

    V_record* start = link->link.startJunction;
    V_record* end = link->link.endJunction;
    // An owner whose next piece at the kept junction does not name it (its
    // owner slots were full) still names the end junction, which the merge
    // below frees: it names the kept one, as every record at the merged
    // blob does.
    for (int k = 0; k < ownerCount; ++k)
        if (owners[k] && !freed[k])
            replaceJunction(owners[k], end, start);
    // V_Remove_topo_references accepts blobs only, so nodes are converted before the link is taken
    // out.
    if (V_Get_type(start) == V_NODE)
        V_Node_to_blob(start);
    if (V_Get_type(end) == V_NODE)
        V_Node_to_blob(end);
    // The link has to leave both junctions before the merge; otherwise the merged blob would keep
    // references to a link that is about to be freed.
    V_Remove_topo_references(start, link);
    V_Remove_topo_references(end, link);
    // The link's weight times its width goes into the kept junction: 200 * 100 + 50 gives 20050.
    // It is computed in 64 bits and clamped to 32767 before the merge adds the other junction's
    // weight.
    const int64_t weight = static_cast<int64_t>(link->weight) * link->width + start->weight;
    start->weight = static_cast<uint16_t>(weight > 32767 ? 32767 : weight);
    V_Merge_blobs(start, end);
    detach(link);
    V_Free_record(link);
}

// --- Questions and small rewrites -------------------------------------------

V_record* V_Start_junction(const V_record* r)
{
    return r->link.startJunction;
}

V_record* V_End_junction(const V_record* r)
{
    return r->link.endJunction;
}

// Callers get 32-bit coordinates whichever layout the link has. Curves and other bodies without
// these fields must not be passed.
void V_Get_ends(const V_record* r, int32_t* startX, int32_t* startY, int32_t* endX, int32_t* endY)
{
    if (V_Is_extended(r)) {
        *startX = r->ext.startX;
        *startY = r->ext.startY;
        *endX = r->ext.endX;
        *endY = r->ext.endY;
    } else {
        *startX = r->link.startX;
        *startY = r->link.startY;
        *endX = r->link.endX;
        *endY = r->link.endY;
    }
}

int V_Link_has_junction(const V_record* a, const V_record* b)
{
    const V_record* as = a->link.startJunction;
    const V_record* ae = a->link.endJunction;
    const V_record* bs = b->link.startJunction;
    const V_record* be = b->link.endJunction;
    // Pointers are compared without a null test, so both links should have their junctions set:
    // two missing ones would count as shared.
    return as == bs || as == be || ae == bs || ae == be ? 1 : 0;
}

int V_Line_has_owner(const V_record* line, const V_record* owner)
{
    if (V_Is_extended(line))
        return line->ext.owner == owner ? 1 : 0;
    for (const V_record* o : line->link.owners)
        if (o && o == owner)
            return 1;
    return 0;
}

int V_Line_owned_twice(const V_record* joined, const V_record* junction)
{
    // The question is about a point inside the joined line, so a junction at one of its ends gives
    // 0, as does an extended line.
    if (V_Is_extended(joined) || junction == joined->link.startJunction ||
        junction == joined->link.endJunction)
        return 0;
    int named = 0;
    for (int i = 0; i < V_Topo_ref_count(junction); ++i) {
        const V_record* r = V_Get_topo_ref(junction, i);
        if (!r || !isLinkBody(r) || V_Is_extended(r))
            continue;
        for (const V_record* o : r->link.owners)
            if (o == joined)
                ++named;
    }
    // Two pieces of the joined line meeting here name it twice, which shows that it runs through
    // the junction; one naming alone is not enough.
    return named >= 2 ? 1 : 0;
}

void V_Remove_owner(V_record* line, const V_record* owner)
{
    if (V_Is_extended(line)) {
        if (line->ext.owner == owner)
            line->ext.owner = nullptr;
        return;
    }
    V_record** owners = line->link.owners;
    for (int i = 0; i < V_MAX_OWNERS; ++i) {
        if (owners[i] != owner)
            continue;
        // Moves the later owners down so that no gap is left, then stops: a second entry of the
        // same owner would stay.
        for (int k = i; k + 1 < V_MAX_OWNERS; ++k)
            owners[k] = owners[k + 1];
        owners[V_MAX_OWNERS - 1] = nullptr;
        break;
    }
    // Once the last owner is gone the mark is cleared, so iterations that skip marked records
    // deliver the line again. A polyline owner keeps the mark, except on a V_LINESTYLE record,
    // where that field is not asked.
    if (!owners[0] && (V_Get_type(line) == V_LINESTYLE || !line->link.polylineOwner))
        line->typeWord &= static_cast<uint16_t>(~V_MARK_MASK);
}

// Gives the line a fixed direction relative to a reference line through a and b, swapping its ends
// if p lies on the wrong side. For an arc the side of its centre decides instead of a fixed side.
void V_Orient_line(V_record* line, int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx,
                   int32_t by)
{
    // Sign of a cross product, worked out in 64 bits. With a = (0,0) and b = (10,0), p = (5,-3)
    // gives 30 and true, p = (5,3) gives -30 and false; a point on the line gives 0, also false.
    const auto side = [&](int64_t x, int64_t y) {
        return (x - ax) * (static_cast<int64_t>(by) - ay) -
                   (y - ay) * (static_cast<int64_t>(bx) - ax) >
               0;
    };
    const bool s = side(px, py);
    if (V_Get_type(line) == V_ARC) {
        const int32_t cx = V_Is_extended(line) ? line->ext.centreX : line->link.centreX;
        const int32_t cy = V_Is_extended(line) ? line->ext.centreY : line->link.centreY;
        // An arc stays as it is when p and its centre lie on the same side.
        if (s == side(cx, cy))
            return;
    } else if (s) {
        return;
    }
    int32_t sx, sy, ex, ey;
    V_Get_ends(line, &sx, &sy, &ex, &ey);
    // Junctions and coordinates must be swapped together, or each end would name the junction at
    // the other.
    V_record* j = line->link.startJunction;
    line->link.startJunction = line->link.endJunction;
    line->link.endJunction = j;
    V_Set_start(line, ex, ey);
    V_Set_end(line, sx, sy);
}

int32_t V_Get_chain_entry(const V_record* curve, int32_t i, int forward)
{
    // Counting from the far end: with 5 points, i = 0 reads entry 4 and i = 4 reads entry 0.
    if (!forward)
        i = curve->curve.pointCount - i - 1;
    const V_pointblock* b = curve->curve.pointChain;
    for (int32_t k = i / V_POINT_BLOCK_ENTRIES; b && k > 0; --k)
        b = b->next;
    // A negative i does not enter the walk above, so it is caught here. The chain's blocks are the
    // upper limit, not pointCount, so callers have to keep i below the count.
    if (!b || i < 0)
        Err_Rtn("Error: V_Get_chain_entry(): position beyond the chain", V_INTERNAL_ERROR);
    return b->entries[i % V_POINT_BLOCK_ENTRIES];
}

namespace {
// The list is a ring, so n wraps round. With members a, b, c, forward 0 is a and forward 3 is a
// again; backward 0 is c, hence the one extra step in that direction.
const V_listlink* memberLink(const V_record* group, int32_t n, int forward)
{
    const V_listlink* l = group->group.ring;
    if (!l)
        return nullptr;
    if (forward) {
        for (int32_t k = 0; k < n; ++k)
            l = l->next;
    } else {
        for (int32_t k = 0; k <= n; ++k)
            l = l->prev;
    }
    return l;
}
} // namespace

V_record* V_Get_member(const V_record* group, int32_t n, int forward)
{
    const V_listlink* l = memberLink(group, n, forward);
    // Null for a group without members.
    return l ? l->member : nullptr;
}

int V_Get_member_flag(const V_record* group, int32_t n, int forward)
{
    const V_record* member = V_Get_member(group, n, forward);
    if (!member || !isLinkBody(member))
        return 0;
    // The flag is read from the list link the member itself points to, not from the ring link just
    // walked; a member without one gives 0.
    const V_listlink* own = V_Is_extended(member) ? member->ext.listLink : member->link.listLink;
    return own ? own->flags & 1 : 0;
}

// Reduces the record types to three classes: 1 for straight forms, flat arcs among them, 6 for
// arcs and circles, 9 for the rest listed. Blobs, nodes and objects are not lines and raise an
// error.
int V_Get_basic_line_type(const V_record* record)
{
    switch (V_Get_type(record)) {
    case V_LINE:
    case V_FLAT_ARC:
    case V_JOINED_LINE:
    case V_JOINED_STRAIGHT_RUN: return 1;
    case V_ARC:
    case V_CIRCLE:
    case V_JOINED_ARC:
    case V_JOINED_CIRCLE: return 6;
    case V_CURVE:
    case V_POLYLINE:
    case V_CROSSOVER:
    case V_CONNECTOR: return 9;
    default: Err_Rtn("Error: V_Get_basic_line_type(): default case", V_INTERNAL_ERROR);
    }
}

// Changes the coordinates only; the start junction has to be set separately. A plain link stores
// 16 bits, so a value outside 0 to 65535 would wrap, 65536 becoming 0, while an extended link
// takes the full value.
void V_Set_start(V_record* r, int32_t x, int32_t y)
{
    if (V_Is_extended(r)) {
        r->ext.startX = x;
        r->ext.startY = y;
    } else {
        r->link.startX = static_cast<uint16_t>(x);
        r->link.startY = static_cast<uint16_t>(y);
    }
}

void V_Set_end(V_record* r, int32_t x, int32_t y)
{
    if (V_Is_extended(r)) {
        r->ext.endX = x;
        r->ext.endY = y;
    } else {
        r->link.endX = static_cast<uint16_t>(x);
        r->link.endY = static_cast<uint16_t>(y);
    }
}
