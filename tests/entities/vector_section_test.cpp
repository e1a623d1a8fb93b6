// The vector section: byte-exact small sections, round trips of every kind
// at every stamp that changes a record, draw order, fonts, and sections cut
// short or corrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "entities/draw/font_table.h"
#include "entities/factory.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/mparam.h"
#include "entities/text.h"
#include "platform/bytestream.h"
#include "platform/ui.h"
#include "support/entity_fixtures.h"
#include "support/vector_section_stamps.h"

namespace {

// The font table and the installed UI services are global. Each test therefore starts with an
// empty table and a recording UI, and puts both back afterwards; font indices such as 0 and 1 in
// the tests count on that.
class VectorSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalFontTable.entries.clear();
        previous_ = installUiServices(&ui_);
    }
    void TearDown() override
    {
        // Done here, while ui_ still exists, so that the global never points at a destroyed
        // object.
        installUiServices(previous_);
        GlobalFontTable.entries.clear();
    }

    HeadlessUi ui_;
    UiServices* previous_ = nullptr;
};

// The length of the face is not checked and no terminator is written, so it must be shorter than
// the faceName field.
FontTableEntry Font(const std::u16string& face, int32_t weight = 400)
{
    FontTableEntry f;
    f.weight = weight;
    f.charSet = 1;
    f.outPrecision = 7;
    for (size_t i = 0; i < face.size(); ++i)
        f.faceName[i] = face[i];
    return f;
}

// A group holding one sample entity of every kind, in the drawing order.
void FillSampleGroup(CKRsVtGrp& g)
{
    for (auto& e : MakeSampleEntities())
        ASSERT_GT(g.AppendEntity(std::move(e), 1), 0);
}

// Leaves the stamp in the group's header, since WriteGroup takes the record layout from there. The
// same group can thus be written at one stamp after another.
std::vector<uint8_t> Write(CKRsVtGrp& g, uint32_t stamp)
{
    g.header.version = stamp;
    MemoryStream s;
    EXPECT_EQ(g.WriteGroup(s), 1);
    return s.data();
}

// The section itself does not say which stamp it was written at, so the header has to be set
// before reading. The result is returned unchecked because several tests expect a failure.
int Read(CKRsVtGrp& g, const std::vector<uint8_t>& bytes, uint32_t stamp)
{
    g.header.version = stamp;
    MemoryStream s(bytes);
    return g.ReadGroup(s);
}

// What a record keeps of an entity at a stamp: layers and pens as the old
// forms clamp them, none at all before they were stored.
std::string Expected(const CKRsVt& e, uint32_t stamp)
{
    // Works on a clone, so the entity in the group keeps its values for the next stamp.
    std::unique_ptr<CKRsVt> copy = e.Clone();
    if (stamp < 19990901) {
        copy->layer = copy->pen = 0;
    } else {
        // The two old limits behave differently: a layer above the limit is held at 63, a pen
        // above it falls to 0. Layer 70 with pen 40 is kept as 63 and 0 at stamp 20031125, but as
        // 70 and 0 at 20180101.
        if (stamp < 20170930 && copy->layer > 63)
            copy->layer = 63;
        if (stamp < 20191205 && copy->pen > 30)
            copy->pen = 0;
    }
    return Describe(*copy);
}

// The entities of each draw-order list, as indices into the group.
std::vector<std::vector<int>> DrawOrderIndices(const CKRsVtGrp& g)
{
    std::vector<std::vector<int>> lists;
    for (const auto& list : g.drawOrder) {
        lists.emplace_back();
        for (const auto& id : list) {
            // An id that no entity has shows up as −1. The search does not stop at a match, so if
            // several entities share an id the last one is given.
            int index = -1;
            for (int i = 0; i < g.Count(); ++i)
                if (g.At(i)->id == id)
                    index = i;
            lists.back().push_back(index);
        }
    }
    return lists;
}

// Checks nothing: it keeps the section as a seed file when TM_FUZZ_SEEDS names a folder, and
// otherwise does nothing. The file starts with one selector byte for the stamp, because the
// section that follows does not carry it.
void SaveSeed(const std::vector<uint8_t>& section, uint32_t stamp, const std::string& name)
{
    const char* dir = std::getenv("TM_FUZZ_SEEDS");
    if (!dir)
        return;
    std::filesystem::path folder = std::filesystem::path(dir) / "vector_section";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    const uint8_t selector = static_cast<uint8_t>(StampSelector(stamp));
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(section.data()),
              static_cast<std::streamsize>(section.size()));
}

} // namespace

TEST_F(VectorSection, EmptyGroupIsByteExact)
{
    CKRsVtGrp g;
    // The full head is a status word, layer, pen, extent, record count and font count, 52 bytes,
    // and the end marker makes it 56.
    EXPECT_EQ(Write(g, 20240717),
              Bytes().U32(0).I32(0).I32(0).Pt(0, 0).Pt(0, 0).I32(0).I32(0).I32(199604).data);
    // One below 19990901 the layer and pen words are absent and the section shrinks to 48 bytes.
    EXPECT_EQ(Write(g, 19990900), Bytes().U32(0).Pt(0, 0).Pt(0, 0).I32(0).I32(0).I32(199604).data);
    EXPECT_EQ(Write(g, 19990901),
              Bytes().U32(0).I32(0).I32(0).Pt(0, 0).Pt(0, 0).I32(0).I32(0).I32(199604).data);
}

TEST_F(VectorSection, OneLineIsByteExact)
{
    CKRsVtGrp g;
    // AppendTo hands back a pointer to the entity the group now owns, so the fields can be set
    // after it was added.
    auto* l = AppendTo(g, std::make_unique<CKRVLine>());
    l->layer = 2;
    l->pen = 3;
    l->start = {1, 2};
    l->end = {4, 6};
    l->width = 0.5;
    // After the 52-byte head the line takes 68 bytes: type 1, layer, pen, draw-order position,
    // status, line type and width class in 28, two points in 32, the width in 8.
    EXPECT_EQ(Write(g, 20240717), Bytes()
                                      .U32(0)
                                      .I32(0)
                                      .I32(0)
                                      .Pt(1, 2)
                                      .Pt(4, 6) // extent
                                      .I32(1)
                                      .I32(0) // one record, no fonts
                                      .I32(1)
                                      .I32(2)
                                      .I32(3)
                                      .I32(0)
                                      .U32(0)
                                      .I32(0)
                                      .I32(0)
                                      .Pt(1, 2)
                                      .Pt(4, 6)
                                      .F64(0.5)
                                      .I32(199604)
                                      .data);
}

TEST_F(VectorSection, EveryKindRoundTripsAtEveryStamp)
{
    // The sample text needs a table entry to refer to, and a Japanese face also takes the name
    // through the encodings of both old and new font tables.
    GlobalFontTable.entries.push_back(Font(u"ＭＳ ゴシック"));
    for (uint32_t stamp : kSectionStamps) {
        CKRsVtGrp g;
        FillSampleGroup(g);
        const std::vector<uint8_t> bytes = Write(g, stamp);
        SaveSeed(bytes, stamp, "kinds-" + std::to_string(stamp));

        std::vector<std::string> want;
        int clines = 0;
        for (int i = 0; i < g.Count(); ++i) {
            // Kinds the stamp cannot hold are dropped by the writer, so they are left out of the
            // expectation and of the construction line count as well.
            if (g.IsWritableInVersion(g.At(i))) {
                want.push_back(Expected(*g.At(i), stamp));
                clines += g.At(i)->IsConstructionLine();
            }
        }

        CKRsVtGrp back;
        ASSERT_EQ(Read(back, bytes, stamp), 1) << stamp;
        std::vector<std::string> got;
        for (int i = 0; i < back.Count(); ++i) {
            got.push_back(Describe(*back.At(i)));
            // A line's record has no room for an id, so reading must supply one; the draw-order
            // lists depend on it.
            EXPECT_FALSE(IsZeroId(back.At(i)->id));
        }
        EXPECT_EQ(got, want) << stamp;
        EXPECT_EQ(back.constructionCount, clines);
        EXPECT_EQ(back.extent, g.extent);
        // Written back at the same stamp, a section that held every entity
        // is unchanged.
        if (want.size() == static_cast<size_t>(g.Count()) && stamp >= 20191205) {
            EXPECT_EQ(Write(back, stamp), bytes) << stamp;
        }
    }
}

TEST_F(VectorSection, WritableKindsByStamp)
{
    // The types are listed in array order, and the comparison covers that order too. Rows come in
    // neighbours that bracket a change: type 15 is missing at 20220805 and present at 20230721.
    struct Case {
        uint32_t stamp;
        std::vector<int32_t> types;
    };
    const std::vector<int32_t> upToFill = {1, 2, 3, 4, 5, 6, 7, 8, 9, 101};
    const Case cases[] = {
        {19980918, {1, 2, 3, 4, 5, 6}},
        {20001020, {1, 2, 3, 4, 5, 6}},
        {20031125, upToFill},
        {20220805, upToFill},
        {20230721, {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 101}},
        {20240717, {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 101}},
    };
    for (const auto& c : cases) {
        CKRsVtGrp g, back;
        FillSampleGroup(g);
        EXPECT_GT(g.AppendEntity(std::make_unique<CKRVMparam>(), 1), 0); // never written
        ASSERT_EQ(Read(back, Write(g, c.stamp), c.stamp), 1);
        std::vector<int32_t> types;
        for (int i = 0; i < back.Count(); ++i)
            types.push_back(back.At(i)->GetType());
        EXPECT_EQ(types, c.types) << c.stamp;
    }
}

TEST_F(VectorSection, DrawOrderFollowsPositions)
{
    CKRsVtGrp g;
    for (int i = 0; i < 4; ++i)
        AppendTo(g, std::make_unique<CKRVLine>())->start = {double(i), 0};
    // drawOrder[2] is the list that appended lines go to. Reversed, it gives the records 0 to 3
    // the positions 3, 2, 1, 0.
    std::reverse(g.drawOrder[2].begin(), g.drawOrder[2].end());
    CKRsVtGrp back;
    ASSERT_EQ(Read(back, Write(g, 20240717), 20240717), 1);
    EXPECT_EQ(DrawOrderIndices(back)[2], (std::vector<int>{3, 2, 1, 0}));

    // Before positions were stored the record order is the drawing order.
    CKRsVtGrp old;
    // At 20230720 the record has no position to keep the reversed order in, so the lines come back
    // as 0, 1, 2, 3.
    ASSERT_EQ(Read(old, Write(g, 20230720), 20230720), 1);
    EXPECT_EQ(DrawOrderIndices(old)[2], (std::vector<int>{0, 1, 2, 3}));

    // A mark left out of the file leaves no gap in the positions.
    CKRsVtGrp withMark;
    EXPECT_GT(withMark.AppendEntity(std::make_unique<CKRVMparam>(), 1), 0);
    EXPECT_GT(withMark.AppendEntity(std::make_unique<CKRVLine>(), 1), 0);
    CKRsVtGrp back2;
    // Had the mark used up a position, the line would carry 1, and a section with a single record
    // is refused for that.
    ASSERT_EQ(Read(back2, Write(withMark, 20240717), 20240717), 1);
    EXPECT_EQ(DrawOrderIndices(back2)[2], (std::vector<int>{0}));
}

// Each record's draw-order position against a plain model of the rule:
// walk the lists concatenated; an id names the first entity written that
// has it; an entity takes the next position at its id's first appearance;
// written entities no list names all take the position after the last.
// The cases are the orders a drawing comes to: as appended, reordered,
// an id repeated (a copy kept its original's id and both are listed), a
// mark that is never written still listed, an entity missing from its
// list, a list naming an id no entity has.
TEST_F(VectorSection, DrawOrderPositionsFollowThePlainRule)
{
    constexpr int32_t kLines = 9;
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // a group of kLines lines whose list 2 names entity i at place i.
        void (*shape)(CKRsVtGrp& g);
    };
    const Case cases[] = {
        {"as appended", [](CKRsVtGrp&) {}},
        {"reversed",
         [](CKRsVtGrp& g) { std::reverse(g.drawOrder[2].begin(), g.drawOrder[2].end()); }},
        {"two swapped", [](CKRsVtGrp& g) { std::swap(g.drawOrder[2][1], g.drawOrder[2][7]); }},
        {"a repeated id listed twice",
         [](CKRsVtGrp& g) {
             // Entity 6 now shares the id of entity 2, and its place in the list names entity 2 a
             // second time. That second mention takes no position, so records 7 and 8 get 6 and 7,
             // and record 6, never reached, gets 8.
             g.At(6)->id = g.At(2)->id;
             g.drawOrder[2][6] = g.At(2)->id;
         }},
        {"a repeated id listed once",
         [](CKRsVtGrp& g) {
             g.At(6)->id = g.At(2)->id;
             // With the second mention gone the positions are the same as in the case above, since
             // it counted for nothing there.
             g.drawOrder[2].erase(g.drawOrder[2].begin() + 6);
         }},
        {"a listed mark",
         [](CKRsVtGrp& g) {
             ASSERT_GT(g.InsertEntity(4, std::make_unique<CKRVMparam>()), 0);
             // Places the mark's id in the middle of the list. It matches no written line, so the
             // lines after it must close up and the positions still run from 0 to 8.
             g.drawOrder[2].insert(g.drawOrder[2].begin() + 4, g.At(4)->id);
         }},
        {"one unlisted", [](CKRsVtGrp& g) { g.drawOrder[2].erase(g.drawOrder[2].begin() + 3); }},
        {"an unknown id",
         [](CKRsVtGrp& g) { g.drawOrder[2].insert(g.drawOrder[2].begin() + 2, newGuid()); }},
        {"listed in another list",
         [](CKRsVtGrp& g) {
             // List 0 is walked before list 2, so the line moved there takes position 0 and the
             // other eight shift to 1 through 8.
             g.drawOrder[0].push_back(g.drawOrder[2].back());
             g.drawOrder[2].pop_back();
         }},
    };
    for (const Case& c : cases) {
        CKRsVtGrp g;
        for (int32_t i = 0; i < kLines; ++i)
            AppendTo(g, std::make_unique<CKRVLine>())->start = {double(i), 0};
        c.shape(g);
        // Collected after the shaping, which may insert entities; from here on the group's
        // entities stay put, so the pointers hold.
        std::vector<const CKRsVt*> lines; // the records, in array order
        for (int32_t i = 0; i < g.Count(); ++i)
            if (g.At(i)->GetType() == kTypeLine)
                lines.push_back(g.At(i));
        std::vector<int32_t> want(lines.size(), -1);
        int32_t next = 0;
        for (const auto& list : g.drawOrder)
            for (const EntityId& id : list) {
                size_t k = 0;
                // Stops at the first line with the id, which is what makes a repeated id stand for
                // the earlier record.
                while (k < lines.size() && !(lines[k]->id == id))
                    ++k;
                // The counter moves only when a position is really given, so unknown ids,
                // unwritten marks and repeated mentions leave no gaps.
                if (k < lines.size() && want[k] < 0)
                    want[k] = next++;
            }
        // Unlisted lines share one position. With entry 3 erased, eight lines take 0 to 7 and
        // record 3 gets 8, still below the record count of 9.
        for (int32_t& p : want)
            if (p < 0)
                p = next;

        const std::vector<uint8_t> bytes = Write(g, 20240717);
        // Line records are 68 bytes after a 52-byte section head, the
        // position 12 bytes into each.
        ASSERT_EQ(bytes.size(), 52 + 68 * lines.size() + 4) << c.what;
        std::vector<int32_t> got;
        for (size_t k = 0; k < lines.size(); ++k) {
            int32_t p;
            std::memcpy(&p, bytes.data() + 52 + 68 * k + 12, sizeof p);
            got.push_back(p);
        }
        EXPECT_EQ(got, want) << c.what;
    }
}

namespace {

// The extent is left at zero even though the lines added later lie outside it; sections built this
// way are still accepted.
Bytes SectionHead(int32_t records)
{
    return Bytes().U32(0).I32(0).I32(0).Pt(0, 0).Pt(0, 0).I32(records).I32(0);
}

// Appends the 68 bytes of a line from (x, 0) to (x, 1) and returns the same buffer, so that the
// end marker can be chained on.
Bytes& LineRecord(Bytes& b, int32_t position, double x)
{
    return b.I32(1).I32(0).I32(0).I32(position).U32(0).I32(0).I32(0).Pt(x, 0).Pt(x, 1).F64(0);
}

} // namespace

TEST_F(VectorSection, HandMadeSections)
{
    { // records out of drawing order; a repeated position keeps the first
        // Records 1 and 2 both claim position 0. Record 1 keeps it, record 2 stays in the group
        // but in no list, and record 0 at position 2 follows, which gives {1, 0}.
        Bytes b = SectionHead(3);
        LineRecord(b, 2, 0);
        LineRecord(b, 0, 1);
        LineRecord(b, 0, 2);
        b.I32(199604);
        CKRsVtGrp g;
        ASSERT_EQ(Read(g, b.data, 20240717), 1);
        ASSERT_EQ(g.Count(), 3);
        EXPECT_EQ(DrawOrderIndices(g)[2], (std::vector<int>{1, 0}));
    }
    { // a measured-parameter mark's header is passed over
        // The mark is four words with no body, yet it counts as one of the two records. That is
        // why the line's position 1 is allowed, and why it still ends up first in the list.
        Bytes b = SectionHead(2);
        b.I32(17).I32(0).I32(0).I32(0);
        LineRecord(b, 1, 5);
        b.I32(199604);
        CKRsVtGrp g;
        ASSERT_EQ(Read(g, b.data, 20240717), 1);
        ASSERT_EQ(g.Count(), 1);
        EXPECT_EQ(g.At(0)->GetType(), 1);
        EXPECT_EQ(DrawOrderIndices(g)[2], (std::vector<int>{0}));
    }
    // Every one of these must fail and leave the group empty; message tells whether the user is
    // also shown an error.
    struct Bad {
        const char* what;
        Bytes bytes;
        bool message;
    };
    std::vector<Bad> bad;
    {
        Bytes b = SectionHead(1);
        LineRecord(b, 1, 0).I32(199604);
        bad.push_back({"position not below the count", b, false});
    }
    {
        Bytes b = SectionHead(1);
        b.I32(16).I32(0).I32(0).I32(0).I32(199604);
        bad.push_back({"unknown type", b, false});
    }
    {
        Bytes b = SectionHead(1);
        b.I32(11).I32(0).I32(0).I32(0).I32(199604);
        bad.push_back({"dimension without its library", b, false});
    }
    {
        Bytes b = SectionHead(1);
        LineRecord(b, 0, 0).I32(199605);
        bad.push_back({"wrong end marker", b, true});
    }
    {
        // Nothing follows the head: the count alone, far more than the remaining bytes can hold,
        // has to end the read.
        Bytes b = SectionHead(0x40000000);
        bad.push_back({"record count beyond the file", b, true});
    }
    {
        // Spelled out because SectionHead fixes the font count at 0.
        Bytes b = Bytes().U32(0).I32(0).I32(0).Pt(0, 0).Pt(0, 0).I32(0).I32(0x10000000);
        bad.push_back({"font count beyond the file", b, true});
    }
    for (const auto& c : bad) {
        // Clears the messages of the previous case, so each count belongs to one section. After
        // the loop only those of the last case remain, and these are what the checks below look
        // at.
        ui_.reset();
        CKRsVtGrp g;
        EXPECT_EQ(Read(g, c.bytes.data, 20240717), 0) << c.what;
        EXPECT_EQ(g.Count(), 0) << c.what;
        EXPECT_EQ(ui_.messages().size(), c.message ? 1u : 0u) << c.what;
    }
    ASSERT_FALSE(ui_.messages().empty());
    EXPECT_EQ(ui_.messages().back().icon, MessageIcon::Error);
    EXPECT_EQ(ui_.messages().back().text,
              u"このZUZファイルにはヘッダー情報が無い、\nもしくは不正な値が設定されています。");
}

TEST_F(VectorSection, TrailingNewlineOfATextIsDropped)
{
    CKRsVtGrp g;
    AppendTo(g, std::make_unique<CKRVText>())->text = u"AB\n";
    CKRsVtGrp back;
    ASSERT_EQ(Read(back, Write(g, 20240717), 20240717), 1);
    EXPECT_EQ(static_cast<CKRVText*>(back.At(0))->text, u"AB");
}

TEST_F(VectorSection, FontTables)
{
    GlobalFontTable.entries.push_back(Font(u"Arial"));
    GlobalFontTable.entries.push_back(Font(u"ＭＳ ゴシック", 700));
    GlobalFontTable.entries[1].underline = 1;
    CKRsVtGrp g;
    // Table entry 1 is used first, so it becomes entry 0 of the file, and the two entries change
    // places.
    for (int32_t font : {1, 1, 0}) {
        auto* t = AppendTo(g, std::make_unique<CKRVText>());
        t->fontIndex = font;
        t->text = u"x";
    }
    // The file's table holds the fonts used, in order of first use.
    const std::vector<uint8_t> old = Write(g, 20031125);
    Bytes entry = Bytes().I32(0).I32(700).U32(0x01000100).U32(0x00000007);
    std::string face = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e"; // ＭＳ ゴシック
    // At this stamp the face is a 32-byte Shift-JIS field padded with zeros. With the 16 bytes
    // before it an entry is 48 bytes long.
    face.resize(32, '\0');
    entry.Raw(face);
    // Skips the status word, layer and pen, the extent and the record count, which puts the font
    // count at byte 48.
    const size_t tableAt = 4 + 8 + 32 + 4;
    ASSERT_GE(old.size(), tableAt + 4 + 96);
    EXPECT_EQ(std::vector<uint8_t>(old.begin() + tableAt, old.begin() + tableAt + 4),
              Bytes().I32(2).data);
    EXPECT_EQ(std::vector<uint8_t>(old.begin() + tableAt + 4, old.begin() + tableAt + 52),
              entry.data);
    // The texts refer to file entries 0, 0, 1.
    SaveSeed(old, 20031125, "fonts-20031125");

    // With the table emptied, reading has to rebuild it from the file, so the indices checked
    // below are the file's own order.
    GlobalFontTable.entries.clear();
    CKRsVtGrp back;
    ASSERT_EQ(Read(back, old, 20031125), 1);
    ASSERT_EQ(GlobalFontTable.Count(), 2);
    EXPECT_EQ(std::u16string(GlobalFontTable.entries[0].faceName), u"ＭＳ ゴシック");
    // Underline was set on this entry before the write, and it reads back as 0 from this stamp,
    // while the charset is kept.
    EXPECT_EQ(GlobalFontTable.entries[0].underline, 0);
    EXPECT_EQ(GlobalFontTable.entries[0].charSet, 1);
    EXPECT_EQ(static_cast<CKRVText*>(back.At(0))->fontIndex, 0);
    EXPECT_EQ(static_cast<CKRVText*>(back.At(2))->fontIndex, 1);

    const std::vector<uint8_t> current = Write(back, 20240717);
    SaveSeed(current, 20240717, "fonts-20240717");
    // An entry grows from 48 to 80 bytes because its face becomes 32 UTF-16 units. Together with
    // the positions and the wider text that makes 64 + 12 + 3 = 79 bytes more.
    EXPECT_EQ(current.size(),
              old.size() + 2 * (80 - 48) + 3 * 4 /* positions */ + 3 * 1 /* UTF-16 'x' */);
}

namespace {

// A memory stream that, at every write, compares the group's texts with
// what they were before the write began.
class WatchingStream : public MemoryStream {
public:
    // Keeps a reference to the group, which must outlive the stream, but its own copy of the
    // expected texts.
    WatchingStream(const CKRsVtGrp& g, std::vector<std::string> want)
        : g_(g), want_(std::move(want))
    {}
    bool write(const void* buffer, size_t bytes) override
    {
        // Comparing at each write catches a change that is undone before the writing ends, which a
        // comparison afterwards would miss. It only counts, so the write runs through and the test
        // reports once.
        if (Texts(g_) != want_)
            ++changedWhileWriting;
        return MemoryStream::write(buffer, bytes);
    }
    static std::vector<std::string> Texts(const CKRsVtGrp& g)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < g.Count(); ++i)
            if (g.At(i)->GetType() == kTypeText)
                texts.push_back(Describe(*g.At(i)));
        return texts;
    }
    int changedWhileWriting = 0;

private:
    const CKRsVtGrp& g_;
    const std::vector<std::string> want_;
};

} // namespace

TEST_F(VectorSection, WritingLeavesTheTextsAsTheyAre)
{
    // The file's table lists fonts in order of first use, here 0, 2, 1:
    // records of the texts on fonts 1 and 2 carry other indices than the
    // texts, which stay as they are throughout.
    GlobalFontTable.entries.push_back(Font(u"Arial"));
    GlobalFontTable.entries.push_back(Font(u"ＭＳ ゴシック", 700));
    GlobalFontTable.entries.push_back(Font(u"Courier"));
    for (uint32_t stamp : {20031125u, 20240717u}) {
        CKRsVtGrp g;
        FillSampleGroup(g); // its text is on font 0
        for (int32_t font : {2, 1, 2}) {
            auto* t = AppendTo(g, std::make_unique<CKRVText>());
            t->fontIndex = font;
            t->text = u"x";
        }
        // Set by hand because the Write helper uses a stream of its own, and here the watching one
        // is needed.
        g.header.version = stamp;
        const std::vector<std::string> before = WatchingStream::Texts(g);
        ASSERT_EQ(before.size(), 4u);
        WatchingStream s(g, before);
        ASSERT_EQ(g.WriteGroup(s), 1);
        EXPECT_EQ(s.changedWhileWriting, 0) << stamp;
        EXPECT_EQ(WatchingStream::Texts(g), before) << stamp;

        // The records carry the file's indices: read back, each text finds
        // its own font again.
        CKRsVtGrp back;
        // The three fonts are still in the global table, so file index 1 has to lead back to table
        // index 2, and file index 2 to 1.
        ASSERT_EQ(Read(back, s.data(), stamp), 1);
        EXPECT_EQ(WatchingStream::Texts(back), before) << stamp;
    }
}

TEST_F(VectorSection, AddedFontsFromShiftJisFacesGetTheirCharset)
{
    FontTable source, target;
    // All three begin with charset 1, as Font sets it. The first two are stored in the target with
    // 128, the plain name keeps its 1.
    source.entries = {Font(u"@Arial"), Font(u"\u00C5b"), Font(u"Arial")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FindOrAddFontEntry(target, i, source), i);
    EXPECT_EQ(target.entries[0].charSet, 128);
    EXPECT_EQ(target.entries[1].charSet, 128);
    EXPECT_EQ(target.entries[2].charSet, 1);
    // The stored entry now has charset 128 instead of the 1 that Font gave, and still it is found
    // rather than added a second time.
    EXPECT_EQ(FindOrAddFontEntry(target, 0, source), 0); // already there
    // An index just past the source's entries, or a negative one, gives −1.
    EXPECT_EQ(FindOrAddFontEntry(target, 3, source), -1);
    EXPECT_EQ(FindOrAddFontEntry(target, -1, source), -1);
}

TEST_F(VectorSection, UnterminatedFaceNamesStayInTheirField)
{
    Bytes b = Bytes().U32(0).I32(0).I32(0).Pt(0, 0).Pt(0, 0).I32(0).I32(1);
    b.I32(0).I32(400).U32(0).U32(0);
    b.U16s(std::u16string(32, u'W')); // no terminator
    b.I32(199604);
    CKRsVtGrp g;
    ASSERT_EQ(Read(g, b.data, 20240717), 1);
    FontTable t;
    // Cuts out the font table alone, from its count at byte 48 up to the 4-byte end marker, to
    // look at the entry as it is read.
    MemoryStream s(std::vector<uint8_t>(b.data.begin() + 48, b.data.end() - 4));
    ASSERT_EQ(ReadFontTable(t, s, 20240717), 1);
    // The field holds 32 units, and the last gives way to the terminator, so 31 letters remain.
    EXPECT_EQ(std::u16string(t.entries[0].faceName), std::u16string(31, u'W'));
}

TEST_F(VectorSection, SectionsCutShortFailAndLeaveTheGroup)
{
    GlobalFontTable.entries.push_back(Font(u"Arial"));
    for (uint32_t stamp : {19980918u, 20031125u, 20240717u}) {
        CKRsVtGrp g;
        FillSampleGroup(g);
        const std::vector<uint8_t> bytes = Write(g, stamp);

        // One target serves all the cuts of a stamp, so anything a failed read left behind would
        // show up at the next check.
        CKRsVtGrp target;
        auto* keep = AppendTo(target, std::make_unique<CKRVLine>());
        keep->start = {9, 9};
        const EntityId keptId = keep->id;
        // Covers every length from nothing up to one byte short of the full section, so each field
        // is cut before, inside and after.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            std::vector<uint8_t> part(bytes.begin(),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            ASSERT_EQ(Read(target, part, stamp), 0) << stamp << " cut at " << cut;
            ASSERT_EQ(target.Count(), 1);
            ASSERT_EQ(target.At(0)->id, keptId);
            ASSERT_EQ(target.drawOrder[2].size(), 1u);
        }
    }
}

TEST_F(VectorSection, CorruptedSectionsNeverCrash)
{
    GlobalFontTable.entries.push_back(Font(u"Arial"));
    CKRsVtGrp g;
    FillSampleGroup(g);
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    std::mt19937 random(12345);
    for (uint32_t stamp : {20031125u, 20240717u}) {
        const std::vector<uint8_t> bytes = Write(g, stamp);
        for (int trial = 0; trial < 2000; ++trial) {
            std::vector<uint8_t> bad = bytes;
            // Up to three bytes change: a place may be drawn twice, or a byte may get the value it
            // already had. Some sections therefore still read.
            for (int k = 0; k < 3; ++k)
                bad[random() % bad.size()] = static_cast<uint8_t>(random());
            CKRsVtGrp back;
            if (Read(back, bad, stamp)) {
                // Whatever was accepted is complete and consistent.
                size_t listed = 0;
                for (const auto& list : back.drawOrder)
                    listed += list.size();
                // At most, not equal: an entity whose position repeats an earlier one is kept in
                // the group but not listed.
                EXPECT_LE(listed, static_cast<size_t>(back.Count()));
            }
        }
    }
}

TEST_F(VectorSection, LogFontsFromTheTable)
{
    LogFont current = CurrentTextFont;
    EXPECT_EQ(current.face(), u"ＭＳ ゴシック");
    EXPECT_EQ(current.escapement, 450);
    LogFont out;
    // No entry: the current font's face, weight and flags at the height
    // and direction asked for.
    ASSERT_EQ(MakeLogFont(-1, 12, 1, 0, out), 1);
    LogFont expected = CurrentTextFont;
    expected.height = -12;
    expected.escapement = 0;
    EXPECT_EQ(out, expected);

    LogFont bold;
    bold.setFaceName(u"Arial");
    bold.weight = 700;
    bold.italic = 1;
    bold.escapement = 900; // not part of a table entry
    EXPECT_EQ(FindOrAddFont(bold), 0);
    bold.escapement = 0;
    // The escapement is not compared, so the same font at another angle finds entry 0 again.
    EXPECT_EQ(FindOrAddFont(bold), 0);
    // The angle is in tenths of a degree with y running down the screen: (0, −1) points up and
    // gives 900, (1, −1) gives 450.
    const struct {
        double dx, dy;
        int32_t escapement;
    } cases[] = {
        {1, 0, 0}, {0, -1, 900}, {-1, 0, 1800}, {0, 1, 2700}, {1, -1, 450},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(MakeLogFont(0, 0, c.dx, c.dy, out), 1);
        EXPECT_EQ(out.escapement, c.escapement) << c.dx << "," << c.dy;
    }
    // The loop asked for height 0, which comes out as −1.
    EXPECT_EQ(out.height, -1);
    EXPECT_EQ(out.weight, 700);
    EXPECT_EQ(out.italic, 1);
    EXPECT_EQ(out.face(), u"Arial");
    MakeLogFont(0, 25, 1, 0, out);
    EXPECT_EQ(out.height, -25);
    // A direction that is not a number falls back to escapement 0, and the call still fills in the
    // font.
    MakeLogFont(0, 25, std::nan(""), 0, out);
    EXPECT_EQ(out.escapement, 0);
}

TEST_F(VectorSection, RoundTripThroughAFile)
{
    CKRsVtGrp g;
    FillSampleGroup(g);
    g.header.version = 20240717;
    // The process id keeps test processes running at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tm_vector_section_" + std::to_string(::getpid()) + ".bin");
    {
        FileStream out;
        ASSERT_TRUE(out.open(path, FileStream::Mode::Write));
        ASSERT_EQ(g.WriteGroup(out), 1);
        ASSERT_TRUE(out.commit());
    }
    FileStream in;
    ASSERT_TRUE(in.open(path, FileStream::Mode::Read));
    CKRsVtGrp back;
    back.header.version = 20240717;
    ASSERT_EQ(back.ReadGroup(in), 1);
    // The reader has to stop exactly behind the end marker, with no byte of the file left over.
    EXPECT_EQ(in.remaining(), 0);
    ASSERT_EQ(back.Count(), g.Count());
    for (int i = 0; i < g.Count(); ++i)
        EXPECT_EQ(Describe(*back.At(i)), Describe(*g.At(i)));
    in.close();
    std::filesystem::remove(path);
}

namespace {

// An entity as Describe gives it; a group as its own common part, then its
// members one by one, nested groups alike, and its drawing order.
std::vector<std::string> DescribeDeep(const CKRsVt& e, const std::string& indent = "")
{
    std::vector<std::string> lines = {indent + Describe(e)};
    if (e.GetType() != kTypeGroup)
        return lines;
    const auto& g = static_cast<const CKRsVtGrp&>(e);
    for (int i = 0; i < g.Count(); ++i)
        for (std::string& line : DescribeDeep(*g.At(i), indent + "  "))
            lines.push_back(std::move(line));
    std::string order = indent + "order";
    for (const auto& list : DrawOrderIndices(g)) {
        order += " |";
        for (int index : list)
            order += " " + std::to_string(index);
    }
    lines.push_back(order);
    return lines;
}

} // namespace

// A group inside a group inside the drawing comes back member for member,
// with its status, layer, pen and drawing order, and writes again to the
// same bytes; the drawing's own records around it are unchanged.
TEST_F(VectorSection, NestedGroupsRoundTripWhole)
{
    GlobalFontTable.entries.push_back(Font(u"ＭＳ ゴシック"));
    CKRsVtGrp root;
    auto* before = AppendTo(root, std::make_unique<CKRVLine>());
    before->start = {1, 2};
    before->end = {3, 4};
    auto outer = std::make_unique<CKRsVtGrp>();
    outer->status = kStatusGroupHead | kStatusSelected;
    outer->layer = 7;
    outer->pen = 12;
    FillSampleGroup(*outer);
    auto inner = std::make_unique<CKRsVtGrp>();
    inner->status = kStatusGroupMember;
    // The pointer stays good after inner is moved into outer, because the move passes on ownership
    // and leaves the entities where they are.
    auto* deepest = AppendTo(*inner, std::make_unique<CKRVLine>());
    deepest->start = {-5, 0};
    deepest->end = {5, 8};
    deepest->layer = 3;
    auto* text = AppendTo(*inner, std::make_unique<CKRVText>());
    text->text = u"入れ子";
    text->fontIndex = 0;
    inner->UpdateExtent(); // extents as the drawing keeps them
    ASSERT_GT(outer->AppendEntity(std::move(inner), 0), 0);
    outer->UpdateExtent();
    ASSERT_GT(root.AppendEntity(std::move(outer), 0), 0);
    auto* after = AppendTo(root, std::make_unique<CKRVLine>());
    after->start = {9, 9};
    after->end = {10, 12};

    const std::vector<std::string> want = DescribeDeep(root);
    const std::vector<uint8_t> bytes = Write(root, 20240717);
    SaveSeed(bytes, 20240717, "nested-groups");

    CKRsVtGrp back;
    ASSERT_EQ(Read(back, bytes, 20240717), 1);
    EXPECT_EQ(DescribeDeep(back), want);
    // Equal bytes also cover whatever the descriptions leave out.
    EXPECT_EQ(Write(back, 20240717), bytes);
    EXPECT_TRUE(ui_.messages().empty());
}

// A group record as writers before wrote it, its status word alone, still
// reads: an empty group, and the records after it as they were.
TEST_F(VectorSection, GroupRecordsOfOlderFilesStillRead)
{
    Bytes b = SectionHead(3);
    LineRecord(b, 0, 1);
    // Here 199604 is first the type word of the group record and not the end marker, though the
    // number is the same; the head announces three records and this is the second. Layer 4, pen 6,
    // position 2 and the status word follow, and then the next line begins at once.
    b.I32(199604).I32(4).I32(6).I32(2).U32(kStatusGroupHead);
    LineRecord(b, 1, 2);
    b.I32(199604);
    CKRsVtGrp g;
    ASSERT_EQ(Read(g, b.data, 20240717), 1);
    ASSERT_EQ(g.Count(), 3);
    ASSERT_EQ(g.At(1)->GetType(), kTypeGroup);
    const auto& group = static_cast<const CKRsVtGrp&>(*g.At(1));
    EXPECT_EQ(group.Count(), 0);
    EXPECT_EQ(group.status, kStatusGroupHead);
    EXPECT_EQ(group.layer, 4);
    EXPECT_EQ(group.pen, 6);
    EXPECT_EQ(static_cast<const CKRVLine&>(*g.At(2)).start, (tagDVT2D{2, 0}));
    // The group is not in this list. The lines, records 0 and 2, stand in it by their positions 0
    // and 1.
    EXPECT_EQ(DrawOrderIndices(g)[2], (std::vector<int>{0, 2}));
}
