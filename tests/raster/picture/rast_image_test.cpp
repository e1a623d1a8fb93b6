#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"

#include "bit_model.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

struct RastImageTest : ToolboxTest {};

TEST_F(RastImageTest, SizesAreRoundedAndOutOfRangeSizesRefused)
{
    TPicture* p = rastAllocImage(100.4, 200.5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rastGetImageHeight(p), 100.0);
    EXPECT_EQ(rastGetImageWidth(p), 201.0);
    for (double bad : {2147483648.0, -3.0, 0.2, std::nan(""), std::numeric_limits<double>::infinity()}) {
        rastClearLastError();
        EXPECT_EQ(rastAllocImage(bad, 10), nullptr) << bad;
        EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
        EXPECT_EQ(rastAllocImage(10, bad), nullptr);
        EXPECT_EQ(rastResizeImage(p, bad, 10), nullptr);
        EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
    }
    ASSERT_EQ(rastSetImageDPI(p, 300, 400), 1);
    EXPECT_EQ(rastGetImageRowDPI(p), 300.0);
    EXPECT_EQ(rastGetImageColumnDPI(p), 400.0);
    TPicture* q = rastAllocRegisterImage(p);
    EXPECT_EQ(rastGetImageColumnDPI(q), 400.0);
    EXPECT_EQ(rastGetImageHeight(q), 100.0);
    EXPECT_EQ(rastFreeImage(q), 1);
    EXPECT_EQ(rastFreeImage(p), 1);
}

TEST_F(RastImageTest, NullImagesReportSevenAndWriteNoOutput)
{
    TPicture* img = rastAllocImage(10, 10);
    gPoint pt{1, 1}, out{-5, -5};
    double a = -1, b = -1, c = -1, d = -1;
    const std::vector<std::function<double()>> calls = {
        [] { return double(rastFreeImage(nullptr)); },
        [] { return double(rastClearImage(nullptr)); },
        [] { return double(rastCopyImage(nullptr) != nullptr); },
        [] { return double(rastAllocRegisterImage(nullptr) != nullptr); },
        [] { return double(rastResizeImage(nullptr, 5, 5) != nullptr); },
        [] { return double(rastPackBlackImage(nullptr)); },
        [] { return double(rastPackWhiteImage(nullptr)); },
        [] { return double(rastImageIsAllBlack(nullptr)); },
        [] { return double(rastImageIsAllWhite(nullptr)); },
        [] { return rastGetImageHeight(nullptr); },
        [] { return rastGetImageWidth(nullptr); },
        [] { return rastGetImageRowDPI(nullptr); },
        [] { return rastGetImageColumnDPI(nullptr); },
        [] { return double(rastSetImageDPI(nullptr, 1, 1)); },
        [&] { return double(rastGetImageBounds(nullptr, &a, &b, &c, &d)); },
        [&] { return double(rastOrImage(nullptr, img, 0)); },
        [&] { return double(rastAndImage(img, nullptr, 0)); },
        [&] { return double(rastXorImage(nullptr, img, 0)); },
        [&] { return double(rastAndNotImage(img, nullptr, 1)); },
        [] { return double(rastNotImage(nullptr)); },
        [&] { return double(rastImageAndImage(img, img, nullptr)); },
        [] { return double(rastUndoProtectImage(nullptr)); },
        [] { return double(rastUndoDisableImage(nullptr)); },
        [] { return double(rastUndoEnableImage(nullptr)); },
        [] { return double(rastUndoAbandonImage(nullptr)); },
        [] { return double(rastUndoResetImage(nullptr)); },
        [] { return double(rastUndoToggleImage(nullptr)); },
        [&] { return double(rastUndoInquireImage(img, nullptr)); },
        [&] { return double(rastPixelIsBlack(nullptr, &pt)); },
        [&] { return double(rastPixelIsWhite(nullptr, &pt)); },
        [&] { return double(rastFindClosestBlackPixel(nullptr, &pt, &out)); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        rastClearLastError();
        EXPECT_EQ(calls[i](), 0.0) << "call " << i;
        EXPECT_EQ(rastGetLastError(), RAST_IMAGE_MISSING) << "call " << i;
    }
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(out.x, -5.0);

    rastClearLastError();
    EXPECT_EQ(rastPixelIsBlack(img, nullptr), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_EQ(rastFindClosestBlackPixel(img, &pt, nullptr), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    // A later success leaves the code in place.
    EXPECT_EQ(rastClearImage(img), 1);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    rastFreeImage(img);
}

TEST_F(RastImageTest, GraphicsContext)
{
    rastGC gc{1, 1};
    EXPECT_EQ(rastSetGCColor(&gc, 2), 0);
    EXPECT_EQ(rastGetLastError(), RAST_VALUE_OUT_OF_RANGE);
    EXPECT_EQ(gc.color, 1);
    EXPECT_EQ(rastSetGCColor(nullptr, 1), 0);
    EXPECT_EQ(rastGetLastError(), RAST_NO_GRAPHICS_CONTEXT);
    EXPECT_EQ(rastSetGCColor(&gc, 0), 1);
    EXPECT_EQ(rastGetGCColor(&gc), 0);
    EXPECT_EQ(rastSetGCLineWidth(&gc, 2.5), 1);
    EXPECT_EQ(gc.lineWidth, 3);
    EXPECT_EQ(rastSetGCLineWidth(nullptr, 2), 0);
    EXPECT_EQ(rastGetLastError(), RAST_NO_GRAPHICS_CONTEXT);
}

TEST_F(RastImageTest, CombinationChecksComeInOrder)
{
    TPicture* a = rastAllocImage(64, 64);
    TPicture* b = rastAllocImage(64, 64);
    EXPECT_EQ(rastOrImage(a, b, 2), 0);
    EXPECT_EQ(rastGetLastError(), RAST_VALUE_OUT_OF_RANGE);
    EXPECT_EQ(rastOrImage(nullptr, b, 2), 0);
    EXPECT_EQ(rastGetLastError(), RAST_IMAGE_MISSING);

    // A null second operand is reported before the result is cleared.
    TPicture* r = rastAllocImage(64, 64);
    FillSpanTPicture(r, 0, 0, 10, 1);
    EXPECT_EQ(rastImageAndImage(r, a, nullptr), 0);
    EXPECT_EQ(rastGetLastError(), RAST_IMAGE_MISSING);
    const gPoint five{5, 0};
    EXPECT_EQ(rastPixelIsBlack(r, &five), 1);

    FillSpanTPicture(a, 3, 0, 40, 1);
    FillSpanTPicture(b, 3, 20, 63, 1);
    ASSERT_EQ(rastImageAndImage(r, a, b), 1);
    int32_t s[8];
    ReadSlineTPicture(r, 3, s, 0, 63, nullptr);
    EXPECT_EQ(slineVector(s), (std::vector<int32_t>{20, 41, -1, -1}));
    ReadSlineTPicture(r, 0, s, 0, 63, nullptr);
    EXPECT_EQ(slineVector(s), (std::vector<int32_t>{-1, -1}));

    ASSERT_EQ(rastXorImage(a, b, 1), 1);
    EXPECT_EQ(rastImageIsAllWhite(b), 1);
    ASSERT_EQ(rastAndNotImage(a, a, 0), 1);
    EXPECT_EQ(rastImageIsAllWhite(a), 1);
    for (TPicture* p : {a, b, r})
        rastFreeImage(p);
}

TEST_F(RastImageTest, FailedInversionReportsNineteenAndKeepsThePicture)
{
    TPicture* p = rastAllocImage(1000, 1000); // 63 edge tiles: inversion needs new pool blocks
    FillSpanTPicture(p, 50, 10, 90, 1);
    const BitModel before = modelFromPicture(p);
    heapFailEveryAllocationFrom(1);
    EXPECT_EQ(rastNotImage(p), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(rastGetLastError(), RAST_COMPOUND_FAILED);
    EXPECT_EQ(modelFromPicture(p), before);
    ASSERT_EQ(rastNotImage(p), 1);
    BitModel inv = before;
    for (auto& v : inv.px)
        v ^= 1;
    EXPECT_EQ(modelFromPicture(p), inv);
    rastFreeImage(p);
}

TEST_F(RastImageTest, BoundsPixelsAndNearestBlack)
{
    TPicture* p = rastAllocImage(40, 40);
    double x0, y0, x1, y1;
    FillSpanTPicture(p, 0, 0, 0, 1);
    ASSERT_EQ(rastGetImageBounds(p, &x0, &y0, &x1, &y1), 1);
    EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({0, 0, 31, 31}));
    rastClearImage(p);
    FillSpanTPicture(p, 35, 35, 35, 1);
    ASSERT_EQ(rastGetImageBounds(p, &x0, &y0, &x1, &y1), 1);
    EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({32, 32, 39, 39}));

    rastClearLastError();
    const gPoint outside{-1, 0}, at{35.7, 35.2}, near{30, 10};
    EXPECT_EQ(rastPixelIsWhite(p, &outside), 1);
    EXPECT_EQ(rastPixelIsBlack(p, &outside), 0);
    EXPECT_EQ(rastGetLastError(), 0);
    EXPECT_EQ(rastPixelIsBlack(p, &at), 1);
    EXPECT_EQ(rastPixelIsWhite(p, &at), 0);

    FillSpanTPicture(p, 39, 0, 0, 1); // last row
    gPoint found{};
    ASSERT_EQ(rastFindClosestBlackPixel(p, &near, &found), 1);
    EXPECT_EQ(found.x, 35.0);
    EXPECT_EQ(found.y, 35.0);
    const gPoint corner{0, 39};
    ASSERT_EQ(rastFindClosestBlackPixel(p, &corner, &found), 1);
    EXPECT_EQ(found.x, 0.0);
    EXPECT_EQ(found.y, 39.0);
    rastClearImage(p);
    EXPECT_EQ(rastFindClosestBlackPixel(p, &near, &found), 0);
    EXPECT_EQ(rastGetLastError(), 0);
    rastFreeImage(p);
}

TEST_F(RastImageTest, ResizeFailureKeepsTheOldImage)
{
    TPicture* p = rastAllocImage(64, 64);
    FillSpanTPicture(p, 1, 1, 60, 1);
    heapFailNthAllocation(1);
    EXPECT_EQ(rastResizeImage(p, 80, 80), nullptr);
    heapFailNthAllocation(0);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_EQ(rastGetImageWidth(p), 64.0); // still valid
    TPicture* q = rastResizeImage(p, 80, 70.6);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(rastGetImageWidth(q), 71.0);
    rastFreeImage(q);
}

TEST_F(RastImageTest, UndoEntryPoints)
{
    TPicture* p = rastAllocImage(64, 64);
    ASSERT_EQ(rastUndoProtectImage(p), 1);
    TPicture* s = rastAllocImage(64, 64);
    FillSpanTPicture(s, 2, 0, 63, 1);
    ASSERT_EQ(rastOrImage(p, s, 0), 1);
    TPicture* d = rastAllocRegisterImage(p);
    ASSERT_EQ(rastUndoInquireImage(p, d), 1);
    EXPECT_EQ(modelFromPicture(d), modelFromPicture(s));
    EXPECT_EQ(rastUndoToggleImage(p), 1);
    EXPECT_EQ(rastImageIsAllWhite(p), 1);
    EXPECT_EQ(rastUndoToggleImage(p), 1);
    EXPECT_EQ(rastUndoResetImage(p), 1);
    EXPECT_EQ(p->undoCount, 0);
    EXPECT_EQ(rastUndoDisableImage(p), 1);
    EXPECT_EQ(p->undoRecording, 0);
    EXPECT_EQ(rastUndoEnableImage(p), 1);
    EXPECT_EQ(rastUndoAbandonImage(p), 1);
    EXPECT_EQ(p->undoArray, nullptr);
    for (TPicture* q : {p, s, d})
        rastFreeImage(q);
}

TEST_F(RastImageTest, HelpersPointBufferCopyAndScaledRows)
{
    ASSERT_EQ(getRastPointsBuffer(10), 1);
    EXPECT_EQ(rastPointsCapacity(), 11);
    int32_t* buf = rastPointsBuffer();
    buf[21] = 7; // the last pair is usable
    ASSERT_EQ(getRastPointsBuffer(5), 1);
    EXPECT_EQ(rastPointsBuffer(), buf); // never shrinks
    ASSERT_EQ(getRastPointsBuffer(100), 1);
    EXPECT_EQ(rastPointsCapacity(), 101);

    TPicture* p = rastAllocImage(3, 50);
    EXPECT_EQ(CopyOrSameImage(0, p), p);
    TPicture* c = CopyOrSameImage(1, p);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, p);
    int32_t line[] = {2, 5, 10, 12, -1, -1};
    RastRowSink sink{p, line, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StoreScaledRow(&sink), line);
    EXPECT_EQ(StoreScaledRow(&sink), nullptr); // no fourth row
    BitModel want(3, 50);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x : {2u, 3u, 4u, 10u, 11u})
            want.at(x, y) = 1;
    EXPECT_EQ(modelFromPicture(p), want);
    rastFreeImage(c);
    rastFreeImage(p);
}

} // namespace
