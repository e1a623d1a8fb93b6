// Text recognition in a rotated rectangle on the operation bench: a
// title-block line drawn with the program's own text drawing (the Qt
// raster context) into layer 0 at 10 pixels a millimetre, a training file
// made in the test from the same font, and the dialog answers scripted.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/text_settings.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/recognize/op_conv_text.h"
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
#include "raster/edit/img_recognize.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"
#include "resources/command_ids.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/raster/picture/picture_handle.h"
#include "tests/support/operation_bench.h"

inline QGuiApplication& RecognitionTestApplication()
{
    static int argc = 1;
    static char name[] = "test_operations_recognize";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

inline const char16_t* const kGothic = u"ＭＳ ゴシック";

// `text` drawn black on white at `pixels` with its cell's top-left at
// (20, 10).
inline BitModel RenderText(std::u16string_view text, int32_t pixels)
{
    const auto width = static_cast<int32_t>(text.size()) * pixels + 40;
    const int32_t height = pixels * 2 + 20;
    QtRasterDC dc(width, height);
    LogFont font;
    font.height = -pixels;
    font.setFaceName(kGothic);
    dc.selectFont(font);
    dc.textOut(20, 10, text);
    BitModel m(static_cast<uint32_t>(height), static_cast<uint32_t>(width));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            m.at(uint32_t(x), uint32_t(y)) = dc.pixel(x, y) == rgb(0, 0, 0);
    return m;
}

// A quarter turn clockwise on the screen: (x, y) goes to (H - 1 - y, x).
inline BitModel TurnQuarterClockwise(const BitModel& m)
{
    BitModel out(m.columns, m.rows);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            out.at(m.rows - 1 - y, x) = m.at(x, y);
    return out;
}

// The font height in pixels the recognizer gives a line: the mean, over
// its characters and the spaces (each taking the next character's), of
// each character's ink extent across the line less one, truncated, plus
// the 3-pixel rim. Each character is drawn alone to measure it.
inline int32_t ExpectedFontPixels(std::u16string_view text, int32_t pixels)
{
    int64_t sum = 0, count = 0, pendingSpaces = 0;
    for (char16_t c : text) {
        if (c == u' ') {
            ++pendingSpaces;
            continue;
        }
        const BitModel one = RenderText(std::u16string(1, c), pixels);
        int32_t top = int32_t(one.rows), bottom = -1;
        for (uint32_t y = 0; y < one.rows; ++y)
            for (uint32_t x = 0; x < one.columns; ++x)
                if (one.at(x, y)) {
                    top = std::min(top, int32_t(y));
                    bottom = std::max(bottom, int32_t(y));
                }
        const int64_t h = std::max(bottom - top, 1);
        sum += h * (1 + pendingSpaces);
        count += 1 + pendingSpaces;
        pendingSpaces = 0;
    }
    return int32_t(sum / count) + 3;
}

// The box of the black pixels: x0, y0, x1, y1 (inclusive).
inline std::array<uint32_t, 4> BlackBox(const BitModel& m)
{
    std::array<uint32_t, 4> b{m.columns, m.rows, 0, 0};
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y)) {
                b[0] = std::min(b[0], x);
                b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], x);
                b[3] = std::max(b[3], y);
            }
    return b;
}

class ConvTextTest : public ImgLayerTest {
protected:
    static constexpr uint32_t kColumns = 2000, kRows = 1000; // 200 × 100 mm

    void SetUp() override
    {
        (void)RecognitionTestApplication();
        ResetOptionValues();
        ResetTextSettings();
        Options().PointMode.on = 0;
        ImgLayerTest::SetUp();
        previousHost_ = installDialogHost(&host);
        IcrReleaseAll();
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = Doc();
        doc.pixelsPerMmX = doc.pixelsPerMmY = 10;
        doc.resolutionX = doc.resolutionY = 254;
        doc.vectorMode = 0;
        ASSERT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
    }
    void TearDown() override
    {
        bench.reset();
        IcrReleaseAll();
        installDialogHost(previousHost_);
        ImgLayerTest::TearDown();
        ResetTextSettings();
        ResetOptionValues();
    }

    // The sheet with `line` pasted at image (x, y), loaded into layer 0.
    void Load(const BitModel& line, uint32_t x, uint32_t y)
    {
        sheet = BitModel(kRows, kColumns);
        for (uint32_t j = 0; j < line.rows; ++j)
            for (uint32_t i = 0; i < line.columns; ++i)
                sheet.at(x + i, y + j) = line.at(i, j);
        writeTiff(path("sheet.tif"), sheet, 254, 254);
        ASSERT_EQ(Doc().Layer(0).LoadImageFile(u16("sheet.tif"), -1), 1);
        Doc().Layer(0).blank = 0;
        Doc().MakeEngineLayerCurrent(0);
        ASSERT_EQ(bench->View().UpdateScrollSizes(), 1);
    }

    // A training file that trains, holding each character of `alphabet`
    // drawn alone at `pixels`: upright (usable in every orientation), or
    // with `clockwise` turned a quarter turn clockwise and stored for the
    // 270-degree search.
    void Train(std::u16string_view alphabet, int32_t pixels, bool clockwise = false)
    {
        std::ofstream(path("train.icr"), std::ios::binary) << "";
        std::string name = path("train.icr");
        reditICROpen o{};
        o.loadAnyFile = 1;
        o.fileName = name.data();
        ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_OPEN, &o), 0);
        reditICRTrain t{o.fileID, 1};
        ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_TRAIN, &t), REDIT_OK);
        for (char16_t c : alphabet) {
            const std::u16string one(1, c);
            const BitModel drawn = RenderText(one, pixels);
            PictureHandle picture(
                pictureFromModel(clockwise ? TurnQuarterClockwise(drawn) : drawn));
            TextComponentList components;
            ASSERT_EQ(TextTraceComponents(picture.get(), components), 1);
            ASSERT_FALSE(components.empty());
            const auto largest =
                std::max_element(components.begin(), components.end(),
                                 [](const TextComponent& a, const TextComponent& b) {
                                     return a.points.size() < b.points.size();
                                 });
            auto glyph = std::make_unique<IcrPattern>();
            IcrGlyphBox box;
            ASSERT_EQ(IcrMakeGlyph(largest->points, 0, 1000, *glyph, box), IcrGlyphStatus::Made);
            std::string label;
            ASSERT_TRUE(utf16ToCp932(one, label));
            IcrAddPattern(std::move(glyph), label.c_str(), pixels, clockwise ? 270 : 0);
        }
    }

    void Start()
    {
        ASSERT_EQ(bench->Install(MakeConvText(ID_MODIFY_STR_AREA), ID_MODIFY_STR_AREA), 1);
    }
    void Click(double x, double y)
    {
        const BenchRow rows[] = {{.input = BenchInput::Move, .at = Mm(x, y)},
                                 {.input = BenchInput::LeftDown, .at = Mm(x, y), .keys = MK_LEFT},
                                 {.input = BenchInput::LeftUp, .at = Mm(x, y)}};
        bench->Run(rows);
    }
    std::vector<const CKRVText*> Texts()
    {
        std::vector<const CKRVText*> out;
        CKRsVtGrp& root = *Doc().RootGroup();
        for (int32_t i = 0; i < root.Count(); ++i)
            if (root.At(i)->GetType() == kTypeText)
                out.push_back(static_cast<const CKRVText*>(root.At(i)));
        return out;
    }
    BitModel Picture()
    {
        BitModel m = whole(Doc().Layer(0));
        Doc().MakeEngineLayerCurrent(0);
        return m;
    }
    CFsDoc& Doc() { return bench->Document(); }

    std::unique_ptr<OperationBench> bench;
    ScriptedDialogHost host;
    BitModel sheet;

private:
    DialogHost* previousHost_ = nullptr;
};
