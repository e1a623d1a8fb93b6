// Every C++ allocation of a save failing in turn (the counting operator
// new of this executable). A save that meets the failure must report it
// and leave the target byte for byte; one that gets past it must write the
// whole file. Leaks on either road show under the address sanitizer.
#include <new>

#include "document/doc_file.h"
#include "tests/document/fs_doc_save_support.h"
#include "tests/support/counting_new.h"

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

    struct ArmedSave {
        long seen = 0;        // allocations the save made
        int result = -1;      // the save's answer
        bool escaped = false; // bad_alloc left the save
    };
    // Saves to `target`, its old bytes put back first, with the n-th
    // allocation failing.
    ArmedSave saveFailingAt(long n, const std::filesystem::path& target,
                            const std::vector<uint8_t>& old)
    {
        writeBytes(target, old);
        ui.reset();
        ArmedSave s;
        s.seen = armed(n, [&] {
            try {
                s.result = doc->OnSaveDocument(target);
            } catch (const std::bad_alloc&) {
                s.escaped = true;
            }
        });
        return s;
    }

    // A save that met the failure answers 0 and leaves the target's old
    // bytes and the drawing modified and unnamed (with a message when
    // `failureSays`); one that got past it wrote the whole file. Nothing
    // is left behind either way.
    void checkOutcome(long n, int result, const std::filesystem::path& target,
                      const std::vector<uint8_t>& whole, const std::vector<uint8_t>& old,
                      bool failureSays, int& failures)
    {
        if (result == 1) {
            ASSERT_EQ(bytesOf(target), whole) << n;
        } else {
            ++failures;
            ASSERT_EQ(result, 0) << n;
            ASSERT_EQ(bytesOf(target), old) << n;
            if (failureSays) {
                ASSERT_FALSE(ui.messages().empty()) << n;
            }
            ASSERT_EQ(doc->IsModified(), 1) << n;
            ASSERT_TRUE(doc->PathName().empty()) << n;
        }
        ASSERT_FALSE(leftTemporary()) << n;
        ASSERT_TRUE(std::filesystem::is_empty(temp)) << n;
    }
    // A fresh interpreter and the same drawing.
    void restart(DocState& before)
    {
        TearDown();
        SetUp();
        drawing();
        before = Capture();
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
            const auto [seen, result, escaped] = saveFailingAt(n, target, old);
            ASSERT_FALSE(escaped) << "bad_alloc left the save at allocation " << n;
            if (seen < n) {
                // Nothing failed: the whole file.
                ASSERT_EQ(result, 1);
                EXPECT_EQ(bytesOf(target), whole);
                break;
            }
            // A raster save whose rendering fails ends without a message
            // of its own.
            checkOutcome(n, result, target, whole, old, !raster, failures);
            if (HasFatalFailure())
                return;
            if (reditState().released) {
                ++released;
                restart(before);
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

namespace {

std::vector<std::string> arrayOrder(const CKRsVtGrp& root)
{
    std::vector<std::string> ids;
    for (int32_t i = 0; i < root.Count(); ++i)
        ids.push_back(hexOf(root.At(i)->id));
    return ids;
}

} // namespace

// The kept-layers TIFF: the vectors are burned into the first page's
// raster under an undo record and taken back before the target is
// replaced. With the n-th allocation failing, a save either writes the
// whole file with the drawing as it was, or reports failure with the
// target byte for byte; an undo of the burn that could not complete left
// the drawing as the burn made it, with the burn the current record, and
// the user's undo then gives the drawing back whole: no entity twice,
// none lost, the array order kept.
TEST_F(SaveAllocation, EveryAllocationOfAKeptLayersSaveMayFail)
{
    drawing();
    DocState before = Capture();
    std::vector<std::string> order = arrayOrder(root());
    const int32_t records = undo().RecordCount();
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    const std::filesystem::path probe = dir / "probe.tif";
    ui.queueAnswer(MessageAnswer::Yes);
    ASSERT_EQ(doc->OnSaveDocument(probe), 1);
    ASSERT_EQ(ui.messages().size(), 1u) << "the keep-layers question";
    ASSERT_EQ(readPages(probe).size(), 2u) << "one page per layer";
    ASSERT_EQ(Describe(Capture(), before), "");
    const std::vector<uint8_t> whole = bytesOf(probe);
    doc->SetPathName({});
    doc->SetModifiedFlag(1);

    long n = 1;
    int failures = 0, burnsLeft = 0, released = 0, rasterDiffers = 0;
    for (;; ++n) {
        const std::filesystem::path target = dir / "a.tif";
        // An unscripted question is answered Yes: the layers are kept.
        const auto [seen, result, escaped] = saveFailingAt(n, target, old);
        ASSERT_FALSE(escaped) << "bad_alloc left the save at allocation " << n;
        if (seen < n) {
            ASSERT_EQ(result, 1);
            EXPECT_EQ(bytesOf(target), whole);
            break;
        }
        checkOutcome(n, result, target, whole, old, false, failures);
        if (HasFatalFailure())
            return;
        if (reditState().released) {
            ++released;
            restart(before);
            order = arrayOrder(root());
            continue;
        }
        if (undo().RecordCount() > records) {
            // The burn stays for the user to take back.
            ASSERT_EQ(result, 0) << n;
            ASSERT_EQ(undo().RecordCount(), records + 1) << n;
            ASSERT_EQ(undo().CurrentIndex(), records) << n;
            ASSERT_EQ(undo().Current()->GetType(), UNDO_VTOR) << n;
            ASSERT_LT(root().Count(), before.count) << n << ": the burned ones are out";
            ++burnsLeft;
            doc->OnEditUndo();
            undo().TruncateAfter(records - 1);
        }
        ASSERT_EQ(undo().RecordCount(), records) << n;
        DocState now = Capture();
        const bool pixelsKept = now.layers == before.layers;
        now.layers = before.layers;
        ASSERT_EQ(Describe(now, before), "") << n;
        ASSERT_EQ(arrayOrder(root()), order) << n;
        if (!pixelsKept) {
            // A raster command whose set-up ran out of memory without
            // saying so: the entities above are whole, the pixels are the
            // raster engine's. The next case starts from a fresh drawing.
            ++rasterDiffers;
            restart(before);
            order = arrayOrder(root());
            continue;
        }
        doc->SetPathName({});
        doc->SetModifiedFlag(1);
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(burnsLeft, 0) << "no undo of the burn met a failure";
    RecordProperty("allocations", static_cast<int>(n - 1));
    RecordProperty("burns_left", burnsLeft);
    RecordProperty("released", released);
    RecordProperty("raster_differs", rasterDiffers);
}

namespace {

// The entities as the drawing holds them: records, draw order and array
// order (no pixels: the raster side is the save's case above).
struct Entities {
    DocState state;
    std::vector<std::string> order;
    bool operator==(const Entities&) const = default;
};

} // namespace

// Records that take entities out and put copies back: undo and redo, the
// n-th allocation failing for n = 1, 2, … until a step meets no failure.
// A step that fails leaves the entities as they were and the index where
// it stood, or completes; never half of one (a second undo would then put
// the same entities in again).
TEST_F(SaveAllocation, EveryAllocationOfAnEntityUndoOrRedoMayFail)
{
    struct Case {
        const char* name;
        int32_t type;
        std::vector<int32_t> selected;
        std::function<void()> change;
    };
    const auto appendSelected = [this] {
        CKRVLine* l = addLine(0.5, 2.5, 4, 3.5, 1);
        l->OrStatus(kStatusSelected);
        root().CollectSelection(doc->selection);
    };
    const Case cases[] = {
        {"changed selection", UNDO_ROTATE_VT, {0, 2}, [this] { root().MoveSelected(0.5, 0.25); }},
        {"taken away",
         UNDO_ERASE_VT,
         {0, 2},
         [this] { (void)root().RemoveSelected(doc->selection); }},
        {"put in", UNDO_PASTE_VT, {}, appendSelected},
        {"added", 21, {}, [this] { (void)addLine(1, 2, 3, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        drawing();
        for (int32_t i : c.selected)
            select(i);
        const auto take = [this] { return Entities{Capture(0), arrayOrder(root())}; };
        const Entities before = take();
        ASSERT_EQ(undo().BeginRecord(c.type, {}, 0), 1);
        c.change();
        undo().EndRecord(1);
        for (int32_t i = 0; i < root().Count(); ++i)
            root().At(i)->AndStatus(~kStatusSelected);
        doc->selection.Empty();
        const Entities after = take();
        ASSERT_NE(Describe(before.state, after.state), "");
        const int32_t index = undo().CurrentIndex();

        // Undo from the state after, redo from the state before.
        for (const bool undoing : {true, false}) {
            SCOPED_TRACE(undoing ? "undo" : "redo");
            const Entities& from = undoing ? after : before;
            const Entities& to = undoing ? before : after;
            const int32_t fromIndex = undoing ? index : index - 1;
            const int32_t toIndex = undoing ? index - 1 : index;
            int failures = 0;
            for (long n = 1;; ++n) {
                ASSERT_EQ(undo().CurrentIndex(), fromIndex) << n;
                bool escaped = false;
                const long seen = armed(n, [&] {
                    try {
                        (void)(undoing ? undo().Undo() : undo().Redo());
                    } catch (const std::bad_alloc&) {
                        escaped = true;
                    }
                });
                const Entities now = take();
                if (undo().CurrentIndex() == fromIndex) {
                    ASSERT_GE(seen, n) << "a step that met no failure ran";
                    ASSERT_EQ(Describe(now.state, from.state), "") << n;
                    ASSERT_EQ(now.order, from.order) << n;
                    ++failures;
                    continue;
                }
                ASSERT_FALSE(escaped) << n;
                ASSERT_EQ(undo().CurrentIndex(), toIndex) << n;
                ASSERT_EQ(Describe(now.state, to.state), "") << n;
                ASSERT_EQ(now.order, to.order) << n;
                if (seen < n)
                    break;
                // Done despite the failure (a redraw, say): back again.
                ASSERT_EQ(undoing ? undo().Redo() : undo().Undo(), 1) << n;
                ASSERT_EQ(undo().CurrentIndex(), fromIndex) << n;
            }
            EXPECT_GT(failures, 0);
        }
    }
}
