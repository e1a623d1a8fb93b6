#include "vr_fixture.h"

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

using VrRecords = VrTest;

V_record* junction(int type, int32_t x, int32_t y)
{
    V_record* j = V_Create_record(type);
    j->blob.centreX = x; // the same place for nodes
    j->blob.centreY = y;
    V_Link_record(j);
    return j;
}

void attach(V_record* j, V_record* link)
{
    if (V_Get_type(j) == V_BLOB) {
        EXPECT_EQ(V_Add_topo_ref(j, link), 1);
    } else if (!j->node.firstLink) {
        j->node.firstLink = link;
    } else {
        j->node.secondLink = link;
    }
}

V_record* link(int type, V_record* a, V_record* b, int sx, int sy, int ex, int ey, bool refs = true)
{
    V_record* r = V_Create_record(type);
    r->link.startJunction = a;
    r->link.endJunction = b;
    r->link.startX = static_cast<uint16_t>(sx);
    r->link.startY = static_cast<uint16_t>(sy);
    r->link.endX = static_cast<uint16_t>(ex);
    r->link.endY = static_cast<uint16_t>(ey);
    V_Link_record(r);
    if (refs) {
        attach(a, r);
        attach(b, r);
    }
    return r;
}

std::vector<V_record*> iterate(uint16_t mask, int skipMarked)
{
    std::vector<V_record*> out;
    V_Iterate_begin(mask, skipMarked);
    while (V_record* r = V_Iterate_next())
        out.push_back(r);
    V_Iterate_end();
    return out;
}

TEST_F(VrRecords, CreateGivesZeroedTypedRecords)
{
    for (int type = 0; type < 16; ++type) {
        V_record* r = V_Create_record(type);
        EXPECT_EQ(r->typeWord, type << 12);
        EXPECT_EQ(r->work, 0);
        EXPECT_EQ(r->prev, nullptr);
        EXPECT_EQ(r->next, nullptr);
        V_Free_record(r);
    }
    V_record* first = V_Create_object();
    V_record* second = V_Create_object();
    EXPECT_EQ(V_Get_current_database(), second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->prev, second);
    EXPECT_EQ(V_Get_anchor()->next, second);
}

// Two objects, in chain order B then A, each with a few records. Lists hold
// the records in the reverse order of linking.
struct SmallDatabase {
    V_record* a;
    V_record* b;
    V_record *a0, *a1, *a12, *aLine1, *aLine2, *b0, *bLine;
    SmallDatabase()
    {
        a = V_Create_object();
        V_Set_current_object(a);
        a0 = junction(V_BLOB, 10, 10);
        a1 = junction(V_BLOB, 20, 10);
        a12 = junction(V_NODE, 30, 10);
        aLine1 = link(V_LINE, a0, a1, 10, 10, 20, 10);
        aLine2 = link(V_LINE, a1, a12, 20, 10, 30, 10);
        b = V_Create_object();
        V_Set_current_object(b);
        b0 = junction(V_BLOB, 5, 5);
        bLine = link(V_ARC, b0, b0, 5, 5, 5, 5);
    }
};

TEST_F(VrRecords, IterationGoesTypeByTypeThroughObjectsInChainOrder)
{
    SmallDatabase db;
    EXPECT_EQ(iterate(0x1001, 0), (std::vector<V_record*>{db.b0, db.a1, db.a0, db.a12}));
    EXPECT_EQ(iterate(0x000A, 0), (std::vector<V_record*>{db.aLine2, db.aLine1, db.bLine}));
    EXPECT_EQ(iterate(0x8002, 0), (std::vector<V_record*>{db.aLine2, db.aLine1, db.b, db.a}));
    EXPECT_EQ(iterate(0x8000, 0), (std::vector<V_record*>{db.b, db.a}));
    EXPECT_TRUE(iterate(0, 0).empty());
    db.aLine2->typeWord |= 0x0800;
    EXPECT_EQ(iterate(0x0002, 1), (std::vector<V_record*>{db.aLine1}));
    EXPECT_EQ(iterate(0x0002, 0), (std::vector<V_record*>{db.aLine2, db.aLine1}));
}

TEST_F(VrRecords, DeletingTheIterationElementContinuesWithItsSuccessor)
{
    // Blob lists: B holds b0; A holds a1, a0 (a1 at the head). Deleting at
    // each position must still visit every other record once.
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        V_Set_current_database(nullptr);
        SmallDatabase db;
        const std::vector<V_record*> order = {db.b0, db.a1, db.a0};
        std::vector<V_record*> seen;
        V_Iterate_begin(0x0001, 0);
        int index = 0;
        while (V_record* r = V_Iterate_next()) {
            seen.push_back(r);
            if (index++ == position)
                V_Delete_record(r);
        }
        V_Iterate_end();
        EXPECT_EQ(seen, order);
        std::vector<V_record*> left = order;
        left.erase(left.begin() + position);
        EXPECT_EQ(iterate(0x0001, 0), left);
    }
}

TEST_F(VrRecords, FreeingTheListOfTheIterationGoesOnWithTheNextObject)
{
    SmallDatabase db;
    // Blobs: b0 in B, then a1, a0 in A. Freeing every blob while the cursor
    // is on a0 (whose predecessor goes too) leaves no blob to visit; under
    // the sanitizer a cursor left on a freed record would be caught.
    V_Iterate_begin(0x1001, 0);
    EXPECT_EQ(V_Iterate_next(), db.b0);
    EXPECT_EQ(V_Iterate_next(), db.a1);
    EXPECT_EQ(V_Iterate_next(), db.a0);
    V_Free_type_lists(V_BLOB);
    EXPECT_EQ(V_Iterate_next(), db.a12);
    EXPECT_EQ(V_Iterate_next(), nullptr);
    V_Iterate_end();
    EXPECT_EQ(db.a->object.lists[V_BLOB], nullptr);
}

TEST_F(VrRecords, ChangeTypeAndMoveTypeLists)
{
    SmallDatabase db;
    db.aLine1->typeWord |= 0x0C07;
    V_Set_current_object(db.a);
    V_Change_type(db.aLine1, V_JOINED_LINE);
    EXPECT_EQ(db.aLine1->typeWord, (V_JOINED_LINE << 12) | 0x0C07);
    EXPECT_EQ(db.a->object.lists[V_LINE], db.aLine2);
    EXPECT_EQ(db.aLine2->next, nullptr);
    EXPECT_EQ(db.a->object.lists[V_JOINED_LINE], db.aLine1);
    V_Move_type_lists(V_LINE, V_JOINED_LINE);
    EXPECT_EQ(db.a->object.lists[V_LINE], nullptr);
    EXPECT_EQ(iterate(1u << V_JOINED_LINE, 0), (std::vector<V_record*>{db.aLine2, db.aLine1}));
    EXPECT_EQ(V_Get_type(db.aLine2), V_JOINED_LINE);
}

TEST_F(VrRecords, ClearWorkFlagsClearsTheLowTenBitsKeepingMarksAndType)
{
    SmallDatabase db;
    db.aLine1->typeWord |= 0x0FFF;
    db.aLine2->typeWord |= V_EXTENDED | 0x0003;
    db.a0->typeWord |= 0x01FF;
    V_Clear_work_flags(0x0002);
    EXPECT_EQ(db.aLine1->typeWord, (V_LINE << 12) | 0x0C00);
    EXPECT_EQ(db.aLine2->typeWord, V_LINE << 12);
    EXPECT_EQ(db.a0->typeWord, 0x01FF); // not in the mask
}

TEST_F(VrRecords, BlobReferencesGrowAndShrinkContinuationRecords)
{
    V_Set_current_object(V_Create_object());
    V_record* blob = junction(V_BLOB, 0, 0);
    std::vector<V_record*> links;
    const auto continuations = [&] {
        int n = 0;
        for (V_continuation* c = blob->blob.continuation; c; c = c->next)
            ++n;
        return n;
    };
    // Hand table: references -> continuation records.
    const int expected[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,
                            1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3};
    for (int n = 1; n <= 50; ++n) {
        V_record* l = V_Create_record(V_LINE);
        links.push_back(l);
        ASSERT_EQ(V_Add_topo_ref(blob, l), 1);
        ASSERT_EQ(blob->blob.linkCount, n);
        ASSERT_EQ(continuations(), expected[n]) << n;
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(V_Get_topo_ref(blob, i), links[static_cast<size_t>(i)]);
    EXPECT_EQ(V_Get_topo_ref(blob, 50), nullptr);
    EXPECT_EQ(blob->blob.continuation->refs[0], links[11]);
    EXPECT_EQ(blob->blob.continuation->next->refs[0], links[30]);
    // Remove from the end down to 12: one continuation record stays; down
    // to 11 none; order of the rest kept.
    for (int n = 50; n > 12; --n)
        V_Remove_topo_references(blob, links[static_cast<size_t>(n - 1)]);
    EXPECT_EQ(blob->blob.linkCount, 12);
    EXPECT_EQ(continuations(), 1);
    V_Remove_topo_references(blob, links[0]);
    EXPECT_EQ(continuations(), 0);
    EXPECT_EQ(blob->blob.linkCount, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(V_Get_topo_ref(blob, i), links[static_cast<size_t>(i + 1)]);
    EXPECT_EQ(blob->blob.links[10], links[11]);
    for (V_record* l : links)
        V_Free_record(l);
}

// The blob's references read straight from its storage: the record's own
// slots, then each continuation record's, whether in use or not.
std::vector<V_record*> storedSlots(const V_record* blob)
{
    std::vector<V_record*> out(blob->blob.links, blob->blob.links + V_BLOB_REFS);
    for (const V_continuation* c = blob->blob.continuation; c; c = c->next)
        out.insert(out.end(), c->refs, c->refs + V_CONTINUATION_REFS);
    return out;
}

// The blob holds the plain list's references in order, nulls after them,
// and no continuation record more than they need.
void expectSlots(const V_record* blob, const std::vector<V_record*>& model)
{
    const int n = static_cast<int>(model.size());
    ASSERT_EQ(blob->blob.linkCount, n);
    const std::vector<V_record*> stored = storedSlots(blob);
    const size_t needed =
        n <= V_BLOB_REFS
            ? V_BLOB_REFS
            : V_BLOB_REFS + ((n - V_BLOB_REFS + V_CONTINUATION_REFS - 1) / V_CONTINUATION_REFS) *
                                V_CONTINUATION_REFS;
    ASSERT_EQ(stored.size(), needed);
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i], i < model.size() ? model[i] : nullptr) << "slot " << i;
}

// A joined record over a link of the kept blob may end at the blob that
// goes without that blob naming it (its piece there was the link being
// joined away): the merge renames it through the kept blob's links.
TEST_F(VrRecords, MergeRenamesOwnersOfTheKeptBlobsLinks)
{
    V_Set_current_object(V_Create_object());
    V_record* keep = junction(V_BLOB, 0, 0);
    V_record* gone = junction(V_BLOB, 10, 0);
    V_record* other = junction(V_BLOB, 50, 0);
    V_record* piece = link(V_LINE, other, keep, 50, 0, 0, 0);
    V_record* joined = link(V_JOINED_LINE, other, gone, 50, 0, 10, 0, false);
    piece->link.owners[0] = joined;
    V_Merge_blobs(keep, gone);
    EXPECT_EQ(joined->link.endJunction, keep);
}

// A dithered area joins tens of thousands of links at one blob: more than a
// 16-bit count holds. Read in order and out of it, rewritten, and merged
// both ways (into a small blob and a small blob into it), the blob agrees
// with a plain list and every link names the blob that kept it.
TEST_F(VrRecords, BlobOfMoreReferencesThanASixteenBitCount)
{
    V_Set_current_object(V_Create_object());
    constexpr int kRefs = 40000;
    V_record* big = junction(V_BLOB, 0, 0);
    V_record* far = junction(V_BLOB, 9, 9);
    std::vector<V_record*> model;
    for (int i = 0; i < kRefs; ++i) {
        model.push_back(link(V_LINE, big, far, 0, 0, 9, 9, false));
        ASSERT_EQ(V_Add_topo_ref(big, model.back()), 1);
    }
    expectSlots(big, model);
    // Out of order: a stride through the list, then backwards.
    for (int k = 0; k < kRefs; ++k) {
        const int i = int((int64_t(k) * 7919) % kRefs);
        ASSERT_EQ(V_Get_topo_ref(big, i), model[size_t(i)]) << i;
    }
    for (int i = kRefs - 1; i >= 0; i -= 97)
        ASSERT_EQ(V_Get_topo_ref(big, i), model[size_t(i)]) << i;
    EXPECT_EQ(V_Get_topo_ref(big, kRefs), nullptr);
    for (int i = 5; i < kRefs; i += 4001) {
        V_record* other = link(V_LINE, big, far, 0, 0, 9, 9, false);
        V_Set_topo_ref(big, i, other);
        model[size_t(i)] = other;
    }
    expectSlots(big, model);

    V_record* small = junction(V_BLOB, 3, 3);
    std::vector<V_record*> smallLinks;
    for (int i = 0; i < 3; ++i)
        smallLinks.push_back(link(V_LINE, small, far, 3, 3, 9, 9));
    V_Merge_blobs(big, small);
    model.insert(model.end(), smallLinks.begin(), smallLinks.end());
    expectSlots(big, model);
    for (V_record* l : smallLinks)
        EXPECT_EQ(l->link.startJunction, big);

    V_record* keep = junction(V_BLOB, 5, 5);
    V_record* own = link(V_LINE, keep, far, 5, 5, 9, 9);
    V_Merge_blobs(keep, big);
    model.insert(model.begin(), own);
    expectSlots(keep, model);
    EXPECT_EQ(std::count_if(model.begin(), model.end(),
                            [&](const V_record* l) { return l->link.startJunction != keep; }),
              0);
}

// Removal, replacement and merging on blobs of many references, against a
// plain list: every reference of a removed link goes (a loop names its
// link twice), the rest keep their order across the continuation records.
TEST_F(VrRecords, BlobReferenceEditsMatchAPlainList)
{
    V_Set_current_object(V_Create_object());
    struct Case {
        int refs;        // links attached, every fifth twice over (a loop)
        int removeEvery; // then every link whose number divides by it goes
        int mergedRefs;  // then a blob of this many merges in
    };
    const Case cases[] = {{1, 1, 0},   {11, 2, 0},  {12, 12, 1},  {30, 3, 19}, {31, 7, 40},
                          {50, 1, 11}, {87, 4, 30}, {200, 3, 57}, {431, 2, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refs);
        V_record* blob = junction(V_BLOB, 0, 0);
        std::vector<V_record*> links, model;
        for (int i = 0; i < c.refs; ++i) {
            links.push_back(V_Create_record(V_LINE));
            for (int k = 0; k < (i % 5 == 0 ? 2 : 1); ++k) {
                ASSERT_EQ(V_Add_topo_ref(blob, links.back()), 1);
                model.push_back(links.back());
            }
        }
        expectSlots(blob, model);
        for (int i = 0; i < c.refs; i += c.removeEvery) {
            V_Remove_topo_references(blob, links[size_t(i)]);
            std::erase(model, links[size_t(i)]);
            expectSlots(blob, model);
        }
        // A set at once, one of its links already gone.
        std::vector<const V_record*> set;
        for (size_t i = 0; i < model.size(); i += 3)
            set.push_back(model[i]);
        set.push_back(links[0]);
        for (const V_record* l : set)
            std::erase(model, l);
        std::sort(set.begin(), set.end(), std::less<>());
        V_Remove_topo_reference_set(blob, set.data(), static_cast<int>(set.size()));
        expectSlots(blob, model);
        if (model.size() > 3) {
            // The first match only, then every one.
            V_record* twice = model[1];
            V_record* other = V_Create_record(V_LINE);
            V_Replace_topo_references(blob, twice, other, 0);
            *std::find(model.begin(), model.end(), twice) = other;
            expectSlots(blob, model);
            V_record* last = model.back();
            V_Replace_topo_references(blob, last, other, 1);
            std::replace(model.begin(), model.end(), last, other);
            expectSlots(blob, model);
        }
        V_record* gone = junction(V_BLOB, 4, 4);
        for (int i = 0; i < c.mergedRefs; ++i) {
            links.push_back(V_Create_record(V_LINE));
            ASSERT_EQ(V_Add_topo_ref(gone, links.back()), 1);
            model.push_back(links.back());
        }
        V_Merge_blobs(blob, gone);
        expectSlots(blob, model);
        V_Delete_record(blob);
    }
}

// Reads and writes of many blobs' references interleaved at random (each
// blob keeps its own place in its chain, by its address: more blobs than
// places share them) give what plain lists hold, across links added and
// removed (continuation records made and freed).
TEST_F(VrRecords, InterleavedReferenceReadsOfManyBlobsMatchPlainLists)
{
    V_Set_current_object(V_Create_object());
    constexpr int kBlobs = 150;
    std::vector<V_record*> blobs;
    std::vector<std::vector<V_record*>> model(kBlobs);
    std::mt19937 random(20261217);
    for (int b = 0; b < kBlobs; ++b) {
        blobs.push_back(junction(V_BLOB, b, b));
        const int refs = b % 10 == 0 ? 400 : int(random() % 60);
        for (int i = 0; i < refs; ++i) {
            model[size_t(b)].push_back(V_Create_record(V_LINE));
            ASSERT_EQ(V_Add_topo_ref(blobs.back(), model[size_t(b)].back()), 1);
        }
    }
    std::vector<int> cursor(kBlobs, 0); // a walk in order through each blob
    for (int step = 0; step < 200000; ++step) {
        // Mostly the big blobs, as a junction of a dithered area is read.
        const int b =
            random() % 4 != 0 ? int(random() % (kBlobs / 10)) * 10 : int(random() % kBlobs);
        std::vector<V_record*>& m = model[size_t(b)];
        V_record* blob = blobs[size_t(b)];
        const unsigned what = random() % 100;
        if (m.empty() || what < 2) {
            m.push_back(V_Create_record(V_LINE));
            ASSERT_EQ(V_Add_topo_ref(blob, m.back()), 1);
        } else if (what < 3) {
            V_record* gone = m[random() % m.size()];
            V_Remove_topo_references(blob, gone);
            std::erase(m, gone);
        } else if (what < 10) {
            const int i = int(random() % m.size());
            m[size_t(i)] = V_Create_record(V_LINE);
            V_Set_topo_ref(blob, i, m[size_t(i)]);
        } else {
            const int i = what < 40 ? int(random() % (m.size() + 2)) - 1
                                    : cursor[size_t(b)]++ % int(m.size());
            ASSERT_EQ(V_Get_topo_ref(blob, i),
                      i >= 0 && size_t(i) < m.size() ? m[size_t(i)] : nullptr)
                << "blob " << b << " reference " << i << " at step " << step;
        }
    }
    for (int b = 0; b < kBlobs; ++b)
        expectSlots(blobs[size_t(b)], model[size_t(b)]);
}

TEST_F(VrRecords, ReferenceOperationsOnNodesAndWrongTypes)
{
    V_Set_current_object(V_Create_object());
    V_record* node = junction(V_NODE, 0, 0);
    V_record* x = V_Create_record(V_LINE);
    V_record* y = V_Create_record(V_LINE);
    V_Set_topo_ref(node, 0, x);
    V_Set_topo_ref(node, 1, x);
    EXPECT_EQ(V_Get_topo_ref(node, 1), x);
    EXPECT_EQ(V_Get_topo_ref(node, 2), nullptr);
    V_Replace_topo_references(node, x, y, 0);
    EXPECT_EQ(node->node.firstLink, y);
    EXPECT_EQ(node->node.secondLink, x);
    V_Replace_topo_references(node, y, x, 1);
    V_Replace_topo_references(node, x, y, 1);
    EXPECT_EQ(node->node.firstLink, y);
    EXPECT_EQ(node->node.secondLink, y);

    V_record* line = x;
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Error: V_Set_topo_ref(): position too high in node", [&] { V_Set_topo_ref(node, 2, x); }},
        {"Error: V_Get_topo_ref(): default case", [&] { (void)V_Get_topo_ref(line, 0); }},
        {"Error: V_Add_topo_ref(): not a blob record", [&] { (void)V_Add_topo_ref(node, x); }},
        {"Error: V_Remove_topo_references(): not a blob",
         [&] { V_Remove_topo_references(node, x); }},
        {"Error: V_Replace_topo_references(): default case",
         [&] { V_Replace_topo_references(line, x, y, 0); }},
        {"Error: V_Set_topo_ref(): position too high in blob",
         [&] {
             V_record* blob = junction(V_BLOB, 0, 0);
             V_Set_topo_ref(blob, 11, x);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove(scratch / VR_ERROR_LOG_NAME);
        EXPECT_EQ(trapped(c.call), VR_STATUS_FATAL);
        EXPECT_NE(logText().find(std::string(c.text) + " : Internal Error 58"), std::string::npos);
    }
    V_Free_record(x);
    V_Free_record(y);
}

TEST_F(VrRecords, BasicLineType)
{
    const int expected[16] = {0, 1, 1, 6, 9, 1, 6, 1, 6, 9, 6, 0, 0, 9, 9, 0};
    for (int type = 0; type < 16; ++type) {
        SCOPED_TRACE(type);
        V_record* r = V_Create_record(type);
        int got = -1;
        const int status = trapped([&] { got = V_Get_basic_line_type(r); });
        if (expected[type] == 0) {
            EXPECT_EQ(status, VR_STATUS_FATAL);
        } else {
            EXPECT_EQ(status, VR_STATUS_DONE);
            EXPECT_EQ(got, expected[type]);
        }
        V_Free_record(r);
    }
}

V_fill* fill(int16_t kind, V_fill* next)
{
    auto* f = static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill)));
    f->kind = kind;
    f->next = next;
    return f;
}

TEST_F(VrRecords, MergeBlobsJoinsReferencesFillsAndMeasures)
{
    V_record* object = V_Create_object();
    V_Set_current_object(object);
    V_record* keep = junction(V_BLOB, 100, 40);
    V_record* gone = junction(V_NODE, 51, 21);
    V_record* other = junction(V_BLOB, 0, 0);
    V_record* l1 = link(V_LINE, keep, other, 100, 40, 0, 0);
    V_record* l2 = link(V_LINE, other, gone, 0, 0, 51, 21);
    V_record* joined = link(V_JOINED_LINE, other, gone, 0, 0, 51, 21, false);
    l2->link.owners[0] = joined;
    keep->width = 30;
    gone->width = 45;
    keep->weight = 30000;
    gone->weight = 5000;
    keep->blob.fillList = fill(1280, fill(1024, nullptr));
    // `gone` is a node: it becomes a blob first, with no fill list; give it
    // one afterwards through a blob of its own.
    V_Node_to_blob(gone);
    EXPECT_EQ(V_Get_type(gone), V_BLOB);
    EXPECT_EQ(gone->blob.linkCount, 2);
    EXPECT_EQ(V_Get_topo_ref(gone, 0), l2);
    gone->blob.fillList = fill(512, nullptr);
    gone->blob.chainCount = 2;
    keep->blob.chainCount = 3;

    V_Merge_blobs(keep, gone);
    EXPECT_EQ(keep->blob.linkCount, 3);
    EXPECT_EQ(V_Get_topo_ref(keep, 0), l1);
    EXPECT_EQ(V_Get_topo_ref(keep, 1), l2);
    EXPECT_EQ(V_Get_topo_ref(keep, 2), nullptr); // the node's empty second reference
    EXPECT_EQ(l2->link.endJunction, keep);
    EXPECT_EQ(joined->link.endJunction, keep);
    EXPECT_EQ(keep->width, 45);
    EXPECT_EQ(keep->weight, 32767);
    EXPECT_EQ(keep->blob.centreX, 75); // (100 + 51) / 2
    EXPECT_EQ(keep->blob.centreY, 30); // (40 + 21) / 2
    EXPECT_EQ(keep->blob.chainCount, 5);
    std::vector<int> kinds;
    for (V_fill* f = keep->blob.fillList; f; f = f->next)
        kinds.push_back(f->kind);
    EXPECT_EQ(kinds, (std::vector<int>{768, 512, 512}));
    // `gone` left its list.
    EXPECT_EQ(iterate(0x0001, 0), (std::vector<V_record*>{other, keep}));
}

// Junctions A (3, 0) and B (9, 0) joined by link L; C (0, 0) with link M
// from C to A. Owners of L: P coinciding with L and Q running from A... over
// L to B (its start coincides with L's start? no: its end with L's end).
TEST_F(VrRecords, JoinAtNodeFreesCoincidingOwnersWithoutDanglingReferences)
{
    V_record* object = V_Create_object();
    V_Set_current_object(object);
    V_record* a = junction(V_BLOB, 3, 0);
    V_record* b = junction(V_BLOB, 9, 0);
    V_record* c = junction(V_BLOB, 0, 0);
    V_record* d = junction(V_BLOB, 9, 5);
    V_record* l = link(V_LINE, a, b, 3, 0, 9, 0);
    V_record* m = link(V_LINE, c, a, 0, 0, 3, 0);
    V_record* n = link(V_LINE, b, d, 9, 0, 9, 5);
    l->weight = 6;
    l->width = 20;
    a->weight = 7;
    b->weight = 8;
    // P coincides with L; M (at A) and N (at B) name it too, as a joined
    // record that was laid over several pieces would.
    V_record* p = link(V_JOINED_LINE, a, b, 3, 0, 9, 0, false);
    // Q runs from C to B: its end coincides with L's end, so its end
    // junction moves to A's side and takes M's end there.
    V_record* q = link(V_JOINED_LINE, c, b, 0, 0, 9, 0, false);
    l->link.owners[0] = p;
    l->link.owners[1] = q;
    m->link.owners[0] = q;
    m->link.owners[1] = p;
    n->link.owners[0] = p;

    V_Join_at_node(l);

    // P is gone and nothing names it.
    EXPECT_EQ(iterate(1u << V_JOINED_LINE, 0), (std::vector<V_record*>{q}));
    EXPECT_EQ(V_Line_has_owner(m, p), 0);
    EXPECT_EQ(V_Line_has_owner(n, p), 0);
    EXPECT_EQ(m->link.owners[0], q);
    EXPECT_EQ(m->link.owners[1], nullptr);
    // Q's end now lies at A (merged with B) at M's end point there.
    EXPECT_EQ(q->link.endJunction, a);
    EXPECT_EQ(q->link.endX, 3);
    EXPECT_EQ(q->link.endY, 0);
    // A took over B: L's references are gone, N now ends at A.
    EXPECT_EQ(iterate(0x0001, 0), (std::vector<V_record*>{d, c, a}));
    EXPECT_EQ(a->blob.linkCount, 2);
    EXPECT_EQ(V_Get_topo_ref(a, 0), m);
    EXPECT_EQ(V_Get_topo_ref(a, 1), n);
    EXPECT_EQ(n->link.startJunction, a);
    EXPECT_EQ(a->weight, 6 * 20 + 7 + 8);
    EXPECT_EQ(iterate(0x0002, 0), (std::vector<V_record*>{n, m}));
}

// An owner laid over the link alone coincides with it whichever way it
// runs, and goes with it; one running from B to A was kept and went on
// naming B after B was merged into A and freed.
TEST_F(VrRecords, JoinAtNodeFreesAnOwnerOverTheLinkAloneEitherWay)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        TearDown();
        SetUp();
        V_record* object = V_Create_object();
        V_Set_current_object(object);
        V_record* a = junction(V_BLOB, 3, 0);
        V_record* b = junction(V_BLOB, 9, 0);
        V_record* c = junction(V_BLOB, 0, 0);
        V_record* l = link(V_LINE, a, b, 3, 0, 9, 0);
        V_record* m = link(V_LINE, c, a, 0, 0, 3, 0);
        V_record* p = reversed ? link(V_JOINED_LINE, b, a, 9, 0, 3, 0, false)
                               : link(V_JOINED_LINE, a, b, 3, 0, 9, 0, false);
        l->link.owners[0] = p;

        V_Join_at_node(l);

        EXPECT_TRUE(iterate(1u << V_JOINED_LINE, 0).empty());
        EXPECT_EQ(iterate(0x0001, 0), (std::vector<V_record*>{c, a}));
        EXPECT_EQ(iterate(0x0002, 0), (std::vector<V_record*>{m}));
        EXPECT_EQ(m->link.endJunction, a);
    }
}

// P runs from B over L and on over M to C, but M does not name it (a
// piece's owner slots fill up): nothing at A shows where P goes on, and P
// went on naming B after B was merged into A and freed.
TEST_F(VrRecords, JoinAtNodeMovesAnOwnerItsNextPieceDoesNotName)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart);
        TearDown();
        SetUp();
        V_Set_current_object(V_Create_object());
        V_record* a = junction(V_BLOB, 3, 0);
        V_record* b = junction(V_BLOB, 9, 0);
        V_record* c = junction(V_BLOB, 0, 0);
        V_record* l = link(V_LINE, a, b, 3, 0, 9, 0);
        V_record* m = link(V_LINE, c, a, 0, 0, 3, 0);
        V_record* p = atStart ? link(V_JOINED_ARC, b, c, 9, 0, 0, 0, false)
                              : link(V_JOINED_ARC, c, b, 0, 0, 9, 0, false);
        l->link.owners[0] = p;

        V_Join_at_node(l);

        EXPECT_EQ(iterate(0x0001, 0), (std::vector<V_record*>{c, a}));
        EXPECT_EQ(iterate(1u << V_JOINED_ARC, 0), (std::vector<V_record*>{p}));
        EXPECT_EQ(atStart ? p->link.startJunction : p->link.endJunction, a);
        EXPECT_EQ(atStart ? p->link.endJunction : p->link.startJunction, c);
        EXPECT_EQ(m->link.endJunction, a);
    }
}

TEST_F(VrRecords, OwnerQuestionsAndRemoval)
{
    V_Set_current_object(V_Create_object());
    V_record* a = junction(V_BLOB, 0, 0);
    V_record* b = junction(V_BLOB, 5, 0);
    V_record* z = junction(V_BLOB, 9, 0);
    V_record* l1 = link(V_LINE, a, b, 0, 0, 5, 0);
    V_record* l2 = link(V_LINE, b, z, 5, 0, 9, 0);
    V_record* j = link(V_JOINED_LINE, a, z, 0, 0, 9, 0, false);
    V_record* k = link(V_JOINED_LINE, a, z, 0, 0, 9, 0, false);
    l1->link.owners[0] = k;
    l1->link.owners[1] = j;
    l2->link.owners[0] = j;
    EXPECT_EQ(V_Line_owned_twice(j, b), 1);
    EXPECT_EQ(V_Line_owned_twice(k, b), 0);
    EXPECT_EQ(V_Line_owned_twice(j, a), 0); // its own end
    EXPECT_EQ(V_Link_has_junction(l1, l2), 1);
    EXPECT_EQ(V_Link_has_junction(l1, V_Create_record(V_LINE)), 0);
    l1->typeWord |= 0x0400;
    V_Remove_owner(l1, k);
    EXPECT_EQ(l1->link.owners[0], j);
    EXPECT_EQ(l1->link.owners[1], nullptr);
    EXPECT_EQ(l1->typeWord & V_MARK_MASK, 0x0400);
    V_Remove_owner(l1, j);
    EXPECT_EQ(l1->typeWord & V_MARK_MASK, 0);
    l1->ext.owner = nullptr;
    l1->typeWord |= V_EXTENDED;
    l1->ext.owner = j;
    EXPECT_EQ(V_Line_has_owner(l1, j), 1);
    V_Remove_owner(l1, j);
    EXPECT_EQ(l1->ext.owner, nullptr);
}

TEST_F(VrRecords, OrientLineUsesWideProductsAtLargeCoordinates)
{
    // Extended coordinates near the top of the range: the cross product
    // 67107840 * 67107840 overflows 32 bits.
    struct Case {
        int32_t px, py, bx, by;
        bool swapped;
    };
    const int32_t top = 67107840;
    // a = (0, 0); the side is the sign of px * by - py * bx, whose 32-bit
    // wrap-around would flip the answer in the first and last cases.
    const Case cases[] = {{0, 50000, 50000, 1, true},
                          {0, top, top, 1, true},
                          {top, 0, top, 1, false},
                          {1, top, top, 1, true},
                          {60000, 0, 0, 60000, false}};
    for (const Case& c : cases) {
        V_record* r = V_Create_record(V_LINE);
        r->typeWord |= V_EXTENDED;
        V_record* j1 = V_Create_record(V_BLOB);
        V_record* j2 = V_Create_record(V_BLOB);
        r->ext.startJunction = j1;
        r->ext.endJunction = j2;
        r->ext.startX = 1;
        r->ext.startY = 2;
        r->ext.endX = top;
        r->ext.endY = top - 1;
        V_Orient_line(r, c.px, c.py, 0, 0, c.bx, c.by);
        EXPECT_EQ(r->ext.startJunction == j2, c.swapped) << c.px << "," << c.py;
        EXPECT_EQ(r->ext.startX, c.swapped ? top : 1);
        EXPECT_EQ(r->ext.endY, c.swapped ? 2 : top - 1);
        V_Free_record(j1);
        V_Free_record(j2);
        V_Free_record(r);
    }
}

TEST_F(VrRecords, ChainEntriesAndGroupMembers)
{
    V_record* curve = V_Create_record(V_CURVE);
    auto* b0 = static_cast<V_pointblock*>(OGMMHeapCalloc(1, sizeof(V_pointblock)));
    auto* b1 = static_cast<V_pointblock*>(OGMMHeapCalloc(1, sizeof(V_pointblock)));
    b0->next = b1;
    b1->prev = b0;
    for (int i = 0; i < 25; ++i)
        (i < 18 ? b0->entries[i] : b1->entries[i - 18]) = 1000 + i;
    curve->curve.pointChain = b0;
    curve->curve.pointCount = 25;
    EXPECT_EQ(V_Get_chain_entry(curve, 0, 1), 1000);
    EXPECT_EQ(V_Get_chain_entry(curve, 20, 1), 1020);
    EXPECT_EQ(V_Get_chain_entry(curve, 0, 0), 1024);
    EXPECT_EQ(V_Get_chain_entry(curve, 6, 0), 1018);
    V_Free_record(curve); // frees both point blocks

    // Ring of three members m0 -> m1 -> m2 -> m0.
    V_record* group = V_Create_record(V_POLYLINE);
    V_record* members[3];
    V_listlink* ring[3];
    for (int i = 0; i < 3; ++i) {
        members[i] = V_Create_record(V_LINE);
        ring[i] = V_Create_listlink();
        ring[i]->member = members[i];
        ring[i]->flags = i == 1 ? 1 : 0;
        members[i]->link.listLink = ring[i];
    }
    for (int i = 0; i < 3; ++i) {
        ring[i]->next = ring[(i + 1) % 3];
        ring[i]->prev = ring[(i + 2) % 3];
    }
    group->group.ring = ring[0];
    group->group.memberCount = 3;
    EXPECT_EQ(V_Get_member(group, 0, 1), members[0]);
    EXPECT_EQ(V_Get_member(group, 2, 1), members[2]);
    EXPECT_EQ(V_Get_member(group, 0, 0), members[2]);
    EXPECT_EQ(V_Get_member(group, 1, 0), members[1]);
    EXPECT_EQ(V_Get_member_flag(group, 1, 1), 1);
    EXPECT_EQ(V_Get_member_flag(group, 0, 0), 0);
}

TEST_F(VrRecords, EveryAllocationFailureEndsTheWorkWithTheMemoryStatus)
{
    // Builds a small database: two objects, a blob with 31 references (two
    // continuation records), regres blocks and list links. Each allocation
    // in turn is made to fail.
    const auto build = [] {
        V_record* object = V_Create_object();
        V_Set_current_object(object);
        V_record* blob = V_Create_record(V_BLOB);
        V_Link_record(blob);
        for (int i = 0; i < 31; ++i) {
            V_record* l = V_Create_record(V_LINE);
            l->link.regres = V_Create_regres();
            V_Link_record(l);
            (void)V_Add_topo_ref(blob, l); // always 1 for a blob
        }
        (void)V_Create_listlink(); // freed with the heap
        V_Set_current_object(V_Create_object());
    };
    const auto release = [] {
        for (V_record* object = V_Get_current_database(); object;) {
            V_record* next = object->next;
            for (int type = 0; type < V_TYPE_LISTS; ++type)
                for (V_record* r = object->object.lists[type]; r;) {
                    V_record* after = r->next;
                    V_Free_record(r);
                    r = after;
                }
            V_Free_record(object);
            object = next;
        }
        V_Set_current_database(nullptr);
        V_Set_current_object(nullptr);
    };
    int failures = 0;
    for (long n = 1;; ++n) {
        heapFailNthAllocation(n);
        const int status = vrRunTrapped(
            [&] {
                build();
                return VR_STATUS_DONE;
            },
            release);
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            release();
            break;
        }
        ASSERT_EQ(status, VR_STATUS_NO_MEMORY) << n;
        ++failures;
        ASSERT_LT(n, 1000);
    }
    // 2 objects + blob + 31 lines and regres blocks + 2 continuations + link.
    EXPECT_EQ(failures, 2 + 1 + 62 + 2 + 1);
    EXPECT_NE(logText().find("V_Create_regres() - out of memory"), std::string::npos);
    EXPECT_NE(logText().find("V_Expand_blob_record() - out of memory"), std::string::npos);
}

} // namespace
