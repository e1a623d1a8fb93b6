// Fuzzes the vector-section reader: the first byte chooses the version
// stamp, the rest is the section. A section that reads is written again
// and must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "entities/font_table.h"
#include "entities/group.h"
#include "platform/bytestream.h"
#include "tests/entities/vector_section_stamps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t stamp = kSectionStamps[data[0] % std::size(kSectionStamps)];
    // Fonts read by earlier inputs must not pile up across runs.
    GlobalFontTable.entries.clear();

    CKRsVtGrp group;
    group.header.version = stamp;
    MemoryStream in(std::vector<uint8_t>(data + 1, data + size));
    if (!group.ReadGroup(in))
        return 0;

    MemoryStream out;
    if (!group.WriteGroup(out))
        std::abort();
    CKRsVtGrp again;
    again.header.version = stamp;
    out.seek(0);
    if (!again.ReadGroup(out))
        std::abort();
    return 0;
}
