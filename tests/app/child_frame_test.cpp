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
        mainFrame->openDocument = [this](CFsDoc& doc, const std::filesystem::path&) {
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

} // namespace
