// The touching-character reference and configuration readers on arbitrary
// text, then the cuts of a grid drawn from the same bytes against what was
// read: nothing may crash, at most 50 patterns are kept and the cuts run
// from 0 upwards inside the grid.
#include "recognition/touch_split.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TouchCosts costs;
    (void)TouchParseConfig(text, costs);
    const std::vector<TouchProfile> refs = TouchParseReferences(text);
    if (refs.size() > size_t(kTouchMaxReferences))
        std::abort();
    for (const TouchProfile& p : refs)
        if (p.steps < 1 || p.steps > kTouchMaxSteps)
            std::abort();

    auto grid = std::make_unique<TouchGrid>();
    grid->columns = size > 0 ? 1 + data[0] % kTouchColumns : 1;
    grid->rows = size > 1 ? 1 + data[1] % kTouchRows : 1;
    for (int y = 0; y < kTouchRows; ++y)
        for (int x = 0; x < kTouchColumns; ++x)
            grid->cells[y][x] = size > 0 && (data[(y * 31 + x) % size] >> (x % 8)) & 1;
    const std::vector<int32_t> cuts = TouchFindCuts(*grid, &refs);
    if (cuts.empty() || cuts.front() != 0)
        std::abort();
    for (size_t i = 1; i < cuts.size(); ++i)
        if (cuts[i] < 0 || cuts[i] > grid->columns + 1)
            std::abort();
    return 0;
}
