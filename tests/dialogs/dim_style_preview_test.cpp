// The dimension style previews: each style's picture is the dimension
// drawing under that style, made without any open drawing and leaving the
// option values and the active document as it found them; the dialog's
// face paints it into its frame.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/dim_style_preview.h"
#include "dialogs/dlg_op_def_dim.h"
#include "dialogs/qt_dialog_host.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/fake_document.h"
#include "tests/support/qt_application.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

class DimStylePreview : public testing::Test {
protected:
    void SetUp() override { ResetOptionValues(); }
    void TearDown() override
    {
        SetActiveFakeDocument(nullptr);
        headlessUi().reset();
        ResetOptionValues();
    }

    QApplication& application = TestApplication(); // fonts for the texts
    CDlgOpDefDim::Painter painter = DimStylePreviewPainter();
};

int CountInk(const DialogPicture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int n = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            n += (p.At(x, y) & 0xFFFFFFu) != kWhite ? 1 : 0;
    return n;
}

} // namespace

// Every index the dialog shows gives a whole frame with the dimension in
// it; -1 and indices beyond the six give no picture.
TEST_F(DimStylePreview, EachStyleHasAPictureWithInk)
{
    ASSERT_TRUE(painter);
    for (int32_t index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        const DialogPicture p = painter(index);
        ASSERT_EQ(p.width, CDlgOpDefDim::kPreviewSize);
        ASSERT_EQ(p.height, CDlgOpDefDim::kPreviewSize);
        // Lines and text: far more than a few stray pixels, far less than
        // a filled frame.
        const int ink = CountInk(p, 0, 0, p.width, p.height);
        EXPECT_GT(ink, 150);
        EXPECT_LT(ink, p.width * p.height / 4);
    }
    EXPECT_TRUE(painter(-1).Empty());
    EXPECT_TRUE(painter(6).Empty());
}

// The style a picture shows is the one drawn: styles that lay the line or
// the text out differently give different pictures, and a drawing option
// such as the terminator kind shows in every one.
TEST_F(DimStylePreview, PicturesFollowTheStyleAndTheOptions)
{
    struct Case {
        int32_t a, b;
    };
    // Normal style 1 breaks the line at the text; progressive style 1
    // turns the texts across the line and keeps both ends' terminators.
    for (const Case& c : {Case{0, 1}, Case{4, 5}}) {
        SCOPED_TRACE(c.a);
        EXPECT_NE(painter(c.a).pixels, painter(c.b).pixels);
    }
    for (int32_t index : {0, 5}) {
        SCOPED_TRACE(index);
        ResetOptionValues();
        Options().DimComm.termType = 1; // arrows
        const DialogPicture arrows = painter(index);
        Options().DimComm.termType = 3; // circles
        const DialogPicture circles = painter(index);
        EXPECT_NE(arrows.pixels, circles.pixels);
        // The same options give the same picture.
        EXPECT_EQ(painter(index).pixels, circles.pixels);
    }
}

// The pictures come from a drawing of their own: an open drawing (here a
// stand-in with a sheet of another height) changes nothing, stays the
// active one, and the unit word the previews switch is put back.
TEST_F(DimStylePreview, IndependentOfTheOpenDrawing)
{
    Options().DimSettingsFlags = (Options().DimSettingsFlags & ~0x70u) | 0x20u;
    const uint32_t unitWord = Options().DimSettingsFlags;
    const DialogPicture alone = painter(1);

    CKRsVtGrp root;
    FakeDocument open;
    open.root = &root;
    open.sheetHeight = 420.0;
    SetActiveFakeDocument(&open);
    EXPECT_EQ(painter(1).pixels, alone.pixels);
    EXPECT_EQ(ActiveDocumentServices(), &open);
    EXPECT_EQ(Options().DimSettingsFlags, unitWord);
    EXPECT_EQ(root.Count(), 0);
}

// The face paints the chosen style's picture into its frame: the frame's
// pixmap carries the dimension's ink, and another style repaints it.
TEST_F(DimStylePreview, FacePaintsTheFrame)
{
    QWidget parent;
    QtDialogHost host{&parent};
    CDlgOpDefDim model(Options(), painter);
    int inkFirst = 0, inkProgressive = 0;
    bool repainted = false;
    WhenShown([&](QWidget* dialog) {
        auto* frame = dialog->findChild<QLabel*>(QStringLiteral("preview"));
        ASSERT_NE(frame, nullptr);
        const auto ink = [&] {
            const QImage shown = frame->pixmap().toImage();
            int n = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    n += (shown.pixel(x, y) & 0xFFFFFFu) != kWhite ? 1 : 0;
            return n;
        };
        inkFirst = ink();
        const QImage before = frame->pixmap().toImage();
        dialog->findChild<QComboBox*>(QStringLiteral("progressive"))->setCurrentIndex(0);
        inkProgressive = ink();
        repainted = frame->pixmap().toImage() != before;
        ButtonOf(*dialog, QDialogButtonBox::RejectRole)->click();
    });
    EXPECT_EQ(host.Show(model), kIdCancel);
    EXPECT_GT(inkFirst, 150);
    EXPECT_GT(inkProgressive, 150);
    EXPECT_TRUE(repainted);
}
