// The recognition frame tests' sheet: a line of raster text drawn with
// the program's own text drawing, and a training file of its letters and
// digits drawn alone, in the real main frame with the program's
// operations.
#pragma once

#include <QTest>

#include <algorithm>
#include <fstream>

#include "platform/qt_raster_dc.h"
#include "raster/edit/redit.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/raster/picture/picture_handle.h"
#include "tests/support/scratch_folder.h"

// Draws text into an off-screen canvas, turns it into a one-bit picture and feeds that picture to
// both sides of a recognition test. One helper traces single characters and stores them as
// labelled patterns; the other copies a whole line onto a sheet and opens it in a window. Both
// draw through the same function, so the patterns and the sheet share font and rendering. The
// patterns live in the recogniser, outside the fixture object.
inline BitModel render(std::u16string_view text, int32_t pixels);

// The helpers use ASSERT_ macros, which leave only the helper itself, so callers wrap them in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
class ConvTextFrameTest : public ProgramFrameFixture {
protected:
    void TearDown() override
    {
        // Patterns added by one test would otherwise still be there to match in the next.
        IcrReleaseAll();
        ProgramFrameFixture::TearDown();
    }

    // A training file of the letters and digits drawn alone.
    void trainAlphabet(int32_t pixels)
    {
        const std::string trainName = path("frame.icr");
        std::ofstream(trainName, std::ios::binary).flush();
        std::string field = trainName;
        reditICROpen open{1, field.data(), 0, 0, 0};
        ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_OPEN, &open), 0);
        // The file ID is read from the open request, so the open has to come first.
        reditICRTrain train{open.fileID, 1};
        ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_TRAIN, &train), REDIT_OK);
        for (char16_t c : std::u16string(u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
            PictureHandle picture(pictureFromModel(render(std::u16string(1, c), pixels)));
            TextComponentList components;
            ASSERT_EQ(TextTraceComponents(picture.get(), components), 1);
            // Tracing may give several components; the one with the most points stands for the
            // character.
            const auto largest =
                std::max_element(components.begin(), components.end(),
                                 [](const TextComponent& a, const TextComponent& b) {
                                     return a.points.size() < b.points.size();
                                 });
            auto glyph = std::make_unique<IcrPattern>();
            IcrGlyphBox box;
            ASSERT_EQ(IcrMakeGlyph(largest->points, 0, 1000, *glyph, box), IcrGlyphStatus::Made);
            const char label[2] = {char(c), 0};
            IcrAddPattern(std::move(glyph), label, pixels, 0);
        }
    }

    // A 100 × 50 mm scan at 200 dpi with "NO 305" drawn at (200, 150)
    // pixels, opened with its raster layer current.
    void openSheet(int32_t pixels, DocumentWindow*& window)
    {
        // Rows come first here, but at() takes x first. 50 and 100 mm at 200 / 25.4 pixels per mm
        // give 393.7 and 787.4.
        BitModel sheet(394, 787);
        const BitModel line = render(u"NO 305", pixels);
        // Nothing clips the copy: 200 + 6 * pixels + 40 must stay within 787 columns, so pixels
        // may be 91 at most.
        for (uint32_t y = 0; y < line.rows; ++y)
            for (uint32_t x = 0; x < line.columns; ++x)
                sheet.at(200 + x, 150 + y) = line.at(x, y);
        writeTiff(path("sheet.tif"), sheet, 200, 200);
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->pixelsPerMmX = doc->pixelsPerMmY = 200 / 25.4;
        ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("sheet.tif")), 1);
        ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
        doc->Layer(0).blank = 0;
        doc->Operations().StartOperation(CMD_SELECT);
        window = mainFrame->AddDocumentWindow(std::move(doc));
        ASSERT_NE(window, nullptr);
        QTest::qWait(0);
        // doc was moved from above, so the document is reached through the window.
        window->Document().MakeEngineLayerCurrent(0);
    }
};

inline BitModel render(std::u16string_view text, int32_t pixels)
{
    const auto width = static_cast<int32_t>(text.size()) * pixels + 40;
    const int32_t height = pixels * 2 + 20;
    QtRasterDC dc(width, height);
    LogFont font;
    font.height = -pixels;
    font.setFaceName(u"ＭＳ ゴシック");
    dc.selectFont(font);
    dc.textOut(20, 10, text);
    BitModel m(static_cast<uint32_t>(height), static_cast<uint32_t>(width));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            m.at(uint32_t(x), uint32_t(y)) = dc.pixel(x, y) == rgb(0, 0, 0);
    return m;
}
