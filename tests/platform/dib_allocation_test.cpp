// Every C++ allocation of a packed-bitmap copy failing in turn (the
// counting operator new of this executable). Each copy must then give
// null, or the very bitmap an unhindered copy gives; no exception may
// leave it, it says so at most once, and it leaves the device context's
// state as it was. Leaks show under the address sanitizer. The surfaces
// are plain C++ (their pixels a formula), so that no failure lands in a
// toolkit.
#include <functional>
#include <new>

#include <gtest/gtest.h>

#include "platform/dib.h"
#include "platform/recording_dc.h"
#include "platform/ui.h"
#include "tests/support/counting_new.h"

namespace {

// A surface whose pixels are a formula of their position.
class PatternDC : public RecordingDC {
public:
    explicit PatternDC(const DeviceCaps& caps) : RecordingDC(caps) {}
    bool readPixels(const DcRect& r, std::span<Color> out) const override
    {
        if (r.isEmpty() || out.size() != size_t(r.width()) * size_t(r.height()))
            return false;
        size_t i = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                out[i++] = rgb(static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                               static_cast<uint8_t>(x ^ y));
        return true;
    }
};

DeviceCaps capsOf(int32_t width, int32_t height, int32_t bits)
{
    DeviceCaps c = DeviceCaps::forPixels(width, height);
    c.bitsPixel = bits;
    return c;
}

struct Outcome {
    long failures = 0; // runs whose armed allocation was reached
    long told = 0;     // of them, runs that showed the message
};

// Runs `copy` with each of its allocations failing in turn.
template <class Copy>
Outcome failEachAllocation(Copy&& copy, const std::optional<std::vector<uint8_t>>& whole,
                           const std::function<void()>& checkState)
{
    Outcome o;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n);
        headlessUi().reset();
        std::optional<std::vector<uint8_t>> got;
        bool threw = false;
        const long seen = armed(n, [&] {
            try {
                got = copy();
            } catch (...) {
                threw = true;
            }
        });
        EXPECT_FALSE(threw);
        checkState();
        const auto& shown = headlessUi().messages();
        if (seen < n) { // past the last allocation: an unhindered copy
            EXPECT_EQ(got, whole);
            EXPECT_TRUE(shown.empty());
            return o;
        }
        ++o.failures;
        EXPECT_FALSE(got);
        EXPECT_LE(shown.size(), 1u);
        if (!shown.empty()) {
            ++o.told;
            EXPECT_EQ(shown[0].text, kDibOutOfMemory);
            EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
        }
    }
}

} // namespace

// The whole of a bitmap: every allocation belongs to the packed bitmap (its
// block, the pixels read, the colour table, an own palette), so each
// failure is told.
TEST(DibAllocation, BitmapCopyTellsEveryShortage)
{
    for (const int32_t bits : {8, 24}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const PatternDC bitmap(capsOf(13, 7, bits));
        const std::optional<std::vector<uint8_t>> whole = CopyBitmapToDib(&bitmap, nullptr);
        ASSERT_TRUE(whole);
        const Outcome o =
            failEachAllocation([&] { return CopyBitmapToDib(&bitmap, nullptr); }, whole, [] {});
        EXPECT_GT(o.failures, 1);
        EXPECT_EQ(o.told, o.failures);
    }
}

// A device rectangle: memory short of the bitmap it is copied into gives
// null silently; the context keeps its mapping whatever fails.
TEST(DibAllocation, RectangleCopyGivesNullAndKeepsTheContext)
{
    for (const int32_t bits : {8, 24}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        RecordingDC screen(capsOf(40, 30, bits));
        (void)screen.setViewportOrg(3, -4);
        const auto check = [&] {
            EXPECT_EQ(screen.viewportOrg(), (DcPoint{3, -4}));
            EXPECT_EQ(screen.saveState(), 1); // nothing left saved
            (void)screen.restoreState(1);
        };
        // A recording surface keeps no pixels: even unhindered the copy is null.
        const Outcome o = failEachAllocation(
            [&] {
                return CopyDCRectToDib(screen, {5, 6, 18, 13});
            },
            std::nullopt, check);
        EXPECT_GT(o.failures, 1);
        EXPECT_GT(o.told, 0);          // the packed bitmap's own block
        EXPECT_LT(o.told, o.failures); // the bitmap to copy into
    }
}
