// The stored toolbar arrangement on arbitrary bytes: nothing may crash; a
// layout that reads writes back to bytes that read as the same layout; put
// onto the default toolbars it leaves no control twice and nothing but
// commands in a fly-out group; and a drag between any two places keeps
// every toolbar whole.
#include "dialogs/model/toolbar_buttons.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(const ToolbarButtonLayout& layout)
{
    std::vector<uint32_t> controls;
    for (const ToolbarContents& t : layout.toolbars)
        for (const ToolbarButton& b : t.buttons) {
            if (t.kind == ToolbarKind::Group && (b.IsGroup() || b.IsControl()))
                std::abort();
            if (!b.IsControl())
                continue;
            if (std::ranges::find(controls, b.command) != controls.end())
                std::abort();
            controls.push_back(b.command);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<ToolbarButtonLayout> stored =
        ToolbarButtonLayout::LoadState(std::span(data, size));
    if (!stored)
        return 0;
    const std::vector<uint8_t> again = stored->Serialize();
    const std::optional<ToolbarButtonLayout> back = ToolbarButtonLayout::LoadState(again);
    if (!back || back->toolbars != stored->toolbars)
        std::abort();

    ToolbarButtonLayout layout = ToolbarButtonLayout::Defaults();
    (void)layout.Apply(*stored);
    check(layout);
    // A drag chosen by the input's first bytes.
    if (size >= 4 && !layout.toolbars.empty()) {
        const ToolbarContents& from = layout.toolbars[data[0] % layout.toolbars.size()];
        const ToolbarContents& to = layout.toolbars[data[1] % layout.toolbars.size()];
        const size_t total = [&layout] {
            size_t n = 0;
            for (const ToolbarContents& t : layout.toolbars)
                n += t.buttons.size();
            return n;
        }();
        (void)layout.Drop(from.id, data[2], (data[3] & 2) ? 0 : to.id, data[3] >> 2,
                          (data[3] & 1) != 0);
        check(layout);
        size_t n = 0;
        for (const ToolbarContents& t : layout.toolbars)
            n += t.buttons.size();
        if (n > total + 1 || n + 1 < total)
            std::abort();
    }
    return 0;
}
