// The document file: headers built by hand byte for byte, round trips at
// every stamp the editor writes, libtiff reading the raster pages of a
// saved file, hand-made files of the older forms, and damaged files and
// failing saves that must leave the document and the target as they were.
#include "document/doc_file.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>

#include "document/doc_frame.h"
#include "document/doc_pages.h"
#include "document/fs_doc.h"
#include "entities/arc.h"
#include "entities/draw/font_table.h"
#include "entities/entity_arena.h"
#include "entities/line.h"
#include "entities/mparam.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "platform/bytestream.h"
#include "platform/heap.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tests/entities/dimensions/dim_fixture.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/address_limit.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/fuzz_seeds.h"

namespace {

constexpr uint32_t kW = 96; // layer images, pixels
constexpr uint32_t kH = 64;

class DocFile : public ImgLayerTest {
protected:
    void SetUp() override
    {
        ImgLayerTest::SetUp();
        GlobalFontTable.entries.clear();
        previous_ = installUiServices(&ui_);
    }
    void TearDown() override
    {
        installUiServices(previous_);
        GlobalFontTable.entries.clear();
        ImgLayerTest::TearDown();
    }

    // 255 blank layers of kW x kH at 200 dpi, named and coloured.
    void build(CFsDoc& doc)
    {
        ASSERT_TRUE(doc.AllocLayerTable());
        ASSERT_EQ(doc.Layer(0).CreateBlankImage(kW, kH, 200, 200), 1);
        ASSERT_TRUE(doc.CreateMissingLayers());
        for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
            doc.Layer(i).colorIndex = (i * 5) % 40; // some above 30
    }
    void paint(CFsDoc& doc, int32_t layer, const BitModel& m)
    {
        const std::string name = "layer" + std::to_string(layer) + ".tif";
        writeTiff(path(name), m, 200, 200);
        ASSERT_EQ(doc.Layer(layer).LoadImageFile(u16(name), -1), 1);
        engineCurrentLayerNumber = INT32_MIN;
    }
    static void setName(CFsDoc& doc, int32_t layer, const std::u16string& name)
    {
        CKImgLayer& l = doc.Layer(layer);
        std::fill(std::begin(l.name), std::end(l.name), u'\0');
        std::copy(name.begin(), name.end(), l.name);
    }
    BitModel pixels(CFsDoc& doc, int32_t layer)
    {
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(layer);
        BitModel m = saved(doc.Layer(layer));
        engineCurrentLayerNumber = INT32_MIN;
        return m;
    }
    std::vector<uint8_t> bytesOf(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeBytes(const std::string& name, const std::vector<uint8_t>& data) const
    {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
    }

    HeadlessUi ui_;
    UiServices* previous_ = nullptr;
};

BitModel modelA()
{
    return patternModel(kH, kW);
}
BitModel modelB()
{
    BitModel m(kH, kW);
    fillRect(m, 10, 5, 40, 20);
    return m;
}
BitModel modelC()
{
    BitModel m(kH, kW);
    for (uint32_t i = 0; i < kH; ++i)
        m.at(kW - 1 - i, i) = 1;
    return m;
}

// The bits of a rendered bitmap as a model: palette 0 white, 1 black.
BitModel modelOf(const RenderedDib& dib)
{
    const auto w = static_cast<uint32_t>(dib.header.width);
    const auto h = static_cast<uint32_t>(dib.header.height);
    const uint32_t stride = (w + 31) / 32 * 4;
    BitModel m(h, w);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            m.at(x, y) = (dib.bits[size_t(h - 1 - y) * stride + x / 8] >> (7 - x % 8)) & 1;
    return m;
}

} // namespace

// ---------------------------------------------------------------------------
// Rendering

TEST_F(DocFile, RenderToDibDrawsTheActiveLayerOrAllVisibleLayers)
{
    CFsDoc doc;
    build(doc);
    paint(doc, 0, modelA());
    paint(doc, 3, modelB());
    doc.activeLayer = 3;
    std::optional<RenderedDib> one = doc.RenderToDib(RENDER_RASTER, 0, 0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->header.width, int32_t(kW));
    EXPECT_EQ(one->header.height, int32_t(kH));
    EXPECT_EQ(one->header.bitCount, 1);
    EXPECT_EQ(one->header.xPelsPerMeter, int32_t(200 * 1000 / 25.4));
    EXPECT_EQ(one->palette[0].red, 255);
    EXPECT_EQ(one->palette[1].red, 0);
    EXPECT_EQ(modelOf(*one), modelB());

    std::optional<RenderedDib> all = doc.RenderToDib(RENDER_RASTER, 0, 1);
    ASSERT_TRUE(all);
    EXPECT_EQ(modelOf(*all), orModels(modelA(), modelB()));
    doc.Layer(0).visible = 0;
    EXPECT_EQ(modelOf(*doc.RenderToDib(RENDER_RASTER, 0, 1)), modelB());

    std::optional<RenderedDib> inverted = doc.RenderToDib(RENDER_RASTER, 1, 0);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->palette[0].red, 0);
    EXPECT_EQ(inverted->palette[1].red, 255);
    EXPECT_EQ(doc.activeLayer, 3) << "rendering changes nothing";
}

// ---------------------------------------------------------------------------
// Headers byte for byte

TEST_F(DocFile, CurrentHeaderIsByteExact)
{
    CKTmHead h;
    h.firstImageDirectory = 0x01020304;
    h.version = 20240717;
    h.flags = 3;
    h.dpiX = 400;
    h.dpiY = 300;
    h.page[0] = 1234;
    h.page[1] = 567;
    h.scaleNumerator = 2;
    h.scaleDenominator = 500;
    h.layerCount = 255;
    for (int i = 0; i < 255; ++i) {
        h.layers[i][0] = i;
        h.layers[i][1] = i & 1;
        h.layers[i][2] = i % 3 == 0;
    }
    h.surveyOrigin[0] = -7;
    h.surveyOrigin[1] = 9;
    h.surveyOffset[0] = 1.5;
    h.surveyOffset[1] = 210;
    h.surveyRotation = 0.25;
    h.surveyFlip = 1;
    h.surveyGrid[0] = 50;
    h.surveyGrid[1] = 25;
    h.surveyGridShown = 1;

    Bytes want;
    want.I32(0x002A4949).U32(0x01020304).I32(20240717).U32(3).F64(400).F64(300);
    want.F64(1234).F64(567).I32(2).I32(500).I32(255);
    for (int i = 0; i < 255; ++i)
        want.I32(i).I32(i & 1).I32(i % 3 == 0);
    ASSERT_EQ(want.data.size(), 3120u);
    want.I32(-7).I32(9).F64(1.5).F64(210).F64(0.25).I32(1).I32(50).I32(25).I32(1);
    ASSERT_EQ(want.data.size(), 3168u);

    MemoryStream s;
    ASSERT_EQ(h.Write(s), 1);
    EXPECT_EQ(s.data(), want.data);
    CKTmHead back;
    MemoryStream in(want.data);
    ASSERT_EQ(back.Read(in), 1);
    EXPECT_EQ(back.version, 20240717u);
    EXPECT_EQ(back.layers[254][0], 254);
    EXPECT_EQ(back.surveyGrid[1], 25);
    EXPECT_EQ(in.tell(), 3168);
}

TEST_F(DocFile, Layout20001020IsByteExact)
{
    struct Case {
        uint32_t stamp;
        bool survey;
    };
    for (const Case c : {Case{20031125, true}, Case{20001020, true}, Case{19990901, false}}) {
        CKTmHead h;
        h.version = c.stamp;
        h.flags = 2;
        h.dpiX = h.dpiY = 200;
        h.page[0] = 96;
        h.page[1] = 64;
        h.layerCount = 3;
        for (int i = 0; i < 255; ++i)
            h.layers[i][0] = i + 1;
        h.surveyOrigin[0] = 11;
        h.surveyGrid[0] = 70;

        Bytes want;
        want.I32(0x002A4949).U32(0).I32(20001020).U32(2).F64(200).F64(200).F64(96).F64(64);
        want.I32(1).I32(1).I32(3);
        for (int i = 0; i < 64; ++i)
            want.I32(i < 3 ? i + 1 : 0);
        if (c.survey)
            want.I32(11).I32(0).F64(0).F64(0).F64(0).I32(0).I32(70).I32(100).I32(0);
        MemoryStream s;
        ASSERT_EQ(h.Write(s), 1);
        EXPECT_EQ(s.data(), want.data) << c.stamp;

        if (!c.survey)
            continue;
        CKTmHead back;
        back.layers[100][0] = 9;
        back.layers[5][1] = 0;
        MemoryStream in(want.data);
        ASSERT_EQ(back.Read(in), 1);
        EXPECT_EQ(back.version, 20001020u) << "the header carries 20001020";
        EXPECT_EQ(back.layers[2][0], 3);
        EXPECT_EQ(back.layers[3][0], 0);
        EXPECT_EQ(back.layers[100][0], 0);
        EXPECT_EQ(back.layers[5][1], 0) << "visible flags are not in this layout";
        EXPECT_EQ(back.surveyGrid[0], 70);
    }
}

TEST_F(DocFile, OldestHeaderIsByteExact)
{
    CKTmHead h;
    h.version = 19980918;
    h.flags = 3;
    h.text = u"図面.rvr";
    h.dpiX = h.dpiY = 400;
    h.page[0] = 10;
    h.page[1] = 20;
    h.scaleNumerator = 1;
    h.scaleDenominator = 50;
    Bytes want;
    want.I32(19980918).U32(3);
    std::string name = "\x90\x7d\x96\xca.rvr"; // 図面 in code page 932
    name.resize(256, '\0');
    want.Raw(name).F64(400).F64(400).F64(10).F64(20).I32(1).I32(50);
    MemoryStream s;
    ASSERT_EQ(h.Write(s), 1);
    EXPECT_EQ(s.data(), want.data);

    CKTmHead back;
    MemoryStream in(want.data);
    ASSERT_EQ(back.Read(in), 1);
    EXPECT_EQ(back.text, u"図面.rvr");
    EXPECT_EQ(back.scaleDenominator, 50);
    EXPECT_EQ(back.layerCount, 1);

    h.version = 19960716; // no scale pair
    MemoryStream shortForm;
    ASSERT_EQ(h.Write(shortForm), 1);
    EXPECT_EQ(shortForm.data().size(), want.data.size() - 8);
    // The short form keeps its own stamp, so that it reads back without the
    // pair it does not hold.
    Bytes wantShort;
    wantShort.I32(19960716).U32(3);
    wantShort.Raw(name).F64(400).F64(400).F64(10).F64(20);
    EXPECT_EQ(shortForm.data(), wantShort.data);
    CKTmHead shortBack;
    MemoryStream shortIn(shortForm.data());
    ASSERT_EQ(shortBack.Read(shortIn), 1);
    EXPECT_EQ(shortBack.version, 19960716u);
    EXPECT_EQ(shortBack.scaleDenominator, 1);
}

// ---------------------------------------------------------------------------
// Round trips

namespace {

struct SaveCase {
    const char* extension;
    uint32_t stamp;
};
constexpr SaveCase kSaveCases[] = {
    {".RVD", 19980918}, {".RVZ", 20001020}, {".RVX", 20031125}, {".ZUZ", 20170930},
    {".RVF", 20191205}, {".RVG", 20200720}, {".RVH", 20210908}, {".RVI", 20220805},
    {".RVJ", 20230721}, {".RVK", 20240717},
};

// What the vector section keeps of an entity written at `stamp`.
std::string expectedEntity(const CKRsVt& e, uint32_t stamp)
{
    std::unique_ptr<CKRsVt> copy = e.Clone();
    copy->AndStatus(~kStatusSelected); // nothing opens selected
    if (stamp < 19990901) {
        copy->layer = copy->pen = 0;
    } else {
        if (stamp < 20170930 && copy->layer > 63)
            copy->layer = 63;
        if (stamp < 20191205 && copy->pen > 30)
            copy->pen = 0;
    }
    return Describe(*copy);
}

} // namespace

TEST_F(DocFile, EveryStampRoundTrips)
{
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.extension);
        CFsDoc doc;
        build(doc);
        paint(doc, 0, modelA());
        paint(doc, 3, modelB());
        paint(doc, 200, modelC());
        doc.Layer(5).visible = 0;
        setName(doc, 1, u"主曲線レイヤ");
        setName(doc, 2, u"");
        doc.scaleNumerator = 1;
        doc.scaleDenominator = 250;
        doc.survey = SurveyFrame{12, -34, 5.5, 100.25, 0.5, 1, 50, 40, 1};
        for (auto& e : MakeSampleEntities()) {
            if (e->GetType() != kTypePenSketch) {
                ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(e), 1), 0);
            }
        }
        std::vector<std::string> want;
        CKRsVtGrp& root = *doc.RootGroup();
        root.header.version = c.stamp;
        for (int32_t i = 0; i < root.Count(); ++i)
            if (root.IsWritableInVersion(root.At(i)))
                want.push_back(expectedEntity(*root.At(i), c.stamp));

        const std::string name = std::string("doc") + c.extension;
        ASSERT_EQ(doc.WriteDocumentFile(path(name)), 1);
        EXPECT_TRUE(ui_.messages().empty());
        const std::vector<uint8_t> bytes = bytesOf(name);
        writeFuzzSeed("document_file", std::string("stamp") + c.extension,
                      std::string(bytes.begin(), bytes.end()));

        CFsDoc back;
        ASSERT_EQ(back.ReadDocumentFile(path(name)), 1);
        ASSERT_TRUE(back.CreateMissingLayers());
        EXPECT_EQ(back.resolutionX, 200);
        EXPECT_EQ(back.scaleDenominator, c.stamp == 19960716 ? 1 : 250);
        std::vector<std::string> got;
        for (int32_t i = 0; i < back.RootGroup()->Count(); ++i)
            got.push_back(Describe(*back.RootGroup()->At(i)));
        EXPECT_EQ(got, want);

        if (c.stamp <= 19980918) {
            // One layer: the visible layers merged.
            EXPECT_EQ(pixels(back, 0), orModels(orModels(modelA(), modelB()), modelC()));
            EXPECT_EQ(back.survey.gridX, 100);
            continue;
        }
        EXPECT_EQ(back.survey.originX, 12);
        EXPECT_EQ(back.survey.offsetY, 100.25);
        EXPECT_EQ(back.survey.gridShown, 1);
        EXPECT_EQ(pixels(back, 0), modelA());
        EXPECT_EQ(pixels(back, 3), modelB());
        EXPECT_EQ(back.LayerName(1), u"主曲線レイヤ");
        EXPECT_EQ(back.mainContourLayer, 1);
        EXPECT_EQ(back.LayerName(2), u"LAYER3");
        const bool allColours = c.stamp >= 20191205;
        for (int32_t i : {0, 1, 7, 62}) {
            const int32_t colour = (i * 5) % 40;
            EXPECT_EQ(back.Layer(i).colorIndex, allColours || colour <= 30 ? colour : 0) << i;
        }
        EXPECT_EQ(doc.Layer(7).colorIndex, 35) << "the document keeps its colour codes";
        if (c.stamp >= 20170930) {
            EXPECT_EQ(pixels(back, 200), modelC());
            EXPECT_EQ(back.Layer(5).visible, 0);
            EXPECT_EQ(blackCount(pixels(back, 63)), 0u);
        } else {
            // 64 layers, every one with a page: layer 63's page holds what
            // lay above it. The header says 20001020 whatever the stamp.
            const auto u32At = [&](size_t at) {
                return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                       uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
            };
            EXPECT_EQ(u32At(8), 20001020u);
            EXPECT_EQ(u32At(56), 64u);
            TIFFSetWarningHandler(nullptr);
            TIFF* t = TIFFOpen(path(name).c_str(), "r");
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(TIFFNumberOfDirectories(t), 64);
            TIFFClose(t);
            EXPECT_EQ(pixels(back, 63), modelC());
            EXPECT_EQ(blackCount(pixels(back, 200)), 0u);
        }
        EXPECT_EQ(doc.layerCount, 255);
    }
}

TEST_F(DocFile, OnlyLayers3And200HoldPagesAndLibtiffSeesThem)
{
    CFsDoc doc;
    build(doc);
    paint(doc, 3, modelB());
    paint(doc, 200, modelC());
    doc.RootGroup()->header.version = 20240717;
    ASSERT_EQ(doc.WriteDocumentFile(path("two.rvk")), 1);

    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path("two.rvk").c_str(), "r");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(t), 2);
    TIFFClose(t);
    // libtiff reads each page pixel for pixel.
    const auto page = [&](int n) {
        TIFF* f = TIFFOpen(path("two.rvk").c_str(), "r");
        EXPECT_EQ(TIFFSetDirectory(f, static_cast<tdir_t>(n)), 1);
        uint32_t w = 0, h = 0;
        TIFFGetField(f, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(f, TIFFTAG_IMAGELENGTH, &h);
        uint16_t photometric = 0;
        TIFFGetField(f, TIFFTAG_PHOTOMETRIC, &photometric);
        BitModel m(h, w);
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(f)));
        for (uint32_t y = 0; y < h; ++y) {
            EXPECT_EQ(TIFFReadScanline(f, row.data(), y, 0), 1);
            for (uint32_t x = 0; x < w; ++x) {
                const bool bit = row[x / 8] & (0x80 >> (x % 8));
                m.at(x, y) = photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit;
            }
        }
        TIFFClose(f);
        return m;
    };
    EXPECT_EQ(page(0), modelB());
    EXPECT_EQ(page(1), modelC());

    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(path("two.rvk")), 1)
        << (ui_.messages().empty() ? std::string("none") : toUtf8(ui_.messages()[0].text));
    EXPECT_EQ(pixels(back, 3), modelB());
    EXPECT_EQ(pixels(back, 200), modelC());
    EXPECT_EQ(back.Layer(4).blank, 1);
    EXPECT_EQ(blackCount(pixels(back, 0)), 0u);
}

TEST_F(DocFile, ADrawingWithoutRasterHasNoPages)
{
    CFsDoc doc;
    build(doc);
    doc.RootGroup()->header.version = 20240717;
    ASSERT_EQ(doc.WriteDocumentFile(path("blank.rvk")), 1);
    const std::vector<uint8_t> bytes = bytesOf("blank.rvk");
    EXPECT_EQ(bytes[12] & 2, 0) << "flag bit 1 clear";
    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(path("blank.rvk")), 1);
    EXPECT_EQ(back.layerCount, 255);
    for (int32_t i : {0, 254}) {
        back.MakeEngineLayerCurrent(i);
        double w = 0, h = 0;
        EXPECT_EQ(GetCurrentLayerImageSize(&w, &h), REDIT_LAYER_IS_CURRENT);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
    }
}

// A file whose entities carry selected bits opens with nothing selected,
// bits and selection record alike.
TEST_F(DocFile, NothingOpensSelected)
{
    CFsDoc doc;
    build(doc);
    doc.RootGroup()->header.version = 20240717;
    auto line = std::make_unique<CKRVLine>();
    line->end = {5, 5};
    line->OrStatus(kStatusSelected); // as an entity selected on a hidden layer stays
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
    ASSERT_EQ(doc.WriteDocumentFile(path("selected.rvk")), 1);
    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(path("selected.rvk")), 1);
    ASSERT_EQ(back.RootGroup()->Count(), 1);
    EXPECT_FALSE(back.RootGroup()->At(0)->IsSelected());
    EXPECT_TRUE(back.selection.indices.empty());
}

// Saving an older stamp draws the pen sketches into the page; the drawing
// keeps them and no undo record is left.
TEST_F(DocFile, PenSketchesAreBurnedIntoACopyOnly)
{
    CFsDoc doc;
    build(doc);
    std::unique_ptr<CKRsVt> sketch;
    for (auto& e : MakeSampleEntities())
        if (e->GetType() == kTypePenSketch)
            sketch = std::move(e);
    ASSERT_TRUE(sketch);
    sketch->layer = 2;
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(sketch), 1), 0);
    const std::string before = Describe(*doc.RootGroup()->At(0));
    doc.RootGroup()->header.version = 20230721;
    ASSERT_EQ(doc.WriteDocumentFile(path("sketch.rvj")), 1);
    EXPECT_EQ(doc.RootGroup()->Count(), 1);
    EXPECT_EQ(Describe(*doc.RootGroup()->At(0)), before);
    EXPECT_EQ(doc.Layer(2).blank, 1) << "the live raster is untouched";

    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(path("sketch.rvj")), 1);
    EXPECT_EQ(back.RootGroup()->Count(), 0) << "the sketch went into the raster";
    EXPECT_EQ(back.Layer(2).blank, 0);

    // The oldest form keeps one layer: the sketch is drawn into it.
    doc.RootGroup()->header.version = 19980918;
    ASSERT_EQ(doc.WriteDocumentFile(path("sketch.rvd")), 1);
    EXPECT_EQ(Describe(*doc.RootGroup()->At(0)), before);
    CFsDoc oldest;
    ASSERT_EQ(oldest.ReadDocumentFile(path("sketch.rvd")), 1);
    EXPECT_EQ(oldest.Layer(0).blank, 0);
    EXPECT_EQ(oldest.RootGroup()->Count(), 0);
}

// ---------------------------------------------------------------------------
// Hand-made files of the older forms

TEST_F(DocFile, HandMadeOldFormsOpen)
{
    writeTiff(path("plan.rvr"), modelA(), 200, 200);
    writeTiff(path("named.tif"), modelB(), 200, 200);
    struct Case {
        const char* file;
        uint32_t stamp;
        const char* rasterName;
        BitModel want;
    };
    const Case cases[] = {
        {"plan.rvd", 19960716, "", modelA()},
        {"other.rvd", 19980918, "named.tif", modelB()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes b;
        b.I32(static_cast<int32_t>(c.stamp)).U32(3); // entities and raster
        std::string name = c.rasterName;
        name.resize(256, '\0');
        b.Raw(name).F64(200).F64(200).F64(kW).F64(kH);
        if (c.stamp == 19980918)
            b.I32(1).I32(20);
        // A group of one line at the oldest stamp.
        CKRsVtGrp g;
        auto line = std::make_unique<CKRVLine>();
        line->start = {1, 2};
        line->end = {30, 4};
        ASSERT_GT(g.AppendEntity(std::move(line), 1), 0);
        g.header.version = c.stamp;
        MemoryStream section;
        ASSERT_EQ(g.WriteGroup(section), 1);
        b.data.insert(b.data.end(), section.data().begin(), section.data().end());
        writeBytes(c.file, b.data);
        writeFuzzSeed("document_file", c.file, std::string(b.data.begin(), b.data.end()));

        CFsDoc doc;
        ASSERT_EQ(doc.ReadDocumentFile(path(c.file)), 1);
        EXPECT_EQ(doc.layerCount, 1);
        EXPECT_EQ(pixels(doc, 0), c.want);
        ASSERT_EQ(doc.RootGroup()->Count(), 1);
        EXPECT_EQ(doc.scaleDenominator, c.stamp == 19980918 ? 20 : 1);

        // Saved again at its own stamp, it opens once more.
        const std::string again = std::string("again-") + c.file;
        ASSERT_EQ(doc.WriteDocumentFile(path(again)), 1);
        CFsDoc back;
        ASSERT_EQ(back.ReadDocumentFile(path(again)), 1);
        EXPECT_EQ(back.RootGroup()->header.version, c.stamp);
        EXPECT_EQ(back.RootGroup()->Count(), 1);
        EXPECT_EQ(pixels(back, 0), c.want);
    }
}

TEST_F(DocFile, HandMade20001020FileOpens)
{
    // Header, two names in code page 932, no group, pages written by libtiff
    // into the same file after the header.
    writeTiff(path("p.tif"), modelA(), 200, 200);
    std::vector<uint8_t> tiff = bytesOf("p.tif");
    Bytes b;
    b.I32(0x002A4949).U32(0).I32(20001020).U32(2).F64(200).F64(200).F64(kW).F64(kH);
    b.I32(1).I32(1).I32(1);
    for (int i = 0; i < 64; ++i)
        b.I32(i == 0 ? 6 : 0);
    b.I32(3).I32(4).F64(0).F64(0).F64(0).I32(0).I32(100).I32(100).I32(0);
    b.data.push_back(4);
    b.data.push_back(0);
    b.Raw("\x90\x7d\x96\xca"); // 図面
    // The libtiff file moved after the header: its offsets shift by `base`.
    while (b.data.size() % 4)
        b.data.push_back(0);
    const auto base = static_cast<uint32_t>(b.data.size());
    // Rewrite the classic TIFF by letting libtiff place it at `base`: simpler
    // to read it back through its own directory and re-emit as strips.
    TIFF* in = TIFFOpen(path("p.tif").c_str(), "r");
    ASSERT_NE(in, nullptr);
    uint32_t w = 0, h = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint8_t> raw;
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(in)));
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(TIFFReadScanline(in, row.data(), y, 0), 1);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    uint16_t photometric = 0;
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(in);
    // One uncompressed strip; directory of 10 entries after the data.
    const uint32_t dataAt = base;
    const uint32_t resAt = dataAt + static_cast<uint32_t>(raw.size());
    const uint32_t ifdAt = resAt + 16;
    b.data[4] = uint8_t(ifdAt);
    b.data[5] = uint8_t(ifdAt >> 8);
    b.data[6] = uint8_t(ifdAt >> 16);
    b.data[7] = uint8_t(ifdAt >> 24);
    b.data.insert(b.data.end(), raw.begin(), raw.end());
    b.U32(200).U32(1).U32(200).U32(1);
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        b.data.push_back(uint8_t(tag));
        b.data.push_back(uint8_t(tag >> 8));
        b.data.push_back(uint8_t(type));
        b.data.push_back(0);
        b.U32(1).U32(value);
    };
    b.data.push_back(10);
    b.data.push_back(0);
    entry(256, 4, w);
    entry(257, 4, h);
    entry(258, 3, 1);
    entry(259, 3, 1);
    entry(262, 3, photometric);
    entry(273, 4, dataAt);
    entry(278, 4, h);
    entry(279, 4, static_cast<uint32_t>(raw.size()));
    entry(282, 5, resAt);
    entry(283, 5, resAt + 8);
    b.U32(0);
    writeBytes("old.rvz", b.data);
    writeFuzzSeed("document_file", "old.rvz", std::string(b.data.begin(), b.data.end()));

    CFsDoc doc;
    ASSERT_EQ(doc.ReadDocumentFile(path("old.rvz")), 1);
    EXPECT_EQ(doc.layerCount, 1);
    EXPECT_EQ(pixels(doc, 0), modelA());
    EXPECT_EQ(doc.LayerName(0), u"図面");
    EXPECT_EQ(doc.Layer(0).colorIndex, 6);
    EXPECT_EQ(doc.survey.originY, 4);
}

// ---------------------------------------------------------------------------
// Damaged files

namespace {

// A document with a known state, to see that failed opens change nothing.
struct Snapshot {
    int32_t layerCount, activeLayer, entities;
    double resolution;
    int32_t engine0;
    std::u16string name0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(CFsDoc& doc)
{
    return {doc.layerCount,  doc.activeLayer,          doc.RootGroup()->Count(),
            doc.resolutionX, doc.Layer(0).engineLayer, doc.LayerName(0)};
}

} // namespace

TEST_F(DocFile, TruncatedAndCorruptedFilesFailCleanly)
{
    CFsDoc source;
    build(source);
    paint(source, 3, modelB());
    for (auto& e : MakeSampleEntities())
        ASSERT_GT(source.RootGroup()->AppendEntity(std::move(e), 1), 0);
    source.RootGroup()->header.version = 20240717;
    ASSERT_EQ(source.WriteDocumentFile(path("good.rvk")), 1);
    const std::vector<uint8_t> good = bytesOf("good.rvk");

    CFsDoc doc;
    build(doc);
    paint(doc, 0, modelA());
    doc.SetTitle(u"kept");
    const Snapshot before = snapshot(doc);

    // Every length short of the whole file.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        writeBytes("cut.rvk", cut);
        ui_.reset();
        ASSERT_EQ(doc.ReadDocumentFile(path("cut.rvk")), 0) << n;
        ASSERT_FALSE(ui_.messages().empty()) << n;
        ASSERT_EQ(snapshot(doc), before) << n;
    }
    EXPECT_EQ(pixels(doc, 0), modelA());

    // Fields that the reader must refuse.
    struct Corruption {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Corruption corruptions[] = {
        {"layer count 256", 56, {0, 1, 0, 0}},
        {"negative layer count", 56, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"first page beyond the file", 4, {0xF0, 0xFF, 0xFF, 0x7F}},
        {"resolution NaN", 16, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
        {"first name too long", 3168, {42, 0}},
    };
    for (const Corruption& c : corruptions) {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<long>(c.offset));
        writeBytes("bad.rvk", bad);
        EXPECT_EQ(doc.ReadDocumentFile(path("bad.rvk")), 0) << c.what;
        EXPECT_EQ(snapshot(doc), before) << c.what;
    }
    EXPECT_EQ(doc.ReadDocumentFile(path("missing.rvk")), 0);
}

// A vector section of about a megabyte, its records of many lengths, so
// that the reader's fields and count checks fall on every side of where
// it fetches the next piece of the file: read back whole it gives every
// entity as written, cut short anywhere it is refused as before.
TEST_F(DocFile, ALargeVectorSectionReadsWholeAndRefusesAnyCut)
{
    CFsDoc doc;
    build(doc);
    CKRsVtGrp& root = *doc.RootGroup();
    root.header.version = 20240717;
    std::vector<std::string> want;
    for (int32_t round = 0; round < 320; ++round) {
        for (auto& e : MakeSampleEntities()) {
            if (e->GetType() == kTypePenSketch)
                continue;
            e->layer = round % 200;
            e->pen = round % 31;
            ASSERT_GT(root.AppendEntity(std::move(e), 1), 0);
        }
        auto poly = std::make_unique<CKRVPolyLine>();
        for (int32_t k = 0; k < 2 + (round * 37) % 301; ++k)
            poly->vertices.push_back({round + k * 0.5, k * 0.25 - round});
        ASSERT_GT(root.AppendEntity(std::move(poly), 1), 0);
    }
    for (int32_t i = 0; i < root.Count(); ++i)
        want.push_back(expectedEntity(*root.At(i), root.header.version));
    ASSERT_EQ(doc.WriteDocumentFile(path("large.rvk")), 1);
    const std::vector<uint8_t> good = bytesOf("large.rvk");
    ASSERT_GT(good.size(), size_t{1} << 20);

    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(path("large.rvk")), 1);
    std::vector<std::string> got;
    for (int32_t i = 0; i < back.RootGroup()->Count(); ++i)
        got.push_back(Describe(*back.RootGroup()->At(i)));
    EXPECT_EQ(got, want);

    // Cuts through the whole file, and every one of the last bytes.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < good.size(); n += 4099)
        cuts.push_back(n);
    for (size_t d = 1; d <= 48; ++d)
        cuts.push_back(good.size() - d);
    const Snapshot before = snapshot(back);
    for (size_t n : cuts) {
        writeBytes("cut.rvk", std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
        ui_.reset();
        ASSERT_EQ(back.ReadDocumentFile(path("cut.rvk")), 0) << n;
        ASSERT_FALSE(ui_.messages().empty()) << n;
        ASSERT_EQ(snapshot(back), before) << n;
    }
}

// A whole saved file built by hand from the format: the header, the 255
// names and a vector section of 20,003 records, some 2.6 MB, among them a
// text of 600,000 characters written as one piece. The writer collects
// what it writes before handing it to the file, so the records fall on
// every side of where it hands a piece over, and the long text is larger
// than any piece it collects.
TEST_F(DocFile, ALargeSavedFileIsTheFormatByteForByte)
{
    CFsDoc doc;
    build(doc);
    doc.resolutionX = doc.resolutionY = 200;
    doc.scaleNumerator = 1;
    doc.scaleDenominator = 50;
    doc.survey = SurveyFrame{-3, 12, 2.5, 7.25, 0.125, 1, 50, 20, 1};
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i) {
        setName(doc, i,
                u"L" + std::u16string(1, char16_t(u'A' + i % 26)) +
                    std::u16string(static_cast<size_t>(i % 4), u'x'));
        doc.Layer(i).visible = i % 3 != 0;
    }
    CKRsVtGrp& root = *doc.RootGroup();
    root.header.version = 20240717;
    const auto line = [&](int32_t i) {
        auto l = std::make_unique<CKRVLine>();
        l->start = i == 0 ? tagDVT2D{0, 0} : tagDVT2D{10.0 + i % 900, 10.0 + i / 30};
        l->end = i == 0 ? tagDVT2D{1000, 1000} : tagDVT2D{l->start.x + 0.5, l->start.y + 0.25};
        l->width = 0.125 * (i % 4);
        l->lineType = i % 3;
        l->widthClass = i % 2;
        l->layer = i % 7;
        l->pen = i % 5;
        return l;
    };
    const auto text = [](const std::u16string& content, tagDVT2D at) {
        auto t = std::make_unique<CKRVText>();
        t->insert = at;
        t->dir = {1, 0};
        t->height = 5;
        t->textWidth = 50;
        t->text = content;
        t->layer = 9;
        t->pen = 2;
        return t;
    };
    std::u16string longText(600'000, u'A');
    for (size_t k = 0; k < longText.size(); ++k)
        longText[k] = static_cast<char16_t>(u'A' + k % 26);
    for (int32_t i = 0; i < 10'000; ++i)
        ASSERT_GT(root.AppendEntity(line(i), 1), 0);
    ASSERT_GT(root.AppendEntity(text(longText, {100, 500}), 1), 0);
    {
        auto a = std::make_unique<CKRVArc>();
        a->centre = {500, 500};
        a->radius = 10;
        a->start = {510, 500};
        a->end = {500, 510};
        a->width = 0.5;
        a->layer = 4;
        ASSERT_GT(root.AppendEntity(std::move(a), 1), 0);
    }
    for (int32_t i = 10'000; i < 20'000; ++i)
        ASSERT_GT(root.AppendEntity(line(i), 1), 0);
    ASSERT_GT(root.AppendEntity(text(u"φ12 H7", {300, 300}), 1), 0);
    ASSERT_EQ(doc.WriteDocumentFile(path("format.rvk")), 1);

    Bytes want;
    want.I32(0x002A4949).U32(0).I32(20240717).U32(1).F64(200).F64(200);
    want.F64(kW).F64(kH).I32(1).I32(50).I32(255);
    for (int32_t i = 0; i < 255; ++i)
        want.I32((i * 5) % 40).I32(i % 3 != 0).I32(1);
    want.I32(-3).I32(12).F64(2.5).F64(7.25).F64(0.125).I32(1).I32(50).I32(20).I32(1);
    for (int32_t i = 0; i < 255; ++i) {
        const std::u16string name = doc.LayerName(i);
        ASSERT_EQ(name.size(), 2u + i % 4);
        want.data.push_back(static_cast<uint8_t>(name.size()));
        want.data.push_back(0);
        want.U16s(name);
    }
    // The section: lines and the arc share a draw-order list, numbered in
    // array order; the texts' list follows.
    want.U32(0).I32(0).I32(0).Pt(0, 0).Pt(1000, 1000).I32(20'003).I32(0);
    const auto lineRecord = [&](int32_t i, int32_t position) {
        const std::unique_ptr<CKRVLine> l = line(i);
        want.I32(1).I32(l->layer).I32(l->pen).I32(position).U32(0).I32(l->lineType);
        want.I32(l->widthClass).Pt(l->start.x, l->start.y).Pt(l->end.x, l->end.y).F64(l->width);
    };
    const auto textRecord = [&](const std::u16string& content, tagDVT2D at, int32_t position) {
        want.I32(5).I32(9).I32(2).I32(position).U32(0).I32(0).F64(50).F64(5);
        want.Pt(at.x, at.y).Pt(1, 0).I32(static_cast<int32_t>(content.size())).U16s(content);
    };
    for (int32_t i = 0; i < 10'000; ++i)
        lineRecord(i, i);
    textRecord(longText, {100, 500}, 20'001);
    want.I32(2).I32(4).I32(0).I32(10'000).U32(0).I32(0).I32(0).Pt(500, 500).F64(10);
    want.Pt(510, 500).Pt(500, 510).F64(0.5);
    for (int32_t i = 10'000; i < 20'000; ++i)
        lineRecord(i, i + 1);
    textRecord(u"φ12 H7", {300, 300}, 20'002);
    want.I32(199604);

    const std::vector<uint8_t> got = bytesOf("format.rvk");
    ASSERT_EQ(got.size(), want.data.size());
    const auto differ = std::mismatch(got.begin(), got.end(), want.data.begin());
    EXPECT_TRUE(differ.first == got.end())
        << "first difference at byte " << differ.first - got.begin();

    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(path("format.rvk")), 1);
    ASSERT_EQ(back.RootGroup()->Count(), 20'003);
    EXPECT_EQ(static_cast<const CKRVText&>(*back.RootGroup()->At(10'000)).text, longText);
    for (int32_t i = 0; i < root.Count(); ++i)
        ASSERT_EQ(Describe(*back.RootGroup()->At(i)), Describe(*root.At(i))) << i;
}

// The reader fetches the vector section in pieces and reads its fields
// from each piece in turn: a file cut within a few bytes of any 64 KiB
// step from where the section begins (every piece boundary of a reader
// whose pieces are a power of two from 64 KiB up) is refused, the
// document left as it was.
TEST_F(DocFile, CutsAroundTheReadersPiecesAreRefused)
{
    CFsDoc doc;
    build(doc);
    CKRsVtGrp& root = *doc.RootGroup();
    root.header.version = 20240717;
    for (int32_t round = 0; round < 240; ++round) {
        for (auto& e : MakeSampleEntities()) {
            if (e->GetType() == kTypePenSketch)
                continue;
            e->layer = round % 200;
            ASSERT_GT(root.AppendEntity(std::move(e), 1), 0);
        }
        auto poly = std::make_unique<CKRVPolyLine>();
        for (int32_t k = 0; k < 2 + (round * 53) % 257; ++k)
            poly->vertices.push_back({round + k * 0.5, k * 0.25});
        ASSERT_GT(root.AppendEntity(std::move(poly), 1), 0);
    }
    ASSERT_EQ(doc.WriteDocumentFile(path("pieces.rvk")), 1);
    const std::vector<uint8_t> good = bytesOf("pieces.rvk");
    // Without raster the section ends the file; written to memory it is
    // the same bytes.
    MemoryStream section;
    ASSERT_EQ(root.WriteGroup(section), 1);
    ASSERT_GT(good.size(), section.data().size());
    const size_t start = good.size() - section.data().size();
    ASSERT_TRUE(
        std::equal(section.data().begin(), section.data().end(), good.begin() + long(start)));
    ASSERT_GT(section.data().size(), size_t{4} << 16);

    const Snapshot before = snapshot(doc);
    for (size_t step = size_t{1} << 16; start + step < good.size(); step += size_t{1} << 16) {
        for (size_t n = start + step - 6; n <= start + step + 6; ++n) {
            writeBytes("cut.rvk", std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
            ui_.reset();
            ASSERT_EQ(doc.ReadDocumentFile(path("cut.rvk")), 0) << n;
            ASSERT_FALSE(ui_.messages().empty()) << n;
            ASSERT_EQ(snapshot(doc), before) << n;
        }
    }
}

TEST_F(DocFile, SiblingRasterNameMustBeABareFileName)
{
    writeTiff(path("elsewhere.tif"), modelA(), 200, 200);
    for (const char* name : {"../elsewhere.tif", "/tmp/x.tif", "sub/elsewhere.tif", ".."}) {
        Bytes b;
        b.I32(19980918).U32(2);
        std::string field = name;
        field.resize(256, '\0');
        b.Raw(field).F64(200).F64(200).F64(kW).F64(kH).I32(1).I32(1);
        writeBytes("evil.rvd", b.data);
        CFsDoc doc;
        EXPECT_EQ(doc.ReadDocumentFile(path("evil.rvd")), 0) << name;
    }
}

// ---------------------------------------------------------------------------
// Failing saves

namespace {

// A stdio file that fails its n-th write, or the write that would carry
// its byte at offset failAtByte; unbuffered so that every write of the
// writer reaches it.
struct FailingFile {
    FILE* under;
    int writes = 0;
};
int failAt = -1;
int writesSeen = 0;
int64_t failAtByte = -1;

ssize_t cookieWrite(void* c, const char* buf, size_t size)
{
    auto* f = static_cast<FailingFile*>(c);
    if (++writesSeen == failAt)
        return -1;
    const int64_t at = ftello(f->under);
    if (failAtByte >= 0 && at <= failAtByte && failAtByte < at + static_cast<int64_t>(size))
        return -1;
    return static_cast<ssize_t>(std::fwrite(buf, 1, size, f->under));
}
ssize_t cookieRead(void* c, char* buf, size_t size)
{
    return static_cast<ssize_t>(std::fread(buf, 1, size, static_cast<FailingFile*>(c)->under));
}
int cookieSeek(void* c, off64_t* offset, int whence)
{
    FILE* f = static_cast<FailingFile*>(c)->under;
    if (std::fflush(f) != 0 || fseeko(f, *offset, whence) != 0)
        return -1;
    *offset = ftello(f);
    return 0;
}
int cookieClose(void* c)
{
    auto* f = static_cast<FailingFile*>(c);
    const int r = std::fclose(f->under);
    delete f;
    return r;
}

FILE* failingWrapper(FILE* file)
{
    auto* cookie = new FailingFile{file};
    FILE* wrapped = fopencookie(cookie, "w+", {cookieRead, cookieWrite, cookieSeek, cookieClose});
    if (wrapped)
        setvbuf(wrapped, nullptr, _IONBF, 0);
    return wrapped;
}

} // namespace

TEST_F(DocFile, AFailedWriteLeavesTheTargetAsItWas)
{
    CFsDoc doc;
    build(doc);
    paint(doc, 3, modelB());
    paint(doc, 9, modelC());
    for (auto& e : MakeSampleEntities())
        ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(e), 1), 0);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeBytes("target.rvk", old);

    // Count the writes of a whole save, then fail each one in turn.
    doc.RootGroup()->header.version = 20240717;
    documentFileWrapper = failingWrapper;
    failAt = -1;
    writesSeen = 0;
    ASSERT_EQ(doc.WriteDocumentFile(path("probe.rvk")), 1);
    const int total = writesSeen;
    // The writer hands the file its header, names and vector section in
    // pieces, then each page; failures inside a piece come by position
    // below.
    ASSERT_GT(total, 3);
    const std::vector<uint8_t> whole = bytesOf("probe.rvk");
    for (int n = 1; n <= total; ++n) {
        failAt = n;
        writesSeen = 0;
        ui_.reset();
        EXPECT_EQ(doc.WriteDocumentFile(path("target.rvk")), 0) << n;
        EXPECT_FALSE(ui_.messages().empty()) << n;
        ASSERT_EQ(bytesOf("target.rvk"), old) << n;
    }
    // The write carrying each of 64 bytes spread over the file, the first
    // and the last among them, fails.
    failAt = -1;
    for (int k = 0; k <= 64; ++k) {
        failAtByte = static_cast<int64_t>((whole.size() - 1) * static_cast<size_t>(k) / 64);
        ui_.reset();
        EXPECT_EQ(doc.WriteDocumentFile(path("target.rvk")), 0) << failAtByte;
        EXPECT_FALSE(ui_.messages().empty()) << failAtByte;
        ASSERT_EQ(bytesOf("target.rvk"), old) << failAtByte;
    }
    failAtByte = -1;
    documentFileWrapper = nullptr;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.path().filename().string().rfind("TSQ", 0) == 0;
    EXPECT_EQ(files, 0u) << "no temporary file is left behind";

    ASSERT_EQ(doc.WriteDocumentFile(path("target.rvk")), 1);
    EXPECT_EQ(bytesOf("target.rvk"), whole);
}

// Every allocation of the raster engine's heaps failing in turn: a save
// either fails and leaves the target as it was, or writes it whole.
TEST_F(DocFile, AFailedAllocationLeavesTheTargetAsItWas)
{
    CFsDoc doc;
    build(doc);
    paint(doc, 3, modelB());
    paint(doc, 9, modelC());
    auto line = std::make_unique<CKRVLine>();
    line->end = {10, 10};
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
    doc.RootGroup()->header.version = 20240717;
    ASSERT_EQ(doc.WriteDocumentFile(path("probe.rvk")), 1);
    const std::vector<uint8_t> whole = bytesOf("probe.rvk");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};

    // From the n-th allocation on every one fails, until n passes the last.
    int failures = 0, successesInARow = 0;
    for (long n = 1; n < 100000 && successesInARow < 3; ++n) {
        writeBytes("target.rvk", old);
        heapFailEveryAllocationFrom(n);
        const int result = doc.WriteDocumentFile(path("target.rvk"));
        heapFailEveryAllocationFrom(0);
        if (result == 0) {
            ++failures;
            successesInARow = 0;
            ASSERT_EQ(bytesOf("target.rvk"), old) << n;
        } else {
            ++successesInARow;
            ASSERT_EQ(bytesOf("target.rvk"), whole) << n;
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(successesInARow, 3);
}

// Dimensions keep their kinds in a current file, and their measured
// values.
TEST_F(DocFile, DimensionsRoundTripInACurrentFile)
{
    ASSERT_TRUE(RegisterDimensionKinds());
    CFsDoc doc;
    build(doc);
    CKRsVtGrp& root = *doc.RootGroup();
    ASSERT_GT(root.AppendEntity(MakeLinear(30), 1), 0);
    ASSERT_GT(root.AppendEntity(MakeRadial(5, 0, 2), 1), 0);
    ASSERT_GT(root.AppendEntity(MakeAngular(45, 1), 1), 0);
    root.header.version = 20240717;
    ASSERT_EQ(doc.WriteDocumentFile(path("dims.rvk")), 1);
    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(path("dims.rvk")), 1);
    ASSERT_EQ(back.RootGroup()->Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.RootGroup()->At(i)->GetType(), root.At(i)->GetType());
        DBox a = DBox::Empty(), b = DBox::Empty();
        EXPECT_EQ(root.At(i)->GetBoundingBox(a), back.RootGroup()->At(i)->GetBoundingBox(b));
        EXPECT_EQ(a, b) << i;
    }
}

// ---------------------------------------------------------------------------
// Every entity kind at every stamp

namespace {

// The entity as Describe sees it and the record body its writer gives at
// the stamp, which carries what Describe does not know (spline data,
// dimension fields).
std::string recordOf(const CKRsVt& e, uint32_t stamp)
{
    MemoryStream body;
    std::string text = Describe(e) + " |";
    if (!e.Write(body, stamp))
        return text + " <unwritable>";
    static const char digits[] = "0123456789abcdef";
    for (uint8_t b : body.data()) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The expected record of an entity the stamp keeps as itself: layer and pen
// as the older forms clamp them, nothing selected.
std::string expectedRecord(const CKRsVt& e, uint32_t stamp)
{
    std::unique_ptr<CKRsVt> copy = e.Clone();
    copy->AndStatus(~kStatusSelected);
    if (stamp < stamp::kLayerAndPen) {
        copy->layer = copy->pen = 0;
    } else {
        if (stamp < stamp::kFullLayers && copy->layer > 63)
            copy->layer = 63;
        if (stamp < stamp::kAllPens && copy->pen > 30)
            copy->pen = 0;
    }
    return recordOf(*copy, stamp);
}

std::unique_ptr<CKRVNurbs> sampleSpline()
{
    CKRVPolyLine path;
    path.vertices = {{0, 0}, {10, 5}, {20, -5}, {30, 0}};
    path.open = 1;
    auto spline = std::make_unique<CKRVNurbs>();
    EXPECT_GT(spline->SetFromPolyLine(path), 0);
    spline->layer = 11;
    spline->pen = 12;
    spline->lineType = 2;
    spline->widthClass = 3;
    return spline;
}

// One dimension of each kind; the linear of style 3 is kept as itself one
// stamp later than the plain linear. One lies above the older layer and
// pen limits.
std::vector<std::unique_ptr<CKRVDim>> sampleDimensions()
{
    std::vector<std::unique_ptr<CKRVDim>> dims;
    dims.push_back(MakeLinear(30));
    dims.push_back(MakeLinear(12, 1, 3));
    dims.push_back(MakeRadial(5, 10, 2));
    auto diameter = std::make_unique<CKRVDimd>();
    diameter->m_nDimStyle = 12;
    diameter->m_nDecimals = 1;
    diameter->m_ptCentre = {40, 40};
    diameter->m_ptOnCircle = {48, 40};
    dims.push_back(std::move(diameter));
    dims.push_back(MakeAngular(45, 1));
    for (size_t i = 0; i < dims.size(); ++i) {
        dims[i]->m_nAnchor = 1; // what a read makes of 0
        dims[i]->layer = static_cast<int32_t>(2 + i);
        dims[i]->pen = static_cast<int32_t>(3 + i);
    }
    dims[1]->layer = 80;
    dims[1]->pen = 33;
    return dims;
}

// What the file must give back for one entity of the drawing, in order.
struct Expected {
    std::string record; // kept as itself
    int32_t plain = 0;  // or this many plain records standing for a dimension
    int32_t layer = 0, pen = 0;
};

int32_t clampedLayer(int32_t layer, uint32_t stamp)
{
    return stamp < stamp::kLayerAndPen ? 0 : stamp < stamp::kFullLayers && layer > 63 ? 63 : layer;
}
int32_t clampedPen(int32_t pen, uint32_t stamp)
{
    return stamp < stamp::kLayerAndPen ? 0 : stamp < stamp::kAllPens && pen > 30 ? 0 : pen;
}

} // namespace

// Splines, measured-parameter marks, a nested group, grouped entities and
// dimensions of every kind beside the sample of every other kind, saved at
// every stamp the editor writes. Whatever a stamp keeps as itself comes
// back record for record. A dimension the stamp does not know comes back
// as the plain records announced for it: lines, arcs or circles and then
// its text, each on the dimension's layer and pen. Left out: splines
// before 20200720, pen sketches before the current stamp (they go into
// the raster), nested groups before the current stamp and marks always.
TEST_F(DocFile, EveryEntityKindAtEveryStamp)
{
    ASSERT_TRUE(RegisterDimensionKinds());
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.extension);
        GlobalFontTable.entries.clear();
        CFsDoc doc;
        build(doc);
        CKRsVtGrp& root = *doc.RootGroup();
        for (auto& e : MakeSampleEntities())
            ASSERT_GT(root.AppendEntity(std::move(e), 1), 0);
        ASSERT_GT(root.AppendEntity(sampleSpline(), 1), 0);
        auto mark = std::make_unique<CKRVMparam>();
        mark->points[1] = {10, 0};
        mark->value = 10;
        ASSERT_GT(root.AppendEntity(std::move(mark), 1), 0);
        auto nested = std::make_unique<CKRsVtGrp>();
        nested->status = kStatusGroupHead;
        ASSERT_GT(nested->AppendEntity(sampleSpline(), 1), 0);
        ASSERT_GT(root.AppendEntity(std::move(nested), 1), 0);
        // Two lines grouped as the editor groups them: head and member.
        for (uint32_t status : {kStatusGroupHead, kStatusGroupMember}) {
            auto line = std::make_unique<CKRVLine>();
            line->status = status;
            line->end = {5, double(status >> 12)};
            ASSERT_GT(root.AppendEntity(std::move(line), 1), 0);
        }
        for (auto& d : sampleDimensions())
            ASSERT_GT(root.AppendEntity(std::move(d), 1), 0);

        root.header.version = c.stamp;
        std::vector<Expected> want;
        std::set<int32_t> kinds;
        for (int32_t i = 0; i < root.Count(); ++i) {
            CKRsVt& e = *root.At(i);
            const int32_t type = e.GetType();
            kinds.insert(type);
            if (type == kTypeMparam)
                continue;
            if (type == kTypePenSketch && c.stamp < stamp::kCurrent)
                continue;
            if (type == kTypeGroup) {
                if (root.IsWritableInVersion(&e))
                    want.push_back({recordOf(e, c.stamp)});
                continue;
            }
            if (e.IsDimension() && !root.IsWritableInVersion(&e)) {
                const int32_t n = e.CountExtraRecords(c.stamp, root);
                ASSERT_GE(n, 2) << "pieces and a text for " << type;
                want.push_back({"", n, clampedLayer(e.layer, c.stamp), clampedPen(e.pen, c.stamp)});
                continue;
            }
            if (root.IsWritableInVersion(&e))
                want.push_back({expectedRecord(e, c.stamp)});
        }
        ASSERT_EQ(kinds.size(), 18u) << "1 to 15, 17, 101 and 199604";

        const std::string name = std::string("kinds") + c.extension;
        ASSERT_EQ(doc.WriteDocumentFile(path(name)), 1);
        EXPECT_TRUE(ui_.messages().empty());
        CFsDoc back;
        ASSERT_EQ(back.ReadDocumentFile(path(name)), 1);
        const CKRsVtGrp& got = *back.RootGroup();

        int32_t at = 0;
        for (const Expected& w : want) {
            if (w.plain == 0) {
                ASSERT_LT(at, got.Count());
                EXPECT_EQ(recordOf(*got.At(at), c.stamp), w.record) << at;
                ++at;
                continue;
            }
            ASSERT_LE(at + w.plain, got.Count());
            for (int32_t k = 0; k < w.plain; ++k, ++at) {
                const CKRsVt& e = *got.At(at);
                const int32_t type = e.GetType();
                if (k + 1 == w.plain)
                    EXPECT_EQ(type, kTypeText) << "the text comes last";
                else
                    EXPECT_TRUE(type == kTypeLine || type == kTypeArc || type == kTypeCircle)
                        << type;
                EXPECT_EQ(e.layer, w.layer);
                EXPECT_EQ(e.pen, w.pen);
            }
        }
        EXPECT_EQ(at, got.Count()) << "nothing more";
        // Five dimensions: kept as themselves from the stamps that know them.
        int32_t dims = 0;
        for (int32_t i = 0; i < got.Count(); ++i)
            dims += got.At(i)->IsDimension();
        const int32_t dimsKept = c.stamp >= stamp::kCurrent ? 5
                                 : c.stamp > 20220805       ? 4
                                 : c.stamp > 20210908       ? 3
                                 : c.stamp > 20200720       ? 1
                                                            : 0;
        EXPECT_EQ(dims, dimsKept);
        const bool splineKept = c.stamp > 20191205;
        EXPECT_EQ(
            std::count_if(want.begin(), want.end(),
                          [](const Expected& w) { return w.record.rfind("type 10 ", 0) == 0; }),
            splineKept ? 1 : 0);
    }
}

// A saved document file has the permissions a new file gets under the
// umask, and a file saved over keeps its own; the oldest form's sibling
// raster file likewise.
TEST_F(DocFile, SavedFilesTakeTheUmaskOrKeepTheirMode)
{
    CFsDoc doc;
    build(doc);
    paint(doc, 0, modelB());
    struct Case {
        const char* file;
        uint32_t stamp;
        mode_t umask;
        std::optional<mode_t> existing; // the mode of a file saved over
        mode_t expected;                // of the file and its .rvr sibling
    };
    const Case cases[] = {
        {"new022.rvk", 20240717, 022, std::nullopt, 0644},
        {"new077.rvk", 20240717, 077, std::nullopt, 0600},
        {"new027.rvx", 20031125, 027, std::nullopt, 0640},
        {"over.rvk", 20240717, 022, 0640, 0640},
        {"over077.rvk", 20240717, 077, 0664, 0664},
        {"new022.rvd", 19980918, 022, std::nullopt, 0644},
        {"over.rvd", 19980918, 077, 0640, 0640},
    };
    const mode_t before = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> files{path(c.file)};
        if (c.stamp <= 19980918)
            files.push_back(std::filesystem::path(path(c.file)).replace_extension(".rvr"));
        if (c.existing)
            for (const std::string& f : files) {
                std::ofstream(f) << "old";
                ASSERT_EQ(::chmod(f.c_str(), *c.existing), 0);
            }
        ::umask(c.umask);
        doc.RootGroup()->header.version = c.stamp;
        const int written = doc.WriteDocumentFile(path(c.file));
        ::umask(022);
        ASSERT_EQ(written, 1);
        for (const std::string& f : files) {
            struct stat st {};
            ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
            EXPECT_EQ(st.st_mode & 07777, c.expected) << f;
        }
    }
    ::umask(before);
}

// ---------------------------------------------------------------------------
// Large drawings: every kind, many times over

namespace {

// The drawing of `rounds` rounds of every kind the current stamp keeps
// (measured-parameter marks are never written), each round moved and on a
// layer and pen of its own, with the drawing order of two lists changed
// from the order of making.
void addRounds(CKRsVtGrp& root, int32_t rounds)
{
    for (int32_t round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<CKRsVt>> made = MakeSampleEntities();
        made.push_back(sampleSpline());
        auto nested = std::make_unique<CKRsVtGrp>();
        nested->status = kStatusGroupHead;
        ASSERT_GT(nested->AppendEntity(sampleSpline(), 1), 0);
        made.push_back(std::move(nested));
        for (uint32_t status : {kStatusGroupHead, kStatusGroupMember}) {
            auto line = std::make_unique<CKRVLine>();
            line->status = status;
            line->end = {5, double(round)};
            made.push_back(std::move(line));
        }
        for (auto& d : sampleDimensions())
            made.push_back(std::move(d));
        for (auto& e : made) {
            if (e->GetType() != kTypeGroup) {
                e->Move(round * 0.5, -round * 0.25);
                e->layer = (e->layer + round) % 255;
                e->pen = (e->pen + round) % 285;
            }
            ASSERT_GT(root.AppendEntity(std::move(e), 1), 0);
        }
    }
    std::reverse(root.drawOrder[2].begin(), root.drawOrder[2].end());
    if (!root.drawOrder[3].empty())
        std::rotate(root.drawOrder[3].begin(), root.drawOrder[3].begin() + 1,
                    root.drawOrder[3].end());
}

// Each draw-order list as the array indices of the entities it names.
std::vector<std::vector<int32_t>> drawOrderIndices(const CKRsVtGrp& g)
{
    std::vector<std::vector<int32_t>> lists;
    for (const auto& list : g.drawOrder) {
        std::vector<int32_t> at;
        for (const EntityId& id : list) {
            int32_t found = -1;
            for (int32_t i = 0; i < g.Count() && found < 0; ++i)
                if (g.At(i)->id == id)
                    found = i;
            at.push_back(found);
        }
        lists.push_back(std::move(at));
    }
    return lists;
}

} // namespace

// Drawings of every kind, small and past the size whose entities the
// reader places in large-page slabs, read back entity for entity, field
// for field (the record each writes), against the list that was written,
// and in the drawing order that was written. Entities so read are still
// deleted one by one, and the slabs go once the last entity has.
TEST_F(DocFile, DrawingsOfEveryKindReadBackEntityForEntity)
{
    ASSERT_TRUE(RegisterDimensionKinds());
    struct Case {
        const char* name;
        int32_t rounds;
        bool slabs;
    };
    const Case cases[] = {
        {"one round", 1, false},
        {"under 2048 records", 100, false},
        {"past 2048 records", 110, true},
        {"many rounds", 400, true},
    };
    const uint32_t v = stamp::kCurrent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalFontTable.entries.clear();
        ASSERT_EQ(EntityArena::SlabCount(), 0u);
        CFsDoc doc;
        build(doc);
        CKRsVtGrp& root = *doc.RootGroup();
        addRounds(root, c.rounds);
        ASSERT_EQ(root.Count() >= 2048, c.slabs) << root.Count();
        root.header.version = v;
        std::vector<std::string> want;
        for (int32_t i = 0; i < root.Count(); ++i) {
            const CKRsVt& e = *root.At(i);
            // A group has no copy: its record, members and all, as it is.
            want.push_back(e.GetType() == kTypeGroup ? recordOf(e, v) : expectedRecord(e, v));
        }
        const std::vector<std::vector<int32_t>> wantOrder = drawOrderIndices(root);
        ASSERT_EQ(doc.WriteDocumentFile(path("large-kinds.rvk")), 1);

        std::vector<std::string> got;
        {
            CFsDoc back;
            ASSERT_EQ(back.ReadDocumentFile(path("large-kinds.rvk")), 1);
            EXPECT_TRUE(ui_.messages().empty());
            CKRsVtGrp& g = *back.RootGroup();
            EXPECT_EQ(EntityArena::SlabCount() > 0, c.slabs);
            for (int32_t i = 0; i < g.Count(); ++i)
                got.push_back(recordOf(*g.At(i), v));
            ASSERT_EQ(got, want);
            EXPECT_EQ(drawOrderIndices(g), wantOrder);

            // Every third entity deleted on its own, the rest untouched.
            std::vector<std::string> kept;
            for (int32_t i = g.Count() - 1; i >= 0; --i) {
                if (i % 3 == 0)
                    g.RemoveAt(i).reset();
                else
                    kept.push_back(want[static_cast<size_t>(i)]);
            }
            std::reverse(kept.begin(), kept.end());
            std::vector<std::string> left;
            for (int32_t i = 0; i < g.Count(); ++i)
                left.push_back(recordOf(*g.At(i), v));
            EXPECT_EQ(left, kept);
        }
        EXPECT_EQ(EntityArena::SlabCount(), 0u) << "a slab outlived its entities";
    }
}

// A record count larger than the section holds is refused as a section
// cut short, the document left as it was, within 256 MB of address space
// more than the test holds (each open runs in a child so limited): no
// room is made for what the count claims beyond what the file can hold.
TEST_F(DocFile, RecordCountsBeyondTheFileAreRefusedWithinAFewHundredMegabytes)
{
    CFsDoc doc;
    build(doc);
    CKRsVtGrp& root = *doc.RootGroup();
    root.header.version = stamp::kCurrent;
    for (int32_t i = 0; i < 3000; ++i) {
        auto line = std::make_unique<CKRVLine>();
        line->end = {i * 0.5, 1};
        ASSERT_GT(root.AppendEntity(std::move(line), 1), 0);
    }
    ASSERT_EQ(doc.WriteDocumentFile(path("counted.rvk")), 1);
    const std::vector<uint8_t> good = bytesOf("counted.rvk");
    // Without raster pages the file ends with the vector section.
    MemoryStream section;
    ASSERT_EQ(root.WriteGroup(section), 1);
    const std::vector<uint8_t>& s = section.data();
    ASSERT_GT(good.size(), s.size());
    const size_t sectionAt = good.size() - s.size();
    ASSERT_TRUE(std::equal(s.begin(), s.end(), good.begin() + long(sectionAt)));
    const size_t countAt = sectionAt + 4 + 8 + 32; // status, layer and pen, extent
    int32_t written = 0;
    std::memcpy(&written, good.data() + countAt, 4);
    ASSERT_EQ(written, 3000);

    const int32_t rest = int32_t((good.size() - countAt - 4) / 4);
    const struct {
        const char* name;
        int32_t count;
    } cases[] = {
        {"one more than written", 3001},
        {"all the rest at four bytes a record", rest},
        {"the largest count", INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + countAt, &c.count, 4);
        writeBytes("lying.rvk", bad);
        const std::optional<int> code = exitCodeWithinAddressSpace(size_t(256) << 20, [&] {
            ui_.reset();
            CFsDoc back;
            const bool opened = back.ReadDocumentFile(path("lying.rvk")) != 0;
            const bool told = !ui_.messages().empty();
            const bool untouched = back.RootGroup()->Count() == 0;
            const bool slabsGone = EntityArena::SlabCount() == 0;
            return opened ? 1 : !told ? 2 : !untouched ? 3 : !slabsGone ? 4 : 0;
        });
        ASSERT_TRUE(code) << "ran out of its address space";
        EXPECT_EQ(*code, 0) << "1 opened, 2 refused unannounced, 3 drawing changed, 4 a slab left";
    }
}
