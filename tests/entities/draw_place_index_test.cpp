// The group's box index against a brute-force box test: after every kind
// of edit of the group, the entities found for random windows are exactly
// those whose box touches the window, in draw order, one per place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/group/draw_place_index.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "tests/support/box_index_check.h"

namespace {

// Puts a group, and then its box index alone, through edits and checks by random windows that
// lookups give what a plain box test gives. One generator with a fixed seed feeds the entities,
// the windows and many of the edits, so adding or dropping a draw changes the data that comes
// after it. The group tests run tables of named edits in order on one shared group, each edit
// starting from what the last one left, with a batch of windows after it. The last test fills the
// index's places directly, builds it once and then only looks up.
struct Lcg {
    uint32_t state = 2024;
    double next(double lo, double hi)
    {
        // Unsigned arithmetic wraps modulo 2^32, and the top 24 bits become a fraction below 1, so
        // lo can come out and hi does not, rounding aside. From state 2024 the first step gives
        // 87935527, whose upper bits are 343498, a fraction of about 0.0205.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(state >> 8) / double(1u << 24);
    }
    int below(int n) { return static_cast<int>(next(0, n)) % n; }
};

std::unique_ptr<CKRsVt> randomEntity(Lcg& r)
{
    const tagDVT2D p{r.next(-10, 210), r.next(-10, 110)};
    // Cases 0 to 4 take one draw each and the default takes 5 and 6, so short lines come up twice
    // as often as each other kind.
    switch (r.below(7)) {
    case 0: {
        auto a = std::make_unique<CKRVArc>();
        const double radius = r.next(0.5, 6);
        a->centre = p;
        a->radius = radius;
        // Start and end lie on opposite sides of the centre, so the arc is a half circle whichever
        // way round it runs.
        a->start = {p.x + radius, p.y};
        a->end = {p.x - radius, p.y};
        return a;
    }
    case 1: {
        auto c = std::make_unique<CKRVCircle>();
        c->centre = p;
        c->radius = r.next(0.2, 4);
        return c;
    }
    case 2: {
        auto l = std::make_unique<CKRVPolyLine>();
        // A braced list is evaluated left to right, so the draws for the vertices are taken in a
        // fixed order.
        l->vertices = {p, {p.x + r.next(-4, 4), p.y + 2}, {p.x + 5, p.y - r.next(0, 3)}};
        return l;
    }
    case 3: {
        auto t = std::make_unique<CKRVText>();
        t->insert = p;
        t->height = r.next(1, 5);
        t->textWidth = t->height * 3;
        t->text = u"Ab";
        return t;
    }
    case 4: {
        // Now and then a line across most of the sheet.
        auto l = std::make_unique<CKRVLine>();
        l->start = p;
        l->end = {p.x + r.next(-150, 150), p.y + r.next(-5, 5)};
        return l;
    }
    default: {
        auto l = std::make_unique<CKRVLine>();
        l->start = p;
        l->end = {p.x + r.next(-3, 3), p.y + r.next(-3, 3)};
        return l;
    }
    }
}

DBox randomWindow(Lcg& r)
{
    const double cx = r.next(-30, 230), cy = r.next(-30, 130);
    // About one window in four has no width, and then h is 0 too and the window is a single point.
    // The others are split about evenly between small ones up to 8 wide and large ones up to 160.
    const double w = r.below(4) == 0 ? 0 : r.next(0.01, r.below(2) ? 8 : 160);
    const double h = w * r.next(0.3, 1.5);
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

// `count` random windows and the whole plane, each against the box test.
void expectRandomWindows(CKRsVtGrp& g, Lcg& r, int count)
{
    // A fatal failure in a helper ends only that helper, so the loop asks for it and stops before
    // the next window. The large window below still runs.
    for (int k = 0; k < count && !::testing::Test::HasFatalFailure(); ++k)
        ExpectIndexFindsIn(g, randomWindow(r));
    ExpectIndexFindsIn(g, {-1e9, -1e9, 1e9, 1e9});
}

void selectEvery(CKRsVtGrp& g, int step, int from)
{
    // Clearing the mark first keeps an earlier selection from leaking into this one. With step 5
    // and from 1, members 1, 6, 11 and so on end up selected; from must be below step, or nothing
    // is selected.
    for (int32_t i = 0; i < g.Count(); ++i) {
        g.At(i)->AndStatus(~kStatusSelected);
        if (i % step == from)
            g.At(i)->OrStatus(kStatusSelected);
    }
}

// `count` random entities, then a construction line (counted apart).
void appendRandomAndCline(CKRsVtGrp& g, Lcg& r, int count)
{
    // ASSERT_NE returns from this function alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    for (int i = 0; i < count; ++i)
        ASSERT_NE(g.AppendEntity(randomEntity(r), 1), 0);
    auto cline = std::make_unique<CKRVCline>();
    cline->first = {20, 20};
    cline->second = {25, 30};
    ASSERT_NE(g.AppendEntity(std::move(cline), 1), 0);
}

} // namespace

TEST(DrawPlaceIndex, FindsWhatABoxTestFindsAfterEveryEdit)
{
    CKRsVtGrp g;
    Lcg r;
    ASSERT_NO_FATAL_FAILURE(appendRandomAndCline(g, r, 300));
    ASSERT_NE(g.AppendEntity(std::make_unique<CKRVPolyLine>(), 1), 0); // no box
    // A nested group, whose extent is its own.
    auto nested = std::make_unique<CKRsVtGrp>();
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(nested->AppendEntity(randomEntity(r), 1), 0);
    nested->UpdateExtent();
    // Kept because the unique_ptr is empty after the move below. The pointer is good only while
    // the nested group lives, so the entry that uses it stands ahead of those that remove or
    // regroup selected members.
    CKRsVtGrp* inner = nested.get();
    ASSERT_NE(g.AppendEntity(std::move(nested), 0), 0);
    g.drawOrder[2].push_back(inner->id); // a group's place, put by hand

    CKSelection selection;
    // The order of the entries matters: each works on the group as the earlier ones left it, and
    // the one that empties the group has to be last.
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"none", [] {}},
        {"append",
         [&] {
             for (int i = 0; i < 60; ++i)
                 ASSERT_NE(g.AppendEntity(randomEntity(r), 1), 0);
         }},
        {"remove at",
         [&] {
             // The member leaves its draw-order list first, because once it is out of the array
             // At(i) no longer names it.
             for (int32_t i = 0; i < 40; i += 3) {
                 g.RemoveFromDrawOrder(g.At(i));
                 (void)g.RemoveAt(i);
             }
         }},
        {"move selected",
         [&] {
             selectEvery(g, 5, 1);
             (void)g.MoveSelected(37, -21);
         }},
        {"rotate selected",
         [&] {
             // Marks members 2, 6, 10 and so on. The scale entry after this one marks nothing
             // itself and works on whatever is still selected.
             selectEvery(g, 4, 2);
             (void)g.RotateSelected({100, 50}, 0.7);
         }},
        {"scale selected",
         [&] {
             (void)g.ScaleSelected({10, 10}, 1.8);
         }},
        {"to front",
         [&] {
             selectEvery(g, 3, 0);
             (void)g.MoveSelectedInDrawOrder(1);
         }},
        {"set draw order",
         [&] {
             // The ten ids are copied out, so the argument stays the same while the call reorders
             // the list they came from. The list needs at least 20 ids for the middle one to lie
             // outside those ten.
             const auto& list = g.drawOrder[2];
             const std::vector<EntityId> moved(list.begin(), list.begin() + 10);
             ASSERT_EQ(g.SetDrawOrder(2, list[list.size() / 2], moved, 1), 1);
         }},
        {"list reversed in place",
         [&] { std::reverse(g.drawOrder[2].begin(), g.drawOrder[2].end()); }},
        {"list swapped in",
         [&] {
             // The swapped-in list has the same length and the same ids, only turned by one, so a
             // change of size alone would not give the edit away. The list must not be empty, or
             // begin() + 1 would pass its end.
             std::vector<EntityId> copy = g.drawOrder[3];
             std::rotate(copy.begin(), copy.begin() + 1, copy.end());
             g.drawOrder[3].swap(copy);
         }},
        {"place named twice and a stale id",
         [&] {
             // The first id now has two places in the list, and each counts as a place of its own.
             // Appending a vector's own element is allowed even when the vector has to grow. The
             // fresh id on list 0 belongs to no member.
             g.drawOrder[2].push_back(g.drawOrder[2].front());
             g.drawOrder[0].push_back(NewEntityId());
         }},
        {"changed in place, noted",
         [&] {
             for (int32_t i = 0; i < g.Count(); ++i)
                 if (g.At(i)->GetType() == kTypeLine) {
                     // The cast holds only because the type was tested just before. Writing the
                     // field goes past the group's own methods, which is why the entry ends by
                     // calling NoteEdited.
                     auto* l = static_cast<CKRVLine*>(g.At(i));
                     l->end = {l->end.x + 60, l->end.y + 30};
                 }
             g.NoteEdited();
         }},
        {"nested group moved",
         [&] {
             // The members move inside the nested group, and its extent is brought up to date
             // before the windows are tried. The outer group is not told here, unlike in the next
             // test, yet lookups must still agree.
             for (int32_t i = 0; i < inner->Count(); ++i)
                 inner->At(i)->Move(-40, 25);
             inner->UpdateExtent();
         }},
        {"remove selected",
         [&] {
             selectEvery(g, 6, 4);
             (void)g.RemoveSelected(selection);
         }},
        {"group selected",
         [&] {
             selectEvery(g, 7, 3);
             (void)g.GroupSelected(selection);
         }},
        {"cleared",
         [&] {
             // With the members gone and the lists emptied by hand, no window has anything left to
             // find.
             g.Clear();
             for (auto& list : g.drawOrder)
                 list.clear();
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        // An ASSERT inside an edit's lambda leaves only the lambda, so the test has to look for
        // the failure itself before it goes on.
        if (HasFatalFailure())
            return;
        expectRandomWindows(g, r, 60);
    }
}

// Members changed in place and noted by index move their places alone: after
// each edit of the table, and over many edits in a row, what a window finds
// is what the box test finds.
TEST(DrawPlaceIndex, NotedMembersFindWhatABoxTestFinds)
{
    CKRsVtGrp g;
    Lcg r;
    for (int i = 0; i < 250; ++i)
        ASSERT_NE(g.AppendEntity(randomEntity(r), 1), 0);
    auto nested = std::make_unique<CKRsVtGrp>();
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(nested->AppendEntity(randomEntity(r), 1), 0);
    nested->UpdateExtent();
    CKRsVtGrp* inner = nested.get();
    ASSERT_NE(g.AppendEntity(std::move(nested), 0), 0);
    g.drawOrder[2].push_back(inner->id);
    // The group was just appended, so it is the last member. The entry that notes it by this index
    // runs before the one that takes a circle out of the array.
    const int32_t innerAt = g.Count() - 1;
    // A member no list names.
    auto unlisted = std::make_unique<CKRVCircle>();
    unlisted->centre = {50, 50};
    unlisted->radius = 2;
    ASSERT_NE(g.AppendEntity(std::move(unlisted), 0), 0);
    const int32_t unlistedAt = g.Count() - 1;

    // skip counts down only on members of the wanted type, because && stops at the first false
    // test: with skip 2 the third match is returned. Too few matches give -1, cast so that both
    // returns deduce the same type. Entries below pass the result straight to At, so the drawing
    // must hold enough members of each type.
    const auto firstOf = [&](int32_t type, int32_t skip = 0) {
        for (int32_t i = 0; i < g.Count(); ++i)
            if (g.At(i)->GetType() == type && skip-- == 0)
                return i;
        return int32_t(-1);
    };
    std::vector<CKRsVt*> found;
    // The move comes before the note, so the member already has its new box whenever the group
    // acts on the note.
    const auto moveNoted = [&](int32_t at, double dx, double dy) {
        g.At(at)->Move(dx, dy);
        g.NoteEdited(at);
    };
    // Each entry runs three times in a row. The arc thus goes out by 2e30 three times, far beyond
    // the largest window, before the next entry brings it back in as many steps.
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"a line moved a little", [&] { moveNoted(firstOf(kTypeLine), 0.5, 0.3); }},
        {"a line moved across the drawing", [&] { moveNoted(firstOf(kTypeLine, 1), 150, 70); }},
        {"a line grown over the drawing",
         [&] {
             // The second and third runs set the same end again, so they note a member whose box
             // has not changed.
             const int32_t at = firstOf(kTypeLine, 2);
             static_cast<CKRVLine*>(g.At(at))->end = {300, 200};
             g.NoteEdited(at);
         }},
        {"a circle shrunk to a point",
         [&] {
             const int32_t at = firstOf(kTypeCircle);
             static_cast<CKRVCircle*>(g.At(at))->radius = 0;
             g.NoteEdited(at);
         }},
        {"an arc moved out of reach", [&] { moveNoted(firstOf(kTypeArc), 2e30, 2e30); }},
        {"the arc back", [&] { moveNoted(firstOf(kTypeArc), -2e30, -2e30); }},
        {"a text moved twice, noted twice",
         [&] {
             // Both notes name the same index with no lookup between them, and the place must end
             // where the second move leaves it, 15 right and 30 up in y from where it began.
             const int32_t at = firstOf(kTypeText);
             moveNoted(at, 20, -10);
             moveNoted(at, -5, 40);
         }},
        {"the nested group moved",
         [&] {
             for (int32_t i = 0; i < inner->Count(); ++i)
                 inner->At(i)->Move(30, 30);
             // The nested group's extent is its own and does not follow its members, so it is
             // refreshed before the outer group is told of the change.
             inner->UpdateExtent();
             g.NoteEdited(innerAt);
         }},
        {"the unlisted member moved", [&] { moveNoted(unlistedAt, 10, 10); }},
        {"one noted, one not, one noted",
         [&] {
             // Moving does not change types, so skips 0, 1 and 2 name three different polylines.
             // The middle one is covered only by the note without an index, which must not be lost
             // between the two notes that have one.
             moveNoted(firstOf(kTypePolyLine), 12, 0);
             g.At(firstOf(kTypePolyLine, 1))->Move(-12, 5);
             g.NoteEdited();
             moveNoted(firstOf(kTypePolyLine, 2), 0, 12);
         }},
        {"noted, then removed from the array",
         [&] {
             // The note is still pending when its member goes, so it must not disturb whatever the
             // index stands for afterwards. Skip 1 leaves the first circle alone, and each of the
             // three runs takes out another one.
             const int32_t at = firstOf(kTypeCircle, 1);
             moveNoted(at, 8, 8);
             g.RemoveFromDrawOrder(g.At(at));
             (void)g.RemoveAt(at);
         }},
        {"a member named twice, noted",
         [&] {
             const int32_t at = firstOf(kTypeLine, 3);
             // Each run adds one more place for the same line, and the note that follows has to
             // move them together.
             g.drawOrder[2].push_back(g.At(at)->id);
             g.FindInWindow({0, 0, 1, 1}, found); // its index built with it
             moveNoted(at, -30, 20);
         }},
        {"every member moved, noted one by one",
         [&] {
             // The type test keeps nested groups out without relying on an index taken before
             // members were removed.
             for (int32_t i = 0; i < g.Count(); ++i)
                 if (i != innerAt && g.At(i)->GetType() != kTypeGroup)
                     moveNoted(i, r.next(-20, 20), r.next(-20, 20));
         }},
        {"a noted index out of range", [&] { g.NoteEdited(g.Count() + 5); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Drawn between edits, so that each edit moves places of a current
        // index; the frames of a row of edits are tried too.
        for (int step = 0; step < 3; ++step) {
            // The windows after each run bring the index up to date, so the next run's notes meet
            // a current index and not one still waiting to be built.
            edit();
            expectRandomWindows(g, r, 25);
        }
    }
}

// A member traded in place for another: one of its id and draw-order list
// takes over its place without a build; any other makes the index build
// again. Either way what a window finds is what the box test finds, and
// the member that was there comes back.
TEST(DrawPlaceIndex, MembersReplacedInPlaceFindWhatABoxTestFinds)
{
    CKRsVtGrp g;
    Lcg r;
    ASSERT_NO_FATAL_FAILURE(appendRandomAndCline(g, r, 250));
    const int32_t clineAt = g.Count() - 1;
    const auto firstOf = [&](int32_t type, int32_t skip = 0) {
        for (int32_t i = 0; i < g.Count(); ++i)
            if (g.At(i)->GetType() == type && skip-- == 0)
                return i;
        return int32_t(-1);
    };
    // The cases that use this expect no build, so they count on Clone to carry the id over; lineOf
    // sets its id by hand.
    const auto movedClone = [&](int32_t at, double dx, double dy) {
        std::unique_ptr<CKRsVt> e = g.At(at)->Clone();
        e->Move(dx, dy);
        return e;
    };
    const auto lineOf = [](tagDVT2D a, tagDVT2D b, const EntityId& id) {
        auto l = std::make_unique<CKRVLine>();
        l->start = a;
        l->end = b;
        l->id = id;
        return l;
    };
    struct Case {
        const char* name;
        // A function and not a stored number, because earlier cases change what stands in the
        // group: once the arc has become a line, it counts among the lines when the next case
        // looks for one.
        std::function<int32_t()> at; // the index replaced
        std::function<std::unique_ptr<CKRsVt>(int32_t)> with;
        bool builds;
    };
    const Case cases[] = {
        {"a line by its clone moved across the drawing", [&] { return firstOf(kTypeLine); },
         [&](int32_t at) { return movedClone(at, 120, 60); }, false},
        {"a text by its clone moved a little", [&] { return firstOf(kTypeText); },
         [&](int32_t at) { return movedClone(at, 1, -2); }, false},
        {"an arc by a line of its id", [&] { return firstOf(kTypeArc); },
         [&](int32_t at) {
             // An arc and a line share a draw-order list, so with the id kept the line takes over
             // the place although the type differs.
             return lineOf({150, 90}, {190, 95}, g.At(at)->id);
         },
         false},
        {"a line by one of a fresh id", [&] { return firstOf(kTypeLine, 1); },
         [&](int32_t) {
             return lineOf({5, 5}, {60, 8}, NewEntityId());
         },
         true},
        {"a line by one without an id", [&] { return firstOf(kTypeLine, 2); },
         [&](int32_t) {
             // An empty id cannot match the old member's place. The entity must still have a real
             // id after the exchange, which the loop below checks.
             return lineOf({5, 95}, {9, 99}, EntityId{});
         },
         true},
        {"a polyline by a text of its id", [&] { return firstOf(kTypePolyLine); },
         [&](int32_t at) {
             // Here the id is kept and a build is expected all the same, since a text goes by a
             // different list from a polyline.
             auto t = std::make_unique<CKRVText>();
             t->insert = {70, 40};
             t->height = 3;
             t->textWidth = 9;
             t->text = u"Ab";
             t->id = g.At(at)->id;
             return t;
         },
         true},
        {"the construction line by a line of its id", [&] { return clineAt; },
         [&](int32_t at) {
             return lineOf({20, 20}, {80, 30}, g.At(at)->id);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any build still due happens here, before the counter is read, so that a later rise can
        // only come from the replacement.
        expectRandomWindows(g, r, 10); // the index current
        const int32_t at = c.at();
        ASSERT_GE(at, 0);
        const CKRsVt* was = g.At(at);
        const int32_t count = g.Count();
        const int32_t clines = g.constructionCount;
        const uint64_t builds = g.DrawIndexBuilds();
        std::unique_ptr<CKRsVt> with = c.with(at);
        // Read before the move below, after which the unique_ptr is empty.
        const bool comingCline = with->IsConstructionLine() != 0;
        const CKRsVt* coming = with.get();
        // back owns the old member from here on, which keeps the pointer in was good for the
        // checks below.
        const std::unique_ptr<CKRsVt> back = g.ReplaceAt(at, std::move(with));
        EXPECT_EQ(back.get(), was);
        EXPECT_EQ(g.At(at), coming);
        EXPECT_FALSE(IsZeroId(coming->id));
        EXPECT_EQ(g.Count(), count);
        // For the construction line traded for a plain line this expects one fewer; in the other
        // cases neither side is one and the count stays.
        EXPECT_EQ(g.constructionCount,
                  clines - (was->IsConstructionLine() != 0) + (comingCline ? 1 : 0));
        expectRandomWindows(g, r, 40);
        // Read after the windows, because a build waits for a lookup. The 41 windows together may
        // cause one build at most, and none when the place was taken over.
        EXPECT_EQ(g.DrawIndexBuilds(), builds + (c.builds ? 1 : 0));
    }
    // Out of range: the entity comes back and nothing changes.
    const uint64_t builds = g.DrawIndexBuilds();
    std::unique_ptr<CKRsVt> line = lineOf({1, 1}, {2, 2}, NewEntityId());
    const CKRsVt* kept = line.get();
    // Count() is the first index past the end and -1 the last before the start, so both edges of
    // the range are tried.
    EXPECT_EQ(g.ReplaceAt(g.Count(), std::move(line)).get(), kept);
    EXPECT_EQ(g.ReplaceAt(-1, lineOf({1, 1}, {2, 2}, NewEntityId()))->GetType(), kTypeLine);
    expectRandomWindows(g, r, 10);
    EXPECT_EQ(g.DrawIndexBuilds(), builds);
}

// The index alone over many places: whatever a window's size, what it finds
// is ascending, each place once, and holds every place whose box the cull
// test lets through, those asked afresh each frame, and no place never drawn.
TEST(DrawPlaceIndex, FindsEveryTouchingPlaceOnceInDrawOrderForWindowsOfAnySize)
{
    DrawPlaceIndex index;
    Lcg r;
    constexpr uint32_t kPlaces = 20000;
    // A reference to the index's own places: they are filled in here, before Build, and a place's
    // position in the vector is the number Find reports.
    std::vector<DrawPlaceIndex::Place>& places = index.Places();
    for (uint32_t k = 0; k < kPlaces; ++k) {
        DrawPlaceIndex::Place p;
        p.at = static_cast<int32_t>(k);
        const double x = r.next(0, 200), y = r.next(0, 100);
        // About one place in 500, some 40 of them, may be up to 150 wide; the rest stay within
        // 1.5.
        const double w = r.below(500) == 0 ? r.next(0, 150) : r.next(0, 1.5);
        p.box = {x, y, x + w, y + r.next(0, 1.5)};
        // This picks places 0, 4999, 9998, 14997 and 19996. None of them is also picked by the
        // never-drawn test below, so no place is both.
        if (k % 4999 == 0)
            p.live = true; // found for every window
        if (k % 1499 == 700)
            p.box = {1e31, 1e31, 1e31, 1e31}; // never drawn
        places.push_back(p);
    }
    index.Build();

    // Live places come first because their box does not matter. For the rest the box is widened by
    // 1e-6 on each side and edges that meet count as touching: a window ending at x = 10 still
    // takes a box that starts at 10.0000005.
    const auto expected = [&](uint32_t k, const DBox& w) {
        const DrawPlaceIndex::Place& p = index[k];
        if (p.live)
            return true;
        const DBox& b = p.box;
        return b.minX - 1e-6 <= w.maxX && w.minX <= b.maxX + 1e-6 && b.minY - 1e-6 <= w.maxY &&
               w.minY <= b.maxY + 1e-6;
    };
    size_t fewest = kPlaces, most = 0;
    std::vector<uint32_t> found;
    for (int i = 0; i < 200; ++i) {
        const double cx = r.next(-20, 220), cy = r.next(-20, 120);
        // The windows go round in fours: a point, then sides up to 2, 30 and 300, fifty of each.
        // The height is half the side.
        const double side = i % 4 == 0 ? 0 : r.next(0.01, i % 4 == 1 ? 2 : i % 4 == 2 ? 30 : 300);
        const DBox w{cx - side / 2, cy - side / 4, cx + side / 2, cy + side / 4};
        ASSERT_TRUE(index.Find(w, found));
        SCOPED_TRACE("window " + std::to_string(w.minX) + ", " + std::to_string(w.minY) + " – " +
                     std::to_string(w.maxX) + ", " + std::to_string(w.maxY));
        // Strictly ascending: in draw order, each place once.
        ASSERT_TRUE(std::adjacent_find(found.begin(), found.end(),
                                       std::greater_equal<uint32_t>()) == found.end());
        // The ids ascend, so the last is the greatest, and checking it alone keeps the writes to
        // isFound in range.
        ASSERT_TRUE(found.empty() || found.back() < kPlaces);
        std::vector<char> isFound(kPlaces, 0);
        for (const uint32_t k : found)
            isFound[k] = 1;
        for (uint32_t k = 0; k < kPlaces; ++k) {
            if (index[k].box.minX > 1e30) {
                ASSERT_FALSE(isFound[k]) << "place " << k << " is never drawn";
                continue;
            }
            // The check runs one way: a place that must be found may not be missing, but extra
            // ones are let through, as the index may return more than the exact test.
            if (expected(k, w))
                ASSERT_TRUE(isFound[k]) << "place " << k << " was missed";
        }
        fewest = std::min(fewest, found.size());
        most = std::max(most, found.size());
    }
    // Windows from a point to the whole drawing: a handful of places up to
    // every one.
    EXPECT_LT(fewest, kPlaces / 1000);
    // The two bounds keep the one-way check honest: some window must find fewer than 20 places, so
    // returning everything would fail, and some window must find more than 18000.
    EXPECT_GT(most, kPlaces * 9 / 10);
}
