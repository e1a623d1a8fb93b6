// The stored toolbar arrangement on arbitrary bytes: nothing may crash; a
// layout that reads writes back to bytes that read as the same layout; put
// onto the default toolbars it leaves no control twice and nothing but
// commands in a fly-out group; and a drag between any two places keeps
// every toolbar whole. The same bytes as a settings file: the stored
// arrangement and the frame's toolbar state read from it, however their
// counts lie, in bounded time.
#include "dialogs/model/toolbar_buttons.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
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

// The input as the application profile; a layout read from it must write
// back as it reads.
void readAsSettings(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        setProfileSyncFunction([](int) { return 0; });
        char name[] = "/tmp/tm_fuzz_toolbar_XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    const std::string path = folder + "/Tessmarline.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const ProfileStore profile(path);
    if (const std::optional<ToolbarButtonLayout> stored = LoadToolbarButtons(profile)) {
        const std::optional<ToolbarButtonLayout> back =
            ToolbarButtonLayout::LoadState(stored->Serialize());
        if (!back || back->toolbars != stored->toolbars)
            std::abort();
    }
    (void)LoadToolbarState(profile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readAsSettings(data, size);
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
