// Document windows in a real main frame: each opens maximised, its
// restored geometry the next of four cascade slots, and a document the
// program opens for itself stays hidden off screen.
#include <QApplication>
#include <QMdiArea>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include "app/fs_view_widget.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class ChildFrameTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        createFrame(paths);
        mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path&) {
            build(doc, 787, 394);
            return 1;
        };
        QApplication::processEvents();
    }
    // The restored rectangle of slot a (1 to 4): step × (a − 1) in from the
    // top left, step × (4 − a) + 1 in from the bottom right of the MDI
    // client, step being the sizing frame and the caption.
    QRect slotRect(const QWidget& window, int a) const
    {
        const QStyle* style = window.style();
        const int step = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window) +
                         style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        const QSize client = mainFrame->MdiArea().viewport()->size();
        const int inset = step * (a - 1);
        return {inset, inset, client.width() - 3 * step - 1, client.height() - 3 * step - 1};
    }

    SettingsPaths paths;
};

TEST_F(ChildFrameTest, OpenedDocumentsShowMaximisedOverTheirCascadeSlots)
{
    DocumentWindow* first = mainFrame->OpenDocumentWindow(dir / "a.rvk");
    ASSERT_NE(first, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(first->geometry(), mainFrame->MdiArea().viewport()->rect());

    DocumentWindow* second = mainFrame->OpenDocumentWindow(dir / "b.rvk");
    ASSERT_NE(second, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(mainFrame->ActiveDocumentWindow(), second);
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(docApp().placementCounter, 2);

    // Restored, each takes its slot.
    second->showNormal();
    EXPECT_EQ(second->geometry(), slotRect(*second, 2));
    first->showNormal();
    EXPECT_EQ(first->geometry(), slotRect(*first, 1));

    // The document's new or open handling shows a hidden window maximised.
    first->hide();
    qtFrame->PlaceViews(first->Document(), 0);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isMaximized());
}

TEST_F(ChildFrameTest, SlotsCycleAfterTheFourth)
{
    std::vector<DocumentWindow*> windows;
    for (int i = 0; i < 5; ++i) {
        windows.push_back(mainFrame->OpenDocumentWindow(dir / ("d" + std::to_string(i) + ".rvk")));
        ASSERT_NE(windows.back(), nullptr);
    }
    QApplication::processEvents();
    windows[3]->showNormal();
    EXPECT_EQ(windows[3]->geometry(), slotRect(*windows[3], 4));
    windows[4]->showNormal();
    EXPECT_EQ(windows[4]->geometry(), slotRect(*windows[4], 1));
}

TEST_F(ChildFrameTest, DocumentOpenedForTheProgramStaysHidden)
{
    docApp().backgroundOpen = true;
    DocumentWindow* window = mainFrame->OpenDocumentWindow(dir / "batch.rvk");
    docApp().backgroundOpen = false;
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(QPoint(-1000, -1000), QPoint(0, 0)));
    EXPECT_EQ(docApp().active, &window->Document());
}

// Activating another document's window makes its document the active one
// and its active layer the interpreter's current one (the picture is read
// back from the interpreter without naming a layer); commands then edit
// that document.
TEST_F(ChildFrameTest, ActivationMovesTheRasterLayerAndTheEdits)
{
    mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path& path) {
        if (path.filename() == "a.rvk")
            build(doc, 96, 40);
        else
            build(doc, 64, 32);
        return 1;
    };
    DocumentWindow* a = mainFrame->OpenDocumentWindow(dir / "a.rvk");
    DocumentWindow* b = mainFrame->OpenDocumentWindow(dir / "b.rvk");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Restored, so that activating a window neither shows nor resizes its
    // view (a resize asks the document for its sheet, which makes its layer
    // current too): the layer has to follow the activation itself.
    a->showNormal();
    b->showNormal();
    QApplication::processEvents();
    const BitModel whiteA(40, 96), whiteB(32, 64);
    BitModel blackA = whiteA;
    std::fill(blackA.px.begin(), blackA.px.end(), uint8_t{1});
    const auto interpreterPicture = [this] {
        EXPECT_EQ(SaveRasterToFile(u16("current.tif"), 0, 0), 1);
        const TiffRead r = readTiff(path("current.tif"));
        EXPECT_TRUE(r.ok);
        return r.model;
    };
    const struct {
        DocumentWindow* window;
        const BitModel* picture; // the interpreter's once the window is active
        bool invert;
    } steps[] = {
        {a, &whiteA, true},
        {b, &whiteB, false},
        {a, &blackA, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.window == a ? "a" : "b");
        mainFrame->MdiArea().setActiveSubWindow(s.window);
        CFsDoc& doc = s.window->Document();
        EXPECT_EQ(mainFrame->ActiveDocumentWindow(), s.window);
        EXPECT_EQ(docApp().active, &doc);
        EXPECT_EQ(InterpreterCurrentLayer(), doc.Layer(doc.activeLayer).engineLayer);
        EXPECT_EQ(interpreterPicture(), *s.picture);
        if (s.invert) {
            EXPECT_TRUE(mainFrame->OnCommand(CMD_INVERT_IMAGE));
            EXPECT_EQ(interpreterPicture(), blackA);
        }
    }
    EXPECT_EQ(saved(b->Document().Layer(0)), whiteB) << "the edit left the other document alone";
    EXPECT_EQ(saved(a->Document().Layer(0)), blackA);
}

} // namespace
