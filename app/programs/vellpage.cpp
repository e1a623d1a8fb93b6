#include "app/programs/vellpage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/programs/page_bitmap.h"
#include "app/programs/pdf_layers.h"
#include "app/programs/pdf_pages_writer.h"
#include "app/programs/program_files.h"
#include "platform/c_numbers.h"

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
    *value = strtodC(text.c_str(), &end);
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

// What every page of one conversion shares.
struct Conversion {
    const PopplerTools& tools;
    std::string pdf; // for messages: the PDF the user named
    double dpi;
    const PdfInfo* sizes;
    std::filesystem::path scratch;
};

// Renders `page` of `source` (the PDF, or a copy with other layers shown)
// and checks the picture against the page's size.
bool renderPage(const Conversion& c, const std::filesystem::path& source, int page,
                PageBitmap* bitmap, std::string* error)
{
    const std::string which = "page " + std::to_string(page) + " of " + c.pdf;
    std::filesystem::path picture;
    if (!RenderPdfPage(c.tools, source, page, c.dpi, c.scratch, &picture, error))
        return fail(error, "cannot render " + which + ": " + *error);
    if (!ReadTiffPage(picture, 1, bitmap, error))
        return fail(error, "the picture of " + which + " is unusable: " + *error);
    if (const PdfPageSize* s = sizeOf(*c.sizes, page)) {
        const double w = s->width / 72 * c.dpi, h = s->height / 72 * c.dpi;
        if (std::fabs(bitmap->width() - w) > kSizeSlack ||
            std::fabs(bitmap->height() - h) > kSizeSlack)
            return fail(error, "the picture of " + which + " is not the page's size");
    }
    bitmap->xDpi = bitmap->yDpi = c.dpi;
    std::error_code ec;
    std::filesystem::remove(picture, ec);
    return true;
}

// `page` rendered with only `layer` shown (-1: none).
bool renderLayer(const Conversion& c, int page, const PdfLayers& layers, int layer,
                 PageBitmap* bitmap, std::string* error)
{
    const std::filesystem::path copy = c.scratch / "layer.pdf";
    const bool ok = WritePdfLayerAlone(c.tools, c.pdf, layers, layer, copy, error) &&
                    renderPage(c, copy, page, bitmap, error);
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    return ok;
}

// One page split by its layers, each a page of the TIFF: first the drawing
// outside every layer when there is any, then each layer alone without
// that drawing, so that every mark lands in one layer and the layers
// together show the page. `*named` gets a name and visible flag per page
// written (the first one nameless when it is the drawing outside). The
// number of pages, or 0.
int writeLayers(const Conversion& c, int page, const PdfLayers& layers, const std::string& tiff,
                std::vector<PdfLayer>* named, std::string* error)
{
    PageBitmap outside;
    if (!renderLayer(c, page, layers, -1, &outside, error))
        return 0;
    TiffPagesWriter writer(tiff);
    if (!writer.ok())
        return fail(error, "cannot write beside " + tiff);
    named->clear();
    if (std::any_of(outside.bits.begin(), outside.bits.end(), [](uint8_t b) { return b != 0; })) {
        if (!writer.Add(outside))
            return fail(error, "cannot write " + tiff);
        named->push_back(PdfLayer{});
    }
    for (size_t i = 0; i < layers.layers.size(); ++i) {
        PageBitmap alone;
        if (!renderLayer(c, page, layers, static_cast<int>(i), &alone, error))
            return 0;
        if (alone.bits.size() != outside.bits.size())
            return fail(error, "the layers of page " + std::to_string(page) + " of " + c.pdf +
                                   " differ in size");
        for (size_t b = 0; b < alone.bits.size(); ++b)
            alone.bits[b] &= static_cast<uint8_t>(~outside.bits[b]);
        if (!writer.Add(alone))
            return fail(error, "cannot write " + tiff);
        named->push_back(layers.layers[i]);
    }
    if (!writer.Commit())
        return fail(error, "cannot write " + tiff);
    return writer.pages();
}

// The layer file the document reads after the open: section LAYER, COUNT,
// and per page LAYSWnnn (shown at first) and LAYCOMMnnn (the name, quoted
// so that its blanks stay; line breaks become blanks). A nameless page has
// no keys and takes the document's own name and visibility.
bool writeLayerFile(const std::filesystem::path& file, const std::vector<PdfLayer>& layers)
{
    std::string text = "[LAYER]\r\nCOUNT=" + std::to_string(layers.size()) + "\r\n";
    for (size_t n = 0; n < layers.size(); ++n) {
        if (layers[n].name.empty() && layers[n].visible)
            continue;
        char number[8];
        std::snprintf(number, sizeof number, "%03d", static_cast<int>(n));
        std::string name = layers[n].name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
        text += std::string("LAYSW") + number + "=" + (layers[n].visible ? "1" : "0") + "\r\n";
        text += std::string("LAYCOMM") + number + "=\"" + name + "\"\r\n";
    }
    ReplacementFile out(file);
    return out.ok() && std::fwrite(text.data(), 1, text.size(), out.file()) == text.size() &&
           out.Commit();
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
    std::error_code ec;
    const std::filesystem::path layerFile =
        std::filesystem::path(tiff).parent_path() / kPdfLayerFileName;
    // A layer file of an earlier conversion would name this PDF's layers.
    std::filesystem::remove(layerFile, ec);

    const Conversion conversion{tools, pdf, dpi, &sizes, scratch.path()};
    if (first == last) {
        PdfLayers layers;
        std::string ignored; // without qpdf or its answer the page is shown whole
        if (QueryPdfLayers(tools, pdf, &layers, &ignored) && !layers.layers.empty()) {
            std::vector<PdfLayer> named;
            const int pages = writeLayers(conversion, first, layers, tiff, &named, error);
            if (pages > 0) {
                if (!writeLayerFile(layerFile, named))
                    return fail(error, "cannot write " + layerFile.string());
                return std::min(pages, kMaxExitCode);
            }
            // A PDF whose layers cannot be shown one by one is shown whole.
        }
    }

    TiffPagesWriter writer(tiff);
    if (!writer.ok())
        return fail(error, "cannot write beside " + tiff);
    for (int p = first; p <= last; ++p) {
        PageBitmap bitmap;
        if (!renderPage(conversion, pdf, p, &bitmap, error))
            return 0;
        if (!writer.Add(bitmap))
            return fail(error,
                        "cannot write page " + std::to_string(p) + " of " + pdf + " to " + tiff);
    }
    if (!writer.Commit())
        return fail(error, "cannot write " + tiff);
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
