#include "app/programs/vellpage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/programs/page_bitmap.h"
#include "app/programs/pdf_pages_writer.h"
#include "app/programs/program_files.h"

namespace {

constexpr int kMaxExitCode = 255;
// A rendered page beyond these would not fit the TIFF writer's offsets or
// a reasonable amount of memory; refused before pdftoppm is started.
constexpr double kMaxPageSide = 65535;
constexpr double kMaxPagePixels = 4294967296.0; // 512 MiB at 1 bit
// pdftoppm rounds page sizes to whole pixels its own way.
constexpr int kSizeSlack = 2;
// The largest sheet a drawing opens (short x long side in mm): a page
// beyond it is refused before it is rendered, since the open would refuse
// its picture whatever the rendering cost.
constexpr double kMaxSheetShortMm = 364;
constexpr double kMaxSheetLongMm = 515;

// Whether a page of width x height pixels at `dpi` is beyond the largest
// sheet in the whole millimetres the open measures it by, given the slack
// of pdftoppm's rounding in the page's favour.
bool beyondSheet(double width, double height, double dpi)
{
    const auto mm = [dpi](double pixels) {
        return std::floor(std::max(0.0, pixels - kSizeSlack) / (dpi / 25.4) + 0.5);
    };
    return std::min(mm(width), mm(height)) > kMaxSheetShortMm ||
           std::max(mm(width), mm(height)) > kMaxSheetLongMm;
}

int fail(std::string* error, std::string text)
{
    *error = std::move(text);
    return 0;
}

bool parseNumber(const std::string& text, double* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(*value);
}

bool parsePage(const std::string& text, int* page)
{
    double v = 0;
    if (!parseNumber(text, &v) || v != std::floor(v) || v < 1 || v > 1e9)
        return false;
    *page = static_cast<int>(v);
    return true;
}

int countPages(const PopplerTools& tools, const std::string& pdf, std::string* error)
{
    PdfInfo info;
    if (!QueryPdf(tools, pdf, 0, 0, &info, error))
        return fail(error, pdf + " is not a readable PDF: " + *error);
    return std::min(info.pages, kMaxExitCode);
}

const PdfPageSize* sizeOf(const PdfInfo& info, int page)
{
    for (const PdfPageSize& s : info.sizes)
        if (s.page == page)
            return &s;
    return nullptr;
}

int convertPdf(const PopplerTools& tools, const std::string& pdf, const std::string& tiff,
               const std::string& resolution, int page, std::string* error)
{
    double dpi = 0;
    if (!parseNumber(resolution, &dpi) ||
        (dpi != 0 && (dpi < kMinPdfResolution || dpi > kMaxPdfResolution)))
        return fail(error, "resolution \"" + resolution + "\" is not 0 or a number from " +
                               std::to_string(int(kMinPdfResolution)) + " to " +
                               std::to_string(int(kMaxPdfResolution)));
    // The pages state whole dots per inch, so they are rendered at one.
    dpi = dpi == 0 ? kDefaultPdfResolution : std::round(dpi);
    PdfInfo count;
    if (!QueryPdf(tools, pdf, 0, 0, &count, error))
        return fail(error, pdf + " is not a readable PDF: " + *error);
    if (page > count.pages)
        return fail(error, pdf + " has no page " + std::to_string(page));
    const int first = page ? page : 1, last = page ? page : count.pages;
    PdfInfo sizes;
    if (!QueryPdf(tools, pdf, first, last, &sizes, error))
        return fail(error, pdf + " is not a readable PDF: " + *error);
    for (int p = first; p <= last; ++p) {
        const PdfPageSize* s = sizeOf(sizes, p);
        if (!s)
            continue; // pdftoppm's picture is checked after all
        const double w = std::ceil(s->width / 72 * dpi), h = std::ceil(s->height / 72 * dpi);
        if (beyondSheet(w, h, dpi))
            return fail(error, "page " + std::to_string(p) + " of " + pdf +
                                   " is larger than the largest sheet");
        if (w > kMaxPageSide || h > kMaxPageSide || w * h > kMaxPagePixels)
            return fail(error, "page " + std::to_string(p) + " of " + pdf + " is too large at " +
                                   resolution + " dpi");
    }

    PrivateFolder scratch;
    if (!scratch.ok())
        return fail(error, "cannot make a temporary folder");
    TiffPagesWriter writer(tiff);
    if (!writer.ok())
        return fail(error, "cannot write beside " + tiff);
    for (int p = first; p <= last; ++p) {
        const std::string which = "page " + std::to_string(p) + " of " + pdf;
        std::filesystem::path picture;
        if (!RenderPdfPage(tools, pdf, p, dpi, scratch.path(), &picture, error))
            return fail(error, "cannot render " + which + ": " + *error);
        PageBitmap bitmap;
        if (!ReadTiffPage(picture, 1, &bitmap, error))
            return fail(error, "the picture of " + which + " is unusable: " + *error);
        if (const PdfPageSize* s = sizeOf(sizes, p)) {
            const double w = s->width / 72 * dpi, h = s->height / 72 * dpi;
            if (std::fabs(bitmap.width() - w) > kSizeSlack ||
                std::fabs(bitmap.height() - h) > kSizeSlack)
                return fail(error, "the picture of " + which + " is not the page's size");
        }
        bitmap.xDpi = bitmap.yDpi = dpi;
        if (!writer.Add(bitmap))
            return fail(error, "cannot write " + which + " to " + tiff);
        std::error_code ec;
        std::filesystem::remove(picture, ec);
    }
    if (!writer.Commit())
        return fail(error, "cannot write " + tiff);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(tiff).parent_path() / kPdfLayerFileName, ec);
    return std::min(writer.pages(), kMaxExitCode);
}

int tiffToPdf(const std::string& tiff, const std::string& pdf, std::string* error)
{
    if (!IsTiffFile(tiff))
        return fail(error, tiff + " is not a TIFF file");
    const int32_t pages = CountTiffPages(tiff);
    if (pages < 1)
        return fail(error, tiff + " holds no readable page");
    ReplacementFile out(pdf);
    if (!out.ok())
        return fail(error, "cannot write beside " + pdf);
    PdfPagesWriter writer(out.file());
    for (int32_t p = 1; p <= pages; ++p) {
        PageBitmap bitmap;
        if (!ReadTiffPage(tiff, p, &bitmap, error))
            return fail(error, *error);
        if (!writer.Add(bitmap))
            return fail(error, "cannot write page " + std::to_string(p) + " of " + pdf);
    }
    if (!writer.Finish() || !out.Commit())
        return fail(error, "cannot write " + pdf);
    return 1;
}

} // namespace

int RunVellpage(const std::vector<std::string>& args, const PopplerTools& tools, std::string* error)
{
    error->clear();
    switch (args.size()) {
    case 1: return countPages(tools, args[0], error);
    case 2: return tiffToPdf(args[0], args[1], error);
    case 3: return convertPdf(tools, args[0], args[1], args[2], 0, error);
    case 5: {
        int page = 0;
        if (args[4] != "1" || !parsePage(args[3], &page))
            break;
        return convertPdf(tools, args[0], args[1], args[2], page, error);
    }
    default: break;
    }
    return fail(error, "usage: Vellpage64 PDF | PDF TIFF RES [PAGE 1] | TIFF PDF");
}
