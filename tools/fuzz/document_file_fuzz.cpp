// Fuzzes the document file reader over every form the header can take:
// the input is the whole file. A file that opens is written again at its
// own stamp and must open once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/fs_doc.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/font_table.h"
#include "platform/ui.h"
#include "raster/edit/redit_state.h"

namespace {

// What an input leaves in global state goes when the input ends, so that
// libFuzzer does not take kept memory for a leak.
struct ForgetInput {
    ~ForgetInput()
    {
        GlobalFontTable.entries.clear();
        headlessUi().reset();
        reditResetState();
        currentRasterLayerNumber = 0;
        engineCurrentLayerNumber = -1;
        nextRasterLayerNumber = 0;
    }
};

const std::filesystem::path& folder()
{
    static const std::filesystem::path dir = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "tmfuzzXXXXXX").string();
        if (!::mkdtemp(templ.data()))
            std::abort();
        return std::filesystem::path(templ);
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool dimensions = RegisterDimensionKinds();
    if (!dimensions)
        std::abort();
    ForgetInput forget;
    const std::filesystem::path in = folder() / "in.rvk";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();

    CFsDoc doc;
    if (!doc.ReadDocumentFile(in) || !doc.HasLayerTable())
        return 0;
    if (doc.layerCount < 1 || !doc.CreateMissingLayers())
        return 0;
    // Writing renders every page whole: keep that within the fuzzer's memory.
    doc.MakeEngineLayerCurrent(0);
    double width = 0, height = 0;
    (void)GetCurrentLayerImageSize(&width, &height); // zeros without an image
    if (width * height > 4096.0 * 4096.0)
        return 0;
    const std::filesystem::path out = folder() / "out.rvk";
    if (!doc.WriteDocumentFile(out))
        return 0;
    CFsDoc again;
    if (!again.ReadDocumentFile(out))
        std::abort();
    return 0;
}
