/*
 * Runs the database checker on a small linked database that is built by hand, whole at first and
 * then damaged in one place at a time. The checker answers 1 without output unless the error slot
 * is filled, so check() fills it before each run and captures what is printed. The fixture empties
 * the slot on the way in and out, which keeps one test's error from waking the checker in the
 * next. The last test goes through the handle entry point instead and looks at the log and the
 * current database and object.
 */
#include "cr2vlib/vr_check.h"
#include "vr_fixture.h"

#include <functional>

namespace {

struct VrChecker : VrTest {
    V_record *object, *a, *n, *b, *l1, *l2, *circle, *poly;
    V_listlink *ring1, *ring2;

    void SetUp() override
    {
        VrTest::SetUp();
        vrClearCheckErrorSlot();
        // A --L1-- N --L2-- B, a closed circle at B, and a polyline of L1
        // and L2 from A to B.
        object = V_Create_object();
        // V_Link_record is given no object, so the current one has to be set before the first
        // record is linked.
        V_Set_current_object(object);
        a = junction(V_BLOB, 10, 10);
        n = junction(V_NODE, 20, 10);
        b = junction(V_BLOB, 30, 10);
        // The order of the links counts: l1 becomes the node's first link and l2 its second, which
        // the lookup by index in the last test relies on.
        l1 = link(V_LINE, a, n);
        l2 = link(V_LINE, n, b);
        // With both ends at b the circle is referenced there twice, so b holds three references:
        // l2, circle, circle.
        circle = link(V_CIRCLE, b, b);
        poly = V_Create_record(V_POLYLINE);
        poly->width = 20;
        poly->group.startJunction = a;
        poly->group.endJunction = b;
        V_Link_record(poly);
        ring1 = V_Create_listlink();
        ring2 = V_Create_listlink();
        ring1->member = l1;
        ring2->member = l2;
        // In a ring of two, each element is both the next and the previous one of the other.
        ring1->next = ring1->prev = ring2;
        ring2->next = ring2->prev = ring1;
        poly->group.ring = ring1;
        // Has to equal the number of ring elements; several tests break just this.
        poly->group.memberCount = 2;
        l1->link.polylineOwner = poly;
        l2->link.polylineOwner = poly;
        l1->link.listLink = ring1;
        l2->link.listLink = ring2;
    }
    void TearDown() override
    {
        vrClearCheckErrorSlot();
        VrTest::TearDown();
    }

    static V_record* junction(int type, int32_t x, int32_t y)
    {
        V_record* j = V_Create_record(type);
        j->width = 20;
        j->blob.centreX = x;
        j->blob.centreY = y;
        V_Link_record(j);
        return j;
    }
    // A node has two slots, and a third link would overwrite the second, so give a node at most
    // two link ends.
    static void refer(V_record* j, V_record* l)
    {
        if (V_Get_type(j) == V_BLOB)
            (void)V_Add_topo_ref(j, l); // always 1 for a blob
        else if (!j->node.firstLink)
            j->node.firstLink = l;
        else
            j->node.secondLink = l;
    }
    static V_record* link(int type, V_record* s, V_record* e)
    {
        V_record* l = V_Create_record(type);
        l->width = 20;
        l->link.startJunction = s;
        l->link.endJunction = e;
        V_Link_record(l);
        refer(s, l);
        refer(e, l);
        return l;
    }

    // The answer and the checker's output at a level.
    std::pair<int, std::string> check(int16_t level = 350)
    {
        // Filled anew for each run, since without it the checker would pass even a broken
        // database.
        vrSetCheckErrorSlot(1, a);
        ::testing::internal::CaptureStdout();
        const int answer = DBG_vr_check_database(level);
        return {answer, ::testing::internal::GetCapturedStdout()};
    }
};

TEST_F(VrChecker, InertUnlessAnInternalErrorFilledTheSlot)
{
    // Calls the checker directly, as check() would fill the slot that SetUp left empty.
    a->width = 1; // would be reported
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(DBG_vr_check_database(350), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(VrChecker, ConsistentDatabasePasses)
{
    // The baseline for the failure cases: the fixture passes undamaged, so what they report comes
    // from their damage.
    const auto [answer, output] = check();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(output, "");
}

TEST_F(VrChecker, BrokenDatabasesAreReported)
{
    struct Case {
        const char* name;
        std::function<void(VrChecker&)> breakIt;
        std::string message; // "%r" stands for nothing; compared as a part of the output
    };
    // Numbers in the messages are hexadecimal: the centre 70000 appears as 0x11170.
    const Case cases[] = {
        {"narrow blob", [](VrChecker& t) { t.a->width = 5; }, "has invalid width 0x5\n"},
        {"centre out of range", [](VrChecker& t) { t.b->blob.centreX = 70000; },
         "has invalid center x 0x11170\n"},
        {"broken prev", [](VrChecker& t) { t.l1->prev = nullptr; },
         "does not point to previous element"},
        {"owner gap", [](VrChecker& t) { t.l1->link.owners[1] = t.poly; }, "has NULL owner\n"},
        {"owner of wrong type", [](VrChecker& t) { t.l1->link.owners[0] = t.l2; },
         "of wrong type\n"},
        {"junction forgets link", [](VrChecker& t) { t.a->blob.links[0] = t.l2; },
         "does not point back to junction"},
        {"closed link once",
         [](VrChecker& t) {
             // Takes the circle's references off b and puts a single one back, where a closed link
             // needs two.
             V_Remove_topo_references(t.b, t.circle);
             (void)V_Add_topo_ref(t.b, t.circle);
         },
         "does not point to link"},
        {"null node link", [](VrChecker& t) { t.n->node.secondLink = nullptr; },
         "points to null link #1\n"},
        {"ring too long", [](VrChecker& t) { t.poly->group.memberCount = 1; },
         "has invalid listlink chain \n"},
        {"member not owned", [](VrChecker& t) { t.l2->link.polylineOwner = nullptr; },
         "that does not show polyline as owner\n"},
        {"null start junction", [](VrChecker& t) { t.poly->group.startJunction = nullptr; },
         "points to null start junction\n"},
        // A second object whose line list runs into the first one's: l2
        // and l1 are reached twice and would be freed twice.
        {"listed twice", [](VrChecker& t) { V_Create_object()->object.lists[V_LINE] = t.l2; },
         "is listed twice\n"},
        {"type changed in place",
         [](VrChecker& t) {
             // The type sits in the top four bits and the lower twelve are kept. The record
             // becomes type 0 but stays in the list of type 12.
             t.n->typeWord = static_cast<uint16_t>((t.n->typeWord & 0x0FFF) | (V_BLOB << 12));
         },
         "of type 0 is in the list of type 12\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an undamaged database. The extra TearDown and SetUp pair up with the
        // framework's own calls around the test.
        TearDown();
        SetUp();
        // The damage functions take the fixture and not captured records, because SetUp replaces
        // the records for every case.
        c.breakIt(*this);
        const auto [answer, output] = check();
        EXPECT_EQ(answer, 0);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // Searching backwards from position 0 can match only there, so this asks that the output
        // begins with the prefix.
        EXPECT_EQ(output.rfind("DBG: ", 0), 0u) << output;
    }
}

TEST_F(VrChecker, ContinuationRecordsMustMatchTheReferenceCount)
{
    // A blob with 15 closed circles, each referenced twice: 30 references,
    // one continuation record.
    V_record* d = junction(V_BLOB, 50, 50);
    for (int i = 0; i < 15; ++i)
        (void)link(V_CIRCLE, d, d);
    ASSERT_EQ(d->blob.linkCount, 30);
    EXPECT_EQ(check().first, 1);
    // Adds a continuation record while linkCount stays at 30, so the blob has more records than
    // its references call for.
    V_Expand_blob_record(d);
    const auto [answer, output] = check();
    EXPECT_EQ(answer, 0);
    EXPECT_NE(output.find("has too many continue records"), std::string::npos) << output;
}

TEST_F(VrChecker, ThreeReferencesToAClosedLineFailOnlyAtLowLevels)
{
    (void)V_Add_topo_ref(b, circle);
    // The circle now has three references at b. The default level lets that pass; level 1 reports
    // it.
    EXPECT_EQ(check(350).first, 1);
    const auto [answer, output] = check(1);
    EXPECT_EQ(answer, 0);
    EXPECT_NE(output.find("too many times"), std::string::npos) << output;
}

TEST_F(VrChecker, PolylineRingOfFourForThreeMembers)
{
    V_listlink* extra[2] = {V_Create_listlink(), V_Create_listlink()};
    extra[0]->member = l1;
    extra[1]->member = l2;
    // The ring now runs ring1, ring2, extra[0], extra[1] and back to ring1: four elements against
    // a count of three.
    ring1->next = ring2;
    ring2->next = extra[0];
    extra[0]->next = extra[1];
    extra[1]->next = ring1;
    poly->group.memberCount = 3;
    const auto [answer, output] = check();
    EXPECT_EQ(answer, 0);
    EXPECT_NE(output.find("has invalid listlink chain \n"), std::string::npos) << output;
}

TEST_F(VrChecker, HandleCheckRestoresTheCurrentDatabaseAndLogs)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    handle->objects = object;
    // Both are set to null so that the checks after the call can tell whether the handle's
    // database was left behind as current.
    V_Set_current_database(nullptr);
    V_Set_current_object(nullptr);
    a->width = 3;
    vrSetCheckErrorSlot(2, a);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(DBG_vr_data_consistent("caller.c", 77, handle), 0);
    (void)::testing::internal::GetCapturedStdout();
    EXPECT_EQ(V_Get_current_database(), nullptr);
    EXPECT_EQ(V_Get_current_object(), nullptr);
    EXPECT_NE(logText().find("in caller.c, line 77 (warning level)\n     Error found in call to "
                             "DBG_vr_data_consistent \nat indicated file and line\n"),
              std::string::npos);
    VrDatabaseHandle empty{};
    EXPECT_EQ(DBG_vr_data_consistent("caller.c", 78, &empty), 1);
    // A line is no junction and has no references to ask for, so the lookup ends in a fatal trap.
    EXPECT_EQ(trapped([&] { (void)DBG_Get_topo_ref(l1, 0); }), VR_STATUS_FATAL);
    EXPECT_EQ(DBG_Get_topo_ref(n, 1), l2);
    // Index 3 is one past b's three references and gives null instead of a trap.
    EXPECT_EQ(DBG_Get_topo_ref(b, 3), nullptr);
}

} // namespace
