// The language and orientation test on rows made by hand: Latin rows with
// ascenders and descenders counted at the levels between each row's edges
// and its lines, kanji rows of square characters with flat and tall
// strokes, and the thresholds that leave a page undecided.
#include "cleantool/sc_lang.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// Member kinds in a row 30 high (y 100 .. 129) with top line 105 and base
// line 124: the ascender level is y 102, the descender level y 126.
enum Kind { Small, Ascender, Descender, Square, Flat };

scObject member(Kind k, int32_t x)
{
    scObject o{};
    const int32_t w = k == Square ? 30 : k == Flat ? 20 : 10;
    int32_t y1 = 110, y2 = 124;
    if (k == Ascender)
        y1 = 100;
    if (k == Descender)
        y2 = 129;
    if (k == Square)
        y1 = 100, y2 = 129;
    if (k == Flat)
        y1 = 115, y2 = 118;
    o.xmin = x;
    o.xmax = x + w - 1;
    o.ymin = y1;
    o.ymax = y2;
    o.width = w;
    o.height = y2 - y1 + 1;
    return o;
}

struct Page {
    scPageLayout layout{};
    std::deque<scRow> rows;
    std::deque<std::vector<scObject>> members;
    std::vector<scRow*> array;

    void addRow(const std::vector<Kind>& kinds)
    {
        members.emplace_back();
        std::vector<scObject>& m = members.back();
        int32_t x = 0;
        for (const Kind k : kinds) {
            m.push_back(member(k, x));
            x += m.back().width + 4;
        }
        rows.emplace_back();
        scRow& r = rows.back();
        r.box.xmin = 0;
        r.box.xmax = x - 5;
        r.box.ymin = 100;
        r.box.ymax = 129;
        r.topLine = 105;
        r.baseLine = 124;
        r.memberCount = int32_t(m.size());
        for (size_t i = 0; i + 1 < m.size(); ++i)
            m[i].next = &m[i + 1];
        r.members = m.empty() ? nullptr : &m[0];
        array.push_back(&r);
        layout.rowArray = array.data();
        layout.rowCount = int32_t(array.size());
    }
};

std::pair<int32_t, int32_t> decide(Page& p)
{
    scIsEnglish = -1;
    set_isEnglish(&p.layout);
    return {scIsEnglish, scIsUpsidedown};
}

} // namespace

TEST(ScLangTest, PagesOfRows)
{
    struct Case {
        const char* name;
        int rows;
        std::vector<Kind> row;
        std::pair<int32_t, int32_t> expected; // English, upside down
    };
    const std::vector<Kind> latin = {Small, Ascender, Small, Ascender, Descender, Ascender, Small};
    const std::vector<Kind> turned = {Small,    Descender, Small, Descender,
                                      Ascender, Descender, Small};
    const std::vector<Kind> kanji = {Square, Square, Flat, Square, Square, Square};
    const Case cases[] = {
        {"no row of more than 3 members", 12, {Ascender, Descender, Small}, {0, 0}},
        // 10 rows: 30 ascender and 10 descender crossings.
        {"Latin", 10, latin, {1, 0}},
        // 9 rows: 9 descender crossings only, too few to decide.
        {"Latin, few descenders", 9, latin, {0, 0}},
        {"Latin upside down", 10, turned, {1, 1}},
        // Square characters cross both levels; with a flat stroke among
        // them the rows are kanji rows.
        {"kanji", 10, kanji, {0, 0}},
        // Square characters alone are no kanji row: the page stays Latin.
        {"squares without strokes", 10, {Square, Square, Square, Square}, {1, 0}},
    };
    for (const Case& c : cases) {
        Page p;
        for (int i = 0; i < c.rows; ++i)
            p.addRow(c.row);
        EXPECT_EQ(decide(p), c.expected) << c.name;
    }
}

// Once decided, the test leaves the answer until the flag is reset.
TEST(ScLangTest, DecidedOnceUntilReset)
{
    Page latin, empty;
    for (int i = 0; i < 10; ++i)
        latin.addRow({Small, Ascender, Small, Ascender, Descender, Ascender, Small});
    EXPECT_EQ(decide(latin), std::make_pair(1, 0));
    set_isEnglish(&empty.layout);
    EXPECT_EQ(std::make_pair(scIsEnglish, scIsUpsidedown), std::make_pair(1, 0));
    EXPECT_EQ(decide(empty), std::make_pair(0, 0));
}
