// Vectorize through the real main frame, offscreen: "ベクタ化" of the raster
// menu's vectorize submenu converts the selected raster, a bar and a ring,
// in the mode the options name: lines and a circle in drawing mode, a line
// and a closed polyline on the ring in contour mode. A conversion that
// fails says so and leaves the raster as it was.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/main_menu.h"
#include "cr2vlib/vr_error.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "r2vtool/r2v_entry.h"
#include "raster/edit/img_vectorize.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/scratch_folder.h"

#include <cmath>

namespace {

// Both conversion tests share one drawing and one set of checks through a helper that takes only
// the mode. The failure test sets up its own page, since it needs a modal box answered and no
// entities made.
class VectorizeFrameTest : public ProgramFrameFixture {
protected:
    // Draws the page as a bitmap, writes it as a TIFF, brings it into a document, triggers the
    // menu item and compares the resulting entities with the drawn geometry in pixels. Its ASSERT
    // lines return from this helper only, so a test that adds steps after the call would still run
    // them after a fatal failure.
    void convertInMode(int32_t mode);
};

void VectorizeFrameTest::convertInMode(int32_t mode)
{
    // Pixels per millimetre at 200 dpi, about 7.874. Entity coordinates are multiplied by it
    // below, so the tolerances read in pixels.
    constexpr double kPpm = 200 / 25.4;
    BitModel drawn(394, 787); // 100 × 50 mm
    for (uint32_t y = 0; y < drawn.rows; ++y)
        for (uint32_t x = 0; x < drawn.columns; ++x) {
            // Four rows, 98 to 101, give a centre line at 99.5; columns 60 to 360 lie 300 apart
            // from first to last.
            const bool bar = y >= 98 && y <= 101 && x >= 60 && x <= 360;
            // Ink lies 118 to 122 pixels from (550, 200): at y = 200, x = 670 is 120 away and set,
            // x = 673 is 123 away and clear. The ring's leftmost ink is at x = 428, well clear of
            // the bar's end at 360, so the shapes never touch.
            const bool ring = std::abs(std::hypot(x - 550.0, y - 200.0) - 120) <= 2;
            drawn.at(x, y) = bar || ring;
        }
    writeTiff(path("drawn.tif"), drawn, 200, 200);
    {
        Options().Convert.mode = mode;
        Options().Convert.deleteRaster = 1;
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->pixelsPerMmX = doc->pixelsPerMmY = kPpm;
        ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("drawn.tif")), 1);
        ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
        doc->Layer(0).blank = 0;
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        ASSERT_NE(window, nullptr);
        // The unique_ptr was moved into the window, so from here the document is reached only
        // through it.
        CFsDoc& document = window->Document();
        QTest::qWait(0);
        document.MakeEngineLayerCurrent(0);
        ASSERT_EQ(document.Layer(0).SelectWholeImage(0, 1), 1);
        document.Layer(0).UpdateSelectionFlag();

        QAction* item = ShownMenuItem(ID_MODIFY_AREA);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QTest::qWait(0);

        CKRsVtGrp& root = *document.RootGroup();
        int lines = 0, circles = 0, closed = 0;
        for (int32_t i = 0; i < root.Count(); ++i) {
            const CKRsVt* e = root.At(i);
            if (e->GetType() == kTypeLine) {
                const auto* l = static_cast<const CKRVLine*>(e);
                ++lines;
                EXPECT_NEAR(l->start.y * kPpm, 99.5, 1);
                // The absolute value accepts a line running either way.
                EXPECT_NEAR(std::abs(l->end.x - l->start.x) * kPpm, 300, 4);
            } else if (e->GetType() == kTypeCircle) {
                const auto* c = static_cast<const CKRVCircle*>(e);
                ++circles;
                EXPECT_NEAR(c->radius * kPpm, 120, 1);
            } else if (e->GetType() == kTypePolyLine) {
                const auto* p = static_cast<const CKRVPolyLine*>(e);
                // Each vertex has to fall within the ring's inked band, not just near it on
                // average.
                for (const tagDVT2D& v : p->vertices)
                    EXPECT_NEAR(std::hypot(v.x * kPpm - 550, v.y * kPpm - 200), 120, 2);
                const tagDVT2D a = p->vertices.front(), b = p->vertices.back();
                // Counts a polyline only when its ends meet within 2 pixels, so an open trace of
                // the ring adds nothing and fails the contour case.
                closed += std::hypot(a.x - b.x, a.y - b.y) * kPpm < 2;
            } else {
                ADD_FAILURE() << "entity of type " << e->GetType();
            }
        }
        EXPECT_EQ(lines, 1);
        // Only the ring tells the modes apart: the bar must give one line in both.
        EXPECT_EQ(circles, mode == 0 ? 1 : 0);
        EXPECT_EQ(closed, mode == 1 ? 1 : 0);
        // Fatal because the next line dereferences the current record.
        ASSERT_GE(document.UndoManager().RecordCount(), 1);
        EXPECT_TRUE(document.UndoManager().Current()->hasAfter);
    }
}

TEST_F(VectorizeFrameTest, DrawingModeMakesALineAndACircle)
{
    convertInMode(0);
}

TEST_F(VectorizeFrameTest, ContourModeMakesALineAndAClosedPolyline)
{
    convertInMode(1);
}

// An internal error of the vectorizer, forced after junction processing,
// ends "ベクタ化" with the conversion's failure in an error box; the raster
// the conversion would have erased is back and no entity was made.
TEST_F(VectorizeFrameTest, FailedConversionSaysSo)
{
    BitModel drawn(394, 787);
    for (uint32_t y = 98; y <= 101; ++y)
        for (uint32_t x = 60; x <= 360; ++x)
            drawn.at(x, y) = 1;
    writeTiff(path("bar.tif"), drawn, 200, 200);
    const ScratchFolder log;
    vrSetErrorLogFolder(log.path());
    // The observer stays installed for both passes of the loop and must be cleared afterwards, or
    // later conversions in this process would fail too.
    r2vSetPassObserver([](const char* pass, VrDatabaseHandle*) {
        if (std::string(pass) == "junctions")
            Err_Rtn("Error: forced", V_INTERNAL_ERROR);
    });
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Options().Convert.mode = mode;
        Options().Convert.deleteRaster = 1;
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->pixelsPerMmX = doc->pixelsPerMmY = 200 / 25.4;
        ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("bar.tif")), 1);
        ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
        doc->Layer(0).blank = 0;
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        ASSERT_NE(window, nullptr);
        CFsDoc& document = window->Document();
        QTest::qWait(0);
        document.MakeEngineLayerCurrent(0);
        ASSERT_EQ(document.Layer(0).SelectWholeImage(0, 1), 1);
        document.Layer(0).UpdateSelectionFlag();

        QString told;
        QTimer answer;
        answer.setInterval(10);
        // The error box runs its own event loop inside trigger(), so the test cannot reach it with
        // a later statement. This timer fires within that loop, returns until a message box is the
        // active modal widget, then reads its text before the click closes it.
        QObject::connect(&answer, &QTimer::timeout, [&told, &answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            answer.stop();
            told = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QAction* item = ShownMenuItem(ID_MODIFY_AREA);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        // Must start before trigger(), which does not return while the box is open.
        answer.start();
        item->trigger();
        QTest::qWait(0);
        // Ends the polling when no box appeared; told is then still unset and the text comparison
        // reports it.
        answer.stop();

        EXPECT_EQ(told, QString::fromUtf16(kCannotConvert));
        EXPECT_EQ(document.RootGroup()->Count(), 0);
        document.MakeEngineLayerCurrent(0);
        // Compares against the bitmap written to the file, so a partly restored raster fails as
        // well.
        EXPECT_EQ(whole(document.Layer(0)), drawn);
    }
    r2vSetPassObserver(nullptr);
    // Reset before the scratch folder goes out of scope, so the log setting does not outlive the
    // folder.
    vrSetErrorLogFolder({});
}

} // namespace
