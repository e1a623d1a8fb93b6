// The multi-page TIFF reader and the page writers, against files libtiff
// writes and reads: refusals, page-to-layer mapping, scaling to the largest
// page, square pixels, default colours, appended pages.
#include "document/doc_pages.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/fs_doc.h"
#include "entities/line.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/io/app_writers/tiff_page_writer.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/fuzz_seeds.h"

namespace {

struct Page {
    BitModel model;
    float xdpi = 200, ydpi = 200;
    uint16_t bits = 1;
};

// A multi-page TIFF written by libtiff.
void writePages(const std::string& path, const std::vector<Page>& pages)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    for (const Page& p : pages) {
        const uint32_t w = p.model.columns, h = p.model.rows;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, p.xdpi);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, p.ydpi);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
        for (uint32_t y = 0; y < h; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < w; ++x)
                if (p.model.at(x, y)) {
                    if (p.bits == 1)
                        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    else
                        row[x] = 0xFF;
                }
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
        }
        ASSERT_EQ(TIFFWriteDirectory(t), 1);
    }
    TIFFClose(t);
}

BitModel block(uint32_t rows, uint32_t columns, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    BitModel m(rows, columns);
    fillRect(m, x0, y0, x1, y1);
    return m;
}

// Every page of a TIFF as libtiff reads it.
std::vector<BitModel> readPages(const std::string& path)
{
    std::vector<BitModel> pages;
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return pages;
    do {
        uint32_t w = 0, h = 0;
        uint16_t photometric = PHOTOMETRIC_MINISWHITE;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        BitModel m(h, w);
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(t, row.data(), y, 0) != 1)
                break;
            for (uint32_t x = 0; x < w; ++x) {
                const bool bit = row[x / 8] & (0x80 >> (x % 8));
                m.at(x, y) = photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit;
            }
        }
        pages.push_back(std::move(m));
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

class DocPages : public ImgLayerTest {
protected:
    void SetUp() override
    {
        ImgLayerTest::SetUp();
        previous_ = installUiServices(&ui_);
    }
    void TearDown() override
    {
        installUiServices(previous_);
        ImgLayerTest::TearDown();
    }
    std::u16string lastMessage() const
    {
        return ui_.messages().empty() ? u"" : ui_.messages().back().text;
    }
    static reditLayerStatus status(CFsDoc& doc, int32_t layer)
    {
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(layer);
        reditLayerStatus s{};
        s.layernum = currentRasterLayerNumber;
        (void)RasterEdit(REDIT_LAYER_STATUS, &s);
        return s;
    }
    BitModel pixels(CFsDoc& doc, int32_t layer)
    {
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(layer);
        return saved(doc.Layer(layer));
    }

    HeadlessUi ui_;
    UiServices* previous_ = nullptr;
};

} // namespace

TEST_F(DocPages, ReaderRefusals)
{
    const BitModel small = block(16, 24, 2, 2, 9, 9);
    struct Case {
        const char* what;
        std::vector<Page> pages;
        std::u16string message;
    };
    std::vector<Page> many(256, Page{small});
    const Case cases[] = {
        {"256 pages", many, u"256ページ以上のデータは読めません。"},
        {"second page at 300 dpi",
         {Page{small}, Page{small, 300, 300}},
         u"2ﾍﾟｰｼﾞ目の解像度が異なります。"},
        {"first page of 8 bits",
         {Page{small, 200, 200, 8}},
         u"モノクロ2値のデータではありません。"},
        {"second page of 8 bits",
         {Page{small}, Page{small, 200, 200, 8}},
         u"2ﾍﾟｰｼﾞ目はモノクロ2値のデータではありません。"},
    };
    for (const Case& c : cases) {
        writePages(path("in.tif"), c.pages);
        CFsDoc doc;
        ui_.reset();
        EXPECT_EQ(ReadMultiPageTiff(doc, path("in.tif"), nullptr), 0) << c.what;
        EXPECT_EQ(lastMessage(), c.message) << c.what;
    }
    std::ofstream(path("junk.tif")) << "not a picture";
    CFsDoc doc;
    EXPECT_EQ(ReadMultiPageTiff(doc, path("junk.tif"), nullptr), 0);
    EXPECT_EQ(lastMessage(), u"未対応のラスタイメージです。");
}

TEST_F(DocPages, ExactlyTwoHundredFiftyFivePagesAreRead)
{
    std::vector<Page> pages;
    for (uint32_t i = 0; i < 255; ++i)
        pages.push_back(Page{block(8, 16, i % 16, 0, i % 16, 7)});
    writePages(path("in.tif"), pages);
    CFsDoc doc;
    ASSERT_EQ(ReadMultiPageTiff(doc, path("in.tif"), nullptr), 1) << toUtf8(lastMessage());
    EXPECT_EQ(doc.layerCount, 255);
    EXPECT_EQ(pixels(doc, 254), block(8, 16, 254 % 16, 0, 254 % 16, 7));
    // Default colour codes by layer index.
    EXPECT_EQ(doc.Layer(7).colorIndex, 16);
    EXPECT_EQ(doc.Layer(14).colorIndex, 0);
    EXPECT_EQ(doc.Layer(13).colorIndex, 28);
    EXPECT_EQ(doc.LayerName(254), u"LAYER255");
}

TEST_F(DocPages, PagesAreScaledToTheLargestPage)
{
    writePages(path("in.tif"),
               {Page{block(30, 40, 10, 5, 19, 14)}, Page{block(60, 80, 0, 0, 79, 0)}});
    CFsDoc doc;
    ASSERT_EQ(ReadMultiPageTiff(doc, path("in.tif"), nullptr), 1) << toUtf8(lastMessage());
    for (int32_t i : {0, 1, 2, 254}) {
        const reditLayerStatus s = status(doc, i);
        EXPECT_EQ(s.imageWidth, 80) << i;
        EXPECT_EQ(s.imageHeight, 60) << i;
    }
    EXPECT_EQ(pixels(doc, 0), block(60, 80, 20, 10, 39, 29)) << "doubled about the origin";
    EXPECT_EQ(pixels(doc, 1), block(60, 80, 0, 0, 79, 0));
}

TEST_F(DocPages, UnequalResolutionsAreMadeSquare)
{
    writePages(path("in.tif"), {Page{block(80, 40, 0, 0, 9, 79), 200, 400}});
    CFsDoc doc;
    ASSERT_EQ(ReadMultiPageTiff(doc, path("in.tif"), nullptr), 1) << toUtf8(lastMessage());
    EXPECT_EQ(doc.resolutionX, 400);
    EXPECT_EQ(doc.resolutionY, 400);
    EXPECT_DOUBLE_EQ(doc.pixelsPerMmX, 400 / 25.4);
    const reditLayerStatus s = status(doc, 0);
    EXPECT_EQ(s.imageWidth, 80) << "width doubled";
    EXPECT_EQ(s.imageHeight, 80);
    EXPECT_EQ(s.imageColumnDpi, 400);
    EXPECT_EQ(pixels(doc, 0), block(80, 80, 0, 0, 19, 79));
}

// Square pixels are reached by scaling, whose work grows with the picture
// it fills: a page is never scaled beyond one the file's bytes could hold
// (8 rows to a byte), so a small page at resolutions a thousand times apart
// is refused, while one twice apart is made square; blank layers are only
// widened and come out as white as a scale would leave them.
TEST_F(DocPages, SquarePixelsStayWithinWhatTheFileCanHold)
{
    for (const auto& [xdpi, ydpi] : {std::pair{1000.0F, 1.0F}, std::pair{1.0F, 1000.0F}}) {
        SCOPED_TRACE("a thousand times apart: " + std::to_string(xdpi) + " x " +
                     std::to_string(ydpi));
        writePages(path("far.tif"), {Page{block(64, 64, 8, 8, 40, 20), xdpi, ydpi}});
        ASSERT_LT(std::filesystem::file_size(path("far.tif")) * 8, 64u * 1000);
        CFsDoc doc;
        ui_.reset();
        EXPECT_EQ(ReadMultiPageTiff(doc, path("far.tif"), nullptr), 0);
        EXPECT_EQ(lastMessage(), u"1ﾍﾟｰｼﾞ目は非サポートのデータです。");
    }
    SCOPED_TRACE("twice apart");
    writePages(path("near.tif"), {Page{block(40, 80, 8, 4, 15, 9), 400, 200}});
    CFsDoc doc;
    ASSERT_EQ(ReadMultiPageTiff(doc, path("near.tif"), nullptr), 1) << toUtf8(lastMessage());
    EXPECT_EQ(pixels(doc, 0), block(80, 80, 8, 8, 15, 19)) << "rows doubled";
    for (int32_t i : {0, 1, 254}) {
        const reditLayerStatus s = status(doc, i);
        EXPECT_EQ(s.imageWidth, 80) << i;
        EXPECT_EQ(s.imageHeight, 80) << i;
        EXPECT_EQ(s.imageColumnDpi, 400) << i;
        EXPECT_EQ(s.imageRowDpi, 400) << i;
    }
    EXPECT_EQ(pixels(doc, 254), BitModel(80, 80));
}

// A scale never fills a picture beyond the largest a page can become, the
// largest sheet (364 x 515 mm) at the highest resolution (2,000 dpi), even
// where the file's bytes could hold its sides: a page whose rows are 128
// times finer than its columns (256,000 pixels wide once square), and a
// small page beside one 41,000 pixels wide, are refused; a page 128 times
// finer whose square picture stays within the sheet is widened, its pixels
// as a naive widening of the page gives them.
TEST_F(DocPages, ScalesStayWithinTheLargestSheet)
{
    struct Case {
        const char* name;
        std::vector<Page> pages;
        double widest; // the picture the scale would fill
        BitModel read; // layer 0 as read; empty: refused
    };
    BitModel wide(64, 16 * 128);
    fillRect(wide, 8 * 128, 4, 16 * 128 - 1, 9);
    const Case cases[] = {
        {"rows at 25600 dpi, columns at 200",
         {Page{block(128, 2000, 0, 0, 1999, 0), 200, 25600}},
         2000.0 * 128,
         {}},
        {"a small page beside one 41,000 pixels wide",
         {Page{block(8, 8, 0, 0, 7, 7)}, Page{block(8, 41000, 0, 0, 40999, 0)}},
         41000,
         {}},
        {"columns at 15.625 dpi, rows at 2000",
         {Page{block(64, 16, 8, 4, 15, 9), 15.625F, 2000}},
         16 * 128,
         wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePages(path("in.tif"), c.pages);
        ASSERT_GE(std::filesystem::file_size(path("in.tif")) * 8, c.widest)
            << "the file's bytes could hold the picture's sides";
        CFsDoc doc;
        ui_.reset();
        if (c.read.rows == 0) {
            EXPECT_EQ(ReadMultiPageTiff(doc, path("in.tif"), nullptr), 0);
            EXPECT_EQ(lastMessage(), u"1ﾍﾟｰｼﾞ目は非サポートのデータです。");
            continue;
        }
        ASSERT_EQ(ReadMultiPageTiff(doc, path("in.tif"), nullptr), 1) << toUtf8(lastMessage());
        EXPECT_EQ(doc.resolutionX, 2000);
        EXPECT_EQ(pixels(doc, 0), c.read);
    }
}

// Documents whose raster page states resolutions far apart, 200 or 4,000
// times: the first is made square within the bound, its 254 other layers,
// blank, widened without being scaled (scaling each of them took the
// reader minutes); the second would take more rows than the file could
// hold and is refused at once. Both files seed the document reader's
// fuzzer.
TEST_F(DocPages, DocumentPagesOfFarApartResolutionsAreBoundedByTheFile)
{
    writePages(path("in.tif"), {Page{block(24, 40, 2, 2, 9, 9)}});
    std::vector<uint8_t> written;
    {
        CFsDoc doc;
        ASSERT_EQ(ReadMultiPageTiff(doc, path("in.tif"), nullptr), 1) << toUtf8(lastMessage());
        ASSERT_TRUE(doc.CreateMissingLayers());
        ASSERT_EQ(doc.WriteDocumentFile(path("far.rvk")), 1);
        std::ifstream in(path("far.rvk"), std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const uint32_t xdpi : {200u, 4000u}) {
        SCOPED_TRACE(xdpi);
        // The first page's directory (little-endian, at the offset in bytes
        // 4 to 7) states xdpi across and 1 dpi down.
        std::vector<uint8_t> bytes = written;
        const auto u16At = [&](size_t at) {
            return uint32_t(bytes.at(at) | bytes.at(at + 1) << 8);
        };
        const auto u32At = [&](size_t at) { return u16At(at) | u16At(at + 2) << 16; };
        const auto setRational = [&](size_t at, uint32_t numerator) {
            for (int k = 0; k < 4; ++k) {
                bytes.at(at + k) = uint8_t(numerator >> (8 * k));
                bytes.at(at + 4 + k) = k == 0 ? 1 : 0;
            }
        };
        ASSERT_EQ(u16At(0), 0x4949u);
        const uint32_t ifd = u32At(4);
        int patched = 0;
        for (uint32_t i = 0; i < u16At(ifd); ++i) {
            const size_t entry = ifd + 2 + 12 * size_t(i);
            if (u16At(entry) == 282 || u16At(entry) == 283) {
                setRational(u32At(entry + 8), u16At(entry) == 282 ? xdpi : 1);
                ++patched;
            }
        }
        ASSERT_EQ(patched, 2);
        const std::string name = "far-" + std::to_string(xdpi) + ".rvk";
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        writeFuzzSeed("document_file", "resolutions-" + std::to_string(xdpi) + "-to-1.rvk",
                      std::string(bytes.begin(), bytes.end()));

        CFsDoc doc;
        ui_.reset();
        if (xdpi * 24 > 8 * bytes.size()) {
            EXPECT_EQ(doc.ReadDocumentFile(path(name)), 0);
            ASSERT_GE(ui_.messages().size(), 1u);
            EXPECT_EQ(ui_.messages()[0].text, u"1ﾍﾟｰｼﾞ目は非サポートのデータです。");
            continue;
        }
        ASSERT_EQ(doc.ReadDocumentFile(path(name)), 1) << toUtf8(lastMessage());
        EXPECT_EQ(doc.resolutionX, xdpi);
        EXPECT_EQ(doc.resolutionY, xdpi);
        BitModel tall(24 * xdpi, 40);
        fillRect(tall, 2, 2 * xdpi, 9, 10 * xdpi - 1);
        EXPECT_EQ(pixels(doc, 0), tall);
        const reditLayerStatus s = status(doc, 254);
        EXPECT_EQ(s.imageWidth, 40);
        EXPECT_EQ(s.imageHeight, 24 * xdpi);
        EXPECT_EQ(blackCount(pixels(doc, 254)), 0u);
    }
}

TEST_F(DocPages, LayerTableMapsPagesAndRefusesTooFewEntries)
{
    writePages(path("in.tif"), {Page{block(8, 16, 0, 0, 3, 3)}, Page{block(8, 16, 8, 4, 15, 7)}});
    LayerEntries table;
    for (auto& e : table) {
        e[0] = 3;
        e[1] = 1;
        e[2] = 1;
    }
    table[4][2] = 0;
    table[9][2] = 0;
    table[9][0] = 33;
    {
        CFsDoc doc;
        doc.RootGroup()->header.version = 20240717;
        ASSERT_EQ(ReadMultiPageTiff(doc, path("in.tif"), &table), 1) << toUtf8(lastMessage());
        EXPECT_EQ(pixels(doc, 4), block(8, 16, 0, 0, 3, 3));
        EXPECT_EQ(pixels(doc, 9), block(8, 16, 8, 4, 15, 7));
        EXPECT_EQ(doc.Layer(9).colorIndex, 33);
        EXPECT_EQ(blackCount(pixels(doc, 0)), 0u);
    }
    table[9][2] = 1;
    CFsDoc doc;
    doc.RootGroup()->header.version = 20240717;
    EXPECT_EQ(ReadMultiPageTiff(doc, path("in.tif"), &table), 0);
    EXPECT_FALSE(ui_.messages().empty());
}

TEST_F(DocPages, ReaderLeavesNoTemporaryFiles)
{
    // A temporary folder of this test's own: other tests running beside it
    // make and remove their own files in the shared one.
    const std::filesystem::path temp = path("temp");
    std::filesystem::create_directory(temp);
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    writePages(path("in.tif"), {Page{block(8, 16, 0, 0, 3, 3)}, Page{block(8, 16, 0, 0, 3, 3)}});
    CFsDoc doc;
    const int read = ReadMultiPageTiff(doc, path("in.tif"), nullptr);
    previous ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    ASSERT_EQ(read, 1);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

namespace {

void buildDoc(CFsDoc& doc)
{
    ASSERT_TRUE(doc.AllocLayerTable());
    ASSERT_EQ(doc.Layer(0).CreateBlankImage(48, 32, 200, 200), 1);
    ASSERT_TRUE(doc.CreateMissingLayers());
}

} // namespace

TEST_F(DocPages, WritersAppendLayersAsPages)
{
    CFsDoc doc;
    buildDoc(doc);
    const BitModel models[] = {block(32, 48, 0, 0, 5, 5), block(32, 48, 10, 10, 20, 20),
                               block(32, 48, 40, 0, 47, 31)};
    for (int32_t i = 0; i < 3; ++i) {
        writeTiff(path("l.tif"), models[i], 200, 200);
        ASSERT_EQ(doc.Layer(i).LoadImageFile(u16("l.tif"), -1), 1);
    }
    engineCurrentLayerNumber = INT32_MIN;
    doc.layerCount = 3;
    std::optional<RenderedDib> first = doc.RenderLayers({0}, 0, nullptr);
    ASSERT_TRUE(first);
    ASSERT_EQ(WriteTiffFile(path("out.tif"), first->Info(), first->bits.data(), 200, 200, 0), 1);
    ASSERT_EQ(AppendLayerPages(doc, path("out.tif")), 1);
    const std::vector<BitModel> pages = readPages(path("out.tif"));
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(pages[i], models[i]) << i;

    // With entities: a line on layer 2 joins its page; the drawing stays.
    auto line = std::make_unique<CKRVLine>();
    line->layer = 2;
    line->start = {0.5, 1.0};
    line->end = {5.0, 1.0};
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
    doc.SetModifiedFlag(1);
    rasterSaveLayers().firstPageLayer = 0;
    rasterSaveLayers().inUse.fill(0);
    rasterSaveLayers().inUse[1] = rasterSaveLayers().inUse[2] = 1;
    ASSERT_EQ(WriteTiffFile(path("ent.tif"), first->Info(), first->bits.data(), 200, 200, 0), 1);
    ASSERT_EQ(AppendLayerPagesWithEntities(doc, path("ent.tif")), 1);
    const std::vector<BitModel> withEntities = readPages(path("ent.tif"));
    ASSERT_EQ(withEntities.size(), 3u);
    EXPECT_EQ(withEntities[1], models[1]);
    EXPECT_GT(blackCount(withEntities[2]), blackCount(models[2]));
    EXPECT_EQ(blackCount(andNotModels(models[2], withEntities[2])), 0u);
    EXPECT_EQ(doc.RootGroup()->Count(), 1);
    EXPECT_EQ(doc.IsModified(), 1) << "the caller marks the save";

    // A target that is not a TIFF file takes no page.
    std::ofstream(path("text.tif")) << "plain text";
    ui_.reset();
    EXPECT_EQ(AppendLayerPages(doc, path("text.tif")), 0);
    EXPECT_EQ(lastMessage(), u"ファイルを保存することができません");
    EXPECT_EQ(AppendLayerPages(doc, path("missing.tif")), 0);
}
