/*
 * Checks the recognition parameter block: its defaults for each mode, the storing of a width
 * table, and the status raised when the block cannot be allocated. Expected defaults sit in
 * hand-written tables that one helper compares field by field, so a changed default must be
 * changed here too.
 */
#include "cr2vlib/vr_param.h"
#include "vr_fixture.h"

#include <vector>

namespace {

using VrParam = VrTest;

// The defaults of the two modes, field by field, written out by hand.
struct Defaults {
    int type, dpi, speckMinSize, speckSize, word1, maxLineWidth, joinDistance;
    std::vector<int> widths;
    int smallObjectMinSize, smallObjectSize, word2, smallObjectMode, word3, smoothing, word4;
    int desegVec, desegArc, arrowheads;
};

// Filled by position, so the values must keep the member order of Defaults. The widths climb by 5
// and stop at maxLineWidth: the seventh would be 35 but is 32.
const Defaults kDrawing = {1, 400, 0, 4, 1, 32, 0, {5, 10, 15, 20, 25, 30, 32, 32, -1}, 0, 32, 2,
                           2, 0,   0, 0, 1, 1,  1};
const Defaults kContour = {2, 400, 0, 2, 1, 20, 0, {3, 6, 9, 12, 15, 18, 20, 20, -1}, 0, 32, 2,
                           2, 0,   2, 0, 0, 0,  0};

void expectDefaults(const vrRecogParam* p, const Defaults& d)
{
    EXPECT_EQ(p->type, d.type);
    EXPECT_EQ(p->dpi, d.dpi);
    EXPECT_EQ(p->speckMinSize, d.speckMinSize);
    EXPECT_EQ(p->speckSize, d.speckSize);
    EXPECT_EQ(p->reserved1, d.word1);
    EXPECT_EQ(p->maxLineWidth, d.maxLineWidth);
    EXPECT_EQ(p->joinDistance, d.joinDistance);
    EXPECT_EQ(std::vector<int>(p->widthClasses, p->widthClasses + VR_WIDTH_CLASSES), d.widths);
    EXPECT_EQ(p->smallObjectMinSize, d.smallObjectMinSize);
    EXPECT_EQ(p->smallObjectSize, d.smallObjectSize);
    EXPECT_EQ(p->contourWord, d.word2);
    EXPECT_EQ(p->smallObjectMode, d.smallObjectMode);
    EXPECT_EQ(p->reserved2, d.word3);
    EXPECT_EQ(p->smoothing, d.smoothing);
    EXPECT_EQ(p->reserved3, d.word4);
    EXPECT_EQ(p->DesegVec, d.desegVec);
    EXPECT_EQ(p->DesegArc, d.desegArc);
    EXPECT_EQ(p->findArrowheads, d.arrowheads);
}

TEST_F(VrParam, DefaultsPerMode)
{
    struct Case {
        int mode;
        const Defaults* expected;
    };
    // Modes 3 and 0 fall back to the contour table, so even their type field must read 2.
    for (const Case& c :
         {Case{1, &kDrawing}, Case{2, &kContour}, Case{3, &kContour}, Case{0, &kContour}}) {
        SCOPED_TRACE(c.mode);
        vrRecogParam* p = vrCreateVrRecogParam(c.mode);
        expectDefaults(p, *c.expected);
        vrFreeVrRecogParam(p);
    }
}

TEST_F(VrParam, WidthsAreStoredInOrder)
{
    vrRecogParam* p = vrCreateVrRecogParam(2);
    // The -1 comes early, at index 6; the comparison covers the whole array, so the entries after
    // it must match too.
    const int16_t widths[VR_WIDTH_CLASSES] = {2, 4, 7, 9, 11, 13, -1, 0, 0};
    vrSetRecogParamWidths(p, widths);
    EXPECT_EQ(std::vector<int16_t>(p->widthClasses, p->widthClasses + VR_WIDTH_CLASSES),
              std::vector<int16_t>(widths, widths + VR_WIDTH_CLASSES));
    EXPECT_EQ(p->maxLineWidth, 20); // untouched
    vrFreeVrRecogParam(p);
}

TEST_F(VrParam, CreationFailureIsTheMemoryStatus)
{
    heapFailNthAllocation(1);
    EXPECT_EQ(trapped([] { (void)vrCreateVrRecogParam(1); }), VR_STATUS_NO_MEMORY);
    // Turns the forced failure off before the log is read, as building strings may allocate.
    heapFailNthAllocation(0);
    EXPECT_NE(logText().find("vrCreateVrRecogParam() - out of memory"), std::string::npos);
}

} // namespace
