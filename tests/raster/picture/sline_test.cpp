/*
 * Checks the run-list and row-word functions of tiled one-bit pictures against a plain bit array
 * kept in step with the picture. A typical test draws a random BitModel, builds a picture from it,
 * calls a reader or writer, repeats the work pixel by pixel on the model and compares the two. An
 * sline is a list of start and end positions, the end not included, closed by two -1, whereas
 * pixel ranges given as x0 and x1 include both ends. Other tests set directory entries by hand to
 * get white, black or tile entries, or make allocations fail.
 */
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"

#include "bit_model.h"
#include "picture_handle.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using V = std::vector<int32_t>;

// GoogleTest builds a new fixture for each test, so each one starts from the same seed and draws
// the same numbers whichever other tests run. rnd(n) lies in 0..n-1, and rnd(0) gives 0 instead of
// dividing by zero. Adding or removing one draw changes all later draws of that test.
struct SlineTest : ToolboxTest {
    std::mt19937 rng{12345};
    uint32_t rnd(uint32_t n) { return n ? uint32_t(rng() % n) : 0u; }
};

// Expected row words of pixels x0..x1 (word 0 = tile column x0 / 32), pixels
// outside the range white.
std::vector<uint32_t> modelWords(const BitModel& m, uint32_t y, uint32_t x0, uint32_t x1,
                                 int32_t shift)
{
    // The ends are moved in 64 bits so that a negative shift cannot wrap. Words are still counted
    // from the unshifted column c0, so a caller must pick a shift that keeps x0 + shift at or
    // after the start of that word. With x0 = 3, x1 = 40 and shift = -3 the pixels land on 0..37
    // and take two words.
    const int64_t d0 = int64_t(x0) + shift, d1 = int64_t(x1) + shift;
    const uint32_t c0 = x0 / 32;
    const size_t n = size_t(d1 / 32 - c0 + 1);
    std::vector<uint32_t> w(n, 0);
    // p is where a pixel lands and p - shift is where it comes from.
    for (int64_t p = d0; p <= d1; ++p)
        if (m.at(uint32_t(p - shift), y))
            w[size_t(p / 32 - c0)] |= modelBit(uint32_t(p % 32));
    return w;
}

TEST_F(SlineTest, ReadMatchesModelOnRandomPictures)
{
    for (int round = 0; round < 30; ++round) {
        const uint32_t rows = 1 + rnd(100), columns = 1 + rnd(200);
        BitModel m = randomModel(rows, columns, rng);
        PictureHandle p(pictureFromModel(m));
        ASSERT_NE(p.get(), nullptr);
        std::vector<int32_t> buf(columns + 5);
        for (uint32_t y = 0; y < rows; ++y) {
            // The two ends are drawn independently, so x0 > x1 happens and has to read as an empty
            // list. About one row in three is read over its full width instead.
            uint32_t x0 = rnd(columns), x1 = rnd(columns);
            if (rnd(3) == 0) {
                x0 = 0;
                x1 = columns - 1;
            }
            int32_t* last = nullptr;
            ReadSlineTPicture(p.get(), y, buf.data(), x0, x1, &last);
            const V expect = modelRuns(m, y, x0, x1);
            ASSERT_EQ(slineVector(buf.data()), expect) << "row " << y << " " << x0 << ".." << x1;
            // The list closes with two -1, so the third value from the back is the end of the last
            // run: for {40, 51, -1, -1} that is index 1, the 51. An empty list has no such end,
            // and last then points at its second -1.
            if (expect.size() > 2)
                EXPECT_EQ(*last, expect[expect.size() - 3]);
            else
                EXPECT_EQ(last, buf.data() + 1);
            // The two sides have opposite senses: the model holds 1 for black, the function
            // returns 1 for white.
            EXPECT_EQ(TPicturePixelIsWhite(p.get(), x0, y), m.at(x0, y) ? 0 : 1);
        }
    }
}

TEST_F(SlineTest, ReadEdgeCases)
{
    // Rows come first, then columns: 40 by 100 pixels take 2 tile rows of 4 tile columns. A fresh
    // picture reads as all white.
    PictureHandle p(AllocTPicture(40, 100));
    int32_t s[16];
    int32_t* last = nullptr;
    ReadSlineTPicture(p.get(), 3, s, 0, 99, &last);
    EXPECT_EQ(slineVector(s), (V{-1, -1}));
    EXPECT_EQ(last, s + 1);
    // Storing this entry blackens columns 32..63 of rows 0..31 without any tile. Reading 40..50
    // must cut the run at both ends of the range, which gives 40 and 51.
    p->rowTable[0][1] = TILE_ENTRY_BLACK;
    ReadSlineTPicture(p.get(), 3, s, 40, 50, nullptr);
    EXPECT_EQ(slineVector(s), (V{40, 51, -1, -1}));
    ReadSlineTPicture(p.get(), 3, s, 50, 40, nullptr);
    EXPECT_EQ(slineVector(s), (V{-1, -1}));
    // The span starts in tile column 0, crosses the black entry of column 1 and ends in column 2.
    // The reader has to join the three pieces into one run 30..66, with no break at 32 or 64.
    EXPECT_EQ(FillSpanTPicture(p.get(), 5, 30, 65, 1), 1);
    ReadSlineTPicture(p.get(), 5, s, 0, 99, nullptr);
    EXPECT_EQ(slineVector(s), (V{30, 66, -1, -1}));
}

// Reads row y of pixels x0..x1 into a buffer of exactly the room the longest
// sline of that range takes (n + 3 integers), so that the sanitizer sees any
// write past it.
V readRow(const TPicture* p, uint32_t y, uint32_t x0, uint32_t x1)
{
    // Alternating pixels that begin and end black need the most room: 5 pixels make 3 runs, so 6
    // integers and the two -1, which is 5 + 3. A reversed range counts as 0 pixels; x1 >= x0 is
    // tested first because the unsigned difference would wrap.
    std::vector<int32_t> buf(size_t(x1 >= x0 ? x1 - x0 + 1 : 0) + 3);
    ReadSlineTPicture(p, y, buf.data(), x0, x1, nullptr);
    return slineVector(buf.data());
}

// Rows of a tile row read one after another while the directory changes
// between the reads, in every way an entry can: a tile made, freed, turned
// into a uniform entry, a uniform entry flipped, tile words changed.
TEST_F(SlineTest, ReadFollowsEveryChangeOfTheDirectory)
{
    // Both sizes are multiples of 32, giving 2 by 20 whole tiles, so blocks and tile words can be
    // changed without masking off pixels beyond the picture.
    const uint32_t rows = 64, columns = 640;
    BitModel m = randomModel(rows, columns, rng);
    const PictureHandle picture(pictureFromModel(m));
    TPicture* p = picture.get();
    // Repeats on the model what a uniform entry means for the picture: all 32 by 32 pixels of the
    // block take one colour.
    auto setBlock = [&](uint32_t r, uint32_t c, bool black) {
        for (uint32_t y = 32 * r; y < 32 * r + 32; ++y)
            for (uint32_t x = 32 * c; x < 32 * c + 32; ++x)
                m.at(x, y) = black;
    };
    for (int change = 0; change < 400; ++change) {
        const uint32_t r = rnd(2), c = rnd(columns / 32);
        // A reference into the directory, so the cases below change the picture's own entry and
        // not a copy.
        uint64_t& e = p->rowTable[r][c];
        switch (rnd(4)) {
        case 0: // a uniform entry of the other colour, freeing a tile
            // The tile has to be freed before the entry is overwritten, since the entry holds the
            // pointer to it.
            if (TileEntryTile(e))
                FreeTileBlock(p, TileEntryPointer(e));
            e = TileEntryBlack(e) ? TILE_ENTRY_WHITE : TILE_ENTRY_BLACK;
            // The model takes its colour from the entry as it now stands, so the two agree
            // whichever way the entry went.
            setBlock(r, c, TileEntryBlack(e));
            break;
        case 1: { // a span painted: may turn a uniform entry into a tile
            const uint32_t y = 32 * r + rnd(32), x0 = rnd(columns), x1 = x0 + rnd(columns - x0);
            const int32_t colour = int32_t(rnd(2));
            ASSERT_EQ(FillSpanTPicture(p, y, x0, x1, colour), 1);
            for (uint32_t x = x0; x <= x1; ++x)
                m.at(x, y) = uint8_t(colour);
            break;
        }
        // Here the entry keeps its value and only the memory it points to changes. A reader that
        // judged by entries alone whether its knowledge is still good would return the old pixels.
        // A uniform entry has no words, so nothing happens then.
        case 2: // a tile's words changed in place
            if (TileEntryTile(e)) {
                const uint32_t k = rnd(32), w = uint32_t(rng());
                TileEntryPointer(e)[k] = w;
                for (uint32_t b = 0; b < 32; ++b)
                    m.at(32 * c + b, 32 * r + k) = (w & modelBit(b)) != 0;
            }
            break;
        default: // nothing changed: the next reads may reuse what they know
            break;
        }
        // The reads stay in the tile row just changed but pick different rows of it, the first
        // over the full width so that the changed block is sure to be covered.
        for (int read = 0; read < 3; ++read) {
            const uint32_t y = 32 * r + rnd(32);
            uint32_t x0 = rnd(columns), x1 = x0 + rnd(columns - x0);
            if (read == 0) {
                x0 = 0;
                x1 = columns - 1;
            }
            ASSERT_EQ(readRow(p, y, x0, x1), modelRuns(m, y, x0, x1))
                << "change " << change << " row " << y << " " << x0 << ".." << x1;
        }
    }
}

// Rows far wider than the reader takes at once (32,768 pixels): ink and
// white stretches of every length, black entries and runs across tile
// columns, so that runs cross the places where the reader starts anew.
TEST_F(SlineTest, ReadRowsWiderThanTheReaderTakesAtOnce)
{
    // 32,768 pixels are 1,024 tile columns, so a full row spans two such pieces and part of a
    // third. Taking off 19 leaves 67,181 columns, of which the last tile column holds only 13.
    const uint32_t rows = 40, tileColumns = 2100, columns = 32 * tileColumns - 19;
    BitModel m(rows, columns);
    for (uint32_t c = 0; c < tileColumns;) {
        // Stretches are mostly 1 to 4 tile columns long; one in four is drawn from 1 to 14.
        const uint32_t length = 1 + rnd(rnd(4) == 0 ? 14 : 4);
        const uint32_t kind = rnd(4); // white, black, runs across columns, speckle
        for (uint32_t i = 0; i < length && c < tileColumns; ++i, ++c)
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 32 * c; x < std::min(columns, 32 * c + 32); ++x) {
                    if (kind == 1)
                        m.at(x, y) = 1;
                    else if (kind == 2)
                        m.at(x, y) = (x + 3 * y) % 45 < 30;
                    else if (kind == 3)
                        m.at(x, y) = rnd(9) == 0;
                }
    }
    // Black across the columns where the reader starts anew from column 0.
    for (uint32_t c : {1023u, 1024u, 2047u, 2048u})
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 32 * c; x < 32 * c + 32; ++x)
                m.at(x, y) = 1;
    const PictureHandle picture(pictureFromModel(m));
    TPicture* p = picture.get();
    for (uint32_t y = 0; y < rows; ++y) {
        ASSERT_EQ(readRow(p, y, 0, columns - 1), modelRuns(m, y, 0, columns - 1)) << "row " << y;
        for (int i = 0; i < 4; ++i) {
            const uint32_t x0 = rnd(columns), x1 = x0 + rnd(columns - x0);
            ASSERT_EQ(readRow(p, y, x0, x1), modelRuns(m, y, x0, x1))
                << "row " << y << " " << x0 << ".." << x1;
        }
    }
}

// Empty and full pictures of odd and whole-tile sizes, whole rows and
// single pixels.
TEST_F(SlineTest, ReadEmptyAndFullPictures)
{
    // The widths lie on, just below and just above tile borders. With 35 rows the second tile row
    // holds only rows 32..34, and the rows read below include both sides of the border at 32.
    for (uint32_t columns : {1u, 31u, 32u, 33u, 64u, 95u, 4097u})
        for (uint8_t colour : {uint8_t(0), uint8_t(1)}) {
            BitModel m(35, columns);
            std::fill(m.px.begin(), m.px.end(), colour);
            const PictureHandle picture(pictureFromModel(m));
            TPicture* p = picture.get();
            for (uint32_t y : {0u, 31u, 32u, 34u}) {
                EXPECT_EQ(readRow(p, y, 0, columns - 1), modelRuns(m, y, 0, columns - 1))
                    << columns;
                // One pixel gives either {x, x + 1, -1, -1} or the empty list.
                const uint32_t x = rnd(columns);
                EXPECT_EQ(readRow(p, y, x, x), modelRuns(m, y, x, x)) << columns << " " << x;
            }
        }
}

TEST_F(SlineTest, WritersMatchModelAndKeepOutsidePixelsWhite)
{
    for (int round = 0; round < 40; ++round) {
        const uint32_t rows = 1 + rnd(90), columns = 1 + rnd(150);
        BitModel m = randomModel(rows, columns, rng);
        PictureHandle p(pictureFromModel(m));
        for (int op = 0; op < 30; ++op) {
            const int32_t colour = int32_t(rnd(2));
            const int kind = int(rnd(3));
            // Runs are 1 to 40 pixels long with at least one pixel between them, so the list is
            // ascending and free of overlaps. The loop may go on to starts up to 9 pixels past the
            // width, which the writer has to accept and ignore.
            if (kind == 0) { // a row sline, possibly running past the width
                const uint32_t y = rnd(rows);
                V s;
                int32_t x = int32_t(rnd(8));
                while (x < int32_t(columns) + 10 && s.size() < 20) {
                    const int32_t e = x + 1 + int32_t(rnd(40));
                    s.push_back(x);
                    s.push_back(e);
                    x = e + 1 + int32_t(rnd(30));
                }
                s.push_back(-1);
                s.push_back(-1);
                ASSERT_EQ(WriteSlineTPicture(p.get(), y, s.data(), colour), 1);
                // The model stops at the first run that starts beyond the width, which is enough
                // because starts ascend, and cuts a run that crosses the edge.
                for (size_t i = 0; s[i] != -1 && uint32_t(s[i]) < columns; i += 2)
                    for (int32_t xx = s[i]; xx < s[i + 1] && uint32_t(xx) < columns; ++xx)
                        m.at(uint32_t(xx), y) = uint8_t(colour);
            } else if (kind == 1) { // a column
                const uint32_t x = rnd(columns);
                // For a column the sline holds rows. b can lie past the last row, and that part
                // must be dropped.
                const int32_t a = int32_t(rnd(rows)), b = a + 1 + int32_t(rnd(rows + 5));
                const V s{a, b, -1, -1};
                ASSERT_EQ(WriteSlineColumnTPicture(p.get(), x, s.data(), colour), 1);
                for (int32_t yy = a; yy < b && uint32_t(yy) < rows; ++yy)
                    m.at(x, uint32_t(yy)) = uint8_t(colour);
            } else { // a span inside the picture
                const uint32_t y = rnd(rows), x0 = rnd(columns), x1 = x0 + rnd(columns - x0);
                ASSERT_EQ(FillSpanTPicture(p.get(), y, x0, x1, colour), 1);
                for (uint32_t xx = x0; xx <= x1; ++xx)
                    m.at(xx, y) = uint8_t(colour);
            }
        }
        // The model has no pixels outside the picture, so comparing it says nothing about the
        // unused bits of edge tiles. Those are checked separately by the next line.
        ASSERT_EQ(modelFromPicture(p.get()), m) << "round " << round;
        ASSERT_EQ(blackOutsidePixels(p.get()), 0u);
    }
}

TEST_F(SlineTest, WritersKeepUniformEntriesWhereNothingChanges)
{
    PictureHandle p(AllocTPicture(64, 64));
    p->rowTable[0][0] = TILE_ENTRY_BLACK;
    const V s{32, 64, -1, -1};
    // The block count taken before the two writes shows later that neither of them allocated a
    // tile and kept it.
    const size_t blocks = heapBlockCount(TPictureHeap(p.get()));
    ASSERT_EQ(WriteSlineTPicture(p.get(), 3, s.data(), 0), 1); // white over white in tile (0, 1)
    EXPECT_EQ(p->rowTable[0][1], TILE_ENTRY_WHITE);
    ASSERT_EQ(FillSpanTPicture(p.get(), 3, 0, 31, 1), 1); // black over black
    EXPECT_EQ(p->rowTable[0][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(heapBlockCount(TPictureHeap(p.get())), blocks);
    // Row 40, column 33 falls in tile row 1, tile column 1, at word 40 - 32 = 8 and bit 33 - 32 =
    // 1. The white entry must become a tile whose other 31 words are zero.
    ASSERT_EQ(FillSpanTPicture(p.get(), 40, 33, 33, 1), 1);
    ASSERT_TRUE(TileEntryTile(p->rowTable[1][1]));
    const uint32_t* t = TileEntryPointer(p->rowTable[1][1]);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(t[k], k == 8 ? RunMask(1, 1) : 0u);
}

TEST_F(SlineTest, SpansAndColumnsPastThePictureStayInside)
{
    // The 40 by 40 picture is held in tiles covering 64 by 64, so the positions used below have
    // room in a tile but lie partly or wholly outside the picture. Such writes return 1 and leave
    // those bits white.
    PictureHandle p(AllocTPicture(40, 40));
    ASSERT_EQ(FillSpanTPicture(p.get(), 3, 30, 63, 1), 1);
    ASSERT_EQ(FillSpanTPicture(p.get(), 4, 45, 50, 1), 1);
    const std::vector<int32_t> col{0, 64, -1, -1};
    ASSERT_EQ(WriteSlineColumnTPicture(p.get(), 50, col.data(), 1), 1);
    ASSERT_EQ(WriteSlineColumnTPicture(p.get(), 39, col.data(), 1), 1);
    EXPECT_EQ(blackOutsidePixels(p.get()), 0u);
    // What remains is columns 30..39 of row 3 and the whole of column 39. The span at 45..50 and
    // column 50 leave no trace.
    BitModel want(40, 40);
    for (uint32_t x = 30; x < 40; ++x)
        want.at(x, 3) = 1;
    for (uint32_t y = 0; y < 40; ++y)
        want.at(39, y) = 1;
    EXPECT_EQ(modelFromPicture(p.get()), want);
}

TEST_F(SlineTest, FailingWritersLeaveThePictureAsItWas)
{
    BitModel m = randomModel(70, 130, rng);
    PictureHandle p(pictureFromModel(m));
    const V row{0, 130, -1, -1};
    const V col{0, 70, -1, -1};
    const uint32_t words[5] = {0x12345678u, 0, 0xFFFFFFFFu, 0x0F0F0F0Fu, 0xFFu};
    // From the nth allocation on, each one fails. With nth at 2 or 3 a writer can already hold new
    // tiles when it runs out of memory, so it must not have painted part of the row by then.
    for (long nth = 1; nth <= 3; ++nth) {
        for (int which = 0; which < 5; ++which) {
            heapFailEveryAllocationFrom(nth);
            int r = 1;
            switch (which) {
            case 0: r = WriteSlineTPicture(p.get(), 40, row.data(), 1); break;
            case 1: r = WriteSlineColumnTPicture(p.get(), 77, col.data(), 0); break;
            case 2: r = FillSpanTPicture(p.get(), 69, 0, 129, 1); break;
            case 3: r = PutRowWordsTPicture(p.get(), 33, 0, words, 5); break;
            case 4: r = OrRowWordsTPicture(p.get(), 1, 0, words, 5); break;
            }
            // Ends the failing before the checks, so that it is limited to the one call under
            // test.
            heapFailNthAllocation(0);
            if (r == 0) {
                EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
                // A writer that returns 0 must have changed no pixel at all, not even in tiles
                // that needed no memory.
                ASSERT_EQ(modelFromPicture(p.get()), m) << which;
            } else {
                // The result becomes the starting point for the next call, since the same picture
                // goes through all the cases.
                m = modelFromPicture(p.get()); // it fitted into blocks already held
            }
        }
    }
}

TEST_F(SlineTest, RowWordReadersMatchModel)
{
    for (int round = 0; round < 30; ++round) {
        const uint32_t rows = 1 + rnd(80), columns = 40 + rnd(200);
        BitModel m = randomModel(rows, columns, rng);
        PictureHandle p(pictureFromModel(m));
        for (int i = 0; i < 40; ++i) {
            const uint32_t y = rnd(rows);
            uint32_t x0 = rnd(columns), x1 = x0 + rnd(columns - x0);
            std::vector<uint32_t> got(16, 0);
            // The filler 0x5555 is odd and cannot be mistaken for an offset, which is a multiple
            // of 4, nor for the closing -1.
            std::vector<int16_t> offsets(16, 0x5555);
            GetRowWordsTPicture(p.get(), y, x0, x1, offsets.data(), got.data());
            const auto want = modelWords(m, y, x0, x1, 0);
            for (size_t k = 0; k < want.size(); ++k)
                ASSERT_EQ(got[k], want[k]) << k;
            // The list gives byte offsets, 4 * k for word k. Only one direction is checked here: a
            // word with ink must be listed, but a zero word may be listed too.
            for (size_t k = 0; k < want.size(); ++k) {
                if (want[k]) {
                    EXPECT_NE(std::find(offsets.begin(), offsets.end(), int16_t(4 * k)),
                              offsets.end());
                }
            }

            const int32_t d = int32_t(rnd(31)) + 1;
            // A right shift is tried only if the first pixel stays in its word, a left shift
            // further down only if it does not go below bit 0 of it. For x0 = 40, which is bit 8,
            // that allows 1..23 to the right and 1..8 to the left.
            if ((x0 % 32) + uint32_t(d) < 32) {
                // Filling the buffer with other bits first shows that the words are stored, not
                // ORed, and that zero words are written as well.
                std::fill(got.begin(), got.end(), 0xDEADBEEFu);
                GetRowWordsShiftedTPicture(p.get(), y, x0, x1, offsets.data(), got.data(), d);
                const auto w = modelWords(m, y, x0, x1, d);
                for (size_t k = 0; k < w.size(); ++k)
                    ASSERT_EQ(got[k], w[k]) << "right " << d << " word " << k;
                // Unlike the unshifted read above, the number of listed offsets must equal the
                // number of words that are not zero.
                size_t listed = 0;
                while (offsets[listed] != -1)
                    ++listed;
                EXPECT_EQ(listed, size_t(std::count_if(w.begin(), w.end(),
                                                       [](uint32_t v) { return v != 0; })));
            }
            if (uint32_t(d) <= x0 % 32) {
                std::fill(got.begin(), got.end(), 0xDEADBEEFu);
                GetRowWordsShiftedTPicture(p.get(), y, x0, x1, nullptr, got.data(), -d);
                const auto w = modelWords(m, y, x0, x1, -d);
                for (size_t k = 0; k < w.size(); ++k)
                    ASSERT_EQ(got[k], w[k]) << "left " << d << " word " << k;
            }

            // Up to 40 rows, so a group can touch three tile rows: rows 31..70 begin on the last
            // row of one and end in the third.
            const uint32_t y1 = y + rnd(std::min(rows - y, 40u));
            std::vector<uint32_t> orWords(16, 0);
            GetRowsOrWordsTPicture(p.get(), y, y1, x0, x1, offsets.data(), orWords.data());
            std::vector<uint32_t> expect(want.size(), 0);
            for (uint32_t yy = y; yy <= y1; ++yy) {
                const auto r = modelWords(m, yy, x0, x1, 0);
                for (size_t k = 0; k < r.size(); ++k)
                    expect[k] |= r[k];
            }
            for (size_t k = 0; k < expect.size(); ++k)
                ASSERT_EQ(orWords[k], expect[k]);
        }
    }
}

TEST_F(SlineTest, OrOfRowsMatchesModelAcrossTileRowsAndEntryKinds)
{
    const uint32_t rows = 150, columns = 230;
    BitModel m(rows, columns); // sparse noise: each row differs from its neighbours
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x)
            m.at(x, y) = rnd(40) == 0;
    // Rows 32..63 and columns 64..95 are exactly tile row 1, tile column 2; the white block below
    // is tile row 3, tile column 4.
    for (uint32_t y = 32; y < 64; ++y) // a uniform black entry
        for (uint32_t x = 64; x < 96; ++x)
            m.at(x, y) = 1;
    for (uint32_t y = 96; y < 128; ++y) // and a white one
        for (uint32_t x = 128; x < 160; ++x)
            m.at(x, y) = 0;
    PictureHandle p(pictureFromModel(m));
    ASSERT_NE(p.get(), nullptr);
    // Entries of odd tile columns carry the undo mark, as during an edit.
    for (uint32_t tr = 0; tr < p->tileRows; ++tr)
        for (uint32_t tc = 1; tc < p->tileColumns; tc += 2)
            p->rowTable[tr][tc] |= TILE_ENTRY_SAVED;
    struct Case {
        uint32_t y0, y1, x0, x1;
    };
    // Rows and columns include both ends. Rows 31..32 take one row from each side of a tile
    // border; 63..96 take the last row of one tile row, a whole one and the first row of the next.
    // Rows 40..50 with columns 64..95 lie wholly in the black block.
    const Case cases[] = {
        {0, 0, 0, columns - 1},
        {3, 17, 5, 200},
        {0, 31, 0, columns - 1},
        {31, 32, 1, 229},
        {20, 75, 33, 170},
        {40, 50, 64, 95},
        {0, rows - 1, 0, columns - 1},
        {100, 120, 120, 170},
        {63, 96, 31, 32},
        {140, 149, 200, 229},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got(12, 0);
        std::vector<int16_t> offsets(12, 0x5555);
        GetRowsOrWordsTPicture(p.get(), c.y0, c.y1, c.x0, c.x1, offsets.data(), got.data());
        // Word 0 is the tile column that holds x0. For columns 33..170 that is column 1, so the
        // result has 170 / 32 - 1 + 1 = 5 words.
        std::vector<uint32_t> want(c.x1 / 32 - c.x0 / 32 + 1, 0);
        for (uint32_t y = c.y0; y <= c.y1; ++y)
            for (uint32_t x = c.x0; x <= c.x1; ++x)
                if (m.at(x, y))
                    want[(x - c.x0 / 32 * 32) / 32] |= modelBit(x % 32);
        for (size_t k = 0; k < want.size(); ++k)
            ASSERT_EQ(got[k], want[k]) << c.y0 << ".." << c.y1 << " word " << k;
        std::vector<int16_t> listed;
        for (const int16_t* o = offsets.data(); *o != -1; ++o)
            listed.push_back(*o);
        for (size_t k = 0; k < want.size(); ++k)
            if (want[k]) {
                EXPECT_NE(std::find(listed.begin(), listed.end(), int16_t(4 * k)), listed.end())
                    << c.y0 << ".." << c.y1 << " word " << k;
            }
        // Together with the next check this asks for strictly ascending offsets. The same word
        // gets ink from several tile rows, and it must still be listed once.
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
        EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
    }
}

// Groups of rows of one tile row, each ORed into its own words, against the
// bit array: white, black, random and speckled pictures, one of a width
// that is no multiple of 32 and one whose last tile row is cut short;
// groups that overlap, repeat, take one row or the whole tile row; words
// that already hold ink, which the groups' rows are ORed to.
TEST_F(SlineTest, TileRowGroupsMatchModel)
{
    struct Picture {
        const char* name;
        BitModel m;
    };
    std::vector<Picture> pictures;
    pictures.push_back({"white", BitModel(70, 100)});
    pictures.push_back({"black", BitModel(70, 100)});
    std::fill(pictures.back().m.px.begin(), pictures.back().m.px.end(), uint8_t(1));
    pictures.push_back({"random", randomModel(96, 230, rng)});
    BitModel speckle(75, 1001);
    for (uint8_t& px : speckle.px)
        px = rnd(9) == 0;
    pictures.push_back({"speckle", speckle});
    using Groups = std::vector<std::pair<uint32_t, uint32_t>>;
    // Rows count within the tile row, 0..31, and both ends belong to the group. In {0, 16}, {16,
    // 31} row 16 therefore goes into both.
    const Groups groupSets[] = {
        {{0, 31}},
        {{0, 16}, {16, 31}},
        {{5, 5}},
        {{0, 0}, {31, 31}, {3, 20}, {7, 9}},
        {{10, 27}, {0, 31}, {12, 13}, {10, 27}},
        {{0, 12}, {12, 24}, {24, 31}},
        {{0, 3}, {4, 8}, {9, 14}, {20, 26}, {28, 31}},
    };
    for (const Picture& pic : pictures) {
        const BitModel& m = pic.m;
        PictureHandle p(pictureFromModel(m));
        ASSERT_NE(p.get(), nullptr);
        // Entries of odd tile columns carry the undo mark, as during an edit.
        for (uint32_t tr = 0; tr < p->tileRows; ++tr)
            for (uint32_t tc = 1; tc < p->tileColumns; tc += 2)
                p->rowTable[tr][tc] |= TILE_ENTRY_SAVED;
        const uint32_t W = m.columns;
        // Columns 33..40 stay inside one word, 31..32 take a single pixel from each of two words,
        // and the last span is the final pixel of the row.
        const std::pair<uint32_t, uint32_t> spans[] = {
            {0, W - 1}, {5, W - 7}, {33, 40}, {31, 32}, {W - 1, W - 1}};
        for (uint32_t t = 0; t < p->tileRows; ++t)
            for (const Groups& groups : groupSets)
                for (const auto& span : spans) {
                    const uint32_t x0 = span.first, x1 = span.second;
                    const uint32_t n = uint32_t(groups.size()), c0 = x0 / 32;
                    const size_t count = x1 / 32 - c0 + 1;
                    // Odd groups start from the words of row 0 over the span.
                    const auto rowWords = [&](uint32_t y) {
                        // One word more than the span needs. It starts at zero and is compared
                        // with the rest, so a write just past the span shows up.
                        std::vector<uint32_t> w(count + 1, 0);
                        // The last tile row may have fewer than 32 rows: with 70 rows, tile row 2
                        // holds only 64..69. Group rows beyond that count as white.
                        if (y < m.rows)
                            for (uint32_t x = x0; x <= x1; ++x)
                                if (m.at(x, y))
                                    w[x / 32 - c0] |= modelBit(x % 32);
                        return w;
                    };
                    std::vector<std::vector<uint32_t>> got(n), want(n);
                    std::vector<uint32_t*> into(n);
                    std::vector<uint32_t> first(n), last(n);
                    for (uint32_t g = 0; g < n; ++g) {
                        // Even groups start from zero and odd ones from existing ink, which must
                        // survive in the result. want begins as a copy for that reason.
                        got[g] = g % 2 ? rowWords(0) : std::vector<uint32_t>(count + 1, 0);
                        want[g] = got[g];
                        // The pointer is taken after the words are in place; got keeps its size
                        // from here on, so it stays valid for the call.
                        into[g] = got[g].data();
                        first[g] = groups[g].first;
                        last[g] = groups[g].second;
                        for (uint32_t k = first[g]; k <= last[g]; ++k) {
                            const auto r = rowWords(32 * t + k);
                            for (size_t i = 0; i < count; ++i)
                                want[g][i] |= r[i];
                        }
                    }
                    OrTileRowGroupsTPicture(p.get(), t, n, first.data(), last.data(), x0, x1,
                                            into.data());
                    for (uint32_t g = 0; g < n; ++g)
                        ASSERT_EQ(got[g], want[g])
                            << pic.name << " tile row " << t << " columns " << x0 << ".." << x1
                            << " group " << first[g] << ".." << last[g];
                }
    }
}

TEST_F(SlineTest, ShiftedReadsOfBlackRows)
{
    PictureHandle p(AllocTPicture(32, 96));
    p->rowTable[0][0] = p->rowTable[0][1] = TILE_ENTRY_BLACK;
    uint32_t w[4] = {};
    // Pixels 0..31 move to 8..39: 24 bits from bit 8 of word 0, and the first 8 bits of word 1. No
    // offset list is asked for.
    GetRowWordsShiftedRightTPicture(p.get(), 0, 0, 31, nullptr, w, 8);
    EXPECT_EQ(w[0], RunMask(8, 24));
    EXPECT_EQ(w[1], RunMask(0, 8));
    // Pixels 3..40 move to 0..37, which fills word 0 and the first 6 bits of word 1. The buffer
    // still holds the previous result and is overwritten.
    GetRowWordsShiftedLeftTPicture(p.get(), 0, 3, 40, nullptr, w, 3);
    EXPECT_EQ(w[0], 0xFFFFFFFFu);
    EXPECT_EQ(w[1], RunMask(0, 6));
}

TEST_F(SlineTest, RowWordWritersMatchModel)
{
    for (int round = 0; round < 30; ++round) {
        const uint32_t rows = 1 + rnd(70), columns = 1 + rnd(200);
        BitModel m = randomModel(rows, columns, rng);
        PictureHandle p(pictureFromModel(m));
        for (int i = 0; i < 20; ++i) {
            const uint32_t y = rnd(rows), t = rnd(p->tileColumns);
            const uint32_t n = 1 + rnd(p->tileColumns - t);
            std::vector<uint32_t> words(n);
            // Full and empty words are made frequent because they can match a uniform entry, where
            // random bits hardly ever would.
            for (auto& w : words)
                w = rnd(3) == 0 ? 0xFFFFFFFFu : rnd(3) == 0 ? 0 : uint32_t(rng());
            const bool orInto = rnd(2);
            ASSERT_EQ(orInto ? OrRowWordsTPicture(p.get(), y, t, words.data(), n)
                             : PutRowWordsTPicture(p.get(), y, t, words.data(), n),
                      1);
            for (uint32_t k = 0; k < n; ++k)
                for (uint32_t b = 0; b < 32; ++b) {
                    const uint32_t x = (t + k) * 32 + b;
                    // The words may have ink in bits beyond the width. The writer has to drop it,
                    // which the count of black outside pixels confirms after the loop.
                    if (x >= columns)
                        continue;
                    const bool bit = words[k] & modelBit(b);
                    // OR keeps ink that is already there, while Put replaces the pixel even if the
                    // new bit is white.
                    m.at(x, y) = orInto ? (m.at(x, y) | bit) : bit;
                }
        }
        ASSERT_EQ(modelFromPicture(p.get()), m);
        ASSERT_EQ(blackOutsidePixels(p.get()), 0u);
    }
}

TEST_F(SlineTest, PutRowWordsKeepsUniformEntriesForTheirOwnColour)
{
    PictureHandle p(AllocTPicture(64, 64));
    p->rowTable[0][0] = TILE_ENTRY_BLACK;
    const uint32_t ones[2] = {0xFFFFFFFFu, 0};
    // A full word over the black entry and a zero word over the white one change no pixel, so both
    // entries stay uniform.
    ASSERT_EQ(PutRowWordsTPicture(p.get(), 4, 0, ones, 2), 1);
    EXPECT_EQ(p->rowTable[0][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(p->rowTable[0][1], TILE_ENTRY_WHITE);
    const uint32_t other = 0x0Fu;
    // 0x0F clears pixels of a black row, so the entry must turn into a tile: word 4 takes the new
    // value and the other rows stay full, as word 5 shows.
    ASSERT_EQ(PutRowWordsTPicture(p.get(), 4, 0, &other, 1), 1);
    ASSERT_TRUE(TileEntryTile(p->rowTable[0][0]));
    EXPECT_EQ(TileEntryPointer(p->rowTable[0][0])[4], 0x0Fu);
    EXPECT_EQ(TileEntryPointer(p->rowTable[0][0])[5], 0xFFFFFFFFu);
}

TEST_F(SlineTest, MaskRowWords)
{
    PictureHandle p(AllocTPicture(32, 96));
    // The three tile columns are now white, black and a tile with ink in row 2, so one call meets
    // each kind of entry.
    p->rowTable[0][1] = TILE_ENTRY_BLACK;
    uint32_t* t = AllocTPictureTile(p.get(), 0);
    t[2] = 0xF0F0F0F0u;
    p->rowTable[0][2] = TileEntryFromPointer(t);
    const uint32_t masks[4] = {0xFFu, 0xFF00u, 0xFFFFFFFFu, 0};
    uint32_t acc[3] = {1, 0, 0};
    // One mask is used for each tile column, so the returned pointer stands after the third and
    // the fourth is left unread. The masked words are ORed to acc, which is why acc[0] keeps its 1
    // although its tile column is white.
    EXPECT_EQ(MaskRowWordsTPicture(p.get(), 2, 0, masks, acc), masks + 3);
    EXPECT_EQ(acc[0], 1u);
    EXPECT_EQ(acc[1], 0xFF00u);
    EXPECT_EQ(acc[2], 0xF0F0F0F0u);
    uint32_t a = 0;
    EXPECT_EQ(MaskRowWordTPicture(p.get(), 3, 2, 0xFFFFFFFFu, &a), 0u); // zero tile word
    EXPECT_EQ(MaskRowWordTPicture(p.get(), 2, 2, 0xFFu, &a), 0xF0u);
    // The function returns the accumulated word, not only the new bits: 0xF0 from the call before
    // and 0x100 from the black entry give 0x1F0. The order of these calls matters.
    EXPECT_EQ(MaskRowWordTPicture(p.get(), 2, 1, 0x100u, &a), 0x1F0u);
}

TEST_F(SlineTest, ClosestBlackPixelMatchesBruteForce)
{
    for (int round = 0; round < 30; ++round) {
        const uint32_t rows = 1 + rnd(60), columns = 1 + rnd(90);
        BitModel m(rows, columns);
        // Zero dots leave the picture empty, in which case the search has to return 0. Few dots
        // make it look far from the starting point.
        const int dots = int(rnd(6));
        for (int i = 0; i < dots; ++i)
            m.at(rnd(columns), rnd(rows)) = 1;
        if (rnd(4) == 0)
            m = randomModel(rows, columns, rng);
        PictureHandle p(pictureFromModel(m));
        // The point lies in -10..columns + 9 and -10..rows + 9, so searches from outside the
        // picture are covered.
        const int32_t px = int32_t(rnd(columns + 20)) - 10, py = int32_t(rnd(rows + 20)) - 10;
        int64_t best = -1;
        int32_t bx = 0, by = 0;
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                if (m.at(x, y)) {
                    // The coordinates are widened to signed 64 bits first; in unsigned arithmetic
                    // a negative px would wrap.
                    const int64_t d = (int64_t(x) - px) * (int64_t(x) - px) +
                                      (int64_t(y) - py) * (int64_t(y) - py);
                    // The strict comparison keeps the first of several equally near pixels, and
                    // the scan goes row by row from the left. Ties thus go to the upper row, then
                    // to the left column, and the function must choose alike.
                    if (best < 0 || d < best) {
                        best = d;
                        bx = int32_t(x);
                        by = int32_t(y);
                    }
                }
        int32_t ox = -7, oy = -7;
        const int r = FindClosestBlackPixelTPicture(p.get(), px, py, &ox, &oy);
        if (best < 0) {
            EXPECT_EQ(r, 0);
        } else {
            ASSERT_EQ(r, 1);
            EXPECT_EQ(ox, bx);
            EXPECT_EQ(oy, by);
        }
    }
}

TEST_F(SlineTest, ClosestBlackPixelFarAwayIsStillFound)
{
    // The squared distance, about 1e10, no longer fits 32 bits.
    PictureHandle p(AllocTPicture(2, 100000));
    // The only black pixel is the very last one of the picture, at squared distance 99999 * 99999
    // + 1 = 9,999,800,002 from the origin.
    ASSERT_EQ(FillSpanTPicture(p.get(), 1, 99999, 99999, 1), 1);
    int32_t x = 0, y = 0;
    ASSERT_EQ(FindClosestBlackPixelTPicture(p.get(), 0, 0, &x, &y), 1);
    EXPECT_EQ(x, 99999);
    EXPECT_EQ(y, 1);
}

TEST_F(SlineTest, ClosestBlackPixelTiesPreferUpperThenLeft)
{
    PictureHandle p(AllocTPicture(20, 20));
    // Four pixels lie at distance 2 from (10, 10). The lower one is painted first, so the order of
    // painting cannot explain why the one in row 8 is found.
    EXPECT_EQ(FillSpanTPicture(p.get(), 12, 10, 10, 1), 1);
    EXPECT_EQ(FillSpanTPicture(p.get(), 8, 10, 10, 1), 1);
    EXPECT_EQ(FillSpanTPicture(p.get(), 10, 8, 8, 1), 1);
    EXPECT_EQ(FillSpanTPicture(p.get(), 10, 12, 12, 1), 1);
    int32_t x = 0, y = 0;
    ASSERT_EQ(FindClosestBlackPixelTPicture(p.get(), 10, 10, &x, &y), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 8);
}

TEST_F(SlineTest, SlineHelpers)
{
    int32_t out[32];
    // 3..5 and 5..9 only touch and are still joined to 3..9. The run 12..12 has no width and comes
    // out as one pixel, 12..13. The returned pointer stands on the second -1, here index 5.
    const V a{3, 5, 5, 9, 12, 12, -1, -1};
    int32_t* end = NormalizeSline(a.data(), out);
    EXPECT_EQ(slineVector(out), (V{3, 9, 12, 13, -1, -1}));
    EXPECT_EQ(end, out + 5);
    // 2..4 lies inside 0..10 and must not pull the end back; 6..12 then extends it to 12.
    const V overlap{0, 10, 2, 4, 6, 12, 20, 25, -1, -1};
    NormalizeSline(overlap.data(), out);
    EXPECT_EQ(slineVector(out), (V{0, 12, 20, 25, -1, -1}));
    const V none{-1, -1};
    NormalizeSline(none.data(), out);
    EXPECT_EQ(slineVector(out), (V{-1, -1}));

    // Scaled by 2, offset 5, limit 30: (1,2) -> end -1 skipped; (4,8) -> (3,11);
    // (10,20) -> (15,30) cut at the limit, which ends the list.
    const V src{1, 2, 4, 8, 10, 20, 22, 23, -1, -1};
    ScaleSlineClipped(src.data(), out, 2.0, 5.0, 30);
    EXPECT_EQ(slineVector(out), (V{3, 11, 15, 30, -1, -1}));
    // With the offset of 1 subtracted, 0..3 becomes -1..2 and is cut to start at 0, while 40..50
    // starts at 39, past the limit of 30, and is left out.
    const V start{0, 3, 40, 50, -1, -1};
    ScaleSlineClipped(start.data(), out, 1.0, 1.0, 30);
    EXPECT_EQ(slineVector(out), (V{0, 2, -1, -1}));

    V s{10, 20, 30, 31, -1, -1};
    // Works in place and leaves the two -1 as they are. The pointer returned by this function and
    // by ScaleSlineFixed stands on the first -1, index 4, whereas CopySline returns the second.
    EXPECT_EQ(OffsetSline(s.data(), -10), s.data() + 4);
    EXPECT_EQ(s, (V{0, 10, 20, 21, -1, -1}));
    // The factor is fixed point with 32768 as 1.0, so 3 * 16384 = 49152 is 1.5. Fractions are
    // dropped: the end 21 gives 31.5 and becomes 31.
    EXPECT_EQ(ScaleSlineFixed(s.data(), 3 * 16384), s.data() + 4); // x 1.5
    EXPECT_EQ(s, (V{0, 15, 30, 31, -1, -1}));
    EXPECT_EQ(CopySline(s.data(), out), out + 5);
    EXPECT_EQ(slineVector(out), slineVector(s.data()));

    // A negative size is refused with its own error code, distinct from the one for exhausted
    // memory below.
    EXPECT_EQ(alloc_sline(-1), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
    int32_t* buf = alloc_sline(100);
    ASSERT_NE(buf, nullptr);
    // A buffer for width 100 has to hold at least 105 integers, two more than the 103 that the
    // longest sline of 100 pixels could take.
    EXPECT_GE(heapBlockSize(buf), 105 * sizeof(int32_t));
    free_sline(buf);
    heapFailNthAllocation(1);
    EXPECT_EQ(alloc_sline(10), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
}

} // namespace
