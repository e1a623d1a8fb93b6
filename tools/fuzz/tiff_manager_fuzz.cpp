// The TIFF page manager's extract and merge on arbitrary files: the first
// byte picks the page the user would choose, the next two where the bytes
// split into the existing file and the added one. Either ends in an answer
// without a crash, a hang or a runaway allocation. A failure or a Cancel
// leaves the existing file as it was; a merge that succeeds leaves the
// pages it promised, and an extract a one-page file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/programs/page_bitmap.h"
#include "app/programs/tiff_manager.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::string bytesOf(const std::filesystem::path& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

void put(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        static char name[] = "/tmp/tm_fuzz_tiff_manager_XXXXXX";
        if (!::mkdtemp(name))
            __builtin_trap();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(name, ec);
        });
        return std::filesystem::path(name);
    }();
    if (size < 3)
        return 0;
    const int wanted = data[0]; // 0: Cancel
    const size_t split = std::min<size_t>(size - 3, size_t(data[1]) << 8 | data[2]);
    const uint8_t* existingBytes = data + 3;
    const uint8_t* addedBytes = existingBytes + split;
    const std::filesystem::path existing = folder / "existing.tif";
    const std::filesystem::path added = folder / "added.tif";
    const std::filesystem::path out = folder / "out.tif";
    put(existing, existingBytes, split);
    put(added, addedBytes, size - 3 - split);
    std::error_code ec;
    std::filesystem::remove(out, ec);

    int offered = 0;
    auto choose = [&](const std::vector<PageChoice>& choices) {
        offered = int(choices.size());
        return wanted;
    };
    std::string error;
    const int32_t pages = CountTiffPages(existing);
    const int page = ExtractChosenPage(existing, out, choose, &error);
    Check(page >= 0 && page <= 255);
    if (page > 0) {
        Check(page == std::min(wanted, 255) && wanted <= pages);
        Check(CountTiffPages(out) == 1);
    }

    const std::string before = bytesOf(existing);
    offered = 0;
    if (MergePage(existing, added, choose, &error)) {
        Check(wanted >= 1 && wanted <= pages + 1 && offered == pages + 1);
        Check(CountTiffPages(existing) == (wanted == pages + 1 ? pages + 1 : pages));
    } else {
        Check(bytesOf(existing) == before);
    }
    return 0;
}
