// The frame of one picked object against the object's pixels in a naive bit
// array: another object inside the same box stays out, the picture is left
// as it was, and a seed on white fails with the frame creator's message.
#include "cleantool/sc_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cr2vlib/vr_error.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/toolbox_fixture.h"
#include "support/scratch_folder.h"

namespace {

BitModel modelFromStrings(const std::vector<std::string>& lines)
{
    BitModel m(uint32_t(lines.size()), uint32_t(lines[0].size()));
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            m.at(x, y) = lines[y][x] == '#';
    return m;
}

// The frame's slices painted into a picture-sized array.
BitModel modelFromFrame(const VrFrame* frame, uint32_t rows, uint32_t columns)
{
    BitModel m(rows, columns);
    uint32_t y = frame->ymin;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next, ++y)
        vrForEachSlice(row, [&](const VrBlackSlice& s) {
            for (uint32_t i = 0; i < s.length; ++i)
                m.at(s.first + i, y) = 1;
        });
    return m;
}

} // namespace

class ScFrameTest : public ToolboxTest {
protected:
    ScratchFolder logs;

    void SetUp() override
    {
        ToolboxTest::SetUp();
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        vrSetErrorLogFolder(logs.path());
    }
    void TearDown() override
    {
        vrSetErrorLogFolder({});
        OGMMDestroyHeap();
        ToolboxTest::TearDown();
    }
    std::string log() const
    {
        std::ifstream in(vrErrorLogPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ScFrameTest, TheSeedsObjectAloneWithItsBoxAndMass)
{
    // Object A (the ring and its tail) holds object B inside its box.
    const BitModel m = modelFromStrings({
        "..........",
        "..######..",
        "..#....#..",
        "..#.##.#..",
        "..#....#..",
        "..######..",
        "..#.......",
        "..###.....",
        "..........",
    });
    BitModel a = m;
    a.at(4, 3) = a.at(5, 3) = 0; // B
    PictureHandle picture(pictureFromModel(m));
    VrFrame* frame = scFrameCreator(picture.get(), 2, 1, 7, 7, 22, 2);
    ASSERT_NE(frame, nullptr) << log();
    EXPECT_EQ(frame->pixelCount, 22);
    EXPECT_EQ(frame->xmin, 2);
    EXPECT_EQ(frame->xmax, 7);
    EXPECT_EQ(frame->ymin, 1);
    EXPECT_EQ(frame->ymax, 7);
    EXPECT_EQ(modelFromFrame(frame, m.rows, m.columns), a);
    EXPECT_EQ(frame->lastRow->prev->next, frame->lastRow);
    EXPECT_EQ(modelFromPicture(picture.get()), m) << "the picture is left as it was";
    vrFreeFrame(frame);
}

TEST_F(ScFrameTest, ASeedOnWhiteFails)
{
    const BitModel m = modelFromStrings({"....", ".##.", ".##.", "...."});
    PictureHandle picture(pictureFromModel(m));
    EXPECT_EQ(scFrameCreator(picture.get(), 1, 1, 2, 2, 4, 0), nullptr);
    EXPECT_NE(log().find("scFrameCreator - Insufficient memory"), std::string::npos);
    EXPECT_EQ(modelFromPicture(picture.get()), m);
}
