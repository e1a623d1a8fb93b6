// Raster companion images against ezdxf and dxflib: file names beside the
// output, sizes in whole millimetres from the raster layer's pixels and
// resolution, the insertion at the origin, the layer by split mode, and
// the model space even while groups go into blocks.
#include "dxf_entity_harness.h"

#include "raster/edit/img_layer.h"

#include <numbers>

namespace {

std::string Utf8Hex(const std::filesystem::path& path)
{
    return Hex16(path.u16string());
}

class DxfImages : public ::testing::Test {
protected:
    void TearDown() override { DxfOutputPath.clear(); }
};

} // namespace

// One raster layer 2000 × 1000 pixels at 200 dpi: "<output>.tif", 254 by
// 127 mm at the origin, about 2000 by 1000 pixels of 25.399999/200 mm.
TEST_F(DxfImages, OneLayerTakesTheOutputNameWithTif)
{
    CKImgLayer layer;
    ASSERT_EQ(layer.CreateBlankImage(2000, 1000, 200, 200), 1);
    EntityOutput out;
    DxfOutputPath = (out.folder / "drawing.dxf").u16string();
    out.exporter.rasterLayers = {&layer};
    out.exporter.scale = 3;             // neither the scale
    out.exporter.settings.CNVUNIT = 1;  // nor the unit applies
    out.exporter.settings.OUTBLOCK = 1; // and images stay in model space
    out.exporter.WriteRasterImages();
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);

    const double mm = 25.399999 / 200;
    const double wide = 254 / mm, high = 127 / mm;
    // Colour number 0 lies outside the colour maps: 7.
    ExpectSameLines({{"IMAGE", "LAYER1", "7", "0", "0", N(254 / wide), "0", "0", N(127 / high),
                      N(wide), N(high), Utf8Hex(out.folder / "drawing.tif"), "2", "-0.5", "-0.5",
                      N(wide - 0.5), N(high - 0.5)}},
                    SpaceOf(ezdxf, "MODEL", true), "image");
    EXPECT_NEAR(wide, 2000, 1e-3);

    const OracleReport dxflib = ReadWithDxflib(out.dxf);
    ASSERT_TRUE(dxflib.ran);
    const std::vector<Fields> entities = dxflib.Of("ENTITY");
    ASSERT_EQ(entities.size(), 1u);
    const Fields& f = entities[0];
    ExpectSameFields({"IMAGE", "0", "0", N(254 / wide), "0", "0", N(127 / high), "2000", "1000"},
                     Fields{f[1], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]}, "dxflib",
                     1e-6);
}

// Three raster layers: "<base>_0.tif" … "<base>_2.tif", each on its
// document layer's name as stored (blanks kept) when layers are split by
// document layer. A size that is not whole millimetres rounds, 150 pixels
// at 96 dpi being 39.6875 mm.
TEST_F(DxfImages, ThreeLayersAreNumberedOnTheirDocumentLayers)
{
    CKImgLayer layers[3];
    for (CKImgLayer& l : layers)
        ASSERT_EQ(l.CreateBlankImage(150, 96, 96, 96), 1);
    EntityOutput out;
    DxfOutputPath = (out.folder / "plan.dxf").u16string();
    out.exporter.rasterLayers = {&layers[0], &layers[1], &layers[2]};
    out.exporter.settings.CNVTYPE = 1;
    out.exporter.layerTable = {{0, 0, u"Base "}, {0, 0, u"Walls"}, {0, 0, u"Text  "}};
    out.exporter.WriteRasterImages();
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);

    const double mm = 25.399999 / 96;
    const double wide = 40 / mm, high = 25 / mm; // 39.6875 and 25.4 mm rounded
    std::vector<Fields> want;
    const char* names[3] = {"Base ", "Walls", "Text  "};
    for (int i = 0; i < 3; ++i)
        want.push_back({"IMAGE", names[i], "7", "0", "0", N(40 / wide), "0", "0", N(25 / high),
                        N(wide), N(high),
                        Utf8Hex(out.folder / ("plan_" + std::to_string(i) + ".tif")), "2", "-0.5",
                        "-0.5", N(wide - 0.5), N(high - 0.5)});
    ExpectSameLines(want, SpaceOf(ezdxf, "MODEL", true), "images");
}

// A raster layer without an image has no size: nothing is placed, and the
// output goes on.
TEST_F(DxfImages, LayerWithoutImageIsLeftOut)
{
    CKImgLayer empty;
    EntityOutput out;
    DxfOutputPath = (out.folder / "none.dxf").u16string();
    out.exporter.rasterLayers = {&empty};
    currentRasterLayerNumber = nextRasterLayerNumber + 100; // addresses no layer
    out.exporter.WriteRasterImages();
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    EXPECT_TRUE(SpaceOf(ezdxf, "MODEL").empty());
}

// Layers of different sizes and resolutions with one that never had an
// image between them: each record measures its own layer, whichever layer
// the raster command layer addresses, and only the empty one is left out
// (the files keep the numbers of their positions).
TEST_F(DxfImages, EachLayerIsMeasuredByItselfAndOnlyEmptyOnesAreSkipped)
{
    CKImgLayer broad, empty, narrow;
    ASSERT_EQ(broad.CreateBlankImage(2000, 1000, 200, 200), 1);
    ASSERT_EQ(narrow.CreateBlankImage(600, 450, 150, 300), 1); // 300 dpi across, 150 down
    ASSERT_EQ(currentRasterLayerNumber, narrow.engineLayer);   // the last one made
    EntityOutput out;
    DxfOutputPath = (out.folder / "mixed.dxf").u16string();
    out.exporter.rasterLayers = {&broad, &empty, &narrow};
    out.exporter.WriteRasterImages();
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);

    struct Want {
        int position;
        double wMm, hMm, xDpi, yDpi;
    };
    // Whole millimetres of pixels / (dpi / 25.4), by hand: 2000 and 1000
    // pixels at 200 dpi are 254 and 127 mm; 600 pixels at 300 dpi are
    // 50.8 mm and 450 at 150 dpi 76.2 mm.
    const Want wants[] = {{0, 254, 127, 200, 200}, {2, 51, 76, 300, 150}};
    std::vector<Fields> want;
    for (const Want& w : wants) {
        const double wide = w.wMm / (25.399999 / w.xDpi), high = w.hMm / (25.399999 / w.yDpi);
        want.push_back({"IMAGE", "LAYER1", "7", "0", "0", N(w.wMm / wide), "0", "0",
                        N(w.hMm / high), N(wide), N(high),
                        Utf8Hex(out.folder / ("mixed_" + std::to_string(w.position) + ".tif")), "2",
                        "-0.5", "-0.5", N(wide - 0.5), N(high - 0.5)});
    }
    ExpectSameLines(want, SpaceOf(ezdxf, "MODEL", true), "images");
}
