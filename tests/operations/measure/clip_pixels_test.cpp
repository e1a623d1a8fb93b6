// The view rectangle copy over real pixels: the view's window keeps a
// mottled surface that its client contexts draw into (so the rubber band
// lands on it and must be gone again), and the picture on the clipboard
// is compared with the surface's own pixels of the rectangle. Dragged
// either way the same pixels come; through the Qt clipboard as well.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <vector>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"
#include "operations/measure/measure_makers.h"
#include "operations/measure/op_2p_clip.h"
#include "operations/op_cmd_manager.h"
#include "platform/qt_raster_dc.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/support/mottled_surface.h"
#include "tests/support/qt_application.h"

namespace {

// A window whose client area is a surface: each client context draws into
// it and hands it back when it goes.
class SurfaceWindow : public RecordingViewWindow {
public:
    QImage surface = mottled::Surface();

    std::unique_ptr<DeviceContext> ClientDC() const override
    {
        return std::make_unique<LentDC>(const_cast<SurfaceWindow&>(*this));
    }

private:
    class LentDC : public QtRasterDC {
    public:
        explicit LentDC(SurfaceWindow& owner) : QtRasterDC(owner.surface), owner_(owner) {}
        ~LentDC() override { owner_.surface = image(); }

    private:
        SurfaceWindow& owner_;
    };
};

class ClipPixelsTest : public ::testing::Test {
protected:
    ClipPixelsTest()
    {
        TestApplication();
        ResetOptionValues();
        Options().PointMode.on = 0;
        previousUi_ = installUiServices(&ui_);
        previousFrame_ = installDocumentFrame(&frame_);
        previousActive_ = docApp().active;
        OperationFactory previous = installOperationFactory(MakeOperationManager);
        doc_ = std::make_unique<CFsDoc>();
        (void)installOperationFactory(std::move(previous));
        doc_->paperIndex = kPaperUser;
        doc_->userWidth = 200;
        doc_->userHeight = 100;
        doc_->orientation = 1;
        for (auto& margin : doc_->margins)
            margin = 0;
        doc_->UpdateSheetSize();
        SetActiveDocument(doc_.get());
        window_.client = {mottled::kWidth, mottled::kHeight};
        view_ = std::make_unique<CFsView>(*doc_, window_);
        view_->OnInitialUpdate();
        manager().UseFactoryTable(MeasureFactoryTable());
        EXPECT_TRUE(manager().OnManagerCommand(ID_EDIT_COPY2CLIP));
    }
    ~ClipPixelsTest() override
    {
        view_.reset();
        doc_.reset();
        SetActiveDocument(previousActive_);
        (void)installDocumentFrame(previousFrame_);
        (void)installUiServices(previousUi_);
        ResetOptionValues();
    }

    COpCmdManager& manager() { return dynamic_cast<COpCmdManager&>(doc_->Operations()); }
    void mouse(ViewMouse kind, DcPoint at)
    {
        view_->OnMouse({kind, kind == ViewMouse::LeftDown ? uint32_t{MK_LEFT} : 0u, at});
    }
    // Press at `from`, move to `to` and press there.
    void drag(DcPoint from, DcPoint to)
    {
        mouse(ViewMouse::LeftDown, from);
        mouse(ViewMouse::LeftUp, from);
        mouse(ViewMouse::Move, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        mouse(ViewMouse::Move, to);
        mouse(ViewMouse::LeftDown, to);
        mouse(ViewMouse::LeftUp, to);
    }
    // The surface's pixels of [left, right) × [top, bottom).
    std::vector<uint32_t> pixelsOf(const QImage& image, int left, int top, int right, int bottom)
    {
        std::vector<uint32_t> out;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                out.push_back(image.pixel(x, y));
        return out;
    }

    HeadlessUi ui_;
    HeadlessDocumentFrame frame_;
    SurfaceWindow window_;
    std::unique_ptr<CFsDoc> doc_;
    std::unique_ptr<CFsView> view_;

private:
    UiServices* previousUi_ = nullptr;
    DocumentFrame* previousFrame_ = nullptr;
    CFsDoc* previousActive_ = nullptr;
};

} // namespace

TEST_F(ClipPixelsTest, TheRectangleOfTheViewsPixelsEitherWay)
{
    const QImage pristine = window_.surface;
    const std::vector<uint32_t> expected = pixelsOf(pristine, 37, 61, 158, 140);

    // Down and right; while the second corner is dragged the rubber band
    // shows on the surface.
    mouse(ViewMouse::LeftDown, {37, 61});
    mouse(ViewMouse::Move, {158, 140});
    EXPECT_NE(window_.surface, pristine) << "the band is drawn";
    mouse(ViewMouse::LeftDown, {158, 140});
    EXPECT_EQ(window_.surface, pristine) << "the band is gone";
    ASSERT_TRUE(ui_.clipboardImage().has_value());
    EXPECT_EQ(ui_.clipboardImage()->width, 121);
    EXPECT_EQ(ui_.clipboardImage()->height, 79);
    EXPECT_EQ(ui_.clipboardImage()->pixels, expected);
    EXPECT_EQ(manager().MainOperation()->GetStep(), 0);

    // Up and left, and the other diagonal: the same pixels.
    ui_.reset();
    drag({158, 140}, {37, 61});
    ASSERT_TRUE(ui_.clipboardImage().has_value());
    EXPECT_EQ(ui_.clipboardImage()->pixels, expected);
    ui_.reset();
    drag({37, 140}, {158, 61});
    ASSERT_TRUE(ui_.clipboardImage().has_value());
    EXPECT_EQ(ui_.clipboardImage()->pixels, expected);
    EXPECT_EQ(window_.surface, pristine);

    // Two clicks on one pixel make no picture.
    ui_.reset();
    drag({80, 80}, {80, 80});
    EXPECT_FALSE(ui_.clipboardImage().has_value());
}

// The program's clipboard: the picture read back through Qt.
TEST_F(ClipPixelsTest, ThePictureOnTheQtClipboard)
{
    QtUi qt;
    UiServices* previous = installUiServices(&qt);
    QGuiApplication::clipboard()->clear();
    drag({300, 250}, {260, 200});
    (void)installUiServices(previous);
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(40, 50));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(copied.pixel(x, y), window_.surface.pixel(260 + x, 200 + y))
                << x << ", " << y;
}
