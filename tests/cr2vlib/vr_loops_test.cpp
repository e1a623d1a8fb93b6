// Small loops and blob merging on hand-built databases, checked against the
// records each case must leave: which records survive, their junctions,
// owners, marks and the ink kept in the junction weights. The database is
// swept afterwards for owner slots naming records that are gone, and the
// consistency checker runs over it.

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_loops.h"
#include "tests/support/vr_consistency.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds small databases by hand, runs small-loop removal or blob merging over them, and compares
// the records left with those worked out for each case. The fixture makes one object and sets it
// as current before any record is linked, and the helpers then create records, link them in and
// wire up junctions and owners. After a pass, a snapshot of the live records answers whether a
// pointer kept by the test still names a record, so a deleted one is looked up by address and not
// read. Tests that loop over cases reuse the object and free the record lists between rounds.
struct VrLoopsTest : VrTest {
    V_record* object = nullptr;

    void SetUp() override
    {
        VrTest::SetUp();
        object = V_Create_object();
        V_Set_current_database(object);
        V_Set_current_object(object);
    }

    V_record* blob(int32_t x, int32_t y, uint16_t weight = 0)
    {
        V_record* b = V_Create_record(V_BLOB);
        b->blob.centreX = x;
        b->blob.centreY = y;
        b->weight = weight;
        b->width = 20;
        V_Link_record(b);
        return b;
    }
    V_record* node(int32_t x, int32_t y)
    {
        V_record* n = V_Create_record(V_NODE);
        n->node.centreX = x;
        n->node.centreY = y;
        n->width = 20;
        V_Link_record(n);
        return n;
    }
    // A blob keeps a growing list of references, while a node has just two slots. A third link
    // attached to a node would overwrite the second without notice, so tests give a node at most
    // two.
    static void attach(V_record* junction, V_record* link)
    {
        if (V_Get_type(junction) == V_BLOB)
            (void)V_Add_topo_ref(junction, link); // always 1
        else if (!junction->node.firstLink)
            junction->node.firstLink = link;
        else
            junction->node.secondLink = link;
    }
    // A link between two junctions, referenced by both.
    V_record* link(int type, V_record* a, V_record* b, uint16_t weight, uint16_t width,
                   std::initializer_list<int32_t> ends = {0, 0, 0, 0})
    {
        V_record* r = V_Create_record(type);
        r->link.startJunction = a;
        r->link.endJunction = b;
        // Four values are read without a check on the list's length, so a caller that passes ends
        // must give all of startX, startY, endX and endY. The casts limit them to 0 to 65535.
        const int32_t* e = ends.begin();
        r->link.startX = static_cast<uint16_t>(e[0]);
        r->link.startY = static_cast<uint16_t>(e[1]);
        r->link.endX = static_cast<uint16_t>(e[2]);
        r->link.endY = static_cast<uint16_t>(e[3]);
        r->weight = weight;
        r->width = width;
        V_Link_record(r);
        attach(a, r);
        // A link from a blob back to itself is entered twice in that blob's list, once for each
        // end. This is why one loop adds 2 to linkCount in the checks below.
        if (b != a)
            attach(b, r);
        else if (V_Get_type(a) == V_BLOB)
            attach(a, r);
        return r;
    }
    // A joined record over `pieces`, which it marks and owns.
    V_record* joined(int type, V_record* a, V_record* b, std::initializer_list<int32_t> ends,
                     std::initializer_list<V_record*> pieces)
    {
        // The new record is not attached to its junctions: their lists go on naming the pieces
        // alone, and the joined record is reached through the pieces' owner slots.
        V_record* g = V_Create_record(type);
        g->group.startJunction = a;
        g->group.endJunction = b;
        const int32_t* e = ends.begin();
        g->group.compact = {static_cast<uint16_t>(e[0]), static_cast<uint16_t>(e[1]),
                            static_cast<uint16_t>(e[2]), static_cast<uint16_t>(e[3])};
        g->width = 10;
        V_Link_record(g);
        for (V_record* p : pieces) {
            // Takes the first empty owner slot, so the order of joined() calls fixes the order of
            // owners that tests check later. The search has no upper bound, so a piece must still
            // have a free slot.
            int k = 0;
            while (p->link.owners[k])
                ++k;
            p->link.owners[k] = g;
            p->typeWord |= 0x0400;
        }
        return g;
    }

    // Collects addresses in a set, so that a test can ask about a record that may be gone without
    // touching its memory. Each begin is paired with an end once the walk is done.
    std::set<const V_record*> live()
    {
        std::set<const V_record*> out;
        V_Iterate_begin(0x7FFF, 0);
        while (V_record* r = V_Iterate_next())
            out.insert(r);
        V_Iterate_end();
        return out;
    }
    int count(int type)
    {
        int n = 0;
        for (const V_record* r : live())
            n += V_Get_type(r) == type;
        return n;
    }
    // No owner slot and no junction reference names a record that is gone,
    // and the consistency checker finds nothing.
    void expectNoDanglingPointers()
    {
        // One snapshot serves the whole sweep, and owners and references are only looked up in it.
        const auto records = live();
        for (const V_record* r : records) {
            if (V_Type_in_mask(r, 0x000E)) {
                // Looks at every slot and does not stop at the first empty one, so a stale owner
                // behind a gap is found too.
                for (const V_record* o : r->link.owners) {
                    if (o) {
                        EXPECT_TRUE(records.count(o)) << "owner slot names a freed record";
                    }
                }
            }
            if (V_Get_type(r) == V_BLOB) {
                for (int i = 0; i < r->blob.linkCount; ++i) {
                    EXPECT_TRUE(records.count(V_Get_topo_ref(r, i)));
                }
            }
        }
        expectConsistent();
    }
    // The consistency checker finds nothing; it only looks with its error
    // slot set.
    static void expectConsistent() { expectConsistentDatabase(V_Get_current_database()); }
};

TEST_F(VrLoopsTest, SingleLineLoopsUpToWeightTenGo)
{
    struct Case {
        uint16_t weight;
        bool removed;
    };
    // Weights 10 and 11 sit on either side of the limit.
    for (const Case c : {Case{1, true}, Case{10, true}, Case{11, false}, Case{40, false}}) {
        SCOPED_TRACE(c.weight);
        V_record* a = blob(50, 50, 7);
        V_record* other = blob(90, 50);
        V_record* keep = link(V_LINE, a, other, 30, 20);
        V_record* loop = link(V_LINE, a, a, c.weight, 12);
        Remove_small_loops();
        const auto records = live();
        EXPECT_EQ(records.count(loop) == 0, c.removed);
        EXPECT_TRUE(records.count(keep));
        // A removed loop leaves its ink, width times weight, in the blob: for weight 10 that is 7
        // + 12 * 10 = 127. A loop that stays leaves the 7 alone.
        EXPECT_EQ(a->weight, c.removed ? 7 + 12 * c.weight : 7);
        // The loop counts twice and the kept line once, giving 3. Removal must take out both of
        // the loop's references, leaving 1.
        EXPECT_EQ(a->blob.linkCount, c.removed ? 1 : 3);
        expectNoDanglingPointers();
        // The cases share the fixture's object, so each one clears its records for the next.
        V_Free_type_lists(V_LINE);
        V_Free_type_lists(V_BLOB);
    }
}

TEST_F(VrLoopsTest, ShortPairsBetweenTwoBlobsMergeThem)
{
    struct Case {
        const char* name;
        bool endIsNode;
        // Counted on top of the pair itself, which already gives the start blob two links: 47
        // makes 49, which still merges, and 48 makes 50, which does not.
        int extraLinksAtStart;
        uint16_t secondWeight;
        bool merged;
    };
    const Case cases[] = {
        {"pair", false, 0, 4, true},
        {"pair, start blob with 49 links", false, 47, 4, true},
        {"pair, start blob with 50 links", false, 48, 4, false},
        {"second too long", false, 0, 11, false},
        {"end is a node", true, 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V_record* a = blob(10, 10, 5);
        V_record* b = c.endIsNode ? node(14, 10) : blob(14, 10, 6);
        V_record* far = blob(100, 10);
        V_record* first = link(V_LINE, a, b, 3, 10);
        // Runs from b to a and has another type than the first, so the pair must be recognised
        // whatever its directions and its mix of lines and flat arcs.
        V_record* second = link(V_FLAT_ARC, b, a, c.secondWeight, 10);
        for (int i = 0; i < c.extraLinksAtStart; ++i)
            (void)link(V_LINE, a, far, 50, 10);
        // A node's two slots are already taken by the pair, so the onward link is made only when
        // the end is a blob.
        V_record* onward = c.endIsNode ? nullptr : link(V_LINE, b, far, 50, 10);
        Remove_small_loops();
        const auto records = live();
        EXPECT_EQ(records.count(first) == 0, c.merged);
        EXPECT_EQ(records.count(second) == 0, c.merged);
        EXPECT_EQ(records.count(b) == 0, c.merged);
        if (c.merged) {
            // The surviving blob gathers its own ink, that of both links and that of the lost
            // blob: 5 + 30 + 40 + 6 = 81.
            EXPECT_EQ(a->weight, 5 + 3 * 10 + 4 * 10 + 6);
            EXPECT_EQ(onward->link.startJunction, a);
            // Both links of the pair are gone from the list, and the onward link has moved over
            // from b, so it adds one to the extra links.
            EXPECT_EQ(a->blob.linkCount, c.extraLinksAtStart + 1);
        } else {
            EXPECT_EQ(a->weight, 5);
        }
        expectNoDanglingPointers();
        for (int type : {V_LINE, V_FLAT_ARC, V_BLOB, V_NODE})
            V_Free_type_lists(type);
    }
}

TEST_F(VrLoopsTest, JoinedRecordIdenticalToItsPieceGoes)
{
    V_record* a = blob(10, 10);
    V_record* b = blob(60, 10);
    V_record* piece = link(V_LINE, a, b, 50, 10, {10, 10, 60, 10});
    V_record* other = link(V_LINE, b, a, 50, 10, {60, 12, 10, 12});
    // Same junctions as the piece but with the ends given the other way round, which must still
    // count as identical.
    V_record* same = joined(V_JOINED_LINE, a, b, {60, 10, 10, 10}, {piece});
    // Reaches x = 90 where the piece stops at 60, so it is no duplicate and must survive.
    V_record* wider = joined(V_JOINED_LINE, a, b, {10, 10, 90, 10}, {piece, other});
    // A piece whose every owner is identical to it ends up unmarked.
    V_record* alone = link(V_LINE, a, b, 50, 10, {10, 20, 60, 20});
    V_record* s1 = joined(V_JOINED_LINE, a, b, {10, 20, 60, 20}, {alone});
    // Here both the junctions and the ends are swapped against the piece, while s1 has them in the
    // piece's own order.
    V_record* s2 = joined(V_JOINED_LINE, b, a, {60, 20, 10, 20}, {alone});
    Merge_adjacent_blobs();
    const auto records = live();
    EXPECT_FALSE(records.count(s1) || records.count(s2));
    EXPECT_EQ(alone->link.owners[0], nullptr);
    EXPECT_EQ(alone->typeWord & V_MARK_MASK, 0);
    EXPECT_FALSE(records.count(same));
    EXPECT_TRUE(records.count(wider));
    // The slots held same and then wider. Removing the first must close the gap, so wider moves
    // down to slot 0.
    EXPECT_EQ(piece->link.owners[0], wider);
    EXPECT_EQ(piece->link.owners[1], nullptr);
    expectNoDanglingPointers();
}

// A short line owned by two joined records that reach beyond it.
TEST_F(VrLoopsTest, ShortThickSharedLinesCollapseIntoOneBlob)
{
    struct Case {
        uint16_t width, weight;
        bool collapsed;
    };
    // The results fit a limit of weight at most half the width: 15 against 30 collapses, 20
    // against 30 does not, nor does 1 against 1. Zero weight collapses even at zero width.
    for (const Case c : {Case{30, 10, true}, Case{30, 15, true}, Case{30, 20, false},
                         Case{30, 0, true}, Case{0, 0, true}, Case{1, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "/" << c.weight);
        V_record* a = blob(10, 10, 2);
        V_record* b = blob(20, 10, 3);
        V_record* left = blob(0, 0);
        V_record* right = blob(40, 0);
        V_record* shortLine = link(V_LINE, a, b, c.weight, c.width, {10, 10, 20, 10});
        V_record* l1 = link(V_LINE, left, a, 20, 10, {0, 0, 10, 10});
        V_record* l2 = link(V_LINE, b, right, 20, 10, {20, 10, 40, 0});
        // Each of the two owners takes in one neighbour of the short line, so neither has the
        // short line's ends and both must outlive it.
        V_record* g1 = joined(V_JOINED_LINE, left, b, {0, 0, 20, 10}, {l1, shortLine});
        V_record* g2 = joined(V_JOINED_LINE, a, right, {10, 10, 40, 0}, {shortLine, l2});
        Merge_adjacent_blobs();
        const auto records = live();
        EXPECT_EQ(records.count(shortLine) == 0, c.collapsed);
        EXPECT_EQ(records.count(b) == 0, c.collapsed);
        EXPECT_TRUE(records.count(g1) && records.count(g2));
        if (c.collapsed) {
            EXPECT_EQ(l2->link.startJunction, a);
            // The line's ink and the far blob's weight go into a: for width 30 and weight 15 that
            // is 2 + 450 + 3 = 455.
            EXPECT_EQ(a->weight, 2 + c.width * c.weight + 3);
        }
        if (records.count(shortLine) && shortLine->width < 10)
            shortLine->width = 10; // narrower than the checker allows, by design of the case
        expectNoDanglingPointers();
        for (int type : {V_LINE, V_JOINED_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
}

// The short line's third owner has its very ends and goes; it also owns a
// line at the far blob, whose owner slots the merge of the two blobs walks.
TEST_F(VrLoopsTest, DuplicateOwnerDeletedBeforeTheBlobsMergeLeavesEveryLinkAtThem)
{
    V_record* a = blob(10, 10, 2);
    V_record* b = blob(20, 10, 3);
    V_record* left = blob(0, 0);
    V_record* right = blob(40, 0);
    V_record* shortLine = link(V_LINE, a, b, 10, 30, {10, 10, 20, 10});
    V_record* l1 = link(V_LINE, left, a, 20, 10, {0, 0, 10, 10});
    V_record* l2 = link(V_LINE, b, right, 20, 10, {20, 10, 40, 0});
    V_record* g1 = joined(V_JOINED_LINE, left, b, {0, 0, 20, 10}, {l1, shortLine});
    V_record* g2 = joined(V_JOINED_LINE, a, right, {10, 10, 40, 0}, {shortLine, l2});
    // Has the short line's ends in reverse and comes last in the owner slots, third on the short
    // line and second on l2.
    V_record* same = joined(V_JOINED_LINE, b, a, {20, 10, 10, 10}, {shortLine, l2});
    Merge_adjacent_blobs();
    const auto records = live();
    EXPECT_FALSE(records.count(same));
    EXPECT_FALSE(records.count(shortLine));
    EXPECT_FALSE(records.count(b));
    EXPECT_TRUE(records.count(g1) && records.count(g2));
    EXPECT_EQ(l2->link.startJunction, a);
    // Of the owners g2 and same only g2 may remain, although l2 is not the line that same
    // duplicates.
    EXPECT_EQ(l2->link.owners[0], g2);
    EXPECT_EQ(l2->link.owners[1], nullptr);
    expectNoDanglingPointers();
}

TEST_F(VrLoopsTest, JoinedCircleWithoutPiecesBecomesACircle)
{
    V_record* j = blob(50, 50);
    V_record* spur = blob(80, 50);
    V_record* arc1 = link(V_ARC, j, j, 40, 10, {50, 50, 50, 50});
    V_record* stem = link(V_LINE, j, spur, 30, 10, {50, 50, 80, 50});
    V_record* circle = joined(V_JOINED_CIRCLE, j, j, {50, 50, 50, 50}, {arc1});
    Merge_adjacent_blobs();
    const auto records = live();
    EXPECT_FALSE(records.count(arc1));
    EXPECT_EQ(V_Get_type(circle), V_CIRCLE);
    // Stops the test here on a wrong count, since the next lines read entries 0 to 2. The list
    // began as arc1, arc1, stem; the arc's two references go and the circle's two are appended
    // behind the stem.
    ASSERT_EQ(j->blob.linkCount, 3);
    EXPECT_EQ(V_Get_topo_ref(j, 0), stem);
    EXPECT_EQ(V_Get_topo_ref(j, 1), circle);
    EXPECT_EQ(V_Get_topo_ref(j, 2), circle);
    expectNoDanglingPointers();
}

// More owners deleted in one phase than a list of fixed room would hold:
// every line that also named one of them must let go of it.
struct ManyOwners {
    std::vector<V_record*> sharers; // lines that also name a deleted owner
    std::vector<V_record*> deleted;
};

TEST_F(VrLoopsTest, EveryDeletedOwnerLeavesEveryOwnerSlot)
{
    for (int n : {10, 249, 250, 600}) {
        SCOPED_TRACE(n);
        ManyOwners built;
        V_record* a = blob(0, 0);
        V_record* b = blob(1000, 0);
        V_record* spanning = joined(V_JOINED_LINE, a, b, {0, 0, 1000, 0}, {});
        for (int i = 0; i < n; ++i) {
            // Keeps y below 500, so with 600 rounds the last 100 repeat the coordinates of the
            // first 100.
            const int32_t y = i % 500;
            V_record* line = link(V_LINE, a, b, 200, 10, {0, y, 900, y});
            // Ends at x = 5 and not 0, so the joined record below matches the line but not the
            // sharer. The sharer therefore loses its owner only because the record was deleted on
            // the line's account.
            V_record* sharer = link(V_LINE, b, a, 200, 10, {900, y, 5, y});
            V_record* dup = joined(V_JOINED_LINE, a, b, {900, y, 0, y}, {line, sharer});
            // The joined() call above has filled slot 0, so slot 1 is free. The line thus keeps
            // one live owner after its duplicate goes.
            line->link.owners[1] = spanning;
            built.sharers.push_back(sharer);
            built.deleted.push_back(dup);
        }
        Merge_adjacent_blobs();
        const auto records = live();
        for (size_t i = 0; i < built.sharers.size(); ++i) {
            EXPECT_FALSE(records.count(built.deleted[i]));
            // The deleted record was the sharer's only owner, so the slot must be empty and the
            // mark cleared with it.
            EXPECT_EQ(built.sharers[i]->link.owners[0], nullptr);
            EXPECT_EQ(built.sharers[i]->typeWord & V_MARK_MASK, 0);
        }
        expectNoDanglingPointers();
        for (int type : {V_LINE, V_JOINED_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
}

// Owners deleted as duplicates in a random order, and lines naming them
// among live ones, some twice: each line keeps what the plain walk over
// the deleted owners in their order, taking one slot each, leaves.
TEST_F(VrLoopsTest, DroppedOwnersMatchThePlainWalkOverTheDeletedList)
{
    Merge_adjacent_blobs(); // starts the deleted-owner list afresh
    // A fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 random(11);
    V_record* a = blob(0, 0);
    V_record* b = blob(1000, 0);
    std::vector<V_record*> pool, carriers;
    for (int k = 0; k < 60; ++k) {
        V_record* carrier = link(V_LINE, a, b, 200, 10, {0, k, 900, k});
        // Has exactly its carrier's junctions and ends, so calling Remove_duplicate_owners on the
        // carrier later deletes this one record.
        pool.push_back(joined(V_JOINED_LINE, a, b, {0, k, 900, k}, {carrier}));
        carriers.push_back(carrier);
    }
    std::vector<std::vector<V_record*>> slots;
    std::vector<V_record*> holders;
    std::uniform_int_distribution<int> pick(0, 59), owners(1, V_MAX_OWNERS);
    for (int i = 0; i < 300; ++i) {
        // Starts at y = 600, clear of the carriers at 0 to 59.
        V_record* h = link(V_LINE, a, b, 200, 10, {0, 600 + i, 900, 600 + i});
        std::vector<V_record*> named(V_MAX_OWNERS, nullptr);
        // Fills slots from 0 without gaps. Picks are independent, so the same owner can turn up
        // more than once on a line.
        for (int k = 0, n = owners(random); k < n; ++k)
            named[size_t(k)] = h->link.owners[k] = pool[size_t(pick(random))];
        // The owners were written straight into the slots, so the mark that joined() would set has
        // to be set here.
        h->typeWord |= 0x0400;
        holders.push_back(h);
        slots.push_back(named);
    }
    std::vector<int> order(60);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    // Deletes 40 of the 60 and leaves 20 alive, so lines can name both kinds.
    order.resize(40);
    std::vector<const V_record*> deleted;
    for (const int k : order) {
        deleted.push_back(pool[size_t(k)]);
        // The calls follow the shuffled order, and the model below walks its own list in that same
        // order.
        Remove_duplicate_owners(carriers[size_t(k)]);
    }
    for (size_t i = 0; i < holders.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<V_record*> model = slots[i];
        bool removedAny = false;
        for (const V_record* gone : deleted) {
            if (!model[0])
                break;
            const auto at = std::find(model.begin(), model.end(), gone);
            if (at == model.end())
                continue;
            // Takes out a single match and pads the end. With A deleted, the slots A, B, A become
            // B, A, empty: the second A stays, because A is in the deleted list once.
            model.erase(at);
            model.push_back(nullptr);
            removedAny = true;
        }
        Drop_removed_owners(holders[i]);
        for (int k = 0; k < V_MAX_OWNERS; ++k)
            EXPECT_EQ(holders[i]->link.owners[k], model[size_t(k)]) << k;
        // The mark goes only when a removal has emptied slot 0. Every line started with at least
        // one owner, so an empty slot 0 always means something was removed.
        EXPECT_EQ(holders[i]->typeWord & V_MARK_MASK, removedAny && !model[0] ? 0 : 0x0400);
    }
    // A line that named a deleted owner twice still holds its address, so the slots are emptied
    // before another pass runs over these lines.
    for (V_record* h : holders)
        std::fill(std::begin(h->link.owners), std::end(h->link.owners), nullptr);
    Merge_adjacent_blobs(); // lets the list go
    for (int type : {V_LINE, V_JOINED_LINE, V_BLOB})
        V_Free_type_lists(type);
}

// The list's first allocation and its growth fail in turn: the pass
// reports and unwinds, and no owner slot names a deleted record.
TEST_F(VrLoopsTest, ListAllocationFailuresLeaveNoDanglingOwners)
{
    bool completed = false;
    int failures = 0;
    // Each round lets one more allocation succeed before the failures begin, until the pass gets
    // through. The bound of 50 only ends the loop if it never does, and the check on completed
    // then fails.
    for (long n = 1; !completed && n < 50; ++n) {
        SCOPED_TRACE(n);
        V_record* a = blob(0, 0);
        V_record* b = blob(1000, 0);
        V_record* spanning = joined(V_JOINED_LINE, a, b, {0, 0, 1000, 0}, {});
        for (int i = 0; i < 300; ++i) {
            V_record* line = link(V_LINE, a, b, 200, 10, {0, i, 900, i});
            V_record* sharer = link(V_LINE, b, a, 200, 10, {900, i, 5, i});
            (void)joined(V_JOINED_LINE, a, b, {900, i, 0, i}, {line, sharer});
            line->link.owners[1] = spanning;
        }
        // Armed after the records are built, so that the count starts with the pass's own
        // allocations.
        heapFailEveryAllocationFrom(n);
        const int status = trapped([] { Merge_adjacent_blobs(); });
        // Failures are switched off before the results are checked and the next round builds its
        // records.
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            completed = true;
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
            EXPECT_NE(logText().find("Merge_adjacent_blobs - Insufficient memory"),
                      std::string::npos);
        }
        // Runs after failed rounds as well as the finished one: a pass cut short must still have
        // cleared the owners it deleted from every slot.
        expectNoDanglingPointers();
        for (int type : {V_LINE, V_JOINED_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
    EXPECT_TRUE(completed);
    // At least two rounds must fail, one for the list's first allocation and one for its growth;
    // fewer would mean that 300 deletions never made it grow.
    EXPECT_GE(failures, 2);
}

} // namespace
