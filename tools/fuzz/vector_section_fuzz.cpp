// Fuzzes the vector-section reader, dimensions included: the first byte
// chooses the version stamp, the rest is the section. A section that reads is measured and
// transformed entity by entity (whatever numbers the file held), written
// again, and must read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/arc_extent.h"
#include "entities/draw/font_table.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "platform/bytestream.h"
#include "platform/ui.h"
#include "tests/support/vector_section_stamps.h"

namespace {

// What an input leaves in global state (the fonts it read, the message boxes
// its failed reads showed) goes when the input ends: memory kept from one
// input to the next looks like a leak to libFuzzer, which then stops
// looking for real ones.
struct ForgetInput {
    ~ForgetInput()
    {
        GlobalFontTable.entries.clear();
        headlessUi().reset();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool dimensions = RegisterDimensionKinds();
    if (!dimensions)
        std::abort();
    const uint32_t stamp = kSectionStamps[data[0] % std::size(kSectionStamps)];
    ForgetInput forget;

    CKRsVtGrp group;
    group.header.version = stamp;
    MemoryStream in(std::vector<uint8_t>(data + 1, data + size));
    if (!group.ReadGroup(in))
        return 0;

    group.UpdateExtent();
    group.RefreshAllExtents();
    for (int32_t i = 0; i < group.Count(); ++i) {
        CKRsVt* e = group.At(i);
        DBox box = DBox::Empty();
        e->GetBoundingBox(box);
        e->GetExtent(&box, &group);
        // Dimensions have more key points than the plain kinds: ask first.
        std::vector<tagDVT2D> points(static_cast<size_t>(std::max(e->GetKeyPoints(nullptr), 0)));
        tagDVT2D foot;
        e->GetKeyPoints(points.data());
        (void)e->ProjectPoint({1, 2}, foot); // only a crash or a leak counts here
        e->IsInSweep({3, 4}, 0.5);
        if (e->GetType() == kTypeEarc)
            EllipticArcLength(*static_cast<CKRVEarc*>(e));
        if (std::unique_ptr<CKRsVt> copy = e->Clone()) {
            static const int32_t page[2] = {420, 297};
            copy->Rotate({5, 5}, 0.6, 0.8);
            copy->Mirror(data[0] & 3, page, {1, 1});
            copy->MirrorAboutLine({2, 3}, 0.6, 0.8);
            copy->Scale({0, 0}, 1.5);
            copy->Move(-1, 1);
        }
    }

    MemoryStream out;
    if (!group.WriteGroup(out))
        std::abort();
    CKRsVtGrp again;
    again.header.version = stamp;
    (void)out.seek(0); // only a crash or a leak counts here
    if (!again.ReadGroup(out))
        std::abort();
    return 0;
}
