// What a TIFF file says about its pages, on arbitrary bytes: the page
// count, the first and the last page's description, and a page appended
// at the end. A malformed file must end in a 0, never a crash, a hang or a
// runaway allocation; a page past the count must not exist, and an appended page
// must be found again as the new last page with the size it was given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dib.h"
#include "raster/io/tiff_page_info.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// A small page of diagonal stripes.
constexpr int32_t kWidth = 21, kHeight = 5;

#pragma pack(push, 1)
struct PageHeader {
    BitmapInfoHeader header;
    RgbQuad palette[2]; // follows the header, as the writer expects
};
#pragma pack(pop)

void appendPage(FILE* f, int32_t pagesBefore)
{
    PageHeader page{};
    page.palette[0] = {255, 255, 255, 0};
    BitmapInfoHeader& h = page.header;
    h.size = sizeof h;
    h.width = kWidth;
    h.height = kHeight;
    h.planes = 1;
    h.bitCount = 1;
    h.sizeImage = 4 * kHeight;
    std::vector<uint8_t> bits(4 * kHeight);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<uint8_t>(0x81u << (i % 7));
    if (!AppendTiffPage(f, &h, bits.data(), 300, 300))
        return;
    TiffPageInfo info;
    Check(ReadTiffPageInfo(f, 0, &info) == 1);
    if (pagesBefore >= kTiffPageCountLimit)
        return;
    Check(info.pageCount == pagesBefore + 1);
    Check(ReadTiffPageInfo(f, info.pageCount, &info) == 1);
    Check(info.width == kWidth && info.height == kHeight && info.bitsPerSample == 1 &&
          info.dataInside);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::tmpfile();
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fflush(f);

    TiffPageInfo count;
    if (ReadTiffPageInfo(f, 0, &count)) {
        Check(count.pageCount >= 0 && count.pageCount <= kTiffPageCountLimit);
        TiffPageInfo page;
        if (count.pageCount > 0) {
            if (ReadTiffPageInfo(f, 1, &page)) // 0 too when an entry's value lies outside
                Check(page.pageCount == count.pageCount);
            (void)ReadTiffPageInfo(f, count.pageCount, &page);
        }
        Check(ReadTiffPageInfo(f, count.pageCount + 1, &page) == 0 ||
              count.pageCount == kTiffPageCountLimit);
        appendPage(f, count.pageCount);
    }
    std::fclose(f);
    return 0;
}
