// pdfinfo's report on arbitrary text: whatever the lines hold, the parse
// ends, and what it gives is usable as it stands: a page count that is not
// negative, and sizes of pages from 1 in increasing order, each positive
// and finite.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "app/programs/poppler.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PdfInfo info = ParsePdfInfo(std::string_view(reinterpret_cast<const char*>(data), size));
    Check(info.pages >= 0);
    int previous = 0;
    for (const PdfPageSize& s : info.sizes) {
        Check(s.page > previous);
        previous = s.page;
        Check(std::isfinite(s.width) && std::isfinite(s.height));
        Check(s.width > 0 && s.height > 0);
    }
    return 0;
}
