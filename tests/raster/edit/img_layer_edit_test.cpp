// Edits of the image-layer record through the cut work file, against the
// naive bit model: a selection cut, moved and pasted back equals the
// original; pastes report their command's status; a failed paste after a
// move gives the erased pixels back.
#include "tests/raster/edit/img_layer_support.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <utility>

using ImgLayerEdit = ImgLayerTest;

namespace {

// Two separate blocks and a frame: moving the first block keeps clear of
// the rest.
BitModel scene()
{
    BitModel m(64, 96);
    fillRect(m, 8, 8, 23, 19);
    fillRect(m, 60, 30, 70, 50);
    for (uint32_t x = 0; x < 96; ++x)
        m.at(x, 63) = 1;
    return m;
}

// The smallest x and the largest y of the black pixels.
std::pair<int, int> lowerLeft(const BitModel& m)
{
    int x0 = int(m.columns), y1 = -1;
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y)) {
                x0 = std::min(x0, int(x));
                y1 = std::max(y1, int(y));
            }
    return {x0, y1};
}

} // namespace

TEST_F(ImgLayerEdit, MovedSelectionMatchesTheModelAndComesBack)
{
    const BitModel m = scene();
    CKImgLayer layer;
    loadModel(layer, m);
    const gPoint a{5, 5}, b{30, 25};
    ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
    const BitModel block = windowOf(m, 5, 5, 30, 25);

    const gPoint from{10, 10}, to{25, 30};
    ASSERT_EQ(layer.MoveOrCopySelection(&from, &to, 0, 0), 1);
    EXPECT_EQ(whole(layer), orModels(andNotModels(m, block), shifted(block, 15, 20)));
    EXPECT_EQ(selection(), shifted(block, 15, 20)) << "the moved pixels stay selected";

    ASSERT_EQ(layer.MoveOrCopySelection(&to, &from, 0, 0), 1);
    ASSERT_EQ(layer.CancelSelection(), 1);
    EXPECT_EQ(whole(layer), m);
}

TEST_F(ImgLayerEdit, CopyKeepsTheSource)
{
    {
        const BitModel m = scene();
        CKImgLayer layer;
        loadModel(layer, m);
        const gPoint a{5, 5}, b{30, 25};
        ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
        const BitModel block = windowOf(m, 5, 5, 30, 25);
        const gPoint from{0, 0}, to{30, 0};
        ASSERT_EQ(layer.MoveOrCopySelection(&from, &to, 0, 1), 1);
        ASSERT_EQ(layer.CancelSelection(), 1);
        EXPECT_EQ(whole(layer), orModels(m, shifted(block, 30, 0)));
    }
}

// The cut work file carries a selection to another layer, where it is
// pasted whole and selected.
TEST_F(ImgLayerEdit, CutAndPasteFloatingIntoAnotherLayer)
{
    const BitModel m = scene();
    CKImgLayer source, target;
    loadModel(source, m, "a.tif");
    ASSERT_EQ(target.CreateBlankImage(96, 80, 200, 200), 1);
    const gPoint a{5, 5}, b{30, 25};
    ASSERT_EQ(source.SelectWindow(&a, &b, 0), 1);
    ASSERT_EQ(source.CutSelectionToCutFile(), 1);
    EXPECT_EQ(whole(source), m) << "a cut to the file keeps the image";

    ASSERT_EQ(target.PasteFileFloating(CutWorkFilePath().u16string()), 1);
    EXPECT_EQ(target.blank, 0);
    BitModel block(80, 96);
    fillRect(block, 8, 8, 23, 19);
    const BitModel got = whole(target);
    const auto [x0, y1] = lowerLeft(got);
    EXPECT_EQ(got, shifted(block, x0 - 8, y1 - 19));
    EXPECT_EQ(selection(), got);
}

// A paste reports what its command reported, and a failed one leaves the
// layer blank.
TEST_F(ImgLayerEdit, PastesReportTheirCommand)
{
    CKImgLayer layer;
    ASSERT_EQ(layer.CreateBlankImage(40, 30, 200, 200), 1);
    EXPECT_EQ(layer.PasteFileFloating(u16("missing.tif")), 0);
    gPoint at{3, 100};
    EXPECT_EQ(layer.PasteFileAt(&at, u16("missing.tif")), 0);
    EXPECT_EQ(at.y, 29) << "the point is moved onto the image even so";
    EXPECT_EQ(layer.blank, 1);

    BitModel clip(4, 5);
    fillRect(clip, 0, 0, 4, 3);
    writeTiff(path("clip.tif"), clip, 200, 200);
    gPoint at2{10, 40};
    ASSERT_EQ(layer.PasteFileAt(&at2, u16("clip.tif")), 1);
    EXPECT_EQ(at2.y, 29);
    EXPECT_EQ(layer.blank, 0);
}

namespace {

bool spoilArmed = false;
std::string spoilPath;

// Announced with the background colour while the move erases its source:
// the cut work file is spoiled then, so the paste that follows fails.
void spoilCutFile(uint32_t color, uint32_t)
{
    if (!spoilArmed || color != 77)
        return;
    std::ofstream(spoilPath, std::ios::binary | std::ios::trunc) << "not a raster";
}

} // namespace

TEST_F(ImgLayerEdit, FailedPasteAfterAMoveRestoresTheSource)
{
    const BitModel m = scene();
    CKImgLayer layer;
    loadModel(layer, m);
    reditColor colour{-1, 77, -1, spoilCutFile};
    ASSERT_EQ(RasterEdit(REDIT_COLOR, &colour), REDIT_OK);
    const gPoint a{5, 5}, b{30, 25};
    ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
    spoilPath = CutWorkFilePath().string();
    spoilArmed = true;
    const gPoint from{0, 0}, to{30, 0};
    const int result = layer.MoveOrCopySelection(&from, &to, 0, 0);
    spoilArmed = false;
    reditColor off{-1, 2, -1, nullptr};
    (void)RasterEdit(REDIT_COLOR, &off);
    reditState().colorCallback = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(whole(layer), m) << "the erased pixels are back";
    EXPECT_EQ(selection(), windowOf(m, 5, 5, 30, 25)) << "and selected again";
}

// Mirroring twice about the same line gives the picture back; the centre
// line of the image and the line through its centre point (between the
// middle pixels of the even sides) agree.
TEST_F(ImgLayerEdit, MirrorTwiceGivesThePictureBack)
{
    BitModel m(64, 96);
    fillRect(m, 8, 8, 23, 19);
    fillRect(m, 60, 30, 70, 50);
    const gPoint centre{47.5, 31.5};
    for (auto [first, second] : {std::pair{0, 2}, std::pair{1, 3}, std::pair{2, 0}}) {
        SCOPED_TRACE(first);
        CKImgLayer layer;
        loadModel(layer, m);
        ASSERT_EQ(layer.SelectWholeImage(0, 0), 1);
        EXPECT_EQ(layer.MirrorSelection(4, &centre), 0);
        ASSERT_EQ(layer.MirrorSelection(first, &centre), 1);
        EXPECT_NE(whole(layer), m);
        ASSERT_EQ(layer.MirrorSelection(second, &centre), 1);
        ASSERT_EQ(layer.CancelSelection(), 1);
        EXPECT_EQ(whole(layer), m);
    }
}

// The whole layer mirrored about its centre lines, against a naive mirror
// of the bit array (column x to W - 1 - x, row y to H - 1 - y), for odd and
// even sides: nothing falls off, and a second mirror gives it back.
TEST_F(ImgLayerEdit, MirrorAboutTheImagesCentreLines)
{
    std::mt19937 rng(23);
    for (const auto& [rows, columns] :
         {std::pair{40u, 64u}, std::pair{41u, 63u}, std::pair{37u, 50u}, std::pair{32u, 33u}})
        for (const int kind : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << rows << " x " << columns << " kind " << kind);
            BitModel m(rows, columns);
            for (uint8_t& v : m.px)
                v = rng() % 3 == 0;
            for (uint32_t y = 0; y < rows; ++y)
                m.at(0, y) = 1; // the first column and the last row
            for (uint32_t x = 0; x < columns; ++x)
                m.at(x, rows - 1) = 1;
            BitModel want(rows, columns);
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 0; x < columns; ++x)
                    want.at(kind == 0 ? columns - 1 - x : x, kind == 1 ? rows - 1 - y : y) =
                        m.at(x, y);
            CKImgLayer layer;
            loadModel(layer, m);
            const gPoint unused{0, 0};
            ASSERT_EQ(layer.SelectWholeImage(0, 0), 1);
            ASSERT_EQ(layer.MirrorSelection(kind, &unused), 1);
            ASSERT_EQ(layer.CancelSelection(), 1);
            EXPECT_EQ(whole(layer), want);
            ASSERT_EQ(layer.SelectWholeImage(0, 0), 1);
            ASSERT_EQ(layer.MirrorSelection(kind, &unused), 1);
            ASSERT_EQ(layer.CancelSelection(), 1);
            EXPECT_EQ(whole(layer), m);
        }
}

// Three columns and two rows: five copies besides the selection itself,
// rows going up the image.
TEST_F(ImgLayerEdit, ArrayCopyPastesTheGrid)
{
    BitModel m(100, 120);
    fillRect(m, 10, 80, 15, 89); // 6 x 10
    CKImgLayer layer;
    loadModel(layer, m);
    const gPoint a{10, 80}, b{15, 89};
    ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
    const gPoint base{10, 89};
    ASSERT_EQ(layer.CopySelectionArray(&base, 3, 2, 20, 30, 1, 1), 1);
    ASSERT_EQ(layer.CancelSelection(), 1);
    // Where a paste puts its clip relative to the point is the paste's
    // own rule: the copies are placed by it, spaced 20 across and 30 up.
    const BitModel got = whole(layer);
    BitModel firstRow = andNotModels(got, m);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 120; ++x)
            if (y < 70 && firstRow.at(x, y))
                firstRow.at(x, y) = 0;
    const auto [x0, y1] = lowerLeft(firstRow);
    const int dx = x0 - 30, dy = y1 - 89; // the offset of the copy at (30, 89)
    BitModel block(100, 120);
    fillRect(block, 10, 80, 15, 89);
    BitModel expected = m;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            if (row || col)
                expected = orModels(expected, shifted(block, 20 * col + dx, dy - 30 * row));
    EXPECT_EQ(got, expected);
}
