// The frame the object panel's frame tests drive: the program's operations
// and the dialogs' Qt faces on an offscreen main frame, and a double click
// on the view as the window system gives it.
#pragma once

#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/fs_view_widget.h"
#include "dialogs/qt_dialog_host.h"
#include "operations/program/program_factory.h"
#include "tests/app/main_frame_fixture.h"

class PropSheetFrameBench : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installOperationFactory(MakeProgramOperationManager);
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        faces = std::make_unique<QtDialogHost>(mainFrame.get());
        previousHost = installDialogHost(faces.get());
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        MainFrameFixture::TearDown();
    }

    // Presses on the viewport at the sheet point `at` twice, as the window
    // system gives a double click: press, release, then the double click
    // in place of the second press, and its release.
    void DoubleClick(DocumentWindow& window, CFsDoc& document, tagDVT2D at)
    {
        DcPoint device{};
        window.ViewWidget().View().DrawingToDevice(at, device);
        QWidget* viewport = window.ViewWidget().viewport();
        const QPoint point(device.x, device.y);
        QTest::mouseMove(viewport, point);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        QTest::qWait(0);
        ASSERT_EQ(document.selection.indices.size(), 1u) << "the first click selects";
        const QPointF global = viewport->mapToGlobal(QPointF(point));
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(point), global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        QTest::qWait(0);
    }

    std::unique_ptr<QtDialogHost> faces;
    DialogHost* previousHost = nullptr;
};
