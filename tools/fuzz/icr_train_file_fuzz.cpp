// The classifier's training file reader on arbitrary bytes: nothing may
// crash, a file that reads must write back to bytes that read as the same
// patterns, and matching a glyph against whatever was read stays in range.
#include "recognition/icr_glyph.h"
#include "recognition/icr_train_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool tables = IcrBuildTables();
    if (!tables)
        std::abort();
    const bool loadAny = size > 0 && (data[size - 1] & 1);
    IcrPatternList patterns;
    if (IcrParseTrainFile(data, size, loadAny, patterns) != ICR_FILE_OK)
        return 0;

    const std::string again = IcrEncodeTrainFile(patterns);
    IcrPatternList back;
    if (IcrParseTrainFile(reinterpret_cast<const uint8_t*>(again.data()), again.size(), true,
                          back) != ICR_FILE_OK ||
        back.size() != patterns.size())
        std::abort();
    // The second read gives the list back in its order.
    auto b = back.begin();
    for (const IcrPattern& p : patterns) {
        if (std::memcmp(p.cells, b->cells, sizeof p.cells) != 0 ||
            std::memcmp(p.label, b->label, sizeof p.label) != 0 || p.orient != b->orient ||
            p.size != b->size || p.gsize != b->gsize || p.energy != b->energy)
            std::abort();
        ++b;
    }

    IcrOrientation turned;
    IcrMakeOrientation(static_cast<int16_t>(size * 45), turned);
    const IcrPattern& query = patterns.empty() ? IcrPattern{} : patterns.front();
    for (const IcrPattern& p : patterns) {
        const IcrOrientation* const orientations[] = {nullptr, &turned};
        for (const IcrOrientation* o : orientations) {
            const int32_t score = IcrScoreGlyph(query, p, o, -32000);
            if (score < 0 || score > 255)
                std::abort();
        }
    }
    return 0;
}
