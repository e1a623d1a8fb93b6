// Every C++ allocation of a save failing in turn. This executable replaces
// the global operator new and delete (every form) with counting versions
// over malloc, so that while armed the n-th allocation throws
// std::bad_alloc (or, asked without exceptions, answers null). A save that
// meets the failure must report it and leave the target byte for byte;
// one that gets past it must write the whole file. Leaks on either road
// show under the address sanitizer, whose malloc stays underneath.
#include <atomic>
#include <cstdlib>
#include <new>

#include "document/doc_file.h"
#include "tests/document/fs_doc_save_support.h"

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

// The replacement is the one in use: an armed allocation fails in each
// form, and the next one succeeds.
TEST(CountingNew, FailsTheArmedAllocationInEachForm)
{
    bool thrown = false;
    EXPECT_EQ(armed(1,
                    [&] {
                        try {
                            delete new int(1);
                        } catch (const std::bad_alloc&) {
                            thrown = true;
                        }
                    }),
              1);
    EXPECT_TRUE(thrown);
    void* nothing = reinterpret_cast<void*>(1);
    armed(1, [&] { nothing = ::operator new[](16, std::nothrow); });
    EXPECT_EQ(nothing, nullptr);
    struct alignas(64) Wide {
        char bytes[64];
    };
    thrown = false;
    armed(2, [&] {
        auto* first = new Wide;
        try {
            delete new Wide;
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
        delete first;
    });
    EXPECT_TRUE(thrown);
}

namespace {

class SaveAllocation : public SaveTest {
protected:
    // Raster on two layers, a few entities, a modified drawing.
    void drawing()
    {
        BitModel a(kHeight, kWidth), b(kHeight, kWidth);
        fillRect(a, 5, 25, 20, 35);
        fillRect(b, 30, 5, 45, 15);
        paint(0, a);
        paint(1, b);
        addLine(1, 1, 5, 1, 0);
        addLine(1, 3, 5, 3, 1);
        addCline(0, 2, 6, 2);
        doc->SetModifiedFlag(1);
    }

    bool leftTemporary() const
    {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("TSQ", 0) == 0)
                return true;
        return false;
    }
};

} // namespace

// Saves as a current and an older document file and as a bitmap, the n-th
// allocation failing for n = 1, 2, … until a save meets no failure. Each
// failed save reports it (0, and a message for a document file) and leaves
// the target byte for byte and nothing behind; unless the raster
// interpreter ran out of memory itself, the drawing is as it was, still
// modified and unnamed. An interpreter that cannot make its work images
// enters its released state for good (the raster engine's out-of-memory
// rule); the case then goes on with a fresh interpreter and the same
// drawing.
TEST_F(SaveAllocation, EveryAllocationOfASaveMayFail)
{
    drawing();
    DocState before = Capture();
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const char* name : {"a.rvk", "a.rvx", "a.bmp"}) {
        SCOPED_TRACE(name);
        const bool raster = std::string(name).ends_with(".bmp");
        const std::filesystem::path probe = dir / (std::string("probe") + name);
        ASSERT_EQ(doc->OnSaveDocument(probe), 1);
        const std::vector<uint8_t> whole = bytesOf(probe);
        doc->SetPathName({});
        doc->SetModifiedFlag(1);

        long n = 1;
        int failures = 0, released = 0;
        for (;; ++n) {
            const std::filesystem::path target = dir / name;
            writeBytes(target, old);
            ui.reset();
            int result = -1;
            bool escaped = false;
            const long seen = armed(n, [&] {
                try {
                    result = doc->OnSaveDocument(target);
                } catch (const std::bad_alloc&) {
                    escaped = true;
                }
            });
            ASSERT_FALSE(escaped) << "bad_alloc left the save at allocation " << n;
            if (seen < n) {
                // Nothing failed: the whole file.
                ASSERT_EQ(result, 1);
                EXPECT_EQ(bytesOf(target), whole);
                break;
            }
            if (result == 1) {
                ASSERT_EQ(bytesOf(target), whole) << n;
            } else {
                ++failures;
                ASSERT_EQ(result, 0) << n;
                ASSERT_EQ(bytesOf(target), old) << n;
                // A raster save whose rendering fails ends without a
                // message of its own.
                if (!raster) {
                    ASSERT_FALSE(ui.messages().empty()) << n;
                }
                ASSERT_EQ(doc->IsModified(), 1) << n;
                ASSERT_TRUE(doc->PathName().empty()) << n;
            }
            ASSERT_FALSE(leftTemporary()) << n;
            ASSERT_TRUE(std::filesystem::is_empty(temp)) << n;
            if (reditState().released) {
                ++released;
                TearDown();
                SetUp();
                drawing();
                before = Capture();
                continue;
            }
            ASSERT_EQ(Describe(Capture(), before), "") << n;
            doc->SetPathName({});
            doc->SetModifiedFlag(1);
        }
        EXPECT_GT(failures, 0);
        RecordProperty(std::string("allocations_") + name, static_cast<int>(n - 1));
        RecordProperty(std::string("released_") + name, released);
    }
}
