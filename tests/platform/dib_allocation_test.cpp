// Every C++ allocation of a packed-bitmap copy failing in turn. This
// executable replaces the global operator new and delete (every form) with
// counting versions over malloc, so that while armed the n-th allocation
// throws std::bad_alloc (or, asked without exceptions, answers null). Each
// copy must then give null, or the very bitmap an unhindered copy gives;
// no exception may leave it, it says so at most once, and it leaves the
// device context's state as it was. Leaks show under the address
// sanitizer, whose malloc stays underneath. The surfaces are plain C++
// (their pixels a formula), so that no failure lands in a toolkit.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include <gtest/gtest.h>

#include "platform/dib.h"
#include "platform/recording_dc.h"
#include "platform/ui.h"

namespace {

std::atomic<long> allocationsSeen{0};
std::atomic<long> failingAllocation{0}; // 0: not armed

// True for the allocation that is to fail.
bool failNow()
{
    const long at = failingAllocation.load(std::memory_order_relaxed);
    if (at == 0)
        return false;
    return allocationsSeen.fetch_add(1, std::memory_order_relaxed) + 1 == at;
}

void* allocate(std::size_t size)
{
    if (failNow())
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
    if (failNow())
        return nullptr;
    const auto a = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + a - 1) / a * a;
    return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

void* allocateOrThrow(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t align)
{
    if (void* p = allocateAligned(size, align))
        return p;
    throw std::bad_alloc();
}

// Counts the allocations of `body`, failing the n-th of them (0: none).
template <class Body>
long armed(long n, Body&& body)
{
    allocationsSeen = 0;
    failingAllocation = n;
    body();
    failingAllocation = 0;
    return allocationsSeen;
}

} // namespace
void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return allocateAlignedOrThrow(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAlignedOrThrow(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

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
