#include "document/doc_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <new>
#include <string>
#include <unistd.h>

#include "document/doc_open.h"
#include "document/fs_doc.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/io/rast_file.h"
#include "raster/io/rio_tiff.h"
#include "raster/io/tiff_page_info.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr int32_t kMaxPages = IMG_LAYER_COUNT;

void showError(const std::u16string& text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

// "%0d" replaced by the 1-based page number.
void showPageError(int32_t page, const char16_t* text)
{
    showError(toUtf16(std::to_string(page)) + text);
}

const char16_t kNotLoadable[] = u"未対応のラスタイメージです。";
const char16_t kNotBilevel[] = u"モノクロ2値のデータではありません。";
const char16_t kTooManyPages[] = u"256ページ以上のデータは読めません。";
const char16_t kNoPage[] = u"未対応のラスタデータです。";
const char16_t kPageUnsupported[] = u"ﾍﾟｰｼﾞ目は非サポートのデータです。";
const char16_t kPageNotLoadable[] = u"ﾍﾟｰｼﾞ目は未対応のラスタイメージです。";
const char16_t kPageNotBilevel[] = u"ﾍﾟｰｼﾞ目はモノクロ2値のデータではありません。";
const char16_t kPageNoPage[] = u"ﾍﾟｰｼﾞ目は未対応のラスタデータです。";
const char16_t kPageResolution[] = u"ﾍﾟｰｼﾞ目の解像度が異なります。";
const char16_t kPageNotWritten[] = u"ファイルを保存することができません";

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The page the TIFF reader is asked for; the reader's callback has no
// context of its own.
int32_t pageToExtract = 1;
int choosePage(int)
{
    return pageToExtract;
}

// The raster library's working memory for one extraction.
struct ToolboxHeapScope {
    bool ok = ToolboxHeapBegin() != 0;
    ~ToolboxHeapScope()
    {
        if (ok)
            ToolboxHeapEnd();
    }
    ToolboxHeapScope() = default;
    ToolboxHeapScope(const ToolboxHeapScope&) = delete;
    ToolboxHeapScope& operator=(const ToolboxHeapScope&) = delete;
};

// Copies page `page` of the source into a one-page TIFF file.
bool extractPage(FILE* source, int32_t page, const std::filesystem::path& target)
{
    ToolboxHeapScope heap;
    if (!heap.ok)
        return false;
    if (std::fseek(source, 0, SEEK_SET) != 0)
        return false;
    pageToExtract = page;
    int32_t format = 0;
    uint8_t* extension = nullptr;
    TPicture* picture = rastImportImage(source, 10, nullptr, &format, &extension, choosePage);
    std::free(extension);
    if (!picture)
        return false;
    File out(std::fopen(target.c_str(), "wb"));
    const int written =
        out ? rastExportImage(out.get(), picture, 10, nullptr, nullptr, nullptr) : 0;
    (void)rastFreeImage(picture); // nothing more to report for a picture we made
    const bool closed = out && std::fclose(out.release()) == 0;
    return written != 0 && closed;
}

reditLayerStatus statusOf(CFsDoc& doc, int32_t layer)
{
    doc.MakeEngineLayerCurrent(layer);
    return CurrentLayerStatus();
}

void resetRecord(CKImgLayer& layer)
{
    layer.rasterScaleFlag = 0;
    layer.rasterScaleFlagAlt = 0;
    layer.recognizing = 0;
    layer.colorIndex = 0;
    layer.visible = 1;
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    layer.guid = Guid{};
}

void setName(CKImgLayer& layer, const std::u16string& name)
{
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    std::copy_n(name.begin(), std::min(name.size(), size_t{IMG_LAYER_NAME_SIZE - 1}), layer.name);
}

// The largest picture a page can become: the largest sheet at the highest
// resolution, in pixels, each side with the half millimetre its rounding
// to whole millimetres allows.
constexpr double kLargestLongSide = (kMaxSheetLong + 0.5) * kMaxSheetDpi / 25.4;
constexpr double kLargestShortSide = (kMaxSheetShort + 0.5) * kMaxSheetDpi / 25.4;

// Whether a layer may be scaled or widened to width x height: only to a
// picture within the largest a page can become, whose sides the file's
// bytes could hold, by the bound the raster file library puts on what a
// page's header claims (at most 8 rows to a byte, each row coded in one
// bit; a scale turns either side into the other's measure, so both are
// held to it), and no wider than the TIFF reader takes. The scale's work
// grows with the picture it fills, so a tiny page at resolutions far
// apart, or beside a far larger page, would otherwise cost minutes and
// hundreds of MB out of a few bytes; the sides alone do not bound the
// area, the largest sheet does.
bool mayBecome(double width, double height, uintmax_t fileBytes)
{
    return std::max(width, height) <= kLargestLongSide &&
           std::min(width, height) <= kLargestShortSide &&
           std::max(width, height) <= 8.0 * double(fileBytes) &&
           width <= double(RIO_TIFF_MAX_COLUMNS);
}

// Scales the whole image of the current layer by (fx, fy) about the origin.
bool scaleWhole(CKImgLayer& layer, double fx, double fy)
{
    const gPoint origin{0, 0};
    if (!layer.SelectWholeImage(0, 0))
        return false;
    const int scaled = layer.ScaleSelection(fx, fy, &origin, 0);
    (void)layer.ClearSelection(); // an image without a selection left is what we want either way
    return scaled != 0;
}

} // namespace

int32_t DefaultPageColour(int32_t index)
{
    const int32_t m = index % 14;
    return m <= 6 ? 2 * m : 2 * m + 2;
}

PrivateTempFolder::PrivateTempFolder()
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string templ = (base / "tmdocXXXXXX").string();
    if (!::mkdtemp(templ.data()))
        return;
    try {
        path_ = templ;
    } catch (const std::bad_alloc&) {
        ::rmdir(templ.c_str()); // no destructor runs for a folder never held
        throw;
    }
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (path_.empty())
        return;
    try {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    } catch (const std::bad_alloc&) {
        // Out of memory: the folder holds only files, which go one by one
        // without anything that allocates through new.
        if (DIR* folder = ::opendir(path_.c_str())) {
            while (const dirent* entry = ::readdir(folder))
                (void)::unlinkat(::dirfd(folder), entry->d_name, 0); // "." and ".." refuse
            ::closedir(folder);
        }
        ::rmdir(path_.c_str());
    }
}

std::filesystem::path PrivateTempFolder::MakeFile(const char* prefix, const char* suffix)
{
    if (path_.empty())
        return {};
    return createUniqueEmptyFile(path_, prefix, suffix);
}

int ReadMultiPageTiff(CFsDoc& doc, const std::filesystem::path& path, const LayerEntries* table)
{
    File source(std::fopen(path.c_str(), "rb"));
    TiffPageInfo first;
    if (!source || !ReadTiffPageInfo(source.get(), 1, &first) || first.width == 0 ||
        first.height == 0) {
        showError(kNotLoadable);
        return 0;
    }
    if (first.bitsPerSample > 1 || first.samplesPerPixel > 1) {
        showError(kNotBilevel);
        return 0;
    }
    const int32_t n = first.pageCount;
    if (n > kMaxPages) {
        showError(kTooManyPages);
        return 0;
    }
    if (n == 0) {
        showError(kNoPage);
        return 0;
    }
    if (!doc.HasLayerTable() && !doc.AllocLayerTable())
        return 0;
    const bool byTable = table && doc.RootGroup()->header.version >= stamp::kFullLayers;
    doc.layerCount = n;
    doc.activeLayer = 0;

    std::error_code sizeError;
    const uintmax_t fileBytes = std::filesystem::file_size(path, sizeError);
    if (sizeError) {
        showError(kNotLoadable);
        return 0;
    }

    PrivateTempFolder temp;
    double pageWidth = 0, pageHeight = 0;
    int32_t target = -1;
    for (int32_t p = 1; p <= n; ++p) {
        TiffPageInfo info;
        if (!ReadTiffPageInfo(source.get(), p, &info) || info.width == 0 || info.height == 0 ||
            !info.dataInside) {
            showPageError(p, kPageNotLoadable);
            return 0;
        }
        if (info.bitsPerSample > 1 || info.samplesPerPixel > 1) {
            showPageError(p, kPageNotBilevel);
            return 0;
        }
        if (info.pageCount == 0) {
            showPageError(p, kPageNoPage);
            return 0;
        }
        const std::filesystem::path page = temp.MakeFile("MLT", ".tif");
        if (page.empty() || !extractPage(source.get(), p, page)) {
            showPageError(p, kPageUnsupported);
            return 0;
        }
        if (byTable) {
            do
                ++target;
            while (target < IMG_LAYER_COUNT && (*table)[target][2] != 0);
        } else {
            target = p - 1;
        }
        if (target >= IMG_LAYER_COUNT) {
            // More pages than the table has layers with raster.
            showPageError(p, kPageUnsupported);
            return 0;
        }
        CKImgLayer& layer = doc.Layer(target);
        resetRecord(layer);
        if (!layer.LoadImageFile(page.u16string(), -1)) {
            showPageError(p, kPageUnsupported);
            return 0;
        }
        engineCurrentLayerNumber = INT32_MIN; // the load changed the engine's current layer
        const reditLayerStatus s = statusOf(doc, target);
        if (p == 1) {
            doc.resolutionX = s.imageColumnDpi;
            doc.resolutionY = s.imageRowDpi;
            pageWidth = s.imageWidth;
            pageHeight = s.imageHeight;
        } else {
            if (std::fabs(s.imageColumnDpi / doc.resolutionX - 1) > 1e-6 ||
                std::fabs(s.imageRowDpi / doc.resolutionY - 1) > 1e-6) {
                showPageError(p, kPageResolution);
                return 0;
            }
            pageWidth = std::max(pageWidth, s.imageWidth);
            pageHeight = std::max(pageHeight, s.imageHeight);
        }
        layer.colorIndex = byTable ? (*table)[target][0] : DefaultPageColour(target);
        setName(layer, DefaultLayerName(target));
        std::error_code ec;
        std::filesystem::remove(page, ec);
    }

    // Every layer at the size of the largest page. A blank image scales to
    // a blank one: its canvas alone grows.
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i) {
        CKImgLayer& layer = doc.Layer(i);
        if (layer.engineLayer < 0) {
            if (!layer.CreateBlankImage(pageWidth, pageHeight, doc.resolutionY, doc.resolutionX)) {
                doc.FreeLayerTable();
                showError(kCannotOpenDrawing);
                return 0;
            }
            continue;
        }
        const reditLayerStatus s = statusOf(doc, i);
        if (std::fabs(s.imageWidth - pageWidth) >= 1e-6 ||
            std::fabs(s.imageHeight - pageHeight) >= 1e-6) {
            gPoint origin{0, 0};
            if ((layer.blank == 0 && !mayBecome(pageWidth, pageHeight, fileBytes)) ||
                !layer.ResizeCanvas(pageWidth, pageHeight, &origin) ||
                (layer.blank == 0 &&
                 !scaleWhole(layer, pageWidth / s.imageWidth, pageHeight / s.imageHeight))) {
                showPageError(i + 1, kPageUnsupported);
                return 0;
            }
        }
    }

    // Square pixels: the lower resolution is raised to the higher, blank
    // images again by their canvas alone.
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i) {
        CKImgLayer& layer = doc.Layer(i);
        const reditLayerStatus s = statusOf(doc, i);
        doc.resolutionX = s.imageColumnDpi;
        doc.resolutionY = s.imageRowDpi;
        if (std::fabs(s.imageColumnDpi - s.imageRowDpi) < 1e-6)
            continue;
        const double high = std::max(s.imageColumnDpi, s.imageRowDpi);
        const double low = std::min(s.imageColumnDpi, s.imageRowDpi);
        const double ratio = high / low;
        const bool widenX = s.imageColumnDpi < s.imageRowDpi;
        const double width = s.imageWidth * (widenX ? ratio : 1);
        const double height = s.imageHeight * (widenX ? 1 : ratio);
        gPoint origin{0, 0};
        if (!mayBecome(width, height, fileBytes) || ResetLayerDpi(high, high) != REDIT_OK ||
            !layer.ResizeCanvas(width, height, &origin) ||
            (layer.blank == 0 && !scaleWhole(layer, widenX ? ratio : 1, widenX ? 1 : ratio))) {
            showPageError(i + 1, kPageUnsupported);
            return 0;
        }
        doc.resolutionX = doc.resolutionY = high;
        doc.pixelsPerMmX = doc.pixelsPerMmY = high / 25.4;
    }
    doc.pixelsPerMmX = doc.resolutionX / 25.4;
    doc.pixelsPerMmY = doc.resolutionY / 25.4;
    return 1;
}

namespace {

bool appendPage(const std::filesystem::path& target, const RenderedDib& dib, double xDpi,
                double yDpi)
{
    File file(std::fopen(target.c_str(), "r+b"));
    if (!file || !AppendTiffPage(file.get(), dib.Info(), dib.bits.data(), xDpi, yDpi))
        return false;
    return syncFile(file.get()) && std::fclose(file.release()) == 0;
}

bool holdsEntity(const CKRsVtGrp& root, int32_t layer)
{
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->layer == layer)
            return true;
    return false;
}

} // namespace

int AppendLayerPages(CFsDoc& doc, const std::filesystem::path& target)
{
    for (int32_t i = 1; i < doc.layerCount; ++i) {
        const std::optional<RenderedDib> dib = doc.RenderLayers({i}, i, nullptr);
        if (!dib || !appendPage(target, *dib, doc.resolutionX, doc.resolutionY)) {
            showError(kPageNotWritten);
            return 0;
        }
    }
    return 1;
}

RasterSaveLayers& rasterSaveLayers()
{
    static RasterSaveLayers layers;
    return layers;
}

int AppendLayerPagesWithEntities(CFsDoc& doc, const std::filesystem::path& target)
{
    // The entities are drawn into a copy of each page; the drawing is never
    // burned, so nothing has to be taken back afterwards.
    const RasterSaveLayers& save = rasterSaveLayers();
    const CKRsVtGrp& root = *doc.RootGroup();
    for (int32_t i = save.firstPageLayer + 1; i < doc.layerCount; ++i) {
        if (!save.inUse[static_cast<size_t>(i)] ||
            (doc.Layer(i).blank != 0 && !holdsEntity(root, i)))
            continue;
        const std::optional<RenderedDib> dib = doc.RenderLayers({i}, i, &root);
        if (!dib || !appendPage(target, *dib, doc.resolutionX, doc.resolutionY)) {
            showError(kPageNotWritten);
            return 0;
        }
    }
    return 1;
}
