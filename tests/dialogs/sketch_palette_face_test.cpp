// The pen-sketch palette's Qt face, offscreen, over its model and a
// recording stand-in for the operation: shown and hidden through the
// modeless host, sized as the model lays out, the layer rows with their
// check boxes and colours, tool clicks, the sample stroke's colour and the
// close box that only hides.
#include <QCloseEvent>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/dlg_sketch.h"
#include "dialogs/model/colour_controls.h"
#include "dialogs/model/dlg_sketch.h"
#include "environment/option_values.h"
#include "tests/support/qt_application.h"

namespace {

class StandInOperation : public PenSketchTarget {
public:
    int32_t pen = 0;
    bool eraser = false;
    int32_t layer = -1;
    std::vector<PenLayerEntry> layers;

    int32_t PenIndex() const override { return pen; }
    bool InEraserMode() const override { return eraser; }
    void UsePen(int32_t p) override { pen = p; }
    void UseEraser() override { eraser = true; }
    void DeleteAllSketches() override {}
    void SetTemplateWidth(double) override {}
    void SetTemplateLayer(int32_t l) override { layer = l; }
    int CommitStrokes() override { return 0; }
    std::vector<PenLayerEntry> DocumentLayers() const override { return layers; }
    double ViewPixelsPerMm() const override { return 4; }
    void SetPixelWidth(int32_t) override {}
    void ShowWidthOnBar(double) override {}
    void ShowLayerOnBar(int32_t) override {}
};

Color toColor(QRgb c)
{
    return rgb(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
}

class SketchPaletteFaceTest : public ::testing::Test {
protected:
    SketchPaletteFaceTest()
    {
        TestApplication();
        ResetOptionValues();
        previous = installModelessHost(&host);
    }
    ~SketchPaletteFaceTest() override
    {
        (void)installModelessHost(previous);
        ResetOptionValues();
    }
    QtModelessHost host{nullptr};
    ModelessHost* previous = nullptr;
};

TEST_F(SketchPaletteFaceTest, ShowsRowsAndTakesClicks)
{
    Options().PenSketch = {{2, 1, 1}, {1, 0, 0}};
    StandInOperation operation;
    operation.layers = {{1, 2, u"地図"}, {1, 19, u"メモ"}, {1, 30, u"赤"}};
    CDlgSketch palette(26);
    palette.SetDocument(&operation);
    host.Show(palette, true);
    QWidget* face = host.Face(palette);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(host.IsShown(palette));
    EXPECT_EQ(face->windowTitle(), QString::fromUtf16(u"ペンスケッチ詳細"));
    EXPECT_EQ(face->size(), QSize(palette.ClientSize().cx, palette.ClientSize().cy));

    auto* list = face->findChild<QTableWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QString::fromUtf16(u"レイヤ色"));
    EXPECT_EQ(list->item(1, 2)->text(), QString::fromUtf16(u"メモ"));
    EXPECT_EQ(list->item(1, 0)->checkState(), Qt::Checked); // pen 0's layer
    EXPECT_EQ(list->item(0, 0)->checkState(), Qt::Unchecked);
    // Code 19 shows as the standard colour 277.
    EXPECT_EQ(toColor(list->item(1, 1)->background().color().rgb()), PaletteColour(277));

    // The user checks row 3's box: the pen takes layer 2, row 2 unchecks.
    list->item(2, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(Options().PenSketch.layer[0], 2);
    EXPECT_EQ(operation.layer, 2);
    EXPECT_EQ(list->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(2, 0)->checkState(), Qt::Checked);
    // Unchecking it again leaves the layer.
    list->item(2, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Options().PenSketch.layer[0], 2);

    // The highlighter's button.
    const DcRect tool = palette.ToolRect(2);
    QTest::mouseClick(face, Qt::LeftButton, {},
                      QPoint((tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2));
    EXPECT_EQ(operation.pen, 2);

    // The close box hides; the face stays for the next showing.
    face->close();
    EXPECT_FALSE(host.IsShown(palette));
    EXPECT_EQ(host.Face(palette), face);
    host.Show(palette, true);
    EXPECT_TRUE(face->isVisible());
}

// The sample stroke is painted in the colour of the pen's layer row.
TEST_F(SketchPaletteFaceTest, SampleStrokeTakesTheLayerColour)
{
    Options().PenSketch = {{2, 1, 1}, {0, 0, 0}};
    StandInOperation operation;
    operation.layers = {{1, 281, u"L"}};
    CDlgSketch palette(26);
    palette.SetDocument(&operation);
    host.Show(palette, true);
    QWidget* face = host.Face(palette);
    ASSERT_NE(face, nullptr);
    const QImage image = face->grab().toImage();
    const DcRect box = palette.SampleBox();
    // 2 mm at 4 pixels a millimetre: 8 pixels wide down the box's middle.
    const int x = (box.left + box.right) / 2;
    const int y = (box.top + box.bottom) / 2;
    EXPECT_EQ(toColor(image.pixel(x, y)), PaletteColour(281));
    EXPECT_NE(toColor(image.pixel(box.left + 1, y)), PaletteColour(281));
}

} // namespace
