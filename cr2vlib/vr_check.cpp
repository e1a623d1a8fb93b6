// Vector-database consistency checker; see vr_check.h.
#include "cr2vlib/vr_check.h"

#include "cr2vlib/vr_error.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_set>
#include <utility>

namespace {

constexpr uint16_t kBlobRefs = 0x65FE;
// Differs from kBlobRefs in the bit 0x2000 alone, so a blob may refer to one type of record that a
// node may not.
constexpr uint16_t kNodeRefs = 0x45FE;
constexpr uint16_t kOwners = 0x05A0;
constexpr uint16_t kPolylineMembers = 0x4032;
constexpr uint16_t kLineStyleMembers = 0x0232;
constexpr uint32_t kCompactLimit = 0xFFFF;
// Equal to 0xFFFF * 1024, so an extended record has 1024 times the coordinate range of a compact
// one.
constexpr uint32_t kExtendedLimit = 0x3FFFC00;

// Arms the checker: while its record is null, DBG_vr_check_database answers 1 without looking at
// the database.
VrCheckErrorSlot gSlot{};
// Shared result of the checks: set to 1 before a group of checks and cleared by say, so a group
// has passed when it is still 1 afterwards.
int gFlag = 1;
// Level of the running check, kept here because the callbacks given to forEach take no such
// argument; checkLinkEnds compares it with 214.
int16_t gLevel = 0;

// Gives the low 32 bits of an address in the type that %lx expects. It serves the messages only;
// on a 64-bit platform two records may print alike, so records are compared by pointer.
unsigned long low(const void* p)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu);
}

// Prints one line and clears gFlag, so reporting a fault is also what makes the check fail. Text
// beyond 255 characters is cut off. The arguments are not converted to suit the format: pointers
// have to go through low and other values need the exact type named.
void say(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fputs(buffer, stdout);
    std::fputc('\n', stdout);
    gFlag = 0;
}

bool ofMask(const V_record* r, uint16_t mask)
{
    return V_Type_in_mask(r, mask);
}

// Reference i of a blob, or null beyond its continuation chain.
V_record* const* blobSlot(const V_record* blob, int i)
{
    // The first V_BLOB_REFS references lie in the blob itself and the rest in its chain,
    // V_CONTINUATION_REFS to a record. The index must not be negative, as it would pass this test
    // and read before the array.
    if (i < V_BLOB_REFS)
        return &blob->blob.links[i];
    const V_continuation* c = blob->blob.continuation;
    // Counts the whole records to skip: index V_BLOB_REFS gives 0 and stays in the first record,
    // and V_BLOB_REFS + V_CONTINUATION_REFS gives 1 and lands at position 0 of the second.
    for (int k = (i - V_BLOB_REFS) / V_CONTINUATION_REFS; c && k > 0; --k)
        c = c->next;
    return c ? &c->refs[(i - V_BLOB_REFS) % V_CONTINUATION_REFS] : nullptr;
}

int refCount(const V_record* j)
{
    // A node has two reference fields and no count; whatever else comes here is read as a blob, so
    // callers must pass one of the two.
    return V_Get_type(j) == V_NODE ? 2 : j->blob.linkCount;
}

// How often `link` is among the junction's references (those it has).
int occurrences(const V_record* j, const V_record* link)
{
    int k = 0;
    for (int i = 0; i < refCount(j); ++i) {
        V_record* const* slot = V_Get_type(j) == V_NODE
                                    ? (i == 0 ? &j->node.firstLink : &j->node.secondLink)
                                    : blobSlot(j, i);
        // A position beyond the chain counts as no match; checkBlobReferences is the one to report
        // the short chain.
        if (slot && *slot == link)
            ++k;
    }
    return k;
}

void checkRecord(const V_record* r);

void checkCoordinate(const V_record* r, int32_t value, const char* what)
{
    // The cast lets one comparison catch both ends of the range: -1 becomes 0xFFFFFFFF, which is
    // above the limit.
    if (static_cast<uint32_t>(value) > kExtendedLimit)
        say("DBG: record 0x%lx has invalid %s 0x%lx", low(r), what,
            static_cast<unsigned long>(static_cast<uint32_t>(value)));
}

// Checks the values held in one record, and its owners, but not whether junctions and links agree.
// It runs for records met in the lists and again for those reached by reference, so one bad record
// can be reported several times. The record must not be null.
void checkRecord(const V_record* r)
{
    const int type = V_Get_type(r);
    const bool extended = V_Is_extended(r);
    // These four types leave before a width, owner or coordinate is read.
    if (type == V_CROSSOVER || type == V_CONNECTOR || type == V_OBJECT || type == V_LINESTYLE)
        return;
    if (type == V_BLOB || type == V_NODE) {
        const uint32_t limit = extended ? kExtendedLimit : kCompactLimit;
        if (r->width < 10)
            say("DBG: record 0x%lx has invalid width 0x%lx", low(r),
                static_cast<unsigned long>(r->width));
        // Nodes are read through the blob member as well, so the two layouts must keep the centre
        // in the same place. As in checkCoordinate, the cast makes a negative centre fail.
        if (static_cast<uint32_t>(r->blob.centreX) > limit)
            say("DBG: record 0x%lx has invalid center x 0x%lx", low(r),
                static_cast<unsigned long>(static_cast<uint32_t>(r->blob.centreX)));
        if (static_cast<uint32_t>(r->blob.centreY) > limit)
            say("DBG: record 0x%lx has invalid center y 0x%lx", low(r),
                static_cast<unsigned long>(static_cast<uint32_t>(r->blob.centreY)));
        return;
    }
    if (type == V_LINE || type == V_FLAT_ARC || type == V_ARC || type == V_CIRCLE) {
        // An extended record has a single owner field, treated here as an array of one so that the
        // loop serves both layouts.
        V_record* const* owners = extended ? &r->ext.owner : r->link.owners;
        const int count = extended ? 1 : V_MAX_OWNERS;
        // Owners must fill the array from the front: {A, B, null} passes, while {A, null, B} is
        // reported when B is reached after the gap.
        bool gap = false;
        for (int i = 0; i < count; ++i) {
            const V_record* o = owners[i];
            if (!o) {
                gap = true;
                continue;
            }
            if (gap)
                say("DBG: line 0x%lx has NULL owner", low(r));
            // The type is tested before the owner is checked in turn, so a reference of the wrong
            // type is reported and not followed.
            if (!ofMask(o, kOwners))
                say("DBG: line 0x%lx has owner 0x%lx of wrong type", low(r), low(o));
            else
                checkRecord(o);
        }
    }
    if (type != V_CURVE && type != V_POLYLINE) {
        const V_regres* regres = extended ? r->ext.regres : r->link.regres;
        // No regres data is valid; a negative count turns into a large unsigned one and is
        // reported.
        if (regres && static_cast<uint32_t>(regres->count) > 0xFFFF)
            say("DBG: record 0x%lx has invalid regres data", low(r));
    }
    if (r->width < 10)
        say("DBG: record 0x%lx has invalid width 0x%lx", low(r),
            static_cast<unsigned long>(r->width));
    // Start and end are range-checked for extended records only. Curves and polylines hold them in
    // layouts of their own; the other types get them from V_Get_ends.
    if (extended) {
        int32_t sx, sy, ex, ey;
        if (type == V_CURVE || type == V_POLYLINE) {
            if (type == V_CURVE) {
                sx = r->curve.extended.startX;
                sy = r->curve.extended.startY;
                ex = r->curve.extended.endX;
                ey = r->curve.extended.endY;
            } else {
                sx = r->group.extended.startX;
                sy = r->group.extended.startY;
                ex = r->group.extended.endX;
                ey = r->group.extended.endY;
            }
        } else {
            V_Get_ends(r, &sx, &sy, &ex, &ey);
        }
        checkCoordinate(r, sx, "start x");
        checkCoordinate(r, sy, "start y");
        checkCoordinate(r, ex, "end x");
        checkCoordinate(r, ey, "end y");
    }
}

// Checks the chains that all later passes walk, and stops at the first fault because following a
// damaged chain further would mean little. It answers through its return value, not through gFlag.
bool listLinks()
{
    const V_record* previousObject = nullptr;
    // Kept across all objects and types. A record heading the same type's list in two objects has
    // a null prev in both, so the tests of prev and type pass and only this set notices it.
    std::unordered_set<const V_record*> listed;
    for (const V_record* object = V_Get_current_database(); object; object = object->next) {
        // The previous object starts as null, so the current database must be the head of its
        // chain: a first object with a prev is reported.
        if (object->prev != previousObject) {
            say("DBG: object 0x%lx does not point to previous object 0x%lx", low(object),
                low(previousObject));
            return false;
        }
        for (int type = 0; type < V_TYPE_LISTS; ++type) {
            const V_record* previous = nullptr;
            for (const V_record* r = object->object.lists[type]; r; r = r->next) {
                if (r->prev != previous) {
                    say("DBG: element 0x%lx does not point to previous element 0x%lx", low(r),
                        low(previous));
                    return false;
                }
                // A record in a list of another type, or in two lists, is
                // freed twice with its handle.
                if (V_Get_type(r) != type) {
                    say("DBG: element 0x%lx of type %d is in the list of type %d", low(r),
                        V_Get_type(r), type);
                    return false;
                }
                if (!listed.insert(r).second) {
                    say("DBG: element 0x%lx is listed twice", low(r));
                    return false;
                }
                previous = r;
            }
        }
        previousObject = object;
    }
    return true;
}

// Calls visit(record) for every record of the types in the mask, in the
// order of the database iteration, marked records included.
template <typename Visit>
void forEach(uint16_t mask, Visit&& visit)
{
    // The type is the outer loop: the lists of one type are visited in all objects before the next
    // type begins. Nothing here guards against a broken chain, so listLinks must have succeeded
    // first.
    for (int type = 0; type < V_TYPE_LISTS; ++type) {
        if (!((mask >> type) & 1))
            continue;
        for (V_record* object = V_Get_current_database(); object; object = object->next)
            for (V_record* r = object->object.lists[type]; r; r = r->next)
                visit(r, type);
    }
}

// Checks the references from both sides of linkCount: each one below it must exist and have an
// allowed type, and neither the next position nor the chain may hold anything more.
void checkBlobReferences(const V_record* blob)
{
    const int n = blob->blob.linkCount;
    for (int i = 0; i < n; ++i) {
        V_record* const* slot = blobSlot(blob, i);
        if (!slot) {
            // The chain ended before linkCount was reached, so the later positions are missing too
            // and the tests for surplus do not apply.
            say("DBG: blob 0x%lx has insufficient continue records", low(blob));
            return;
        }
        const V_record* link = *slot;
        if (!link)
            say("DBG: junction 0x%lx points to null link #%d", low(blob), i);
        else if (!ofMask(link, kBlobRefs))
            say("DBG: junction 0x%lx points to link 0x%lx #%d of wrong type", low(blob), low(link),
                i);
        else
            checkRecord(link);
    }
    // Rounds up: one reference beyond the blob's own array needs 1 record, V_CONTINUATION_REFS
    // need 1, and one more than that needs 2.
    const int needed =
        n > V_BLOB_REFS ? (n - V_BLOB_REFS + V_CONTINUATION_REFS - 1) / V_CONTINUATION_REFS : 0;
    // Looks at the first unused position, if its array has one. When the references exactly fill
    // the blob or the last continuation record there is none, and only the chain length is tested
    // below.
    if (n < V_BLOB_REFS) {
        if (blob->blob.links[n])
            say("DBG: blob 0x%lx has too many links 0x%lx", low(blob), low(blob->blob.links[n]));
    } else if (n > V_BLOB_REFS && (n - V_BLOB_REFS) % V_CONTINUATION_REFS != 0) {
        V_record* const* slot = blobSlot(blob, n);
        if (slot && *slot)
            say("DBG: blob 0x%lx has too many links 0x%lx", low(blob), low(*slot));
    }
    const V_continuation* c = blob->blob.continuation;
    // Steps over the records that are needed; one left after that is surplus, even if it is empty.
    for (int k = 0; c && k < needed; ++k)
        c = c->next;
    if (c)
        say("DBG: blob 0x%lx has too many continue records 0x%lx", low(blob), low(c));
}

// Both references of a node are required, unlike a blob's, whose number varies.
void checkNodeReferences(const V_record* node)
{
    const V_record* links[2] = {node->node.firstLink, node->node.secondLink};
    for (int i = 0; i < 2; ++i) {
        if (!links[i])
            say("DBG: junction 0x%lx points to null link #%d", low(node), i);
        else if (!ofMask(links[i], kNodeRefs))
            say("DBG: junction 0x%lx points to link 0x%lx #%d of wrong type", low(node),
                low(links[i]), i);
        else
            checkRecord(links[i]);
    }
}

bool junctionChains()
{
    // Starts afresh so that the answer covers the two junction passes alone.
    gFlag = 1;
    forEach(1u << V_BLOB, [](V_record* r, int) {
        if (V_Get_type(r) != V_BLOB)
            say("DBG: record 0x%lx in blob chain has wrong type", low(r));
        checkRecord(r);
        if (V_Get_type(r) == V_BLOB)
            checkBlobReferences(r);
    });
    forEach(1u << V_NODE, [](V_record* r, int) {
        if (V_Get_type(r) != V_NODE)
            say("DBG: record 0x%lx in node chain has wrong type", low(r));
        checkRecord(r);
        if (V_Get_type(r) == V_NODE)
            checkNodeReferences(r);
    });
    return gFlag != 0;
}

bool pointsBack(const V_record* link, const V_record* j)
{
    // Read through the link member whatever the type, so a record that junctions refer to must
    // keep its two junctions there.
    return link->link.startJunction == j || link->link.endJunction == j;
}

void blobBackReferences(const V_record* j)
{
    for (int i = 0; i < j->blob.linkCount; ++i) {
        V_record* const* slot = blobSlot(j, i);
        // A short chain or a null reference has been reported by checkBlobReferences, which must
        // pass before this is reached, so neither is reported again.
        if (!slot)
            return;
        const V_record* p = *slot;
        if (!p)
            continue;
        // Counted anew at each position, so a fault in a record listed twice is printed twice. A
        // crossover has to be listed exactly 2 times. For other records the way back is tested on
        // an odd count: 1 or 3 is tested, 2 is passed over.
        const int k = occurrences(j, p);
        if (V_Get_type(p) == V_CROSSOVER) {
            if (k != 2)
                say("DBG: junction 0x%lx points to crossover 0x%lx an invalid nr of times", low(j),
                    low(p));
            if (p->crossover.blob != j)
                say("DBG: crossover 0x%lx does not point back to junction 0x%lx", low(p), low(j));
        } else if (k % 2 == 1 && !pointsBack(p, j)) {
            say("DBG: link 0x%lx does not point back to junction 0x%lx", low(p), low(j));
        }
    }
}

void nodeBackReferences(const V_record* n)
{
    const V_record* a = n->node.firstLink;
    const V_record* b = n->node.secondLink;
    // Null references are left to checkNodeReferences. The same link in both fields is passed
    // over, just as blobBackReferences does with a count of 2.
    if (!a || !b || a == b)
        return;
    for (const V_record* link : {a, b})
        if (!pointsBack(link, n))
            say("DBG: link 0x%lx does not point back to junction 0x%lx", low(link), low(n));
}

bool isJunction(const V_record* r)
{
    return V_Get_type(r) == V_BLOB || V_Get_type(r) == V_NODE;
}

// Looks from the link to its junctions, the opposite direction to blobBackReferences and
// nodeBackReferences: both ends must be junctions, and for five of the types those junctions must
// list the link the right number of times.
void checkLinkEnds(const V_record* r)
{
    const V_record* start = r->link.startJunction;
    const V_record* end = r->link.endJunction;
    // These keep the counting below away from null ends and records that are not junctions, as
    // occurrences can read only blobs and nodes.
    bool startValid = false;
    bool endValid = false;
    if (!start) {
        say("DBG: link 0x%lx points to null start junction", low(r));
    } else if (!isJunction(start)) {
        say("DBG: link 0x%lx points to start junction 0x%lx of wrong type", low(r), low(start));
    } else {
        checkRecord(start);
        startValid = true;
    }
    if (!end) {
        say("DBG: link 0x%lx points to null end junction", low(r));
    } else if (!isJunction(end)) {
        say("DBG: link 0x%lx points to end junction 0x%lx of wrong type", low(r), low(end));
    } else {
        checkRecord(end);
        endValid = true;
    }
    const int type = V_Get_type(r);
    if (type != V_LINE && type != V_FLAT_ARC && type != V_ARC && type != V_CURVE &&
        type != V_CIRCLE)
        return;
    // A link that starts and ends at one junction must be listed there twice, once for each end.
    // Two null ends are also equal, hence the test of startValid.
    if (start == end && startValid) {
        // A count of 1 is too few at any level. A count of 3 is reported up to level 214 and
        // accepted above it.
        const int k = occurrences(start, r);
        if (k < 2)
            say("DBG: junction 0x%lx does not point to link 0x%lx enough times", low(start),
                low(r));
        else if (gLevel <= 214 && k > 2)
            say("DBG: junction 0x%lx points to link 0x%lx too many times", low(start), low(r));
        return;
    }
    for (const auto& [j, valid] : {std::pair{start, startValid}, std::pair{end, endValid}}) {
        if (!valid)
            continue;
        // With two different junctions each must list the link once; a second entry is reported up
        // to level 214 only.
        const int k = occurrences(j, r);
        if (k < 1)
            say("DBG: junction 0x%lx does not point back to link 0x%lx", low(j), low(r));
        else if (gLevel <= 214 && k > 1)
            say("DBG: junction 0x%lx points to link 0x%lx too many times", low(j), low(r));
    }
}

// Checks one end of a crossover's intvec: the node there must refer to both the crossover's link
// on that side and the intvec. The last argument, 0 or 1, picks the wording.
void checkIntvecNode(const V_record* intvec, const V_record* node, const V_record* link, int which)
{
    // Messages that share an array must take the same arguments, since say receives whichever one
    // is picked.
    const char* const nullText[] = {"DBG: intvec 0x%lx points to null node1",
                                    "DBG: intvec 0x%lx points to null node2"};
    const char* const typeText[] = {"DBG: intvec 0x%lx points to node1 0x%lx of wrong type",
                                    "DBG: intvec 0x%lx points to node2 0x%lx of wrong type"};
    const char* const linkText[] = {"DBG: node1 0x%lx does not point to link1 0x%lx",
                                    "DBG: node2 0x%lx does not point to link2 0x%lx"};
    const char* const intvecText[] = {"DBG: node1 0x%lx does not point to intvec 0x%lx",
                                      "DBG: node2 0x%lx does not point to intvec 0x%lx"};
    if (!node) {
        say(nullText[which], low(intvec));
        return;
    }
    if (V_Get_type(node) != V_NODE) {
        say(typeText[which], low(intvec), low(node));
        return;
    }
    checkRecord(node);
    // checkCrossover has already reported the null link, and there is nothing to look for in the
    // node.
    if (!link)
        return;
    // A tangent of a curve stands for its curve.
    const V_record* l = link->link.startJunction && V_Get_type(link->link.startJunction) == V_CURVE
                            ? link->link.startJunction
                            : link;
    const bool hasLink = node->node.firstLink == l || node->node.secondLink == l;
    const bool hasIntvec = node->node.firstLink == intvec || node->node.secondLink == intvec;
    if (!hasLink)
        say(linkText[which], low(node), low(l));
    if (!hasIntvec)
        say(intvecText[which], low(node), low(intvec));
    // Asked only when both references are in place; otherwise the messages above already describe
    // the node.
    if (hasLink && hasIntvec)
        nodeBackReferences(node);
}

void checkCrossover(const V_record* x)
{
    const V_record* link1 = x->crossover.link1;
    const V_record* link2 = x->crossover.link2;
    const V_record* intvec = x->crossover.intvec;
    const V_record* blob = x->crossover.blob;
    const auto lineOrJoined = [](const V_record* r) {
        return V_Get_type(r) == V_LINE || V_Get_type(r) == V_JOINED_LINE;
    };
    if (!link1)
        say("DBG: crossover 0x%lx points to null link1", low(x));
    else if (!lineOrJoined(link1))
        say("DBG: crossover 0x%lx points to link1 0x%lx of wrong type", low(x), low(link1));
    else
        checkRecord(link1);
    if (!link2)
        say("DBG: crossover 0x%lx points to null link2", low(x));
    else if (!lineOrJoined(link2))
        say("DBG: crossover 0x%lx points to link2 0x%lx of wrong type", low(x), low(link2));
    else
        checkRecord(link2);
    if (!intvec)
        say("DBG: crossover 0x%lx points to null intvec", low(x));
    else if (V_Get_type(intvec) != V_LINE)
        say("DBG: crossover 0x%lx points to intvec 0x%lx of wrong type", low(x), low(intvec));
    else
        checkRecord(intvec);
    if (!blob) {
        say("DBG: crossover 0x%lx points to null blob", low(x));
    } else if (V_Get_type(blob) != V_BLOB) {
        say("DBG: crossover 0x%lx points to blob 0x%lx of wrong type", low(x), low(blob));
    } else {
        checkRecord(blob);
        // A blob that does not list the crossover at all has to be reported here, because
        // blobBackReferences goes through the blob's own list and would never meet it. It does the
        // rest: listed twice, and pointing back.
        if (occurrences(blob, x) == 0)
            say("DBG: blob 0x%lx does not point back to crossover 0x%lx", low(blob), low(x));
        else
            blobBackReferences(blob);
    }
    // The sides are paired in order: the intvec's start node goes with link1 and its end node with
    // link2.
    if (intvec) {
        checkIntvecNode(intvec, intvec->link.startJunction, link1, 0);
        checkIntvecNode(intvec, intvec->link.endJunction, link2, 1);
    }
}

void checkTangent(const V_record* curve, const V_record* tangent, const V_record* junction,
                  int which)
{
    const char* const nullText[] = {"DBG: curve 0x%lx points to null line1",
                                    "DBG: curve 0x%lx points to null line2"};
    const char* const typeText[] = {"DBG: curve 0x%lx points to line1 0x%lx of wrong type",
                                    "DBG: curve 0x%lx points to line2 0x%lx of wrong type"};
    const char* const backText[] = {"DBG: curve line1 0x%lx does not point back to curve 0x%lx",
                                    "DBG: curve line2 0x%lx does not point back to curve 0x%lx"};
    const char* const sameText[] = {
        "DBG: curve 0x%lx and line1 0x%lx do not point to same junction",
        "DBG: curve 0x%lx and line2 0x%lx do not point to same junction"};
    if (!tangent) {
        say(nullText[which], low(curve));
        return;
    }
    if (V_Get_type(tangent) != V_LINE) {
        say(typeText[which], low(curve), low(tangent));
        return;
    }
    // A tangent holds its curve in the place of a start junction, which is how checkIntvecNode
    // gets from a tangent to the curve. Its other end must be the curve's own junction on that
    // side.
    if (tangent->link.startJunction != curve)
        say(backText[which], low(tangent), low(curve));
    if (junction == tangent->link.endJunction)
        checkRecord(tangent);
    else
        say(sameText[which], low(curve), low(tangent));
}

// Walks the ring of a polyline or line style once. It must close on its first listlink after
// exactly memberCount steps, and each member must name the group as its owner.
void checkRing(const V_record* group, bool polyline)
{
    const char* name = polyline ? "polyline" : "linestyle";
    const uint16_t mask = polyline ? kPolylineMembers : kLineStyleMembers;
    const V_listlink* first = group->group.ring;
    const V_listlink* l = first;
    int32_t steps = 0;
    for (;;) {
        // Also catches a group without a ring, so an empty group is reported.
        if (!l) {
            say("DBG: %s 0x%lx has null listlink", name, low(group));
            return;
        }
        const V_record* member = l->member;
        if (!member) {
            say("DBG: %s 0x%lx has listlink 0x%lx pointing to null member", name, low(group),
                low(l));
            return;
        }
        if (!ofMask(member, mask)) {
            // A wrong type or owner does not break the ring, so the walk goes on and can report
            // further members.
            say("DBG: %s 0x%lx has member 0x%lx of wrong type", name, low(group), low(member));
        } else {
            const V_record* owner = nullptr;
            if (V_Get_type(member) != V_POLYLINE) {
                // A curve keeps its group owners in the compact link's place.
                const bool ext = V_Is_extended(member) && V_Get_type(member) != V_CURVE;
                owner = polyline ? (ext ? member->ext.polylineOwner : member->link.polylineOwner)
                                 : (ext ? member->ext.lineStyleOwner : member->link.lineStyleOwner);
            }
            if (owner != group)
                say("DBG: %s 0x%lx has member 0x%lx that does not show %s as owner", name,
                    low(group), low(member), name);
        }
        const V_listlink* next = l->next;
        // Only line style rings have their backward pointers tested; those of a polyline are not
        // looked at.
        if (!polyline && next && next->prev != l) {
            say("DBG: %s 0x%lx has invalid listlink chain ", name, low(group));
            return;
        }
        ++steps;
        l = next;
        // The count bounds the walk even if the ring loops without passing its first listlink.
        // With memberCount 3, a ring of 3 stops at step 3 and passes, one of 2 closes too early,
        // and a longer one is cut off at step 4.
        if (l == first || steps > group->group.memberCount)
            break;
    }
    if (l != first || steps != group->group.memberCount)
        say("DBG: %s 0x%lx has invalid listlink chain ", name, low(group));
}

void linkChecks()
{
    // Discards the result of the earlier group, so the caller must have saved it.
    gFlag = 1;
    forEach(0x67FE, [](V_record* r, int type) {
        if (V_Get_type(r) != type)
            say("DBG: record 0x%lx in line chain #%d has wrong type", low(r), type);
    });
    // The same mask as above without 0x2000: that type has its list checked but not its ends.
    forEach(0x47FE, [](V_record* r, int) { checkLinkEnds(r); });
    forEach(1u << V_CROSSOVER, [](V_record* r, int) { checkCrossover(r); });
    forEach(1u << V_CURVE, [](V_record* r, int) {
        checkTangent(r, r->curve.tangent1, r->curve.startJunction, 0);
        checkTangent(r, r->curve.tangent2, r->curve.endJunction, 1);
    });
    forEach(1u << V_POLYLINE, [](V_record* r, int) { checkRing(r, true); });
    forEach(1u << V_LINESTYLE, [](V_record* r, int) { checkRing(r, false); });
}

} // namespace

void vrSetCheckErrorSlot(int32_t code, V_record* record)
{
    gSlot = {code, record};
}

void vrClearCheckErrorSlot()
{
    // With no record in the slot, DBG_vr_check_database passes every database unread until a
    // record is set again.
    gSlot = {};
}

VrCheckErrorSlot vrCheckErrorSlot()
{
    return gSlot;
}

V_record* DBG_Get_topo_ref(const V_record* junction, int i)
{
    const int type = V_Get_type(junction);
    // A node has positions 0 and 1; any other index gives null.
    if (type == V_NODE)
        return i == 0 ? junction->node.firstLink : i == 1 ? junction->node.secondLink : nullptr;
    if (type != V_BLOB)
        Err_Rtn("Error: DBG_Get_topo_ref(): default case", VR_CHECK_ERROR);
    if (i < 0 || i >= junction->blob.linkCount)
        return nullptr;
    V_record* const* slot = blobSlot(junction, i);
    // Null can therefore mean an index out of range, a chain that is too short or a reference that
    // is itself null.
    return slot ? *slot : nullptr;
}

// Runs the checks in order of dependence: chains first, then the junctions' references, then
// agreement between junctions and links. The first two end the run on a fault because the later
// ones follow the pointers they have tested. Returns 1 when nothing was reported.
int DBG_vr_check_database(int16_t level)
{
    if (!gSlot.record)
        return 1;
    gLevel = level;
    gFlag = 1;
    if (!listLinks())
        return 0;
    if (!junctionChains())
        return 0;
    gFlag = 1;
    forEach(1u << V_BLOB, [](V_record* r, int) {
        if (V_Get_type(r) == V_BLOB)
            blobBackReferences(r);
    });
    forEach(1u << V_NODE, [](V_record* r, int) {
        if (V_Get_type(r) == V_NODE)
            nodeBackReferences(r);
    });
    // Saved because linkChecks resets gFlag. Faults found so far do not stop the run, so both
    // groups get to print their messages.
    const int backReferences = gFlag;
    linkChecks();
    std::fflush(stdout);
    return backReferences && gFlag ? 1 : 0;
}

int DBG_vr_data_consistent(const char* sourceFile, long line, VrDatabaseHandle* handle)
{
    // A handle without objects counts as consistent; the handle itself must not be null.
    if (!handle->objects)
        return 1;
    // The checker works on the current database, so the handle's objects are made current for the
    // call, and the former database and object are put back whatever the answer.
    V_record* database = V_Get_current_database();
    V_record* object = V_Get_current_object();
    V_Set_current_database(handle->objects);
    V_Set_current_object(handle->objects);
    // Both levels are above 214, so a junction listing a link too many times is not reported
    // through this function.
    const int answer = DBG_vr_check_database(handle->junctionsDone ? 351 : 350);
    V_Set_current_database(database);
    V_Set_current_object(object);
    if (!answer)
        LogToolboxError(
            sourceFile, line, VR_LOG_WARNING, VR_CODE_LOGIC,
            "Error found in call to DBG_vr_data_consistent \nat indicated file and line", nullptr,
            0);
    return answer;
}
